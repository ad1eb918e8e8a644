/*
 * Reads and changes what is kept beside a meeting, mostly in its meta.json. Changes take one of
 * two ways. Flags, template, detail, duration and progress are written at once and the result is
 * returned; date, title and project go through writeMeeting, which changes the library in memory
 * first and posts the file write to m_writer. On that second way success only means that the
 * change was taken on, and a failed write is reported later by a notice. The readers of single
 * values open the file on each call.
 */
#include "Core/store/MeetingStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/store/AudioFileLength.h"
#include "Core/store/MeetingAudio.h"
#include "Core/store/MeetingFolder.h"
#include "Core/store/MetaFile.h"
#include "platform/crypto/Crypto.h"

#include <QFile>

#include <cmath>
#include <functional>

namespace {

const QString kSummaryTruncated = QStringLiteral("summaryTruncated");
const QString kAudioHeld = QStringLiteral("audioHeld");
const QString kFormatDone = QStringLiteral("formatDone");
const QString kFormatTotal = QStringLiteral("formatTotal");
const QString kFormatRawLen = QStringLiteral("formatRawLen");

// A change with nothing to do is done; a damaged file (kept) or a failed write is not.
StoreResult change(const QString &folder, const std::function<bool(QJsonObject &)> &edit)
{
    // When update gives false the two flags tell why. Neither set: the edit never ran, for the
    // file could not be read. Only read set: the edit found nothing to change. Both set: the
    // change was made in memory but not saved.
    bool read = false;
    bool changed = false;
    if (MetaFile::update(folder, [&](QJsonObject &meta) {
            read = true;
            changed = edit(meta);
            return changed;
        }))
        return {};
    if (read && !changed)
        return {};
    return std::unexpected(StoreError::notSaved());
}

// Keys stored only as true: set, or removed, never written false.
StoreResult setOrRemove(const QString &folder, const QString &key, bool value)
{
    return change(folder, [&](QJsonObject &meta) {
        const std::optional<bool> current = Json::boolean(meta, key);
        // With the key absent, false needs no write and true inserts it. With true stored, true
        // needs no write and false removes the key. A stored false asked to be false is left as it
        // is.
        if (current ? *current == value : !value)
            return false;
        if (value)
            meta.insert(key, true);
        else
            meta.remove(key);
        return true;
    });
}

// Always counts as a change, so the file is written even when the value is the same.
StoreResult setKey(const QString &folder, const QString &key, const QJsonValue &value)
{
    return change(folder, [&](QJsonObject &meta) {
        meta.insert(key, value);
        return true;
    });
}

StoreResult removeKeys(const QString &folder, const QStringList &keys)
{
    return change(folder, [&](QJsonObject &meta) {
        bool changed = false;
        for (const QString &key : keys) {
            // Looked up before the removal, since afterwards the key is gone either way. One key
            // found is enough for a write; with none found the file is left alone.
            changed = changed || meta.contains(key);
            meta.remove(key);
        }
        return changed;
    });
}

} // namespace

// True also when the edit had nothing to do, so writeMeeting does not take an unchanged project
// for a failed write.
bool MeetingStore::metaChange(const QString &folder, const std::function<bool(QJsonObject &)> &edit)
{
    return change(folder, edit).has_value();
}

bool MeetingStore::writeMeta(const QString &folder, const QJsonObject &object)
{
    return MetaFile::write(folder, object);
}

StoreResult MeetingStore::setSummaryTruncated(bool truncated, const QString &folder)
{
    return setOrRemove(folder, kSummaryTruncated, truncated);
}

StoreResult MeetingStore::setAudioHeld(bool held, const QString &folder)
{
    return setOrRemove(folder, kAudioHeld, held);
}

std::optional<double> MeetingStore::wavDuration(const QString &file)
{
    if (!QFile::exists(file))
        return std::nullopt;
    const std::optional<AudioFileLength::Length> length = AudioFileLength::read(file);
    // A rate of zero is refused here, before the division below. 480000 frames at 48000 a second
    // give 10 seconds.
    if (!length || !(length->sampleRate > 0))
        return std::nullopt;
    return double(length->frames) / length->sampleRate;
}

QString MeetingStore::contentHash(const QString &text)
{
    // Taken over the UTF-8 bytes and written as hex. Stored hashes are compared with this text, so
    // another encoding or form would make published meetings look stale.
    return QString::fromLatin1(Crypto::sha256(text.toUtf8()).toHex());
}

StoreResult MeetingStore::setDate(const Meeting &meeting, const QDateTime &date)
{
    // Milliseconds stay as a fraction: 1718000000500 becomes 1718000000.5. The shown date is made
    // from this same number, so that the row and the file agree.
    const double seconds = double(date.toMSecsSinceEpoch()) / 1000.0;
    writeMeeting(
        meeting,
        [seconds](Meeting &shown) { shown.date = MeetingFolder::dateFromUnixSeconds(seconds); },
        [seconds](QJsonObject &meta) {
            meta.insert(QStringLiteral("dateOverride"), seconds);
            return true;
        },
        StoreError{.kind = StoreError::Kind::notSaved,
            .title = tr("Norvane · Data non salvata"),
            .body = tr("Non sono riuscito a salvare la nuova data della riunione (disco pieno o cartella non "
                       "scrivibile): resta quella di prima.")},
        true); // decisions carry the meeting's date
    return {};
}

StoreResult MeetingStore::rename(const Meeting &meeting, const QString &title)
{
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(title);
    // A title of nothing but spaces is refused before the list or the file is touched.
    if (trimmed.isEmpty())
        return std::unexpected(StoreError::refused());
    writeMeeting(
        meeting,
        [trimmed](Meeting &shown) { shown.title = trimmed; },
        [trimmed](QJsonObject &meta) {
            meta.insert(QStringLiteral("title"), trimmed);
            return true;
        },
        StoreError{.kind = StoreError::Kind::notSaved,
            .title = tr("Norvane · Titolo non salvato"),
            .body = tr("Non sono riuscito a salvare il nuovo titolo (disco pieno o cartella non scrivibile).")});
    return {};
}

StoreResult MeetingStore::assign(const Meeting &meeting, const std::optional<QString> &project)
{
    // An empty project means no project, so an empty name is never stored.
    const std::optional<QString> named = project && !project->isEmpty() ? project : std::nullopt;
    writeMeeting(
        meeting,
        [named](Meeting &shown) { shown.folderName = named; },
        [named](QJsonObject &meta) {
            const QString key = QStringLiteral("folder");
            // Decided on the file as it is when the write runs, not on the row shown: the same
            // project again, or none where none is stored, leaves the file unwritten.
            if (named ? meta.value(key) == QJsonValue(*named) : !meta.contains(key))
                return false;
            if (named)
                meta.insert(key, *named);
            else
                meta.remove(key);
            return true;
        },
        StoreError{.kind = StoreError::Kind::notSaved,
            .title = tr("Norvane · Progetto non cambiato"),
            .body = tr("Non sono riuscito a spostare la riunione in un altro progetto (disco pieno o cartella non "
                       "scrivibile): resta dov'era.")});
    return {};
}

void MeetingStore::writeMeeting(const Meeting &meeting,
    const std::function<void(Meeting &)> &shown,
    std::function<bool(QJsonObject &)> file,
    const StoreError &failure,
    bool decisions)
{
    // Copied first: the meeting may be a row of the list this publication replaces.
    const QString id = meeting.id;
    // These copies are also what the posted write and its completion use, when the meeting passed
    // in may no longer exist.
    const QString folder = meeting.folder;
    const QDateTime listed = meeting.date;
    const QString root = Storage::recordingsDirectory();
    const bool batched = m_batchDepth > 0;
    // Has to come before the edit. Its answer is needed when the edit finds no such meeting:
    // m_meetings is then taken from the library again if copies were released.
    const bool shared = releaseMeetingCopies();
    const std::optional<MeetingLibrary::Reread> edited = m_library.edit(root, id, listed, shown);
    if (!edited) {
        // Not a meeting of the library as loaded: the file is written, then the library read.
        if (shared)
            m_meetings = m_library.meetings();
    } else if (batched) {
        // Shown together when the batch ends.
        m_meetings = m_library.meetings();
        // The order lists each meeting once, at its first edit, while the map keeps its latest
        // state. Edits to A, B and A again leave the order A, B with A as last changed.
        if (!m_batchEdits.meetings.contains(id))
            m_batchEdits.order.append(id);
        m_batchEdits.meetings.insert(id, edited->meeting);
        // The flags only ever go up within a batch: one moved meeting, or one edit that touches
        // decisions, counts for the whole of it.
        m_batchEdits.reordered = m_batchEdits.reordered || edited->moved;
        m_batchEdits.decisions = m_batchEdits.decisions || decisions;
    } else {
        publishEditedRows({edited->meeting}, edited->moved, decisions, true);
    }
    // With no row edited in memory, nothing shows the change yet: the row has to be read again
    // even after a write that went well.
    const bool reread = !edited;
    // The first function writes the file, the second hears whether it was saved. After a good
    // write of an edited row there is nothing left to do, for the list already shows the new
    // value.
    m_writer.post([folder, file = std::move(file)] { return metaChange(folder, file); },
        [this, id, failure, decisions, reread](bool saved) {
            // The setter returned long before this, so the notice is the only way the failure
            // reaches the user; the error it gives back has no one to go to.
            if (!saved)
                (void)StoreError::shown(failure.title, failure.body);
            // What the disk holds now: the old values after a failure.
            if ((!saved || reread) && !m_readingAfterWrites)
                rowRewritten(id, decisions);
        });
}

StoreResult MeetingStore::createFolder(const QString &name)
{
    return withNotice(m_projects.createFolder(name),
        tr("Norvane · Progetto non creato"),
        tr("Non sono riuscito a creare il progetto (disco pieno o cartella non scrivibile)."));
}

StoreResult MeetingStore::setFolderColor(const QString &name, const std::optional<QString> &color)
{
    return withNotice(m_projects.setFolderColor(name, color),
        tr("Norvane · Colore non salvato"),
        tr("Non sono riuscito a salvare il colore del progetto (disco pieno o cartella non scrivibile)."));
}

StoreResult MeetingStore::mergePerson(const QString &name, const QString &into)
{
    return withNotice(m_people.merge(name, into),
        tr("Norvane · Nomi non uniti"),
        tr("Non sono riuscito a salvare l'unione dei nomi (disco pieno o cartella non scrivibile)."));
}

// Zero, negative values and NaN all fail the first comparison. Whatever is refused leaves the
// stored duration as it was.
bool MeetingStore::setDuration(double seconds, const QString &folder)
{
    // Infinity would be written as null over the earlier value.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return false;
    return setKey(folder, QStringLiteral("duration"), seconds).has_value();
}

std::optional<double> MeetingStore::duration(const Meeting &meeting)
{
    // A stored length of zero or less counts as unknown, and the audio file is measured instead.
    // The measured value is returned but not stored here.
    if (meeting.duration && *meeting.duration > 0)
        return meeting.duration;
    const std::optional<QString> audio = MeetingAudio::playable(meeting.folder);
    if (!audio)
        return std::nullopt;
    return wavDuration(*audio);
}

QString MeetingStore::templateID(const Meeting &meeting) const
{
    if (std::optional<QString> chosen = Json::string(MetaFile::read(meeting.folder), QStringLiteral("template")))
        return *chosen;
    // The default is asked for at each call, so a meeting without a choice of its own follows the
    // current setting.
    return m_templateID();
}

StoreResult MeetingStore::setTemplate(const QString &templateID, const Meeting &meeting)
{
    return setKey(meeting.folder, QStringLiteral("template"), templateID);
}

SummaryDetail MeetingStore::detail(const Meeting &meeting) const
{
    const std::optional<QString> raw = Json::string(MetaFile::read(meeting.folder), QStringLiteral("detail"));
    if (!raw)
        return m_detail();
    // A missing key and an unknown one differ: without a value the current default applies, while
    // a value that fromRaw does not know gives standard, whatever the default is.
    return SummaryDetails::fromRaw(*raw).value_or(SummaryDetail::standard);
}

StoreResult MeetingStore::setDetail(SummaryDetail detail, const Meeting &meeting)
{
    return setKey(meeting.folder, QStringLiteral("detail"), SummaryDetails::rawValue(detail));
}

std::optional<MeetingStore::FormattedProgress> MeetingStore::formattedProgress(const Meeting &meeting)
{
    const QJsonObject meta = MetaFile::read(meeting.folder);
    const std::optional<qint64> done = Json::integer(meta, kFormatDone);
    const std::optional<qint64> total = Json::integer(meta, kFormatTotal);
    const std::optional<qint64> rawLen = Json::integer(meta, kFormatRawLen);
    // Progress exists only while work is left and all three numbers are there: 3 of 8 is returned,
    // 8 of 8 gives none, as does a file with one key missing.
    if (!done || !total || !rawLen || *done >= *total)
        return std::nullopt;
    return FormattedProgress{*done, *total, *rawLen};
}

bool MeetingStore::saveFormattedProgress(
    const QString &text, qint64 done, qint64 total, qint64 rawLen, const Meeting &meeting)
{
    // The text goes first: if it cannot be saved the old numbers stay, and they never run ahead of
    // the text on disk. The result speaks for the text alone.
    if (!saveFormattedTranscript(text, meeting))
        return false;
    MetaFile::update(meeting.folder, [&](QJsonObject &meta) {
        meta.insert(kFormatDone, done);
        meta.insert(kFormatTotal, total);
        meta.insert(kFormatRawLen, rawLen);
        return true;
    });
    return true;
}

// Removes the three numbers in one write and leaves the formatted text itself in place.
StoreResult MeetingStore::clearFormattedProgress(const Meeting &meeting)
{
    return removeKeys(meeting.folder, {kFormatDone, kFormatTotal, kFormatRawLen});
}

bool MeetingStore::saveFormattedTranscript(const QString &text, const Meeting &meeting)
{
    return FileIO::writeText(meeting.folder + QStringLiteral("/transcript-formatted.txt"), text).has_value();
}

bool MeetingStore::summaryTruncated(const Meeting &meeting)
{
    // A missing key reads as false, which is why setOrRemove can drop it instead of writing false.
    return Json::boolean(MetaFile::read(meeting.folder), kSummaryTruncated).value_or(false);
}

bool MeetingStore::audioHeldElsewhere(const Meeting &meeting)
{
    return Json::boolean(MetaFile::read(meeting.folder), kAudioHeld).value_or(false);
}

StoreResult MeetingStore::clearPublished(const Meeting &meeting)
{
    // All five keys go in one write, so that no part of a publication is left behind by itself.
    // The reload follows whether or not that worked, and the result returned is that of the
    // removal.
    StoreResult removed = removeKeys(meeting.folder,
        {QStringLiteral("publishedId"),
            QStringLiteral("publishedURL"),
            QStringLiteral("publishedKey"),
            QStringLiteral("publishedHash"),
            QStringLiteral("publishedTranscript")});
    reload();
    return removed;
}

bool MeetingStore::publishedIsStale(const Meeting &meeting, const QString &currentMarkdown)
{
    if (!meeting.publishedId)
        return false;
    const std::optional<QString> hash = Json::string(MetaFile::read(meeting.folder), QStringLiteral("publishedHash"));
    // Without a stored hash there is nothing to compare with, and the meeting does not count as
    // stale. The text passed in must be made the same way as the one that was hashed, for a single
    // differing character changes the hash.
    return hash && contentHash(currentMarkdown) != *hash;
}
