#pragma once

#include "Core/store/Meeting.h"
#include "Core/store/StoreError.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct StoreServices;

// The trash ("_Cestino" at the storage root): moving meetings there and back, deleting them
// for good, and withdrawing their web copies on the way. Main thread only.
class TrashBin
{
public:
    // What the trash asks of the store around its moves.
    struct Hooks {
        // Ends every operation, whether or not it did anything.
        std::function<void()> reload;
        // The reminders of a folder's dated actions: all of them go, the open ones come back.
        std::function<void(const QString &folder, const QString &meetingID)> removeReminders;
        std::function<void(const QString &folder, const QString &meetingID)> restoreReminders;
        // Whether a project is in the store's list; a restored meeting of any other loses it.
        std::function<bool(const QString &project)> isListedProject;
        std::function<void(const QString &meetingFolder)> dropProject;
        // After one meeting moved to the trash or back: the store moves its one row instead of
        // reloading the library (and reloads when it cannot).
        std::function<void(const QString &meetingID)> movedOut;
        std::function<void(const QString &meetingID)> movedIn;
    };

    // `services` is read at each call: the store may replace them.
    TrashBin(const StoreServices &services, Hooks hooks);

    // Newest first.
    QList<Meeting> trashedMeetings() const;

    // Refused for anything but a real meeting folder, notFound when it is gone, notSaved when
    // the move failed; a meeting that was not moved keeps its reminders and its web copy.
    [[nodiscard]] StoreResult trash(const Meeting &meeting);
    // Back to the library, or to the notebook for a notebook entry. Never replaces anything:
    // a name taken there is refused and the meeting stays in the trash.
    [[nodiscard]] StoreResult restore(const Meeting &meeting);
    // Refused for anything but a real folder directly in the trash; notSaved when not all of
    // it could be deleted.
    [[nodiscard]] StoreResult deleteForever(const Meeting &meeting);
    // Every trashed meeting, with one reload at the end; notSaved when any of them stays.
    [[nodiscard]] StoreResult emptyTrash();

    // Withdraws a web copy in the background; a failure is queued for a later retry.
    void revokePublication(const QString &id, const std::optional<QString> &key);
    // Starts the retry of the queued withdrawals unless one is running.
    void retryPendingUnpublish();
    bool retryingUnpublish() const { return *m_retrying; }

private:
    // A real folder directly inside the real trash folder.
    static bool isTrashed(const Meeting &meeting);
    // The kind of refusal for a meeting that is not where it should be.
    static StoreError notThere(const Meeting &meeting);
    // Withdraws, removes the reminders and deletes, without the reload.
    [[nodiscard]] StoreResult deleteTrashedFolder(const Meeting &meeting);

    const StoreServices &m_services;
    Hooks m_hooks;
    // Shared with the running retry, which may finish after this object is gone.
    std::shared_ptr<bool> m_retrying = std::make_shared<bool>(false);
};
