#pragma once

#include <QDateTime>
#include <QString>

// The store's own folders at the storage root and the moves of meeting folders between them.
// Names beginning with "_" or "." are never listed as meetings.
namespace LibraryFolders {

// "_Cestino" and "_Taccuino" at the storage root, created (with parents) on every call;
// a failure to create is ignored and the location returned all the same.
[[nodiscard]] QString trashDir();
[[nodiscard]] QString taccuinoDir();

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
