#include "Core/store/LibraryLock.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QMutex s_mutex;
int s_fd = -1;
QString s_path; // the lock follows the application-support folder when that changes
pid_t s_owner = 0; // a forked child inherits the descriptor, not the right to write
bool s_refusalReported = false;
bool s_unavailableReported = false;
// The storage root as of the last reload. The gate may run while the user defaults hold their
// own lock (their file is written through the kit too), so it cannot ask them for the root.
QString s_root;

void reportRefusal(const QString &file)
{
    if (s_refusalReported)
        return;
    s_refusalReported = true;
    Log::line(Log::Area::norvane,
        QStringLiteral("archivio in uso da un altro processo (%1): nessuna scrittura").arg(file));
    LocalNotice::show(QCoreApplication::translate("LibraryLock", "Norvane · Archivio in uso"),
        QCoreApplication::translate("LibraryLock",
            "Un'altra copia di Norvane sta già scrivendo in questo archivio: le modifiche di questa copia non vengono "
            "salvate. Chiudi l'altra copia."));
}

void reportUnavailable(const QString &root)
{
    const QMutexLocker locker(&s_mutex);
    if (s_unavailableReported)
        return;
    s_unavailableReported = true;
    Log::line(Log::Area::norvane, QStringLiteral("cartella delle registrazioni non disponibile: %1").arg(root));
}

bool underRoot(const QString &path, const QString &root)
{
    const QString cleaned = QDir::cleanPath(path);
    return cleaned == root || cleaned.startsWith(root + QLatin1Char('/'));
}

bool gate(const QString &path)
{
    return LibraryLock::mayWrite(path);
}

} // namespace

namespace LibraryLock {

bool ensureHeld()
{
    const QString file = Storage::appSupportDirectory() + QStringLiteral("/library.lock");
    const QMutexLocker locker(&s_mutex);
    if (s_fd >= 0 && s_owner == ::getpid() && s_path == file)
        return true;
    if (s_fd >= 0) {
        ::close(s_fd); // a parent's descriptor keeps the parent's lock
        s_fd = -1;
    }
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        reportRefusal(file);
        return false;
    }
    s_fd = fd;
    s_path = file;
    s_owner = ::getpid();
    s_refusalReported = false;
    return true;
}

void setRoot(const QString &root)
{
    const QMutexLocker locker(&s_mutex);
    s_root = QDir::cleanPath(root);
}

bool mayWrite(const QString &path)
{
    QString root;
    {
        const QMutexLocker locker(&s_mutex);
        root = s_root;
    }
    if (root.isEmpty() || !underRoot(path, root))
        return true;
    if (!QFileInfo(root).isDir()) {
        reportUnavailable(root);
        return false;
    }
    {
        const QMutexLocker locker(&s_mutex);
        s_unavailableReported = false;
    }
    return ensureHeld();
}

void install()
{
    FileIO::setWriteGate(gate);
}

} // namespace LibraryLock
