#pragma once

#include <memory>

class PendingUnpublish;
class RemindersMirror;
class ShareService;
class ProfileView;

// The services of other subsystems that the store calls. Any of them may be missing
// (tools, tests); the store then skips what needs it.
struct StoreServices {
    std::shared_ptr<RemindersMirror> reminders;
    std::shared_ptr<ShareService> share;
    std::shared_ptr<PendingUnpublish> pendingUnpublish;
    std::shared_ptr<ProfileView> profile;
};
