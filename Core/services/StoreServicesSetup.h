#pragma once

#include "Core/store/StoreServices.h"

// The services the application hands to the meeting store: the web share client and the
// queue of withdrawals that failed. The reminders mirror and the profile join when their
// subsystems exist.
[[nodiscard]] StoreServices applicationStoreServices();
