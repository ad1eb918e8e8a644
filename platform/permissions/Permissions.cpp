/*
 * Turns what the desktop's services answer into permission states. Notices depend on an
 * asynchronous query to the notification centre, microphone and screen audio on the sound server,
 * and the rest is fixed.
 */
#include "platform/permissions/Permissions.h"

#include "Core/base/Log.h"
#include "Core/services/NotificationCenter.h"
#include "platform/audio/SoundServerPulse.h"

namespace Permissions {

void notifications(NotificationCenter &center, QObject *context, std::function<void(PermissionState)> done)
{
    // Only granted or denied comes out of here, never unavailable.
    center.queryStatus(context, [done = std::move(done)](NotificationCenter::Status status) {
        done(status.authorized ? PermissionState::granted : PermissionState::denied);
    });
}

PermissionState microphone()
{
    // Asked afresh on each call; no result is kept here, so the answer can change between calls.
    return SoundServerPulse::reachable() ? PermissionState::granted : PermissionState::unavailable;
}

PermissionState screenCapture()
{
    // The other side's voice is the monitor of the sound server's output.
    return microphone();
}

PermissionState calendars()
{
    return PermissionState::granted;
}

PermissionState reminders()
{
    return PermissionState::granted;
}

void openSystemSettings(const QString &pane)
{
    Log::line(Log::Area::norvane, u"nessuna impostazione di sistema per "_qs + pane);
}

} // namespace Permissions
