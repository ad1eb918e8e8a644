#pragma once

#include "Core/recorder/RecorderModel.h"
#include "Core/store/Meeting.h"
#include "ui/window/ContentContext.h"
#include "ui/window/ContentRouting.h"
#include "ui/window/RenameTarget.h"
#include "ui/window/SectionCounts.h"
#include "ui/window/Selection.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AskAllModel;
class CompareModel;
class CalendarStore;
class ProfileContext;
class CallJoiner;
class MeetingStore;
class SelectionBarModel;
class SyncEngine;
struct CalEvent;

// The main window's state: what the detail column shows, the back history, the columns'
// visibility and the flags and typed texts the sidebar, toolbar, sheets and alerts share.
// View state only: nothing here is written to disk. Main thread only.
class ContentViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Core/store/MeetingStore.h")
    Q_MOC_INCLUDE("Core/ai/questions/AskAllModel.h")
    Q_MOC_INCLUDE("Core/ai/questions/CompareModel.h")
    Q_MOC_INCLUDE("ui/window/CallJoiner.h")
    Q_MOC_INCLUDE("ui/window/SelectionBarModel.h")

    Q_PROPERTY(MeetingStore *store READ store CONSTANT)
    Q_PROPERTY(RecorderModel *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    Q_PROPERTY(AskAllModel *askAllModel READ askAllModel CONSTANT)
    Q_PROPERTY(CompareModel *compareModel READ compareModel CONSTANT)
    Q_PROPERTY(CallJoiner *callJoiner READ callJoiner CONSTANT)
    Q_PROPERTY(SelectionBarModel *selectionBar READ selectionBar CONSTANT)
    Q_PROPERTY(Presentation presentation READ presentation NOTIFY presentationChanged)
    Q_PROPERTY(QString presentationName READ presentationName NOTIFY presentationChanged)
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)
    Q_PROPERTY(bool columnAnimation READ columnAnimation NOTIFY columnVisibilityChanged)

    // What the window shows and the way back (ContentRouting).
    Q_PROPERTY(ContentRouting *routing READ routing CONSTANT)
    // How many items the section page shown holds (SectionCounts).
    Q_PROPERTY(SectionCounts *counts READ counts CONSTANT)

    Q_PROPERTY(QString settingsSheet READ settingsSheet WRITE setSettingsSheet NOTIFY settingsSheetChanged)
    Q_PROPERTY(bool showNewFolder READ showNewFolder WRITE setShowNewFolder NOTIFY showNewFolderChanged)
    Q_PROPERTY(bool showAudioImporter READ showAudioImporter WRITE setShowAudioImporter NOTIFY showAudioImporterChanged)
    Q_PROPERTY(bool showLinkImport READ showLinkImport WRITE setShowLinkImport NOTIFY showLinkImportChanged)
    Q_PROPERTY(QString linkToImport READ linkToImport WRITE setLinkToImport NOTIFY linkToImportChanged)
    Q_PROPERTY(bool linkDownloading READ linkDownloading NOTIFY linkImportNoteChanged)
    Q_PROPERTY(QString linkImportNote READ linkImportNote NOTIFY linkImportNoteChanged)
    Q_PROPERTY(QString newFolderName READ newFolderName WRITE setNewFolderName NOTIFY newFolderNameChanged)
    Q_PROPERTY(bool showNewNote READ showNewNote WRITE setShowNewNote NOTIFY showNewNoteChanged)
    Q_PROPERTY(QString newNoteTitle READ newNoteTitle WRITE setNewNoteTitle NOTIFY newNoteTitleChanged)
    Q_PROPERTY(QString newNoteFolder READ newNoteFolder WRITE setNewNoteFolder NOTIFY newNoteFolderChanged)
    Q_PROPERTY(QStringList expandedFolders READ expandedFolders WRITE setExpandedFolders NOTIFY expandedFoldersChanged)
    Q_PROPERTY(bool showAllFolders READ showAllFolders WRITE setShowAllFolders NOTIFY showAllFoldersChanged)
    Q_PROPERTY(QString draggingFolder READ draggingFolder WRITE setDraggingFolder NOTIFY draggingFolderChanged)
    Q_PROPERTY(QString hoveredFolder READ hoveredFolder WRITE setHoveredFolder NOTIFY hoveredFolderChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)
    Q_PROPERTY(RenameTarget renameTarget READ renameTarget WRITE setRenameTarget NOTIFY renameTargetChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    Q_PROPERTY(bool hasPendingDelete READ hasPendingDelete NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString pendingDeleteID READ pendingDeleteID NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString pendingDeleteTitle READ pendingDeleteTitle NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString folderToDelete READ folderToDelete WRITE setFolderToDelete NOTIFY folderToDeleteChanged)
    Q_PROPERTY(bool hasShareToDisable READ hasShareToDisable NOTIFY shareToDisableChanged)
    Q_PROPERTY(QString shareToDisableID READ shareToDisableID NOTIFY shareToDisableChanged)
    Q_PROPERTY(QString shareToDisableTitle READ shareToDisableTitle NOTIFY shareToDisableChanged)
    Q_PROPERTY(bool selecting READ selecting WRITE setSelecting NOTIFY selectingChanged)
    Q_PROPERTY(QStringList selectedIDs READ selectedIDs WRITE setSelectedIDs NOTIFY selectedIDsChanged)
    Q_PROPERTY(bool confirmTrashSelected READ confirmTrashSelected WRITE setConfirmTrashSelected NOTIFY
            confirmTrashSelectedChanged)
    Q_PROPERTY(bool showWhatsNew READ showWhatsNew WRITE setShowWhatsNew NOTIFY showWhatsNewChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(QString dropTargetFolder READ dropTargetFolder WRITE setDropTargetFolder NOTIFY dropTargetFolderChanged)
    Q_PROPERTY(bool dropTargetRoot READ dropTargetRoot WRITE setDropTargetRoot NOTIFY dropTargetRootChanged)
    Q_PROPERTY(QStringList recoverable READ recoverable WRITE setRecoverable NOTIFY recoverableChanged)
    Q_PROPERTY(bool recovering READ recovering WRITE setRecovering NOTIFY recoveringChanged)
    Q_PROPERTY(ColumnVisibility columnVisibility READ columnVisibility WRITE setColumnVisibility NOTIFY
            columnVisibilityChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible NOTIFY columnVisibilityChanged)
    Q_PROPERTY(bool focusCollapsed READ focusCollapsed NOTIFY focusCollapsedChanged)
    Q_PROPERTY(bool windowNarrow READ windowNarrow NOTIFY windowNarrowChanged)

public:
    // Which columns of the split view show.
    enum class ColumnVisibility {
        all,
        detailOnly,
    };
    Q_ENUM(ColumnVisibility)

    // The window's modal presentations in the order they queue: one shows at a time, and when it
    // closes the first of the others that is wanted shows next.
    enum class Presentation {
        none,
        settings,
        feedback,
        whatsNew,
        onboarding,
        newFolder,
        newNote,
        linkImport,
        importError,
        recoverError,
        noteError,
        audioImporter,
        rename,
        deleteProject,
        disableShare,
        update,
        trashMeeting,
        trashSelected,
        interrupted,
    };
    Q_ENUM(Presentation)

    // The width under which the sidebar hides.
    static constexpr double narrowWidth = 700;

    // Over the shared store and recorder (the recorder may still be missing; see setRecorder).
    explicit ContentViewModel(QObject *parent = nullptr);
    ContentViewModel(MeetingStore &store, RecorderModel *recorder, QObject *parent = nullptr);
    ~ContentViewModel() override;

    [[nodiscard]] MeetingStore *store() const { return &m_context->store(); }
    [[nodiscard]] RecorderModel *recorder() const { return m_context->recorder(); }
    // What the window's parts read alike; only this model changes it.
    [[nodiscard]] const ContentContext &context() const { return *m_context; }
    void setRecorder(RecorderModel *recorder);
    // The calendar the window reloads; none: nothing to reload.
    [[nodiscard]] CalendarStore *calendar() const { return m_calendar; }
    void setCalendar(CalendarStore *calendar) { m_calendar = calendar; }
    // The sync engine whose passes the window asks for and whose state the toolbar shows; none:
    // nothing to ask (tests, previews).
    [[nodiscard]] SyncEngine *syncEngine() const;
    void setSyncEngine(SyncEngine *engine);
    [[nodiscard]] AskAllModel *askAllModel() const { return m_askAllModel; }
    // The comparison of two meetings, kept for the window's life like the questions.
    [[nodiscard]] CompareModel *compareModel() const { return m_compareModel; }
    // What the question across meetings is told beyond the notes: the upcoming commitments and
    // the user's profile. The composition root sets them once, before any window is made; every
    // window's question then uses them (none set: neither is told).
    static void setQuestionSources(std::function<QList<CalEvent>()> events, const ProfileContext *profile);
    [[nodiscard]] CallJoiner *callJoiner() const { return m_callJoiner; }
    [[nodiscard]] SelectionBarModel *selectionBar() const { return m_selectionBar; }
    [[nodiscard]] ContentRouting *routing() const { return m_routing; }
    [[nodiscard]] SectionCounts *counts() const { return m_counts; }

    // ---- The pages' callbacks
    // A question across all meetings: a text is handed to that page to be asked at once.
    Q_INVOKABLE void askAcrossAll(const QString &question);
    // Selects the meeting the store gives for the event, then starts recording into it.
    void recordEvent(const CalEvent &event);
    Q_INVOKABLE void recordEvent(const QString &title, const QString &eventID, const QString &meetingURL);
    // "Confronta con…": the comparison page, with this meeting as the first of the two.
    Q_INVOKABLE void compareWith(const QString &meetingID);

    // ---- Window events
    // The window's view is shown: reload, the "openNote" default, projects, first-run sheets.
    Q_INVOKABLE void appeared();
    // The application became active: the store reloads when the library changed on disk (looked
    // at off the main thread), and interrupted recordings are looked for only when the storage
    // root is another than at the last look (they are at the appearance and after a recording).
    Q_INVOKABLE void becameActive();
    // The search command: the sidebar's search field takes the keyboard focus.
    Q_INVOKABLE void focusSearch() { setSearchFocused(true); }
    // Looks for interrupted recordings once the current turn ends.
    Q_INVOKABLE void refreshInterrupted();
    // The toolbar's refresh: the storage root and the calendar read again, and a sync pass.
    Q_INVOKABLE void refresh();

    // ---- Sheets, typed texts and pending items
    [[nodiscard]] QString settingsSheet() const { return m_settingsSheet; }
    void setSettingsSheet(const QString &section);
    [[nodiscard]] bool showNewFolder() const { return m_showNewFolder; }
    void setShowNewFolder(bool value);
    [[nodiscard]] bool showAudioImporter() const { return m_showAudioImporter; }
    void setShowAudioImporter(bool value);
    [[nodiscard]] bool showLinkImport() const { return m_showLinkImport; }
    void setShowLinkImport(bool value);
    [[nodiscard]] QString linkToImport() const { return m_linkToImport; }
    void setLinkToImport(const QString &value);
    // A link import still downloading: the link sheet opened meanwhile offers to stop it.
    [[nodiscard]] bool linkDownloading() const;
    // What the link sheet says of the download: its progress while it runs, then how a stop
    // asked here ended; empty otherwise.
    [[nodiscard]] QString linkImportNote() const;
    [[nodiscard]] QString newFolderName() const { return m_newFolderName; }
    void setNewFolderName(const QString &value);
    [[nodiscard]] bool showNewNote() const { return m_showNewNote; }
    void setShowNewNote(bool value);
    [[nodiscard]] QString newNoteTitle() const { return m_newNoteTitle; }
    void setNewNoteTitle(const QString &value);
    [[nodiscard]] QString newNoteFolder() const { return m_newNoteFolder; }
    void setNewNoteFolder(const QString &value);

    // A set of project names, listed sorted.
    [[nodiscard]] QStringList expandedFolders() const;
    void setExpandedFolders(const QStringList &names);
    Q_INVOKABLE [[nodiscard]] bool isExpanded(const QString &name) const { return m_expandedFolders.contains(name); }
    Q_INVOKABLE void setFolderExpanded(const QString &name, bool expanded);
    [[nodiscard]] bool showAllFolders() const { return m_showAllFolders; }
    void setShowAllFolders(bool value);
    // Empty: none.
    [[nodiscard]] QString draggingFolder() const { return m_draggingFolder; }
    void setDraggingFolder(const QString &value);
    [[nodiscard]] QString hoveredFolder() const { return m_hoveredFolder; }
    void setHoveredFolder(const QString &value);
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &value);

    [[nodiscard]] bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool value);
    [[nodiscard]] RenameTarget renameTarget() const { return m_renameTarget; }
    void setRenameTarget(const RenameTarget &target);
    Q_INVOKABLE void renameMeeting(const QString &meetingID);
    Q_INVOKABLE void renameFolder(const QString &name);
    Q_INVOKABLE void closeRename() { setRenameTarget({}); }
    [[nodiscard]] QString renameText() const { return m_renameText; }
    void setRenameText(const QString &value);

    [[nodiscard]] const std::optional<Meeting> &pendingDelete() const { return m_pendingDelete; }
    [[nodiscard]] bool hasPendingDelete() const { return m_pendingDelete.has_value(); }
    [[nodiscard]] QString pendingDeleteID() const { return m_pendingDelete ? m_pendingDelete->id : QString(); }
    [[nodiscard]] QString pendingDeleteTitle() const { return m_pendingDelete ? m_pendingDelete->title : QString(); }
    void setPendingDelete(const std::optional<Meeting> &meeting);
    // The meeting of that id in the store; an unknown id leaves nothing pending.
    Q_INVOKABLE void askToDelete(const QString &meetingID);
    Q_INVOKABLE void clearPendingDelete() { setPendingDelete(std::nullopt); }
    [[nodiscard]] QString folderToDelete() const { return m_folderToDelete; }
    void setFolderToDelete(const QString &value);
    [[nodiscard]] const std::optional<Meeting> &shareToDisable() const { return m_shareToDisable; }
    [[nodiscard]] bool hasShareToDisable() const { return m_shareToDisable.has_value(); }
    [[nodiscard]] QString shareToDisableID() const { return m_shareToDisable ? m_shareToDisable->id : QString(); }
    [[nodiscard]] QString shareToDisableTitle() const { return m_shareToDisable ? m_shareToDisable->title : QString(); }
    void setShareToDisable(const std::optional<Meeting> &meeting);
    Q_INVOKABLE void askToDisableShare(const QString &meetingID);
    Q_INVOKABLE void clearShareToDisable() { setShareToDisable(std::nullopt); }

    [[nodiscard]] bool selecting() const { return m_selecting; }
    void setSelecting(bool value);
    // A set of meeting ids, listed sorted.
    [[nodiscard]] QStringList selectedIDs() const;
    [[nodiscard]] qsizetype selectedCount() const { return m_selectedIDs.size(); }
    void setSelectedIDs(const QStringList &ids);
    Q_INVOKABLE [[nodiscard]] bool isChosen(const QString &meetingID) const
    {
        return m_selectedIDs.contains(meetingID);
    }
    Q_INVOKABLE void setChosen(const QString &meetingID, bool chosen);
    [[nodiscard]] bool confirmTrashSelected() const { return m_confirmTrashSelected; }
    void setConfirmTrashSelected(bool value);
    [[nodiscard]] bool showWhatsNew() const { return m_showWhatsNew; }
    void setShowWhatsNew(bool value);
    [[nodiscard]] bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool value);
    [[nodiscard]] QString dropTargetFolder() const { return m_dropTargetFolder; }
    void setDropTargetFolder(const QString &value);
    [[nodiscard]] bool dropTargetRoot() const { return m_dropTargetRoot; }
    void setDropTargetRoot(bool value);
    // Folder locations of interrupted recordings offered for completion.
    [[nodiscard]] QStringList recoverable() const { return m_recoverable; }
    void setRecoverable(const QStringList &folders);
    [[nodiscard]] bool recovering() const { return m_recovering; }
    void setRecovering(bool value);

    // ---- Presentations (ContentViewSheets.cpp)
    // The one showing; none while nothing is wanted.
    [[nodiscard]] Presentation presentation() const { return m_presentation; }
    // Its name, as QML compares it: "settings", "newFolder", "interrupted", …; empty for none.
    [[nodiscard]] QString presentationName() const;
    [[nodiscard]] static std::optional<Presentation> presentationNamed(const QString &name);
    // Whether its driving field (or the recorder's value) asks for it now.
    [[nodiscard]] bool wants(Presentation presentation) const;
    // The settings, feedback, what's-new and onboarding sheets queue only once a view is there to
    // show them, so no empty sheet appears; whoever hosts one says so.
    Q_INVOKABLE void setHosted(ContentViewModel::Presentation presentation, bool hosted);
    // For a presentation driven from outside the window's state (the update sheet).
    Q_INVOKABLE void setExternallyWanted(ContentViewModel::Presentation presentation, bool wanted);
    // Closing it any way: resets the value that drives it (the interrupted recordings' alert
    // closed without "Completa" is "Ignora"; the what's-new sheet stores the version seen).
    Q_INVOKABLE void dismiss(ContentViewModel::Presentation presentation);
    // The same by name; the hosted and externally wanted rows too, for QML.
    Q_INVOKABLE void dismissNamed(const QString &name);
    Q_INVOKABLE void setHostedNamed(const QString &name, bool hosted);
    Q_INVOKABLE void setExternallyWantedNamed(const QString &name, bool wanted);

    // The address the feedback sheet offers, fixed when the application is built.
    [[nodiscard]] static QString supportAddress();

    // Whether a typed name can be confirmed: not empty once spaces and tabs are trimmed.
    Q_INVOKABLE [[nodiscard]] static bool canConfirm(const QString &text);
    // Trims spaces and line breaks; a blank name does nothing and leaves the sheet open.
    Q_INVOKABLE void createFolder();
    // A prepared meeting in the chosen project, opened; false, and the sheet stays open with
    // its title, when nothing could be made (or the title is blank).
    Q_INVOKABLE bool createNote();
    // Closes the sheet, empties the link and hands it to the recorder, which reports the rest.
    Q_INVOKABLE void startLinkImport();
    // Stops the link download under way; the sheet stays open and says how it ended.
    Q_INVOKABLE void cancelLinkImport();
    // The file picker's choice handed to the recorder; an empty choice does nothing.
    Q_INVOKABLE void importFile(const QUrl &file);
    // The picker's filters: the platform's audio and video types by their name patterns.
    Q_INVOKABLE [[nodiscard]] static QStringList audioNameFilters();
    // "Completa": every offered folder recovered in turn, `recovering` held until the last.
    Q_INVOKABLE void completeInterrupted();
    // "Ignora": the offered folders are never offered again.
    Q_INVOKABLE void ignoreInterrupted();

    // ---- Columns
    [[nodiscard]] ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    // The split view's own sidebar button writes it too.
    void setColumnVisibility(ColumnVisibility visibility);
    [[nodiscard]] bool sidebarVisible() const { return m_columnVisibility == ColumnVisibility::all; }
    [[nodiscard]] bool focusCollapsed() const { return m_focusCollapsed; }
    [[nodiscard]] bool windowNarrow() const { return m_windowNarrow; }
    // Whether the last change of the columns is one to animate (a recording's, the user's).
    [[nodiscard]] bool columnAnimation() const { return m_columnAnimation; }
    // The width rule, for every width the window's content is measured at.
    Q_INVOKABLE void measureWidth(double width);
    // The split view's own sidebar button.
    Q_INVOKABLE void toggleSidebar();

Q_SIGNALS:
    void recorderChanged();
    void syncEngineChanged();
    void settingsSheetChanged();
    void showNewFolderChanged();
    void showAudioImporterChanged();
    void showLinkImportChanged();
    void linkToImportChanged();
    void linkImportNoteChanged();
    void newFolderNameChanged();
    void showNewNoteChanged();
    void newNoteTitleChanged();
    void newNoteFolderChanged();
    void expandedFoldersChanged();
    void showAllFoldersChanged();
    void draggingFolderChanged();
    void hoveredFolderChanged();
    void searchTextChanged();
    void searchFocusedChanged();
    void renameTargetChanged();
    void renameTextChanged();
    void pendingDeleteChanged();
    void folderToDeleteChanged();
    void shareToDisableChanged();
    void selectingChanged();
    void selectedIDsChanged();
    void confirmTrashSelectedChanged();
    void showWhatsNewChanged();
    void showOnboardingChanged();
    void dropTargetFolderChanged();
    void dropTargetRootChanged();
    void recoverableChanged();
    void recoveringChanged();
    void columnVisibilityChanged();
    void focusCollapsedChanged();
    void windowNarrowChanged();
    void presentationChanged();

private:
    void requestSyncPass();
    template <typename T> void assign(T &field, const T &value, void (ContentViewModel::*changed)());
    [[nodiscard]] std::optional<Meeting> findMeeting(const QString &id) const { return m_context->findMeeting(id); }
    void onRecordingChanged();
    void onFoldersChanged();
    void onSessionFinalized(const QString &meetingID);
    void onLiveSessionChanged();
    void expandFolders();
    void reloadStore();
    QCoro::Task<void> reloadIfChanged();
    void checkInterrupted();
    // Looks for interrupted recordings when the storage root is not the one looked through last.
    void refreshInterruptedIfRootChanged();
    [[nodiscard]] bool mayOfferInterrupted() const;
    QCoro::Task<void> scanInterrupted(quint64 ticket);
    void changeColumns(ColumnVisibility visibility, bool animated);
    void watchPresentations();
    void updatePresentation();

    ContentContext *m_context;
    MeetingStore *m_store;
    CalendarStore *m_calendar = nullptr;
    QPointer<SyncEngine> m_sync;
    AskAllModel *m_askAllModel;
    CompareModel *m_compareModel;
    CallJoiner *m_callJoiner;
    SelectionBarModel *m_selectionBar;
    ContentRouting *m_routing;
    SectionCounts *m_counts;
    // The previous values the change handlers compare with.
    bool m_wasRecording = false;
    bool m_wasLive = false;

    QString m_settingsSheet;
    bool m_showNewFolder = false;
    bool m_showAudioImporter = false;
    bool m_showLinkImport = false;
    QString m_linkToImport;
    bool m_linkImportCancelled = false; // a stop was asked from the sheet now showing
    QString m_newFolderName;
    bool m_showNewNote = false;
    QString m_newNoteTitle;
    QString m_newNoteFolder;
    QSet<QString> m_expandedFolders;
    bool m_showAllFolders = false;
    QString m_draggingFolder;
    QString m_hoveredFolder;
    QString m_searchText;
    bool m_searchFocused = false;
    RenameTarget m_renameTarget;
    QString m_renameText;
    std::optional<Meeting> m_pendingDelete;
    QString m_folderToDelete;
    std::optional<Meeting> m_shareToDisable;
    bool m_selecting = false;
    QSet<QString> m_selectedIDs;
    bool m_confirmTrashSelected = false;
    bool m_showWhatsNew = false;
    bool m_showOnboarding = false;
    QString m_dropTargetFolder;
    bool m_dropTargetRoot = false;
    QStringList m_recoverable;
    bool m_recovering = false;
    // The latest look for interrupted recordings; an older one's answer is dropped.
    quint64 m_interruptedScan = 0;
    // The storage root the last look was asked for, and whether one waits for the next turn.
    QString m_interruptedRoot;
    bool m_interruptedQueued = false;
    ColumnVisibility m_columnVisibility = ColumnVisibility::all;
    bool m_focusCollapsed = false;
    bool m_windowNarrow = false;
    bool m_columnAnimation = false;

    Presentation m_presentation = Presentation::none;
    QSet<Presentation> m_hosted;
    QSet<Presentation> m_externallyWanted;
};
