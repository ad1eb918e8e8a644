/*
 * Keeps each secret in its own encrypted file inside an owner-only folder. Saving, loading and
 * removing first pass through baseDir, which checks the folder anew on each call. The key is not
 * stored: it is derived again from the salt and the machine id, so a file sealed under one id does
 * not open under another. Writes go to a temporary file that is then renamed, so a failed write
 * leaves the earlier secret as it was.
 */
#include "Core/ai/SecretFileStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "platform/crypto/Crypto.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Changing either text makes every existing key file unreadable.
const QString SecretFileStore::salt = QStringLiteral("norvane.v1.chiavi-segrete.4e7a1c");
const QString SecretFileStore::fallbackMachineID = QStringLiteral("norvane-archivio-chiavi");

namespace {

constexpr mode_t folderMode = S_IRWXU; // 0700
constexpr mode_t fileMode = S_IRUSR | S_IWUSR; // 0600

// The folder exists as a directory with owner-only access, or none. A link in its place is
// refused: the keys would be written into, and the mode set on, whatever it points at.
bool ensurePrivateFolder(const QByteArray &path)
{
    // An existing entry passes here whatever it is; the open below decides whether it is a real
    // directory. Only the last path component is created, so the parent must exist.
    if (::mkdir(path.constData(), folderMode) != 0 && errno != EEXIST)
        return false;
    // O_NOFOLLOW refuses a link as the last component. Holding the descriptor makes the check and
    // the mode change below act on the very directory that was opened.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat info {
        };
        // lstat describes the link itself; stat would follow it and the log could not tell the two
        // cases apart.
        if (::lstat(path.constData(), &info) == 0)
            Log::line(Log::Area::norvane,
                QStringLiteral("la cartella delle chiavi %1, chiavi non usate: %2")
                    .arg(S_ISLNK(info.st_mode) ? QStringLiteral("è un collegamento")
                                               : QStringLiteral("non è una cartella"),
                        QFile::decodeName(path)));
        return false;
    }
    struct stat info {
    };
    // The mask 07777 also covers the setuid, setgid and sticky bits, so 02700 counts as different
    // from 0700 and is reset. If the mode cannot be set, the folder is refused.
    const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)
        && ((info.st_mode & 07777) == folderMode || ::fchmod(fd, folderMode) == 0);
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    // A write may take fewer bytes than offered: if 40 of 60 go through, done becomes 40 and the
    // next round offers the last 20.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // Interrupted by a signal before anything was written, so the same bytes are offered
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, otherwise the loop could repeat without progress.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The file is created 0600 under a fresh name next to its target, so its bytes are never
// readable by others, then renamed into place in one step.
bool writePrivateFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp;
    int fd = -1;
    // Only a name that is already taken leads to another try, at most eight in all; other errors
    // end the save at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        const QByteArray suffix = Crypto::randomBytes(8).toHex();
        if (suffix.isEmpty())
            return false;
        temp = target + ".tmp-" + suffix;
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The mode passed to open is narrowed by the umask, so it is set again here. The sync comes
    // before the rename, so that the final name does not point at data still waiting to reach the
    // disk.
    bool ok = ::fchmod(fd, fileMode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed; its own error also
    // fails the write.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Syncing the folder makes the rename itself last through a crash. A failure here is ignored
    // because the new file is already in place.
    const qsizetype slash = target.lastIndexOf('/');
    if (slash > 0) {
        const int dir = ::open(target.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    ::chmod(target.constData(), fileMode);
    return true;
}

} // namespace

SecretFileStore::SecretFileStore(QString folder, QString machineIDPath)
    : m_folder(std::move(folder))
    , m_machineIDPath(std::move(machineIDPath))
{
}

QString SecretFileStore::fileName(const QString &account)
{
    QString name = account;
    // A slash would otherwise point into a subfolder: "a/b" becomes "a_b.dat".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name + QStringLiteral(".dat");
}

std::optional<QString> SecretFileStore::baseDir() const
{
    QString folder = m_folder;
    if (folder.isEmpty()) {
        // Key files kept in the former product's folder are moved over first.
        Migration::runOnce();
        // Without a data folder there is nowhere to keep a key: absent, never fatal.
        const std::optional<QString> data = Storage::userDataDirectory();
        if (!data)
            return std::nullopt;
        folder = *data + QStringLiteral("/Norvane/keys");
        // Only the parent is made here; the "keys" folder is left to ensurePrivateFolder, which
        // creates it with mode 0700.
        QDir().mkpath(*data + QStringLiteral("/Norvane"));
    }
    if (!ensurePrivateFolder(QFile::encodeName(folder)))
        return std::nullopt;
    return folder;
}

// Composes the path without creating, checking or migrating anything, unlike baseDir.
QString SecretFileStore::filePath(const QString &account) const
{
    QString folder = m_folder;
    if (folder.isEmpty()) {
        const std::optional<QString> data = Storage::userDataDirectory();
        folder = data ? *data + QStringLiteral("/Norvane/keys") : QString();
    }
    return folder + QLatin1Char('/') + fileName(account);
}

QString SecretFileStore::machineID() const
{
    QFile file(m_machineIDPath);
    if (!file.open(QIODevice::ReadOnly))
        return fallbackMachineID;
    const std::optional<QString> text = FileIO::decodeUtf8(file.read(4096));
    // Trimming drops the line break that ends the id file, which would otherwise become part of
    // the key. Text that is not valid UTF-8 is handled like an empty file.
    const QString id = text ? text->trimmed() : QString();
    return id.isEmpty() ? fallbackMachineID : id;
}

QByteArray SecretFileStore::cryptoKey(const QString &machineID)
{
    // SHA-256 gives 32 bytes, the key length AES-256 needs.
    return Crypto::sha256((salt + machineID).toUtf8());
}

bool SecretFileStore::save(const QString &secret, const QString &account)
{
    const std::optional<QString> folder = baseDir();
    if (!folder)
        return false;
    const std::optional<Crypto::SealedBox> box = Crypto::aesGcmSeal(cryptoKey(machineID()), secret.toUtf8());
    if (!box)
        return false;
    return writePrivateFile(*folder + QLatin1Char('/') + fileName(account), box->combined());
}

std::optional<QString> SecretFileStore::load(const QString &account)
{
    const std::optional<QString> folder = baseDir();
    if (!folder)
        return std::nullopt;
    const FileIO::DataRead read = FileIO::readData(*folder + QLatin1Char('/') + fileName(account));
    if (!read.ok())
        return std::nullopt;
    const std::optional<Crypto::SealedBox> box = Crypto::SealedBox::fromCombined(read.data);
    if (!box)
        return std::nullopt;
    // GCM checks the tag while opening, so an altered file or a different machine id yields none
    // instead of garbled text.
    const std::optional<QByteArray> plain = Crypto::aesGcmOpen(cryptoKey(machineID()), *box);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

bool SecretFileStore::remove(const QString &account)
{
    // Without a usable folder no key can be read either: nothing is left to remove.
    const std::optional<QString> folder = baseDir();
    if (!folder)
        return true;
    const QByteArray path = QFile::encodeName(*folder + QLatin1Char('/') + fileName(account));
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}
