#pragma once

#include <QString>

#include <optional>

// Where everything lies on disk: the storage root (one folder per meeting) and the
// application-support folder ($XDG_DATA_HOME/Norvane). Nothing is cached: each read
// looks at the defaults and the disk again. Paths are absolute, without a trailing "/".
namespace Storage {

// The user's per-user data folder ($XDG_DATA_HOME, by default ~/.local/share), created if needed.
[[nodiscard]] std::optional<QString> userDataDirectory();

// Runs the legacy migration on first use. The default root is created if missing; a custom
// root that is missing (a drive not mounted) is never created, see libraryAvailable().
[[nodiscard]] QString recordingsDirectory();
// Whether the storage root is there as a folder; while it is not, nothing is written into it.
[[nodiscard]] bool libraryAvailable();
[[nodiscard]] QString appSupportDirectory(); // created if missing
// The same folder, not created: for reads, which find nothing in a missing folder anyway.
[[nodiscard]] std::optional<QString> appSupportPath();
[[nodiscard]] std::optional<QString> customFolder();
[[nodiscard]] std::optional<QString> cloudFolderService();
[[nodiscard]] std::optional<QString> migratedFrom();
[[nodiscard]] std::optional<QString> iCloudDriveParent();
[[nodiscard]] bool isUsingICloud();
void adoptDefaultFolder(const QString &migratedFrom);

// The rule behind cloudFolderService, for any path.
[[nodiscard]] std::optional<QString> cloudServiceForPath(const QString &path);

} // namespace Storage

namespace Migration {

// Moves the legacy "Velloro" data folder into the current one, once per process;
// a concurrent caller waits until it has finished.
void runOnce();

// The migration itself, without the once-per-process guard.
void migrateLegacyFolder();

} // namespace Migration
