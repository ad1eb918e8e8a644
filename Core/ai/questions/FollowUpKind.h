#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace FollowUpKinds {
Q_NAMESPACE

// The follow-up actions offered on a meeting, in the order the meeting page lists them.
enum class FollowUpKind { email, decide, missing };
Q_ENUM_NS(FollowUpKind)

[[nodiscard]] QList<FollowUpKind> allCases();
[[nodiscard]] QString rawValue(FollowUpKind kind);
[[nodiscard]] std::optional<FollowUpKind> fromRaw(const QString &raw);

// The action's button.
[[nodiscard]] QString label(FollowUpKind kind);
// The line shown under the action's result.
[[nodiscard]] QString resultHint(FollowUpKind kind);
// The task the AI is given.
[[nodiscard]] QString systemPrompt(FollowUpKind kind);

} // namespace FollowUpKinds

using FollowUpKind = FollowUpKinds::FollowUpKind;
