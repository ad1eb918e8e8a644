#pragma once

#include <QHashFunctions>
#include <QString>

#include <QtGlobal>

// What a file looked like when it was last read: size, modification time in nanoseconds and
// inode. Equal stamps mean the file was not written since, unless the write fell within the
// file system's clock tick of the read: such a stamp is not trusted (see settled()).
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;

    // Follows symbolic links, as the readers do.
    static FileStamp of(const QString &path);
    // The kernel's wall clock in nanoseconds, the clock file times are taken from.
    static qint64 fileSystemNow();

    // True when a write after `readAt` would give the file a different time: the file's time
    // lies well before the moment it was stamped. A file written in the same tick as its read
    // could be written again without a visible change of time, size or inode.
    bool settled(qint64 readAt) const;
    // Seconds since 1970 with the nanoseconds; 0 for a missing file.
    double seconds() const;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
    // What digests of stamps are made of, for tables that keep a digest in place of the stamps.
    friend size_t qHash(const FileStamp &stamp, size_t seed = 0)
    {
        return qHashMulti(seed, stamp.exists, stamp.size, stamp.mtimeNs, stamp.inode);
    }
};
