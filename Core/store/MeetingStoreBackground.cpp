// reload() with its reading on a worker thread: the library, the action and decision lists and
// the index inputs are made there from copies, then published here in two turns.
#include "Core/store/MeetingStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/FreeMemory.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/LibraryLock.h"

#include <QTimer>

#include <thread>

struct MeetingStore::Prepared {
    quint64 generation = 0;
    QString root;
    MeetingLibrary library;
    QList<Meeting> before; // the published list the worker started from
    RowChanges meetingChanges;
    bool sameMeetings = false;
    QList<MeetingIndexInput> inputs;
    NoteSearch::Positions inputPositions; // made here, where the inputs are
    ProjectCatalog::SpelledProjects spellings; // of the meetings read, for the adoption
    ActionBook::Cache actions{&ActionBook::parse};
    RowChanges actionChanges;
    ActionBook::Badge badge;
    std::optional<DecisionBook> decisions;
    RowChanges decisionChanges;
    // Between the two turns of the publication: the meetings published, whether the adoption
    // re-spelled some of them, whether a listener edited on hearing of them, and the generation
    // the first turn left.
    QList<Meeting> published;
    bool adopted = false;
    bool editedMeanwhile = false;
    quint64 publishedGeneration = 0;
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
    // The store's own files are read once they are written: until then the published rows say
    // more than the disk does.
    if (m_batchDepth == 0 && m_writer.busy()) {
        m_background.afterWrites = true;
        return;
    }
    const bool decisions = std::exchange(m_background.decisions, false);
    m_background.again = false;
    const QString root = Storage::recordingsDirectory();
    // What only a full reload does well, and rarely needs: a library that is not there, a
    // rename to finish first, a batch that holds reloads back.
    if (m_batchDepth > 0 || !Storage::libraryAvailable() || m_projects.hasRenameToResume()) {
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
        // The index opens its database on first use: here rather than inside the publication.
        (void)m_noteSearch.index();
        const QList<Meeting> &meetings = p.library.load(p.root);
        p.sameMeetings = meetings == p.before;
        if (!p.sameMeetings)
            p.meetingChanges
                = RowChanges::between(p.before, meetings, [](const Meeting &meeting) { return meeting.id; });
        p.inputs = NoteSearch::inputsFor(meetings, p.library);
        p.inputPositions = NoteSearch::inputPositions(p.inputs);
        p.spellings = ProjectCatalog::spelledProjects(meetings);
        const MeetingLibrary &library = p.library;
        // The notes' stamps as the read just took them: no second look at every note.
        const auto stampsOf = [&library](const Meeting &meeting) {
            if (const std::optional<MeetingFolder::NoteStamps> stamps = library.noteStamps(meeting.id))
                return *stamps;
            return ActionBook::noteStamps(meeting);
        };
        {
            // The decisions read the same notes as the actions, on a thread of their own beside
            // them: each read waits on its files as much as it works.
            std::jthread decisionsRead;
            if (p.decisions)
                decisionsRead = std::jthread(
                    [&p, &meetings, &stampsOf] { p.decisionChanges = p.decisions->rebuild(meetings, stampsOf); });
            p.actionChanges = p.actions.rebuild(meetings, stampsOf, &library.lastRead());
            p.badge = ActionBook::countBadge(p.actions.items());
            // Where each meeting's rows stand, for the first edit after the publication (a
            // project renamed re-spells its rows there).
            p.actions.layOutNow();
        }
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
    const bool decisions = prepared.decisions.has_value();
    if (prepared.generation != m_generation || prepared.root != Storage::recordingsDirectory() || m_batchDepth > 0) {
        m_background.running = false;
        disposePrepared(std::move(shared));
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
        const quint64 own = ++m_generation;
        Q_EMIT meetingsChanged();
        if (!prepared.meetingChanges.isEmpty())
            Q_EMIT meetingRowsChanged(prepared.meetingChanges);
        // A listener that edited on hearing of the meetings edited the lists held now.
        prepared.editedMeanwhile = m_generation != own;
    }
    prepared.published = m_meetings;

    loadPeopleAliases();
    // The spellings were counted where the list was read, unless a listener changed it since.
    adoptFoldersFromMeetings(prepared.editedMeanwhile ? nullptr : &prepared.spellings);
    retryPendingUnpublish();
    prepared.adopted = m_meetings.constData() != prepared.published.constData();
    if (!prepared.adopted)
        prepared.oldInputs = m_noteSearch.syncIndex(std::move(prepared.inputs), std::move(prepared.inputPositions));
    else
        syncIndex();
    // The actions and decisions follow on a turn of their own, after what the loop has due (a
    // timer, not a posted call, which would run straight after this one), so that no one turn
    // holds the listeners of all of them. Until then the store keeps the lists it had, whole.
    prepared.publishedGeneration = m_generation;
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this, shared = std::move(shared)]() mutable {
        publishPreparedLists(std::move(shared));
    });
}

void MeetingStore::publishPreparedLists(std::shared_ptr<Prepared> shared)
{
    Prepared &prepared = *shared;
    m_background.running = false;
    const bool decisions = prepared.decisions.has_value();
    if (prepared.editedMeanwhile || prepared.publishedGeneration != m_generation) {
        // Changed here in between (an edit, a reload): the lists read on the worker may be older
        // than what is published, so the ones held are brought up to date instead, every note
        // looked at again.
        reloadActions();
        if (decisions)
            reloadDecisions();
    } else {
        m_actionBook.swapCache(prepared.actions);
        if (!prepared.adopted) {
            // Counted on the worker from the same list.
            m_actionBook.adoptBadge(std::move(prepared.badge));
            publishActions(prepared.actionChanges, nullptr, true);
        } else {
            // The adoption re-spelled projects of some meetings: their rows follow here.
            RowChanges changes = prepared.actionChanges;
            const QSet<QString> none;
            changes.append(m_actionBook.rebuild(&ActionBook::noteStamps, &none));
            publishActions(changes);
        }
        if (decisions) {
            std::swap(m_decisionBook, *prepared.decisions);
            if (prepared.adopted)
                prepared.decisionChanges.append(m_decisionBook.rebuild(m_meetings));
            ++m_generation;
            Q_EMIT objectWillChange();
            Q_EMIT decisionsChanged();
            if (!prepared.decisionChanges.isEmpty())
                Q_EMIT decisionRowsChanged(prepared.decisionChanges);
        }
    }
    disposePrepared(std::move(shared));
    markLoaded();
    m_shelf.recountIn(Storage::recordingsDirectory());
    Q_EMIT meetingsReloaded();
    if (std::exchange(m_background.again, false))
        startBackgroundReload();
}

void MeetingStore::disposePrepared(std::shared_ptr<Prepared> shared)
{
    // What is left in it goes on the worker thread: a large library's lists take a while to free.
    m_reloadPool->start([old = std::move(shared)]() mutable {
        old.reset();
        // A read of the library frees as much as it leaves.
        FreeMemory::giveBack();
    });
}
