#include "Core/store/MeetingLibrary.h"

#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/store/KeptText.h"
#include "Core/store/ListEdits.h"
#include "Core/store/ReadingPool.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <dirent.h>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace {

// A name that is not UTF-8 has no path the library could use: such a folder is skipped,
// with one line per name and process.
void logNameNotUtf8(const QByteArray &path)
{
    static QMutex mutex;
    static QSet<QByteArray> logged;
    const QMutexLocker locker(&mutex);
    if (logged.contains(path))
        return;
    logged.insert(path);
    Log::line(Log::Area::norvane,
        QStringLiteral("cartella con un nome non UTF-8 ignorata: %1").arg(QString::fromUtf8(path)));
}

// The meeting folders of a directory in listing order (names only): one pass of readdir,
// which also names the entries that are not UTF-8.
QStringList meetingNames(const QString &directory)
{
    QStringList names;
    const QByteArray encoded = QFile::encodeName(directory);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const std::optional<QString> name = FileIO::decodeUtf8(raw);
        if (!name) {
            logNameNotUtf8(encoded + '/' + raw);
            continue;
        }
        if (MeetingFolder::isStoreEntry(*name))
            continue;
        // A link is never a meeting folder, whatever it points to.
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {
            };
            const QByteArray path = encoded + '/' + raw;
            isDir = ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isDir)
            names.append(*name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

const QList<Meeting> &MeetingLibrary::load(const QString &root)
{
    if (root != m_root) {
        clear();
        m_root = root;
    }
    const QStringList names = meetingNames(root);
    // Paths as the directory listing builds them.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';

    // Taken before the stamps: a file written after this moment is never trusted as unchanged.
    const qint64 readAt = FileStamp::fileSystemNow();
    const QList<MeetingFolder::Stamps> stamps = ReadingPool::blockingMapped(names,
        [&prefix](const QString &name) { return MeetingFolder::stamps(prefix + name); });

    QList<qsizetype> stale;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto found = m_entries.constFind(names[i]);
        if (found == m_entries.cend() || found->staleFor(stamps[i]))
            stale.append(i);
    }
    // A folder that disappeared between the listing and its stamp is read as a full read
    // would: the reader finds nothing and the meeting keeps its name's date.
    m_lastRead.clear();
    for (const qsizetype i : std::as_const(stale))
        m_lastRead.insert(names[i]);
    struct Read {
        Meeting meeting;
    };
    QList<Read> read = ReadingPool::blockingMapped(stale, [&](qsizetype i) {
        Meeting meeting = MeetingFolder::read(prefix + names[i], names[i]);
        MeetingFolder::fillFallbackTitle(meeting);
        return Read{std::move(meeting)};
    });
    for (qsizetype k = 0; k < stale.size(); ++k) {
        const qsizetype i = stale[k];
        Read &one = read[k];
        KeptText::keep(one.meeting, names[i]);
        m_entries.insert(names[i], Entry::of(stamps[i], readAt));
    }

    if (stale.isEmpty() && names == m_listing)
        return m_sorted;

    if (m_entries.size() > names.size()) {
        const QSet<QString> listed(names.cbegin(), names.cend());
        m_entries.removeIf([&listed](const auto &entry) { return !listed.contains(entry.key()); });
    }
    // The meetings just read, and the others as the last load left them.
    QList<qsizetype> readOf(names.size(), -1);
    for (qsizetype k = 0; k < stale.size(); ++k)
        readOf[stale[k]] = k;
    QHash<QString, qsizetype> before;
    if (stale.size() < names.size()) {
        before.reserve(m_sorted.size());
        for (qsizetype i = 0; i < m_sorted.size(); ++i)
            before.insert(m_sorted[i].id, i);
    }
    QList<Meeting> meetings;
    meetings.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (readOf[i] >= 0) {
            meetings.append(std::move(read[readOf[i]].meeting));
        } else if (const auto at = before.constFind(names[i]); at != before.cend()) {
            meetings.append(m_sorted.at(*at));
        } else {
            Meeting meeting = MeetingFolder::read(prefix + names[i], names[i]);
            MeetingFolder::fillFallbackTitle(meeting);
            meetings.append(std::move(meeting));
        }
    }
    before = {};
    read = {};
    sortNewestFirst(meetings);
    m_listing = names;
    m_sorted = std::move(meetings);
    return m_sorted;
}

std::function<bool()> MeetingLibrary::changeLook(const QString &root) const
{
    // Copies of implicitly shared lists: taking them costs nothing on this thread.
    return [root, loaded = m_root, entries = m_entries, listing = m_listing]() {
        if (root != loaded)
            return true;
        const QStringList names = meetingNames(root);
        if (names != listing)
            return true;
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        const QList<MeetingFolder::Stamps> stamps = ReadingPool::blockingMapped(names,
            [&prefix](const QString &name) { return MeetingFolder::stamps(prefix + name); });
        for (qsizetype i = 0; i < names.size(); ++i) {
            const auto found = entries.constFind(names[i]);
            if (found == entries.cend() || found->staleFor(stamps[i]))
                return true;
        }
        return false;
    };
}

QStringList MeetingLibrary::meetingNames(const QString &directory)
{
    return ::meetingNames(directory);
}

bool MeetingLibrary::forget(const QString &meetingID)
{
    if (m_entries.remove(meetingID) == 0)
        return false;
    m_listing.removeOne(meetingID);
    const auto at = std::find_if(m_sorted.cbegin(), m_sorted.cend(), [&meetingID](const Meeting &meeting) {
        return meeting.id == meetingID;
    });
    if (at != m_sorted.cend())
        ListEdits::removeAt(m_sorted, at - m_sorted.cbegin(), 1);
    m_lastRead.clear();
    return true;
}

std::optional<Meeting> MeetingLibrary::adopt(const QString &root, const QString &name)
{
    if (root != m_root || m_root.isEmpty() || m_entries.contains(name) || MeetingFolder::isStoreEntry(name))
        return std::nullopt;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    const QString folder = prefix + name;
    if (!FileIO::isRealFolder(folder))
        return std::nullopt;
    const qint64 readAt = FileStamp::fileSystemNow();
    const MeetingFolder::Stamps stamps = MeetingFolder::stamps(folder);
    Meeting meeting = MeetingFolder::read(folder, name);
    MeetingFolder::fillFallbackTitle(meeting);
    m_entries.insert(name, Entry::of(stamps, readAt));
    m_listing.append(name);
    ListEdits::insertAt(m_sorted, sortedPlace(meeting), 1, meeting);
    m_lastRead = {name};
    return meeting;
}

std::optional<MeetingLibrary::Reread> MeetingLibrary::reread(const QString &root, const QString &name)
{
    const auto entry = m_entries.find(name);
    if (root != m_root || m_root.isEmpty() || entry == m_entries.end())
        return std::nullopt;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    const QString folder = prefix + name;
    if (!FileIO::isRealFolder(folder))
        return std::nullopt;
    const std::optional<qsizetype> oldPlace = placeOf(name, {});
    if (!oldPlace)
        return std::nullopt;
    const qint64 readAt = FileStamp::fileSystemNow();
    const MeetingFolder::Stamps stamps = MeetingFolder::stamps(folder);
    Meeting meeting = MeetingFolder::read(folder, name);
    MeetingFolder::fillFallbackTitle(meeting);
    *entry = Entry::of(stamps, readAt);
    m_lastRead = {name};
    return putAt(*oldPlace, std::move(meeting));
}

std::optional<MeetingLibrary::Reread> MeetingLibrary::edit(
    const QString &root, const QString &name, const QDateTime &listedDate, const std::function<void(Meeting &)> &change)
{
    const auto entry = m_entries.find(name);
    if (root != m_root || m_root.isEmpty() || entry == m_entries.end())
        return std::nullopt;
    const std::optional<qsizetype> oldPlace = placeOf(name, listedDate);
    if (!oldPlace)
        return std::nullopt;
    Meeting meeting = m_sorted.at(*oldPlace);
    change(meeting);
    // Its files are being written: the next load reads the folder again, whatever its stamps.
    entry->settled = false;
    m_lastRead = {name};
    return putAt(*oldPlace, std::move(meeting));
}

bool MeetingLibrary::respell(const QHash<QString, QString> &projects, const QList<qsizetype> &places)
{
    if (m_root.isEmpty())
        return false;
    const auto apply = [&](Meeting &meeting) {
        const auto found = projects.constFind(meeting.id);
        if (found == projects.cend())
            return false;
        meeting.folderName = found.value().isEmpty() ? std::nullopt : std::optional<QString>(found.value());
        // Its files are being written: the next load reads the folder again.
        if (const auto entry = m_entries.find(meeting.id); entry != m_entries.end())
            entry->settled = false;
        return true;
    };
    qsizetype found = 0;
    for (const qsizetype place : places)
        if (place >= 0 && place < m_sorted.size() && apply(m_sorted[place]))
            ++found;
    // Places that do not say where every one stands (a list published since): all are looked at.
    if (found < projects.size())
        for (Meeting &meeting : m_sorted)
            apply(meeting);
    return true;
}

std::optional<qsizetype> MeetingLibrary::placeOf(const QString &name, const QDateTime &date) const
{
    // The list is newest first: the meetings of that date stand together, found by halving.
    if (date.isValid()) {
        const qint64 instant = Dates::epochMSecs(date);
        auto at = std::partition_point(m_sorted.cbegin(), m_sorted.cend(), [instant](const Meeting &other) {
            return Dates::epochMSecs(other.date) > instant;
        });
        for (; at != m_sorted.cend() && Dates::epochMSecs(at->date) == instant; ++at)
            if (at->id == name)
                return at - m_sorted.cbegin();
    }
    // A date that is not the one listed (a caller's older copy): looked for in the whole list.
    const auto at = std::find_if(m_sorted.cbegin(), m_sorted.cend(), [&name](const Meeting &meeting) {
        return meeting.id == name;
    });
    if (at == m_sorted.cend())
        return std::nullopt;
    return at - m_sorted.cbegin();
}

MeetingLibrary::Reread MeetingLibrary::putAt(qsizetype oldPlace, Meeting meeting)
{
    if (meeting.date == m_sorted.at(oldPlace).date) {
        m_sorted[oldPlace] = meeting;
        return Reread{std::move(meeting), false};
    }
    // Where a sort of the listing would put it: after every meeting of a later or equal date,
    // found in the list as it is (the meeting itself still at its old place, by its old date).
    const qint64 instant = Dates::epochMSecs(meeting.date);
    qsizetype place = std::partition_point(m_sorted.cbegin(), m_sorted.cend(), [instant](const Meeting &other) {
        return Dates::epochMSecs(other.date) >= instant;
    }) - m_sorted.cbegin();
    if (place > oldPlace)
        --place; // its own old place goes
    // Equal dates keep the listing's order: before those of its date listed after it.
    const auto neighbour = [&](qsizetype at) { return at < oldPlace ? at : at + 1; };
    if (place > 0 && m_sorted.at(neighbour(place - 1)).date == meeting.date) {
        const qsizetype listed = m_listing.indexOf(meeting.id);
        while (place > 0 && m_sorted.at(neighbour(place - 1)).date == meeting.date && listed >= 0
            && m_listing.indexOf(m_sorted.at(neighbour(place - 1)).id) > listed)
            --place;
    }
    // Moved by turning the span between its two places: only the meetings in between shift.
    m_sorted[oldPlace] = meeting;
    Meeting *data = m_sorted.data();
    if (place < oldPlace)
        std::rotate(data + place, data + oldPlace, data + oldPlace + 1);
    else if (place > oldPlace)
        std::rotate(data + oldPlace, data + oldPlace + 1, data + place + 1);
    return Reread{std::move(meeting), place != oldPlace};
}

// The first place whose meeting is older than `meeting`: after every meeting of the same date.
// The list is newest first, so the place is found by halving, each step one time-zone lookup.
qsizetype MeetingLibrary::sortedPlace(const Meeting &meeting) const
{
    const qint64 instant = Dates::epochMSecs(meeting.date);
    const auto later = std::partition_point(m_sorted.cbegin(), m_sorted.cend(), [instant](const Meeting &other) {
        return Dates::epochMSecs(other.date) >= instant;
    });
    return later - m_sorted.cbegin();
}

void MeetingLibrary::clear()
{
    m_root.clear();
    m_entries.clear();
    m_listing.clear();
    m_sorted.clear();
    m_lastRead.clear();
}

MeetingLibrary::Entry MeetingLibrary::Entry::of(const MeetingFolder::Stamps &stamps, qint64 readAt)
{
    return Entry{.digest = digestOf(stamps),
        .notes = stamps.notes,
        .myNotes = stamps.myNotes,
        .transcriptSeconds = stamps.transcript.seconds(),
        .settled = stamps.settled(readAt)};
}

quint64 MeetingLibrary::Entry::digestOf(const MeetingFolder::Stamps &stamps)
{
    return qHashMulti(size_t(0x9e3779b97f4a7c15ULL),
        stamps.folder,
        stamps.meta,
        stamps.notes,
        stamps.myNotes,
        stamps.transcript);
}

std::optional<MeetingFolder::NoteStamps> MeetingLibrary::noteStamps(const QString &meetingID) const
{
    const auto found = m_entries.constFind(meetingID);
    if (found == m_entries.cend())
        return std::nullopt;
    return MeetingFolder::NoteStamps{found->notes, found->myNotes};
}

std::optional<MeetingLibrary::FingerprintTimes> MeetingLibrary::fingerprintTimes(const QString &meetingID) const
{
    const auto found = m_entries.constFind(meetingID);
    if (found == m_entries.cend())
        return std::nullopt;
    return FingerprintTimes{found->notes.seconds(), found->myNotes.seconds(), found->transcriptSeconds};
}

QList<Meeting> MeetingLibrary::list(const QString &directory)
{
    // The folders are read side by side; the listing order is kept.
    const QString prefix = directory.endsWith(u'/') ? directory : directory + u'/';
    QList<Meeting> meetings = ReadingPool::blockingMapped(::meetingNames(directory), [&prefix](const QString &name) {
        Meeting meeting = MeetingFolder::read(prefix + name, name);
        MeetingFolder::fillFallbackTitle(meeting);
        return meeting;
    });
    return meetings;
}

// Qt compares two local times of different daylight-saving status by converting both to UTC,
// a time-zone lookup each, at every comparison: such pairs compare instants converted once per
// meeting instead. Every other pair is compared as before, so the order is the same.
void MeetingLibrary::sortNewestFirst(QList<Meeting> &meetings)
{
    const QList<Meeting> &read = meetings;
    std::vector<std::optional<qint64>> instants(read.size());
    const auto instant = [&](qsizetype i) {
        if (!instants[i])
            instants[i] = Dates::epochMSecs(read[i].date);
        return *instants[i];
    };
    std::vector<qsizetype> order(read.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QDateTime &x = read[a].date;
        const QDateTime &y = read[b].date;
        const bool sameOffset = x.timeSpec() == y.timeSpec()
            && (x.timeSpec() != Qt::LocalTime || x.isDaylightTime() == y.isDaylightTime());
        return sameOffset ? x > y : instant(a) > instant(b);
    });
    QList<Meeting> sorted;
    sorted.reserve(meetings.size());
    for (const qsizetype i : order)
        sorted.append(std::move(meetings[i]));
    meetings = std::move(sorted);
}

QString MeetingLibrary::fingerprint(const Meeting &meeting, const MeetingFolder::Stamps &stamps)
{
    return fingerprint(meeting.title, meeting.folderName, FingerprintTimes::of(stamps));
}

QString MeetingLibrary::fingerprint(
    const QString &title, const std::optional<QString> &folderName, const FingerprintTimes &times)
{
    const auto time = [](double seconds) { return Json::number(seconds, true); };
    return title + u'|' + folderName.value_or(QString()) + u'|' + QStringLiteral("notes.md:") + time(times.notes) + u'|'
        + QStringLiteral("mynotes.md:") + time(times.myNotes) + u'|' + QStringLiteral("transcript.txt:")
        + time(times.transcript);
}
