#pragma once

class NotificationCenter;

// The onboarding's permissions page as this desktop answers it, filled in by the composition
// root: the sound server for the microphone and the system's audio, the notification service
// for notices.
namespace OnboardingPermissions {

void install(NotificationCenter &center);

} // namespace OnboardingPermissions
