/*
 * Runs each secret operation over two backends: the service goes first, and the files take over
 * when it fails or has nothing stored.
 */
#include "Core/ai/PreferredSecretBackend.h"

PreferredSecretBackend::PreferredSecretBackend(std::unique_ptr<SecretBackend> service,
    std::unique_ptr<SecretBackend> files)
    : m_service(std::move(service))
    , m_files(std::move(files))
{
}

bool PreferredSecretBackend::save(const QString &secret, const QString &account)
{
    if (m_service->save(secret, account)) {
        // A stale file copy that stays behind is shadowed by the service's, so the save stands.
        (void)m_files->remove(account);
        return true;
    }
    return m_files->save(secret, account);
}

std::optional<QString> PreferredSecretBackend::load(const QString &account)
{
    if (std::optional<QString> secret = m_service->load(account))
        return secret;
    return m_files->load(account);
}

bool PreferredSecretBackend::remove(const QString &account)
{
    // Both calls run before their results are joined. A direct && would skip the files after a
    // service failure, and load could still return their copy.
    const bool fromService = m_service->remove(account);
    const bool fromFiles = m_files->remove(account);
    return fromService && fromFiles;
}
