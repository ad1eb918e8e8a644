#include "Core/store/TrashBin.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/MetaFile.h"
#include "Core/store/NoteDeletions.h"
#include "Core/store/PendingUnpublish.h"
#include "Core/store/ShareService.h"
#include "Core/store/StoreServices.h"

#include <QDir>
#include <QJsonObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const QStringList s_publicationKeys{QStringLiteral("publishedId"),
    QStringLiteral("publishedURL"),
    QStringLiteral("publishedKey"),
    QStringLiteral("publishedHash"),
    QStringLiteral("publishedTranscript")};

bool isStoreEntry(const QString &name)
{
    return name.isEmpty() || name.startsWith(u'_') || name.startsWith(u'.') || name.contains(u'/');
}

// Runs on its own after the caller has returned; a failure is remembered for a later retry.
QCoro::Task<void> withdraw(std::shared_ptr<ShareService> share,
    std::shared_ptr<PendingUnpublish> pending,
    QString id,
    std::optional<QString> key)
{
    const std::expected<void, ShareService::ShareError> done = co_await share->unpublish(id, key);
    if (!done && pending)
        pending->queue(id, key);
}

QCoro::Task<void> retryAll(
    std::shared_ptr<ShareService> share, std::shared_ptr<PendingUnpublish> pending, std::shared_ptr<bool> retrying)
{
    co_await pending->retry(*share);
    *retrying = false;
}

} // namespace

TrashBin::TrashBin(const StoreServices &services, Hooks hooks)
    : m_services(services)
    , m_hooks(std::move(hooks))
{
}

QList<Meeting> TrashBin::trashedMeetings() const
{
    const std::optional<QString> trash = LibraryFolders::trashDir();
    if (!trash)
        return {};
    QList<Meeting> meetings = MeetingLibrary::list(*trash);
    MeetingLibrary::sortNewestFirst(meetings);
    return meetings;
}

void TrashBin::revokePublication(const QString &id, const std::optional<QString> &key)
{
    if (!m_services.share) {
        if (m_services.pendingUnpublish)
            m_services.pendingUnpublish->queue(id, key);
        else
            Log::line(Log::Area::sync,
                QStringLiteral("copia web non ritirata: nessun servizio di condivisione né coda dei ritiri"));
        return;
    }
    (void)withdraw(m_services.share, m_services.pendingUnpublish, id, key);
}

void TrashBin::retryPendingUnpublish()
{
    const std::shared_ptr<PendingUnpublish> pending = m_services.pendingUnpublish;
    const std::shared_ptr<ShareService> share = m_services.share;
    if (!pending || !share || pending->isEmpty() || *m_retrying)
        return;
    *m_retrying = true;
    (void)retryAll(share, pending, m_retrying);
}

StoreResult TrashBin::trash(const Meeting &meeting)
{
    // A meeting folder that is a link is not the library's to move.
    const std::optional<QString> trash = LibraryFolders::trashDir();
    const bool movable = FileIO::isRealFolder(meeting.folder) && !isStoreEntry(meeting.id);
    if (!trash || !movable) {
        Log::line(Log::Area::norvane, QStringLiteral("riunione non spostata nel cestino: %1").arg(meeting.folder));
        m_hooks.reload();
        return std::unexpected(movable ? StoreError::notSaved() : notThere(meeting));
    }
    // An older trashed copy of the same id goes only once this one is in its place.
    const QString destination = *trash + u'/' + meeting.id;
    if (!LibraryFolders::moveReplacing(meeting.folder, destination)) {
        // Nothing else happens: the reminders and the web copy stay with the meeting.
        Log::line(Log::Area::norvane,
            QStringLiteral("riunione non spostata nel cestino: %1 (%2)")
                .arg(meeting.folder, QString::fromLocal8Bit(std::strerror(errno))));
        m_hooks.reload();
        return std::unexpected(StoreError::notSaved());
    }

    // With nowhere to send or queue the withdrawal, the publication keys are its only trace:
    // they stay, so deleting the meeting for good can still withdraw the web copy.
    const bool withdrawing = meeting.publishedId && (m_services.share || m_services.pendingUnpublish);
    if (meeting.publishedId)
        revokePublication(*meeting.publishedId, meeting.publishedKey);
    m_hooks.removeReminders(destination, meeting.id);
    if (withdrawing) {
        (void)MetaFile::update(destination, [](QJsonObject &meta) {
            bool changed = false;
            for (const QString &key : s_publicationKeys) {
                if (meta.contains(key)) {
                    meta.remove(key);
                    changed = true;
                }
            }
            return changed;
        });
    }
    if (m_hooks.movedOut)
        m_hooks.movedOut(meeting.id);
    else
        m_hooks.reload();
    return {};
}

StoreResult TrashBin::restore(const Meeting &meeting)
{
    const bool isTaccuino = Json::boolean(MetaFile::read(meeting.folder), QStringLiteral("taccuino")).value_or(false);
    const std::optional<QString> parent = isTaccuino ? LibraryFolders::taccuinoDir()
        : Storage::libraryAvailable()                ? std::optional<QString>(Storage::recordingsDirectory())
                                                     : std::nullopt;
    StoreResult restored;
    bool moved = false;
    if (!isTrashed(meeting)) {
        restored = std::unexpected(notThere(meeting));
    } else if (!parent) {
        restored = std::unexpected(StoreError::notSaved());
    } else {
        // Nothing is replaced: a meeting of the same id where it would go keeps the trashed one here.
        const QString destination = *parent + u'/' + meeting.id;
        if (LibraryFolders::moveNoReplace(meeting.folder, destination)) {
            if (!isTaccuino && meeting.folderName && !m_hooks.isListedProject(*meeting.folderName))
                m_hooks.dropProject(destination);
            m_hooks.restoreReminders(destination, meeting.id);
            moved = !isTaccuino;
        } else {
            restored = std::unexpected(FileIO::exists(destination) ? StoreError::refused() : StoreError::notSaved());
        }
    }
    if (moved && m_hooks.movedIn)
        m_hooks.movedIn(meeting.id);
    else
        m_hooks.reload();
    return restored;
}

bool TrashBin::isTrashed(const Meeting &meeting)
{
    const std::optional<QString> trash = LibraryFolders::trashDir();
    return trash && !isStoreEntry(meeting.id) && QDir::cleanPath(meeting.folder) == *trash + u'/' + meeting.id
        && FileIO::isRealFolder(meeting.folder);
}

StoreError TrashBin::notThere(const Meeting &meeting)
{
    // A folder that is gone was not found; anything else in its place is not ours to touch.
    return FileIO::exists(meeting.folder) || isStoreEntry(meeting.id) ? StoreError::refused() : StoreError::notFound();
}

StoreResult TrashBin::deleteTrashedFolder(const Meeting &meeting)
{
    // Only a real folder directly inside a real trash folder, walked without following links.
    if (!isTrashed(meeting)) {
        Log::line(Log::Area::norvane,
            QStringLiteral("eliminazione rifiutata: %1 non è nel cestino").arg(meeting.folder));
        return std::unexpected(notThere(meeting));
    }
    if (meeting.publishedId)
        revokePublication(*meeting.publishedId, meeting.publishedKey);
    m_hooks.removeReminders(meeting.folder, meeting.id);
    if (!FileIO::removeTreeUnder(Storage::recordingsDirectory(), QStringLiteral("_Cestino/") + meeting.id))
        return std::unexpected(StoreError::notSaved());
    return {};
}

StoreResult TrashBin::deleteForever(const Meeting &meeting)
{
    StoreResult deleted;
    if (isTrashed(meeting)) {
        NoteDeletions::markNotesDeleted({meeting.id});
        deleted = deleteTrashedFolder(meeting);
    } else {
        deleted = std::unexpected(notThere(meeting));
    }
    m_hooks.reload();
    return deleted;
}

StoreResult TrashBin::emptyTrash()
{
    const QList<Meeting> trashed = trashedMeetings();
    QStringList ids;
    for (const Meeting &meeting : trashed)
        ids.append(meeting.id);
    // One write of the deletion records for the whole trash, before anything goes.
    NoteDeletions::markNotesDeleted(ids);
    StoreResult all;
    for (const Meeting &meeting : trashed) {
        const StoreResult deleted = deleteTrashedFolder(meeting);
        if (!deleted && all)
            all = deleted;
    }
    m_hooks.reload();
    return all;
}
