#pragma once

#include "Core/store/FolderKeyRewrite.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/Meeting.h"
#include "Core/store/RenameJournal.h"
#include "Core/store/StoreError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class StoreWriter;

// The projects of the library: the ordered names and their colours (every assignment kept in
// the user defaults), the manifest "_folders.json" and the marks sync reads, the adoption of
// the projects the meetings name, and the operations on projects. It reads the meetings the
// store holds and asks the store to tell its observers. Refused operations change nothing and
// say nothing. A rename or deletion is shown at once and written on the store's write thread:
// the main thread never waits for the disk there. Main thread only.
class ProjectCatalog
{
public:
    using StringMap = QMap<QString, QString>;

    // What the catalog asks of the store around it; every one is needed.
    struct Hooks {
        // Before the list or the colours change, and after.
        std::function<void()> willChange;
        std::function<void()> foldersChanged;
        std::function<void()> folderColorsChanged;
        // Re-spells the project of the meetings with these ids in the published list, in place;
        // `places`, when given, says where they stand in it.
        std::function<void(const QHash<QString, QString> &folderNames, const QList<qsizetype> &places)> respellMeetings;
        // Publishes this meeting list.
        std::function<void(QList<Meeting> meetings)> publishMeetings;
        // Around the writing of a rename or deletion on the write thread: the store holds its
        // reloads back meanwhile, hears how far it got, and reads the library again at the end.
        std::function<void()> workStarted;
        std::function<void(qsizetype done, qsizetype total)> workProgressed;
        std::function<void()> workFinished;
    };

    // `meetings` is the store's published list: read, never written, by the catalog. The
    // writer outlives the catalog.
    ProjectCatalog(const QList<Meeting> &meetings, StoreWriter &writer, Hooks hooks);
    ~ProjectCatalog();

    const QStringList &folders() const { return m_folders; }
    const StringMap &folderColors() const { return m_folderColors; }

    // ---- The manifest and the marks sync reads

    static FoldersManifest readFoldersManifest();
    // Mints identifiers for listed names that lack one; unchanged bytes are not rewritten.
    [[nodiscard]] static StoreResult writeFoldersManifest(const FoldersManifest &manifest);
    static QString stableProjectID(const QString &fromName);
    static QString projectID(const QString &forFolder);
    static void markProjectRenamed(const QString &projectID);
    static void markProjectColored(const QString &projectID);
    static void clearProjectRenamed(const QString &projectID);
    static void clearProjectColored(const QString &projectID);
    static std::optional<QDateTime> projectRenamedAt(const QString &projectID);
    static std::optional<QDateTime> projectColoredAt(const QString &projectID);

    // The list the store starts with: the manifest's, else the defaults' copy.
    static QStringList foldersAtLaunch();
    // The defaults' copy of the colours; anything but texts reads as none.
    static StringMap folderColorsAtLaunch();

    // ---- On every reload

    // Whether "_renaming.json" names a rename for this process to complete: one whose process
    // is gone, or one of its own whose writing failed. One another live process is making is
    // that process's; a journal that cannot be read only goes.
    [[nodiscard]] bool hasRenameToResume() const;
    // Completes that rename the way renameFolder writes one, on the write thread, with a notice
    // (after the meeting list is published; the members then show the new name at once). A
    // completion that fails keeps the journal, says so once, and is tried again at the reload
    // after the next.
    void resumeInterruptedRename();
    // Per spelling of the meetings' projects: its key and where its newest and oldest meeting
    // stand in the list. A pass over a library's meetings (any thread).
    struct Spelled {
        QString key;
        qsizetype newestAt = 0;
        qsizetype oldestAt = 0;
    };
    using SpelledProjects = QHash<QString, Spelled>;
    [[nodiscard]] static SpelledProjects spelledProjects(const QList<Meeting> &meetings);
    // Reconciles the list, the manifest and the projects the meetings name; after the meeting
    // list is published. File errors are left to the next reload, which finds the same difference.
    // Nothing while a rename or deletion is being written: the reload after it adopts. `counted`:
    // the spellings of the published list, made where it was read.
    void adoptFoldersFromMeetings(const SpelledProjects *counted = nullptr);

    // ---- Operations. notSaved: the manifest was not written (logged). While a rename or
    // deletion is being written, the others wait for it first.

    // Nothing is kept when the manifest could not be written.
    [[nodiscard]] StoreResult createFolder(const QString &name);
    // The list, the colours and the meetings shown follow at once; "_renaming.json", the user
    // defaults, the manifest, the members' files and the project's files are written on the write
    // thread, in that order, every member tried even after one failed, and the library is read
    // again once they are. The journal goes only once every member says the new name: a rename
    // left half done (a full disk) is told to the user and completed at a later reload. One that
    // could not be begun (the journal not written) is undone here and told. Refused while another
    // rename is being written or left unfinished.
    [[nodiscard]] StoreResult renameFolder(const QString &oldName, const QString &newName);
    // Whether a rename or deletion is still writing its files.
    [[nodiscard]] bool isWorking() const { return m_working > 0; }
    [[nodiscard]] StoreResult moveFolder(const QString &name, bool up);
    [[nodiscard]] StoreResult sortFoldersAlphabetically();
    [[nodiscard]] StoreResult reorderFolder(const QString &name, const QString &before);
    // The shown colour changes only once the manifest holds it.
    [[nodiscard]] StoreResult setFolderColor(const QString &name, const std::optional<QString> &color);
    // Written as a rename is (after one under way); a failure is told to the user.
    [[nodiscard]] StoreResult deleteFolder(const QString &name);
    // The meetings of a project, newest first; without one, those outside every listed project.
    QList<Meeting> meetingsIn(const std::optional<QString> &project) const;
    // A rename made on another computer: sync has already updated the manifest. The members'
    // files are written as for renameFolder, journal and all.
    [[nodiscard]] StoreResult applyRemoteRename(const QString &from, const QString &to);
    // Sync wrote the manifest's order or a project's colour: what is shown follows it (and the
    // defaults' copy), without the marks of a local change.
    void publishSyncedFolders(const QStringList &folders);
    void publishSyncedColor(const QString &name, const std::optional<QString> &color);

    // Rewrites "folder" in a meeting's "meta.json" (removes it when none or empty); true when
    // the file says so afterwards. A damaged file is kept, and that is a failure.
    [[nodiscard]] static bool writeFolderKey(const QString &meetingFolder, const std::optional<QString> &project);
    static void moveProjectFiles(const QString &from, const QString &to);

private:
    // Where an assignment's copy in the user defaults is written: here (on the write thread all
    // the same while it has work queued, so that the copies land in the order they were made),
    // or on the write thread.
    enum class Persist { here, onWriter };
    // Every assignment is stored in the user defaults, also one that changes nothing.
    // Writes a setting here, or on the write thread when asked or when writes are queued there.
    void storeSetting(const std::function<void()> &store, Persist persist);
    void assignFolders(QStringList folders, Persist persist = Persist::here);
    void assignFolderColors(StringMap colors, Persist persist = Persist::here);
    // The colour of `from` (exact key) moves to `to`, in two assignments.
    void moveColor(const QString &from, const QString &to, Persist persist = Persist::here);
    // The manifest's list becomes the published one.
    [[nodiscard]] StoreResult storeOrder();
    // A rename or deletion writing its files holds the operations that write the manifest here.
    void waitForWork();

    // What a rename writes on the write thread, in order.
    struct RenameWrite {
        RenameJournal::Entry journal;
        bool mustRecord = true; // nothing is done when the journal cannot be written
        bool ownJournal = true; // it may write over one there (its own); else it leaves one alone
        bool manifest = true; // the manifest's part (a remote rename's was written by sync)
        bool loose = false; // the members are those of any spelling that compares loosely
        QStringList members; // their "folder" becomes the new name; the trash's are found then
        // Folders whose rewrite an earlier process may have cut short; the trash's are added then.
        QStringList leftovers;
    };
    // Blocking; false when something was not written (the journal is kept then). `begun` tells
    // whether the rename went on (or stopped, the journal not written, with nothing changed).
    [[nodiscard]] static bool writeRename(
        const RenameWrite &write, const FolderKeyRewrite::Progress &progress, bool &begun);
    // The manifest's part of a rename (blocking); false when it was not written.
    [[nodiscard]] static bool renameInManifest(const QString &oldName, const QString &newName);
    // The published part of a rename: the list, the colours and the meetings shown.
    void showRenamed(const QString &oldName,
        const QString &newName,
        const QHash<QString, QString> &shown,
        const QList<qsizetype> &places);
    // Runs the write on the write thread as work (reloads held back, progress told), then
    // `finished` here with whether everything was written.
    void startWork(bool rename,
        std::function<bool(const FolderKeyRewrite::Progress &)> write,
        std::function<void(bool saved)> finished);
    // After a rename's writing: undone when it never began, told when it was left half done.
    void renameWritten(const QString &oldName,
        const QString &newName,
        bool begun,
        bool saved,
        const QStringList &foldersBefore,
        const StringMap &colorsBefore,
        const QHash<QString, QString> &shownBefore);

    const QList<Meeting> &m_meetings;
    StoreWriter &m_writer;
    Hooks m_hooks;
    QStringList m_folders;
    StringMap m_folderColors;
    int m_working = 0; // renames and deletions being written
    int m_renaming = 0; // of them, renames
    // A completion failed: the reload that follows it does not try again (it would only fail
    // again, at once); the one after does.
    bool m_resumeHeld = false;
    QSet<QString> m_toldUnfinished; // "from → to" of renames left half done, told once each
    bool m_toldOwned = false; // a rename of another live process was logged
};
