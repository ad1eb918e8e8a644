#pragma once

#include "Core/ai/SummaryDetail.h"
#include "Core/files/documents/AttachmentFolder.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/ActionBook.h"
#include "Core/store/ActionItem.h"
#include "Core/store/ActionLine.h"
#include "Core/store/AnalyticsDigest.h"
#include "Core/store/DecisionBook.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/DeletedTodo.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingDossier.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/NoteDeletions.h"
#include "Core/store/NoteSearch.h"
#include "Core/store/Notebook.h"
#include "Core/store/PeopleDigest.h"
#include "Core/store/PeopleDirectory.h"
#include "Core/store/ProjectCatalog.h"
#include "Core/store/ProjectFiles.h"
#include "Core/store/ProjectKnowledge.h"
#include "Core/store/RowChanges.h"
#include "Core/store/ShelfCounts.h"
#include "Core/store/StoreError.h"
#include "Core/store/StoreServices.h"
#include "Core/store/StoreWriter.h"
#include "Core/store/TrashBin.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

// The single store of the meeting library. Views, the recording controller, the AI
// services and sync read and change the library through it; every change to the folders
// is followed by reload(), which rebuilds the picture from disk. Main thread only.
//
// It is a facade: each concern has a component of its own, which the members below forward to,
// and the store publishes what they change.
//   MeetingLibrary, MeetingFolder  the meetings of the storage root, read again only where changed
//   ProjectCatalog          the project list, its manifest, adoption and project operations
//   TrashBin                trash, final deletions, withdrawal of web copies
//   Notebook                notebook entries
//   ShelfCounts             how many meetings the trash and the notebook hold
//   ActionBook              the actions: list, line editors, manual and deleted actions, done marks
//   PeopleDirectory         name variants ("_people.json"), canonical names
//   DecisionBook            the decisions list
//   ProjectKnowledge        project dictionary, synthesis, known names, digest
//   NoteSearch              note saving, search, the full-text index's input
// The store's own files:
//   MeetingStore.cpp        the object, published fields, reload() and its steps
//   MeetingStoreMeta.cpp    "meta.json" keys of one meeting
//   MeetingStoreDrafts.cpp  new meetings, event meetings, interrupted sessions
//   MeetingStoreActions.cpp  publishing what the action book changed
//   MeetingStoreLookup.cpp  attachments, related meetings, question context
//   MeetingStoreDossier.cpp  dossiers of meetings and events, the note context
//   MeetingStoreDigests.cpp  open actions per person, people summaries
class MeetingStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Meeting> meetings READ meetings NOTIFY meetingsChanged)
    Q_PROPERTY(QStringList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(StringMap folderColors READ folderColors NOTIFY folderColorsChanged)
    Q_PROPERTY(PersonGroups personGroups READ personGroups NOTIFY personGroupsChanged)
    Q_PROPERTY(QList<ActionItem> actions READ actions NOTIFY actionsChanged)
    Q_PROPERTY(QList<DeletedTodo> deletedTodos READ deletedTodos WRITE setDeletedTodos NOTIFY deletedTodosChanged)
    Q_PROPERTY(QList<DecisionItem> decisions READ decisions NOTIFY decisionsChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    using StringMap = QMap<QString, QString>;
    using PersonGroups = PeopleDirectory::Groups;
    using TemplateIDProvider = std::function<QString()>;
    using DetailProvider = std::function<SummaryDetail()>;
    using Clock = std::function<QDateTime()>;

    struct FormattedProgress {
        qint64 done = 0;
        qint64 total = 0;
        qint64 rawLen = 0;

        friend bool operator==(const FormattedProgress &, const FormattedProgress &) = default;
    };

    // A store of its own (tests, tools); the application uses shared().
    explicit MeetingStore(QObject *parent = nullptr);
    ~MeetingStore() override;

    static MeetingStore &shared();

    // Published state.
    const QList<Meeting> &meetings() const { return m_meetings; }
    const QStringList &folders() const { return m_projects.folders(); }
    const StringMap &folderColors() const { return m_projects.folderColors(); }
    const PersonGroups &personGroups() const { return m_people.groups(); }
    const QHash<QString, QString> &personAliasMap() const { return m_people.aliasMap(); }
    bool retryingUnpublish() const { return m_trashBin.retryingUnpublish(); }

    // Services of other subsystems, handed in by the application (fakes in tests).
    const StoreServices &services() const { return m_services; }
    void setServices(StoreServices services);

    // Defaults of a meeting's note options; by default read from the AI settings' keys.
    void setDefaultTemplateIDProvider(TemplateIDProvider provider);
    void setDefaultDetailProvider(DetailProvider provider);
    // The time new meetings are named after.
    void setClock(Clock clock);

    // ---- Library loading

    // Rebuilds the library from the storage root, then brings the derived state up to date.
    void reload();
    // The same (and, with `decisions`, reloadDecisions() too) with the folders and notes read
    // on a worker thread, with the same signals on later turns of this thread's loop: the
    // meetings on one, the actions and decisions read with them (and meetingsReloaded()) on the
    // next. Calls made while one runs are folded into one more run after it. A result older than
    // a reload or an edit made meanwhile on this thread is dropped; an edit between the two turns
    // keeps the lists it changed, which are then brought up to date here.
    void reloadInBackground(bool decisions = false);
    // Whether a background reload is under way.
    bool isReloadingInBackground() const { return m_background.running; }
    // Whether the library is still on its way in for the first time: a background reload runs
    // and none has been published yet.
    bool isFirstLoadRunning() const { return m_background.running && !m_loaded; }
    // Whether the library has been read at least once: until then an empty list says nothing
    // about the library, and the views say they are loading.
    bool isLoaded() const { return m_loaded; }

    // Whether reload() would read anything of the library again (another root, a folder added,
    // gone or changed, or one too fresh to trust at the last load), looked at on the thread pool;
    // the root is read here, on the calling thread.
    [[nodiscard]] QFuture<bool> libraryChangedOffThread() const;
    // Starts the retry of the queued withdrawals of web copies unless one runs (reload() does too).
    void retryPendingUnpublish() { m_trashBin.retryPendingUnpublish(); }

    // While one lives, the store's own reloads wait and run once when the last one goes: several
    // assign() and trash() calls then cost one reload, with the same files and the same result.
    class Batch
    {
    public:
        explicit Batch(MeetingStore &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        MeetingStore &m_store;
    };

    // The meetings of a directory's immediate subfolders, in listing order.
    static QList<Meeting> list(const QString &directory);
    // None when the location is not a meeting folder.
    static std::optional<Meeting> meeting(const QString &location);
    // The first "# " heading of "notes.md", else "Riunione del " and the formatted date.
    static QString title(const QString &folder, const QDateTime &date);
    // The "folder" and "title" texts of a folder's "meta.json" when not empty.
    static std::optional<QString> folderName(const QString &meetingDir);
    static std::optional<QString> title(const QString &meetingDir);

    // "yyyy-MM-dd_HH-mm-ss" in local time: names meeting folders and notebook entries.
    static QString folderID(const QDateTime &date);
    // Medium date, short time, in the interface's locale: the dates shown for meetings.
    static QString dateFormatter(const QDateTime &date);
    // The date of a folder whose name is not a time: earlier than any meeting.
    static QDateTime distantPast();

    // ---- "meta.json"

    // Writes the object (compact, sorted keys, "\/"), or deletes the file when it is empty.
    // A damaged file on disk is kept and the write refused.
    [[nodiscard]] static bool writeMeta(const QString &folder, const QJsonObject &object);
    // Reads, edits and writes "meta.json"; true when written, or when `edit` found nothing to
    // change. A damaged file is kept: false.
    [[nodiscard]] static bool metaChange(const QString &folder, const std::function<bool(QJsonObject &)> &edit);
    [[nodiscard]] static StoreResult setSummaryTruncated(bool truncated, const QString &folder);
    [[nodiscard]] static StoreResult setAudioHeld(bool held, const QString &folder);
    static std::optional<double> wavDuration(const QString &file);
    static QString contentHash(const QString &text);

    // The three writers of a meeting's own fields below publish its row at once and write its
    // "meta.json" on the store's write thread: the main thread never waits for the disk. A write
    // that fails (a damaged file is kept) is told to the user and the row shows again what the
    // disk holds. While a Batch lives the rows are published together when it goes.
    [[nodiscard]] StoreResult setDate(const Meeting &meeting, const QDateTime &date);
    // Refused, with nothing written, for a title that is blank once trimmed.
    [[nodiscard]] StoreResult rename(const Meeting &meeting, const QString &title);
    // Whether the store has files still being written on its write thread.
    [[nodiscard]] bool isWriting() const { return m_writer.busy(); }
    // Waits until everything queued so far is written and its outcome published: for a reader
    // of the files that must find them written (and the end of the process). Waits on the disk.
    void waitForWrites() { m_writer.waitForIdle(); }
    [[nodiscard]] static bool setDuration(double seconds, const QString &folder);
    static std::optional<double> duration(const Meeting &meeting);
    QString templateID(const Meeting &meeting) const;
    [[nodiscard]] static StoreResult setTemplate(const QString &templateID, const Meeting &meeting);
    SummaryDetail detail(const Meeting &meeting) const;
    [[nodiscard]] static StoreResult setDetail(SummaryDetail detail, const Meeting &meeting);
    static std::optional<FormattedProgress> formattedProgress(const Meeting &meeting);
    [[nodiscard]] static bool saveFormattedProgress(
        const QString &text, qint64 done, qint64 total, qint64 rawLen, const Meeting &meeting);
    [[nodiscard]] static StoreResult clearFormattedProgress(const Meeting &meeting);
    [[nodiscard]] static bool saveFormattedTranscript(const QString &text, const Meeting &meeting);
    static bool summaryTruncated(const Meeting &meeting);
    static bool audioHeldElsewhere(const Meeting &meeting);
    [[nodiscard]] StoreResult clearPublished(const Meeting &meeting);
    static bool publishedIsStale(const Meeting &meeting, const QString &currentMarkdown);

    // ---- New meetings, event meetings, interrupted sessions

    // Makes a meeting folder named after now (a second later while the name is taken),
    // reloads and returns the meeting; notSaved when the folder or its title and event could
    // not be written, the error's body saying why (logged too).
    [[nodiscard]] std::expected<Meeting, StoreError> newDraft(const QString &title,
        const std::optional<QString> &eventId = std::nullopt,
        const std::optional<QString> &meetingURL = std::nullopt);
    // A meeting of the event that holds no recording yet, else a new one.
    [[nodiscard]] std::expected<Meeting, StoreError> draftForRecording(const QString &title,
        const std::optional<QString> &eventId = std::nullopt,
        const std::optional<QString> &meetingURL = std::nullopt);
    // The meetings of an event, newest first; a repeating event's occurrence also finds
    // meetings stored under the series on the occurrence's day.
    QList<Meeting> meetings(const QString &forEvent) const;
    // The part after the first ":" when there is one, else the identifier; none when empty.
    static std::optional<QString> eventKey(const std::optional<QString> &identifier);
    static bool hasRecording(const Meeting &meeting);
    static bool hasBrief(const Meeting &meeting);
    // Folders with raw audio and no transcript that the user has not dismissed.
    static QStringList interruptedSessions();
    // The same look on the thread pool (a large library takes long to stat); the storage root
    // and the dismissed names are read here, on the calling thread.
    static QFuture<QStringList> interruptedSessionsOffThread();
    static void ignoreInterrupted(const QStringList &folders);

    // ---- Project manifest ("_folders.json") and the marks sync reads

    using FoldersManifest = ::FoldersManifest;
    static FoldersManifest readFoldersManifest() { return ProjectCatalog::readFoldersManifest(); }
    [[nodiscard]] static StoreResult writeFoldersManifest(const FoldersManifest &manifest)
    {
        return ProjectCatalog::writeFoldersManifest(manifest);
    }
    static QString stableProjectID(const QString &fromName) { return ProjectCatalog::stableProjectID(fromName); }
    static QString projectID(const QString &forFolder) { return ProjectCatalog::projectID(forFolder); }
    static void markProjectRenamed(const QString &projectID) { ProjectCatalog::markProjectRenamed(projectID); }
    static void markProjectColored(const QString &projectID) { ProjectCatalog::markProjectColored(projectID); }
    static void clearProjectRenamed(const QString &projectID) { ProjectCatalog::clearProjectRenamed(projectID); }
    static void clearProjectColored(const QString &projectID) { ProjectCatalog::clearProjectColored(projectID); }
    static std::optional<QDateTime> projectRenamedAt(const QString &projectID)
    {
        return ProjectCatalog::projectRenamedAt(projectID);
    }
    static std::optional<QDateTime> projectColoredAt(const QString &projectID)
    {
        return ProjectCatalog::projectColoredAt(projectID);
    }

    // ---- Project operations (see ProjectCatalog: refused ones change nothing and say nothing)

    [[nodiscard]] StoreResult createFolder(const QString &name);
    [[nodiscard]] StoreResult renameFolder(const QString &oldName, const QString &newName)
    {
        return m_projects.renameFolder(oldName, newName);
    }
    [[nodiscard]] StoreResult moveFolder(const QString &name, bool up) { return m_projects.moveFolder(name, up); }
    [[nodiscard]] StoreResult sortFoldersAlphabetically() { return m_projects.sortFoldersAlphabetically(); }
    [[nodiscard]] StoreResult reorderFolder(const QString &name, const QString &before)
    {
        return m_projects.reorderFolder(name, before);
    }
    [[nodiscard]] StoreResult setFolderColor(const QString &name, const std::optional<QString> &color);
    [[nodiscard]] StoreResult deleteFolder(const QString &name) { return m_projects.deleteFolder(name); }
    // Whether a project rename or deletion is still writing its meetings' files.
    bool isProjectWorkRunning() const { return m_projects.isWorking(); }
    // Puts a meeting into a project, or takes it out (none or empty), as setDate writes.
    [[nodiscard]] StoreResult assign(const Meeting &meeting, const std::optional<QString> &project);
    QList<Meeting> meetingsIn(const std::optional<QString> &project) const { return m_projects.meetingsIn(project); }
    [[nodiscard]] StoreResult applyRemoteRename(const QString &from, const QString &to)
    {
        return m_projects.applyRemoteRename(from, to);
    }
    void publishSyncedFolders(const QStringList &folders) { m_projects.publishSyncedFolders(folders); }
    void publishSyncedColor(const QString &name, const std::optional<QString> &color)
    {
        m_projects.publishSyncedColor(name, color);
    }

    // ---- Trash ("_Cestino") and final deletions

    QList<Meeting> trashedMeetings() const { return m_trashBin.trashedMeetings(); }
    // What the trash page read of the trash last, so that its next reading reads again only the
    // folders that changed since: a copy is loaded on a worker and handed back.
    // A trash this big is read ahead, on a worker, once its count is known: the page's first
    // visit then only stats its folders.
    static constexpr int bigTrash = 512;
    [[nodiscard]] MeetingLibrary trashReading() const { return m_trashReading; }
    void keepTrashReading(MeetingLibrary reading)
    {
        m_trashReading = std::move(reading);
        ++m_trashReadingKept;
    }
    // How many meetings the trash and the notebook hold, without listing them (see ShelfCounts);
    // shelfCountsChanged() tells of a new count.
    int trashCount() const { return m_shelf.trash(); }
    int taccuinoCount() const { return m_shelf.notebook(); }
    // Refused for a meeting that is not where it should be, notSaved when a move or delete
    // failed (logged); a meeting that could not be moved keeps its reminders and its web copy.
    // What the store still writes into a meeting's folder lands there before the folder moves.
    [[nodiscard]] StoreResult trash(const Meeting &meeting)
    {
        settleWrites();
        return m_trashBin.trash(meeting);
    }
    [[nodiscard]] StoreResult restore(const Meeting &meeting)
    {
        settleWrites();
        return m_trashBin.restore(meeting);
    }
    [[nodiscard]] StoreResult deleteForever(const Meeting &meeting)
    {
        settleWrites();
        return m_trashBin.deleteForever(meeting);
    }
    [[nodiscard]] StoreResult emptyTrash()
    {
        settleWrites();
        return m_trashBin.emptyTrash();
    }
    static void markNoteDeleted(const QString &meetingID) { NoteDeletions::markNoteDeleted(meetingID); }
    static std::optional<QDateTime> noteDeletedAt(const QString &meetingID)
    {
        return NoteDeletions::noteDeletedAt(meetingID);
    }
    static void clearNoteDeleted(const QString &meetingID) { NoteDeletions::clearNoteDeleted(meetingID); }
    // Withdraws a web copy in the background; a failure is queued for a later reload.
    void revokePublication(const QString &id, const std::optional<QString> &key)
    {
        m_trashBin.revokePublication(id, key);
    }

    // ---- Notebook ("_Taccuino")

    QList<Meeting> taccuinoMeetings() const { return m_notebook.taccuinoMeetings(); }
    // The entry; notSaved, the error's body saying why, when it could not be made (nothing is
    // left half-made).
    [[nodiscard]] std::expected<Meeting, StoreError> saveToTaccuino(
        const QString &title, const QString &markdown, bool isDebrief)
    {
        return m_notebook.saveToTaccuino(title, markdown, isDebrief);
    }
    [[nodiscard]] StoreResult promoteFromTaccuino(const Meeting &entry, const std::optional<QString> &project)
    {
        return m_notebook.promoteFromTaccuino(entry, project);
    }

    // ---- Project knowledge

    using ProjectSynthesis = ProjectKnowledge::ProjectSynthesis;
    using ProjectDigest = ProjectKnowledge::ProjectDigest;
    // Observers are told also when the file could not be written (notSaved, logged).
    [[nodiscard]] StoreResult saveProjectDictionary(const QString &project, const QStringList &terms)
    {
        StoreResult saved = ProjectKnowledge::saveDictionary(project, terms);
        Q_EMIT objectWillChange();
        return saved;
    }
    QStringList knownNames(const std::optional<QString> &forFolder) const { return m_knowledge.knownNames(forFolder); }
    QStringList autoKnownNames(const std::optional<QString> &forFolder) const
    {
        return m_knowledge.autoKnownNames(forFolder);
    }
    ProjectDigest projectDigest(const QString &folder) const { return m_knowledge.projectDigest(folder); }
    static void saveProjectSynthesis(const QString &project, const QString &text, const QString &sig)
    {
        ProjectKnowledge::saveSynthesis(project, text, sig);
    }
    static void migrateSynthesisToFileIfNeeded() { ProjectKnowledge::migrateSynthesisToFileIfNeeded(); }
    // ---- Note saving, search and index input

    using SearchResult = NoteSearch::SearchResult;
    // A write that failed was shown to the user and is returned; the old file stays.
    [[nodiscard]] StoreResult saveNotes(const QString &text, const Meeting &meeting, bool force)
    {
        return m_noteSearch.saveNotes(text, meeting, force);
    }
    [[nodiscard]] StoreResult appendPersonalNote(const QString &text, const Meeting &meeting)
    {
        return m_noteSearch.appendPersonalNote(text, meeting);
    }
    QList<SearchResult> searchResults(const QString &query) const { return m_noteSearch.searchResults(query); }
    // The same answer with the index asked on the thread pool, so that the main thread does not
    // wait for it (the sidebar's search field); the results are made on the calling thread.
    QCoro::Task<QList<SearchResult>> searchResultsOffThread(QString query);
    QList<Meeting> search(const QString &query) const { return m_noteSearch.search(query); }
    static QString fingerprint(const Meeting &meeting) { return NoteSearch::fingerprint(meeting); }
    static MeetingIndexInput indexInput(const Meeting &meeting) { return NoteSearch::indexInput(meeting); }

    // ---- Actions

    using ActionItem = ::ActionItem;
    using ActionState = ::ActionState;
    using ParsedTodo = ActionLine::Todo;
    using DeletedTodo = ::DeletedTodo;
    using DatedTodo = ActionBook::DatedTodo;

    // The grammar of action lines (see ActionLine.h).
    static std::optional<ParsedTodo> parseTodo(const QString &line) { return ActionLine::parseTodo(line); }
    static std::optional<ActionLine::DueDate> extractDueDate(QString &text) { return ActionLine::extractDueDate(text); }
    static QString cleanAfterDate(const QString &text) { return ActionLine::cleanAfterDate(text); }
    static QStringList owners(const QString &text) { return ActionLine::owners(text); }
    static bool isGenericOwnerLabel(const QString &name) { return ActionLine::isGenericOwnerLabel(name); }

    // Every action of the notes, newest meeting first, "notes.md" before "mynotes.md".
    const QList<ActionItem> &actions() const { return m_actionBook.items(); }
    // Rebuilds the list from the notes of every meeting, then recounts the badge. Observers
    // hear of every rebuild, also one that finds the same list.
    void reloadActions();
    // The same as reloadActions() (with `actions`) and reloadDecisions() (with `decisions`), for
    // a page that appears: every note's stamps are looked at on threads of their own, niced below
    // the window's, and this thread reads again only the notes found changed, on a later turn.
    // Small libraries are looked at here and at once. Calls made while one runs are folded into
    // one more after it; none starts while a background reload runs, which reads every note itself.
    void reloadNotesInBackground(bool actions, bool decisions);
    // Whether that look runs on its own threads rather than on this thread.
    [[nodiscard]] bool looksAtNotesOffThread() const { return m_meetings.size() >= m_notesLook.offThreadFrom; }
    // Whether such a look is under way.
    [[nodiscard]] bool isLookingAtNotes() const { return m_notesLook.running; }
    // From how many meetings the notes are looked at off this thread (tests force small ones).
    void setNotesLookOffThreadFrom(qsizetype meetings) { m_notesLook.offThreadFrom = meetings; }
    // Where one meeting's actions stand in actions(): the first and how many (none when it has
    // none). Not const: the store lays its list out by meeting when first asked after a change.
    std::pair<qsizetype, qsizetype> actionRangeOf(const QString &meetingID) { return m_actionBook.rangeOf(meetingID); }
    // Every distinct owner under its canonical name, sorted.
    QStringList actionOwners() const;
    // Open actions due before tomorrow, earliest first; with `most`, only the first so many are
    // copied, and `count` (when given) gets how many there are in all.
    QList<ActionItem> todayActions(qsizetype most = std::numeric_limits<qsizetype>::max(),
        qsizetype *count = nullptr) const;
    // The count the application icon shows (today's actions).
    int dockBadgeCount() const { return m_actionBook.badgeCount(); }
    // The open actions of the list, counted as it changes.
    int openActionCount() const { return m_actionBook.openCount(); }
    // Moves on whenever the owners of the actions may have changed: actionOwners() gives the
    // same list while it stays.
    quint64 actionOwnersRevision() const { return m_actionBook.ownersRevision(); }
    // Recounts today's actions for the application icon; also at every change of day.
    void updateDockBadge();

    // Editors of one line of a meeting's note file; the other bytes stay as they are. A write
    // that failed is told to the user and returned; a line or file that is not there changes
    // nothing and returns notFound.
    [[nodiscard]] StoreResult toggleTodoLine(const Meeting &meeting, const QString &file, int line);
    [[nodiscard]] StoreResult setDueOnLine(
        const Meeting &meeting, const QString &file, int line, const std::optional<QDateTime> &date, bool hasTime);
    [[nodiscard]] StoreResult setOwnerOnLine(
        const Meeting &meeting, const QString &file, int line, const std::optional<QString> &owner);
    // The same through an item of the list; nothing is done when its meeting or its line is gone.
    [[nodiscard]] StoreResult toggleAction(const ActionItem &item);
    [[nodiscard]] StoreResult setDueDate(const ActionItem &item, const std::optional<QDateTime> &date, bool hasTime);
    [[nodiscard]] StoreResult setOwner(const ActionItem &item, const std::optional<QString> &owner);
    [[nodiscard]] StoreResult deleteAction(const ActionItem &item);
    [[nodiscard]] StoreResult setActionState(const ActionItem &item, ActionState state);
    // Deletes many actions as deleteAction() deletes one, off this thread: each note written
    // once, the deleted actions stored once, and one publication of the rows, then
    // actionsDeleted(). Actions whose note could not be written stay, and the user is told.
    void deleteActions(const QList<ActionItem> &items);
    // A deletion of many actions has not been published yet.
    [[nodiscard]] bool deletingActions() const { return m_actionBook.deletingActions(); }

    // Adds an open action under "## Azioni" of "mynotes.md"; refused when empty, notSaved
    // (told to the user) when not written.
    [[nodiscard]] StoreResult addManualAction(const QString &text,
        const Meeting &meeting,
        const std::optional<QString> &owner,
        const std::optional<QDateTime> &due,
        bool hasTime);

    // Deleted actions, newest first; every assignment is stored in the user defaults.
    const QList<DeletedTodo> &deletedTodos() const { return m_actionBook.deletedTodos(); }
    void setDeletedTodos(QList<DeletedTodo> todos);
    [[nodiscard]] StoreResult deleteTodoLine(const Meeting &meeting, const QString &file, int line);
    // notFound when the meeting is gone, and the entry with it.
    [[nodiscard]] StoreResult restoreTodo(const DeletedTodo &todo);
    [[nodiscard]] StoreResult purgeTodo(const DeletedTodo &todo);

    // ---- People, name variants and decisions

    // The person a name stands for: the canonical name of a known variant, else the name.
    QString canonicalPersonName(const QString &name) const { return m_people.canonicalName(name); }
    // Makes the name and its variants variants of the person the target stands for. Refused
    // when the target is that same person; notSaved (logged) when "_people.json" is damaged or
    // could not be written, and the groups stay as they were.
    [[nodiscard]] StoreResult mergePerson(const QString &name, const QString &into);
    // Detaches a variant from the first group that holds it; notSaved as for mergePerson.
    [[nodiscard]] StoreResult unmergePerson(const QString &alias) { return m_people.unmerge(alias); }
    // The name followed by the variants stored under exactly that name.
    QStringList personVariants(const QString &name) const { return m_people.variants(name); }

    using DecisionItem = ::DecisionItem;
    // Every decision bullet of the AI notes, newest meeting first; rebuilt only by reloadDecisions().
    const QList<DecisionItem> &decisions() const { return m_decisionBook.items(); }
    // Observers hear of every rebuild, also one that finds the same list.
    void reloadDecisions();

    // Plain bullets of the "Azioni" sections become open to-do lines.
    static QString normalizeActionCheckboxes(const QString &text)
    {
        return ActionBook::normalizeActionCheckboxes(text);
    }
    // The new note with the done marks of the previous note file: each done action ticks its
    // best match, the unmatched ones are carried into the "Azioni" section.
    static QString mergeDoneState(const QString &newText, const QString &oldFile)
    {
        return ActionBook::mergeDoneState(newText, oldFile);
    }

    // ---- Digests

    // Open actions per person under the canonical names, most first.
    QList<AnalyticsSlice> actionsByPerson(const QList<ActionItem> &actions) const;
    // The summary of a canonical name from the published lists and name variants.
    PersonSummary personSummary(const QString &name) const;
    // One summary per action owner, in display order.
    QList<PersonSummary> sortedPersonSummaries() const;
    // One summary per action owner, in the order of those shown now; new people last.
    QList<PersonSummary> refreshedPersonSummaries(const QList<PersonSummary> &keepingOrderOf) const;

    // ---- Attachments, related meetings, question context

    using AttachmentResult = AttachmentFolder::AddResult;
    static QStringList attachments(const Meeting &meeting);
    static bool hasAttachments(const Meeting &meeting);
    static AttachmentResult addAttachment(const QString &source, const Meeting &meeting);
    // notFound when nothing is there any more, refused for a path outside an attachments folder.
    [[nodiscard]] static StoreResult removeAttachment(const QString &attachment);

    struct AskContext {
        QString context;
        QList<Meeting> meetings; // in the order of their excerpts
    };
    // The full-text search with any term allowed: meeting ids in rank order, or none when
    // the index gives no list.
    using SearchAny = std::function<std::optional<QStringList>(const QString &question, int limit)>;
    void setSearchAny(SearchAny search);
    AskContext askContext(const QString &question, int maxNotes, int maxCharsPerNote) const;
    QList<Meeting> relatedMeetings(const QString &toTitle,
        const std::optional<QString> &excludingEventId,
        const std::optional<QString> &excludingMeetingId,
        int limit) const;

    // ---- Dossiers (built by DossierBuilder: the store's part here, the files on a worker thread)

    QCoro::Task<MeetingDossier> dossier(const Meeting &meeting,
        const QStringList &attendees,
        bool includeTranscript,
        const std::optional<CalEvent> &event) const;
    QCoro::Task<MeetingDossier> dossier(const CalEvent &forEvent) const;
    // Reads files: call it off the main thread.
    static std::optional<QString> noteContext(
        const QString &folder, const std::optional<QString> &project, int transcriptChars, int personalChars);

Q_SIGNALS:
    // Before any published field changes (and when views must re-evaluate anyway).
    void objectWillChange();
    void meetingsChanged();
    void foldersChanged();
    void folderColorsChanged();
    void personGroupsChanged();
    void actionsChanged();
    void deletedTodosChanged();
    // After a deletion of many actions was published, whether or not it deleted any.
    void actionsDeleted();
    // After every recount, whether or not the count changed.
    void dockBadgeChanged();
    void decisionsChanged();
    void shelfCountsChanged();
    // After every reload(), whether or not the list changed.
    void meetingsReloaded();
    // Everything the store queued for its write thread is on the disk (see isWriting()).
    void writesIdle();
    // Once, just before the first meetingsReloaded().
    void loadedChanged();
    // The note files were scanned for a search the full-text index could not answer: the same
    // text now gives more results.
    void searchResultsChanged();
    // How far a project rename or deletion has come in writing its meetings' files; the store's
    // reloads wait until it is done, then the library is read again in the background.
    void projectWorkProgressed(qint64 done, qint64 total);
    // Which rows changed, after the whole-list signal of the same change; only when some did.
    void meetingRowsChanged(const RowChanges &changes);
    void actionRowsChanged(const RowChanges &changes);
    void decisionRowsChanged(const RowChanges &changes);

private:
    struct Prepared; // what a background reload read, ready to publish
    void startBackgroundReload();
    // Publishes a background read in two turns: the meetings first, then the actions and
    // decisions read with them.
    void publishPrepared(std::shared_ptr<Prepared> prepared);
    void publishPreparedLists(std::shared_ptr<Prepared> prepared);
    void disposePrepared(std::shared_ptr<Prepared> prepared);
    void markLoaded()
    {
        if (!std::exchange(m_loaded, true))
            Q_EMIT loadedChanged();
    }

    void setMeetings(QList<Meeting> meetings);
    // After the trash moved one meeting out of the library or back into it.
    void rowMovedOut(const QString &meetingID);
    void rowMovedIn(const QString &meetingID);
    // After one listed meeting's "meta.json" changed (a write of the store's that failed): that
    // folder is read again and its row, actions and index entry follow; the rest of the library
    // is not read. Decisions too, with `decisions`.
    void rowRewritten(QString meetingID, bool decisions = false);
    // One listed meeting's own fields: `shown` edits its row, published at once (or, while a
    // Batch lives, when it goes), and `file` edits its "meta.json" on the write thread (true
    // when it changed the object). A failed write is told with the notice given, and the row
    // is read again from the disk.
    void writeMeeting(const Meeting &meeting,
        const std::function<void(Meeting &)> &shown,
        std::function<bool(QJsonObject &)> file,
        const StoreError &failure,
        bool decisions = false);
    // The rows of these meetings, edited in the library, published with their actions, index
    // entries and (with `decisions`) decisions; with `fieldsOnly`, their notes are known as they
    // were read, and are not read again.
    void publishEditedRows(const QList<Meeting> &edited, bool reordered, bool decisions, bool fieldsOnly);
    // The store's writes still queued are waited for: a move of meeting folders comes next.
    void settleWrites()
    {
        if (m_writer.busy())
            m_writer.waitForIdle();
    }
    void publishMovedRow(const RowChanges &changes);
    // Lets go of the copies of the library's list held here, before the library edits it in
    // place; returns whether the published list was one of them (put back on a failure).
    bool releaseMeetingCopies();

    // Projects: what the catalog asks of the store.
    ProjectCatalog::Hooks projectHooks();

    // reload(), after the meeting list is published, in this order.
    void loadPeopleAliases() { m_people.load(); }
    void adoptFoldersFromMeetings(const ProjectCatalog::SpelledProjects *counted = nullptr)
    {
        m_projects.adoptFoldersFromMeetings(counted);
    }
    void syncIndex() { m_noteSearch.syncIndex(); }
    // ... and last reloadActions(), which is public: pages call it on their own too.

    // Actions.
    // Publishes the action list after a rebuild, then recounts the badge.
    // With `meetings`, only their notes changed: the badge counts them again, not every row;
    // `counted`: the badge was counted already.
    void publishActions(const RowChanges &changes, const QSet<QString> *meetings = nullptr, bool counted = false);
    // Publishes what an edit of the action book changed and returns whether it was made.
    StoreResult published(const ActionBook::Edited &edited);
    // Tells observers when the deleted actions changed since they last heard.
    void announceDeletedTodos();

    // First made, last gone: it finishes the files queued when the store goes.
    StoreWriter m_writer;
    QList<Meeting> m_meetings;
    ProjectCatalog m_projects;
    bool m_unavailableNoticeShown = false;
    bool m_readingAfterWrites = false; // reload() waits for the writes, then reads everything
    int m_batchDepth = 0;
    bool m_batchReloadPending = false;
    // Rows edited while a Batch lives, published when it goes.
    struct BatchEdits {
        QStringList order; // ids in the order first edited
        QHash<QString, Meeting> meetings; // as last edited
        bool reordered = false;
        bool decisions = false;
    } m_batchEdits;
    PeopleDirectory m_people{[this] { Q_EMIT objectWillChange(); }, [this] { Q_EMIT personGroupsChanged(); }};
    ProjectKnowledge m_knowledge{m_services,
        [this](const QString &project) { return meetingsIn(project); },
        [this]() -> const QList<DecisionItem> & { return decisions(); },
        [this]() -> const QList<ActionItem> & { return actions(); }};
    MeetingLibrary m_library;
    MeetingLibrary m_trashReading;
    quint64 m_trashReadingKept = 0;
    bool m_trashReadingAhead = false; // a reading ahead runs
    void readTrashAhead();
    NoteSearch m_noteSearch{m_meetings, m_library, []() -> MeetingIndex & { return MeetingIndex::shared(); }};
    StoreServices m_services;
    ActionBook m_actionBook;
    quint64 m_deletedTodosRevision = 0;
    DecisionBook m_decisionBook;

    // Bumped by every change of the library, the meeting list or the actions made on this
    // thread: a background result read before it is stale.
    quint64 m_generation = 0;
    bool m_loaded = false; // a reload of either kind was published
    struct NotesLook {
        bool running = false;
        bool again = false; // asked for while one ran
        bool actions = false; // what the next one brings up to date
        bool decisions = false;
        qsizetype offThreadFrom = 2000;
    } m_notesLook;
    struct NotesLookResult;
    void takeNotesLook(const NotesLookResult &result);
    void publishDecisions(const RowChanges &changes);
    struct BackgroundReload {
        bool running = false;
        bool again = false; // asked for while one ran
        bool afterWrites = false; // asked for while the store's own writes were queued
        bool decisions = false; // the next run rebuilds the decisions too
        int staleRuns = 0; // results dropped in a row
    } m_background;
    std::unique_ptr<QThreadPool> m_reloadPool;

    TemplateIDProvider m_templateID;
    DetailProvider m_detail;
    Clock m_clock;
    SearchAny m_searchAny;
    // After the services and the clock, which they read at each call.
    TrashBin m_trashBin;
    Notebook m_notebook;
    ShelfCounts m_shelf{this, [this] {
                            Q_EMIT shelfCountsChanged();
                            readTrashAhead();
                        }};
};
