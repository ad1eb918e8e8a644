/*
 * Reads, replaces, moves and deletes files while treating symbolic links as things in themselves
 * rather than following them. Reads are capped in size and report missing apart from unreadable.
 * New content goes to a temporary file, is synced and then renamed over the target, singly or as a
 * batch with one result per file. Deleting and creating below a base folder walks down by open
 * descriptors, so a component swapped for a link stops the walk. Functions that change the disk
 * ask a process-wide gate first.
 */
#include "Core/base/FileIO.h"

#include "Core/base/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <utility>
#include <vector>

namespace FileIO {

namespace {

// Atomic, so the gate can be set while other threads write; null lets all writes through.
std::atomic<WriteGate> s_gate{nullptr};

void logTooLarge(const QString &path, qint64 size, qint64 limit)
{
    // One line per file and process: a reload reads the same files again and again.
    static QMutex mutex;
    static QSet<QString> logged;
    {
        // The lock covers the set alone and is released before the log line is written.
        const QMutexLocker locker(&mutex);
        if (logged.contains(path))
            return;
        logged.insert(path);
    }
    Log::line(Log::Area::norvane,
        QStringLiteral("file troppo grande, non letto: %1 (%2 byte, limite %3)")
            .arg(path, QString::number(size), QString::number(limit)));
}

// Owns one open descriptor, -1 meaning none, and closes it on every return path. It must not be
// copied: both copies would close the same number, which by then may belong to another file.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

DataRead readData(const QString &path, qint64 limit)
{
    const QByteArray encoded = QFile::encodeName(path);
    // No link in the last component, and no wait for a writer on a FIFO.
    Descriptor file{::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        // Only a file that is really absent may count as missing, since callers such as
        // Defaults::load() start empty in that case. For other errors lstat decides: a link
        // refused by O_NOFOLLOW is there but unreadable, while a path that runs through a plain
        // file names nothing.
        if (errno == ENOENT)
            return {ReadStatus::missing, {}};
        struct stat st {
        };
        const bool present = ::lstat(encoded.constData(), &st) == 0;
        return {present ? ReadStatus::unreadable : ReadStatus::missing, {}};
    }
    struct stat st {
    };
    // Tested on the open descriptor, so what is checked is what is read. Folders also open for
    // reading and are turned away here, as are FIFOs and devices.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {ReadStatus::unreadable, {}};
    if (st.st_size > limit) {
        logTooLarge(path, st.st_size, limit);
        return {ReadStatus::unreadable, {}};
    }
    // One byte more than the file holds: the read that finds its end needs no larger buffer.
    QByteArray data;
    // For 10 bytes the buffer holds 11: the first read gives 10, the second gives 0 and ends the
    // loop without growing the buffer.
    data.resize(qsizetype(st.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size()) {
            // The file may have grown since fstat: read on, but never past the cap.
            if (data.size() > limit) {
                logTooLarge(path, data.size(), limit);
                return {ReadStatus::unreadable, {}};
            }
            // The buffer may grow to one byte past the limit, and filling that byte proves the
            // file too large. With limit 100 and a file that had 60 bytes at fstat, the buffer
            // goes from 61 to 101: 100 bytes are accepted, 101 refused.
            data.resize(std::min<qint64>(std::max<qint64>(data.size() * 2, 4096), limit + 1));
        }
        const ssize_t n = ::read(file.fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0) {
            // A signal interrupted the call before it read anything; the same read is tried again.
            if (errno == EINTR)
                continue;
            return {ReadStatus::unreadable, {}};
        }
        if (n == 0)
            break;
        filled += n;
    }
    data.truncate(filled);
    if (data.size() > limit) {
        logTooLarge(path, data.size(), limit);
        return {ReadStatus::unreadable, {}};
    }
    // The time comes from the fstat before the reading. If the file is changed later, its time
    // differs from this one, which is what writeTogether() compares.
    return {ReadStatus::ok, std::move(data), qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec)};
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end an error; otherwise the decoder would hold
    // the bytes back and wait for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() works lazily: the conversion to QString runs it, so hasError() means something only
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

TextRead readText(const QString &path, qint64 limit)
{
    DataRead raw = readData(path, limit);
    if (!raw.ok())
        return {raw.status, {}};
    // Bytes that are not valid UTF-8 count as unreadable, so a caller does not save a text with
    // replaced characters over the original.
    std::optional<QString> text = decodeUtf8(raw.data);
    if (!text)
        return {ReadStatus::unreadable, {}};
    return {ReadStatus::ok, std::move(*text), raw.mtimeNs};
}

bool fitsTextLimit(const QString &text, qint64 limit)
{
    // UTF-8 takes at most three bytes per UTF-16 unit: most texts need no encoding to know.
    if (qint64(text.size()) * 3 <= limit)
        return true;
    // Each UTF-16 unit takes at least one byte. With limit 100, a text of 33 units fits (99 bytes
    // at most), one of 101 does not, and only lengths between need encoding.
    if (qint64(text.size()) > limit)
        return false;
    return qint64(text.toUtf8().size()) <= limit;
}

bool isOverLimit(const QString &path, qint64 limit)
{
    struct stat st {
    };
    // Uses the same strict comparison as readData(): a file of exactly the limit is not over it.
    // Links and missing files give false.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > limit;
}

// For callers that treat a missing file and an unreadable one alike; readText() keeps the two
// apart.
std::optional<QString> textOrNone(const QString &path, qint64 limit)
{
    TextRead read = readText(path, limit);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.text);
}

std::expected<void, QString> writeData(const QString &path, const QByteArray &data)
{
    if (!mayWrite(path))
        return std::unexpected(QStringLiteral("writing refused: %1").arg(path));
    // QSaveFile writes to a link's target; a FIFO or a device is not ours to replace.
    if (!isRegularOrMissing(path))
        return std::unexpected(QStringLiteral("not a regular file: %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    // The flush hands Qt's buffer to the kernel. Without it the fsync below would not cover bytes
    // still held in the process.
    if (file.write(data) != data.size() || !file.flush()) {
        // Copied before cancelWriting(), which may change the error state of the file.
        QString error = file.errorString();
        file.cancelWriting();
        return std::unexpected(error);
    }
    // The rename is atomic; syncing first means a crash never leaves an empty file behind it.
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return std::unexpected(QStringLiteral("fsync failed"));
    }
    // The rename happens here; until then the old file stays in place untouched, and a failure on
    // the way leaves it so.
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

std::expected<void, QString> writeText(const QString &path, const QString &text)
{
    return writeData(path, text.toUtf8());
}

namespace {

qint64 mtimeNsOf(const struct stat &st)
{
    // Must stay the same formula as in readData(), since the two results are compared for
    // equality: 5 s and 7 ns give 5000000007.
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The bytes into a new file beside `path`, with the mode of the file they replace; where it is.
std::expected<QByteArray, QString> writeBeside(const QString &path, const QByteArray &data)
{
    const QByteArray target = QFile::encodeName(path);
    const qsizetype slash = target.lastIndexOf('/');
    // The same folder keeps the later rename within one file system. For "/b" the folder is empty
    // and the name below starts with "/."; for a bare "b" it is the current folder.
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash);
    const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
    struct stat existing {
    };
    const bool replaces = ::lstat(target.constData(), &existing) == 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temporary
            = folder + "/." + name + ".new-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL refuses a name that exists, even as a link, so nothing is overwritten; a taken
        // name leads to another random one, up to 16 times.
        Descriptor file{::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
        if (file.fd < 0 && errno == EEXIST)
            continue;
        if (file.fd < 0)
            return std::unexpected(qt_error_string(errno));
        // The 0666 above is cut by the umask, fchmod is not. Set before the first byte, so the
        // content of a 0600 file is not readable by others in the meantime.
        bool written = !replaces || ::fchmod(file.fd, existing.st_mode & 07777) == 0;
        for (qsizetype done = 0; written && done < data.size();) {
            const ssize_t n = ::write(file.fd, data.constData() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            // A write may take fewer bytes than offered; the loop goes on from there. The max
            // keeps a -1 from moving the position back.
            done += std::max<ssize_t>(n, 0);
        }
        // Saved now, because the close below can overwrite errno.
        const int failure = written ? 0 : errno;
        // The exchange leaves -1 behind, so the destructor does not close the number again. The
        // result counts because some file systems report a failed write only at close.
        const bool closed = ::close(std::exchange(file.fd, -1)) == 0;
        if (!written || !closed) {
            const int error = written ? errno : failure;
            ::unlink(temporary.constData());
            return std::unexpected(qt_error_string(error));
        }
        // The file now belongs to the caller, who has to rename it or delete it.
        return temporary;
    }
    return std::unexpected(QStringLiteral("no free temporary name beside %1").arg(path));
}

// Each file's data flushed to the disk, several at once: the file system commits the flushes
// that wait together. False for each one that failed.
std::vector<char> flushAll(const QList<QByteArray> &files)
{
    // One char per file, not vector<bool>: threads set neighbouring entries without a lock, and
    // packed bits would share a byte.
    std::vector<char> flushed(size_t(files.size()), 0);
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // The atomic counter gives each index to one thread, and a slow flush holds up only the
        // thread that waits for it.
        for (qsizetype i = next++; i < files.size(); i = next++) {
            Descriptor file{::open(files.at(i).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
            flushed[size_t(i)] = file.fd >= 0 && ::fdatasync(file.fd) == 0 ? 1 : 0;
        }
    };
    // Up to 7 files are flushed by the caller alone, 20 files get 2 helpers, 56 or more get 7.
    const qsizetype helpers = std::min<qsizetype>(7, files.size() / 8);
    std::vector<std::thread> threads;
    threads.reserve(size_t(helpers));
    for (qsizetype k = 0; k < helpers; ++k)
        threads.emplace_back(work);
    work();
    // The threads use this function's locals by reference, so they must end before it returns.
    for (std::thread &thread : threads)
        thread.join();
    return flushed;
}

} // namespace

QList<std::expected<void, QString>> writeTogether(const QList<Write> &writes)
{
    // A default entry means success, and the steps below replace it on failure. The results follow
    // the order of the writes. The batch is not one transaction: a file that fails leaves the
    // others to go ahead.
    QList<std::expected<void, QString>> results(writes.size());
    QList<QByteArray> temporaries(writes.size());
    QList<QByteArray> written;
    // Maps positions in the shorter list back to the writes. If write 1 of 0 to 2 is refused, this
    // holds {0, 2}, and flushed[1] belongs to write 2.
    QList<qsizetype> writtenFor;
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const QString &path = writes.at(i).path;
        if (!mayWrite(path)) {
            results[i] = std::unexpected(QStringLiteral("writing refused: %1").arg(path));
        } else if (!isRegularOrMissing(path)) {
            results[i] = std::unexpected(QStringLiteral("not a regular file: %1").arg(path));
        } else if (std::expected<QByteArray, QString> temporary = writeBeside(path, writes.at(i).data)) {
            temporaries[i] = *temporary;
            written.append(*temporary);
            writtenFor.append(i);
        } else {
            results[i] = std::unexpected(temporary.error());
        }
    }
    // As writeData(): on the disk before the rename, so that a crash never leaves a file cut short.
    const std::vector<char> flushed = flushAll(written);
    for (qsizetype k = 0; k < written.size(); ++k) {
        if (flushed[size_t(k)])
            continue;
        const qsizetype i = writtenFor.at(k);
        ::unlink(temporaries.at(i).constData());
        // An empty name tells the last loop that there is nothing left to rename for this write.
        temporaries[i].clear();
        results[i] = std::unexpected(QStringLiteral("fsync failed"));
    }
    for (qsizetype i = 0; i < writes.size(); ++i) {
        if (temporaries.at(i).isEmpty())
            continue;
        const QByteArray target = QFile::encodeName(writes.at(i).path);
        struct stat st {
        };
        const bool present = ::lstat(target.constData(), &st) == 0;
        // Looked at again just before: the file may have been replaced by a link meanwhile, or
        // written by someone else since its bytes here were made.
        QString refused;
        if (present && !S_ISREG(st.st_mode))
            refused = QStringLiteral("not a regular file: %1").arg(writes.at(i).path);
        else if (writes.at(i).mtimeNs && (!present || mtimeNsOf(st) != *writes.at(i).mtimeNs))
            refused = QStringLiteral("changed meanwhile: %1").arg(writes.at(i).path);
        else if (::rename(temporaries.at(i).constData(), target.constData()) != 0)
            refused = qt_error_string(errno);
        // After a successful rename the temporary name is gone; the unlink below is for refused
        // files only.
        if (refused.isEmpty())
            continue;
        ::unlink(temporaries.at(i).constData());
        results[i] = std::unexpected(refused);
    }
    return results;
}

bool exists(const QString &path)
{
    struct stat st {
    };
    // lstat, so a link whose target is gone still counts: its name is taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isRegularOrMissing(const QString &path)
{
    struct stat st {
    };
    // Errors other than ENOENT, such as a forbidden folder, give false: the state is unknown, so
    // the write is refused.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool isRealFolder(const QString &path)
{
    struct stat st {
    };
    // A link to a folder gives false, because lstat describes the link itself.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void setWriteGate(WriteGate gate)
{
    s_gate.store(gate);
}

bool mayWrite(const QString &path)
{
    // Loaded once, so the gate tested for null is the one called even if another thread changes it
    // in between.
    const WriteGate gate = s_gate.load();
    return !gate || gate(path);
}

namespace {

bool removeAt(int parentFd, const char *name)
{
    struct stat st {
    };
    // Something already gone counts as removed, which also covers another process deleting the
    // same tree.
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Links land here too: the link is removed and its target stays.
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0;
    // If the folder was replaced by a link since the fstatat, O_NOFOLLOW makes this fail instead
    // of emptying the link's target.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream takes over fd and closedir() closes it; only the failure branch closes
    // it by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent *entry = ::readdir(dir)) {
        const char *child = entry->d_name;
        if ((child[0] == '.' && child[1] == 0) || (child[0] == '.' && child[1] == '.' && child[2] == 0))
            continue;
        // The call stands before "&& ok" so that the remaining entries are still removed after one
        // failure; the other way round would skip them.
        ok = removeAt(fd, child) && ok;
    }
    ::closedir(dir);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}

} // namespace

bool removeFile(const QString &path)
{
    if (path.isEmpty() || !mayWrite(path))
        return false;
    // A missing file is a success, a folder is a failure, and a link is removed without touching
    // its target.
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

std::optional<QString> setAside(const QString &path)
{
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 1; exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // The gate is asked about both names. RENAME_NOREPLACE covers the moment after the exists()
    // loop: if the name has been taken since, the rename fails rather than overwriting it.
    if (!mayWrite(path) || !mayWrite(aside)
        || ::renameat2(AT_FDCWD,
               QFile::encodeName(path).constData(),
               AT_FDCWD,
               QFile::encodeName(aside).constData(),
               RENAME_NOREPLACE)
            != 0)
        return std::nullopt;
    return aside;
}

bool removeTreeUnder(const QString &base, const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An empty relative path is refused because it would name the base itself, and ".." because it
    // would lead out of it.
    if (base.isEmpty() || parts.isEmpty() || parts.contains(QStringLiteral(".."))
        || !mayWrite(base + QLatin1Char('/') + relative))
        return false;
    // The base may be reached through a link; O_NOFOLLOW applies to the components below it.
    Descriptor dir{::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0)
        return false;
    // Stops before the last part, which removeAt() needs by name together with its parent's
    // descriptor.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts.at(i) == u".")
            continue;
        const int next = ::openat(dir.fd,
            QFile::encodeName(parts.at(i)).constData(),
            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return false; // a link on the way, or the folder is gone
        ::close(dir.fd);
        // The old descriptor is closed only after the next one has been opened relative to it. On
        // an early return the destructor closes whichever is current.
        dir.fd = next;
    }
    return removeAt(dir.fd, QFile::encodeName(parts.constLast()).constData());
}

bool realFolderUnder(const QString &base, const QString &relative, bool create)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Unlike in removeTreeUnder(), an empty relative path is accepted here: the answer is then
    // whether the base opens as a folder.
    if (base.isEmpty() || parts.contains(QStringLiteral("..")))
        return false;
    if (create && !mayWrite(base + QLatin1Char('/') + relative))
        return false;
    Descriptor dir{::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0)
        return false;
    for (const QString &part : parts) {
        if (part == u".")
            continue;
        const QByteArray name = QFile::encodeName(part);
        int next = ::openat(dir.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is no failure: someone else may have made the folder since the first open.
            // The second open decides whether it is a real folder or a link.
            if (::mkdirat(dir.fd, name.constData(), 0777) != 0 && errno != EEXIST)
                return false;
            next = ::openat(dir.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0)
            return false; // a link, not a folder, or missing
        ::close(dir.fd);
        dir.fd = next;
    }
    return true;
}

} // namespace FileIO
