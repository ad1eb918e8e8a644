#pragma once

#include <QString>
#include <QStringList>

// The files attached to a meeting: plain copies in the folder "attachments" of the meeting's
// folder. Every call reads the folder afresh.
namespace AttachmentFolder {

// Copies larger than this (25 MiB) stay on this computer only.
inline constexpr qint64 cloudSizeLimit = 26'214'400;

struct AddResult {
    enum class Kind { added, addedTooBig, failed };
    Kind kind = Kind::failed;
    QString message; // why, when failed

    bool operator==(const AddResult &) const = default;
};

[[nodiscard]] QString folder(const QString &meetingFolder);

// Paths of the entries not beginning with ".", sorted by name case-insensitively in the
// user's locale (stable). A missing or unreadable folder gives the empty list.
[[nodiscard]] QStringList list(const QString &meetingFolder);
[[nodiscard]] bool hasAny(const QString &meetingFolder);

// The first free name for `name` in `folder`: the name itself, then "stem 1.ext", "stem 2.ext"…
[[nodiscard]] QString freeName(const QString &folder, const QString &name);

// Copies the file under a free name and writes one line to the sync log.
[[nodiscard]] AddResult add(const QString &source, const QString &meetingFolder);

enum class Removal {
    removed,
    missing, // nothing at the path
    refused, // not an entry directly inside an "attachments" folder: nothing touched
    failed,
};

// Deletes one attachment. Only entries directly inside an "attachments" folder are touched.
[[nodiscard]] Removal remove(const QString &path);

} // namespace AttachmentFolder
