#pragma once

#include "Core/store/StoreServices.h"

// The services the application hands to the meeting store: the web share client, the queue of
// withdrawals that failed and the reminders mirror. The profile joins when its subsystem exists.
[[nodiscard]] StoreServices applicationStoreServices();
