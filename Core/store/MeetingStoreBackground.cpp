// reload() with its reading on a worker thread: the library, the action and decision lists and
// the index inputs are made there from copies, then published here in one go.
#include "Core/store/MeetingStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/FreeMemory.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/LibraryLock.h"
#include "Core/store/RenameJournal.h"

#include <QScopeGuard>

struct MeetingStore::Prepared {
    quint64 generation = 0;
    QString root;
    MeetingLibrary library;
    QList<Meeting> before; // the published list the worker started from
    RowChanges meetingChanges;
    bool sameMeetings = false;
    QList<MeetingIndexInput> inputs;
    ActionBook::Cache actions{&ActionBook::parse};
    RowChanges actionChanges;
    ActionBook::Badge badge;
    std::optional<DecisionBook> decisions;
    RowChanges decisionChanges;
    // Once published, what the store held before: let go of on the worker thread, for a large
    // library's lists take a while to free.
    QList<MeetingIndexInput> oldInputs;
    QList<Meeting> oldMeetings;
};

void MeetingStore::reloadInBackground(bool decisions)
{
    m_background.decisions = m_background.decisions || decisions;
    if (m_background.running) {
        m_background.again = true;
        return;
    }
    startBackgroundReload();
}

void MeetingStore::startBackgroundReload()
{
    const bool decisions = std::exchange(m_background.decisions, false);
    m_background.again = false;
    const QString root = Storage::recordingsDirectory();
    // What only a full reload does well, and rarely needs: a library that is not there, a
    // rename to finish first, a batch that holds reloads back.
    if (m_batchDepth > 0 || !Storage::libraryAvailable() || FileIO::exists(RenameJournal::path())) {
        reload();
        if (decisions)
            reloadDecisions();
        return;
    }
    LibraryLock::setRoot(root);
    if (!m_reloadPool) {
        // A thread of its own: the reading inside fans out over the shared pool.
        m_reloadPool = std::make_unique<QThreadPool>();
        m_reloadPool->setMaxThreadCount(1);
    }
    m_background.running = true;

    auto prepared = std::make_shared<Prepared>();
    prepared->generation = m_generation;
    prepared->root = root;
    prepared->library = m_library;
    prepared->before = m_meetings;
    prepared->actions = m_actionBook.cache();
    if (decisions)
        prepared->decisions = m_decisionBook;
    m_reloadPool->start([this, prepared] {
        Prepared &p = *prepared;
        const QList<Meeting> &meetings = p.library.load(p.root);
        p.sameMeetings = meetings == p.before;
        if (!p.sameMeetings)
            p.meetingChanges
                = RowChanges::between(p.before, meetings, [](const Meeting &meeting) { return meeting.id; });
        p.inputs = NoteSearch::inputsFor(meetings, p.library);
        const MeetingLibrary &library = p.library;
        p.actionChanges = p.actions.rebuild(
            meetings,
            [&library](const Meeting &meeting) {
                if (const MeetingFolder::Stamps *stamps = library.stamps(meeting.id))
                    return MeetingFolder::NoteStamps{stamps->notes, stamps->myNotes};
                return ActionBook::noteStamps(meeting);
            },
            &library.lastRead());
        p.badge = ActionBook::countBadge(p.actions.items());
        if (p.decisions)
            p.decisionChanges = p.decisions->rebuild(meetings);
        p.before.clear();
        QMetaObject::invokeMethod(
            this,
            [this, prepared]() mutable { publishPrepared(std::move(prepared)); },
            Qt::QueuedConnection);
    });
}

void MeetingStore::publishPrepared(std::shared_ptr<Prepared> shared)
{
    Prepared &prepared = *shared;
    // What is left in it goes on the worker thread, whichever way this ends.
    const auto dispose = qScopeGuard([this, &shared] {
        m_reloadPool->start([old = std::move(shared)]() mutable {
            old.reset();
            // A read of the library frees as much as it leaves.
            FreeMemory::giveBack();
        });
    });
    m_background.running = false;
    const bool decisions = prepared.decisions.has_value();
    if (prepared.generation != m_generation || prepared.root != Storage::recordingsDirectory() || m_batchDepth > 0) {
        // Something changed here while the worker read: its lists may be older than what is
        // published. The reading is done again from what is there now; after a few tries in
        // a row, here.
        m_background.decisions = m_background.decisions || decisions;
        if (++m_background.staleRuns < 3) {
            startBackgroundReload();
            return;
        }
        m_background.staleRuns = 0;
        m_background.again = false;
        reload();
        if (std::exchange(m_background.decisions, false))
            reloadDecisions();
        return;
    }
    m_background.staleRuns = 0;
    m_unavailableNoticeShown = false;
    std::swap(m_library, prepared.library);
    if (prepared.sameMeetings) {
        // The same list: the lists made from it know it by its data.
        prepared.oldMeetings = std::exchange(m_meetings, m_library.meetings());
    } else {
        Q_EMIT objectWillChange();
        prepared.oldMeetings = std::exchange(m_meetings, m_library.meetings());
        ++m_generation;
        Q_EMIT meetingsChanged();
        if (!prepared.meetingChanges.isEmpty())
            Q_EMIT meetingRowsChanged(prepared.meetingChanges);
    }
    const QList<Meeting> published = m_meetings;

    loadPeopleAliases();
    adoptFoldersFromMeetings();
    retryPendingUnpublish();
    m_actionBook.swapCache(prepared.actions);
    if (m_meetings.constData() == published.constData()) {
        prepared.oldInputs = m_noteSearch.syncIndex(std::move(prepared.inputs));
        // Counted on the worker from the same list.
        m_actionBook.adoptBadge(std::move(prepared.badge));
        publishActions(prepared.actionChanges, nullptr, true);
    } else {
        // The adoption re-spelled projects of some meetings: their rows follow here.
        syncIndex();
        RowChanges changes = prepared.actionChanges;
        const QSet<QString> none;
        changes.append(m_actionBook.rebuild(&ActionBook::noteStamps, &none));
        publishActions(changes);
    }
    if (decisions) {
        std::swap(m_decisionBook, *prepared.decisions);
        if (m_meetings.constData() != published.constData())
            prepared.decisionChanges.append(m_decisionBook.rebuild(m_meetings));
        ++m_generation;
        Q_EMIT objectWillChange();
        Q_EMIT decisionsChanged();
        if (!prepared.decisionChanges.isEmpty())
            Q_EMIT decisionRowsChanged(prepared.decisionChanges);
    }
    m_loaded = true;
    m_shelf.recountIn(Storage::recordingsDirectory());
    Q_EMIT meetingsReloaded();
    if (std::exchange(m_background.again, false))
        startBackgroundReload();
}
