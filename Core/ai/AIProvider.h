#pragma once

#include "Core/ai/AIModel.h"

#include <QList>
#include <QString>

#include <optional>

// The AI services the application can use; `norvane` needs no key.
enum class AIProvider { norvane, anthropic, openai, gemini };

namespace AIProviders {

[[nodiscard]] QList<AIProvider> allCases();
[[nodiscard]] QString rawValue(AIProvider provider);
[[nodiscard]] std::optional<AIProvider> fromRaw(const QString &raw);

// The secret-store account of the provider's API key.
[[nodiscard]] QString keyAccount(AIProvider provider);

// The built-in model list, offered until the provider reports its own.
[[nodiscard]] QList<AIModel> models(AIProvider provider);

} // namespace AIProviders
