/*
 * Runs one transcription from the command line and prints what came of it: system and language,
 * engine used, time taken, counts and the start of the text. A missing file, a missing engine or a
 * failed transcription ends with finish(1), a result with finish(0). The work is a coroutine, so
 * the object may be gone when the engine answers.
 */
#include "app/diagnostics/CommandLineModes.h"

#include "Core/ai/AppLanguage.h"
#include "Core/ai/TranscriptionLanguage.h"
#include "Core/base/Clock.h"
#include "Core/base/TextKit.h"
#include "Core/recorder/TranscriptionEngineChoice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>

namespace {

int wordCount(const QString &text)
{
    int words = 0;
    // Two spaces in a row give an empty piece, which is not counted as a word.
    for (const QStringView piece : QStringView(text).split(u' '))
        words += piece.isEmpty() ? 0 : 1;
    return words;
}

int punctuationCount(const QString &text)
{
    int marks = 0;
    for (const QChar c : text)
        marks += QStringView(u".,:;?!").contains(c) ? 1 : 0;
    return marks;
}

QString speechLocale()
{
    // When the transcription language names no speech locale, the interface language decides:
    // English gives en-US, any other it-IT.
    if (const std::optional<QString> locale = TranscriptionLanguages::speechLocale(TranscriptionLanguages::current()))
        return *locale;
    return AppLanguages::resolvedCode(AppLanguages::current()) == QLatin1String("en") ? QStringLiteral("en-US")
                                                                                      : QStringLiteral("it-IT");
}

} // namespace

// The path is taken by value so that the coroutine owns its copy across the suspension.
QCoro::Task<> CommandLineModes::transcribeProbe(QString value)
{
    const QPointer<CommandLineModes> self(this);
    QString path = value;
    // Only the user's own home is expanded: "~/a.wav" loses its first character and "/a.wav" is
    // added to the home path. A form such as "~name/a.wav" is left as it is.
    if (path == u'~' || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    path = QFileInfo(path).absoluteFilePath();
    // isFile() also turns away a folder, so a bare "~" ends here.
    if (!QFileInfo(path).isFile()) {
        line(QStringLiteral("File non trovato: ") + path);
        finish(1);
        co_return;
    }
    line(ReportOutput::banner(QStringLiteral("TRASCRIZIONE DI PROVA: ") + QFileInfo(path).fileName()));
    // The system's name stands where the original printed its own version.
    line(QStringLiteral("Sistema: ") + QSysInfo::prettyProductName() + QStringLiteral(" · Whisper nell'app: ")
        + (m_services.whisperAvailable ? QStringLiteral("sì") : QStringLiteral("no")) + QStringLiteral(" · lingua: ")
        + speechLocale());
    // No reserved speech locales on this platform: the reserve-limit option has nothing to change.

    if (!m_services.transcription) {
        // The closing word fills the place of the engine's report, as it does below when there is
        // none.
        line(QStringLiteral("❌ ") + tr("Nessun motore di trascrizione disponibile.") + QStringLiteral(" · nessuna"));
        finish(1);
        co_return;
    }
    QElapsedTimer started;
    // Started just before the engine is called, so the time covers the whole wait and not the
    // checks above.
    started.start();
    const std::optional<QString> locale = m_options.string(QStringLiteral("transcribeProbeLocale"));
    TranscriptionEngineChoice &engine = *m_services.transcription;
    QCoro::Task<std::expected<TranscriptionEngineChoice::Result, TranscriptionEngineChoice::Failure>> running
        = engine.transcribeAudio(path, locale, {});
    const auto result = co_await running;
    // Tested before any member is used after the wait: the pointer is null once the object is
    // destroyed, and then neither line() nor finish() may be called.
    if (!self)
        co_return;
    // Read before the outcome is examined, because the failure line prints it as well.
    const QString report = engine.lastTranscriptionReport().value_or(QStringLiteral("nessuna"));
    if (!result) {
        line(QStringLiteral("❌ ") + result.error().message() + QStringLiteral(" · ") + report);
        finish(1);
        co_return;
    }
    line(QStringLiteral("motore: ")
        + (result->engine == TranscriptionEngine::whisper ? QStringLiteral("whisper") : QStringLiteral("apple"))
        + QStringLiteral(" · ") + report);
    // For example, 1534 ms prints as 1.5 s, and "Ciao, come va?" counts as 3 words and 2 marks.
    line(QString::asprintf("tempo: %.1f s · segmenti: %d · parole: %d · segni di punteggiatura: %d",
        static_cast<double>(started.elapsed()) / 1000.0,
        static_cast<int>(result->segments.size()),
        wordCount(result->text),
        punctuationCount(result->text)));
    line(ReportOutput::rule(QStringLiteral("inizio")));
    // Cut by whole graphemes, so an accented letter or emoji at the limit is not split.
    line(TextKit::graphemePrefix(result->text, transcriptShown));
    finish(0);
}
