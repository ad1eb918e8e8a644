/*
 * Carries out the commands of the sidebar's meeting and project menus. Simple ones look the
 * meeting up by id and act on the store, the clipboard or the desktop at once. Renaming, deleting
 * and withdrawing a link take two steps: the first stores the subject in the window's sheets, and
 * the matching save or confirm method reads it back, clears it and acts. Withdrawing a link goes
 * on as a coroutine after its method has returned, and changes the local data only once the
 * service has agreed.
 */
#include "ui/window/SidebarCommands.h"

#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/NoteSharing.h"
#include "Core/store/ShareService.h"
#include "platform/filemanager/FileManagerDBus.h"
#include "ui/detail/DraftCache.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarContext.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <utility>

namespace {

// Runs on its own after the caller has returned; only what it holds survives the wait.
QCoro::Task<void> withdraw(QPointer<MeetingStore> store, std::shared_ptr<ShareService> share, Meeting meeting)
{
    // The id is read without a check here, so the caller must make sure it is set, as unpublish
    // does.
    QCoro::Task<std::expected<void, ShareService::ShareError>> request
        = share->unpublish(*meeting.publishedId, meeting.publishedKey);
    const std::expected<void, ShareService::ShareError> done = co_await std::move(request);
    // The confirmation promised the page leaves the web: a failure says so, and leaves the link
    // listed, so the user can try again.
    if (!done) {
        // A free function has no tr of its own, so the text is looked up under the class's
        // translation context.
        LocalNotice::show(SidebarCommands::tr("Norvane · Link non disabilitato"), done.error().message());
        co_return;
    }
    // The store may have been destroyed during the wait, in which case the guarded pointer is null
    // and there is nothing left to update.
    if (!store)
        co_return;
    (void)store->clearPublished(meeting);
    NoteSharing::forgetPublishedTranscript(meeting);
    // Comes last, after the published data and the transcript record have been dealt with, so that
    // the reload finds both changes made.
    store->reload();
}

} // namespace

SidebarCommands::SidebarCommands(const SidebarContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

SidebarCommands::~SidebarCommands() = default;

ContentViewModel *SidebarCommands::view() const
{
    return m_context.view();
}

MeetingStore *SidebarCommands::store() const
{
    return m_context.store();
}

void SidebarCommands::setShareService(std::shared_ptr<ShareService> service)
{
    m_share = std::move(service);
}

void SidebarCommands::setRevealer(std::shared_ptr<FolderRevealer> revealer)
{
    m_revealer = std::move(revealer);
}

void SidebarCommands::setDrafts(DraftCache *drafts)
{
    // Null is allowed: confirmTrash then uses the shared cache.
    m_drafts = drafts;
}

// ---- Meeting menu

void SidebarCommands::renameMeeting(const QString &meetingID)
{
    const std::optional<Meeting> meeting = m_context.findMeeting(meetingID);
    if (!meeting || !view())
        return;
    // The text goes in before the target, so that it is already there when the target stops being
    // none and the sheet has something to rename.
    view()->sheets()->setRenameText(meeting->title);
    view()->sheets()->setRenameTarget(RenameTarget::forMeeting(*meeting));
}

void SidebarCommands::moveMeeting(const QString &meetingID, const QString &project)
{
    const std::optional<Meeting> meeting = m_context.findMeeting(meetingID);
    if (!meeting)
        return;
    (void)store()->assign(*meeting, project.isEmpty() ? std::nullopt : std::optional<QString>(project));
}

void SidebarCommands::copyLink(const QString &meetingID)
{
    const std::optional<Meeting> meeting = m_context.findMeeting(meetingID);
    if (!meeting || !meeting->publishedURL)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(*meeting->publishedURL);
}

bool SidebarCommands::openPage(const QString &meetingID)
{
    const std::optional<Meeting> meeting = m_context.findMeeting(meetingID);
    if (!meeting || !meeting->publishedURL)
        return false;
    // The link comes from a file another computer may have written: a web page or nothing.
    const QUrl url(*meeting->publishedURL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return false;
    return QDesktopServices::openUrl(url);
}

void SidebarCommands::askToDisableShare(const QString &meetingID)
{
    if (view())
        view()->sheets()->askToDisableShare(meetingID);
}

void SidebarCommands::reveal(const QString &meetingID)
{
    const std::optional<Meeting> meeting = m_context.findMeeting(meetingID);
    if (!meeting)
        return;
    // Created at the first use, unless setRevealer has already supplied one.
    if (!m_revealer)
        m_revealer = std::make_shared<FileManagerDBus>();
    m_revealer->reveal(meeting->folder);
}

void SidebarCommands::askToTrash(const QString &meetingID)
{
    if (view())
        view()->sheets()->askToDelete(meetingID);
}

// ---- Project menu

void SidebarCommands::moveProject(const QString &project, bool up)
{
    if (store())
        (void)store()->moveFolder(project, up);
}

void SidebarCommands::sortProjects()
{
    if (store())
        (void)store()->sortFoldersAlphabetically();
}

void SidebarCommands::setProjectColor(const QString &project, const QString &color)
{
    if (!store())
        return;
    // Refusals and failed writes are logged by the store; the menu has nothing to add.
    (void)store()->setFolderColor(project, color.isEmpty() ? std::nullopt : std::optional<QString>(color));
}

void SidebarCommands::renameProject(const QString &project)
{
    if (!view())
        return;
    // The same order as for a meeting: the text first, then the target.
    view()->sheets()->setRenameText(project);
    view()->sheets()->setRenameTarget(RenameTarget::forFolder(project));
}

void SidebarCommands::askToDeleteProject(const QString &project)
{
    if (view())
        view()->sheets()->setFolderToDelete(project);
}

// ---- Confirmations

bool SidebarCommands::canSaveRename(const QString &text)
{
    // saveRename checks again with a wider trim that takes line breaks too: a text of one line
    // break passes here and stops there.
    return !TextKit::trimSpacesAndTabs(text).isEmpty();
}

void SidebarCommands::saveRename()
{
    if (!view() || !store())
        return;
    const RenameTarget target = view()->sheets()->renameTarget();
    if (target.isNone())
        return;
    const QString name = TextKit::trimWhitespaceAndNewlines(view()->sheets()->renameText());
    // Returns with the target still set, so the rename stays pending and the user can type another
    // name.
    if (name.isEmpty())
        return;
    // None was ruled out above, so whatever is not a folder is a meeting.
    if (target.kind() == RenameTarget::Kind::folder)
        (void)store()->renameFolder(target.folderName(), name);
    else
        (void)store()->rename(target.meeting(), name);
    view()->sheets()->setRenameTarget(RenameTarget());
}

void SidebarCommands::confirmDeleteProject()
{
    if (!view() || !store())
        return;
    const QString name = view()->sheets()->folderToDelete();
    if (!name.isEmpty())
        (void)store()->deleteFolder(name);
    // Cleared even when the name was empty, so the question does not stay pending.
    view()->sheets()->setFolderToDelete(QString());
}

void SidebarCommands::confirmDisableShare()
{
    if (!view())
        return;
    // Taken out as a value before the clear, which would otherwise lose the meeting the user has
    // just confirmed.
    const std::optional<Meeting> meeting = view()->sheets()->shareToDisable();
    view()->sheets()->clearShareToDisable();
    if (meeting)
        unpublish(*meeting);
}

bool SidebarCommands::confirmTrash()
{
    if (!view() || !store())
        return false;
    // Copied before the clear for the same reason. The question is closed from here on, so a
    // refusal further down needs its own notice.
    const std::optional<Meeting> meeting = view()->sheets()->pendingDelete();
    view()->sheets()->clearPendingDelete();
    if (!meeting)
        return false;
    // The open page may go only after the move, when its folder is gone: what was typed in
    // its last moments is written first, so it goes to the trash with the folder.
    DraftCache *drafts = m_drafts ? m_drafts.data() : &DraftCache::shared();
    // The order matters from here: write the drafts, leave the page, then move the folder. A
    // failed write stops before the other two, so the page stays open with its text.
    if (!drafts->flushMeeting(meeting->id)) {
        LocalNotice::show(tr("Norvane · Incontro non spostato nel cestino"),
            tr("Le note aperte non si possono salvare, quindi l'incontro resta dov'è. "
               "Copia il testo altrove, poi riprova."));
        return false;
    }
    // Compares kind and id together, so trashing one meeting does not close the page of another.
    if (view()->routing()->sel() == Selection::meeting(meeting->id))
        view()->routing()->goHome();
    // True only when the store reports the move as done; the earlier exits all give false.
    return store()->trash(*meeting).has_value();
}

void SidebarCommands::unpublish(const Meeting &meeting)
{
    // Guards the id that withdraw reads unchecked: a meeting that was never published ends here.
    if (!meeting.publishedId || !store())
        return;
    // A service set through setShareService wins over the store's own. The coroutine is then given
    // shared ownership of it, so it outlives the request even if this object goes first.
    std::shared_ptr<ShareService> share = m_share ? m_share : store()->services().share;
    if (!share)
        return;
    (void)withdraw(QPointer<MeetingStore>(store()), std::move(share), meeting);
}
