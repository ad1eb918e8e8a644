#include "Core/services/ShareConfig.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"
#include "Core/services/SecretShareTokenStore.h"

#include <QMutex>

#include <optional>

namespace {

const QString s_endpointKey = SettingsKeys::shareEndpoint.name();
const QString s_legacyTokenKey = SettingsKeys::shareToken.name();

QMutex s_storeMutex;
std::shared_ptr<ShareTokenStore> s_store;
bool s_migrationTried = false;
// A token the store refused: still in the defaults, used until the process ends.
std::optional<QString> s_sessionToken;

std::shared_ptr<ShareTokenStore> currentStore()
{
    const QMutexLocker lock(&s_storeMutex);
    if (!s_store)
        s_store = std::make_shared<SecretShareTokenStore>();
    return s_store;
}

std::optional<QString> sessionToken()
{
    const QMutexLocker lock(&s_storeMutex);
    return s_sessionToken;
}

void setSessionToken(std::optional<QString> token)
{
    const QMutexLocker lock(&s_storeMutex);
    s_sessionToken = std::move(token);
}

// The secret store hands secrets back trimmed of line breaks as well, so the token is trimmed
// the same way before it is stored: what was saved then reads back equal.
QString tokenText(const QString &raw)
{
    return TextKit::trimWhitespaceAndNewlines(raw);
}

void logRefusedToken()
{
    Log::line(Log::Area::norvane,
        QStringLiteral("token di condivisione rifiutato dal portachiavi: vale solo per questa sessione"));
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
    return withDefaultHost(stored);
}

QString withDefaultHost(const QString &endpoint)
{
    // Only a host that is the bare domain itself: one that merely begins with it
    // ("norvane.app.example.com") is another server.
    const QString scheme = QStringLiteral("://");
    const QString bare = bareDomain();
    QString result;
    qsizetype from = 0;
    for (qsizetype at = endpoint.indexOf(scheme); at >= 0; at = endpoint.indexOf(scheme, at + 1)) {
        const qsizetype host = at + scheme.size();
        const qsizetype end = host + bare.size();
        const bool whole = QStringView(endpoint).mid(host).startsWith(bare)
            && (end == endpoint.size() || QStringView(u"/:?#").contains(endpoint.at(end)));
        if (!whole)
            continue;
        result += QStringView(endpoint).mid(from, host - from);
        result += defaultHost();
        from = end;
    }
    result += QStringView(endpoint).mid(from);
    return result;
}

QString token()
{
    migrateLegacyToken();
    const std::optional<QString> stored = currentStore()->load();
    if (stored && !stored->isEmpty())
        return *stored;
    if (std::optional<QString> session = sessionToken())
        return *session;
    return defaultToken();
}

bool configured()
{
    return !endpoint().isEmpty() && !token().isEmpty();
}

bool set(const QString &endpoint, const QString &token)
{
    Defaults::shared().set(s_endpointKey, TextKit::trimSpacesAndTabs(endpoint));
    const QString trimmed = tokenText(token);
    const std::shared_ptr<ShareTokenStore> store = currentStore();
    setSessionToken(std::nullopt);
    bool stored = true;
    if (trimmed.isEmpty()) {
        stored = store->remove();
    } else if (!store->save(trimmed)) {
        stored = false;
        setSessionToken(trimmed);
        logRefusedToken();
    }
    // A value an older version kept in clear goes too: the one just set replaces it.
    Defaults::shared().remove(s_legacyTokenKey);
    return stored;
}

ShareTokenStore &tokenStore()
{
    return *currentStore();
}

void setTokenStore(std::shared_ptr<ShareTokenStore> store)
{
    const QMutexLocker lock(&s_storeMutex);
    s_store = std::move(store);
    s_migrationTried = false;
    s_sessionToken.reset();
}

void migrateLegacyToken()
{
    {
        // Once per run: token() is read before every request.
        const QMutexLocker lock(&s_storeMutex);
        if (s_migrationTried)
            return;
        s_migrationTried = true;
    }
    Defaults &defaults = Defaults::shared();
    if (!defaults.contains(s_legacyTokenKey))
        return;
    const QString legacy = tokenText(defaults.string(s_legacyTokenKey).value_or(QString()));
    const std::shared_ptr<ShareTokenStore> store = currentStore();
    // A token already in the store is newer than the one left behind.
    const std::optional<QString> current = store->load();
    if (legacy.isEmpty() || (current && !current->isEmpty()) || store->save(legacy)) {
        defaults.remove(s_legacyTokenKey);
        return;
    }
    // Not lost: it stays in the defaults for the next launch to move, and serves this run.
    setSessionToken(legacy);
    logRefusedToken();
}

} // namespace ShareConfig
