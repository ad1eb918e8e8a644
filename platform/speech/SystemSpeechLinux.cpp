/*
 * Answers the speech interface with fixed "not available" results. The coroutines await nothing,
 * so they finish within the call, and no state is kept between calls.
 */
#include "platform/speech/SystemSpeechLinux.h"

#include <QCoreApplication>

bool SystemSpeechLinux::transcriberAvailable() const
{
    return false;
}

QCoro::Task<std::optional<QString>> SystemSpeechLinux::supportedLocale(QString)
{
    co_return std::nullopt;
}

QCoro::Task<SystemSpeechBackend::ModelStatus> SystemSpeechLinux::status(QString)
{
    co_return ModelStatus::unsupported;
}

int SystemSpeechLinux::maximumReservedLocales() const
{
    return 0;
}

QCoro::Task<QStringList> SystemSpeechLinux::reservedLocales()
{
    co_return QStringList();
}

QCoro::Task<> SystemSpeechLinux::release(QString)
{
    co_return;
}

QCoro::Task<std::optional<std::expected<void, QString>>> SystemSpeechLinux::downloadAndInstall(QString)
{
    // The empty optional is neither of the outcomes the inner type can hold, success or an error
    // text.
    co_return std::nullopt;
}

std::expected<std::unique_ptr<SystemSpeechBackend::Analysis>, QString> SystemSpeechLinux::openAnalysis(const QString &,
    const QString &)
{
    // The one refusal here that carries a text, passed through translate so that a loaded
    // translation can replace it.
    return std::unexpected(
        QCoreApplication::translate("SystemSpeechLinux", "La trascrizione non è disponibile su questo computer."));
}

QCoro::Task<bool> SystemSpeechLinux::authorize()
{
    co_return false;
}

std::unique_ptr<SystemSpeechBackend::Recognizer> SystemSpeechLinux::recognizer(const QString &)
{
    return nullptr;
}
