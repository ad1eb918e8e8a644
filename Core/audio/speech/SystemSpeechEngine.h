#pragma once

#include "Core/audio/speech/SpeechError.h"
#include "Core/audio/speech/SpeechSegmenter.h"
#include "Core/audio/speech/SystemSpeechBackend.h"
#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

class Clock;
class TimerSource;

// Transcribes a recorded file on the device with the platform's speech models: tells whether a
// language's model is installed, installs it (making room among the reserved locales), and turns
// a file into text and sentence-like segments, with a guard that ends a run that stops making
// progress.
class SystemSpeechEngine
{
public:
    enum class ModelState { installed, notInstalled, unsupported };

    struct FileTranscript {
        QString text; // the segments' texts joined with single spaces
        QList<TranscriptSegment> segments;
    };

    using PartialHandler = std::function<void(const QString &textSoFar)>;

    // Segmenter limits of a file transcription, seconds.
    static constexpr double softLimit = 4.0;
    static constexpr double hardLimit = 10.0;
    static constexpr double pauseLimit = 0.9;
    // How often the stall guard looks.
    static constexpr std::chrono::seconds stallCheckInterval{2};

    // `clock` and `timers` default to the shared clock and Qt's timers.
    explicit SystemSpeechEngine(
        SystemSpeechBackend &backend, const Clock *clock = nullptr, TimerSource *timers = nullptr);

    [[nodiscard]] QCoro::Task<ModelState> modelState(QString localeID);
    // The supported locale equivalent to `localeID`.
    [[nodiscard]] QCoro::Task<std::expected<QString, SpeechError>> usableLocale(QString localeID);
    // The reserved locales, in ascending text order.
    [[nodiscard]] QCoro::Task<QStringList> reservedLocaleIDs();
    // Installs the models of a supported locale's transcriber, unless installed already.
    [[nodiscard]] QCoro::Task<std::expected<void, SpeechError>> install(QString locale);
    // usableLocale, then install: what a background pre-installation does.
    [[nodiscard]] QCoro::Task<std::expected<void, SpeechError>> installModel(QString localeID);
    // Returns when there is room to reserve `locale`: at the limit without it, every reserved
    // locale is released.
    QCoro::Task<> makeRoom(QString locale);

    // Transcribes `path`. Fails with `stalled` when no result arrives for more than `stallAfter`;
    // `onPartial` gets the whole text so far each time segments close.
    [[nodiscard]] QCoro::Task<std::expected<FileTranscript, SpeechError>> transcribeFile(
        QString path, QString localeID, std::chrono::milliseconds stallAfter, PartialHandler onPartial = {});

    [[nodiscard]] static QList<SpeechSegmenter::Word> words(const SystemSpeechBackend::Result &result);

private:
    SystemSpeechBackend &m_backend;
    const Clock &m_clock;
    TimerSource &m_timers;
    std::optional<int> m_reservedLimit; // read once, on the first makeRoom
};
