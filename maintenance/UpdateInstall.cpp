/*
 * Does the filesystem work around swapping an installation folder: trying whether two folders can
 * be exchanged, marking a stage as in use, and tidying up at start. A stage's ownership is an
 * flock on a file inside it: StageLock holds a shared one for as long as the object lives, and
 * stageAbandoned tries for an exclusive one to learn whether a holder remains. repair moves a
 * displaced installation home first and sweeps the folder around it afterwards, because the sweep
 * must spare the folder in use. cleanDownloads works on its own folder, apart from the rest.
 */
#include "maintenance/UpdateInstall.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "maintenance/swap/FolderExchange.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString lockName = u".lock"_qs;
const QString probePrefix = u".norvane-probe-"_qs;
const QString markerPath = u"share/norvane/package.json"_qs;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// lstat does not follow links, so a link to a folder is not a real folder and the sweep in repair
// passes it by.
bool realFolder(const QString &path)
{
    struct stat info {
    };
    return ::lstat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeEntry(const QString &base, const QString &name)
{
    if (!FileIO::removeTreeUnder(base, name))
        Log::line(Log::Area::updater, u"resto di un aggiornamento non rimosso: "_qs + base + u'/' + name);
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. Zero and negative
// numbers are refused first because kill takes them as process groups.
bool processAlive(const QString &pid)
{
    bool ok = false;
    const qint64 number = pid.toLongLong(&ok);
    return ok && number > 0 && ::kill(static_cast<pid_t>(number), 0) == 0;
}

// The first group is greedy, so the last suffix is the one split off: "Norvane.old-12.old-34"
// gives "Norvane.old-12" and 34.
const QRegularExpression &backupName()
{
    static const QRegularExpression pattern(u"^(.+)\\.old-([0-9]+)$"_qs);
    return pattern;
}

} // namespace

namespace UpdateInstall {

bool exchangeSupported(const QString &folder)
{
    const QString probe = folder + u'/' + probePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString a = probe + u"/a"_qs;
    const QString b = probe + u"/b"_qs;
    if (::mkdir(native(probe).constData(), 0700) != 0)
        return false;
    bool supported = false;
    // The removals below run whatever the outcome; the pair goes first, since rmdir takes only
    // empty folders.
    if (::mkdir(native(a).constData(), 0700) == 0 && ::mkdir(native(b).constData(), 0700) == 0)
        supported = FolderExchange::exchange(native(a).constData(), native(b).constData()) == 0;
    ::rmdir(native(a).constData());
    ::rmdir(native(b).constData());
    ::rmdir(native(probe).constData());
    return supported;
}

std::shared_ptr<StageLock> StageLock::take(const QString &stageDir)
{
    // O_NOFOLLOW refuses a symbolic link under the lock's name. O_CLOEXEC keeps programs started
    // later from inheriting the descriptor, which would prolong the lock.
    const int fd
        = ::open(native(stageDir + u'/' + lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    // Shared locks coexist, so several holders can keep one stage. LOCK_NB gives null at once
    // instead of waiting while someone holds it exclusively.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<StageLock>(new StageLock(fd));
}

StageLock::~StageLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool stageAbandoned(const QString &stageDir)
{
    const int fd = ::open(native(stageDir + u'/' + lockName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Errors other than a missing file, such as a denied permission, count as not abandoned, so
    // the stage stays.
    if (fd < 0)
        return errno == ENOENT; // a stage that never had a lock: an older version's
    // The exclusive lock is granted only when nobody holds a shared one. Closing the descriptor
    // gives it back at once.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

QString repair(const QString &installation)
{
    if (installation.isEmpty())
        return installation;
    QString current = installation;
    const QFileInfo info(current);
    const QString parent = info.absolutePath();
    QString home;
    if (const QRegularExpressionMatch match = backupName().match(info.fileName()); match.hasMatch())
        home = parent + u'/' + match.captured(1);
    else if (info.fileName() == u"Norvane"_qs && QFileInfo(parent).fileName().startsWith(stagePrefix))
        home = QFileInfo(parent).absolutePath() + u"/Norvane"_qs;
    // An existing home is never replaced. If the rename fails, current keeps the old path and the
    // sweep works from there.
    if (!home.isEmpty() && !FileIO::exists(home)) {
        if (::rename(native(current).constData(), native(home).constData()) == 0) {
            Log::line(Log::Area::updater, u"installazione rimessa al suo posto: "_qs + home);
            current = home;
        }
    }

    // Taken from current, not from the argument: after a move out of a stage, base is the folder
    // that contains the stage, so the emptied stage can be swept as well.
    const QString base = QFileInfo(current).absolutePath();
    const QString own = QFileInfo(current).fileName();
    const QStringList entries = QDir(base).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString path = base + u'/' + entry;
        if (!realFolder(path) || path == current)
            continue;
        // Stages go by their lock and probes by name alone. A backup needs this installation's
        // name, a process that is gone and the package marker inside, so a folder that merely has
        // a similar name stays.
        if (entry.startsWith(stagePrefix)) {
            if (stageAbandoned(path))
                removeEntry(base, entry);
        } else if (entry.startsWith(probePrefix)) {
            removeEntry(base, entry);
        } else if (const QRegularExpressionMatch match = backupName().match(entry); match.hasMatch()
                   && match.captured(1) == own && !processAlive(match.captured(2))
                   && QFileInfo(path + u'/' + markerPath).isFile()) {
            // The old tree a finished swap kept; the installation beside it runs.
            removeEntry(base, entry);
        }
    }
    return current;
}

void cleanDownloads(const QString &work, std::chrono::hours maxAge)
{
    static const QRegularExpression resumable(u"^[0-9a-f]{64}\\.part$"_qs);
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-std::chrono::seconds(maxAge).count());
    const QFileInfoList entries
        = QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A symbolic link is dropped even if its name fits and it leads to a recent file. A file
        // changed exactly at the limit is still kept.
        const bool keep = entry.isFile() && !entry.isSymLink() && resumable.match(entry.fileName()).hasMatch()
            && entry.lastModified().toUTC() >= oldest;
        if (!keep)
            removeEntry(work, entry.fileName());
    }
}

} // namespace UpdateInstall
