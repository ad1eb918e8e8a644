#pragma once

#include <QString>

#include <functional>

class NotificationCenter;
class QObject;

enum class PermissionState {
    granted,
    denied,
    notDetermined,
    unavailable, // nothing to grant, and nothing there to use: no sound server, no notification service
};

// The privacy permissions as Linux grants them: notices are allowed when a notification server
// answers on the session bus; the microphone and the screen's audio need no grant, only a sound
// server that answers; calendars and reminders need nothing. There are no settings panes to open.
namespace Permissions {

// `done` runs later on the main thread, unless `context` has gone by then.
void notifications(NotificationCenter &center, QObject *context, std::function<void(PermissionState)> done);
[[nodiscard]] PermissionState microphone();
[[nodiscard]] PermissionState screenCapture();
[[nodiscard]] PermissionState calendars();
[[nodiscard]] PermissionState reminders();
// Nothing to open on this desktop: logs which pane was asked for.
void openSystemSettings(const QString &pane);

} // namespace Permissions
