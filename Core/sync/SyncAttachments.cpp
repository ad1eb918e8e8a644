// Attachments from other computers, parked until their meeting arrives, and the downloads
// fetched again.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

const QString kSyncAttachmentsToRetry = QStringLiteral("syncAttachmentsToRetry");
const QString kParked = QStringLiteral("pending-attachments");
const QString kAttachments = QStringLiteral("attachments");
// 7 × 24 × 3600 = 604,800.
constexpr double kParkedFor = 604'800; // a week, in seconds

// "pending-attachments", made when missing and refused when it is a link.
std::optional<QString> parkedFolder()
{
    const QString support = Storage::appSupportDirectory();
    if (!FileIO::realFolderUnder(support, kParked, true))
        return std::nullopt;
    return support + QLatin1Char('/') + kParked;
}

// Renames within one folder without replacing anything: a name taken meanwhile fails.
bool moveWithoutReplacing(const QString &from, const QString &to)
{
    // Both ends are checked because a rename changes the folder entry of the old name as well as
    // the new one.
    if (!FileIO::mayWrite(from) || !FileIO::mayWrite(to))
        return false;
    // RENAME_NOREPLACE makes the test and the rename one step in the kernel. A separate exists()
    // check would leave a gap in which another process could create the target and have it
    // overwritten.
    return ::renameat2(AT_FDCWD,
               QFile::encodeName(from).constData(),
               AT_FDCWD,
               QFile::encodeName(to).constData(),
               RENAME_NOREPLACE)
        == 0;
}

// One entry of the index in memory, committed with the batch that placed the file: `sha256`
// is the digest the download was verified against.
void setIndexEntry(const QString &recordName,
    const QString &meeting,
    const QString &name,
    const QString &path,
    const QByteArray &sha256)
{
    // Size and time are read from the file on disk, so this must run after the file has been
    // placed. They become the fingerprint that mayReplace later compares: a local edit that
    // changes either one makes the file count as changed.
    SyncAttachmentIndex::set(recordName,
        SyncAttachmentIndex::Entry{.meeting = meeting,
            .name = name,
            .size = SyncFiles::fileSize(path),
            .mtime = SyncFiles::fileMTime(path),
            .sha256 = sha256});
}

std::optional<QString> indexedFingerprint(const QString &recordName)
{
    const std::optional<SyncAttachmentIndex::Entry> entry = SyncAttachmentIndex::entry(recordName);
    if (!entry)
        return std::nullopt;
    return entry->fingerprint();
}

// A meeting id and a file name from the server that may each become one path component.
bool namesAreSafe(const QString &recordName, const QString &meeting, const QString &name)
{
    // Both values are joined into paths later on, so they have to pass here before any path is
    // built from them.
    if (SyncRecordName::isMeetingID(meeting) && SyncRecordName::isFileName(name))
        return true;
    SyncEngine::log(QStringLiteral("⚠️ allegato ") + recordName + QStringLiteral(": riunione «")
        + SyncRecordName::forLog(meeting) + QStringLiteral("» o nome «") + SyncRecordName::forLog(name)
        + QStringLiteral("» non validi, lo scarto"));
    return false;
}

QString describeError(const CloudError &error)
{
    return QStringLiteral("CloudError %1: %2")
        .arg(error.code)
        .arg(error.description.isEmpty() ? error.message : error.description);
}

} // namespace

std::optional<QString> SyncEngine::attachmentsFolder(const QString &meetingFolder)
{
    // Nothing on the way inside the storage root may be a link, so a write never lands outside it.
    const QString root = Storage::recordingsDirectory();
    // The slash is part of the test: with root "/data/rec", the folder "/data/rec2/m1" shares the
    // prefix but does not lie inside it.
    if (!meetingFolder.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // The + 1 skips the slash after the root: "/data/rec/m1" under "/data/rec" gives
    // "m1/attachments".
    const QString relative = meetingFolder.mid(root.size() + 1) + QLatin1Char('/') + kAttachments;
    if (!FileIO::realFolderUnder(root, relative, true))
        return std::nullopt;
    return root + QLatin1Char('/') + relative;
}

QString SyncEngine::parkedDirectory()
{
    return Storage::appSupportDirectory() + QLatin1Char('/') + kParked;
}

// Builds the path without creating the folder or checking that the file is there; nullopt means a
// name that is not allowed or a meeting with no folder here.
std::optional<QString> SyncEngine::attachmentURL(const QString &meeting, const QString &name)
{
    if (!SyncRecordName::isFileName(name))
        return std::nullopt;
    const std::optional<QString> folder = existingDir(meeting);
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + kAttachments + QLatin1Char('/') + name;
}

QString SyncEngine::freeName(const QString &path)
{
    if (!FileIO::exists(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path() + QLatin1Char('/');
    const QString name = info.fileName();
    // Only the last extension is kept apart; a leading dot starts a name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "foto.jpg" splits into "foto" and ".jpg" and becomes "foto 1.jpg"; "a.tar.gz" becomes "a.tar
    // 1.gz". ".env" (dot at 0) and "note." (dot at the end) count as having no extension and
    // become ".env 1" and "note. 1".
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    // The result was free when it was looked at, but nothing reserves it, which is why
    // keepLocalAside renames with moveWithoutReplacing.
    for (qint64 i = 1;; ++i) {
        const QString candidate = folder + base + QLatin1Char(' ') + QString::number(i) + extension;
        if (!FileIO::exists(candidate))
            return candidate;
    }
}

bool SyncEngine::mayReplace(const QString &target, const QString &arrived, const std::optional<QString> &indexed)
{
    // The index speaks only for a file unchanged since it was synced; an entry whose time has no
    // whole-second value matches no file.
    if (indexed && *indexed == SyncFiles::fingerprint(target))
        return true;
    // Without an index entry, or with a fingerprint that no longer matches, the bytes decide:
    // replacing a file with identical content loses nothing.
    return sameContent(target, arrived);
}

// True means the target name has been vacated and the caller may write there. On false the local
// file is still in place, and the caller must not write over it.
bool SyncEngine::keepLocalAside(const QString &meeting, const QString &name, const QString &target)
{
    const QString aside = freeName(target);
    if (!moveWithoutReplacing(target, aside)) {
        log(QStringLiteral("⚠️ ") + meeting + QStringLiteral(": «") + name
            + QStringLiteral("» esisteva già ed è un file DIVERSO, ma non riesco a metterlo da parte: non lo "
                             "sovrascrivo, lo ri-chiederò"));
        return false;
    }
    // The conflict is marked after the rename has succeeded, so a failed attempt leaves no mark.
    m_conflicts->markAttachmentConflict(meeting);
    log(QStringLiteral("⚠️ ") + meeting + QStringLiteral(": «") + name
        + QStringLiteral("» esisteva già ed è un file DIVERSO — il mio diventa «") + QFileInfo(aside).fileName()
        + QStringLiteral("», li tengo entrambi"));
    return true;
}

SyncEngine::Applied SyncEngine::applyAttachment(const SyncRecord &record)
{
    const QString &recordName = record.name();
    // A record of another kind, or with a malformed name, is refused without joining the retry
    // list.
    if (SyncRecordName::kind(recordName) != SyncRecordName::Kind::attachment
        || !SyncRecordName::checked(recordName, QStringLiteral("allegato")))
        return Applied::refused;
    const std::optional<QString> meeting = record.string(QStringLiteral("meeting"));
    const std::optional<QString> name = record.string(QStringLiteral("name"));
    const std::optional<SyncAsset> file = record.asset(QStringLiteral("file"));
    if (!meeting || !name || !file || !file->hasFile()) {
        // An incomplete record is dropped from the cache and its name put on the retry list, so
        // retryFailedDownloads asks for it again.
        SyncRecordCache::forget(recordName);
        addAttachmentToRetry(recordName);
        log(QStringLiteral("⚠️ allegato ") + recordName
            + QStringLiteral(": record incompleto o asset non scaricato, lo ri-chiederò"));
        return Applied::refused;
    }
    // No retry here, unlike the incomplete record above: fetching the same record again would
    // bring the same unusable names.
    if (!namesAreSafe(recordName, *meeting, *name)) {
        SyncRecordCache::forget(recordName);
        return Applied::refused;
    }
    // A missing folder means the note has not arrived yet. The file is then parked, and
    // flushParkedAttachments places it once the folder exists.
    const std::optional<QString> meetingFolder = existingDir(*meeting);
    if (!meetingFolder)
        return parkAttachment(record, file->path, *meeting, *name);

    const std::optional<QString> folder = attachmentsFolder(*meetingFolder);
    if (!folder) {
        addAttachmentToRetry(recordName);
        return Applied::writeFailed;
    }
    const QString target = *folder + QLatin1Char('/') + *name;
    // The order of the three tests matters, because keepLocalAside renames the local file. It is
    // reached when a file is there and mayReplace has found neither a matching fingerprint nor
    // equal content. If it cannot move the file, the download goes on the retry list and the local
    // file stays untouched.
    if (FileIO::exists(target) && !mayReplace(target, file->path, indexedFingerprint(recordName))
        && !keepLocalAside(*meeting, *name, target)) {
        addAttachmentToRetry(recordName);
        return Applied::writeFailed;
    }
    if (!writeAtomically(file->path, target, *meeting + QLatin1Char('/') + *name)) {
        addAttachmentToRetry(recordName);
        return Applied::writeFailed;
    }
    // The entry follows the write. If the program stops in between, the file merely lacks its
    // entry, and the next arrival of the same bytes passes mayReplace through sameContent.
    setIndexEntry(recordName, *meeting, *name, target, file->sha256);
    log(QStringLiteral("allegato ricevuto: ") + *meeting + QLatin1Char('/') + *name);
    return Applied::applied;
}

SyncEngine::Applied SyncEngine::parkAttachment(
    const SyncRecord &record, const QString &src, const QString &meeting, const QString &name)
{
    const std::optional<QString> folder = parkedFolder();
    // The empty base is never used: the condition below stops at the missing folder first.
    const QString base = folder ? *folder + QLatin1Char('/') + record.name() : QString();
    // A parking that failed is fetched again, or the attachment would never reach this computer.
    if (!folder
        || !writeAtomically(src,
            base + QStringLiteral(".bin"),
            QStringLiteral("in attesa ") + meeting + QLatin1Char('/') + name))
        return Applied::writeFailed;
    const std::optional<SyncAsset> file = record.asset(QStringLiteral("file"));
    // The .bin file is named after the record, whose name is a hash, so the meeting and file name
    // cannot be worked out from it. This object keeps them, with the digest, for
    // flushParkedAttachments. It is written after the .bin because that method starts from the
    // .json files.
    const QJsonObject pair{{QStringLiteral("meeting"), meeting},
        {QStringLiteral("name"), name},
        {QStringLiteral("sha256"), QString::fromLatin1(file ? file->sha256.toHex() : QByteArray())}};
    (void)FileIO::writeData(base + QStringLiteral(".json"), QJsonDocument(pair).toJson(QJsonDocument::Compact));
    log(QStringLiteral("allegato «") + name + QStringLiteral("» arrivato prima della sua nota (") + meeting
        + QStringLiteral("): messo in attesa"));
    // Parked counts as applied although no index entry is made yet; the entry comes when the file
    // reaches its meeting.
    return Applied::applied;
}

// Goes through the parked pairs and moves those whose meeting now has a folder into its
// attachments. A pair that cannot be placed yet stays parked for a later call, unless its meeting
// is still missing after more than a week.
void SyncEngine::flushParkedAttachments()
{
    const QString support = Storage::appSupportDirectory();
    // Checked without creating the folder, unlike parkedFolder(): with nothing parked there is
    // nothing to do.
    if (!FileIO::isRealFolder(support + QLatin1Char('/') + kParked))
        return;
    const QString folder = support + QLatin1Char('/') + kParked + QLatin1Char('/');
    const QStringList listed
        = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Milliseconds become seconds, the unit of the file times it is compared with: 1,500 ms is
    // 1.5.
    const double now = double(m_clock.now().toMSecsSinceEpoch()) / 1000.0;
    for (const QString &jsonName : listed) {
        // Five characters are the length of ".json"; what remains is the record name, shared with
        // the .bin file.
        const QString recordName = jsonName.chopped(5);
        // The name comes from a directory listing, so files that are not named like an attachment
        // record are left alone.
        if (SyncRecordName::kind(recordName) != SyncRecordName::Kind::attachment
            || !SyncRecordName::isValid(recordName))
            continue;
        const FileIO::DataRead read = FileIO::readData(folder + jsonName, FileIO::jsonLimit);
        const std::optional<QJsonObject> pair = read.ok() ? Json::parseObject(read.data) : std::nullopt;
        if (!pair)
            continue;
        const std::optional<QString> meeting = Json::string(*pair, QStringLiteral("meeting"));
        const std::optional<QString> name = Json::string(*pair, QStringLiteral("name"));
        const QString bin = folder + recordName + QStringLiteral(".bin");
        // Meeting and name are checked again because they are read back from disk and are about to
        // become path components. The .bin must also be a regular file, so a description without
        // its bytes is skipped.
        if (!meeting || !name || !SyncRecordName::isMeetingID(*meeting) || !SyncRecordName::isFileName(*name)
            || !SyncFiles::isRegularFile(bin))
            continue;
        const QString what = *meeting + QLatin1Char('/') + *name;

        const std::optional<QString> meetingFolder = existingDir(*meeting);
        if (!meetingFolder) {
            const double mtime = SyncFiles::fileMTime(bin);
            // The age counts from the .bin file's modification time. A time of zero or below gives
            // age 0, so a file whose time cannot be used is kept rather than thrown away.
            const double age = mtime > 0 ? now - mtime : 0;
            // Exactly 604,800 seconds still waits; 604,801 is dropped. This is reached solely
            // while the meeting has no folder, so an old parking whose note has arrived is placed,
            // not deleted.
            if (age > kParkedFor) {
                FileIO::removeFile(bin);
                FileIO::removeFile(folder + jsonName);
                log(QStringLiteral("allegato in attesa da oltre una settimana (") + what
                    + QStringLiteral("): la sua nota non esiste, lo butto"));
            }
            continue;
        }
        const std::optional<QString> attachments = attachmentsFolder(*meetingFolder);
        if (!attachments)
            continue;
        const QString target = *attachments + QLatin1Char('/') + *name;
        // A different file of that name that is already there is kept beside it.
        if (FileIO::exists(target) && !mayReplace(target, bin, indexedFingerprint(recordName))
            && !keepLocalAside(*meeting, *name, target))
            continue;
        // On failure both parked files remain, and the next call tries again.
        if (!writeAtomically(bin, target, what))
            continue;
        // Parkings of older builds name no digest.
        const QByteArray sha
            = QByteArray::fromHex(Json::string(*pair, QStringLiteral("sha256")).value_or(QString()).toLatin1());
        // A SHA-256 is 32 bytes, or 64 hex digits. A missing or damaged digest has another length
        // and is stored as empty, which the index reads as not known.
        setIndexEntry(recordName, *meeting, *name, target, sha.size() == 32 ? sha : QByteArray());
        // The parked pair goes last, once the file is placed and indexed. If the program stops
        // earlier, the next call finds the pair again and may replace the copy already there,
        // since its content is the same.
        FileIO::removeFile(bin);
        FileIO::removeFile(folder + jsonName);
        log(QStringLiteral("allegato in attesa posato: ") + what);
    }
}

QStringList SyncEngine::attachmentsToRetry() const
{
    // A list that was never stored reads as empty, so callers need no separate case for it.
    return m_defaults.stringArray(kSyncAttachmentsToRetry).value_or(QStringList());
}

void SyncEngine::addAttachmentToRetry(const QString &recordName)
{
    QStringList names = attachmentsToRetry();
    // A name is listed once however often its download fails, and an unchanged list is not written
    // again.
    if (names.contains(recordName))
        return;
    names.append(recordName);
    m_defaults.set(kSyncAttachmentsToRetry, names);
}

void SyncEngine::removeAttachmentToRetry(const QString &recordName)
{
    QStringList names = attachmentsToRetry();
    // removeAll returns how many names it took out; with 0 the stored list is left as it is.
    if (names.removeAll(recordName) == 0)
        return;
    // The last name takes the key with it; attachmentsToRetry reads a missing key as an empty
    // list.
    if (names.isEmpty())
        m_defaults.remove(kSyncAttachmentsToRetry);
    else
        m_defaults.set(kSyncAttachmentsToRetry, names);
}

QCoro::Task<> SyncEngine::retryFailedDownloads()
{
    // Both lists at once: files that did not land and records whose applying failed. Names
    // added while this runs wait for the next pass.
    QStringList names = attachmentsToRetry();
    for (const QString &name : recordsToRetry()) {
        // A record can stand in both lists; it is fetched once per pass.
        if (!names.contains(name))
            names.append(name);
    }
    if (names.isEmpty() || !m_engine)
        co_return;
    log(QStringLiteral("ri-chiedo %1 allegati scesi male").arg(names.size()));
    // The coroutine can be suspended at co_await while this object is destroyed or its engine
    // replaced. The QPointer turns null in the first case, and the shared pointer keeps the engine
    // alive for the fetch in progress.
    QPointer<SyncEngine> self(this);
    const std::shared_ptr<CloudEngine> engine = m_engine;
    for (const QString &name : std::as_const(names)) {
        // One fetch at a time; its downloads live until the record is applied. The id is named:
        // GCC 12 destroys a temporary passed by value to a coroutine twice.
        const SyncRecordID id{.name = name};
        const std::expected<FetchedRecord, CloudError> fetched = co_await engine->fetchRecord(id);
        // self is tested first because m_engine is a member and must not be read once the object
        // is gone. Stopping here leaves the remaining names on their lists for another pass.
        if (!self || m_engine != engine || engine->isInvalidated())
            co_return;
        if (fetched) {
            apply(fetched->record);
            const SyncRecordName::Kind kind = SyncRecordName::kind(name);
            // Success is read from the index, because applyAttachment also reports applied for a
            // file it has just parked. Such a file has no entry yet, so its name stays on the
            // list. Audio has an index of its own, hence the choice by kind.
            const bool landed = kind == SyncRecordName::Kind::audio ? SyncAudioIndex::all().contains(name)
                                                                    : SyncAttachmentIndex::all().contains(name);
            if (landed)
                removeAttachmentToRetry(name);
            continue;
        }
        // The name may have come from either list, so it is taken off both. Other errors fall
        // through to the log and keep the name for the next pass.
        if (fetched.error().code == CloudError::unknownItem) {
            // Gone from the server: nothing is left to fetch.
            removeAttachmentToRetry(name);
            removeRecordToRetry(name);
            continue;
        }
        log(QStringLiteral("allegato ") + name + QStringLiteral(": ancora non recuperabile — ")
            + describeError(fetched.error()));
    }
    // Runs once after the whole pass rather than per record, and also when some fetches failed.
    if (m_store)
        m_store->reload();
}
