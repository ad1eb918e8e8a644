#include "Core/audio/speech/WhisperTranscriber.h"

#include "Core/audio/AudioProbe.h"
#include "Core/audio/speech/TimerSource.h"
#include "Core/audio/speech/WhisperStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <memory>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString executableIn(const QString &folder)
{
    const QFileInfo info(folder + u'/' + QLatin1String(WhisperTranscriber::executableName));
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

QString modelIn(const QString &folder)
{
    const QFileInfo info(folder + u'/' + QLatin1String(WhisperTranscriber::modelName));
    return info.isFile() ? info.absoluteFilePath() : QString();
}

// Resumes the awaiting coroutine once the child is no longer running: it exited, was killed,
// or could not be started. The resumption waits for the next turn of the event loop, so the
// process is never destroyed inside one of its own signals.
struct ProcessEnded {
    QProcess *process;

    bool await_ready() const noexcept { return process->state() == QProcess::NotRunning; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        struct Links {
            QMetaObject::Connection finished;
            QMetaObject::Connection failed;
            bool done = false;
        };
        auto links = std::make_shared<Links>();
        auto resume = [links, awaiting, process = process] {
            if (links->done)
                return;
            links->done = true;
            QObject::disconnect(links->finished);
            QObject::disconnect(links->failed);
            QTimer::singleShot(0, process, [awaiting] { awaiting.resume(); });
        };
        links->finished = QObject::connect(process, &QProcess::finished, process, resume);
        links->failed
            = QObject::connect(process, &QProcess::errorOccurred, process, [resume](QProcess::ProcessError e) {
                  if (e == QProcess::FailedToStart)
                      resume();
              });
    }

    void await_resume() const noexcept { }
};

// Kills the child and everything it started (it leads its own process group). Only while Qt has
// not reaped it, so the process id cannot belong to anyone else yet.
void killChild(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    if (const qint64 pid = process.processId(); pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

} // namespace

WhisperTranscriber::WhisperTranscriber()
    : WhisperTranscriber(Options{})
{
}

WhisperTranscriber::WhisperTranscriber(Options options)
    : m_options(std::move(options))
{
}

QString WhisperTranscriber::applicationResourcesFolder()
{
    if (!QCoreApplication::instance())
        return {};
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/norvane"));
}

QString WhisperTranscriber::resourcesFolder() const
{
    return m_options.resourcesFolder.isEmpty() ? applicationResourcesFolder() : m_options.resourcesFolder;
}

QString WhisperTranscriber::executablePath() const
{
    if (const QString resources = resourcesFolder(); !resources.isEmpty()) {
        if (QString found = executableIn(resources); !found.isEmpty())
            return found;
    }
    // An empty or relative entry of PATH means the current folder, which is never searched.
    const QStringList folders = QString::fromLocal8Bit(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        if (QString found = executableIn(folder); !found.isEmpty())
            return found;
    }
    return {};
}

QString WhisperTranscriber::modelPath() const
{
    if (const QString resources = resourcesFolder(); !resources.isEmpty()) {
        if (QString found = modelIn(resources); !found.isEmpty())
            return found;
    }
    const QString models = modelsFolder();
    return models.isEmpty() ? QString() : modelIn(models);
}

QString WhisperTranscriber::modelsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Norvane/models");
}

bool WhisperTranscriber::saysModelInvalid(const QByteArray &standardError)
{
    // whisper.cpp: "invalid model data (bad magic)", "failed to load model", "failed to
    // initialize whisper context" (then it exits with status 3).
    const QByteArray lower = standardError.toLower();
    for (const char *mark :
        {"bad magic", "invalid model", "failed to load model", "failed to initialize whisper context"})
        if (lower.contains(mark))
            return true;
    return false;
}

bool WhisperTranscriber::isAvailable() const
{
    return !executablePath().isEmpty() && !modelPath().isEmpty();
}

int WhisperTranscriber::threadCount(int cores)
{
    if (cores < 4)
        return 2;
    if (cores < 12)
        return cores / 2;
    return 6;
}

QStringList WhisperTranscriber::arguments(
    const QString &modelPath, const QString &language, int threads, const QString &audioPath)
{
    return {QStringLiteral("-m"),
        modelPath,
        QStringLiteral("-l"),
        language,
        QStringLiteral("-t"),
        QString::number(threads),
        QStringLiteral("-mc"),
        QStringLiteral("0"),
        QStringLiteral("-et"),
        QStringLiteral("2.8"),
        QStringLiteral("-sns"),
        QStringLiteral("-f"),
        audioPath};
}

std::chrono::milliseconds WhisperTranscriber::timeLimit(const QString &audioPath) const
{
    if (m_options.timeout.count() <= 0 || m_options.perAudioSecond.count() <= 0)
        return m_options.timeout;
    const std::optional<AudioProbe::Length> length = AudioProbe::length(audioPath);
    const double seconds = length ? length->seconds() : 0;
    // Held far below what a timer can carry, whatever the file claims.
    const double scaled = std::min(seconds * double(m_options.perAudioSecond.count()), 2e9);
    return std::max(m_options.timeout, std::chrono::milliseconds(qint64(scaled)));
}

QCoro::Task<std::expected<QString, WhisperError>> WhisperTranscriber::transcribe(QString audioPath,
    QString language,
    PartialHandler onPartial,
    SegmentsHandler onSegments,
    std::stop_token stop) const
{
    using Kind = WhisperError::Kind;
    const QString program = executablePath();
    if (program.isEmpty())
        co_return std::unexpected(WhisperError::make(Kind::binaryMissing));
    const QString model = modelPath();
    if (model.isEmpty())
        co_return std::unexpected(WhisperError::make(Kind::modelMissing));

    // Context of the stop request and the time limit: calls still queued when the run ends
    // go with it.
    QObject guard;
    // Deleted on a later turn of the event loop, never inside one of its own signals.
    const std::unique_ptr<QProcess, void (*)(QProcess *)> process(new QProcess, [](QProcess *p) {
        p->disconnect();
        p->deleteLater();
    });
    process->setProgram(program);
    process->setArguments(arguments(model, language, threadCount(QThread::idealThreadCount()), audioPath));
    process->setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        // Its own process group, so that a stop reaches whatever it starts; background priority.
        ::setpgid(0, 0);
        ::setpriority(PRIO_PROCESS, 0, 10);
        // It dies with the application instead of running on for hours, adopted by init; a
        // parent already gone before the request took hold counts the same.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });

    WhisperStream stream;
    auto take = [&] {
        if (std::optional<QString> text = stream.appendBytes(process->readAllStandardOutput()); text && onPartial)
            onPartial(*text);
    };
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &guard, take);
    // Its standard error is read as it comes (a full pipe would stall it); only the end is kept,
    // to tell a model it cannot load from other failures.
    QByteArray errors;
    constexpr qsizetype errorTail = 16 * 1024;
    auto takeErrors = [&] {
        errors += process->readAllStandardError();
        if (errors.size() > errorTail)
            errors = errors.right(errorTail);
    };
    QObject::connect(process.get(), &QProcess::readyReadStandardError, &guard, takeErrors);

    enum class Stopped { no, cancelled, timedOut };
    Stopped stopped = Stopped::no;
    std::unique_ptr<TimerSource::Pending> limit;
    if (const std::chrono::milliseconds allowed = timeLimit(audioPath); allowed.count() > 0) {
        TimerSource &timers = m_options.timers ? *m_options.timers : TimerSource::system();
        limit = timers.after(allowed, &guard, [&] {
            if (stopped == Stopped::no)
                stopped = Stopped::timedOut;
            killChild(*process);
        });
    }

    process->start(QIODevice::ReadOnly);
    {
        // The request may come from any thread; the kill happens on this one.
        const std::stop_callback onStop(stop, [&guard, &stopped, p = process.get()] {
            QMetaObject::invokeMethod(
                &guard,
                [&stopped, p] {
                    if (stopped == Stopped::no)
                        stopped = Stopped::cancelled;
                    killChild(*p);
                },
                Qt::QueuedConnection);
        });
        while (process->state() != QProcess::NotRunning)
            co_await ProcessEnded{process.get()};
    }
    limit.reset();

    if (process->error() == QProcess::FailedToStart)
        co_return std::unexpected(WhisperError::make(Kind::launch, 0, process->errorString()));

    // Output still in the pipe is taken in before the end is judged.
    take();
    takeErrors();
    const QString text = stream.finalText();
    if (stopped == Stopped::cancelled)
        co_return std::unexpected(WhisperError::make(Kind::cancelled));
    if (stopped == Stopped::timedOut)
        co_return std::unexpected(WhisperError::make(Kind::timedOut));
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() != 0 && saysModelInvalid(errors))
        co_return std::unexpected(WhisperError::make(Kind::modelInvalid, process->exitCode(), {}, model));
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return std::unexpected(WhisperError::make(Kind::failed, process->exitCode()));
    if (text.isEmpty())
        co_return std::unexpected(WhisperError::make(Kind::noText));
    if (onSegments)
        onSegments(WhisperStream::collapseTimed(WhisperStream::orderedTimes(stream.timed(), std::nullopt)));
    co_return text;
}
