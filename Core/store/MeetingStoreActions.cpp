// The actions, through the action book: each change it makes is published here.
#include "Core/store/MeetingStore.h"

#include "Core/store/ReadingPool.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <numeric>

void MeetingStore::reloadActions()
{
    publishActions(m_actionBook.rebuild());
}

struct MeetingStore::NotesLookResult {
    std::optional<QSet<QString>> actions;
    std::optional<QSet<QString>> decisions;
};

void MeetingStore::reloadNotesInBackground(bool actions, bool decisions)
{
    if (!actions && !decisions)
        return;
    if (m_notesLook.running) {
        m_notesLook.again = true;
        m_notesLook.actions = m_notesLook.actions || actions;
        m_notesLook.decisions = m_notesLook.decisions || decisions;
        return;
    }
    // The reload reads every note, and an edit made while it runs would have it read again.
    if (m_background.running)
        return;
    if (m_meetings.size() < m_notesLook.offThreadFrom) {
        if (actions)
            reloadActions();
        if (decisions)
            reloadDecisions();
        return;
    }
    m_notesLook.running = true;
    // Shared copies: what this thread changes meanwhile detaches from them.
    const QList<Meeting> meetings = m_meetings;
    std::optional<ActionBook::Cache::Known> actionsKnown;
    if (actions)
        actionsKnown = m_actionBook.cache().known();
    std::optional<MeetingItemCache<DecisionItem>::Known> decisionsKnown;
    if (decisions)
        decisionsKnown = m_decisionBook.known();
    // The watcher hands the result over on a later turn of this thread, also when the look has
    // ended before it is watched; it goes with the store.
    auto *watcher = new QFutureWatcher<NotesLookResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        takeNotesLook(watcher->result());
    });
    // Stamped and compared on the niced threads from a thread of the shared one, which waits for
    // it: the comparison is a lookup per meeting in a table spread over the heap, slower on one
    // thread than the stats are on all of them.
    watcher->setFuture(QtConcurrent::run([meetings, actionsKnown, decisionsKnown] {
        struct Changed {
            bool actions = false;
            bool decisions = false;
        };
        QList<qsizetype> all(meetings.size());
        std::iota(all.begin(), all.end(), qsizetype(0));
        const QList<Changed> changed = ReadingPool::blockingMappedNiced<QList<Changed>>(all, [&](qsizetype i) {
            const Meeting &meeting = meetings[i];
            const MeetingFolder::NoteStamps stamps = ActionBook::noteStamps(meeting);
            return Changed{
                .actions = actionsKnown && ActionBook::Cache::changedAt(*actionsKnown, meeting, stamps),
                .decisions
                = decisionsKnown && MeetingItemCache<DecisionItem>::changedAt(*decisionsKnown, meeting, stamps),
            };
        });
        NotesLookResult result;
        if (actionsKnown)
            result.actions.emplace();
        if (decisionsKnown)
            result.decisions.emplace();
        for (qsizetype i = 0; i < changed.size(); ++i) {
            if (changed[i].actions)
                result.actions->insert(meetings[i].id);
            if (changed[i].decisions)
                result.decisions->insert(meetings[i].id);
        }
        return result;
    }));
}

void MeetingStore::takeNotesLook(const NotesLookResult &result)
{
    m_notesLook.running = false;
    // A reload begun since reads every note; it publishes the lists itself.
    if (!m_background.running) {
        if (result.actions) {
            const RowChanges changes = m_actionBook.rebuild(&ActionBook::noteStamps, &*result.actions);
            // The badge counts again the meetings read again and those whose rows came or went.
            QSet<QString> counted = *result.actions;
            for (const QStringList *ids : {&changes.added, &changes.changed, &changes.removed})
                for (const QString &id : *ids)
                    counted.insert(id.section(u'|', 0, -3));
            publishActions(changes, &counted);
        }
        if (result.decisions)
            publishDecisions(m_decisionBook.rebuild(m_meetings, *result.decisions));
    }
    if (std::exchange(m_notesLook.again, false))
        reloadNotesInBackground(std::exchange(m_notesLook.actions, false), std::exchange(m_notesLook.decisions, false));
}

void MeetingStore::publishActions(const RowChanges &changes, const QSet<QString> *meetings, bool counted)
{
    // Published even when nothing changed: views of time-dependent subsets (today's actions)
    // re-evaluate on every rebuild.
    // Counted first: whoever hears of the change reads the counts of the new list.
    if (!counted && (!meetings || changes.reordered))
        m_actionBook.recountBadge();
    else if (!counted)
        m_actionBook.recountBadge(*meetings);
    ++m_generation;
    Q_EMIT objectWillChange();
    Q_EMIT actionsChanged();
    if (!changes.isEmpty())
        Q_EMIT actionRowsChanged(changes);
    Q_EMIT dockBadgeChanged();
}

StoreResult MeetingStore::published(const ActionBook::Edited &edited)
{
    announceDeletedTodos();
    if (!edited)
        return std::unexpected(edited.error());
    // The edit touched the notes of the meetings its rows name ("meeting|file|line"): the badge
    // counts those again.
    QSet<QString> meetings;
    for (const QStringList *ids : {&edited->added, &edited->changed, &edited->removed})
        for (const QString &id : *ids)
            meetings.insert(id.section(u'|', 0, -3));
    publishActions(*edited, &meetings);
    return {};
}

void MeetingStore::announceDeletedTodos()
{
    if (m_deletedTodosRevision == m_actionBook.deletedTodosRevision())
        return;
    m_deletedTodosRevision = m_actionBook.deletedTodosRevision();
    Q_EMIT objectWillChange();
    Q_EMIT deletedTodosChanged();
}

QStringList MeetingStore::actionOwners() const
{
    return m_actionBook.owners([this](const QString &owner) { return canonicalPersonName(owner); });
}

QList<MeetingStore::ActionItem> MeetingStore::todayActions(qsizetype most, qsizetype *count) const
{
    return m_actionBook.todayActions(most, count);
}

void MeetingStore::updateDockBadge()
{
    // Every change of the list has recounted what it changed: only a new day moves the count.
    m_actionBook.recountBadgeIfNewDay();
    Q_EMIT dockBadgeChanged();
}

StoreResult MeetingStore::toggleTodoLine(const Meeting &meeting, const QString &file, int line)
{
    return published(m_actionBook.toggleTodoLine(meeting, file, line));
}

StoreResult MeetingStore::setDueOnLine(
    const Meeting &meeting, const QString &file, int line, const std::optional<QDateTime> &date, bool hasTime)
{
    return published(m_actionBook.setDueOnLine(meeting, file, line, date, hasTime));
}

StoreResult MeetingStore::setOwnerOnLine(
    const Meeting &meeting, const QString &file, int line, const std::optional<QString> &owner)
{
    return published(m_actionBook.setOwnerOnLine(meeting, file, line, owner));
}

StoreResult MeetingStore::toggleAction(const ActionItem &item)
{
    return published(m_actionBook.toggleAction(item));
}

StoreResult MeetingStore::setDueDate(const ActionItem &item, const std::optional<QDateTime> &date, bool hasTime)
{
    return published(m_actionBook.setDueDate(item, date, hasTime));
}

StoreResult MeetingStore::setOwner(const ActionItem &item, const std::optional<QString> &owner)
{
    return published(m_actionBook.setOwner(item, owner));
}

StoreResult MeetingStore::deleteAction(const ActionItem &item)
{
    return published(m_actionBook.deleteAction(item));
}

StoreResult MeetingStore::setActionState(const ActionItem &item, ActionState state)
{
    return published(m_actionBook.setActionState(item, state));
}

void MeetingStore::deleteActions(const QList<ActionItem> &items)
{
    m_actionBook.deleteActions(items, this, [this](const ActionBook::Deleted &deleted) {
        announceDeletedTodos();
        publishActions(deleted.changes, &deleted.meetings);
        Q_EMIT actionsDeleted();
    });
}

StoreResult MeetingStore::addManualAction(const QString &text,
    const Meeting &meeting,
    const std::optional<QString> &owner,
    const std::optional<QDateTime> &due,
    bool hasTime)
{
    return published(m_actionBook.addManualAction(text, meeting, owner, due, hasTime));
}

void MeetingStore::setDeletedTodos(QList<DeletedTodo> todos)
{
    (void)m_actionBook.setDeletedTodos(std::move(todos));
    announceDeletedTodos();
}

StoreResult MeetingStore::deleteTodoLine(const Meeting &meeting, const QString &file, int line)
{
    return published(m_actionBook.deleteTodoLine(meeting, file, line));
}

StoreResult MeetingStore::restoreTodo(const DeletedTodo &todo)
{
    return published(m_actionBook.restoreTodo(todo));
}

StoreResult MeetingStore::purgeTodo(const DeletedTodo &todo)
{
    const StoreResult purged = m_actionBook.purgeTodo(todo);
    announceDeletedTodos();
    return purged;
}
