/*
 * Builds the addresses of provider requests: a root picked by provider, then a path appended to
 * it. url and modelUrl both start from baseUrl, so the process-wide override that
 * setBaseUrlForTests stores reaches both. An empty QUrl stands for "no address" and is passed on
 * unchanged through the chain.
 */
#include "Core/ai/AIEndpoints.h"

#include "Core/ai/AIModel.h"

#include <QHostAddress>

namespace {

std::optional<QUrl> &testBase()
{
    static std::optional<QUrl> base;
    return base;
}

} // namespace

namespace AIEndpoints {

QUrl baseUrl(AIProvider provider)
{
    if (const std::optional<QUrl> &override = testBase())
        return *override;
    if (provider == AIProvider::norvane) {
        // A build setting; the reserved ".invalid" default builds without the service.
        const QString host = QStringLiteral(NORVANE_AI_HOST);
        // Comparing the parsed host with the setting refuses anything beyond a bare host name:
        // "example.com:8443" parses to the host "example.com", which differs, so the result is
        // empty.
        const QUrl url(QStringLiteral("https://") + host, QUrl::StrictMode);
        if (host.isEmpty() || host.endsWith(QLatin1String(".invalid")) || !url.isValid() || url.host() != host
            || !url.path().isEmpty())
            return {};
        return url;
    }
    switch (provider) {
    case AIProvider::anthropic:
        return QUrl(QStringLiteral("https://api.anthropic.com"));
    case AIProvider::openai:
        return QUrl(QStringLiteral("https://api.openai.com"));
    case AIProvider::gemini:
        return QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
    case AIProvider::norvane:
        break;
    }
    return {};
}

bool setBaseUrlForTests(const std::optional<QUrl> &base)
{
    if (!base) {
        testBase().reset();
        return true;
    }
    const bool scheme = base->scheme() == QLatin1String("http") || base->scheme() == QLatin1String("https");
    if (!base->isValid() || !scheme || !QHostAddress(base->host()).isLoopback() || !base->userInfo().isEmpty())
        return false;
    testBase() = *base;
    return true;
}

QUrl url(AIProvider provider, const QString &path, const QString &query)
{
    QUrl url = baseUrl(provider);
    if (url.isEmpty())
        return {};
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QUrl modelUrl(AIProvider provider, const QString &prefix, const QString &model, const QString &suffix)
{
    if (!AIModel::isValidID(model))
        return {};
    QUrl url = baseUrl(provider);
    if (url.isEmpty())
        return {};
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(model));
    // The segment is already percent-encoded. TolerantMode keeps its escapes, while setPath's
    // default decoded mode would turn each "%" into "%25".
    url.setPath(base + prefix + segment + suffix, QUrl::TolerantMode);
    return url.isValid() ? url : QUrl();
}

} // namespace AIEndpoints
