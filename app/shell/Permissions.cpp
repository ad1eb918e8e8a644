/*
 * Answers permission questions from what this desktop has. Microphone and screen capture both
 * depend on whether the sound server can be reached, calendars and reminders are always granted,
 * and notifications are asked of the notification service, which answers through a callback.
 * installOnboardingSource() passes these checks on to the onboarding page, with its own reading of
 * the notification status.
 */
#include "app/shell/Permissions.h"

#include "Core/base/Log.h"
#include "Core/services/NotificationCenter.h"
#include "maintenance/PermissionsStepModel.h"
#include "platform/audio/SoundServerPulse.h"

namespace Permissions {

void notifications(NotificationCenter &center, QObject *context, std::function<void(PermissionState)> done)
{
    center.queryStatus(context, [done = std::move(done)](NotificationCenter::Status status) {
        // A status without authorization counts as denied here, while the onboarding source below
        // reports it as unavailable.
        done(status.authorized ? PermissionState::granted : PermissionState::denied);
    });
}

PermissionState microphone()
{
    // This check has two outcomes only: it gives neither denied nor notDetermined.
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

void installOnboardingSource(NotificationCenter &center)
{
    using State = PermissionsStepModel::State;
    const auto stepState = [](PermissionState state) {
        switch (state) {
        case PermissionState::granted:
            return State::granted;
        case PermissionState::denied:
            return State::denied;
        case PermissionState::unavailable:
            return State::unavailable;
        case PermissionState::notDetermined:
            break;
        }
        return State::notDetermined;
    };
    // Starting from the default keeps the entries that are not replaced below.
    PermissionsStepModel::Source source = PermissionsStepModel::defaultSource();
    source.microphone = [stepState] { return stepState(microphone()); };
    source.screen = [stepState] { return stepState(screenCapture()); };
    // A desktop without a notification service has nothing to allow: the row says so.
    source.notifications = [&center](QObject *context, std::function<void(State)> done) {
        // `center` is captured by reference, so it must outlive every use of the installed source.
        center.queryStatus(context, [done = std::move(done)](NotificationCenter::Status status) {
            done(status.authorized ? State::granted : State::unavailable);
        });
    };
    source.requestNotifications = [](QObject *, std::function<void()> answered) { answered(); };
    PermissionsStepModel::setDefaultSource(std::move(source));
}

} // namespace Permissions
