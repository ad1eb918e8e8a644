#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a caller asks of Anthropic's extended thinking.
namespace AIThinking {

enum class Use {
    normal, // no "thinking" field: the model's own default
    off, // ask the model not to think, as far as it allows
};

// The "thinking" object that turns thinking off for a model id, or none for the models that
// refuse every form of it.
[[nodiscard]] std::optional<QJsonObject> anthropicOff(const QString &model);

} // namespace AIThinking
