#pragma once

#include "Core/audio/speech/SpeechError.h"
#include "Core/audio/speech/WhisperError.h"
#include "Core/files/TranscriptSegment.h"
#include "Core/recorder/TranscriptionEngine.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

class Clock;
class Defaults;
class RecorderModel;
class SystemSpeechBackend;
class TimerSource;
class WhisperTranscriber;

// Chooses the engine that transcribes one file for the recording controller: the system speech
// engine when the platform has one and the language's model is on the computer, else whisper,
// with every fallback and the reason for it in the engine report. Keeps the speech model of a
// language installing in the background, one installation per language at a time. Main thread.
class TranscriptionEngineChoice
{
    Q_DECLARE_TR_FUNCTIONS(TranscriptionEngineChoice)

public:
    struct Services {
        RecorderModel *model = nullptr; // status line and whether whisper is available
        SystemSpeechBackend *speech = nullptr;
        const WhisperTranscriber *whisper = nullptr;
        Defaults *defaults = nullptr; // null: the shared defaults
        const Clock *clock = nullptr; // null: the shared clock
        TimerSource *timers = nullptr; // null: Qt's timers
    };

    struct Result {
        QString text;
        QList<TranscriptSegment> segments; // no speakers
        TranscriptionEngine engine = TranscriptionEngine::whisper;
    };

    // The error of the engine that ran last.
    struct Failure {
        std::variant<WhisperError, SpeechError> error;
        [[nodiscard]] QString message() const;
    };

    using PartialHandler = std::function<void(const QString &textSoFar)>;

    // Whether the file of a cloud-kept item is on the disk: none when the path is no such item
    // (or nothing can be told), else whether its download is current.
    struct CloudFiles {
        std::function<std::optional<bool>(const QString &path)> isCurrent;
        std::function<void(const QString &path)> startDownload;
    };

    static constexpr int modelChecks = 30;
    static constexpr std::chrono::milliseconds modelCheckInterval{500};
    static constexpr std::chrono::seconds stallLimit{180};
    static constexpr std::chrono::milliseconds downloadCheckInterval{300};

    explicit TranscriptionEngineChoice(Services services);
    ~TranscriptionEngineChoice();

    [[nodiscard]] QCoro::Task<std::expected<Result, Failure>> transcribeAudio(
        QString path, std::optional<QString> appleLocale = std::nullopt, PartialHandler onPartial = {});

    // Starts installing the locale's model (none: the default locale) unless one is installing
    // already; returns at once.
    void installAppleModelInBackground(const std::optional<QString> &localeID = std::nullopt);

    // Returns once the file is on the disk or after `timeout`. This platform keeps no files in a
    // cloud, so without `cloud` it returns at once.
    static QCoro::Task<> ensureDownloaded(QString path,
        std::chrono::milliseconds timeout,
        CloudFiles cloud = {},
        const Clock *clock = nullptr,
        TimerSource *timers = nullptr);

    // The engine report of the last transcription: "motore di sistema", "Whisper (<reason>)" or the reason.
    [[nodiscard]] std::optional<QString> lastTranscriptionReport() const { return m_report; }

    // The locales installing in the background, for the whole process.
    [[nodiscard]] static bool isInstalling(const QString &localeID);

    // The locale the system engine is asked for, and whisper's language code.
    [[nodiscard]] static QString defaultLocale();
    [[nodiscard]] static QString whisperLanguage();

private:
    [[nodiscard]] QCoro::Task<std::expected<Result, Failure>> runWhisper(
        QString path, QString reason, PartialHandler onPartial);
    [[nodiscard]] QCoro::Task<std::expected<Result, Failure>> runSystem(
        QString path, QString locale, PartialHandler onPartial);
    [[nodiscard]] QCoro::Task<bool> waitForModel(QString locale);
    [[nodiscard]] QCoro::Task<bool> modelInstalled(QString locale);
    [[nodiscard]] bool whisperAvailable() const;

    Services m_services;
    const Clock &m_clock;
    TimerSource &m_timers;
    QObject m_context; // the timers' context: what is scheduled goes with the choice
    std::optional<QString> m_report;
};
