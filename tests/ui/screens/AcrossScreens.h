#pragma once

#include "tests/ui/screens/ScreenView.h"

// The home screen, the brief sheet and the pages across meetings, over a world of their own:
// a calendar of two calendars, a loopback AI service, the questions' and comparison's models.
namespace AcrossScreens {

// `listed` with these views placed before the view named `before` (at the end without one).
[[nodiscard]] QList<ScreenView> insertBefore(const QList<ScreenView> &listed, const QString &before);

} // namespace AcrossScreens
