#pragma once

#include "Core/ai/AIModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace AIProviders {
Q_NAMESPACE

// The AI services the application can use; `norvane` needs no key.
enum class AIProvider { norvane, anthropic, openai, gemini };
Q_ENUM_NS(AIProvider)

[[nodiscard]] QList<AIProvider> allCases();
[[nodiscard]] QString rawValue(AIProvider provider);
[[nodiscard]] std::optional<AIProvider> fromRaw(const QString &raw);

// The secret-store account of the provider's API key.
[[nodiscard]] QString keyAccount(AIProvider provider);

// The built-in model list, offered until the provider reports its own.
[[nodiscard]] QList<AIModel> models(AIProvider provider);

} // namespace AIProviders

using AIProvider = AIProviders::AIProvider;
