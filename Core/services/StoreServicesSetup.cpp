#include "Core/services/StoreServicesSetup.h"

#include "Core/services/PendingUnpublishDefaults.h"
#include "Core/services/ReminderListMirror.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/services/UserProfile.h"

StoreServices applicationStoreServices()
{
    StoreServices services;
    services.share = std::make_shared<ShareServiceHttp>();
    services.pendingUnpublish = std::make_shared<PendingUnpublishDefaults>();
    // The shared profile lives as long as the process; the store only borrows it.
    services.profile = std::shared_ptr<ProfileView>(&UserProfile::shared(), [](ProfileView *) {});
    services.reminders = ReminderListMirror::shared();
    return services;
}
