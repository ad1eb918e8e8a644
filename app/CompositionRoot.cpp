#include "app/CompositionRoot.h"

#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Notices.h"
#include "Core/files/SpotlightIndex.h"
#include "Core/services/PendingUnpublishDefaults.h"
#include "Core/services/ShareServiceHttp.h"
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

    // The reminders mirror and the profile join when their subsystems exist.
    StoreServices services;
    services.share = std::make_shared<ShareServiceHttp>();
    services.pendingUnpublish = std::make_shared<PendingUnpublishDefaults>();
    MeetingStore::shared().setServices(std::move(services));
}

CompositionRoot::~CompositionRoot()
{
    Notices::setShared(nullptr);
}
