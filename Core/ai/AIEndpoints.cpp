#include "Core/ai/AIEndpoints.h"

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
    if (provider == AIProvider::norvane)
        return {};
    if (const std::optional<QUrl> &override = testBase())
        return *override;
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

} // namespace AIEndpoints
