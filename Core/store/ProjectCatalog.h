#pragma once

#include "Core/store/FoldersManifest.h"
#include "Core/store/Meeting.h"
#include "Core/store/StoreError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FolderKeyRewrite;

// The projects of the library: the ordered names and their colours (every assignment kept in
// the user defaults), the manifest "_folders.json" and the marks sync reads, the adoption of
// the projects the meetings name, and the operations on projects. It reads the meetings the
// store holds and asks the store to reload and to tell its observers. Refused operations change
// nothing and say nothing; none shows a notice. Main thread only.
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
        // The meetings of the trash, whose "folder" follows renames and deletions too.
        std::function<QList<Meeting>()> trashedMeetings;
        // Rebuilds the library from disk, adoption included.
        std::function<void()> reload;
        // The same after one listed meeting's "meta.json" was written, reading that folder alone.
        std::function<void(const QString &meetingID)> rewritten;
        // Re-spells the project of the meetings with these ids in the published list, in place.
        std::function<void(const QHash<QString, QString> &folderNames)> respellMeetings;
        // Publishes this meeting list.
        std::function<void(QList<Meeting> meetings)> publishMeetings;
        // Around the rewrite of the members' files that a rename or deletion runs off the main
        // thread: the store holds its reloads back meanwhile, hears how far it got, and reads
        // the library again at the end.
        std::function<void()> workStarted;
        std::function<void(qsizetype done, qsizetype total)> workProgressed;
        std::function<void()> workFinished;
    };

    // `meetings` is the store's published list: read, never written, by the catalog.
    ProjectCatalog(const QList<Meeting> &meetings, Hooks hooks);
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

    // Completes a rename that a previous process left half-done; before the library is listed.
    void finishInterruptedRename();
    // Reconciles the list, the manifest and the projects the meetings name; after the meeting
    // list is published. File errors are left to the next reload, which finds the same difference.
    void adoptFoldersFromMeetings();

    // ---- Operations. notSaved: the manifest or a meeting's "meta.json" was not written (logged).

    // Nothing is kept when the manifest could not be written.
    [[nodiscard]] StoreResult createFolder(const QString &name);
    // Recorded in "_renaming.json" first (not saved, and nothing done, when that fails). The
    // list, the colours, the manifest and the meetings shown follow at once; the members'
    // files are written off the main thread, every one tried even after one failed, and the
    // library is read again once they are (a failure there is logged). Refused while another
    // rename or deletion is under way.
    [[nodiscard]] StoreResult renameFolder(const QString &oldName, const QString &newName);
    // Whether a rename or deletion is still writing its members' files.
    [[nodiscard]] bool isWorking() const { return m_work != nullptr; }
    [[nodiscard]] StoreResult moveFolder(const QString &name, bool up);
    [[nodiscard]] StoreResult sortFoldersAlphabetically();
    [[nodiscard]] StoreResult reorderFolder(const QString &name, const QString &before);
    // The shown colour changes only once the manifest holds it.
    [[nodiscard]] StoreResult setFolderColor(const QString &name, const std::optional<QString> &color);
    [[nodiscard]] StoreResult deleteFolder(const QString &name);
    [[nodiscard]] StoreResult assign(const Meeting &meeting, const std::optional<QString> &project);
    // The meetings of a project, newest first; without one, those outside every listed project.
    QList<Meeting> meetingsIn(const std::optional<QString> &project) const;
    // A rename made on another computer: sync has already updated the manifest. The members'
    // files are written as for renameFolder.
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
    // Every assignment is stored in the user defaults at once, also one that changes nothing.
    void assignFolders(QStringList folders);
    void assignFolderColors(StringMap colors);
    // The colour of `from` (exact key) moves to `to`, in two assignments.
    void moveColor(const QString &from, const QString &to);
    // The manifest's list becomes the published one.
    [[nodiscard]] StoreResult storeOrder();
    // The steps of a rename, each safe to run again; false when a write failed.
    [[nodiscard]] bool applyRename(const QString &oldName,
        const QString &newName,
        const QList<Meeting> &touched,
        const std::function<void(qsizetype done, qsizetype total)> &progress = {});
    // The list, colours and manifest part of a rename; false when the manifest was not written.
    [[nodiscard]] bool renameInLists(const QString &oldName, const QString &newName);
    // Rewrites the members' "folder" key off the main thread, then runs `finished` here.
    void startWork(
        const QList<Meeting> &members, const std::optional<QString> &project, std::function<void()> finished);

    const QList<Meeting> &m_meetings;
    Hooks m_hooks;
    QStringList m_folders;
    StringMap m_folderColors;
    std::unique_ptr<FolderKeyRewrite> m_work;
};
