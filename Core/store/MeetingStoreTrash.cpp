#include "Core/store/MeetingStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MetaFile.h"
#include "Core/store/NoteDeletions.h"
#include "Core/store/PendingUnpublish.h"
#include "Core/store/ShareService.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

const QStringList s_publicationKeys{QStringLiteral("publishedId"),
    QStringLiteral("publishedURL"),
    QStringLiteral("publishedKey"),
    QStringLiteral("publishedHash"),
    QStringLiteral("publishedTranscript")};

QList<Meeting> newestFirst(QList<Meeting> meetings)
{
    std::stable_sort(meetings.begin(), meetings.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });
    return meetings;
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

QCoro::Task<void> retryAll(QPointer<MeetingStore> store,
    std::shared_ptr<ShareService> share,
    std::shared_ptr<PendingUnpublish> pending,
    std::function<void()> finished)
{
    co_await pending->retry(*share);
    if (store)
        finished();
}

} // namespace

QList<Meeting> MeetingStore::trashedMeetings() const
{
    return newestFirst(list(LibraryFolders::trashDir()));
}

void MeetingStore::revokePublication(const QString &id, const std::optional<QString> &key)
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

void MeetingStore::retryPendingUnpublish()
{
    const std::shared_ptr<PendingUnpublish> pending = m_services.pendingUnpublish;
    const std::shared_ptr<ShareService> share = m_services.share;
    if (!pending || !share || pending->isEmpty() || m_retryingUnpublish)
        return;
    m_retryingUnpublish = true;
    const QPointer<MeetingStore> self(this);
    (void)retryAll(self, share, pending, [self] {
        if (self)
            self->m_retryingUnpublish = false;
    });
}

void MeetingStore::trash(const Meeting &meeting)
{
    // With nowhere to send or queue the withdrawal, the publication keys are its only trace:
    // they stay, so deleting the meeting for good can still withdraw the web copy.
    const bool withdrawing = meeting.publishedId && (m_services.share || m_services.pendingUnpublish);
    if (meeting.publishedId)
        revokePublication(*meeting.publishedId, meeting.publishedKey);
    removeReminders(meeting.folder, meeting.id);

    // An older trashed copy of the same id goes only once this one is in its place.
    const QString destination = LibraryFolders::trashDir() + u'/' + meeting.id;
    const bool moved = LibraryFolders::moveReplacing(meeting.folder, destination);
    if (moved && withdrawing) {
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
    reload();
}

void MeetingStore::restore(const Meeting &meeting)
{
    const bool isTaccuino = Json::boolean(MetaFile::read(meeting.folder), QStringLiteral("taccuino")).value_or(false);
    const QString parent = isTaccuino ? LibraryFolders::taccuinoDir() : Storage::recordingsDirectory();
    const QString destination = parent + u'/' + meeting.id;
    // Nothing is replaced: a meeting of the same id where it would go keeps the trashed one here.
    if (LibraryFolders::moveNoReplace(meeting.folder, destination)) {
        if (!isTaccuino && meeting.folderName && !m_folders.contains(*meeting.folderName))
            writeFolderKey(destination, std::nullopt);
        restoreReminders(destination, meeting.id);
    }
    reload();
}

void MeetingStore::deleteTrashedFolder(const Meeting &meeting)
{
    if (meeting.publishedId)
        revokePublication(*meeting.publishedId, meeting.publishedKey);
    markNoteDeleted(meeting.id);
    removeReminders(meeting.folder, meeting.id);
    (void)FileIO::removeTree(meeting.folder); // never follows links out of the trash
}

void MeetingStore::deleteForever(const Meeting &meeting)
{
    deleteTrashedFolder(meeting);
    reload();
}

void MeetingStore::emptyTrash()
{
    for (const Meeting &meeting : trashedMeetings())
        deleteTrashedFolder(meeting);
    reload();
}

void MeetingStore::markNoteDeleted(const QString &meetingID)
{
    NoteDeletions::markNoteDeleted(meetingID);
}

std::optional<QDateTime> MeetingStore::noteDeletedAt(const QString &meetingID)
{
    return NoteDeletions::noteDeletedAt(meetingID);
}

void MeetingStore::clearNoteDeleted(const QString &meetingID)
{
    NoteDeletions::clearNoteDeleted(meetingID);
}
