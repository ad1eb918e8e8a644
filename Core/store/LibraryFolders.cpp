/*
 * Finds or makes the store's own folders, renames folders so that nothing at the target is lost,
 * and picks unused meeting names. Both moves end in moveNoReplace(), which asks the write gate
 * about the source and the target before it touches the disk. moveReplacing() builds a replacement
 * out of such renames, and madeDir() creates through makeFolder(), so it passes the same gate.
 */
#include "Core/store/LibraryFolders.h"

#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "platform/crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::optional<QString> madeDir(const QString &name)
{
    if (!Storage::libraryAvailable())
        return std::nullopt;
    const QString path = Storage::recordingsDirectory() + u'/' + name;
    if (FileIO::isRealFolder(path))
        return path;
    // Another process may create the folder between the check and mkdir, which then fails; the
    // second isRealFolder() accepts that folder.
    if (!FileIO::exists(path)) {
        // Not made here (the library is in another process's hands): nothing to list either.
        if (!LibraryFolders::makeFolder(path) && !FileIO::isRealFolder(path))
            return std::nullopt;
        return path;
    }
    // One set for the whole process, guarded because callers may be on several threads: each path
    // is logged once.
    static QMutex mutex;
    static QSet<QString> logged;
    const QMutexLocker locker(&mutex);
    if (!logged.contains(path)) {
        logged.insert(path);
        Log::line(Log::Area::norvane,
            QStringLiteral("%1 non è una cartella vera (un collegamento?): ignorata").arg(path));
    }
    return std::nullopt;
}

} // namespace

namespace LibraryFolders {

std::optional<QString> trashDir()
{
    return madeDir(QStringLiteral("_Cestino"));
}

std::optional<QString> taccuinoDir()
{
    return madeDir(QStringLiteral("_Taccuino"));
}

bool makeFolder(const QString &path)
{
    if (!FileIO::mayWrite(path))
        return false;
    // mkdir makes a single level, so a missing parent fails here.
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
}

bool moveNoReplace(const QString &from, const QString &to)
{
    if (!FileIO::mayWrite(from) || !FileIO::mayWrite(to))
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel checks the target and renames in one step, so an item that appears there
    // meanwhile is not replaced.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the flag is not supported; others, such as EEXIST for a
    // taken target, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: plain rename would replace an empty folder.
    if (FileIO::exists(to))
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

bool moveReplacing(const QString &from, const QString &to)
{
    if (!FileIO::exists(to))
        return moveNoReplace(from, to);

    const QFileInfo target(to);
    // "/lib/A" goes to "/lib/.A.replaced-" plus 12 hex digits. Staying in the same parent keeps it
    // a plain rename, and the leading dot keeps it out of the meeting list.
    const QString aside = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".replaced-") + QString::fromLatin1(Crypto::randomBytes(6).toHex());
    if (!moveNoReplace(to, aside))
        return false;
    if (!moveNoReplace(from, to)) {
        (void)moveNoReplace(aside, to);
        return false;
    }
    // Opened from the library root when it lies below it, so no linked folder on the way is followed.
    const QString root = Storage::recordingsDirectory();
    if (aside.startsWith(root + u'/'))
        (void)FileIO::removeTreeUnder(root, aside.mid(root.size() + 1));
    else
        (void)FileIO::removeTreeUnder(target.absolutePath(), QFileInfo(aside).fileName());
    return true;
}

QString freeMeetingName(QDateTime &time)
{
    const QString root = Storage::recordingsDirectory();
    const QStringList parents{root, root + QStringLiteral("/_Cestino"), root + QStringLiteral("/_Taccuino")};
    // The paths are spelled out rather than taken from trashDir() and taccuinoDir(), which would
    // create the folders.
    const auto taken = [&parents](const QString &name) {
        return std::any_of(parents.cbegin(), parents.cend(), [&name](const QString &parent) {
            return FileIO::exists(parent + u'/' + name);
        });
    };
    QString name = Dates::folderID(time);
    // With "2024-05-01_10-00-59" taken in any of the three places, the next try is
    // "2024-05-01_10-01-00".
    while (taken(name)) {
        time = time.addSecs(1);
        name = Dates::folderID(time);
    }
    return name;
}

} // namespace LibraryFolders
