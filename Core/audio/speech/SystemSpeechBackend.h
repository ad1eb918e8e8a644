#pragma once

#include "Core/audio/PcmBuffer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

// The platform's speech recognition: file transcription with speech models per locale that the
// system installs and keeps reserved, and a live recogniser fed with microphone buffers. A
// platform without one reports that nothing is available; the engines above fall back.
class SystemSpeechBackend
{
public:
    // The installation state of the models a locale's transcriber needs.
    enum class ModelStatus { installed, unsupported, other };

    // One run of a recognised text and, when the platform gave one, its time range in the file.
    struct TimedRun {
        QString text;
        std::optional<double> start; // seconds
        std::optional<double> end;
    };

    // One final result of a file analysis: its text in runs and its time range in the file.
    struct Result {
        QList<TimedRun> runs;
        double start = 0;
        double end = 0;
    };

    // One analysis of one file with one locale's transcriber.
    class Analysis
    {
    public:
        struct Handlers {
            std::function<void(const Result &)> result;
            // The analysis ended: after the whole file, or with the platform's error text.
            std::function<void(const std::optional<QString> &error)> finished;
        };
        virtual ~Analysis() = default; // dropping an analysis ends it; no handler runs afterwards
        // Analyses the whole file and then finishes. The handlers run on the caller's thread.
        virtual void start(Handlers handlers) = 0;
        // Stops at once, in the background; `finished` may or may not follow.
        virtual void cancelAndFinishNow() = 0;
    };

    // One recognition task of the live recogniser and its audio request.
    class RecognitionTask
    {
    public:
        virtual ~RecognitionTask() = default; // dropping a task neither cancels it nor ends its audio
        virtual void append(const PcmBuffer &buffer) = 0;
        virtual void endAudio() = 0;
        virtual void cancel() = 0;
    };

    // The live recogniser of one locale.
    class Recognizer
    {
    public:
        // A partial or final transcription, an error, or both (the error then counts for nothing).
        struct Outcome {
            std::optional<QString> text; // best transcription, formatted
            bool isFinal = false;
            std::optional<QString> error; // the platform's description
        };
        virtual ~Recognizer() = default;
        [[nodiscard]] virtual bool isAvailable() const = 0;
        [[nodiscard]] virtual bool supportsOnDeviceRecognition() const = 0;
        // Told whenever the availability changes; may be called on any thread.
        virtual void setAvailabilityHandler(std::function<void(bool available)> handler) = 0;
        // Starts a task that reports partial results; `handler` may be called on any thread.
        [[nodiscard]] virtual std::unique_ptr<RecognitionTask> recognitionTask(bool requiresOnDevice,
            std::function<void(const Outcome &)> handler)
            = 0;
    };

    virtual ~SystemSpeechBackend() = default;

    // File transcription.
    [[nodiscard]] virtual bool transcriberAvailable() const = 0;
    // The supported locale equivalent to an identifier such as "it-IT", or none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> supportedLocale(QString identifier) = 0;
    [[nodiscard]] virtual QCoro::Task<ModelStatus> status(QString locale) = 0;
    [[nodiscard]] virtual int maximumReservedLocales() const = 0;
    // In the order the system keeps them.
    [[nodiscard]] virtual QCoro::Task<QStringList> reservedLocales() = 0;
    // Whether it succeeded counts for nothing.
    virtual QCoro::Task<> release(QString locale) = 0;
    // None when the system offers no installation for the locale's models; otherwise the result
    // of downloading and installing them (the platform's error text on failure).
    [[nodiscard]] virtual QCoro::Task<std::optional<std::expected<void, QString>>> downloadAndInstall(QString locale)
        = 0;
    // Opens `path` for an analysis with the locale's transcriber; the platform's error text when
    // the file cannot be opened.
    [[nodiscard]] virtual std::expected<std::unique_ptr<Analysis>, QString> openAnalysis(const QString &locale,
        const QString &path)
        = 0;

    // Live recognition.
    // Whether speech recognition may be used; asks the user when undecided.
    [[nodiscard]] virtual QCoro::Task<bool> authorize() = 0;
    // The recogniser for a locale identifier, or null when the system offers none.
    [[nodiscard]] virtual std::unique_ptr<Recognizer> recognizer(const QString &localeIdentifier) = 0;
};
