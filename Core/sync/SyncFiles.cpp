/*
 * Reads size and time through FileStamp, and builds both signature forms in one function so that
 * stored values and a file on disk compare alike.
 */
#include "Core/sync/SyncFiles.h"

#include "Core/store/FileStamp.h"

#include <QFile>

#include <cmath>
#include <sys/stat.h>

namespace SyncFiles {

qint64 fileSize(const QString &path)
{
    const FileStamp stamp = FileStamp::of(path);
    return stamp.exists ? stamp.size : 0;
}

double fileMTime(const QString &path)
{
    return FileStamp::of(path).seconds();
}

std::optional<QDateTime> modified(const QString &path)
{
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.exists)
        return std::nullopt;
    // Integer division drops what is below a millisecond: 1'999'999 ns becomes 1 ms.
    return QDateTime::fromMSecsSinceEpoch(stamp.mtimeNs / 1'000'000, Qt::UTC);
}

QString fingerprint(qint64 size, double mtime)
{
    // 2^63 is exactly representable; anything at or beyond it has no whole-second value.
    if (!std::isfinite(mtime) || std::abs(mtime) >= 9.2233720368547758e18)
        return QString::number(size) + QStringLiteral("-?");
    // Size 10 at 12.9 s gives "10-12"; a rewrite of equal size within that second gives the same
    // text.
    return QString::number(size) + QLatin1Char('-') + QString::number(qint64(std::trunc(mtime)));
}

QString fingerprint(const QString &path)
{
    const FileStamp stamp = FileStamp::of(path);
    return fingerprint(stamp.exists ? stamp.size : 0, stamp.seconds());
}

bool isRegularFile(const QString &path)
{
    struct stat info {
    };
    // lstat looks at the link itself, so a link to a regular file gives false, as does a failed
    // call.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace SyncFiles
