#pragma once

#include "Core/store/StoreServices.h"

// The services the application hands to the meeting store: the web share client, the queue of
// withdrawals that failed, the profile and the reminders mirror.
[[nodiscard]] StoreServices applicationStoreServices();
