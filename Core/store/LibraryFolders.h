#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The store's own folders at the storage root and the moves of meeting folders between them.
// Names beginning with "_" or "." are never listed as meetings.
namespace LibraryFolders {

// "_Cestino" and "_Taccuino" at the storage root, created when missing. None while the
// root is not there, or when the name holds anything but a real folder (a link to a folder
// elsewhere would take the library's deletes and writes outside it): that is logged once.
[[nodiscard]] std::optional<QString> trashDir();
[[nodiscard]] std::optional<QString> taccuinoDir();

// Creates one folder in an existing parent (never the parents, so never a missing root).
[[nodiscard]] bool makeFolder(const QString &path);

// Moves refuse paths the write gate refuses.
// Renames `from` to `to` only when nothing lies at `to`: an existing folder, even an empty
// one, makes the move fail and leaves both untouched.
[[nodiscard]] bool moveNoReplace(const QString &from, const QString &to);

// Moves `from` to `to`, replacing what lies there. The older item is first moved aside and
// deleted (without following links) only once the move has succeeded; when the move fails,
// it is put back, so nothing is lost.
[[nodiscard]] bool moveReplacing(const QString &from, const QString &to);

// The first "yyyy-MM-dd_HH-mm-ss" name from `time` on (one second more each time) that nothing
// in the library, the trash or the notebook holds: a meeting's id is also its sync record name.
// `time` is advanced to the one used.
[[nodiscard]] QString freeMeetingName(QDateTime &time);

} // namespace LibraryFolders
