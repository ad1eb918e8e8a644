#pragma once

#include "Core/audio/speech/SystemSpeechBackend.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The platform's speech recognition as a test scripts it: which locales exist, their model
// states, the reserved locales, installations, and analyses and live tasks that the test drives
// result by result.
class SystemSpeechFake final : public SystemSpeechBackend
{
public:
    // One analysis opened by the engine; the test sends results and the end through it.
    struct AnalysisControl {
        QString locale;
        QString path;
        Analysis::Handlers handlers;
        bool started = false;
        bool cancelled = false;
        bool alive = true;
        void result(const Result &result) const
        {
            if (alive && handlers.result)
                handlers.result(result);
        }
        void finish(const std::optional<QString> &error = std::nullopt) const
        {
            if (alive && handlers.finished)
                handlers.finished(error);
        }
        // Called when the analysis starts (after the handlers are set); the test may answer at once.
        std::function<void(AnalysisControl &)> onStart;
    };

    // One live task; the test reports outcomes through its handler.
    struct TaskControl {
        bool requiresOnDevice = false;
        std::function<void(const Recognizer::Outcome &)> handler;
        int buffers = 0;
        bool endedAudio = false;
        bool cancelled = false;
        bool alive = true;
        void partial(const QString &text) const { handler({text, false, std::nullopt}); }
        void final(const QString &text) const { handler({text, true, std::nullopt}); }
        void error(const QString &description) const { handler({std::nullopt, false, description}); }
    };

    // The live recogniser of one locale.
    struct RecognizerControl {
        bool available = true;
        bool onDevice = true;
        std::function<void(bool)> availabilityHandler;
        QList<std::shared_ptr<TaskControl>> tasks; // in the order they were started
        void setAvailable(bool now)
        {
            available = now;
            if (availabilityHandler)
                availabilityHandler(now);
        }
    };

    // File transcription.
    bool available = true;
    QMap<QString, QString> supported; // identifier -> supported locale
    QMap<QString, ModelStatus> statuses; // locale -> status; absent: other
    int maxReserved = 2;
    QStringList reserved;
    // none: the system offers no installation; otherwise its result
    std::optional<std::expected<void, QString>> installOutcome = std::expected<void, QString>{};
    std::optional<QString> openError;
    std::function<void(AnalysisControl &)> onAnalysisStart;

    // What the engine did.
    QStringList released;
    QStringList installed; // downloadAndInstall calls
    mutable int limitReads = 0;
    QList<std::shared_ptr<AnalysisControl>> analyses;

    // Live recognition.
    bool authorized = true;
    QMap<QString, std::shared_ptr<RecognizerControl>> recognizers; // locale identifier -> recogniser

    [[nodiscard]] bool transcriberAvailable() const override { return available; }
    [[nodiscard]] QCoro::Task<std::optional<QString>> supportedLocale(QString identifier) override;
    [[nodiscard]] QCoro::Task<ModelStatus> status(QString locale) override;
    [[nodiscard]] int maximumReservedLocales() const override;
    [[nodiscard]] QCoro::Task<QStringList> reservedLocales() override;
    QCoro::Task<> release(QString locale) override;
    [[nodiscard]] QCoro::Task<std::optional<std::expected<void, QString>>> downloadAndInstall(QString locale) override;
    [[nodiscard]] std::expected<std::unique_ptr<Analysis>, QString> openAnalysis(const QString &locale,
        const QString &path) override;
    [[nodiscard]] QCoro::Task<bool> authorize() override;
    [[nodiscard]] std::unique_ptr<Recognizer> recognizer(const QString &localeIdentifier) override;
};
