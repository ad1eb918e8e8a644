#pragma once

#include <QString>

#include <memory>

// The file panels of the storage page: where a settings backup is written, which backup is
// read, and where every note is exported. Each gives a path, or an empty text when cancelled.
// Tests install their own; the application uses the desktop's panels.
class SettingsDialogs
{
public:
    virtual ~SettingsDialogs() = default;

    [[nodiscard]] virtual QString backupSaveLocation() = 0;
    [[nodiscard]] virtual QString backupOpenLocation() = 0;
    [[nodiscard]] virtual QString exportFolder() = 0;

    static SettingsDialogs &shared();
    // An empty pointer returns to the desktop's panels.
    static void setShared(std::shared_ptr<SettingsDialogs> dialogs);
};
