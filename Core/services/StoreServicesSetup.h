#pragma once

#include "Core/store/StoreServices.h"

// The services the application hands to the meeting store: the web share client and the
// queue of withdrawals that failed, and the profile. The reminders mirror joins when its
// subsystem exists.
[[nodiscard]] StoreServices applicationStoreServices();
