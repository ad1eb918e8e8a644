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
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kAttachmentLimit = 26'214'400; // 25 MiB
constexpr qint64 kAudioLimit = 209'715'200; // 200 MiB
constexpr qint64 kMarkerLimit = 4096;

const QString kSyncRootID = QStringLiteral("syncRootID");
const QString kRootMarker = QStringLiteral(".norvane-root");
const QString kTrash = QStringLiteral("_Cestino");
const QString kTaccuino = QStringLiteral("_Taccuino");
const QString kAudio = QStringLiteral("audio.m4a");
const QString kAttachments = QStringLiteral("attachments");
// The files whose text the merge bases hold, and the memo key looks at.
const QString kTexts[] = {QStringLiteral("notes.md"), QStringLiteral("mynotes.md"), QStringLiteral("chat.json")};
const QString kMeta = QStringLiteral("meta.json");

// One lstat: what the scan needs of a file without following a link.
struct Entry {
    bool exists = false;
    bool regular = false;
    qint64 size = 0;
    double mtime = 0; // seconds since 1970 with the fraction
};

Entry entryOf(const QString &path)
{
    struct stat info {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return Entry{.exists = true,
        .regular = S_ISREG(info.st_mode),
        .size = qint64(info.st_size),
        .mtime = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9};
}

// Eight code units of a number in the memo key: any change of the number changes the key.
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
    return localDiffers(id, folder, SyncShadow::directory());
}

bool SyncEngine::localDiffers(const QString &id, const QString &folder, const QString &shadow)
{
    // Sizes and times only; the texts are read again when one of them moved. A file written in
    // the tick of its stamp could change again unseen, so such a key is not kept.
    const qint64 now = FileStamp::fileSystemNow();
    QString key = folder;
    key.reserve(folder.size() + 5 * 8 * 2);
    bool settled = true;
    const auto add = [&](const QString &path) {
        const FileStamp stamp = FileStamp::of(path);
        appendNumber(key, stamp.exists ? stamp.size : 0);
        appendNumber(key, stamp.exists ? stamp.mtimeNs : 0);
        settled = settled && stamp.settled(now);
    };
    const QString prefix = folder + QLatin1Char('/');
    for (const QString &name : kTexts)
        add(prefix + name);
    add(prefix + kMeta);
    add(shadow + QLatin1Char('/') + id);
    for (const QString &name : SyncTranscriptIndex::transcriptFiles())
        add(prefix + name);
    // The index's path without making the folder on the way: this runs for every meeting.
    add(Storage::appSupportPath().value_or(QString()) + QLatin1Char('/') + SyncTranscriptIndex::fileName);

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
    const QString prefix = folder + QLatin1Char('/');
    for (const QString &name : kTexts) {
        const FileIO::TextRead read = FileIO::readText(prefix + name);
        if ((read.ok() ? read.text : QString()) != SyncShadow::base(id, name))
            return true;
    }
    if (SyncRecords::metaJSON(folder) != SyncShadow::base(id, QStringLiteral("meta")))
        return true;
    const auto flag = [&](bool on, const QString &slot) {
        const QString base = SyncShadow::base(id, slot);
        return (on ? QStringLiteral("1") : QStringLiteral("0")) != (base.isEmpty() ? QStringLiteral("0") : base);
    };
    if (flag(QFileInfo(folder).dir().dirName() == kTrash, QStringLiteral("trashed")))
        return true;
    if (flag(isTaccuino(folder), QStringLiteral("taccuino")))
        return true;
    // A transcript made or changed here since it was last synchronised.
    return SyncTranscriptIndex::differs(id, folder);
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

QCoro::Task<> SyncEngine::scanLocalChanges()
{
    // Runs to its end in one go: no event handler, apply step or second scan comes between.
    scan();
    co_return;
}

void SyncEngine::scan()
{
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
    QSet<QString> allIDs;
    allIDs.reserve(library.size() + trash.size() + notebook.size());
    for (const QList<Meeting> *list : lists) {
        for (const Meeting &meeting : *list)
            allIDs.insert(meeting.id);
    }

    const QSet<QString> held = audioHeld();
    if (!allIDs.contains(held)) {
        QSet<QString> kept = held;
        kept.intersect(allIDs);
        setAudioHeld(kept);
    }
    for (auto it = m_localDiffersMemo.begin(); it != m_localDiffersMemo.end();)
        it = allIDs.contains(it.key()) ? std::next(it) : m_localDiffersMemo.erase(it);

    const QString shadow = SyncShadow::directory();
    for (const QList<Meeting> *list : lists) {
        for (const Meeting &meeting : *list) {
            if (localDiffers(meeting.id, meeting.folder, shadow))
                pending.append(save(meeting.id));
        }
    }

    // Attachments, compared by size and whole seconds; those of a meeting the server does not
    // hold yet wait for it.
    const QHash<QString, QString> types = SyncRecordCache::recordTypes();
    const auto onServer = [&](const QString &meeting) { return !types.value(meeting).isEmpty(); };
    const SyncAttachmentIndex::Index attachmentIndex = SyncAttachmentIndex::entries();
    QSet<QString> attachmentsSeen; // record names of the files found, for the deletions
    for (const QList<Meeting> *list : lists) {
        for (const Meeting &meeting : *list) {
            for (const QString &path : MeetingStore::attachments(meeting)) {
                const Entry file = entryOf(path);
                if (!file.regular)
                    continue;
                const QString name = QFileInfo(path).fileName();
                const QString recordName = SyncAttachmentID::recordName(meeting.id, name);
                attachmentsSeen.insert(recordName);
                if (file.size > kAttachmentLimit) {
                    if (!m_oversizeLogged.contains(recordName)) {
                        m_oversizeLogged.insert(recordName);
                        log(QStringLiteral("allegato non sincronizzato, troppo grande (%1 byte): %2/%3")
                                .arg(file.size)
                                .arg(meeting.id, name));
                    }
                    continue;
                }
                if (m_failedAttachments.contains(recordName))
                    continue;
                const auto indexed = attachmentIndex.constFind(recordName);
                if (indexed != attachmentIndex.constEnd()
                    && indexed->fingerprint() == SyncFiles::fingerprint(file.size, file.mtime))
                    continue;
                if (onServer(meeting.id)) {
                    pending.append(save(recordName));
                    state.remove(QList<PendingRecordZoneChange>{remove(recordName)});
                    m_deleteLogged.remove(recordName);
                } else {
                    log(QStringLiteral("allegato %1/%2 rimandato: la sua nota non è ancora sul server")
                            .arg(meeting.id, name));
                }
            }
        }
    }

    const SyncAudioIndex::Index audioIndex = SyncAudioIndex::entries();
    if (syncsAudio(m_defaults)) {
        for (const QList<Meeting> *list : lists) {
            for (const Meeting &meeting : *list) {
                const std::optional<QString> folder = existingDir(meeting.id);
                if (!folder)
                    continue;
                const Entry audio = entryOf(*folder + QLatin1Char('/') + kAudio);
                if (!audio.regular)
                    continue;
                const QString recordName = SyncAudioID::recordName(meeting.id);
                if (audio.size > kAudioLimit) {
                    if (!m_oversizeLogged.contains(recordName)) {
                        m_oversizeLogged.insert(recordName);
                        log(QStringLiteral("audio non sincronizzato, troppo grande (%1 byte): %2")
                                .arg(audio.size)
                                .arg(meeting.id));
                    }
                    continue;
                }
                if (m_failedAudio.contains(recordName))
                    continue;
                const auto indexed = audioIndex.constFind(recordName);
                if (indexed != audioIndex.constEnd()
                    && indexed->fingerprint() == SyncFiles::fingerprint(audio.size, audio.mtime))
                    continue;
                if (onServer(meeting.id)) {
                    pending.append(save(recordName));
                    state.remove(QList<PendingRecordZoneChange>{remove(recordName)});
                    m_deleteLogged.remove(recordName);
                } else {
                    log(QStringLiteral("audio di %1 rimandato: la sua nota non è ancora sul server").arg(meeting.id));
                }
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
        if (sameOrder) {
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
        if (base) {
            QStringList was = *base;
            QStringList now = it.value();
            was.sort();
            now.sort();
            if (was == now)
                continue;
        }
        pending.append(save(recordName));
    }

    if (SyncSettings::snapshot(m_defaults) != SyncShadow::base(SyncShadow::metaOwner, SyncRecordName::settings))
        pending.append(save(SyncRecordName::settings));

    // Deletions, behind the guard: a root that is empty, gone or another library must not
    // remove from every other computer what this one no longer sees.
    QStringList cachedMeetings;
    QStringList cachedProjects;
    for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
        if (it.value() == SyncRecordType::meeting)
            cachedMeetings.append(it.key());
        else if (it.value() == SyncRecordType::project)
            cachedProjects.append(it.key());
    }
    cachedMeetings.sort();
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
            if (allIDs.contains(name) || existingDir(name))
                continue;
            pending.append(remove(name));
            log(QStringLiteral("cancellazione da propagare: la nota %1 non c'è più su questo Mac").arg(name));
        }
        for (auto it = attachmentIndex.constBegin(); it != attachmentIndex.constEnd(); ++it) {
            const SyncAttachmentIndex::Entry &entry = it.value();
            // A name that may not be a path is never taken for a file gone.
            if (!SyncRecordName::isFileName(entry.name))
                continue;
            if (attachmentsSeen.contains(it.key())
                && it.key() == SyncAttachmentID::recordName(entry.meeting, entry.name))
                continue;
            if (const std::optional<QString> folder = existingDir(entry.meeting)) {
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
        for (auto it = audioIndex.constBegin(); it != audioIndex.constEnd(); ++it) {
            const SyncAudioIndex::Entry &entry = it.value();
            if (allIDs.contains(entry.meeting) || existingDir(entry.meeting))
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

    if (!pending.isEmpty()) {
        log(QStringLiteral("in coda %1 record da caricare").arg(pending.size()));
        state.add(pending);
    }
    refreshPendingCount();
}
