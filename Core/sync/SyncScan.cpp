// The outbound scan: local changes found against the merge bases, the record cache and the
// indexes, queued as saves and deletions; and the marker that names the synchronised root.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/FileStamp.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PersonGroupsFile.h"
#include "Core/store/ProjectNames.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncDamaged.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kAttachmentLimit = 26'214'400; // 25 MiB
constexpr qint64 kAudioLimit = 209'715'200; // 200 MiB
constexpr qint64 kMarkerLimit = 4096;

const QString kSyncRootID = QStringLiteral("syncRootID");
const QString kSyncUploadAll = QStringLiteral("syncUploadAll");
const QString kRootMarker = QStringLiteral(".norvane-root");
const QString kTrash = QStringLiteral("_Cestino");
const QString kTaccuino = QStringLiteral("_Taccuino");
const QString kAttachments = QStringLiteral("attachments");
// The files whose text the merge bases hold.
const QString kTexts[] = {QStringLiteral("notes.md"), QStringLiteral("mynotes.md"), QStringLiteral("chat.json")};

// One lstat: what the scan needs of a file without following a link.
struct Entry {
    bool exists = false;
    bool regular = false;
    qint64 size = 0;
    double mtime = 0; // seconds since 1970 with the fraction
};

Entry entryOf(const struct stat &info)
{
    return Entry{.exists = true,
        .regular = S_ISREG(info.st_mode),
        .size = qint64(info.st_size),
        .mtime = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9};
}

Entry entryOf(const QString &path)
{
    struct stat info {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? entryOf(info) : Entry{};
}

// Four code units of a number in the memo key: any change of the number changes the key.
void appendNumber(QString &key, qint64 value)
{
    const auto bits = quint64(value);
    for (int shift = 0; shift < 64; shift += 16)
        key.append(QChar(char16_t((bits >> shift) & 0xFFFF)));
}

// The meetings of one of the store's folders, newest first; a folder that is not there gives
// none and is not made.
QList<Meeting> listedNewestFirst(const QString &folder)
{
    QList<Meeting> meetings = MeetingStore::list(folder);
    std::stable_sort(meetings.begin(), meetings.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });
    return meetings;
}

FileStamp stampOf(const struct stat &info)
{
    return FileStamp{.exists = true,
        .size = qint64(info.st_size),
        .mtimeNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec),
        .inode = quint64(info.st_ino)};
}

// A folder as a descriptor and its path from there, made once for all the lookups in it: each
// lookup then walks a step or two instead of the whole path from "/", and converts no text.
struct Place {
    int dir = AT_FDCWD;
    QByteArray path;

    // As FileStamp::of, following links; `name` (ASCII) below the folder, or the folder itself.
    [[nodiscard]] FileStamp stamp(const char *name = nullptr) const
    {
        struct stat info {
        };
        const QByteArray target = name ? path + '/' + name : path;
        return ::fstatat(dir, target.constData(), &info, 0) == 0 ? stampOf(info) : FileStamp{};
    }
    // As entryOf, not following a link; `relative` below the folder.
    [[nodiscard]] Entry entry(const QByteArray &relative) const
    {
        struct stat info {
        };
        const QByteArray target = path + '/' + relative;
        return ::fstatat(dir, target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? entryOf(info) : Entry{};
    }
};

// A folder that paths are looked up from: through its descriptor when they lie below it.
struct Base {
    QString path;
    int fd = AT_FDCWD;

    [[nodiscard]] Place place(const QString &target) const
    {
        if (fd != AT_FDCWD && target.size() > path.size() + 1 && target.startsWith(path)
            && target.at(path.size()) == u'/')
            return Place{fd, QFile::encodeName(target.mid(path.size() + 1))};
        return Place{AT_FDCWD, QFile::encodeName(target)};
    }
};

// A folder opened for lookups below it for as long as this lives; paths elsewhere, or a folder
// that does not open, are looked up whole.
class OpenBase
{
public:
    explicit OpenBase(const QString &path)
        : m_base{path, ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}
    {
        if (m_base.fd < 0)
            m_base.fd = AT_FDCWD;
    }
    ~OpenBase()
    {
        if (m_base.fd != AT_FDCWD)
            ::close(m_base.fd);
    }
    OpenBase(const OpenBase &) = delete;
    OpenBase &operator=(const OpenBase &) = delete;
    [[nodiscard]] const Base &base() const { return m_base; }

private:
    Base m_base;
};

// The transcript files' names as lookups take them, converted once.
const QList<QByteArray> &transcriptNames()
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> encoded;
        for (const QString &name : SyncTranscriptIndex::transcriptFiles())
            encoded.append(QFile::encodeName(name));
        return encoded;
    }();
    return names;
}

// The memo key of a meeting: its folder, then the size and time of its four synchronised files
// and of its transcripts, and the revision of its merge bases and transcript entries in the sync
// store. Sizes and times only: the texts are read again when one of them moved. `settled` turns
// false for a stamp taken within the file system's clock tick of a write, which could change
// again unseen.
QString differsKey(const QString &folder, const Place &meeting, quint64 revision, qint64 now, bool &settled)
{
    QString key = folder;
    key.reserve(folder.size() + 8 * 2 * 4);
    const auto add = [&](const FileStamp &stamp) {
        appendNumber(key, stamp.exists ? stamp.size : 0);
        appendNumber(key, stamp.exists ? stamp.mtimeNs : 0);
        settled = settled && stamp.settled(now);
    };
    for (const char *name : {"notes.md", "mynotes.md", "chat.json", "meta.json"})
        add(meeting.stamp(name));
    for (const QByteArray &name : transcriptNames())
        add(meeting.stamp(name.constData()));
    appendNumber(key, qint64(revision));
    return key;
}

// Whether the meeting's synchronised content differs from what the store remembers of it: its
// three texts, its metadata, its trash and notebook places and its transcripts. Reads only, so
// that workers may run it side by side while the main thread waits.
bool differsOnDisk(const SyncStore &store, const QString &id, const QString &folder)
{
    const QHash<QString, QString> bases = store.basesOf(id);
    const QString prefix = folder + QLatin1Char('/');
    for (const QString &name : kTexts) {
        const FileIO::TextRead read = FileIO::readText(prefix + name);
        if ((read.ok() ? read.text : QString()) != bases.value(name))
            return true;
    }
    if (SyncRecords::metaJSON(folder) != bases.value(QStringLiteral("meta")))
        return true;
    const auto flag = [&](bool on, const QString &slot) {
        const QString base = bases.value(slot);
        return (on ? QStringLiteral("1") : QStringLiteral("0")) != (base.isEmpty() ? QStringLiteral("0") : base);
    };
    if (flag(QFileInfo(folder).dir().dirName() == kTrash, QStringLiteral("trashed")))
        return true;
    if (flag(SyncEngine::isTaccuino(folder), QStringLiteral("taccuino")))
        return true;
    // A transcript made or changed here since it was last synchronised.
    return SyncTranscriptIndex::differs(store.transcripts().value(id), folder);
}

// The whole seconds of a time as the change signature counts them; none for a time that has
// none (not finite, out of range), which compares equal only to another such.
std::optional<qint64> wholeSeconds(double mtime)
{
    if (!std::isfinite(mtime) || std::abs(mtime) >= 9.2233720368547758e18)
        return std::nullopt;
    return qint64(std::trunc(mtime));
}

// Whether two size and time pairs give the same change signature (SyncFiles::fingerprint).
bool sameFingerprint(qint64 size, double mtime, qint64 otherSize, double otherMtime)
{
    return size == otherSize && wholeSeconds(mtime) == wholeSeconds(otherMtime);
}

// A file of an index entry that differs from it in its time alone, whose bytes the entry's digest
// can tell (the clock, or a disk that keeps local times across a change of time zone, moved it).
bool timeAloneMoved(const QByteArray &sha256, qint64 indexedSize, qint64 size)
{
    return !sha256.isEmpty() && indexedSize == size;
}

// The folder of a meeting id as existingDir finds it, under a root looked up once.
std::optional<QString> existingDirIn(const QString &root, const QString &id)
{
    if (!SyncRecordName::isMeetingID(id))
        return std::nullopt;
    for (const QString &folder : {QString(root + QLatin1Char('/') + id),
             QString(root + QLatin1Char('/') + kTrash + QLatin1Char('/') + id),
             QString(root + QLatin1Char('/') + kTaccuino + QLatin1Char('/') + id)}) {
        if (FileIO::exists(folder))
            return folder;
    }
    return std::nullopt;
}

// The attachments of a meeting folder as listed while the folder had `stamp`, with their
// names and record names.
struct Listing {
    QString folder;
    FileStamp stamp;
    QStringList paths;
    QStringList names;
    QStringList recordNames;
};

Listing listingOf(const Meeting &meeting, const FileStamp &stamp)
{
    Listing listing{.folder = meeting.folder,
        .stamp = stamp,
        .paths = MeetingStore::attachments(meeting),
        .names = {},
        .recordNames = {}};
    listing.names.reserve(listing.paths.size());
    listing.recordNames.reserve(listing.paths.size());
    for (const QString &path : std::as_const(listing.paths)) {
        listing.names.append(QFileInfo(path).fileName());
        listing.recordNames.append(SyncAttachmentID::recordName(meeting.id, listing.names.last()));
    }
    return listing;
}

// What one meeting's files say, read on a worker thread: nothing here touches the engine.
struct Probe {
    bool present = true; // the folder is where the list says: one moved by hand is not
    QString key;
    bool settled = true;
    std::optional<bool> remembered; // the memo's answer for the key, when it has one
    std::optional<bool> differs; // read now: the memo did not know the key
    FileStamp attachmentsStamp;
    std::optional<Listing> listed; // read now: the folder changed since its last listing
    QList<Entry> files; // of each attachment, in listing order
    // The attachments weighed against the index: how many of its entries they match, and those
    // (by listing position) that are too large or changed since they were synchronised.
    qsizetype matched = 0;
    QList<qsizetype> oversize;
    QList<qsizetype> changed;
    std::optional<QString> audioFolder;
    Entry audio;
};

struct Job {
    const Meeting *meeting = nullptr;
    const Listing *previous = nullptr;
};

struct ProbeContext {
    QString root;
    Base rootBase;
    const SyncStore *store = nullptr;
    // The answer the engine's memo of change tests holds for this meeting and key, if any; read
    // only while the workers run, as are the index and the refused attachments.
    std::function<std::optional<bool>(const QString &id, const QString &key)> remembered;
    const QHash<QString, SyncAttachmentIndex::Entry> *attachmentIndex = nullptr;
    const QSet<QString> *failedAttachments = nullptr;
    qint64 now = 0;
    bool audio = false;
};

Probe probeOf(const Job &job, const ProbeContext &context)
{
    const Meeting &meeting = *job.meeting;
    const Place folder = context.rootBase.place(meeting.folder);
    Probe probe;
    probe.present = folder.stamp().exists;
    if (!probe.present) {
        probe.listed = Listing{.folder = meeting.folder, .stamp = {}, .paths = {}, .names = {}, .recordNames = {}};
        return probe;
    }
    probe.key = differsKey(meeting.folder, folder, context.store->revision(meeting.id), context.now, probe.settled);
    probe.remembered = context.remembered(meeting.id, probe.key);
    if (!probe.remembered)
        probe.differs = differsOnDisk(*context.store, meeting.id, meeting.folder);
    // A folder whose entries did not change keeps its listing: its stamp moves with every entry
    // made, removed or renamed in it, and the files themselves are looked at one by one below.
    probe.attachmentsStamp = folder.stamp("attachments");
    const bool kept
        = job.previous && job.previous->folder == meeting.folder && job.previous->stamp == probe.attachmentsStamp;
    if (!kept)
        probe.listed = listingOf(meeting, probe.attachmentsStamp);
    const Listing &listing = kept ? *job.previous : *probe.listed;
    probe.files.reserve(listing.names.size());
    for (qsizetype f = 0; f < listing.names.size(); ++f) {
        const QString &name = listing.names.at(f);
        const Entry file = folder.entry("attachments/" + QFile::encodeName(name));
        probe.files.append(file);
        if (!file.regular)
            continue;
        const QString &recordName = listing.recordNames.at(f);
        const auto indexed = context.attachmentIndex->constFind(recordName);
        const bool inIndex = indexed != context.attachmentIndex->constEnd();
        if (inIndex && indexed->meeting == meeting.id && indexed->name == name)
            ++probe.matched;
        if (file.size > kAttachmentLimit) {
            probe.oversize.append(f);
            continue;
        }
        if (context.failedAttachments->contains(recordName))
            continue;
        if (inIndex && sameFingerprint(indexed->size, indexed->mtime, file.size, file.mtime))
            continue;
        probe.changed.append(f);
    }
    if (context.audio) {
        probe.audioFolder = existingDirIn(context.root, meeting.id);
        if (probe.audioFolder)
            probe.audio = context.rootBase.place(*probe.audioFolder).entry("audio.m4a");
    }
    return probe;
}

enum class RootListing { unreadable, noMeetings, meetings };

// Whether the root holds at least one meeting folder (a folder whose name does not begin with
// "_" or "."): the store's own folders and files, which the store makes on its own, do not make
// a library.
RootListing listRoot(const QString &root)
{
    const QByteArray path = QFile::encodeName(root);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return RootListing::unreadable;
    RootListing found = RootListing::noMeetings;
    while (const dirent *entry = ::readdir(dir)) {
        const char first = entry->d_name[0];
        if (first == '.' || first == '_')
            continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {
            };
            isDir = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isDir) {
            found = RootListing::meetings;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The SHA-256 of a regular file read through a descriptor that follows no link; none when it
// cannot be read, or does not hold `size` bytes.
std::optional<QByteArray> digestOf(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || qint64(info.st_size) != size
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 read = 0;
    if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        hash.addData(QByteArrayView(mapped, size));
        read = size;
        file.unmap(mapped);
    } else {
        while (true) {
            const QByteArray piece = file.read(qint64(1) << 20);
            if (piece.isEmpty())
                break;
            hash.addData(piece);
            read += piece.size();
        }
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
    }
    if (read != size)
        return std::nullopt;
    return hash.result();
}

} // namespace

// The marker of the synchronised root.

QString SyncEngine::rootMarkerPath()
{
    return Storage::recordingsDirectory() + QLatin1Char('/') + kRootMarker;
}

bool SyncEngine::rootMatches() const
{
    const QString remembered = m_defaults.string(kSyncRootID).value_or(QString());
    if (remembered.isEmpty())
        return false;
    const FileIO::DataRead read = FileIO::readData(rootMarkerPath(), kMarkerLimit);
    return read.ok() && QString::fromUtf8(read.data).trimmed() == remembered;
}

void SyncEngine::writeRootMarker()
{
    // A root that is not there is not made for a marker: it is not the library.
    if (!Storage::libraryAvailable())
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!FileIO::writeData(rootMarkerPath(), id.toUtf8())) {
        log(QStringLiteral(
            "⚠️ contrassegno della cartella delle note non scritto: le cancellazioni restano ferme"));
        return;
    }
    m_defaults.set(kSyncRootID, id);
}

QString SyncEngine::rootMismatchText()
{
    return tr("La cartella delle note non è quella che questo computer sincronizzava: le cancellazioni restano "
              "ferme.");
}

// Change tests.

bool SyncEngine::localDiffers(const QString &id, const QString &folder)
{
    bool settled = true;
    const QString key = differsKey(folder,
        Place{AT_FDCWD, QFile::encodeName(folder)},
        SyncStore::current().revision(id),
        FileStamp::fileSystemNow(),
        settled);
    return localDiffers(id, folder, key, settled);
}

bool SyncEngine::localDiffers(const QString &id, const QString &folder, const QString &key, bool settled)
{
    const auto memo = m_localDiffersMemo.constFind(id);
    if (memo != m_localDiffersMemo.constEnd() && memo->key == key)
        return memo->differs;
    const bool differs = localDiffersOnDisk(id, folder);
    if (settled)
        m_localDiffersMemo.insert(id, DiffersMemo{.key = key, .differs = differs});
    else
        m_localDiffersMemo.remove(id);
    return differs;
}

bool SyncEngine::localDiffersOnDisk(const QString &id, const QString &folder) const
{
    return differsOnDisk(SyncStore::current(), id, folder);
}

bool SyncEngine::sameContent(const QString &a, const QString &b)
{
    const Entry first = entryOf(a);
    const Entry second = entryOf(b);
    if (!first.regular || !second.regular || first.size != second.size)
        return false;
    const std::optional<QByteArray> one = digestOf(a, first.size);
    const std::optional<QByteArray> other = one ? digestOf(b, second.size) : std::nullopt;
    return one && other && *one == *other;
}

// The scan.

struct SyncEngine::ScanMemo {
    QHash<QString, Listing> listings; // meeting id to its attachments
    QStringList ids; // every meeting of the last scan, in the order of its lists
    QSet<QString> idSet;
};

QCoro::Task<> SyncEngine::scanLocalChanges()
{
    // The scan runs to its end in one go: no event handler, apply step or second scan comes
    // between. The files it found with their time alone moved are read after it, off this thread.
    scan();
    if (!m_timeMoved.isEmpty())
        co_await weighTimeMoved();
}

QCoro::Task<> SyncEngine::weighTimeMoved()
{
    const QList<TimeMoved> moved = std::exchange(m_timeMoved, {});
    QPointer<SyncEngine> self(this);
    QFuture<QList<std::optional<QByteArray>>> reading = QtConcurrent::run([moved] {
        QList<std::optional<QByteArray>> digests;
        digests.reserve(moved.size());
        for (const TimeMoved &file : moved)
            digests.append(digestOf(file.path, file.size));
        return digests;
    });
    co_await reading;
    if (!self || !m_engine)
        co_return;
    const QList<std::optional<QByteArray>> digests = reading.result();
    const QMap<QString, qint64> damaged = SyncDamaged(m_defaults).all();
    const QSet<QString> meetingsOnServer = SyncRecordCache::recordNamesOfType(SyncRecordType::meeting);
    QList<PendingRecordZoneChange> pending;
    const SyncStore::Batch batch;
    for (qsizetype i = 0; i < moved.size(); ++i) {
        const TimeMoved &file = moved.at(i);
        // Changed again while it was read: the next scan weighs it.
        const Entry now = entryOf(file.path);
        if (!now.regular || now.size != file.size || now.mtime != file.mtime)
            continue;
        // The entry as it stands now: a file that arrived meanwhile replaced it.
        const auto weigh = [&](auto entry, const QString &what, auto set) {
            if (!entry || entry->sha256 != file.sha256)
                return;
            if (digests.at(i) == file.sha256) {
                // The bytes the server holds: the entry takes the new time, so this is read once.
                entry->mtime = file.mtime;
                set(file.recordName, *entry);
                log(QStringLiteral("%1 di %2: è cambiata solo l'ora del file, i byte sono quelli sincronizzati")
                        .arg(what, file.meeting));
                return;
            }
            if (damaged.contains(file.recordName) || !meetingsOnServer.contains(file.meeting))
                return;
            pending.append(PendingRecordZoneChange::save({.name = file.recordName}));
            m_engine->state().remove(
                QList<PendingRecordZoneChange>{PendingRecordZoneChange::remove({.name = file.recordName})});
            m_deleteLogged.remove(file.recordName);
        };
        if (SyncRecordName::kind(file.recordName) == SyncRecordName::Kind::audio)
            weigh(SyncAudioIndex::entry(file.recordName), QStringLiteral("audio"), &SyncAudioIndex::set);
        else
            weigh(SyncAttachmentIndex::entry(file.recordName), QStringLiteral("allegato"), &SyncAttachmentIndex::set);
    }
    if (!pending.isEmpty()) {
        log(QStringLiteral("in coda %1 record da caricare").arg(pending.size()));
        m_engine->state().add(pending);
        refreshPendingCount();
    }
}

void SyncEngine::scan()
{
    m_timeMoved.clear();
    if (!m_engine || !m_store || !m_records)
        return;
    CloudState &state = m_engine->state();
    const QString root = Storage::recordingsDirectory();
    QList<PendingRecordZoneChange> pending;
    const auto save = [](const QString &name) { return PendingRecordZoneChange::save({.name = name}); };
    const auto remove = [](const QString &name) { return PendingRecordZoneChange::remove({.name = name}); };

    // The store's meetings, then the trash and the notebook as they are on disk; neither
    // folder is made by looking.
    const QList<Meeting> &library = m_store->meetings();
    const QList<Meeting> trash = listedNewestFirst(root + QLatin1Char('/') + kTrash);
    const QList<Meeting> notebook = listedNewestFirst(root + QLatin1Char('/') + kTaccuino);
    const std::initializer_list<const QList<Meeting> *> lists{&library, &trash, &notebook};
    if (!m_scanMemo)
        m_scanMemo = std::make_shared<ScanMemo>();
    ScanMemo &memo = *m_scanMemo;
    // The ids of every meeting, as a set made again only when one of them changed since the
    // last scan: a pass over a library that stayed as it was compares them in order instead.
    const qsizetype count = library.size() + trash.size() + notebook.size();
    bool sameMeetings = memo.ids.size() == count;
    qsizetype k = 0;
    for (const QList<Meeting> *list : lists) {
        for (qsizetype i = 0; sameMeetings && i < list->size(); ++i, ++k)
            sameMeetings = list->at(i).id == memo.ids.at(k);
    }
    if (!sameMeetings) {
        memo.ids.clear();
        memo.ids.reserve(count);
        memo.idSet.clear();
        memo.idSet.reserve(count);
        for (const QList<Meeting> *list : lists) {
            for (const Meeting &meeting : *list) {
                memo.ids.append(meeting.id);
                memo.idSet.insert(meeting.id);
            }
        }
    }
    const QSet<QString> &allIDs = memo.idSet;

    const QSet<QString> held = audioHeld();
    if (!allIDs.contains(held)) {
        QSet<QString> kept = held;
        kept.intersect(allIDs);
        setAudioHeld(kept);
    }
    // What the memos hold of meetings gone; with the same meetings as the last scan, none went.
    if (!sameMeetings) {
        for (auto it = m_localDiffersMemo.begin(); it != m_localDiffersMemo.end();)
            it = allIDs.contains(it.key()) ? std::next(it) : m_localDiffersMemo.erase(it);
        for (auto it = memo.listings.begin(); it != memo.listings.end();)
            it = allIDs.contains(it.key()) ? std::next(it) : memo.listings.erase(it);
    }

    // Every meeting's files are looked at side by side on the work queue: tens of thousands of
    // stat calls one after the other would hold the pass far longer. The scan waits for them
    // without giving the event loop a turn, so nothing else runs in between.
    const bool audio = syncsAudio(m_defaults);
    const qint64 now = FileStamp::fileSystemNow();
    const OpenBase rootFolder(root);
    SyncStore &store = SyncStore::current();
    const QHash<QString, SyncAttachmentIndex::Entry> &attachmentIndex = store.attachments();
    const ProbeContext context{.root = root,
        .rootBase = rootFolder.base(),
        .store = &store,
        .remembered = [this](const QString &id, const QString &key) -> std::optional<bool> {
            const auto known = m_localDiffersMemo.constFind(id);
            if (known == m_localDiffersMemo.constEnd() || known->key != key)
                return std::nullopt;
            return known->differs;
        },
        .attachmentIndex = &attachmentIndex,
        .failedAttachments = &m_failedAttachments,
        .now = now,
        .audio = audio};
    QList<Job> jobs;
    jobs.reserve(allIDs.size());
    for (const QList<Meeting> *list : lists) {
        for (const Meeting &meeting : *list) {
            const auto listed = memo.listings.constFind(meeting.id);
            jobs.append(Job{.meeting = &meeting, .previous = listed == memo.listings.constEnd() ? nullptr : &*listed});
        }
    }
    // Each job fills its own slot: no ordered gathering of results behind one lock.
    std::vector<Probe> probes(size_t(jobs.size()));
    QList<qsizetype> order(jobs.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    QtConcurrent::blockingMap(order, [&](qsizetype i) { probes[size_t(i)] = probeOf(jobs.at(i), context); });

    // After the zone was lost on the server every item goes again, changed or not.
    const bool everything = m_defaults.boolean(kSyncUploadAll).value_or(false);
    if (everything)
        log(QStringLiteral("ricarico sul server tutta la libreria di questo computer"));

    // The listings of this scan, pointing into the memo or the probes: neither changes until the
    // end of the scan.
    QList<const Listing *> listings;
    listings.reserve(jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Meeting &meeting = *jobs.at(i).meeting;
        const Probe &probe = probes[size_t(i)];
        // A folder gone from where the library last saw it is not looked at there: moved by
        // hand, it is found where it is now by the trash or notebook listing, or once the
        // library knows it.
        bool differs = false;
        if (probe.present) {
            // The memo's own answer stands as it is; one read now is remembered.
            differs = probe.remembered ? *probe.remembered : *probe.differs;
            if (!probe.remembered) {
                if (probe.settled)
                    m_localDiffersMemo.insert(meeting.id, DiffersMemo{.key = probe.key, .differs = differs});
                else
                    m_localDiffersMemo.remove(meeting.id);
            }
        }
        if (probe.present && (everything || differs))
            pending.append(save(meeting.id));
        listings.append(probe.listed ? &*probe.listed : jobs.at(i).previous);
    }

    // Attachments, compared by size and whole seconds; those of a meeting the server does not
    // hold yet wait for it.
    const QSet<QString> cachedMeetingNames = SyncRecordCache::recordNamesOfType(SyncRecordType::meeting);
    const auto onServer = [&](const QString &meeting) { return cachedMeetingNames.contains(meeting); };
    // Index entries whose file is here, for the deletions: with every entry matched by a file
    // (and no meeting id twice, which could match one entry twice) none is looked up again.
    qsizetype matched = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Meeting &meeting = *jobs.at(i).meeting;
        const Probe &probe = probes[size_t(i)];
        const Listing &listing = *listings.at(i);
        matched += probe.matched;
        for (const qsizetype f : probe.oversize) {
            const QString &recordName = listing.recordNames.at(f);
            if (!m_oversizeLogged.contains(recordName)) {
                m_oversizeLogged.insert(recordName);
                log(QStringLiteral("allegato non sincronizzato, troppo grande (%1 byte): %2/%3")
                        .arg(probe.files.at(f).size)
                        .arg(meeting.id, listing.names.at(f)));
            }
        }
        for (const qsizetype f : probe.changed) {
            const QString &recordName = listing.recordNames.at(f);
            if (const auto indexed = attachmentIndex.constFind(recordName); indexed != attachmentIndex.constEnd()
                && indexed->meeting == meeting.id && indexed->name == listing.names.at(f)
                && timeAloneMoved(indexed->sha256, indexed->size, probe.files.at(f).size)) {
                m_timeMoved.append(TimeMoved{.recordName = recordName,
                    .meeting = meeting.id,
                    .path = listing.paths.at(f),
                    .size = probe.files.at(f).size,
                    .mtime = probe.files.at(f).mtime,
                    .sha256 = indexed->sha256});
                continue;
            }
            if (onServer(meeting.id)) {
                pending.append(save(recordName));
                state.remove(QList<PendingRecordZoneChange>{remove(recordName)});
                m_deleteLogged.remove(recordName);
            } else {
                m_filesWaitForNotes = true;
                log(QStringLiteral("allegato %1/%2 rimandato: la sua nota non è ancora sul server")
                        .arg(meeting.id, listing.names.at(f)));
            }
        }
    }

    const QHash<QString, SyncAudioIndex::Entry> &audioIndex = store.audio();
    if (audio) {
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            const Meeting &meeting = *jobs.at(i).meeting;
            const Probe &probe = probes[size_t(i)];
            if (!probe.audioFolder || !probe.audio.regular)
                continue;
            const QString recordName = SyncAudioID::recordName(meeting.id);
            if (probe.audio.size > kAudioLimit) {
                if (!m_oversizeLogged.contains(recordName)) {
                    m_oversizeLogged.insert(recordName);
                    log(QStringLiteral("audio non sincronizzato, troppo grande (%1 byte): %2")
                            .arg(probe.audio.size)
                            .arg(meeting.id));
                }
                continue;
            }
            if (m_failedAudio.contains(recordName))
                continue;
            const auto indexed = audioIndex.constFind(recordName);
            if (indexed != audioIndex.constEnd()
                && sameFingerprint(indexed->size, indexed->mtime, probe.audio.size, probe.audio.mtime))
                continue;
            if (indexed != audioIndex.constEnd() && timeAloneMoved(indexed->sha256, indexed->size, probe.audio.size)) {
                m_timeMoved.append(TimeMoved{.recordName = recordName,
                    .meeting = meeting.id,
                    .path = *probe.audioFolder + QStringLiteral("/audio.m4a"),
                    .size = probe.audio.size,
                    .mtime = probe.audio.mtime,
                    .sha256 = indexed->sha256});
                continue;
            }
            if (onServer(meeting.id)) {
                pending.append(save(recordName));
                state.remove(QList<PendingRecordZoneChange>{remove(recordName)});
                m_deleteLogged.remove(recordName);
            } else {
                m_filesWaitForNotes = true;
                log(QStringLiteral("audio di %1 rimandato: la sua nota non è ancora sul server").arg(meeting.id));
            }
        }
    }

    // Projects go first: their saves are put in front, so they end up in reverse list order.
    const FoldersManifest manifest = MeetingStore::readFoldersManifest();
    const bool sameOrder = manifest.folders == SyncBases::orderBase();
    QSet<QString> reordered;
    for (const QString &name : manifest.folders) {
        const QString id = manifest.ids.value(ProjectNames::key(name));
        if (id.isEmpty())
            continue;
        if (sameOrder && !everything) {
            const std::optional<ProjectBase> base = SyncBases::projectBase(id);
            if (base && *base == SyncRecords::localProject(id, name, manifest))
                continue;
        }
        pending.prepend(save(SyncRecordName::projectPrefix + id));
        if (!sameOrder)
            reordered.insert(SyncRecordName::projectPrefix + id);
    }
    // The order these records carry becomes the base once all of them are confirmed.
    if (!sameOrder)
        m_records->setOrderInFlight(reordered, manifest.folders);

    const FileIO::DataRead people = FileIO::readData(root + QStringLiteral("/_people.json"), FileIO::jsonLimit);
    const PersonGroupsFile::Groups groups
        = people.ok() ? PersonGroupsFile::parse(people.data) : PersonGroupsFile::Groups();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const QString recordName = SyncRecordName::personPrefix + MeetingStore::stableProjectID(it.key());
        const std::optional<QStringList> base = SyncBases::personBase(recordName);
        if (base && !everything) {
            QStringList was = *base;
            QStringList now = it.value();
            was.sort();
            now.sort();
            if (was == now)
                continue;
        }
        pending.append(save(recordName));
    }

    if (everything
        || SyncSettings::snapshot(m_defaults) != SyncShadow::base(SyncShadow::metaOwner, SyncRecordName::settings))
        pending.append(save(SyncRecordName::settings));

    // Deletions, behind the guard: a root that is empty, gone or another library must not
    // remove from every other computer what this one no longer sees.
    // Only the cached meetings gone from every list are looked up, in a fixed order.
    QStringList cachedMeetings;
    for (const QString &name : cachedMeetingNames) {
        if (!allIDs.contains(name))
            cachedMeetings.append(name);
    }
    cachedMeetings.sort();
    const QSet<QString> projectNames = SyncRecordCache::recordNamesOfType(SyncRecordType::project);
    QStringList cachedProjects(projectNames.begin(), projectNames.end());
    cachedProjects.sort();
    // The meetings of the trash and the notebook count as the library too, their folders do not.
    RootListing listing = listRoot(root);
    if (listing == RootListing::noMeetings && (!trash.isEmpty() || !notebook.isEmpty()))
        listing = RootListing::meetings;
    const bool sameRoot = listing == RootListing::meetings && rootMatches();
    m_rootMismatch = listing == RootListing::meetings && !sameRoot;
    if (listing != RootListing::meetings) {
        log(QStringLiteral(
            "⚠️ cancellazioni NON propagate: la cartella delle note è vuota o irraggiungibile — non "
            "è la nostra cartella, e in dubbio non si cancella"));
    } else if (!sameRoot) {
        log(QStringLiteral("⚠️ cancellazioni NON propagate: la cartella delle note non è quella sincronizzata"));
        setStatus(Status::failed, rootMismatchText());
    } else {
        for (const QString &name : std::as_const(cachedMeetings)) {
            if (existingDirIn(root, name))
                continue;
            pending.append(remove(name));
            log(QStringLiteral("cancellazione da propagare: la nota %1 non c'è più su questo computer").arg(name));
        }
        // The files found, by record name: their meeting and name.
        QHash<QString, std::pair<const QString *, const QString *>> attachmentsSeen;
        const bool allSeen = matched == attachmentIndex.size() && allIDs.size() == jobs.size();
        if (!allSeen) {
            attachmentsSeen.reserve(attachmentIndex.size());
            for (qsizetype i = 0; i < jobs.size(); ++i) {
                const Listing &listing = *listings.at(i);
                for (qsizetype f = 0; f < listing.paths.size(); ++f) {
                    if (probes[size_t(i)].files.at(f).regular)
                        attachmentsSeen.insert(listing.recordNames.at(f),
                            {&jobs.at(i).meeting->id, &listing.names.at(f)});
                }
            }
        }
        // In the order of the record names, as the deletions are queued and logged.
        QStringList indexed;
        if (!allSeen) {
            indexed = QStringList(attachmentIndex.keyBegin(), attachmentIndex.keyEnd());
            indexed.sort();
        }
        for (const QString &name : std::as_const(indexed)) {
            const auto it = attachmentIndex.constFind(name);
            const SyncAttachmentIndex::Entry &entry = it.value();
            if (const auto seen = attachmentsSeen.constFind(it.key());
                seen != attachmentsSeen.constEnd() && *seen->first == entry.meeting && *seen->second == entry.name)
                continue;
            // A name that may not be a path is never taken for a file gone.
            if (!SyncRecordName::isFileName(entry.name))
                continue;
            if (const std::optional<QString> folder = existingDirIn(root, entry.meeting)) {
                if (FileIO::exists(*folder + QLatin1Char('/') + kAttachments + QLatin1Char('/') + entry.name))
                    continue;
            } else if (allIDs.contains(entry.meeting)) {
                continue;
            }
            pending.append(remove(it.key()));
            if (!m_deleteLogged.contains(it.key())) {
                m_deleteLogged.insert(it.key());
                log(QStringLiteral("cancellazione da propagare: l'allegato «%1» non c'è più in %2")
                        .arg(entry.name, entry.meeting));
            }
        }
        QStringList audioNames(audioIndex.keyBegin(), audioIndex.keyEnd());
        audioNames.sort();
        for (const QString &name : std::as_const(audioNames)) {
            const auto it = audioIndex.constFind(name);
            const SyncAudioIndex::Entry &entry = it.value();
            if (allIDs.contains(entry.meeting) || existingDirIn(root, entry.meeting))
                continue;
            pending.append(remove(it.key()));
            if (!m_deleteLogged.contains(it.key())) {
                m_deleteLogged.insert(it.key());
                log(QStringLiteral("cancellazione da propagare: la nota %1 non c'è più, con lei il suo audio")
                        .arg(entry.meeting));
            }
        }
    }

    // Projects are deleted only with their tombstone, whatever the root looks like.
    QSet<QString> localIDs;
    for (const QString &id : manifest.ids)
        localIDs.insert(id);
    for (const QString &name : std::as_const(cachedProjects)) {
        const QString id = name.mid(SyncRecordName::projectPrefix.size());
        if (localIDs.contains(id))
            continue;
        const std::optional<ProjectBase> base = SyncBases::projectBase(id);
        if (!base || !manifest.tombstones.contains(ProjectNames::key(base->name)))
            continue;
        pending.append(remove(name));
        log(QStringLiteral("cancellazione da propagare: il progetto «%1» è stato eliminato qui").arg(base->name));
    }

    // What the sends that follow look their attachment and audio records up in: made again when
    // a meeting or a listing changed, else the last scan's stands.
    const bool relisted
        = std::any_of(probes.begin(), probes.end(), [](const Probe &probe) { return bool(probe.listed); });
    if (!sameMeetings || relisted || !m_records->hasScanned()) {
        auto scanned = std::make_shared<QList<SyncRecords::ScannedMeeting>>();
        scanned->reserve(jobs.size());
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            const Listing &listing = *listings.at(i);
            scanned->append(SyncRecords::ScannedMeeting{.meeting = jobs.at(i).meeting->id,
                .paths = listing.paths,
                .recordNames = listing.recordNames});
        }
        m_records->setScanned(std::move(scanned));
    }

    // The listings to keep: those read now once their folder is settled, and the others as they
    // were; a listing taken within the clock tick of a change in its folder is read again.
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Probe &probe = probes[size_t(i)];
        if (probe.listed && probe.attachmentsStamp.settled(now))
            memo.listings.insert(jobs.at(i).meeting->id, *probe.listed);
        else if (probe.listed)
            memo.listings.remove(jobs.at(i).meeting->id);
    }

    // A record whose copy on the server is damaged waits for the user's choice.
    const QMap<QString, qint64> damaged = SyncDamaged(m_defaults).all();
    m_heldBack = 0;
    if (!damaged.isEmpty())
        m_heldBack = int(pending.removeIf([&](const PendingRecordZoneChange &change) {
            return change.kind == PendingRecordZoneChange::Kind::saveRecord && damaged.contains(change.id.name);
        }));
    if (!pending.isEmpty()) {
        log(QStringLiteral("in coda %1 record da caricare").arg(pending.size()));
        state.add(pending);
    }
    // Queued in the engine's state, which carries them across a restart.
    if (everything)
        m_defaults.remove(kSyncUploadAll);
    refreshPendingCount();
}
