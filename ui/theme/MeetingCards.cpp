#include "ui/theme/MeetingCards.h"

#include "Core/store/MeetingFolder.h"
#include "Core/store/MeetingStore.h"
#include "ui/theme/ClockText.h"
#include "ui/theme/MeetingCardModel.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

MeetingCards &MeetingCards::of(MeetingStore &store)
{
    if (auto *cards = store.findChild<MeetingCards *>(QString(), Qt::FindDirectChildrenOnly))
        return *cards;
    return *new MeetingCards(store);
}

MeetingCards::MeetingCards(MeetingStore &store)
    : QObject(&store)
    , m_store(store)
{
    connect(&store, &MeetingStore::meetingsChanged, this, [this] {
        m_rowsStale = true;
        m_scanned = 0;
    });
    connect(&store, &MeetingStore::meetingRowsChanged, this, &MeetingCards::onRowsChanged);
    connect(&store, &MeetingStore::meetingsReloaded, this, &MeetingCards::onReloaded);
}

std::optional<Meeting> MeetingCards::meeting(const QString &id)
{
    const QList<Meeting> &meetings = m_store.meetings();
    if (m_rowsStale && m_scanned < meetings.size()) {
        // Cards mostly show the newest meetings, which a look from the top finds at once: the
        // table is made only once the looks since the list changed have cost as much as making it.
        for (qsizetype i = 0; i < meetings.size(); ++i) {
            if (meetings.at(i).id == id) {
                m_scanned += i + 1;
                return meetings.at(i);
            }
        }
        m_scanned += meetings.size();
        return std::nullopt;
    }
    if (m_rowsStale) {
        m_rows.clear();
        m_rows.reserve(meetings.size());
        for (qsizetype i = 0; i < meetings.size(); ++i) {
            if (!m_rows.contains(meetings.at(i).id))
                m_rows.insert(meetings.at(i).id, i);
        }
        m_rowsStale = false;
    }
    const auto found = m_rows.constFind(id);
    if (found == m_rows.cend() || *found >= meetings.size())
        return std::nullopt;
    return meetings.at(*found);
}

void MeetingCards::watch(const QString &id, QObject *card, std::function<void()> notify)
{
    m_watchers[id].append(Watcher{card, std::move(notify)});
}

void MeetingCards::unwatch(const QString &id, QObject *card)
{
    const auto found = m_watchers.find(id);
    if (found == m_watchers.end())
        return;
    found->removeIf([card](const Watcher &watcher) { return !watcher.card || watcher.card == card; });
    if (!found->isEmpty())
        return;
    // Nobody shows it any more: what was read of it goes too.
    m_watchers.erase(found);
    m_entries.remove(id);
    m_asked.remove(id);
}

const MeetingCards::Details *MeetingCards::details(const Meeting &meeting)
{
    const auto found = m_entries.constFind(meeting.id);
    if (found == m_entries.cend() || !(found->meeting == meeting))
        askFor(meeting, std::nullopt);
    // A record changed in a way the files may not show (a title, a project) keeps what was read
    // until the new read comes.
    return found == m_entries.cend() ? nullptr : &found->details;
}

MeetingCards::Details MeetingCards::read(const Meeting &meeting)
{
    Details details;
    details.incipit = MeetingCardModel::incipit(meeting);
    const std::optional<double> seconds = MeetingStore::duration(meeting);
    details.duration = seconds ? ClockText::clockString(*seconds) : QString();
    details.brief = MeetingStore::hasBrief(meeting);
    details.attachments = MeetingStore::hasAttachments(meeting);
    return details;
}

MeetingCards::Stamps MeetingCards::stampsOf(const Meeting &meeting)
{
    // The folder's own stamp follows the audio files coming and going; the attachments folder's
    // its files.
    return Stamps{
        .folder = FileStamp::of(meeting.folder),
        .notes = FileStamp::of(MeetingFolder::path(meeting.folder, MeetingFolder::notesFile)),
        .myNotes = FileStamp::of(MeetingFolder::path(meeting.folder, MeetingFolder::myNotesFile)),
        .attachments = FileStamp::of(MeetingFolder::path(meeting.folder, u"attachments")),
    };
}

void MeetingCards::onRowsChanged(const RowChanges &changes)
{
    // Only the cards of the meetings named look again; the others keep what they show.
    for (const QStringList *ids : {&changes.changed, &changes.removed, &changes.added}) {
        for (const QString &id : *ids) {
            if (m_watchers.contains(id))
                notify(id);
        }
    }
}

void MeetingCards::onReloaded()
{
    // A reload may follow files edited outside: the watched meetings' stamps are taken again,
    // and only those that differ are read.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (const std::optional<Meeting> current = meeting(it.key()))
            askFor(*current, *current == it->meeting ? std::optional(it->stamps) : std::nullopt);
    }
}

void MeetingCards::askFor(const Meeting &meeting, const std::optional<Stamps> &known)
{
    if (!m_watchers.contains(meeting.id))
        return;
    const auto asked = m_asked.constFind(meeting.id);
    if (asked != m_asked.cend() && asked->first == meeting && !asked->second)
        return; // a full read of it is asked for already
    m_asked.insert(meeting.id, {meeting, known});
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &MeetingCards::flush, Qt::QueuedConnection);
}

void MeetingCards::flush()
{
    m_flushQueued = false;
    if (m_asked.isEmpty())
        return;
    QList<std::pair<Meeting, std::optional<Stamps>>> asked;
    asked.reserve(m_asked.size());
    for (auto it = m_asked.cbegin(); it != m_asked.cend(); ++it)
        asked.append(it.value());
    m_asked.clear();

    auto *watcher = new QFutureWatcher<QList<Read>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        for (const Read &read : watcher->result()) {
            if (!m_watchers.contains(read.meeting.id))
                continue; // no card shows it any more
            const auto found = m_entries.find(read.meeting.id);
            if (!read.details) {
                if (found != m_entries.end())
                    found->stamps = read.stamps;
                continue;
            }
            // A record read again to the same details changes nothing shown.
            const bool same
                = found != m_entries.end() && found->details == *read.details && found->meeting == read.meeting;
            m_entries.insert(read.meeting.id, Entry{read.meeting, read.stamps, *read.details});
            if (!same)
                notify(read.meeting.id);
        }
    });
    watcher->setFuture(QtConcurrent::run([asked] {
        QList<Read> reads;
        reads.reserve(asked.size());
        for (const auto &[meeting, known] : asked) {
            Stamps stamps = stampsOf(meeting);
            if (known && *known == stamps)
                reads.append(Read{meeting, stamps, std::nullopt});
            else
                reads.append(Read{meeting, stamps, read(meeting)});
        }
        return reads;
    }));
}

void MeetingCards::notify(const QString &id)
{
    const QList<Watcher> watchers = m_watchers.value(id);
    for (const Watcher &watcher : watchers) {
        if (watcher.card && watcher.notify)
            watcher.notify();
    }
}
