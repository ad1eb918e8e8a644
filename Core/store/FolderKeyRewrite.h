#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Sets (or, with no project, removes) "folder" in the "meta.json" of many meeting folders at
// once, as a project rename or deletion does: every file is read and its new bytes written beside
// it, made durable together with one flush of the file system, then put in place, and flushed
// once more. A file that changed since it was read is written again from what it holds then, so
// that no edit made meanwhile is lost. A damaged "meta.json" is kept and counts as a failure.
// Blocking, and waiting on the disk: the store runs it on its write thread.
namespace FolderKeyRewrite {

using Progress = std::function<void(qsizetype done, qsizetype total)>;

// True when every file says so afterwards; every file is tried, also after one failed.
// `progress` runs on the calling thread as the files are put in place.
[[nodiscard]] bool run(
    const QStringList &meetingFolders, const std::optional<QString> &project, const Progress &progress = {});

// Where a meeting folder's new "meta.json" waits beside the old one.
[[nodiscard]] QString pendingPath(const QString &meetingFolder);

} // namespace FolderKeyRewrite
