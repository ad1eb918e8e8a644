#include "Core/sync/cloud/RecordVersions.h"

#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "platform/crypto/Crypto.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// One journal entry: the record's server id, its version, the digest (both ids and digests are
// SHA-256 sized), then the author and the version taken. The journal of older builds has the
// first three only.
constexpr qsizetype kIDSize = 32;
constexpr qsizetype kDigestSize = 32;
constexpr qsizetype kAuthorSize = 8;
constexpr qsizetype kOldEntrySize = kIDSize + 8 + kDigestSize;
constexpr qsizetype kEntrySize = kOldEntrySize + kAuthorSize + 8;
const QByteArray kOldMagic = QByteArrayLiteral("NVRV1\n");
// Followed by this computer's author id.
const QByteArray kMagic = QByteArrayLiteral("NVRV2\n");
constexpr qsizetype kHeadSize = 6 + kAuthorSize;
// A journal written again whole once it holds this many entries more than twice the records.
constexpr qsizetype kCompactSlack = 4096;
constexpr qint64 kReadLimit = qint64(1) << 30;

QByteArray fixed(const QByteArray &bytes, qsizetype size)
{
    // Ids and digests come at their size: shared, not copied.
    if (bytes.size() == size)
        return bytes;
    QByteArray out = bytes.left(size);
    out.resize(size, '\0');
    return out;
}

void appendNumber(QByteArray &out, qint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    out.append(bytes, 8);
}

void appendEntry(QByteArray &out, const QByteArray &rid, const RecordVersions::Seen &seen)
{
    out.append(fixed(rid, kIDSize));
    appendNumber(out, seen.version);
    out.append(fixed(seen.digest, kDigestSize));
    out.append(seen.author.isEmpty() ? QByteArray(kAuthorSize, '\0') : fixed(seen.author, kAuthorSize));
    appendNumber(out, seen.took);
}

} // namespace

RecordVersions::RecordVersions(QString path)
    : m_path(std::move(path))
{
    load();
}

QString RecordVersions::defaultPath()
{
    return Storage::appSupportDirectory() + QStringLiteral("/record-versions");
}

void RecordVersions::load()
{
    if (m_path.isEmpty())
        return;
    const FileIO::DataRead read = FileIO::readData(m_path, kReadLimit);
    if (!read.ok())
        return;
    const bool old = read.data.startsWith(kOldMagic);
    if (!old && (!read.data.startsWith(kMagic) || read.data.size() < kHeadSize))
        return;
    const qsizetype head = old ? kOldMagic.size() : kHeadSize;
    const qsizetype size = old ? kOldEntrySize : kEntrySize;
    if (old)
        m_rewrite = true;
    else
        m_author = read.data.mid(kMagic.size(), kAuthorSize);
    const char *at = read.data.constData() + head;
    const qsizetype entries = (read.data.size() - head) / size;
    m_seen.reserve(entries);
    const QByteArray none(kAuthorSize, '\0');
    for (qsizetype i = 0; i < entries; ++i, at += size) {
        const QByteArray rid(at, kIDSize);
        Seen seen{.version = qFromBigEndian<qint64>(at + kIDSize), .digest = QByteArray(at + kIDSize + 8, kDigestSize)};
        if (!old) {
            seen.author = QByteArray(at + kOldEntrySize, kAuthorSize);
            if (seen.author == none)
                seen.author.clear();
            seen.took = qFromBigEndian<qint64>(at + kOldEntrySize + kAuthorSize);
        }
        const auto known = m_seen.constFind(rid);
        if (known == m_seen.constEnd() || known->version <= seen.version)
            m_seen.insert(rid, seen);
    }
    m_journalEntries = entries;
}

std::optional<RecordVersions::Seen> RecordVersions::seen(const QByteArray &rid) const
{
    const auto it = m_seen.constFind(fixed(rid, kIDSize));
    if (it == m_seen.constEnd())
        return std::nullopt;
    return *it;
}

qint64 RecordVersions::next(const QByteArray &rid, qint64 nowMs) const
{
    const std::optional<Seen> known = seen(rid);
    return std::max((known ? known->version : 0) + 1, nowMs);
}

qint64 RecordVersions::next(const QByteArray &rid) const
{
    return next(rid, QDateTime::currentMSecsSinceEpoch());
}

RecordVersions::Verdict RecordVersions::judge(const QByteArray &rid, qint64 version, const QByteArray &digest) const
{
    const std::optional<Seen> known = seen(rid);
    if (!known || version > known->version)
        return Verdict::newer;
    if (version < known->version)
        return Verdict::older;
    // Another content under a version seen is taken as it is: only the server's copy of a
    // version some computer sealed can be one, and refusing it would put that computer's own
    // text over another's newer edit.
    return fixed(digest, kDigestSize) == known->digest ? Verdict::same : Verdict::newer;
}

QByteArray RecordVersions::author()
{
    if (m_author.isEmpty()) {
        m_author = Crypto::randomBytes(kAuthorSize);
        // A journal already written names another author, or none.
        m_rewrite = true;
    }
    return m_author;
}

qint64 RecordVersions::took(const QByteArray &rid) const
{
    const std::optional<Seen> known = seen(rid);
    return known ? known->took : 0;
}

bool RecordVersions::builtOnOlder(const QByteArray &rid, const QByteArray &author, qint64 took) const
{
    const std::optional<Seen> known = seen(rid);
    if (!known || known->author.isEmpty() || author.isEmpty())
        return false;
    // A later save of the same author holds what it sealed before; a save of another author that
    // took the version seen here, or a later one, was built on it.
    return fixed(author, kAuthorSize) != known->author && took < known->version;
}

void RecordVersions::raise(const QByteArray &rid, qint64 version, const QByteArray &digest)
{
    const QByteArray self = author();
    remember(rid, Seen{.version = version, .digest = fixed(digest, kDigestSize), .author = self, .took = took(rid)});
}

void RecordVersions::take(const QByteArray &rid, qint64 version, const QByteArray &digest, const QByteArray &author)
{
    remember(rid,
        Seen{.version = version,
            .digest = fixed(digest, kDigestSize),
            .author = author.isEmpty() ? QByteArray() : fixed(author, kAuthorSize),
            .took = version});
}

void RecordVersions::remember(const QByteArray &rid, Seen seen)
{
    const QByteArray key = fixed(rid, kIDSize);
    const auto known = m_seen.find(key);
    if (known != m_seen.end()
        && (known->version > seen.version || (known->version == seen.version && known->digest == seen.digest)))
        return;
    m_unflushed.insert(key, seen);
    if (known != m_seen.end())
        *known = std::move(seen);
    else
        m_seen.insert(key, std::move(seen));
}

void RecordVersions::flush()
{
    if (m_path.isEmpty() || m_unflushed.isEmpty())
        return;
    if (m_rewrite || m_journalEntries + m_unflushed.size() > 2 * m_seen.size() + kCompactSlack) {
        compact();
        return;
    }
    QByteArray bytes;
    const bool fresh = !FileIO::exists(m_path);
    bytes.reserve((fresh ? kHeadSize : 0) + m_unflushed.size() * kEntrySize);
    if (fresh) {
        bytes.append(kMagic);
        bytes.append(author());
    }
    for (auto it = m_unflushed.constBegin(); it != m_unflushed.constEnd(); ++it)
        appendEntry(bytes, it.key(), it.value());
    // One write at the end of the file: a torn one leaves a part entry, which reading drops.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
        S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    struct stat info {
    };
    // A journal whose end is not on an entry's border is written whole, so that no entry after
    // it is read askew.
    const bool aligned = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && (info.st_size == 0 ? fresh : (info.st_size - kHeadSize) % kEntrySize == 0);
    bool written = aligned;
    if (aligned) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0) {
                written = false;
                break;
            }
            done += n;
        }
    }
    ::close(fd);
    if (!written) {
        compact();
        return;
    }
    m_journalEntries += m_unflushed.size();
    // Sized for the next batch, which raises about as many.
    const qsizetype flushed = m_unflushed.size();
    m_unflushed.clear();
    m_unflushed.reserve(flushed);
}

void RecordVersions::compact()
{
    QByteArray bytes;
    bytes.reserve(kHeadSize + m_seen.size() * kEntrySize);
    bytes.append(kMagic);
    bytes.append(author());
    for (auto it = m_seen.constBegin(); it != m_seen.constEnd(); ++it)
        appendEntry(bytes, it.key(), it.value());
    if (!FileIO::writeData(m_path, bytes))
        return;
    m_rewrite = false;
    m_journalEntries = m_seen.size();
    m_unflushed.clear();
}

void RecordVersions::forgetAll()
{
    m_seen.clear();
    m_unflushed.clear();
    m_journalEntries = 0;
    // What this computer seals from now on builds on nothing it saw: another author.
    m_author.clear();
    m_rewrite = false;
    if (!m_path.isEmpty())
        (void)FileIO::removeFile(m_path);
}
