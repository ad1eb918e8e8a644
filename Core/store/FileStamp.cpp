#include "Core/store/FileStamp.h"

#include <QFile>

#include <ctime>
#include <sys/stat.h>

namespace {

// Wider than any file system's clock tick (jiffies, FAT's two seconds stay racy longer, which
// only costs a re-read).
constexpr qint64 settleNs = 2'000'000'000;

} // namespace

FileStamp FileStamp::of(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return FileStamp{
        .exists = true,
        .size = qint64(info.st_size),
        .mtimeNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec),
        .inode = quint64(info.st_ino),
    };
}

qint64 FileStamp::fileSystemNow()
{
    // Not the injectable Clock: file times come from the kernel, whatever a test pins.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + qint64(now.tv_nsec);
}

bool FileStamp::settled(qint64 readAt) const
{
    return !exists || mtimeNs < readAt - settleNs;
}

double FileStamp::seconds() const
{
    if (!exists)
        return 0.0;
    // Split as stat gives it (nanoseconds always positive), so the sum is the same double.
    qint64 secs = mtimeNs / 1'000'000'000;
    qint64 nanos = mtimeNs % 1'000'000'000;
    if (nanos < 0) {
        nanos += 1'000'000'000;
        secs -= 1;
    }
    return double(secs) + double(nanos) / 1e9;
}
