#pragma once

#include <QString>

// The sidebar's screenshot library: many projects with colours, a published meeting, an empty
// project and meetings outside any project; with `recording`, a session under way (62:05).
namespace SidebarScreens {

void library(bool recording);
// The same library for the window's sheets, with the recorder's import error set to `error`
// (empty: none), which the error alert shows.
void sheets(const QString &error);
// The same library with the feedback question asked.
void feedback();

} // namespace SidebarScreens
