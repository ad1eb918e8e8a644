#pragma once

#include <QString>

// Two facts about the running application and system for diagnostics, the updater and settings.
namespace AppVersion {

// The application's version text, or "0" when it has none.
[[nodiscard]] QString current();
// The running system's name and version, for example "Debian GNU/Linux 12 (bookworm)".
[[nodiscard]] QString osDescription();

} // namespace AppVersion
