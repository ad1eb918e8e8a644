#pragma once

#include "Core/store/Meeting.h"
#include "ui/window/RenameTarget.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <QCoro/QCoroTask>

class ContentContext;
class ContentRouting;
class RecorderModel;

// The window's sheets and alerts: which one shows and what closing it resets, the texts typed
// into them, the items waiting for a confirmation, and the interrupted recordings offered for
// completion. View state only: nothing here is written to disk but what a dismissal stores.
// Main thread only.
class ContentSheets : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(Presentation presentation READ presentation NOTIFY presentationChanged)
    Q_PROPERTY(QString presentationName READ presentationName NOTIFY presentationChanged)
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)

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
    Q_PROPERTY(RenameTarget renameTarget READ renameTarget WRITE setRenameTarget NOTIFY renameTargetChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    Q_PROPERTY(bool hasPendingDelete READ hasPendingDelete NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString pendingDeleteID READ pendingDeleteID NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString pendingDeleteTitle READ pendingDeleteTitle NOTIFY pendingDeleteChanged)
    Q_PROPERTY(QString folderToDelete READ folderToDelete WRITE setFolderToDelete NOTIFY folderToDeleteChanged)
    Q_PROPERTY(bool hasShareToDisable READ hasShareToDisable NOTIFY shareToDisableChanged)
    Q_PROPERTY(QString shareToDisableID READ shareToDisableID NOTIFY shareToDisableChanged)
    Q_PROPERTY(QString shareToDisableTitle READ shareToDisableTitle NOTIFY shareToDisableChanged)
    Q_PROPERTY(bool confirmTrashSelected READ confirmTrashSelected WRITE setConfirmTrashSelected NOTIFY
            confirmTrashSelectedChanged)
    Q_PROPERTY(bool showWhatsNew READ showWhatsNew WRITE setShowWhatsNew NOTIFY showWhatsNewChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(QStringList recoverable READ recoverable WRITE setRecoverable NOTIFY recoverableChanged)
    Q_PROPERTY(bool recovering READ recovering WRITE setRecovering NOTIFY recoveringChanged)

public:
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

    // Over the window's store and recorder, which it follows; a recovery that failed opens its
    // meeting through the routing.
    ContentSheets(const ContentContext &context, ContentRouting &routing, QObject *parent = nullptr);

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
    // Stops the link download under way; the sheet stays open and says how it ended.
    Q_INVOKABLE void cancelLinkImport();
    [[nodiscard]] QString newFolderName() const { return m_newFolderName; }
    void setNewFolderName(const QString &value);
    [[nodiscard]] bool showNewNote() const { return m_showNewNote; }
    void setShowNewNote(bool value);
    [[nodiscard]] QString newNoteTitle() const { return m_newNoteTitle; }
    void setNewNoteTitle(const QString &value);
    [[nodiscard]] QString newNoteFolder() const { return m_newNoteFolder; }
    void setNewNoteFolder(const QString &value);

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

    [[nodiscard]] bool confirmTrashSelected() const { return m_confirmTrashSelected; }
    void setConfirmTrashSelected(bool value);
    [[nodiscard]] bool showWhatsNew() const { return m_showWhatsNew; }
    void setShowWhatsNew(bool value);
    [[nodiscard]] bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool value);

    // ---- Interrupted recordings
    // Folder locations of interrupted recordings offered for completion.
    [[nodiscard]] QStringList recoverable() const { return m_recoverable; }
    void setRecoverable(const QStringList &folders);
    [[nodiscard]] bool recovering() const { return m_recovering; }
    void setRecovering(bool value);
    // Looks for interrupted recordings once the current turn ends.
    Q_INVOKABLE void refreshInterrupted();
    // Looks for them when the storage root is not the one looked through last.
    void refreshInterruptedIfRootChanged();
    // "Completa": every offered folder recovered in turn, `recovering` held until the last.
    Q_INVOKABLE void completeInterrupted();
    // "Ignora": the offered folders are never offered again.
    Q_INVOKABLE void ignoreInterrupted();

    // ---- Presentations
    // The one showing; none while nothing is wanted.
    [[nodiscard]] Presentation presentation() const { return m_presentation; }
    // Its name, as QML compares it: "settings", "newFolder", "interrupted", …; empty for none.
    [[nodiscard]] QString presentationName() const;
    [[nodiscard]] static std::optional<Presentation> presentationNamed(const QString &name);
    // Whether its driving field (or the recorder's value) asks for it now.
    [[nodiscard]] bool wants(Presentation presentation) const;
    // The settings, feedback, what's-new and onboarding sheets queue only once a view is there to
    // show them, so no empty sheet appears; whoever hosts one says so.
    Q_INVOKABLE void setHosted(ContentSheets::Presentation presentation, bool hosted);
    // For a presentation driven from outside the window's state (the update sheet).
    Q_INVOKABLE void setExternallyWanted(ContentSheets::Presentation presentation, bool wanted);
    // Closing it any way: resets the value that drives it (the interrupted recordings' alert
    // closed without "Completa" is "Ignora"; the what's-new sheet stores the version seen).
    Q_INVOKABLE void dismiss(ContentSheets::Presentation presentation);
    // The same by name; the hosted and externally wanted rows too, for QML.
    Q_INVOKABLE void dismissNamed(const QString &name);
    Q_INVOKABLE void setHostedNamed(const QString &name, bool hosted);
    Q_INVOKABLE void setExternallyWantedNamed(const QString &name, bool wanted);

    // The address the feedback sheet offers, fixed when the application is built.
    [[nodiscard]] static QString supportAddress();
    // Whether a typed name can be confirmed: not empty once spaces and tabs are trimmed.
    Q_INVOKABLE [[nodiscard]] static bool canConfirm(const QString &text);
    // The picker's filters: the platform's audio and video types by their name patterns.
    Q_INVOKABLE [[nodiscard]] static QStringList audioNameFilters();

Q_SIGNALS:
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
    void renameTargetChanged();
    void renameTextChanged();
    void pendingDeleteChanged();
    void folderToDeleteChanged();
    void shareToDisableChanged();
    void confirmTrashSelectedChanged();
    void showWhatsNewChanged();
    void showOnboardingChanged();
    void recoverableChanged();
    void recoveringChanged();
    void presentationChanged();

private:
    template <typename T> void assign(T &field, const T &value, void (ContentSheets::*changed)());
    [[nodiscard]] RecorderModel *recorder() const;
    void followRecorder();
    void watchPresentations();
    void updatePresentation();
    void checkInterrupted();
    [[nodiscard]] bool mayOfferInterrupted() const;
    QCoro::Task<void> scanInterrupted(quint64 ticket);

    const ContentContext &m_context;
    ContentRouting &m_routing;
    // The recorder whose values drive the alerts, to leave when another comes.
    QPointer<RecorderModel> m_followed;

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
    RenameTarget m_renameTarget;
    QString m_renameText;
    std::optional<Meeting> m_pendingDelete;
    QString m_folderToDelete;
    std::optional<Meeting> m_shareToDisable;
    bool m_confirmTrashSelected = false;
    bool m_showWhatsNew = false;
    bool m_showOnboarding = false;
    QStringList m_recoverable;
    bool m_recovering = false;
    // The latest look for interrupted recordings; an older one's answer is dropped.
    quint64 m_interruptedScan = 0;
    // The storage root the last look was asked for, and whether one waits for the next turn.
    QString m_interruptedRoot;
    bool m_interruptedQueued = false;

    Presentation m_presentation = Presentation::none;
    QSet<Presentation> m_hosted;
    QSet<Presentation> m_externallyWanted;
};
