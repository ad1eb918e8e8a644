/*
 * Installs a source for the onboarding's permissions page that answers from this desktop's
 * permission checks and its notification service. It starts from the current default source and
 * replaces four entries, so the rest of the source stays as it was. The state is looked up at each
 * question, not when the source is installed.
 */
#include "app/shell/OnboardingPermissions.h"

#include "Core/services/NotificationCenter.h"
#include "maintenance/PermissionsStepModel.h"
#include "platform/permissions/Permissions.h"

namespace OnboardingPermissions {

void install(NotificationCenter &center)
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
    PermissionsStepModel::Source source = PermissionsStepModel::defaultSource();
    source.microphone = [stepState] { return stepState(Permissions::microphone()); };
    source.screen = [stepState] { return stepState(Permissions::screenCapture()); };
    // A desktop without a notification service has nothing to allow: the row says so.
    source.notifications = [&center](QObject *context, std::function<void(State)> done) {
        // The source keeps a reference to `center`, which must outlive every use of it.
        center.queryStatus(context, [done = std::move(done)](NotificationCenter::Status status) {
            done(status.authorized ? State::granted : State::unavailable);
        });
    };
    // Nothing is asked of the user: the callback runs before this call returns.
    source.requestNotifications = [](QObject *, std::function<void()> answered) { answered(); };
    PermissionsStepModel::setDefaultSource(std::move(source));
}

} // namespace OnboardingPermissions
