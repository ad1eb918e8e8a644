/*
 * Makes folders for new meetings, finds the meetings of a calendar event and lists recordings that
 * were left without a transcript. A recording first takes a free meeting among those of its event;
 * otherwise a folder is made, filled and picked up by a reload of the library, so the published
 * list follows the disk. Event lookups compare reduced keys, and fall back from one occurrence to
 * its series on the same day. The scan for broken-off recordings gets its root and ignored names
 * as arguments, so that the same function serves the calling thread and the pool.
 */
#include "Core/store/MeetingStore.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MeetingAudio.h"
#include "Core/store/MetaFile.h"
#include "Core/store/RecordingGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

const QString kIgnoredInterrupted = SettingsKeys::ignoredInterrupted.name();

// A file whose text cannot be had counts the same as an empty one.
bool nonEmptyFile(const QString &file)
{
    const std::optional<QString> text = FileIO::textOrNone(file);
    return text && !text->isEmpty();
}

QSet<QString> ignoredNames()
{
    QSet<QString> names;
    if (const std::optional<QVariantList> stored = Defaults::shared().array(kIgnoredInterrupted))
        for (const QVariant &value : *stored)
            if (value.typeId() == QMetaType::QString)
                names.insert(value.toString());
    return names;
}

// The local day of an occurrence start such as "1718000000"; none when the text is no number.
std::optional<QDate> occurrenceDay(const QString &seconds)
{
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    if (!ok || !std::isfinite(value) || seconds.trimmed() != seconds || std::abs(value) > 1e14)
        return std::nullopt;
    // 1718000000 is 06:13:20 UTC on 10 June 2024: the 10th in Rome, still the 9th in a zone seven
    // hours behind UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(value * 1000.0))).toLocalTime().date();
}

} // namespace

std::expected<Meeting, StoreError> MeetingStore::newDraft(
    const QString &title, const std::optional<QString> &eventId, const std::optional<QString> &meetingURL)
{
    // Each failure leaves through here: the cause is logged and the library read again before the
    // error is returned, so the published list matches what is on disk.
    const auto fail = [this](const QString &why) -> std::expected<Meeting, StoreError> {
        Log::line(Log::Area::norvane, QStringLiteral("nuova riunione non creata: ") + why);
        reload();
        // The system's own words go to the log; the user gets a sentence.
        return std::unexpected(StoreError::shown(tr("Norvane · Riunione non creata"),
            tr("Non sono riuscito a creare la cartella della riunione (archivio non raggiungibile, disco pieno o "
               "cartella "
               "non scrivibile).")));
    };
    if (!Storage::libraryAvailable())
        return fail(QStringLiteral("cartella delle registrazioni non disponibile"));
    const QString root = Storage::recordingsDirectory();
    QDateTime now = m_clock();
    const QString name = LibraryFolders::freeMeetingName(now);
    const QString folder = root + QLatin1Char('/') + name;
    // errno has to be read before another call overwrites it: nothing may come between makeFolder
    // and this use.
    if (!LibraryFolders::makeFolder(folder))
        return fail(QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));

    const QString trimmedTitle = TextKit::trimWhitespaceAndNewlines(title);
    QJsonObject meta;
    if (!trimmedTitle.isEmpty())
        meta.insert(QStringLiteral("title"), trimmedTitle);
    if (eventId)
        meta.insert(QStringLiteral("eventId"), *eventId);
    if (meetingURL && !meetingURL->isEmpty())
        meta.insert(QStringLiteral("meetingURL"), *meetingURL);
    // The empty notes file is always written, while meta.json is written only when there is a
    // title, an event or a link to keep.
    const std::expected<void, QString> notes = FileIO::writeData(folder + QStringLiteral("/mynotes.md"), QByteArray());
    if (!notes || (!meta.isEmpty() && !writeMeta(folder, meta))) {
        // A meeting without its title or event would not be found again for the event.
        (void)FileIO::removeTreeUnder(root, name);
        return fail(notes ? QStringLiteral("meta.json non scritto in %1").arg(folder) : notes.error());
    }

    reload();
    // The folder's name serves as the meeting's id, which is how the new one is found in the list
    // just read.
    for (const Meeting &meeting : std::as_const(m_meetings))
        if (meeting.id == name)
            return meeting;

    // The folder exists but the reload did not list it: the caller still gets a usable meeting,
    // built from the same values that were written.
    Meeting fallback;
    fallback.id = name;
    fallback.folder = folder;
    fallback.date = now;
    fallback.title = trimmedTitle.isEmpty() ? MeetingStore::title(folder, now) : trimmedTitle;
    fallback.eventId = eventId;
    fallback.meetingURL = meetingURL;
    return fallback;
}

// Recording again for the same event reuses a meeting that RecordingGuard finds free, and a new
// folder is made only when there is none. Without an event id a new one is always made.
std::expected<Meeting, StoreError> MeetingStore::draftForRecording(
    const QString &title, const std::optional<QString> &eventId, const std::optional<QString> &meetingURL)
{
    if (eventId && !eventId->isEmpty()) {
        const QList<Meeting> ofEvent = meetings(*eventId);
        QStringList folders;
        for (const Meeting &meeting : ofEvent)
            folders.append(meeting.folder);
        if (const std::optional<QString> free = RecordingGuard::firstFree(folders))
            for (const Meeting &meeting : ofEvent)
                if (meeting.folder == *free)
                    return meeting;
    }
    return newDraft(title, eventId, meetingURL);
}

// Drops what stands before the first colon: "a:b:c" gives "b:c". A colon at the very end leaves
// nothing to keep, so "abc:" comes back whole. Null and empty both give none.
std::optional<QString> MeetingStore::eventKey(const std::optional<QString> &identifier)
{
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    const qsizetype colon = identifier->indexOf(QLatin1Char(':'));
    if (colon >= 0 && colon + 1 < identifier->size())
        return identifier->mid(colon + 1);
    return identifier;
}

QList<Meeting> MeetingStore::meetings(const QString &forEvent) const
{
    QList<Meeting> found;
    const std::optional<QString> key = eventKey(forEvent);
    // This return matters: two empty optionals compare equal, so without it an empty id would
    // match every meeting that has no event.
    if (!key)
        return found;
    for (const Meeting &meeting : m_meetings)
        if (eventKey(meeting.eventId) == key)
            found.append(meeting);
    if (!found.isEmpty())
        return found;

    // No exact match: "X#1718000000" is now tried as the series "X" on the local day of that
    // start. This finds meetings stored under the bare series id. The last # is the one that
    // counts, so an earlier one stays in the series.
    const qsizetype hash = key->lastIndexOf(QLatin1Char('#'));
    if (hash < 0)
        return found;
    const std::optional<QDate> day = occurrenceDay(key->mid(hash + 1));
    if (!day)
        return found;
    const QString series = key->left(hash);
    for (const Meeting &meeting : m_meetings)
        if (meeting.eventId && !meeting.eventId->isEmpty() && eventKey(meeting.eventId) == series
            && meeting.date.toLocalTime().date() == *day)
            found.append(meeting);
    return found;
}

// Audio is not required: a transcript or notes with some text in them are enough, as when the
// audio is gone.
bool MeetingStore::hasRecording(const Meeting &meeting)
{
    return MeetingAudio::hasAudio(meeting.folder) || nonEmptyFile(meeting.folder + QStringLiteral("/transcript.txt"))
        || nonEmptyFile(meeting.folder + QStringLiteral("/notes.md"));
}

bool MeetingStore::hasBrief(const Meeting &meeting)
{
    const std::optional<QString> mine = FileIO::textOrNone(meeting.folder + QStringLiteral("/mynotes.md"));
    // The heading alone marks a brief, so whatever writes one has to keep this exact text.
    return mine && mine->contains(u"## Brief pre-meeting");
}

namespace {

QStringList scanInterrupted(const QString &root, const QSet<QString> &ignored)
{
    QStringList sessions;
    // Without the Subdirectories flag only the direct children of the root are visited. Plain
    // files come through too and are dropped below.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString location = it.next();
        const QString name = it.fileName();
        if (name.startsWith(u'_') || name.startsWith(u'.') || ignored.contains(name))
            continue;
        // isDir follows links, so a link to a folder has to be turned away by a test of its own.
        const QFileInfo info = it.fileInfo();
        if (!info.isDir() || info.isSymLink())
            continue;
        const auto has = [&](const char16_t *file) {
            return QFile::exists(location + QLatin1Char('/') + QString::fromUtf16(file));
        };
        // A transcription that failed left its reason there: no recording a crash broke off.
        if ((has(u"system.wav") || has(u"mic.wav") || has(u"mixed_16k.wav")) && !has(u"transcript.txt")
            && !has(u"transcription-failure.json"))
            sessions.append(location);
    }
    return sessions;
}

} // namespace

QStringList MeetingStore::interruptedSessions()
{
    return scanInterrupted(Storage::recordingsDirectory(), ignoredNames());
}

// The settings and the root are read on the calling thread; only the walk over the folders goes to
// the pool.
QFuture<QStringList> MeetingStore::interruptedSessionsOffThread()
{
    return QtConcurrent::run(scanInterrupted, Storage::recordingsDirectory(), ignoredNames());
}

// Adds to the names already stored and removes none. Only the last part of each path is kept, so a
// path must not end with a slash, which would give an empty name.
void MeetingStore::ignoreInterrupted(const QStringList &folders)
{
    QSet<QString> ignored = ignoredNames();
    for (const QString &folder : folders)
        ignored.insert(QFileInfo(folder).fileName());
    QStringList names(ignored.cbegin(), ignored.cend());
    // A set has no fixed order: sorting stores the same names as the same list each time.
    names.sort();
    Defaults::shared().set(kIgnoredInterrupted, names);
}
