/*
 * Loads a file's bytes with one open, and skips the load when the caller's stamp still matches.
 * Both read() overloads pass no stamp and keep just the data, so their callers cannot tell a
 * missing file from an oversized one. The QString overload encodes the path and hands it to the
 * byte overload, which does the work.
 */
#include "platform/calendar/SourceFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SourceFile {

Read readIfChanged(const QString &path, qint64 maxBytes, const std::optional<Stamp> &known)
{
    return readIfChanged(QFile::encodeName(path), maxBytes, known);
}

Read readIfChanged(const QByteArray &path, qint64 maxBytes, const std::optional<Stamp> &known)
{
    Read result;
    if (known) {
        // An unchanged file costs one stat, not an open.
        struct stat st {
        };
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            const Stamp now{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
            if (now == *known) {
                result.present = true;
                result.stamp = now;
                return result;
            }
        }
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. fstat then checks the
    // very file that was opened, which the path may no longer name.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return result;
    }
    result.present = true;
    result.stamp = {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    // The stamp is set by now, so a caller can remember an oversized file too and be spared the
    // open next time.
    if ((known && *known == result.stamp) || st.st_size > maxBytes) {
        ::close(fd);
        return result;
    }
    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return result;
        }
        // The file shrank since fstat: keep what was read.
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    data.truncate(done);
    result.data = std::move(data);
    return result;
}

std::optional<QByteArray> read(const QString &path, qint64 maxBytes)
{
    return readIfChanged(path, maxBytes, std::nullopt).data;
}

std::optional<QByteArray> read(const QByteArray &path, qint64 maxBytes)
{
    return readIfChanged(path, maxBytes, std::nullopt).data;
}

} // namespace SourceFile
