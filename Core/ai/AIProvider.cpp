/*
 * Ties an AI provider to its raw text, its key account and its built-in models. One table serves
 * the conversions between enum value and text, while accounts and models come from switches over
 * the enum. The switches have no default, so a compiler that warns about unhandled enumerators
 * points at a provider added without them.
 */
#include "Core/ai/AIProvider.h"

#include "Core/base/RawEnum.h"

namespace AIProviders {

namespace {

// Listing, writing and reading go through this table, so a new enumerator needs a row here too.
constexpr auto s_raw = rawEnum<AIProvider>({
    {AIProvider::norvane, u"norvane"},
    {AIProvider::anthropic, u"anthropic"},
    {AIProvider::openai, u"openai"},
    {AIProvider::gemini, u"gemini"},
});

} // namespace

QList<AIProvider> allCases()
{
    return s_raw.allCases();
}

QString rawValue(AIProvider provider)
{
    return s_raw.raw(provider);
}

std::optional<AIProvider> fromRaw(const QString &raw)
{
    return s_raw.fromRaw(raw);
}

QString keyAccount(AIProvider provider)
{
    // The accounts follow two patterns, a suffix for anthropic and a prefix for openai and gemini,
    // so they cannot be derived from rawValue().
    switch (provider) {
    case AIProvider::norvane:
        return QStringLiteral("norvane-ai-unused");
    case AIProvider::anthropic:
        return QStringLiteral("anthropic-api-key");
    case AIProvider::openai:
        return QStringLiteral("apikey-openai");
    case AIProvider::gemini:
        return QStringLiteral("apikey-gemini");
    }
    // Reached by a value that is no named enumerator, such as one cast from an integer.
    return QStringLiteral("norvane-ai-unused");
}

QList<AIModel> models(AIProvider provider)
{
    switch (provider) {
    case AIProvider::norvane:
        return {{QStringLiteral("claude-sonnet-4-6"), QStringLiteral("Qualità consigliata")}};
    case AIProvider::anthropic:
        return {
            {QStringLiteral("claude-opus-4-8"), QStringLiteral("Claude Opus 4.8 (max qualità)")},
            {QStringLiteral("claude-sonnet-5"), QStringLiteral("Claude Sonnet 5 (consigliato)")},
            {QStringLiteral("claude-sonnet-4-6"), QStringLiteral("Claude Sonnet 4.6")},
            {QStringLiteral("claude-haiku-4-5"), QStringLiteral("Claude Haiku 4.5 (veloce ed economico)")},
        };
    case AIProvider::openai:
        return {
            {QStringLiteral("gpt-4.1"), QStringLiteral("GPT-4.1 (max qualità)")},
            {QStringLiteral("gpt-4o"), QStringLiteral("GPT-4o")},
            {QStringLiteral("gpt-4.1-mini"), QStringLiteral("GPT-4.1 mini")},
            {QStringLiteral("gpt-4o-mini"), QStringLiteral("GPT-4o mini (economico)")},
        };
    case AIProvider::gemini:
        return {
            {QStringLiteral("gemini-2.5-pro"), QStringLiteral("Gemini 2.5 Pro (max qualità)")},
            {QStringLiteral("gemini-2.5-flash"), QStringLiteral("Gemini 2.5 Flash (consigliato)")},
            {QStringLiteral("gemini-2.0-flash"), QStringLiteral("Gemini 2.0 Flash")},
        };
    }
    // A value outside the enum gets an empty list.
    return {};
}

} // namespace AIProviders
