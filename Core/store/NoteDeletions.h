#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Records of meetings deleted for good ("noteDeletedAt": meeting id to seconds since 1970),
// read by sync so that a deleted note does not come back from another computer. Each new
// record prunes those older than seven days.
namespace NoteDeletions {

inline constexpr qint64 keepSeconds = 604800;

void markNoteDeleted(const QString &meetingID);
// Records several at one time, with one write of the user defaults.
bool markNotesDeleted(const QStringList &meetingIDs);
[[nodiscard]] std::optional<QDateTime> noteDeletedAt(const QString &meetingID);
void clearNoteDeleted(const QString &meetingID);

} // namespace NoteDeletions
