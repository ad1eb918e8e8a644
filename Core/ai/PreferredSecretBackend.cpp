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
        m_files->remove(account);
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

void PreferredSecretBackend::remove(const QString &account)
{
    m_service->remove(account);
    m_files->remove(account);
}
