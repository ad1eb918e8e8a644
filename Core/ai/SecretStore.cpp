/*
 * Forwards secret operations to one process-wide backend, created as the key file store on first
 * use unless setBackend has supplied another. The mutex guards the pointer to it, not the
 * operations that run on it.
 */
#include "Core/ai/SecretStore.h"

#include "Core/ai/PreferredSecretBackend.h"
#include "Core/ai/SecretBackend.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/base/TextKit.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex s_mutex;
std::shared_ptr<SecretBackend> s_backend;

std::shared_ptr<SecretBackend> backend()
{
    QMutexLocker lock(&s_mutex);
    if (!s_backend)
        s_backend = std::make_unique<SecretFileStore>();
    // The caller gets its own share, so a backend replaced by setBackend in the meantime lives
    // until the running operation is over.
    return s_backend;
}

} // namespace

namespace SecretStore {

bool save(const QString &secret, const QString &account)
{
    return backend()->save(secret, account);
}

std::optional<QString> load(const QString &account)
{
    const std::optional<QString> stored = backend()->load(account);
    if (!stored)
        return std::nullopt;
    // Trimming happens on reading, so a secret stored as blanks counts as missing.
    QString secret = TextKit::trimWhitespaceAndNewlines(*stored);
    if (secret.isEmpty())
        return std::nullopt;
    return secret;
}

bool remove(const QString &account)
{
    return backend()->remove(account);
}

std::unique_ptr<SecretBackend> automaticBackend(
    bool serviceAvailable, std::unique_ptr<SecretBackend> service, std::unique_ptr<SecretBackend> files)
{
    if (!serviceAvailable)
        return files;
    return std::make_unique<PreferredSecretBackend>(std::move(service), std::move(files));
}

void setBackend(std::unique_ptr<SecretBackend> replacement)
{
    QMutexLocker lock(&s_mutex);
    s_backend = std::move(replacement);
}

} // namespace SecretStore
