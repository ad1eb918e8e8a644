#pragma once

// The sidebar's screenshot library: many projects with colours, a published meeting, an empty
// project and meetings outside any project; with `recording`, a session under way (62:05).
namespace SidebarScreens {

void library(bool recording);

} // namespace SidebarScreens
