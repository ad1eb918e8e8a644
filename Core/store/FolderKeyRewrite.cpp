#include "Core/store/FolderKeyRewrite.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/store/FileStamp.h"
#include "Core/store/MetaFile.h"
#include "Core/store/ProjectCatalog.h"

#include <QFile>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cstdio>
#include <expected>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// How often the progress is told, in files put in place.
constexpr qsizetype kReportEvery = 250;
const QString s_folderKey = QStringLiteral("folder");

bool writeUnsynced(const QString &path, const QByteArray &bytes)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return false;
        }
        written += n;
    }
    return ::close(fd) == 0;
}

// Everything written so far on the file system of `folder` reaches the disk, in one flush.
void flushFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

} // namespace

// Beside "meta.json", hidden.
QString FolderKeyRewrite::pendingPath(const QString &meetingFolder)
{
    return meetingFolder + QStringLiteral("/.meta.json.rewrite");
}

namespace {

enum class Step {
    unchanged, // already as asked
    replace, // the pending file goes in place
    remove, // nothing is left in the file: it goes
    failed, // damaged, or not written
};

struct Prepared {
    Step step = Step::failed;
    FileStamp read; // "meta.json" as it was read
};

Prepared prepare(const QString &folder, const std::optional<QString> &project)
{
    Prepared file;
    const QString meta = MetaFile::path(folder);
    file.read = FileStamp::of(meta);
    std::expected<QJsonObject, MetaFile::LoadError> object = MetaFile::load(folder);
    if (!object || !FileIO::mayWrite(meta) || !FileIO::isRegularOrMissing(meta))
        return file; // a damaged file is kept: failed
    const bool already = project ? object->value(s_folderKey) == QJsonValue(*project) : !object->contains(s_folderKey);
    if (already) {
        file.step = Step::unchanged;
        return file;
    }
    if (project)
        object->insert(s_folderKey, *project);
    else
        object->remove(s_folderKey);
    if (object->isEmpty())
        file.step = Step::remove;
    else if (writeUnsynced(FolderKeyRewrite::pendingPath(folder), MetaFile::bytes(*object)))
        file.step = Step::replace;
    return file;
}

// True when the file says so afterwards.
bool place(const QString &folder, const Prepared &file, const std::optional<QString> &project)
{
    const QString meta = MetaFile::path(folder);
    const QString pending = FolderKeyRewrite::pendingPath(folder);
    switch (file.step) {
    case Step::failed:
        return false;
    case Step::unchanged:
        if (FileStamp::of(meta) == file.read)
            return true;
        break;
    case Step::remove:
        break; // written anew from what the file holds now: the removal of the key is all it asks
    case Step::replace: {
        // Under the file's turn: no other writer of this process changes it between the look
        // and the rename. rename(2) replaces the old file in one step.
        const std::unique_lock<std::mutex> turn = MetaFile::lockFor(folder);
        if (FileStamp::of(meta) == file.read && FileIO::mayWrite(meta) && FileIO::isRegularOrMissing(meta)
            && ::rename(QFile::encodeName(pending).constData(), QFile::encodeName(meta).constData()) == 0)
            return true;
        // Changed since it was read (an edit made meanwhile), or not movable: written from what
        // it holds now.
        QFile::remove(pending);
        break;
    }
    }
    return ProjectCatalog::writeFolderKey(folder, project);
}

} // namespace

bool FolderKeyRewrite::run(
    const QStringList &meetingFolders, const std::optional<QString> &asked, const Progress &progress)
{
    const std::optional<QString> project = asked && !asked->isEmpty() ? asked : std::nullopt;
    if (meetingFolders.isEmpty())
        return true;
    QList<Prepared> prepared;
    prepared.reserve(meetingFolders.size());
    for (const QString &folder : meetingFolders)
        prepared.append(prepare(folder, project));
    // The new bytes are on the disk before any of them takes the place of the old.
    flushFileSystem(meetingFolders.first());
    bool saved = true;
    const qsizetype total = meetingFolders.size();
    for (qsizetype i = 0; i < total; ++i) {
        saved = place(meetingFolders[i], prepared[i], project) && saved;
        if (progress && ((i + 1) % kReportEvery == 0 || i + 1 == total))
            progress(i + 1, total);
    }
    // The renames reach the disk together.
    flushFileSystem(meetingFolders.first());
    if (!saved)
        Log::line(Log::Area::norvane, QStringLiteral("progetto: alcune riunioni non sono state aggiornate"));
    return saved;
}
