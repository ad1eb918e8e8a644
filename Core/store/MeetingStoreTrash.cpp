/*
 * Moves meetings to the trash and back, deletes them for good and withdraws their web copies. A
 * path is checked before a folder is moved or removed, and reminders and publication follow the
 * folder's fate. Withdrawals run asynchronously through the share service, with a queue that takes
 * over when the service is absent or fails. The operations on meetings finish with reload(),
 * whatever the outcome, and report success as a bool.
 */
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

#include <QDir>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The meta.json keys that trash() strips once a withdrawal is sent or queued. A new publication
// key has to be added here too, or it will outlive the withdrawal.
const QStringList s_publicationKeys{QStringLiteral("publishedId"),
    QStringLiteral("publishedURL"),
    QStringLiteral("publishedKey"),
    QStringLiteral("publishedHash"),
    QStringLiteral("publishedTranscript")};

// True for names that can't be a meeting's folder. An empty id would make the path built from it
// point at the parent folder itself, a slash or a leading dot as in "../x" could lead elsewhere,
// and a leading underscore marks folders such as _Cestino.
bool isStoreEntry(const QString &name)
{
    return name.isEmpty() || name.startsWith(u'_') || name.startsWith(u'.') || name.contains(u'/');
}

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
    // The store may have been destroyed while the retry was suspended, so it is checked again
    // before the callback.
    if (store)
        finished();
}

} // namespace

QList<Meeting> MeetingStore::trashedMeetings() const
{
    const std::optional<QString> trash = LibraryFolders::trashDir();
    return trash ? newestFirst(list(*trash)) : QList<Meeting>();
}

// Without a share service the withdrawal is queued for later; without a queue as well, it can only
// be logged. Otherwise it is started and not awaited, so returning from here does not mean that
// the web copy is gone.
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
    // One retry at a time: a second call during a running one does nothing.
    if (!pending || !share || pending->isEmpty() || m_retryingUnpublish)
        return;
    // Set before the coroutine starts, since it runs at once up to its first suspension. If it
    // finished without suspending, setting the flag afterwards would leave it on and block later
    // retries.
    m_retryingUnpublish = true;
    const QPointer<MeetingStore> self(this);
    (void)retryAll(self, share, pending, [self] {
        if (self)
            self->m_retryingUnpublish = false;
    });
}

bool MeetingStore::trash(const Meeting &meeting)
{
    // A meeting folder that is a link is not the library's to move.
    const std::optional<QString> trash = LibraryFolders::trashDir();
    if (!trash || !FileIO::isRealFolder(meeting.folder) || isStoreEntry(meeting.id)) {
        Log::line(Log::Area::norvane, QStringLiteral("riunione non spostata nel cestino: %1").arg(meeting.folder));
        reload();
        return false;
    }
    // An older trashed copy of the same id goes only once this one is in its place.
    const QString destination = *trash + u'/' + meeting.id;
    if (!LibraryFolders::moveReplacing(meeting.folder, destination)) {
        // Nothing else happens: the reminders and the web copy stay with the meeting.
        Log::line(Log::Area::norvane,
            QStringLiteral("riunione non spostata nel cestino: %1 (%2)")
                .arg(meeting.folder, QString::fromLocal8Bit(std::strerror(errno))));
        reload();
        return false;
    }

    // With nowhere to send or queue the withdrawal, the publication keys are its only trace:
    // they stay, so deleting the meeting for good can still withdraw the web copy.
    const bool withdrawing = meeting.publishedId && (m_services.share || m_services.pendingUnpublish);
    if (meeting.publishedId)
        revokePublication(*meeting.publishedId, meeting.publishedKey);
    // The folder has already moved, so reminders are handled at the new path.
    removeReminders(destination, meeting.id);
    if (withdrawing) {
        (void)MetaFile::update(destination, [](QJsonObject &meta) {
            // Returning false when no key was present tells MetaFile::update to leave the file
            // unwritten.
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
    return true;
}

bool MeetingStore::restore(const Meeting &meeting)
{
    // The meeting's own metadata decides where it goes back: notebook entries to the notebook,
    // others to the library root. No parent is set when that place is unavailable, and the meeting
    // then stays in the trash.
    const bool isTaccuino = Json::boolean(MetaFile::read(meeting.folder), QStringLiteral("taccuino")).value_or(false);
    const std::optional<QString> parent = isTaccuino ? LibraryFolders::taccuinoDir()
        : Storage::libraryAvailable()                ? std::optional<QString>(Storage::recordingsDirectory())
                                                     : std::nullopt;
    bool restored = false;
    // Nothing is replaced: a meeting of the same id where it would go keeps the trashed one here.
    if (parent && isTrashed(meeting)) {
        const QString destination = *parent + u'/' + meeting.id;
        if (LibraryFolders::moveNoReplace(meeting.folder, destination)) {
            // The project may have disappeared while the meeting was in the trash; its key is then
            // reset instead of naming a folder that is no longer listed. Notebook entries skip
            // this.
            if (!isTaccuino && meeting.folderName && !folders().contains(*meeting.folderName))
                writeFolderKey(destination, std::nullopt);
            restoreReminders(destination, meeting.id);
            restored = true;
        }
    }
    reload();
    return restored;
}

// Compares the cleaned path with the one expected from the id. With the trash at /lib/_Cestino and
// id "m1", /lib/_Cestino/m1 passes, while /lib/_Cestino/sub/m1 and /lib/m1 do not.
bool MeetingStore::isTrashed(const Meeting &meeting)
{
    const std::optional<QString> trash = LibraryFolders::trashDir();
    return trash && !isStoreEntry(meeting.id) && QDir::cleanPath(meeting.folder) == *trash + u'/' + meeting.id
        && FileIO::isRealFolder(meeting.folder);
}

bool MeetingStore::deleteTrashedFolder(const Meeting &meeting)
{
    // Only a real folder directly inside a real trash folder, walked without following links.
    if (!isTrashed(meeting)) {
        Log::line(Log::Area::norvane,
            QStringLiteral("eliminazione rifiutata: %1 non è nel cestino").arg(meeting.folder));
        return false;
    }
    // Withdrawal and reminders come before the removal, while the folder and its contents still
    // exist. The result reports the removal of the folder alone.
    if (meeting.publishedId)
        revokePublication(*meeting.publishedId, meeting.publishedKey);
    removeReminders(meeting.folder, meeting.id);
    return FileIO::removeTreeUnder(Storage::recordingsDirectory(), QStringLiteral("_Cestino/") + meeting.id);
}

bool MeetingStore::deleteForever(const Meeting &meeting)
{
    bool deleted = false;
    // Checked before the deletion is recorded, so that a meeting outside the trash gets no
    // deletion record.
    if (isTrashed(meeting)) {
        NoteDeletions::markNotesDeleted({meeting.id});
        deleted = deleteTrashedFolder(meeting);
    }
    reload();
    return deleted;
}

bool MeetingStore::emptyTrash()
{
    QList<Meeting> trashed = trashedMeetings();
    QStringList ids;
    for (const Meeting &meeting : std::as_const(trashed))
        ids.append(meeting.id);
    // One write of the deletion records for the whole trash, before anything goes.
    NoteDeletions::markNotesDeleted(ids);
    bool all = true;
    // The call stands before "&& all" so that one failure does not skip the rest: with results
    // true, false, true, all three folders are tried and the answer is false. An empty trash gives
    // true.
    for (const Meeting &meeting : std::as_const(trashed))
        all = deleteTrashedFolder(meeting) && all;
    reload();
    return all;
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
