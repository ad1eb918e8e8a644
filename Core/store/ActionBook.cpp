#include "Core/store/ActionBook.h"

#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/store/ActionLine.h"
#include "Core/store/KeptText.h"
#include "Core/store/MeetingFolder.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace {

// The repeats a meeting's actions are checked against: an action whose key (the meeting, the
// cleaned text in lower case) was met with the same due date is a repeat. Dates are compared
// as instants, no date counting as the instant 0. A key text holding the date's seconds would
// cost a time-zone lookup for every dated action; local times of one daylight-saving status
// compare without one.
class SeenActions
{
public:
    // True the first time the key is met with this due date.
    bool insert(const QString &key, const std::optional<QDateTime> &due)
    {
        static const QDateTime noDue = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
        QList<QDateTime> &dues = m_dues[key];
        const QDateTime instant = due.value_or(noDue);
        if (dues.contains(instant))
            return false;
        dues.append(instant);
        return true;
    }

private:
    QHash<QString, QList<QDateTime>> m_dues;
};

// The same few people own most actions of a library: each list of owners is held once, however
// many actions name it. Any thread.
QStringList sharedOwners(QStringList owners)
{
    if (owners.isEmpty())
        return owners;
    static constexpr qsizetype kept = 4096;
    static QMutex mutex;
    static QSet<QStringList> known;
    const QMutexLocker lock(&mutex);
    if (const auto found = known.constFind(owners); found != known.cend())
        return *found;
    if (known.size() < kept)
        known.insert(owners);
    return owners;
}

// Today's actions are the open ones due before the start of tomorrow, overdue ones included,
// compared on the instants the store took when it read them: no zone look-up per action.
qint64 startOfTomorrow()
{
    return Clock::shared().now().toLocalTime().date().addDays(1).startOfDay().toMSecsSinceEpoch();
}

bool isOpenAndDueBefore(const ActionItem &item, qint64 limit)
{
    return !item.done && item.due.isValid() && item.sortKeys().dueMSecs < limit;
}

// A hash of its own for each owner, so that a sum of them hardly ever stays the same when
// the owners change.
size_t ownerHash(const QString &owner)
{
    quint64 h = quint64(qHash(owner, size_t(0x9e3779b97f4a7c15ULL)));
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return size_t(h ^ (h >> 31));
}

void addShare(ActionBook::Share &share, const ActionItem &item, qint64 limit)
{
    if (isOpenAndDueBefore(item, limit))
        ++share.today;
    if (!item.done)
        ++share.open;
    for (const QString &owner : item.owners)
        share.owners += ownerHash(owner);
}

} // namespace

ActionBook::ActionBook(const QList<Meeting> &meetings, const StoreServices &services, IndexNote indexNote)
    : m_meetings(meetings)
    , m_services(services)
    , m_indexNote(std::move(indexNote))
    , m_cache(&ActionBook::parse, &ActionBook::keep)
    , m_deletedTodos(deletedTodosAtLaunch())
{
}

RowChanges ActionBook::rebuild(const StampsOf &stampsOf, const QSet<QString> *changed)
{
    ++m_cacheRevision;
    return m_cache.rebuild(m_meetings, stampsOf, changed);
}

RowChanges ActionBook::rebuild()
{
    ++m_cacheRevision;
    return m_cache.rebuild(m_meetings, &ActionBook::noteStamps);
}

RowChanges ActionBook::meetingRemoved(const QString &meetingID)
{
    ++m_cacheRevision;
    return m_cache.removeMeeting(m_meetings, meetingID, &ActionBook::noteStamps);
}

RowChanges ActionBook::meetingAdded(const QString &meetingID)
{
    ++m_cacheRevision;
    return m_cache.insertMeeting(m_meetings, meetingID, &ActionBook::noteStamps);
}

RowChanges ActionBook::meetingChanged(const QString &meetingID)
{
    ++m_cacheRevision;
    return m_cache.meetingChanged(m_meetings, meetingID, &ActionBook::noteStamps);
}

RowChanges ActionBook::meetingFieldsChanged(const QString &meetingID)
{
    return m_cache.fieldsChanged(m_meetings,
        meetingID,
        &ActionBook::noteStamps,
        [](ActionItem &item, const Meeting &meeting) {
            keep(item, meeting);
            item.meetingDate = meeting.date;
            item.stampKeys();
        });
}

RowChanges ActionBook::refresh(const QString &meetingID)
{
    ++m_cacheRevision;
    return m_cache.refresh(m_meetings, meetingID, &ActionBook::noteStamps);
}

MeetingFolder::NoteStamps ActionBook::noteStamps(const Meeting &meeting)
{
    return MeetingFolder::noteStamps(meeting.folder);
}

QStringList ActionBook::owners(const CanonicalName &canonical) const
{
    QHash<QString, qsizetype> byFolded;
    QStringList names;
    // The same few spellings stand on many actions: each is resolved and folded once.
    QSet<QString> spellings;
    for (const ActionItem &item : items()) {
        for (const QString &owner : item.owners) {
            if (spellings.contains(owner))
                continue;
            spellings.insert(owner);
            const QString name = canonical(owner);
            const QString folded = TextKit::fold(name);
            if (byFolded.contains(folded))
                continue;
            byFolded.insert(folded, names.size());
            names.append(name);
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        return collator(a, b);
    });
    return names;
}

QList<ActionItem> ActionBook::todayActions(qsizetype most, qsizetype *count) const
{
    const qint64 limit = startOfTomorrow();
    const QList<ActionItem> &all = items();
    // Sorted by instant, equal ones in list order (the index breaks ties), and only the rows
    // asked for copied: a large library has tens of thousands overdue, the home shows four.
    std::vector<std::pair<qint64, qsizetype>> due;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (isOpenAndDueBefore(all[i], limit))
            due.emplace_back(all[i].sortKeys().dueMSecs, i);
    if (count)
        *count = qsizetype(due.size());
    const auto taken = std::min(due.size(), size_t(std::max<qsizetype>(most, 0)));
    if (taken == due.size())
        std::sort(due.begin(), due.end());
    else
        std::partial_sort(due.begin(), due.begin() + qsizetype(taken), due.end());
    QList<ActionItem> today;
    today.reserve(qsizetype(taken));
    for (size_t k = 0; k < taken; ++k)
        today.append(all[due[k].second]);
    return today;
}

void ActionBook::recountBadge()
{
    adoptBadge(countBadge(items()));
}

ActionBook::Badge ActionBook::countBadge(const QList<ActionItem> &items)
{
    // The count of todayActions() and of the open actions, without copying and sorting them;
    // kept per meeting as well, so that an edit of one note counts that note alone.
    Badge badge;
    badge.limit = startOfTomorrow();
    const qint64 limit = badge.limit;
    // A meeting's rows stand together: each run of them is counted, then noted once.
    const QString *meeting = nullptr;
    Share share;
    const auto note = [&] {
        badge.count += share.today;
        badge.open += share.open;
        if (meeting && !share.isEmpty()) {
            Share &kept = badge.byMeeting[*meeting];
            kept.today += share.today;
            kept.open += share.open;
            kept.owners += share.owners;
        }
        share = {};
    };
    for (const ActionItem &item : items) {
        if (!meeting || item.meetingID != *meeting) {
            note();
            meeting = &item.meetingID;
        }
        addShare(share, item, limit);
    }
    note();
    return badge;
}

void ActionBook::adoptBadge(Badge badge)
{
    m_badgeCount = badge.count;
    m_openCount = badge.open;
    m_badgeLimit = badge.limit;
    m_badgeByMeeting = std::move(badge.byMeeting);
    ++m_ownersRevision;
}

void ActionBook::recountBadgeIfNewDay()
{
    if (m_badgeLimit != startOfTomorrow())
        recountBadge();
}

void ActionBook::recountBadge(const QSet<QString> &meetingIDs)
{
    const qint64 limit = startOfTomorrow();
    if (limit != m_badgeLimit) {
        recountBadge();
        return;
    }
    bool ownersMoved = false;
    for (const QString &id : meetingIDs) {
        const Share was = m_badgeByMeeting.take(id);
        Share share;
        for (const ActionItem &item : m_cache.itemsOf(id))
            addShare(share, item, limit);
        if (!share.isEmpty())
            m_badgeByMeeting.insert(id, share);
        m_badgeCount += share.today - was.today;
        m_openCount += share.open - was.open;
        ownersMoved = ownersMoved || share.owners != was.owners;
    }
    if (ownersMoved)
        ++m_ownersRevision;
}

void ActionBook::keep(ActionItem &item, const Meeting &meeting)
{
    item.meetingID = meeting.id;
    item.meetingTitle = meeting.title;
    item.folderName = meeting.folderName;
    KeptText::keep(item.text);
}

QList<ActionItem> ActionBook::parse(const Meeting &meeting)
{
    // The key that drops repeated actions begins with the meeting's id, so repeats are found
    // within a meeting.
    QList<ActionItem> items;
    SeenActions seen;
    std::optional<qint64> meetingMSecs; // worked out at the first action, once
    for (const ActionFile file : {ActionFile::notes, ActionFile::myNotes}) {
        const std::optional<QString> text
            = FileIO::textOrNone(MeetingFolder::path(meeting.folder, ActionFiles::name(file)));
        if (!text)
            continue;
        const QStringList lines = text->split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            std::optional<ActionLine::Todo> todo = ActionLine::parseTodo(lines[i]);
            if (!todo)
                continue;
            if (!seen.insert(ActionLine::actionKey(meeting.id, todo->text), todo->due))
                continue;

            ActionItem item;
            item.meetingID = meeting.id;
            item.meetingTitle = meeting.title;
            item.meetingDate = meeting.date;
            item.folderName = meeting.folderName;
            item.note = file;
            item.line = int(i);
            item.owners = sharedOwners(ActionLine::owners(todo->text));
            item.text = std::move(todo->text);
            item.done = todo->done;
            item.due = todo->due.value_or(QDateTime());
            item.hasTime = todo->hasTime;
            item.state = todo->state;
            if (!meetingMSecs)
                meetingMSecs = Dates::epochMSecs(meeting.date);
            item.stampKeys(*meetingMSecs);
            items.append(std::move(item));
        }
    }
    return items;
}
