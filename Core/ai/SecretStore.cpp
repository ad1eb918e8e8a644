#include "Core/ai/SecretStore.h"

#include "Core/ai/SecretBackend.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/files/TextKit.h"
#include "platform/secrets/SecretServiceBackend.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The Secret Service first; the key files stay readable as a fallback, and a key found
// only there moves into the service on its next save.
class PreferredSecretBackend final : public SecretBackend
{
public:
    bool save(const QString &secret, const QString &account) override
    {
        if (m_service.save(secret, account)) {
            m_files.remove(account);
            return true;
        }
        return m_files.save(secret, account);
    }

    std::optional<QString> load(const QString &account) override
    {
        if (std::optional<QString> secret = m_service.load(account))
            return secret;
        return m_files.load(account);
    }

    void remove(const QString &account) override
    {
        m_service.remove(account);
        m_files.remove(account);
    }

private:
    SecretServiceBackend m_service;
    SecretFileStore m_files;
};

QMutex s_mutex;
std::shared_ptr<SecretBackend> s_backend;

std::shared_ptr<SecretBackend> backend()
{
    QMutexLocker lock(&s_mutex);
    if (!s_backend) {
        if (SecretServiceBackend::isAvailable())
            s_backend = std::make_shared<PreferredSecretBackend>();
        else
            s_backend = std::make_shared<SecretFileStore>();
    }
    return s_backend;
}

} // namespace

namespace SecretStore {

void save(const QString &secret, const QString &account)
{
    (void)backend()->save(secret, account);
}

std::optional<QString> load(const QString &account)
{
    const std::optional<QString> stored = backend()->load(account);
    if (!stored)
        return std::nullopt;
    QString secret = TextKit::trimWhitespaceAndNewlines(*stored);
    if (secret.isEmpty())
        return std::nullopt;
    return secret;
}

void remove(const QString &account)
{
    backend()->remove(account);
}

void setBackendForTests(std::unique_ptr<SecretBackend> replacement)
{
    QMutexLocker lock(&s_mutex);
    s_backend = std::move(replacement);
}

} // namespace SecretStore
