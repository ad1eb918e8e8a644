#include "Core/services/StoreServicesSetup.h"

#include "Core/services/PendingUnpublishDefaults.h"
#include "Core/services/ReminderListMirror.h"
#include "Core/services/ShareServiceHttp.h"

StoreServices applicationStoreServices()
{
    StoreServices services;
    services.share = std::make_shared<ShareServiceHttp>();
    services.pendingUnpublish = std::make_shared<PendingUnpublishDefaults>();
    services.reminders = ReminderListMirror::shared();
    return services;
}
