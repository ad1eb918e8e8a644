#pragma once

#include "Core/base/SettingsKeys.h"

// The user defaults the main window reads.
namespace WindowKeys {

// A meeting id to open when the window appears (also the launch option "-openNote <id>").
inline constexpr SettingKey openNote{.key = u"openNote"};
// Project names the user collapsed in the sidebar.
inline constexpr SettingKey collapsedFolders{.key = u"collapsedFolders", .type = SettingType::textList};
inline constexpr SettingKey didCompleteOnboarding{.key = u"didCompleteOnboarding", .type = SettingType::flag};
// The application version whose news the user has seen.
inline constexpr SettingKey lastSeenVersion{.key = u"lastSeenVersion"};

} // namespace WindowKeys
