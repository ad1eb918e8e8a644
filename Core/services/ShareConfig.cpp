#include "Core/services/ShareConfig.h"

#include "Core/files/Defaults.h"
#include "Core/files/TextKit.h"
#include "Core/services/SecretShareTokenStore.h"

#include <QMutex>

namespace {

const QString s_endpointKey = QStringLiteral("shareEndpoint");
const QString s_legacyTokenKey = QStringLiteral("shareToken");

QMutex s_storeMutex;
std::shared_ptr<ShareTokenStore> s_store;

std::shared_ptr<ShareTokenStore> currentStore()
{
    const QMutexLocker lock(&s_storeMutex);
    if (!s_store)
        s_store = std::make_shared<SecretShareTokenStore>();
    return s_store;
}

} // namespace

namespace ShareConfig {

QString defaultHost()
{
    return QString::fromUtf16(defaultHostText);
}

QString bareDomain()
{
    const QString host = defaultHost();
    return host.mid(host.indexOf(u'.') + 1);
}

QString defaultEndpoint()
{
    return QStringLiteral("https://") + defaultHost() + QStringLiteral("/api.php");
}

QString defaultToken()
{
    return {};
}

QString endpoint()
{
    QString stored = Defaults::shared().string(s_endpointKey).value_or(QString());
    if (stored.isEmpty())
        stored = defaultEndpoint();
    return stored.replace(QStringLiteral("://") + bareDomain(), QStringLiteral("://") + defaultHost());
}

QString token()
{
    migrateLegacyToken();
    const std::optional<QString> stored = currentStore()->load();
    return stored && !stored->isEmpty() ? *stored : defaultToken();
}

bool configured()
{
    return !endpoint().isEmpty() && !token().isEmpty();
}

void set(const QString &endpoint, const QString &token)
{
    Defaults::shared().set(s_endpointKey, TextKit::trimSpacesAndTabs(endpoint));
    const QString trimmed = TextKit::trimSpacesAndTabs(token);
    const std::shared_ptr<ShareTokenStore> store = currentStore();
    if (trimmed.isEmpty())
        store->remove();
    else
        (void)store->save(trimmed);
    // A value an older version kept in clear goes too: the one just set replaces it.
    Defaults::shared().remove(s_legacyTokenKey);
}

ShareTokenStore &tokenStore()
{
    return *currentStore();
}

void setTokenStoreForTests(std::shared_ptr<ShareTokenStore> store)
{
    const QMutexLocker lock(&s_storeMutex);
    s_store = std::move(store);
}

void migrateLegacyToken()
{
    Defaults &defaults = Defaults::shared();
    if (!defaults.contains(s_legacyTokenKey))
        return;
    const QString legacy = TextKit::trimSpacesAndTabs(defaults.string(s_legacyTokenKey).value_or(QString()));
    const std::shared_ptr<ShareTokenStore> store = currentStore();
    // A token already in the store is newer than the one left behind.
    const std::optional<QString> current = store->load();
    const bool kept = legacy.isEmpty() || (current && !current->isEmpty()) || store->save(legacy);
    if (kept)
        defaults.remove(s_legacyTokenKey);
}

} // namespace ShareConfig
