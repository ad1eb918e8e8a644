#include "Core/ai/AIEndpoints.h"

#include <QHostAddress>

namespace {

std::optional<QUrl> testOverride()
{
    static const char *variable = "NORVANE_TEST_AI_BASE_URL";
    if (!qEnvironmentVariableIsSet(variable))
        return std::nullopt;
    const QUrl url(qEnvironmentVariable(variable), QUrl::StrictMode);
    const bool scheme = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    const QHostAddress host(url.host());
    if (!url.isValid() || !scheme || !host.isLoopback() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

namespace AIEndpoints {

QUrl baseUrl(AIProvider provider)
{
    if (provider == AIProvider::norvane)
        return {};
    if (const std::optional<QUrl> override = testOverride())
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
