/*
 * Runs the command-line transcription probe on a prepared Whisper output and checks the report it
 * prints and the exit code it asks for. The fixture puts a TranscriptionEngineChoice behind
 * CommandLineModes and replaces the output and exit services with lambdas, so probe() can hand
 * both results back as plain values. Each test calls installWhisper() before probe().
 */
#include "Core/base/Defaults.h"
#include "Core/recorder/TranscriptionEngineChoice.h"
#include "app/diagnostics/CommandLineModes.h"
#include "platform/speech/SystemSpeechLinux.h"
#include "tests/recorder/RecorderFixture.h"

#include <gtest/gtest.h>

namespace {

class TranscribeProbeTest : public RecorderFixture
{
protected:
    std::pair<QStringList, int> probe(const QString &path, bool whisperAvailable)
    {
        Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
        SystemSpeechLinux speech;
        make(speech, whisperAvailable);
        const WhisperTranscriber engine = whisper();
        TranscriptionEngineChoice choice({model.get(), &speech, &engine, nullptr, &clock, &timers});
        QStringList lines;
        // Stays -1 if the probe never asks to exit, which neither test accepts: they expect 0 and
        // 1.
        int status = -1;
        CommandLineModes::Services services;
        services.transcription = &choice;
        services.whisperAvailable = whisperAvailable;
        // One call may carry several lines, so the text is split before it is counted; a trailing
        // newline would add an empty entry and upset the count of six.
        services.out = ReportOutput([&lines](const QString &text) { lines.append(text.split(u'\n')); });
        services.exit = [&status](int code) { status = code; };
        CommandLineModes modes(services, LaunchOptions());
        auto finished = [](CommandLineModes &m, QString file) -> QCoro::Task<int> {
            QCoro::Task<> running = m.transcribeProbe(std::move(file));
            co_await running;
            co_return 0;
        };
        (void)drive(finished(modes, path));
        return {lines, status};
    }
};

} // namespace

TEST_F(TranscribeProbeTest, PrintsTheEngineTheCountsAndTheStartOfTheText)
{
    // Two spaces do not make a word; a line break does not split one.
    const QByteArray said = "[00:00:00.000 --> 00:00:02.000]   Buongiorno,  a tutti!\n"
                            "[00:00:02.000 --> 00:00:04.000]   Parliamo: del budget? Sì.\n";
    installWhisper({said});
    const QString audio = tempPath(u"prova.wav"_qs);
    writeFile(audio, "RIFF");
    const auto [lines, status] = probe(audio, true);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.at(0), u"════════ TRASCRIZIONE DI PROVA: prova.wav ════════"_qs);
    EXPECT_TRUE(lines.at(1).startsWith(u"Sistema: "_qs));
    EXPECT_TRUE(lines.at(1).endsWith(u" · Whisper nell'app: sì · lingua: it-IT"_qs)) << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), u"motore: whisper · Whisper (nessun motore di sistema)"_qs);
    EXPECT_TRUE(lines.at(3).startsWith(u"tempo: "_qs));
    // Three words in the first segment and four in the second make 7; the marks are the comma,
    // "!", ":", "?" and the final stop.
    EXPECT_TRUE(lines.at(3).endsWith(u" s · segmenti: 2 · parole: 7 · segni di punteggiatura: 5"_qs))
        << lines.at(3).toStdString();
    EXPECT_EQ(lines.at(4), u"──────── inizio ────────"_qs);
    // The spaces before each segment are dropped and one space joins the two, while the double
    // space inside the first is kept.
    EXPECT_EQ(lines.at(5), u"Buongiorno,  a tutti! Parliamo: del budget? Sì."_qs);
}

TEST_F(TranscribeProbeTest, AFailedTranscriptionEndsWithItsReport)
{
    installWhisper({"boom\n"}, 3);
    const QString audio = tempPath(u"prova.wav"_qs);
    writeFile(audio, "RIFF");
    const auto [lines, status] = probe(audio, true);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(lines.isEmpty());
    // Only the two ends are compared: the mark of a failure and the engine that was chosen.
    EXPECT_TRUE(lines.last().startsWith(u"❌ "_qs)) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith(u" · Whisper (nessun motore di sistema)"_qs)) << lines.last().toStdString();
}
