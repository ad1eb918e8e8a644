#pragma once

#include "maintenance/Updater.h"

// Fixtures of the decisions page, the update sheet, the news and the first-run guide.
namespace MaintenanceScreens {

// Decisions of recent and older meetings in three projects, one of them coloured.
void decisions();
// A library without any decision.
void noDecisions();
void updater(Updater::Phase phase, double fraction = 0, const QString &message = {});
// A user who last saw a version before the news.
void whatsNew();
void onboarding();

} // namespace MaintenanceScreens
