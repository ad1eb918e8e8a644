#include "Core/store/MeetingStore.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/LibraryLock.h"
#include "Core/store/MeetingFolder.h"
#include "Core/store/MetaFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

QString defaultTemplateID()
{
    return SettingsKeys::text(SettingsKeys::noteTemplate);
}

SummaryDetail defaultDetail()
{
    return SummaryDetails::stored();
}

std::optional<Meeting> meetingFromEntry(const QString &location, const QString &name, const QFileInfo &info)
{
    if (!MeetingFolder::isMeetingEntry(name, info))
        return std::nullopt;
    Meeting meeting = MeetingFolder::read(location, name);
    MeetingFolder::fillFallbackTitle(meeting);
    return meeting;
}

std::optional<QString> nonEmptyText(const QString &meetingDir, const QString &key)
{
    std::optional<QString> text = Json::string(MetaFile::read(meetingDir), key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

MeetingStore::MeetingStore(QObject *parent)
    : QObject(parent)
    , m_projects(m_meetings, m_writer, projectHooks())
    , m_actionBook(
          m_meetings, m_services, [](const Meeting &meeting) { MeetingIndex::shared().update(indexInput(meeting)); })
    , m_templateID(defaultTemplateID)
    , m_detail(defaultDetail)
    , m_clock([] { return ::Clock::shared().now().toLocalTime(); })
    , m_searchAny(m_noteSearch.searchAny())
    , m_trashBin(m_services,
          TrashBin::Hooks{.reload = [this] { reload(); },
              .removeReminders
              = [this](const QString &folder, const QString &id) { m_actionBook.removeReminders(folder, id); },
              .restoreReminders
              = [this](const QString &folder, const QString &id) { m_actionBook.restoreReminders(folder, id); },
              .isListedProject = [this](const QString &project) { return folders().contains(project); },
              .dropProject = [](const QString &folder) { (void)ProjectCatalog::writeFolderKey(folder, std::nullopt); },
              // Copied: the id may live in a caller's list that the published change refills.
              .movedOut = [this](QString id) { rowMovedOut(id); }, // NOLINT(performance-unnecessary-value-param)
              .movedIn = [this](QString id) { rowMovedIn(id); }}) // NOLINT(performance-unnecessary-value-param)
    , m_notebook(m_clock, [this] { reload(); })
{
    LibraryLock::setRoot(Storage::recordingsDirectory());
    LibraryLock::install();
    m_noteSearch.setScanned(this, [this] { Q_EMIT searchResultsChanged(); });
    // A background reload asked for while the store's own files were being written reads them
    // once they are.
    connect(&m_writer, &StoreWriter::idle, this, [this] {
        if (std::exchange(m_background.afterWrites, false))
            startBackgroundReload();
        Q_EMIT writesIdle();
    });
    // A deletion of many actions still writing its notes ends before the process does.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_actionBook.finishDeletions(); });
}

MeetingStore::~MeetingStore()
{
    // A background reload still reading holds this store's address: it ends first, and what it
    // posted goes with the object.
    if (m_reloadPool)
        m_reloadPool->waitForDone();
}

MeetingStore &MeetingStore::shared()
{
    static MeetingStore *store = new MeetingStore; // kept until the process ends
    return *store;
}

void MeetingStore::setServices(StoreServices services)
{
    m_services = std::move(services);
}

void MeetingStore::setDefaultTemplateIDProvider(TemplateIDProvider provider)
{
    m_templateID = provider ? std::move(provider) : TemplateIDProvider(defaultTemplateID);
}

void MeetingStore::setDefaultDetailProvider(DetailProvider provider)
{
    m_detail = provider ? std::move(provider) : DetailProvider(defaultDetail);
}

void MeetingStore::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return ::Clock::shared().now().toLocalTime(); });
}

void MeetingStore::setMeetings(QList<Meeting> meetings)
{
    if (m_meetings == meetings)
        return;
    const RowChanges changes
        = RowChanges::between(m_meetings, meetings, [](const Meeting &meeting) { return meeting.id; });
    Q_EMIT objectWillChange();
    m_meetings = std::move(meetings);
    ++m_generation;
    Q_EMIT meetingsChanged();
    if (!changes.isEmpty())
        Q_EMIT meetingRowsChanged(changes);
}

ProjectCatalog::Hooks MeetingStore::projectHooks()
{
    return {
        .willChange = [this] { Q_EMIT objectWillChange(); },
        .foldersChanged = [this] { Q_EMIT foldersChanged(); },
        .folderColorsChanged = [this] { Q_EMIT folderColorsChanged(); },
        // Edited in place: the rows stay as they are.
        .respellMeetings =
            [this](const QHash<QString, QString> &folderNames, const QList<qsizetype> &places) {
                Q_EMIT objectWillChange();
                ++m_generation;
                // In the library's own list, which is not copied for it; the list published
                // outside the library (none loaded yet) is edited in its place.
                const bool shared = releaseMeetingCopies();
                if (shared && m_library.respell(folderNames, places)) {
                    m_meetings = m_library.meetings();
                } else {
                    if (shared)
                        m_meetings = m_library.meetings();
                    for (Meeting &meeting : m_meetings)
                        if (const auto found = folderNames.constFind(meeting.id); found != folderNames.cend())
                            meeting.folderName
                                = found.value().isEmpty() ? std::nullopt : std::optional<QString>(found.value());
                }
                Q_EMIT meetingsChanged();
                // Their actions follow here, where they stand: the reload after the files are
                // written then finds them as it reads them, and copies no list.
                // A project counts in no badge: nothing is counted again.
                const RowChanges changes = m_actionBook.respell(folderNames);
                if (!changes.isEmpty())
                    publishActions(changes, nullptr, true);
            },
        .publishMeetings = [this](QList<Meeting> meetings) { setMeetings(std::move(meetings)); },
        // The files are written on the write thread: reloads wait, then one runs in the
        // background.
        .workStarted = [this] { ++m_batchDepth; },
        .workProgressed = [this](qsizetype done, qsizetype total) { Q_EMIT projectWorkProgressed(done, total); },
        .workFinished =
            [this] {
                --m_batchDepth;
                m_batchReloadPending = false;
                reloadInBackground();
            },
    };
}

// ---- Library loading

MeetingStore::Batch::Batch(MeetingStore &store)
    : m_store(store)
{
    ++m_store.m_batchDepth;
}

MeetingStore::Batch::~Batch()
{
    if (--m_store.m_batchDepth > 0)
        return;
    BatchEdits edits = std::exchange(m_store.m_batchEdits, {});
    if (std::exchange(m_store.m_batchReloadPending, false)) {
        m_store.reload();
    } else if (!edits.meetings.isEmpty()) {
        QList<Meeting> edited;
        for (const QString &id : std::as_const(edits.order))
            edited.append(edits.meetings.value(id));
        m_store.publishEditedRows(edited, edits.reordered, edits.decisions, true);
    }
}

void MeetingStore::reload()
{
    if (m_batchDepth > 0) {
        m_batchReloadPending = true;
        return;
    }
    // The files the store is writing are read as written (their outcomes need read nothing of
    // their own: this reads it all).
    m_readingAfterWrites = true;
    m_writer.waitForIdle();
    m_readingAfterWrites = false;
    if (m_batchDepth > 0) {
        m_batchReloadPending = true; // an outcome began more work
        return;
    }
    const QString root = Storage::recordingsDirectory();
    LibraryLock::setRoot(root);
    if (!Storage::libraryAvailable()) {
        // A custom root on a drive that is not there: shown as unavailable, nothing written.
        if (!m_unavailableNoticeShown) {
            m_unavailableNoticeShown = true;
            Log::line(Log::Area::norvane, QStringLiteral("cartella delle registrazioni non disponibile: %1").arg(root));
            LocalNotice::show(tr("Norvane · Archivio non disponibile"),
                tr("La cartella delle registrazioni «%1» non è raggiungibile (disco non collegato?). Nulla viene "
                   "salvato finché non torna disponibile.")
                    .arg(root));
        }
        m_library.clear();
        ++m_generation;
        setMeetings({});
        reloadActions();
        markLoaded();
        m_shelf.recount(std::nullopt, std::nullopt);
        Q_EMIT meetingsReloaded();
        return;
    }
    m_unavailableNoticeShown = false;
    ++m_generation;
    setMeetings(m_library.load(root));
    // A rename cut short is completed on the write thread; its members show the new name now.
    m_projects.resumeInterruptedRename();

    loadPeopleAliases();
    adoptFoldersFromMeetings();
    retryPendingUnpublish();
    syncIndex();
    // The library has just stamped every note: the action list needs no stamps of its own,
    // and looks again only at the notes of the folders the library read again.
    publishActions(m_actionBook.rebuild(
        [this](const Meeting &meeting) {
            if (const std::optional<MeetingFolder::NoteStamps> stamps = m_library.noteStamps(meeting.id))
                return *stamps;
            return ActionBook::noteStamps(meeting);
        },
        &m_library.lastRead()));
    markLoaded();
    m_shelf.recountIn(root);
    // On the count known so far; a new count asks again.
    readTrashAhead();
    Q_EMIT meetingsReloaded();
}

void MeetingStore::readTrashAhead()
{
    // Once per trash: a reading kept since, by the page or by this, makes the next one cheap.
    // The count first: asking for the trash's folder makes one, and a load makes none.
    if (m_trashReadingAhead || trashCount() < bigTrash || !m_trashReading.meetings().isEmpty())
        return;
    const std::optional<QString> trash = LibraryFolders::trashDir();
    if (!trash)
        return;
    m_trashReadingAhead = true;
    const quint64 kept = m_trashReadingKept;
    // The watcher goes with the store: a reading that comes back to no store is dropped.
    auto *watcher = new QFutureWatcher<MeetingLibrary>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, kept] {
        watcher->deleteLater();
        m_trashReadingAhead = false;
        // A page that read the trash meanwhile kept a reading as new as this one.
        if (kept == m_trashReadingKept)
            keepTrashReading(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([directory = *trash] {
        MeetingLibrary reading;
        (void)reading.load(directory);
        return reading;
    }));
}

QCoro::Task<QList<MeetingStore::SearchResult>> MeetingStore::searchResultsOffThread(QString query)
{
    const QPointer<MeetingStore> self(this);
    MeetingIndex *index = &m_noteSearch.index();
    // Named first: GCC 12 destroys a temporary of a co_await expression twice, and this one
    // holds the text the window shows.
    // The hits are looked up in a shared copy of the list there too: finding them in a long list
    // is work that grows with the library.
    const auto ask
        = [index, query, lookup = m_noteSearch.lookup()] { return NoteSearch::answer(*index, query, lookup); };
    QFuture<NoteSearch::Answer> asked = QtConcurrent::run(ask);
    NoteSearch::Answer answer = co_await asked;
    if (!self)
        co_return {};
    co_return m_noteSearch.resultsOf(query, std::move(answer));
}

QFuture<bool> MeetingStore::libraryChangedOffThread() const
{
    if (!Storage::libraryAvailable())
        return QtFuture::makeReadyFuture(true);
    return QtConcurrent::run(m_library.changeLook(Storage::recordingsDirectory()));
}

// One meeting gone to the trash: its row, its actions and its index entry go, and nothing
// else of the library is read again (a reload of a large library takes far longer).
void MeetingStore::rowMovedOut(const QString &meetingID)
{
    if (m_batchDepth > 0) {
        m_batchReloadPending = true;
        return;
    }
    const QString root = Storage::recordingsDirectory();
    if (!Storage::libraryAvailable() || m_projects.hasRenameToResume() || FileIO::exists(root + u'/' + meetingID)) {
        reload();
        return;
    }
    const bool shared = releaseMeetingCopies();
    if (!m_library.forget(meetingID)) {
        if (shared)
            m_meetings = m_library.meetings();
        reload();
        return;
    }
    m_shelf.moved(1, 0);
    publishMovedRow(RowChanges{.added = {}, .changed = {}, .removed = {meetingID}, .reordered = false});
    m_noteSearch.syncIndexWithout(meetingID);
    const QSet<QString> moved{meetingID};
    publishActions(m_actionBook.meetingRemoved(meetingID), &moved);
    Q_EMIT meetingsReloaded();
}

// One meeting back from the trash: read alone and put in its row.
void MeetingStore::rowMovedIn(const QString &meetingID)
{
    if (m_batchDepth > 0) {
        m_batchReloadPending = true;
        return;
    }
    const QString root = Storage::recordingsDirectory();
    if (!Storage::libraryAvailable() || m_projects.hasRenameToResume()) {
        reload();
        return;
    }
    const bool shared = releaseMeetingCopies();
    const std::optional<Meeting> meeting = m_library.adopt(root, meetingID);
    if (!meeting) {
        if (shared)
            m_meetings = m_library.meetings();
        reload();
        return;
    }
    m_shelf.moved(-1, 0);
    publishMovedRow(RowChanges{.added = {meetingID}, .changed = {}, .removed = {}, .reordered = false});
    m_noteSearch.syncIndexWith(*meeting);
    const QSet<QString> moved{meetingID};
    publishActions(m_actionBook.meetingAdded(meetingID), &moved);
    Q_EMIT meetingsReloaded();
}

// The id by value: a caller may hand in a field of the list this replaces.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MeetingStore::rowRewritten(QString meetingID, bool decisions)
{
    const auto full = [this, decisions] {
        reload();
        if (decisions)
            reloadDecisions();
    };
    if (m_batchDepth > 0) {
        m_batchReloadPending = true;
        if (decisions)
            reloadDecisions();
        return;
    }
    const QString root = Storage::recordingsDirectory();
    if (!Storage::libraryAvailable() || m_projects.hasRenameToResume()) {
        full();
        return;
    }
    const bool shared = releaseMeetingCopies();
    const std::optional<MeetingLibrary::Reread> read = m_library.reread(root, meetingID);
    if (!read) {
        if (shared)
            m_meetings = m_library.meetings();
        full();
        return;
    }
    publishEditedRows({read->meeting}, read->moved, decisions, false);
}

void MeetingStore::publishEditedRows(const QList<Meeting> &edited, bool reordered, bool decisions, bool fieldsOnly)
{
    QStringList ids;
    for (const Meeting &meeting : edited)
        ids.append(meeting.id);
    publishMovedRow(RowChanges{.added = {}, .changed = ids, .removed = {}, .reordered = reordered});
    // A project the list does not name as spelled is adopted as a full reload would.
    const bool unlisted = std::any_of(edited.cbegin(), edited.cend(), [this](const Meeting &meeting) {
        return meeting.folderName && !meeting.folderName->isEmpty() && !folders().contains(*meeting.folderName);
    });
    if (unlisted)
        adoptFoldersFromMeetings();
    for (const Meeting &meeting : edited)
        m_noteSearch.syncIndexChanged(meeting);
    // Only its "meta.json" changed: the rows take the new fields, and no note is read here.
    RowChanges actions;
    for (const QString &id : std::as_const(ids))
        actions.append(fieldsOnly ? m_actionBook.meetingFieldsChanged(id) : m_actionBook.meetingChanged(id));
    const QSet<QString> changed(ids.cbegin(), ids.cend());
    publishActions(actions, &changed);
    if (decisions) {
        ++m_generation;
        RowChanges changes;
        for (const QString &id : std::as_const(ids))
            changes.append(fieldsOnly ? m_decisionBook.meetingFieldsChanged(m_meetings, id)
                                      : m_decisionBook.meetingChanged(m_meetings, id));
        Q_EMIT objectWillChange();
        Q_EMIT decisionsChanged();
        if (!changes.isEmpty())
            Q_EMIT decisionRowsChanged(changes);
    }
    Q_EMIT meetingsReloaded();
}

bool MeetingStore::releaseMeetingCopies()
{
    // The library edits its list in place: the copies of it held here go first, or the edit
    // would copy a large library's list whole. No one reads them in between.
    const bool shared = m_meetings.constData() == m_library.meetings().constData();
    if (shared)
        m_meetings = {};
    m_noteSearch.releaseMeetings();
    m_actionBook.releaseMeetings();
    m_decisionBook.releaseMeetings();
    return shared;
}

void MeetingStore::publishMovedRow(const RowChanges &changes)
{
    Q_EMIT objectWillChange();
    ++m_generation;
    m_meetings = m_library.meetings();
    Q_EMIT meetingsChanged();
    Q_EMIT meetingRowsChanged(changes);
}

QList<Meeting> MeetingStore::list(const QString &directory)
{
    return MeetingLibrary::list(directory);
}

std::optional<Meeting> MeetingStore::meeting(const QString &location)
{
    // Cleaned first: "…/2025-03-04_10-00-00/" names its folder, "…/_Cestino/" is a store entry.
    const QString cleaned = QDir::cleanPath(location);
    const QFileInfo info(cleaned);
    return meetingFromEntry(cleaned, info.fileName(), info);
}

QString MeetingStore::title(const QString &folder, const QDateTime &date)
{
    if (std::optional<QString> heading = MeetingFolder::headingTitle(folder))
        return std::move(*heading);
    return MeetingFolder::fallbackTitle(date);
}

std::optional<QString> MeetingStore::folderName(const QString &meetingDir)
{
    return nonEmptyText(meetingDir, QStringLiteral("folder"));
}

std::optional<QString> MeetingStore::title(const QString &meetingDir)
{
    return nonEmptyText(meetingDir, QStringLiteral("title"));
}

void MeetingStore::reloadDecisions()
{
    publishDecisions(m_decisionBook.rebuild(m_meetings));
}

void MeetingStore::publishDecisions(const RowChanges &changes)
{
    ++m_generation;
    // One change per rebuild, also when nothing changed.
    Q_EMIT objectWillChange();
    Q_EMIT decisionsChanged();
    if (!changes.isEmpty())
        Q_EMIT decisionRowsChanged(changes);
}

QString MeetingStore::folderID(const QDateTime &date)
{
    return Dates::folderID(date);
}

QString MeetingStore::dateFormatter(const QDateTime &date)
{
    return DateText::formatStyle(date, DateText::Style::medium, DateText::Style::short_);
}

QDateTime MeetingStore::distantPast()
{
    return MeetingFolder::distantPast();
}
