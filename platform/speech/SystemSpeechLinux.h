#pragma once

#include "Core/audio/speech/SystemSpeechBackend.h"

// Linux has no system speech framework: no transcriber, no model and no live recogniser for any
// language, so files go to whisper and live transcription stays off.
class SystemSpeechLinux final : public SystemSpeechBackend
{
public:
    [[nodiscard]] bool transcriberAvailable() const override;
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
