#pragma once

#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ContentViewModel;
class DraftCache;
class FolderRevealer;
class MeetingStore;
class ShareService;
class SidebarContext;

// What the menus of the sidebar's meeting and project rows do, and the confirmations they open.
// Every change of the library goes through the store, whose next publication updates the rows.
class SidebarCommands : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit SidebarCommands(const SidebarContext &context, QObject *parent = nullptr);
    ~SidebarCommands() override;

    // The web share client that withdraws a link; by default the store's.
    void setShareService(std::shared_ptr<ShareService> service);
    // Shows a meeting folder in the file manager; by default the desktop's.
    void setRevealer(std::shared_ptr<FolderRevealer> revealer);
    // The open pages' drafts, written before their meeting goes; by default the shared cache.
    void setDrafts(DraftCache *drafts);

    // ---- Meeting menu
    Q_INVOKABLE void renameMeeting(const QString &meetingID);
    // Empty project: out of every project.
    Q_INVOKABLE void moveMeeting(const QString &meetingID, const QString &project);
    Q_INVOKABLE void copyLink(const QString &meetingID);
    // Only http and https links are handed to the desktop.
    Q_INVOKABLE bool openPage(const QString &meetingID);
    Q_INVOKABLE void askToDisableShare(const QString &meetingID);
    Q_INVOKABLE void reveal(const QString &meetingID);
    Q_INVOKABLE void askToTrash(const QString &meetingID);

    // ---- Project menu
    Q_INVOKABLE void moveProject(const QString &project, bool up);
    Q_INVOKABLE void sortProjects();
    // Empty colour: none.
    Q_INVOKABLE void setProjectColor(const QString &project, const QString &color);
    Q_INVOKABLE void renameProject(const QString &project);
    Q_INVOKABLE void askToDeleteProject(const QString &project);

    // ---- The confirmations the menus open
    Q_INVOKABLE [[nodiscard]] static bool canSaveRename(const QString &text);
    // Trims spaces and line breaks; a blank name does nothing and leaves the sheet open.
    Q_INVOKABLE void saveRename();
    Q_INVOKABLE void confirmDeleteProject();
    Q_INVOKABLE void confirmDisableShare();
    // The meeting's open page writes its drafts first; when it cannot, nothing moves and the
    // user is told (false).
    Q_INVOKABLE bool confirmTrash();

    // Withdraws the meeting's web copy; nothing waits for it, and a failure changes nothing but
    // shows the share service's message in a notice.
    void unpublish(const Meeting &meeting);

private:
    [[nodiscard]] ContentViewModel *view() const;
    [[nodiscard]] MeetingStore *store() const;

    const SidebarContext &m_context;
    std::shared_ptr<ShareService> m_share;
    std::shared_ptr<FolderRevealer> m_revealer;
    QPointer<DraftCache> m_drafts;
};
