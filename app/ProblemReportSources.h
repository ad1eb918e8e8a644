#pragma once

#include "maintenance/Diagnostics.h"

class NotificationCenter;

// The facts of the running application a problem report gives: the shared AI settings, store
// and recorder, the shell's permissions, and notifications read through `center`, which lives as
// long as the application.
[[nodiscard]] Diagnostics::Sources problemReportSources(NotificationCenter *center);
