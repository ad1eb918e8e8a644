// The transcription engine as the setup leaves it: the real whisper-cli that scripts/setup built,
// run with the transcriber's own command line, and the model fetch of scripts/run against a
// loopback server.
#include "Core/audio/speech/WhisperStream.h"
#include "Core/audio/speech/WhisperTranscriber.h"

#include "tests/audio/AudioTestKit.h"
#include "tests/audio/SpeechPrinters.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"
#include "tests/support/WhisperTinyModel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

using Kind = WhisperError::Kind;

const QString kModel = QString::fromLatin1(WhisperTranscriber::modelName);

// ---- The real engine ----

class WhisperEngineTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        const QString built = QStringLiteral(NORVANE_WHISPER_CLI);
        if (!QFileInfo(built).isExecutable()) {
            // CI builds it through scripts/setup; a machine without it says how to get it.
            NORVANE_SKIP_WITHOUT("no whisper-cli at " << built.toStdString() << ": run scripts/setup");
        }
        m_resources = tempPath(QStringLiteral("resources"));
        ASSERT_TRUE(QDir().mkpath(m_resources));
        ASSERT_TRUE(QFile::copy(built, m_resources + QStringLiteral("/whisper-cli")));
        m_audio = tempPath(QStringLiteral("mixed_16k.wav"));
        m_savedPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        NorvaneTest::TearDown();
    }

    WhisperTranscriber transcriber() const { return WhisperTranscriber({m_resources}); }

    // Runs the executable by hand; its exit status and what it wrote to standard error.
    static std::pair<int, QString> runByHand(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
    }

    QString m_resources;
    QString m_audio;
    QByteArray m_savedPath;
};

// The thirteen arguments are the real program's: with a file that is not a model, it fails at
// loading it, never at reading its command line.
TEST_F(WhisperEngineTest, TheRealProgramTakesTheCommandLineAndFailsAtANonModel)
{
    AudioTestKit::writeToneWav(m_audio, PcmFormat::int16(16000, 1), 2, 440, 0.5);
    const QString model = m_resources + u'/' + kModel;
    writeFile(model, QByteArrayLiteral("not a whisper model, only its name"));

    const auto text = QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it")));
    ASSERT_FALSE(text.has_value());
    // A file that is not a model is told apart from a missing one, by what whisper says of it.
    EXPECT_EQ(text.error().kind, Kind::modelInvalid);
    EXPECT_EQ(text.error().status, 3);
    EXPECT_EQ(text.error().file, model);
    EXPECT_EQ(text.error().message(),
        u"Il file del modello Whisper non è un modello valido (forse un download interrotto).");

    const QStringList arguments = WhisperTranscriber::arguments(model, QStringLiteral("it"), 2, m_audio);
    ASSERT_EQ(arguments.size(), 13);
    const auto [status, errors] = runByHand(m_resources + QStringLiteral("/whisper-cli"), arguments);
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(errors.contains(u"invalid model data (bad magic)")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"failed to initialize whisper context")) << errors.toStdString();
    EXPECT_FALSE(errors.contains(u"unknown argument")) << errors.toStdString();

    // The check above would see a command line it does not know.
    const auto [badStatus, badErrors]
        = runByHand(m_resources + QStringLiteral("/whisper-cli"), QStringList(arguments) << QStringLiteral("-zz"));
    EXPECT_TRUE(badErrors.contains(u"unknown argument")) << badStatus << badErrors.toStdString();
}

TEST_F(WhisperEngineTest, AMissingModelOrExecutableIsToldBeforeAnythingRuns)
{
    AudioTestKit::writeToneWav(m_audio, PcmFormat::int16(16000, 1), 1, 440, 0.5);
    qputenv("PATH", "/nonexistent");
    auto text = QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it")));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, Kind::modelMissing);
    EXPECT_EQ(text.error().message(),
        u"Il modello di trascrizione non è tra i file di Norvane né nella cartella dei modelli.");

    ASSERT_TRUE(QFile::remove(m_resources + QStringLiteral("/whisper-cli")));
    writeFile(m_resources + u'/' + kModel, QByteArrayLiteral("model"));
    text = QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it")));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, Kind::binaryMissing);
    EXPECT_EQ(text.error().message(), u"Il programma whisper-cli non è tra i file di Norvane né nel PATH.");
}

// A tiny model of our own: the real loader, encoder and decoder run to the end of the file, and
// the timed lines they print become the transcript and its segments.
TEST_F(WhisperEngineTest, ATinyGeneratedModelTranscribesAFileToTheEnd)
{
    ASSERT_TRUE(WhisperTinyModel::write(QString(m_resources + u'/' + kModel).toStdString()));
    // 35 seconds: two of whisper's 30-second windows.
    AudioTestKit::writeToneWav(m_audio, PcmFormat::int16(16000, 1), 35, 440, 0.3);

    QStringList partials;
    QList<TranscriptSegment> segments;
    const auto text = QCoro::waitFor(transcriber().transcribe(
        m_audio,
        QStringLiteral("it"),
        [&](const QString &soFar) { partials.append(soFar); },
        [&](const QList<TranscriptSegment> &timed) { segments = timed; }));

    ASSERT_TRUE(text.has_value()) << text.error().message().toStdString();
    const QString word = QString::fromLatin1(WhisperTinyModel::word);
    EXPECT_EQ(*text, word + u' ' + word);
    ASSERT_FALSE(partials.isEmpty());
    EXPECT_EQ(partials.last(), word + u' ' + word);
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments.at(0), (TranscriptSegment{0, 30, word, std::nullopt}));
    EXPECT_EQ(segments.at(1).start, 30);
    EXPECT_GT(segments.at(1).end, 30);
    EXPECT_EQ(segments.at(1).text, word);
}

// ---- The model fetch of scripts/run ----

class FetchModelTest : public NorvaneTest
{
protected:
    struct Run {
        int status = -1;
        QStringList lines; // standard output and error together
    };

    void SetUp() override
    {
        NorvaneTest::SetUp();
        ASSERT_TRUE(m_server.start());
        m_model.resize(300 * 1024);
        for (qsizetype i = 0; i < m_model.size(); ++i)
            m_model[i] = char(QRandomGenerator::global()->bounded(256));
        m_models = dataHome() + QStringLiteral("/Norvane/models");
    }

    // The model with byte ranges, as the model host serves it; `cutAt` ends the first full
    // answer after that many bytes.
    void serve(qsizetype cutAt = -1)
    {
        m_server.setHandler([this, cutAt](const HttpTestServer::Request &request) mutable {
            HttpTestServer::Reply reply;
            const QByteArray range = request.header("Range");
            qsizetype from = 0;
            qsizetype to = m_model.size() - 1;
            if (range.startsWith("bytes=")) {
                const QList<QByteArray> bounds = range.mid(6).split('-');
                from = bounds.value(0).toLongLong();
                if (!bounds.value(1).isEmpty())
                    to = bounds.value(1).toLongLong();
                reply.status = 206;
                reply.headers.append(qMakePair(QByteArray("Content-Range"),
                    QByteArray("bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                        + QByteArray::number(m_model.size()))));
            }
            reply.body = m_model.mid(from, to - from + 1);
            reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
            if (cutAt >= 0 && !range.startsWith("bytes=0-0")) {
                reply.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(reply.body.size())));
                reply.body.truncate(cutAt);
                cutAt = -1;
            }
            return reply;
        });
    }

    Run fetch(const QString &url, const QString &sha1, const QStringList &extra = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVANE_MODEL_URL"), url);
        env.insert(QStringLiteral("NORVANE_MODEL_SHA1"), sha1);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        for (const QString &setting : extra)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("bash"), {QStringLiteral(NORVANE_SOURCE_DIR "/scripts/fetch-model")});
        // The server answers on this thread: wait with the event loop running.
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
        Run run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // curl's progress bar redraws itself with carriage returns; what is left are the lines.
        const QString output = QString::fromUtf8(process.readAll());
        static const QRegularExpression bar(QStringLiteral("^[\\s#O=\\-.0-9%]*$"));
        for (const QString &line : output.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
            if (!bar.match(line).hasMatch())
                run.lines.append(line);
        }
        return run;
    }

    QString url() const { return m_server.baseUrl().toString() + u'/' + kModel; }
    QString digest() const
    {
        return QString::fromLatin1(QCryptographicHash::hash(m_model, QCryptographicHash::Sha1).toHex());
    }
    QString target() const { return m_models + u'/' + kModel; }
    QString part() const { return target() + QStringLiteral(".part"); }

    HttpTestServer m_server;
    QByteArray m_model;
    QString m_models;
};

TEST_F(FetchModelTest, ABrokenDownloadResumesAndTheModelTakesItsNameOnlyOnceItsDigestMatches)
{
    serve(100 * 1024);
    Run run = fetch(url(), digest());
    EXPECT_EQ(run.status, 0) << run.lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.lines.last().contains(u"the next run resumes it")) << run.lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(target()));
    ASSERT_EQ(readFile(part()), m_model.left(100 * 1024));

    m_server.setHandler({});
    serve();
    const int before = m_server.requestCount();
    run = fetch(url(), digest());
    EXPECT_EQ(run.status, 0) << run.lines.join(u'\n').toStdString();
    EXPECT_EQ(readFile(target()), m_model);
    EXPECT_FALSE(QFile::exists(part()));
    // Only the missing end was asked for.
    ASSERT_GE(m_server.requestCount(), before + 2);
    EXPECT_EQ(m_server.requests().last().header("Range"), "bytes=" + QByteArray::number(100 * 1024) + '-');

    // With the model in place nothing is fetched again.
    const int done = m_server.requestCount();
    run = fetch(url(), digest());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.lines.isEmpty()) << run.lines.join(u'\n').toStdString();
    EXPECT_EQ(m_server.requestCount(), done);
}

TEST_F(FetchModelTest, AWrongDigestDeletesThePartAndSaysSo)
{
    serve();
    const Run run = fetch(url(), QString(40, u'0'));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.last().contains(u"does not match the model's SHA-1")) << run.lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(part()));
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(FetchModelTest, WithoutNetworkOneLineSaysWhatToDoAndTheRunGoesOn)
{
    // A port that nobody listens on.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const Run run = fetch(QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(kModel), digest());
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1) << run.lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.lines.first().contains(m_models)) << run.lines.first().toStdString();
    EXPECT_TRUE(run.lines.first().contains(u"bash scripts/fetch-model")) << run.lines.first().toStdString();
    EXPECT_FALSE(QFile::exists(part()));

    // The setting skips it without a word, and without a request.
    serve();
    const Run skipped = fetch(url(), digest(), {QStringLiteral("NORVANE_SKIP_MODEL=1")});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_TRUE(skipped.lines.isEmpty());
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_FALSE(QFile::exists(target()));
}

} // namespace
