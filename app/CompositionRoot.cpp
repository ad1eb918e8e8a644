#include "app/CompositionRoot.h"

#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Notices.h"
#include "Core/files/SpotlightIndex.h"
#include "Core/services/PendingUnpublishDefaults.h"
#include "Core/services/ReminderListMirror.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/StoreServices.h"
#include "platform/notifications/NoticesDBus.h"
#include "platform/search/SearchIndexLocal.h"
#include "platform/secrets/SecretServiceBackend.h"

CompositionRoot::CompositionRoot()
    : m_notices(std::make_unique<NoticesDBus>())
{
    Notices::setShared(m_notices.get());
    SecretStore::setBackend(SecretStore::automaticBackend(SecretServiceBackend::isAvailable(),
        std::make_unique<SecretServiceBackend>(),
        std::make_unique<SecretFileStore>()));
    SpotlightIndex::setBackend(&SearchIndexLocal::shared());

    MeetingStore::shared().setServices(storeServices());
}

StoreServices CompositionRoot::storeServices()
{
    StoreServices services;
    services.share = std::make_shared<ShareServiceHttp>();
    services.pendingUnpublish = std::make_shared<PendingUnpublishDefaults>();
    // The shared profile lives as long as the process; the store only borrows it.
    services.profile = std::shared_ptr<ProfileView>(&UserProfile::shared(), [](ProfileView *) {});
    services.reminders = ReminderListMirror::shared();
    return services;
}

CompositionRoot::~CompositionRoot()
{
    Notices::setShared(nullptr);
}
