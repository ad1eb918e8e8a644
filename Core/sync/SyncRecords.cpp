/*
 * Builds the records to send from the files on disk and, once a record is confirmed, stores what
 * it carried as the base for later comparisons. record() chooses a builder by the kind of name. A
 * meeting passes through a job gathered on the calling thread, buildMeeting(), which may run on a
 * worker, and adopt(), which keeps the fingerprints and chat bytes sent. recordShadow() uses up
 * that kept state, so it belongs after the build it confirms. Attachments and audio are found in a
 * table tied to the latest scan of the folders.
 */
#include "Core/sync/SyncRecords.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PersonGroupsFile.h"
#include "Core/store/ProjectFiles.h"
#include "Core/store/ProjectNames.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/records/SyncRecordName.h"
#include "platform/crypto/Crypto.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// These are names on disk: the trash's folder name is also what decides a meeting's "trashed"
// field, by comparison with its parent folder.
const QString kNotes = QStringLiteral("notes.md");
const QString kMyNotes = QStringLiteral("mynotes.md");
const QString kMeta = QStringLiteral("meta.json");
const QString kChat = QStringLiteral("chat.json");
const QString kAudio = QStringLiteral("audio.m4a");
const QString kTrash = QStringLiteral("_Cestino");
const QString kTaccuino = QStringLiteral("_Taccuino");

// The record's assets in their fixed order: field, then file of the meeting folder.
const std::pair<QString, QString> kAssets[] = {
    {QStringLiteral("transcript"), QStringLiteral("transcript.txt")},
    {QStringLiteral("transcriptSegments"), QStringLiteral("transcript.json")},
    {QStringLiteral("transcriptFormatted"), QStringLiteral("transcript-formatted.txt")},
};

// A file that is missing or did not read gives the same empty text as an empty one. The caller has
// to learn by other means whether the folder was there at all.
QString textOf(const QString &path)
{
    const FileIO::TextRead read = FileIO::readText(path);
    return read.ok() ? read.text : QString();
}

// Newest first, equal dates in listed order.
QList<Meeting> newestFirst(QList<Meeting> meetings)
{
    std::stable_sort(meetings.begin(), meetings.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });
    return meetings;
}

// "meta.json" as a JSON object; none when missing, unreadable or not an object.
std::optional<QJsonObject> metaObject(const QString &folder)
{
    const FileIO::DataRead read = FileIO::readData(folder + QLatin1Char('/') + kMeta, FileIO::jsonLimit);
    return read.ok() ? Json::parseObject(read.data) : std::nullopt;
}

// The "meta" field: the object without "taccuino", compact, keys sorted; empty without one.
QString metaText(std::optional<QJsonObject> object)
{
    // No object gives empty text, so a meeting without a readable "meta.json" still gets a "meta"
    // field.
    if (!object)
        return {};
    // The flag travels as a record field of its own, so {"a":1,"taccuino":true} gives the text of
    // {"a":1}. Left in, a change of the flag alone would also show up as a change of "meta".
    object->remove(QStringLiteral("taccuino"));
    return QString::fromUtf8(Json::write(*object));
}

// Size and modification time identify the state of a file without reading its bytes. They are
// looked up by path, so a fingerprint describes the file at the moment of this call.
SyncRecords::Fingerprint fingerprintOf(const QString &path)
{
    return {SyncFiles::fileSize(path), SyncFiles::fileMTime(path)};
}

} // namespace

SyncRecords::SyncRecords(MeetingStore &store)
    : SyncRecords(store, Defaults::shared(), Clock::shared())
{
}

// The three objects are held by reference and have to outlive this one.
SyncRecords::SyncRecords(MeetingStore &store, Defaults &defaults, Clock &clock)
    : m_store(store)
    , m_defaults(defaults)
    , m_clock(clock)
{
}

SyncRecord SyncRecords::startingRecord(const QString &type, const QString &name)
{
    // Only the system fields were cached, so no field of an earlier send can survive.
    return startingRecord(type, name, SyncStore::current());
}

// The cached copy brings the server's change tag along. A name cached under another type or in
// another zone is not reused: the record then starts without a tag, as one the server has not
// seen.
SyncRecord SyncRecords::startingRecord(const QString &type, const QString &name, SyncStore &store)
{
    std::optional<SyncRecord> cached = SyncRecordCache::base(name, store);
    if (cached && cached->type() == type && cached->id().zone == kSyncZone)
        return std::move(*cached);
    return SyncRecord(type, name);
}

// None means that there is nothing to send under this name now: the name is malformed, its source
// is gone, or, for audio, its syncing is off. Only the meeting kind leaves the switch and goes on
// below.
std::optional<SyncRecord> SyncRecords::record(const QString &recordName)
{
    if (!SyncRecordName::checked(recordName, QStringLiteral("invio")))
        return std::nullopt;
    switch (SyncRecordName::kind(recordName)) {
    case SyncRecordName::Kind::settings:
        return settingsRecord();
    case SyncRecordName::Kind::project:
        return projectRecord(recordName);
    case SyncRecordName::Kind::attachment:
        return attachmentRecord(recordName);
    case SyncRecordName::Kind::audio:
        return audioRecord(recordName);
    case SyncRecordName::Kind::person:
        return personRecord(recordName);
    case SyncRecordName::Kind::meeting:
        break;
    }
    // A folder moved outside the application (a file manager's rename into the trash) is gone
    // from where the library last saw it: the meeting goes from where it is now, read from the
    // disk as the library reads its trash and notebook, or not at all. Never from a folder that
    // is not there, which would send its notes as empty; nor what was built ahead from one.
    std::optional<SyncRecord> made;
    QString folder;
    QString summary;
    // What was built ahead was read before this look at its folder: it needs no second one.
    bool folderSeenAfterReading = false;
    // What was built ahead serves one request: it is taken out of the table whether or not it can
    // be used, so a second request for the same name reads the files again.
    if (auto prepared = m_prepared.find(recordName); prepared != m_prepared.end()) {
        BuiltMeeting built = std::move(*prepared);
        m_prepared.erase(prepared);
        // The folder has to be there on both sides of the gap: right after its files were read,
        // and now. A folder that vanished in between sends the name down the slower path, which
        // looks for where the meeting went.
        if (built.folderWasThere && FileIO::isRealFolder(built.folder)) {
            folder = built.folder;
            summary = std::move(built.notesSummary);
            made = adopt(std::move(built));
            folderSeenAfterReading = true;
        }
    }
    if (!made) {
        // The listed meeting may point to a folder that has moved since, so its path is checked
        // before any file is read, and the trash and the notebook are searched only when that
        // check fails.
        std::optional<Meeting> meeting = meetingNamed(recordName);
        if (meeting && !FileIO::isRealFolder(meeting->folder))
            meeting = movedMeeting(recordName);
        if (!meeting)
            return std::nullopt;
        folder = meeting->folder;
        BuiltMeeting built = buildMeeting(meetingJob(*meeting));
        summary = std::move(built.notesSummary);
        made = adopt(std::move(built));
    }
    // The folder was there before the files were read, but it can vanish during the read, which
    // would leave empty texts in the record. Looking again afterwards turns that case into no
    // record.
    if (!folderSeenAfterReading && !FileIO::isRealFolder(folder)) {
        SyncEngine::log(QStringLiteral("invio di ") + recordName
            + QStringLiteral(" rimandato: la cartella si è spostata mentre la leggevo"));
        return std::nullopt;
    }
    SyncEngine::log(QStringLiteral("invio ") + recordName + QStringLiteral(" — notes[") + summary + QLatin1Char(']'));
    return made;
}

// Gives a copy, so the caller can keep it while the store's list changes.
std::optional<Meeting> SyncRecords::meetingNamed(const QString &id)
{
    if (const Meeting *listed = listedMeeting(id))
        return *listed;
    return unlistedMeeting(id);
}

std::optional<Meeting> SyncRecords::unlistedMeeting(const QString &id) const
{
    // This goes through the store's list again before the trash and the notebook, so a meeting
    // that the index of listedMeeting() failed to find is still found here.
    return findMeeting(m_store, [&](const Meeting &candidate) { return candidate.id == id; });
}

// Everything a job needs from the store and the manifest is gathered here, before any worker sees
// it. None when no list holds the id.
std::optional<SyncRecords::MeetingJob> SyncRecords::jobNamed(const QString &id, SyncStore &store)
{
    // Read where the list holds it, not copied first.
    if (const Meeting *listed = listedMeeting(id))
        return meetingJob(*listed, store);
    if (const std::optional<Meeting> elsewhere = unlistedMeeting(id))
        return meetingJob(*elsewhere, store);
    return std::nullopt;
}

// The pointer leads into the store's own list and holds until that list changes. Null means only
// that the index did not find the id; both callers then go on to unlistedMeeting().
const Meeting *SyncRecords::listedMeeting(const QString &id)
{
    // The engine asks for a batch one name at a time: a search of the whole list for each
    // would make the batch quadratic.
    const QList<Meeting> &meetings = m_store.meetings();
    // The address and length of the list's data stand for its identity: a list that was
    // reallocated or resized gets a new index, at the cost of one pass over it.
    if (m_positions.data != meetings.constData() || m_positions.size != meetings.size()) {
        m_positions = {meetings.constData(), meetings.size(), {}};
        m_positions.byID.reserve(meetings.size());
        // Running backwards lets the first of two equal ids win, as a search from the front would.
        // For the ids a, b, a the index gets a→2, then b→1, then a→0, which replaces the 2.
        for (qsizetype i = meetings.size() - 1; i >= 0; --i)
            m_positions.byID.insert(meetings.at(i).id, i);
    }
    if (const auto it = m_positions.byID.constFind(id); it != m_positions.byID.constEnd()) {
        // A list edited in place keeps its address and length, so the entry found is checked
        // against the id before it is used.
        if (meetings.at(it.value()).id == id)
            return &meetings.at(it.value());
        // No list has this length, so the next call rebuilds the index; the present call reports
        // the id as not found.
        m_positions.size = -1; // the list changed in place
    }
    return nullptr;
}

std::optional<Meeting> SyncRecords::movedMeeting(const QString &id)
{
    const QString root = Storage::recordingsDirectory() + QLatin1Char('/');
    for (const QString &folder : {kTrash, kTaccuino}) {
        // A meeting's folder bears its id, so one look at the path spares the listing of the whole
        // trash or notebook when it is not in there.
        if (!FileIO::isRealFolder(root + folder + QLatin1Char('/') + id))
            continue;
        for (const Meeting &meeting : MeetingStore::list(root + folder)) {
            if (meeting.id == id)
                return meeting;
        }
    }
    return std::nullopt;
}

QString SyncRecords::projectIDOf(const QString &folderName)
{
    // Read once for a batch, not once for each meeting of a project. A manifest written too
    // soon before its stamp was taken may change without a new stamp: it is read every time.
    const QString path = FoldersManifest::path();
    const FileStamp stamp = FileStamp::of(path);
    // Any of three things empties the cache: another manifest path, a changed stamp, or a stamp
    // too fresh when it was read. The stamp is taken before the ids are looked up, so a write that
    // comes in between shows as a new stamp at the next call.
    if (path != m_projectIDs.path || stamp != m_projectIDs.stamp || !stamp.settled(m_projectIDs.readAt))
        m_projectIDs = {path, stamp, FileStamp::fileSystemNow(), {}};
    if (const auto it = m_projectIDs.byFolder.constFind(folderName); it != m_projectIDs.byFolder.constEnd())
        return it.value();
    // A new id is written into the manifest, whose next stamp then differs.
    const QString id = MeetingStore::projectID(folderName);
    m_projectIDs.byFolder.insert(folderName, id);
    return id;
}

SyncRecords::MeetingJob SyncRecords::meetingJob(const Meeting &meeting)
{
    return meetingJob(meeting, SyncStore::current());
}

SyncRecords::MeetingJob SyncRecords::meetingJob(const Meeting &meeting, SyncStore &store)
{
    // The record is made first because its tag decides whether there is a version to build on. It
    // is moved into the job only after the tag has been read.
    SyncRecord start = startingRecord(SyncRecordType::meeting, meeting.id, store);
    // A save over a version the server holds names the texts it was merged against (hashed with
    // the files): a computer that knows a newer version merges it with those, should this one
    // have taken an older one.
    QStringList builtOn = start.system().tag.isEmpty() ? QStringList() : SyncShadow::builtOnTexts(meeting.id);
    // A meeting outside any project has no folder name and so gets no parent; for the others the
    // parent is the record name of the project, made of the prefix and the manifest's id.
    return MeetingJob{.meeting = meeting,
        .start = std::move(start),
        .parent = meeting.folderName
            ? std::optional<QString>(SyncRecordName::projectPrefix + projectIDOf(*meeting.folderName))
            : std::nullopt,
        .builtOn = std::move(builtOn)};
}

// Uses nothing but the job and the disk, no member of the object, which is what lets it run on
// several threads at once. The job is taken by value because its starting record is moved into the
// result.
SyncRecords::BuiltMeeting SyncRecords::buildMeeting(MeetingJob job)
{
    const Meeting &meeting = job.meeting;
    BuiltMeeting built{.record = std::move(job.start),
        .transcripts = {},
        .chat = std::nullopt,
        .folder = {},
        .folderWasThere = false,
        .notesSummary = {}};
    SyncRecord &record = built.record;
    // The texts are hashed here and not when the job is made, which keeps that work off the
    // calling thread when the build runs on a worker.
    if (!job.builtOn.isEmpty())
        record.system().builtOn = SyncShadow::digests(job.builtOn);
    const QString folder = meeting.folder + QLatin1Char('/');
    // One read gives the text and its time together, so a save that comes right after cannot pair
    // the old text with the new time.
    const FileIO::TextRead notes = FileIO::readText(folder + kNotes);
    record.setString(QStringLiteral("notes"), notes.ok() ? notes.text : QString());
    built.notesSummary = SyncEngine::checkedSummary(notes.ok() ? notes.text : QString());
    record.setString(QStringLiteral("mynotes"), textOf(folder + kMyNotes));
    // The time of the bytes read, from the same open file; a note that did not read is dated
    // by its path.
    const std::optional<QDateTime> edited = notes.ok()
        ? std::optional(QDateTime::fromMSecsSinceEpoch(notes.mtimeNs / 1'000'000, Qt::UTC))
        : SyncFiles::modified(folder + kNotes);
    // A date that is not known leaves the field out of the record, rather than sending a made-up
    // time that a reader could take for a real edit.
    if (edited)
        record.setDate(QStringLiteral("notesEditedAt"), *edited);
    else
        record.remove(QStringLiteral("notesEditedAt"));
    record.setString(QStringLiteral("title"), meeting.title);
    record.setDate(QStringLiteral("startedAt"), meeting.date);
    if (meeting.duration)
        record.setDouble(QStringLiteral("duration"), *meeting.duration);
    else
        record.remove(QStringLiteral("duration"));

    // "meta.json" read once for the three fields that come from it.
    const std::optional<QJsonObject> meta = metaObject(meeting.folder);
    // Seconds since the epoch, as a number that may have a fraction: 1700000000.5 becomes
    // 1700000000500 milliseconds.
    const std::optional<double> dateOverride
        = meta ? Json::number(*meta, QStringLiteral("dateOverride")) : std::nullopt;
    // The conversion to a 64-bit integer is defined only for values that fit. Below 1e14 seconds
    // the product stays under 1e17, far from the limit of about 9.2e18; infinities and NaN are
    // turned away first.
    if (dateOverride && std::isfinite(*dateOverride) && std::abs(*dateOverride) < 1e14)
        record.setDate(QStringLiteral("dateOverride"),
            QDateTime::fromMSecsSinceEpoch(qint64(*dateOverride * 1000.0), Qt::UTC));
    else
        record.remove(QStringLiteral("dateOverride"));
    // Being in the trash is a matter of place, not of a stored flag: a folder "…/_Cestino/x" gives
    // 1, and the same folder moved elsewhere gives 0 at the next build.
    record.setInt(QStringLiteral("trashed"), QFileInfo(meeting.folder).dir().dirName() == kTrash ? 1 : 0);
    // The comparison with true makes a missing or non-boolean entry count as 0, as a missing
    // "meta.json" does.
    record.setInt(QStringLiteral("taccuino"), meta && Json::boolean(*meta, QStringLiteral("taccuino")) == true ? 1 : 0);
    record.setString(QStringLiteral("meta"), metaText(meta));

    // Each transcript as it was when built: its confirmation marks that state as synchronised.
    for (const auto &[field, file] : kAssets) {
        // The asset holds the path and not the bytes. The fingerprint beside it is what
        // rememberTranscripts() later writes into the index, so that a transcript changed after
        // this point no longer matches its entry.
        if (SyncFiles::isRegularFile(folder + file)) {
            record.setAsset(field, SyncAsset{.path = folder + file});
            built.transcripts.insert(file, fingerprintOf(folder + file));
        } else {
            record.remove(field);
        }
    }
    if (SyncFiles::isRegularFile(folder + kChat)) {
        // Unlike the transcripts, the chat is read here, since its bytes become the merge base
        // once the record is confirmed. If the read fails, the asset still goes in, without a
        // digest, and no bytes are kept, so the confirmation leaves the old base in place.
        SyncAsset chat{.path = folder + kChat};
        const FileIO::DataRead bytes = FileIO::readData(chat.path);
        if (bytes.ok()) {
            chat.sha256 = Crypto::sha256(bytes.data);
            built.chat = SentChat{bytes.data, chat.sha256};
        }
        record.setAsset(QStringLiteral("chat"), chat);
    } else {
        record.remove(QStringLiteral("chat"));
    }
    record.setParent(job.parent);
    // Read after the files: a folder gone meanwhile gave empty texts.
    built.folder = meeting.folder;
    built.folderWasThere = FileIO::isRealFolder(meeting.folder);
    return built;
}

// Files away what the confirmation will need, under the record's name, replacing what an earlier
// build left there. It changes members and so belongs on the thread that owns them, after any
// worker has finished.
SyncRecord SyncRecords::adopt(BuiltMeeting built)
{
    // A reference into the record, so the record has to be moved out last, after the final use of
    // the name.
    const QString &id = built.record.name();
    m_sentTranscripts.insert(id, std::move(built.transcripts));
    // A build without chat bytes also removes those of the build before it, which must not serve
    // as the base for this one.
    if (built.chat)
        m_sentChat.insert(id, std::move(*built.chat));
    else
        m_sentChat.remove(id);
    return std::move(built.record);
}

// Builds at once from the meeting given, without what was built ahead and without the checks on
// the folder that record() makes.
SyncRecord SyncRecords::makeRecord(const Meeting &meeting)
{
    return adopt(buildMeeting(meetingJob(meeting)));
}

// Returns when all the builds have ended, so the calls to record() that follow find the meetings
// ready. Other kinds of names are passed over and built when they are asked for.
void SyncRecords::prepare(const QStringList &recordNames)
{
    // What was built ahead for these names stays; the rest of it goes.
    const QSet<QString> wanted(recordNames.begin(), recordNames.end());
    // erase() gives the next iterator, so the loop steps forward by itself only when an entry
    // stays.
    for (auto it = m_prepared.begin(); it != m_prepared.end();)
        it = wanted.contains(it.key()) ? std::next(it) : m_prepared.erase(it);
    std::vector<MeetingJob> jobs;
    jobs.reserve(size_t(recordNames.size()));
    SyncStore &store = SyncStore::current();
    for (const QString &name : recordNames) {
        if (SyncRecordName::kind(name) != SyncRecordName::Kind::meeting || !SyncRecordName::isValid(name)
            || m_prepared.contains(name))
            continue;
        if (std::optional<MeetingJob> job = jobNamed(name, store))
            jobs.push_back(std::move(*job));
    }
    // A single meeting gains nothing from the thread pool and is built in place.
    if (jobs.size() < 2) {
        for (MeetingJob &job : jobs) {
            // The id first: the arguments' order of evaluation is not fixed.
            const QString id = job.meeting.id;
            m_prepared.insert(id, buildMeeting(std::move(job)));
        }
        return;
    }
    // Only files are read on the workers; what the engine keeps of them is taken on this thread.
    std::vector<std::optional<BuiltMeeting>> built(jobs.size());
    // The workers map over indices, so three jobs give 0, 1, 2. Each index touches only its own
    // job and its own slot of the result, which is why no lock is needed and the vectors must not
    // be resized meanwhile.
    QList<qsizetype> order(qsizetype(jobs.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // The call blocks until the last index is done; the lambda may therefore refer to locals of
    // this function.
    QtConcurrent::blockingMap(order, [&](qsizetype i) { built[size_t(i)] = buildMeeting(std::move(jobs[size_t(i)])); });
    for (std::optional<BuiltMeeting> &one : built) {
        if (one)
            m_prepared.insert(one->record.name(), std::move(*one));
    }
}

// Starts the same builds without waiting for them; collectAhead() brings the results in.
void SyncRecords::prepareAhead(const QStringList &recordNames)
{
    // One round at a time: a round still running, or finished but not collected, turns this call
    // into nothing. collectAhead() and dropPrepared() make room by putting an empty future in its
    // place.
    if (m_ahead.isValid())
        return;
    QList<MeetingJob> jobs;
    SyncStore &store = SyncStore::current();
    for (const QString &name : recordNames) {
        if (SyncRecordName::kind(name) != SyncRecordName::Kind::meeting || !SyncRecordName::isValid(name)
            || m_prepared.contains(name))
            continue;
        if (std::optional<MeetingJob> job = jobNamed(name, store))
            jobs.append(std::move(*job));
    }
    // The jobs are moved into the running map, which owns them from here on. The store and the
    // manifest were consulted above, on this thread.
    if (!jobs.isEmpty())
        m_ahead = QtConcurrent::mapped(std::move(jobs), &SyncRecords::buildMeeting);
}

QCoro::Task<> SyncRecords::collectAhead()
{
    if (!m_ahead.isValid())
        co_return;
    // The future, the round and the sign of life are copied into the coroutine before it suspends,
    // because during the wait the members may change or the whole object may go.
    const QFuture<BuiltMeeting> ahead = m_ahead;
    const quint64 round = m_aheadRound;
    const std::weak_ptr<const int> life = m_life;
    co_await ahead;
    // Gone meanwhile, or a send that began meanwhile dropped it.
    if (life.expired() || m_aheadRound != round)
        co_return;
    // Emptied before the results are stored, so that the next prepareAhead() can start. An entry
    // already prepared under the same name is replaced.
    m_ahead = QFuture<BuiltMeeting>();
    for (const BuiltMeeting &built : ahead.results())
        m_prepared.insert(built.record.name(), built);
}

void SyncRecords::dropPrepared()
{
    // Letting go of the future does not stop workers that already run. The new round number is
    // what makes a collectAhead() that is still waiting throw their results away.
    m_prepared.clear();
    m_ahead = QFuture<BuiltMeeting>();
    ++m_aheadRound;
}

std::optional<SyncRecord> SyncRecords::projectRecord(const QString &recordName)
{
    // The name is resolved in two steps: from the id to the manifest's key, then from the key to
    // the folder whose name gives that key. An id whose folder is no longer listed ends in no
    // record, although the manifest still holds the id.
    const QString id = recordName.mid(SyncRecordName::projectPrefix.size());
    const FoldersManifest manifest = FoldersManifest::read();
    QString key;
    for (auto it = manifest.ids.constBegin(); it != manifest.ids.constEnd(); ++it) {
        if (it.value() == id) {
            key = it.key();
            break;
        }
    }
    if (key.isEmpty())
        return std::nullopt;
    // The manifest files ids under a derived key, so the folder's name has to go through the same
    // function before the two can be compared.
    const auto named = std::find_if(manifest.folders.begin(), manifest.folders.end(), [&](const QString &folder) {
        return ProjectNames::key(folder) == key;
    });
    if (named == manifest.folders.end())
        return std::nullopt;
    const QString name = *named;

    SyncRecord record = startingRecord(SyncRecordType::project, recordName);
    record.setString(QStringLiteral("name"), name);
    if (const auto color = manifest.colors.constFind(name); color != manifest.colors.constEnd())
        record.setString(QStringLiteral("colorHex"), color.value());
    else
        record.remove(QStringLiteral("colorHex"));
    // The position in the manifest's list is the project's place in the order: in A, B, C the
    // project C gets 2.
    record.setInt(QStringLiteral("sortIndex"), std::max<qsizetype>(manifest.folders.indexOf(name), 0));

    const ProjectFiles::Dictionary dictionary = ProjectFiles::readDictionary();
    if (const auto terms = dictionary.constFind(name); terms != dictionary.constEnd())
        record.setString(QStringLiteral("dictionary"), SyncBases::termsJson(terms.value()));
    else
        record.remove(QStringLiteral("dictionary"));
    const ProjectFiles::Syntheses syntheses = ProjectFiles::readSyntheses();
    if (const auto synthesis = syntheses.constFind(name); synthesis != syntheses.constEnd()) {
        // The signature and the text go out together in one field, so they cannot arrive from two
        // different versions.
        const QJsonObject object{{QStringLiteral("sig"), synthesis->sig}, {QStringLiteral("text"), synthesis->text}};
        record.setString(QStringLiteral("synthesis"), QString::fromUtf8(Json::write(object)));
    } else {
        record.remove(QStringLiteral("synthesis"));
    }
    return record;
}

std::optional<SyncRecord> SyncRecords::personRecord(const QString &recordName)
{
    const FileIO::DataRead read
        = FileIO::readData(Storage::recordingsDirectory() + QStringLiteral("/_people.json"), FileIO::jsonLimit);
    // A file that did not read counts as having no groups, which ends in no record rather than in
    // one with an empty list of aliases.
    const PersonGroupsFile::Groups groups = read.ok() ? PersonGroupsFile::parse(read.data) : PersonGroupsFile::Groups();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        // The record name is derived from the canonical name and is not turned back into it; the
        // name of each group is derived in turn until one fits. A renamed group therefore has
        // another record name.
        if (SyncRecordName::personPrefix + MeetingStore::stableProjectID(it.key()) != recordName)
            continue;
        SyncRecord record = startingRecord(SyncRecordType::person, recordName);
        record.setString(QStringLiteral("canonical"), it.key());
        record.setString(QStringLiteral("aliases"), SyncBases::termsJson(it.value()));
        return record;
    }
    return std::nullopt;
}

SyncRecord SyncRecords::settingsRecord()
{
    SyncRecord record = startingRecord(SyncRecordType::settings, SyncRecordName::settings);
    record.setString(QStringLiteral("profile"), SyncSettings::encode(SyncSettings::readProfile(m_defaults)));
    record.setString(QStringLiteral("theme"), SyncSettings::encode(SyncSettings::readTheme(m_defaults)));
    record.setString(QStringLiteral("prefs"), SyncSettings::encode(SyncSettings::readPrefs(m_defaults)));
    // Without a recorded time of editing the settings are dated now, so the field is present in
    // every settings record.
    record.setDate(QStringLiteral("editedAt"),
        m_defaults.date(QStringLiteral("syncSettingsEditedAt")).value_or(m_clock.now()));
    SyncEngine::log(QStringLiteral("invio impostazioni (profilo, alias, tema, preferenze)"));
    return record;
}

std::optional<SyncRecord> SyncRecords::attachmentRecord(const QString &recordName)
{
    // Looked up, never searched for: a name that even a table made again does not know is gone.
    const auto find = [&]() -> std::optional<FoundAttachment> {
        const Lookups &table = lookups();
        const auto it = table.attachments.constFind(recordName);
        // The table tells where the file was at the last listing, so the disk is asked again: a
        // file deleted since counts as not found and leads to the second look.
        if (it == table.attachments.constEnd() || !SyncFiles::isRegularFile(it->path))
            return std::nullopt;
        return *it;
    };
    // A first miss may only mean that the file is newer than the table. The retry runs only when
    // lookAgain() really listed the folders again; otherwise the same table would give the same
    // answer.
    std::optional<FoundAttachment> looked = find();
    if (!looked && lookAgain())
        looked = find();
    if (!looked)
        return std::nullopt;
    const FoundAttachment found = *looked;
    const QString name = QFileInfo(found.path).fileName();
    SyncRecord record = startingRecord(SyncRecordType::attachment, recordName);
    record.setString(QStringLiteral("meeting"), found.meeting);
    record.setString(QStringLiteral("name"), name);
    record.setAsset(QStringLiteral("file"), SyncAsset{.path = found.path});
    record.setParent(found.meeting);
    const Fingerprint sent = fingerprintOf(found.path);
    // Kept until rememberAttachment() takes it. It records the file as it was when the record was
    // built, so a later change to the file still differs from the index.
    m_sentAttachment.insert(recordName, sent);
    SyncEngine::log(QStringLiteral("invio allegato ") + found.meeting + QLatin1Char('/') + name + QStringLiteral(" (")
        + QString::number(sent.size) + QStringLiteral(" byte)"));
    return record;
}

std::optional<SyncRecord> SyncRecords::audioRecord(const QString &recordName)
{
    if (!SyncEngine::syncsAudio(m_defaults))
        return std::nullopt;
    // The table gives an owner for a meeting whether or not it has audio, so the file itself is
    // checked further down.
    const std::optional<QString> meeting = audioOwner(recordName);
    if (!meeting)
        return std::nullopt;
    const std::optional<QString> folder = SyncEngine::existingDir(*meeting);
    if (!folder)
        return std::nullopt;
    const QString path = *folder + QLatin1Char('/') + kAudio;
    if (!SyncFiles::isRegularFile(path))
        return std::nullopt;
    SyncRecord record = startingRecord(SyncRecordType::audio, recordName);
    record.setString(QStringLiteral("meeting"), *meeting);
    record.setString(QStringLiteral("name"), kAudio);
    record.setAsset(QStringLiteral("file"), SyncAsset{.path = path});
    record.setParent(*meeting);
    const Fingerprint sent = fingerprintOf(path);
    // Kept for rememberAudio(), as attachmentRecord() does for its files.
    m_sentAudio.insert(recordName, sent);
    SyncEngine::log(QStringLiteral("invio audio ") + *meeting + QStringLiteral(" (") + QString::number(sent.size)
        + QStringLiteral(" byte)"));
    return record;
}

// The same text that the "meta" field of a record carries, for comparing a folder with what was
// sent.
QString SyncRecords::metaJSON(const QString &folder)
{
    return metaText(metaObject(folder));
}

// Gathers the project's present state in the form of a base, so that the two can be compared field
// by field. Of the synthesis only the signature is taken; without one the field keeps its default.
ProjectBase SyncRecords::localProject(const QString &id, const QString &name, const FoldersManifest &manifest)
{
    Q_UNUSED(id)
    ProjectBase local{.name = name};
    if (const auto color = manifest.colors.constFind(name); color != manifest.colors.constEnd())
        local.color = color.value();
    local.dictionary = ProjectFiles::readDictionary().value(name);
    const ProjectFiles::Syntheses syntheses = ProjectFiles::readSyntheses();
    if (const auto synthesis = syntheses.constFind(name); synthesis != syntheses.constEnd())
        local.synthesisSig = synthesis->sig;
    return local;
}

std::optional<Meeting> SyncRecords::findMeeting(const MeetingStore &store,
    const std::function<bool(const Meeting &)> &matches)
{
    // The store's list first, without copying it; the trash and the notebook are read afresh.
    const QList<Meeting> &meetings = store.meetings();
    // The result is a copy: for the trash and the notebook the lists are temporary and end with
    // this call.
    if (const auto it = std::find_if(meetings.begin(), meetings.end(), matches); it != meetings.end())
        return *it;
    const QString root = Storage::recordingsDirectory() + QLatin1Char('/');
    for (const QString &folder : {kTrash, kTaccuino}) {
        // Sorted, so that the newest wins when several meetings match; the trash is asked before
        // the notebook.
        const QList<Meeting> listed = newestFirst(MeetingStore::list(root + folder));
        if (const auto it = std::find_if(listed.begin(), listed.end(), matches); it != listed.end())
            return *it;
    }
    return std::nullopt;
}

// The order matters to those who take the first match: library, trash, notebook, the last two
// newest first.
QList<Meeting> SyncRecords::meetingList(const MeetingStore &store)
{
    const QString root = Storage::recordingsDirectory() + QLatin1Char('/');
    QList<Meeting> meetings = store.meetings();
    meetings += newestFirst(MeetingStore::list(root + kTrash));
    meetings += newestFirst(MeetingStore::list(root + kTaccuino));
    return meetings;
}

QStringList SyncRecords::knownMeetingIDs(const MeetingStore &store)
{
    QStringList ids;
    for (const Meeting &meeting : meetingList(store))
        ids.append(meeting.id);
    return ids;
}

std::optional<SyncRecords::FoundAttachment> SyncRecords::findAttachment(const QString &recordName)
{
    // The table first; one that is not made yet, or lacks the name, leaves the search.
    if (m_lookups && m_lookupsOf == m_scanned) {
        const auto it = m_lookups->attachments.constFind(recordName);
        if (it != m_lookups->attachments.constEnd() && SyncFiles::isRegularFile(it->path))
            return *it;
    }
    // This walks all the meetings and their folders, and unlike attachmentRecord() leaves both the
    // table and the one extra listing untouched.
    for (const Meeting &meeting : meetingList(m_store)) {
        for (const QString &path : MeetingStore::attachments(meeting)) {
            const QString name = QFileInfo(path).fileName();
            if (SyncAttachmentID::recordName(meeting.id, name) == recordName && SyncFiles::isRegularFile(path))
                return FoundAttachment{meeting.id, path};
        }
    }
    return std::nullopt;
}

void SyncRecords::setScanned(Scanned scanned)
{
    // The table is not rebuilt here: its source no longer equals the scan, which lookups() and
    // prepareLookups() notice. The new scan also brings back the right to one extra listing.
    m_scanned = std::move(scanned);
    m_lookedAgain = false;
}

// Runs on a worker as well, so it takes the library's list and the root as arguments and uses no
// member.
SyncRecords::Scanned SyncRecords::scanNow(const QList<Meeting> &library, const QString &root)
{
    auto meetings = std::make_shared<QList<ScannedMeeting>>();
    const auto add = [&](const QList<Meeting> &list) {
        for (const Meeting &meeting : list) {
            // The record names are appended in the order of the paths, so that index i means the
            // same file in both lists; makeLookups() relies on it.
            ScannedMeeting seen{.meeting = meeting.id, .paths = MeetingStore::attachments(meeting), .recordNames = {}};
            for (const QString &path : std::as_const(seen.paths))
                seen.recordNames.append(SyncAttachmentID::recordName(meeting.id, QFileInfo(path).fileName()));
            meetings->append(std::move(seen));
        }
    };
    add(library);
    add(newestFirst(MeetingStore::list(root + QLatin1Char('/') + kTrash)));
    add(newestFirst(MeetingStore::list(root + QLatin1Char('/') + kTaccuino)));
    return meetings;
}

std::shared_ptr<const SyncRecords::Lookups> SyncRecords::makeLookups(const Scanned &scanned)
{
    auto table = std::make_shared<Lookups>();
    // No scan gives an empty table rather than a null pointer, so callers can look names up in it
    // directly.
    if (!scanned)
        return table;
    qsizetype attachments = 0;
    for (const ScannedMeeting &meeting : *scanned)
        attachments += meeting.paths.size();
    table->attachments.reserve(attachments);
    table->audio.reserve(scanned->size());
    // The first meeting of a name wins, as the lists go: the library, then the trash and the
    // notebook.
    for (const ScannedMeeting &meeting : *scanned) {
        for (qsizetype i = 0; i < meeting.paths.size() && i < meeting.recordNames.size(); ++i) {
            // insert() alone would replace an earlier entry and let the last meeting win.
            if (!table->attachments.contains(meeting.recordNames.at(i)))
                table->attachments.insert(meeting.recordNames.at(i),
                    FoundAttachment{meeting.meeting, meeting.paths.at(i)});
        }
        // Entered for every meeting without a look at the disk; audioRecord() finds out whether
        // there is a file.
        const QString audio = SyncAudioID::recordName(meeting.meeting);
        if (!table->audio.contains(audio))
            table->audio.insert(audio, meeting.meeting);
    }
    return table;
}

// Does the slow part of lookups() and lookAgain() ahead of a batch, so that the record builders
// find the table ready. The names are taken by value because a reference could dangle once the
// coroutine suspends.
QCoro::Task<> SyncRecords::prepareLookups(QStringList recordNames)
{
    if (m_scanned && !(m_lookups && m_lookupsOf == m_scanned)) {
        // The shared pointer keeps the scan alive for the worker and later serves to tell whether
        // setScanned() replaced it during the wait.
        const Scanned from = m_scanned;
        const std::weak_ptr<const int> life = m_life;
        QFuture<std::shared_ptr<const Lookups>> making = QtConcurrent::run(&SyncRecords::makeLookups, from);
        std::shared_ptr<const Lookups> made = co_await making;
        // Gone meanwhile, or a scan that came meanwhile makes its own.
        if (life.expired() || m_scanned != from)
            co_return;
        m_lookups = std::move(made);
        m_lookupsOf = from;
    }
    // A name the table lacks (made here since the scan): the folders are listed again, once,
    // off this thread.
    const auto lacking = [&](const QString &name) {
        switch (SyncRecordName::kind(name)) {
        case SyncRecordName::Kind::attachment:
            return !m_lookups || !m_lookups->attachments.contains(name);
        case SyncRecordName::Kind::audio:
            return !m_lookups || !m_lookups->audio.contains(name);
        default:
            return false;
        }
    };
    if (!m_scanned || m_lookedAgain || std::none_of(recordNames.begin(), recordNames.end(), lacking))
        co_return;
    // A second snapshot is needed, since time may have passed in the wait above; it guards this
    // wait in the same way.
    const Scanned before = m_scanned;
    const std::weak_ptr<const int> life = m_life;
    // Named first: GCC 12 destroys a temporary of a co_await expression twice.
    const QList<Meeting> meetings = m_store.meetings();
    const QString root = Storage::recordingsDirectory();
    QFuture<Scanned> scan = QtConcurrent::run(&SyncRecords::scanNow, meetings, root);
    const Scanned now = co_await scan;
    // A scan that came in meanwhile is kept, and this listing is dropped; otherwise the older
    // result would overwrite the newer one.
    if (life.expired() || m_scanned != before)
        co_return;
    m_scanned = now;
    m_lookups = makeLookups(now);
    m_lookupsOf = now;
    // Set even when the name is still lacking, so a name that is truly gone does not cause a new
    // listing with every batch. setScanned() clears it.
    m_lookedAgain = true;
}

// The reference leads into the table held by the member, and any call that replaces the table ends
// its use. Copy what is needed before calling lookAgain() or this function again.
const SyncRecords::Lookups &SyncRecords::lookups()
{
    // Before the first scan the folders are listed at every call, as they are at that moment.
    if (!m_scanned) {
        m_lookups = makeLookups(scanNow(m_store.meetings(), Storage::recordingsDirectory()));
        // This table belongs to no scan. With its source cleared it cannot pass for current once a
        // first scan is set.
        m_lookupsOf.reset();
        return *m_lookups;
    }
    if (!m_lookups || m_lookupsOf != m_scanned) {
        m_lookups = makeLookups(m_scanned);
        m_lookupsOf = m_scanned;
    }
    return *m_lookups;
}

bool SyncRecords::lookAgain()
{
    // Before the first scan lookups() lists the folders at each call anyway, so another look would
    // find nothing new. After it, one extra listing is allowed, and false tells the caller not to
    // retry.
    if (!m_scanned || m_lookedAgain)
        return false;
    m_scanned = scanNow(m_store.meetings(), Storage::recordingsDirectory());
    m_lookups = makeLookups(m_scanned);
    m_lookupsOf = m_scanned;
    m_lookedAgain = true;
    return true;
}

std::optional<QString> SyncRecords::audioOwner(const QString &recordName)
{
    // The first pass uses the table as it is; the second runs only after lookAgain() has renewed
    // it. A name unknown to both has no owner.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Lookups &table = lookups();
        if (const auto it = table.audio.constFind(recordName); it != table.audio.constEnd())
            return *it;
        if (attempt == 0 && !lookAgain())
            break;
    }
    return std::nullopt;
}

void SyncRecords::setOrderInFlight(QSet<QString> names, QStringList order)
{
    // The order is held back until all the projects named here are confirmed. With none to wait
    // for there is nothing to hold, and an order left from before is dropped.
    m_orderInFlight = std::move(names);
    if (m_orderInFlight.isEmpty())
        m_orderSent.reset();
    else
        m_orderSent = std::move(order);
}

// The counterpart of record(), to be called with the record as confirmed: it moves the base
// forward to what was sent. Called earlier, it would make a change that never arrived look
// synchronised.
void SyncRecords::recordShadow(const SyncRecord &record)
{
    if (!SyncRecordName::checked(record.name(), QStringLiteral("conferma")))
        return;
    // The cached copy gives the next record of this name its starting tag, whatever the kind.
    SyncRecordCache::remember(record);
    const QString &type = record.type();
    if (type == SyncRecordType::meeting) {
        rememberMeeting(record);
    } else if (type == SyncRecordType::project) {
        SyncBases::rememberProjectBase(record);
        const QString id = record.name().mid(SyncRecordName::projectPrefix.size());
        MeetingStore::clearProjectRenamed(id);
        MeetingStore::clearProjectColored(id);
        // With p1 and p2 in flight, the confirmation of p1 leaves p2 and writes nothing; that of
        // p2 empties the set and makes the order sent the new base. Should one fail to arrive, the
        // old base stays.
        m_orderInFlight.remove(record.name());
        if (m_orderInFlight.isEmpty() && m_orderSent) {
            SyncBases::rememberOrderBase(*m_orderSent);
            m_orderSent.reset();
        }
    } else if (type == SyncRecordType::person) {
        SyncBases::rememberPersonBase(record);
    } else if (type == SyncRecordType::attachment) {
        rememberAttachment(record);
    } else if (type == SyncRecordType::audio) {
        rememberAudio(record);
    } else if (type == SyncRecordType::settings) {
        SyncShadow::record(SyncBases::settingsSnapshot(record), SyncShadow::metaOwner, SyncRecordName::settings);
    }
}

void SyncRecords::rememberMeeting(const SyncRecord &record)
{
    const QString &owner = record.name();
    if (SyncRecordName::kind(owner) != SyncRecordName::Kind::meeting)
        return;
    // Fields that are absent are stored as empty text, and the flags as "1" or "0", where anything
    // but the integer 1 counts as "0".
    SyncStore::MeetingBases bases{.notes = record.string(QStringLiteral("notes")).value_or(QString()),
        .mynotes = record.string(QStringLiteral("mynotes")).value_or(QString()),
        .chat = std::nullopt,
        .meta = record.string(QStringLiteral("meta")).value_or(QString()),
        .trashed = record.integer(QStringLiteral("trashed")) == 1 ? QStringLiteral("1") : QStringLiteral("0"),
        .taccuino = record.integer(QStringLiteral("taccuino")) == 1 ? QStringLiteral("1") : QStringLiteral("0")};
    // The chat base is the bytes this record carried. Without them (built before a restart, or
    // rebuilt since) the base stays, so the next scan sends the chat again.
    const std::optional<SyncAsset> chat = record.asset(QStringLiteral("chat"));
    // Three cases: a record without a chat sets an empty base; one whose digest equals that of the
    // bytes kept takes those bytes; any other leaves the field unset. The digest matters because
    // the kept bytes may come from a later build than the record being confirmed.
    if (!chat) {
        bases.chat = QString();
    } else if (const auto sent = m_sentChat.constFind(owner);
               sent != m_sentChat.constEnd() && !chat->sha256.isEmpty() && sent->sha256 == chat->sha256) {
        bases.chat = FileIO::decodeUtf8(sent->bytes).value_or(QString());
        // The bytes are released once used; a repeated confirmation then leaves the chat's base as
        // it is.
        m_sentChat.erase(sent);
    }
    SyncShadow::recordMeeting(owner, bases);
    rememberTranscripts(record);
}

void SyncRecords::rememberTranscripts(const SyncRecord &record)
{
    // Built before a restart: the state that was sent is not known, so the entries stay.
    const auto sent = m_sentTranscripts.constFind(record.name());
    if (sent == m_sentTranscripts.constEnd())
        return;
    // Starts from the entries already there, so that a file about which nothing is known keeps its
    // own.
    SyncTranscriptIndex::Files files = SyncTranscriptIndex::filesOf(record.name());
    for (const auto &[field, file] : kAssets) {
        const std::optional<SyncAsset> asset = record.asset(field);
        const auto built = sent->constFind(file);
        // An asset with a known fingerprint gets a new entry, and a transcript the record does not
        // carry loses its entry. An asset without a fingerprint, a file that was not there at the
        // build, is left alone.
        if (asset && built != sent->constEnd())
            files.insert(file,
                SyncTranscriptIndex::Entry{.size = built->size, .mtime = built->mtime, .sha256 = asset->sha256});
        else if (!asset)
            files.remove(file);
    }
    // Erased only after the loop, which still reads through this iterator.
    m_sentTranscripts.erase(sent);
    SyncTranscriptIndex::setFiles(record.name(), files);
}

void SyncRecords::rememberAttachment(const SyncRecord &record)
{
    const std::optional<QString> meeting = record.string(QStringLiteral("meeting"));
    const std::optional<QString> name = record.string(QStringLiteral("name"));
    if (!meeting || !name)
        return;
    // Both values come out of the record and name a place on disk, so their form is checked before
    // they enter the index.
    if (!SyncRecordName::isMeetingID(*meeting) || !SyncRecordName::isFileName(*name)) {
        SyncEngine::log(QStringLiteral("⚠️ allegato ") + record.name()
            + QStringLiteral(": riunione o nome non validi, non lo indicizzo"));
        return;
    }
    // take() also removes the fingerprint, so it serves one confirmation. When none was kept, as
    // after a restart, the entry gets a default-constructed one.
    const Fingerprint sent = m_sentAttachment.take(record.name());
    // The digest of the bytes uploaded, taken while they were read for the server.
    const std::optional<SyncAsset> file = record.asset(QStringLiteral("file"));
    SyncAttachmentIndex::set(record.name(),
        SyncAttachmentIndex::Entry{.meeting = *meeting,
            .name = *name,
            .size = sent.size,
            .mtime = sent.mtime,
            .sha256 = file ? file->sha256 : QByteArray()});
}

void SyncRecords::rememberAudio(const SyncRecord &record)
{
    const std::optional<QString> meeting = record.string(QStringLiteral("meeting"));
    if (!meeting)
        return;
    if (!SyncRecordName::isMeetingID(*meeting)) {
        SyncEngine::log(QStringLiteral("⚠️ audio ") + record.name()
            + QStringLiteral(": riunione non valida, non lo indicizzo"));
        return;
    }
    // As for attachments, the size and time are those seen when the record was built, not those of
    // the file now.
    const Fingerprint sent = m_sentAudio.take(record.name());
    const std::optional<SyncAsset> file = record.asset(QStringLiteral("file"));
    SyncAudioIndex::set(record.name(),
        SyncAudioIndex::Entry{.meeting = *meeting,
            .size = sent.size,
            .mtime = sent.mtime,
            .sha256 = file ? file->sha256 : QByteArray()});
    // Called last, when the index already knows this audio as sent, and only if a callback was
    // set.
    if (m_releaseAudio)
        m_releaseAudio(*meeting);
}
