#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace RecordingUses {
Q_NAMESPACE

// What the user records most (the onboarding's question): a view of the default template id.
enum class RecordingUse { lezioni, riunioni, tutto };
Q_ENUM_NS(RecordingUse)

[[nodiscard]] QList<RecordingUse> allCases();
[[nodiscard]] QString rawValue(RecordingUse use);
[[nodiscard]] std::optional<RecordingUse> fromRaw(const QString &raw);
[[nodiscard]] QString label(RecordingUse use);

// "lezione" → `lezioni`, "riunione" → `riunioni`, any other id → `tutto`.
[[nodiscard]] RecordingUse fromTemplateID(const QString &templateID);
// The default template id a profile stands for.
[[nodiscard]] QString templateID(RecordingUse use);

} // namespace RecordingUses

using RecordingUse = RecordingUses::RecordingUse;
