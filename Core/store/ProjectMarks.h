#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// When this computer last renamed or recoloured a project, by project identifier
// ("projectRenamedAt", "projectColoredAt" in the user defaults, seconds since 1970). Sync
// compares them with the server's record to tell whose change is newer.
namespace ProjectMarks {

void markRenamed(const QString &projectID);
void markColored(const QString &projectID);
void clearRenamed(const QString &projectID);
void clearColored(const QString &projectID);
[[nodiscard]] std::optional<QDateTime> renamedAt(const QString &projectID);
[[nodiscard]] std::optional<QDateTime> coloredAt(const QString &projectID);

} // namespace ProjectMarks
