#pragma once

#include "platform/permissions/Permissions.h"

#include <QString>

#include <functional>

// Where the settings pages read the permissions from and send the user to grant them: the
// shell's Permissions unless a test hands in its own answers.
struct PermissionProbes {
    std::function<PermissionState()> microphone = &Permissions::microphone;
    std::function<PermissionState()> screenCapture = &Permissions::screenCapture;
    std::function<PermissionState()> reminders = &Permissions::reminders;
    std::function<void(const QString &pane)> openSystemSettings = &Permissions::openSystemSettings;

    // "granted", "denied", "notDetermined" or "unavailable": what the pages' views branch on.
    [[nodiscard]] static QString name(PermissionState state)
    {
        switch (state) {
        case PermissionState::granted:
            return QStringLiteral("granted");
        case PermissionState::denied:
            return QStringLiteral("denied");
        case PermissionState::notDetermined:
            return QStringLiteral("notDetermined");
        case PermissionState::unavailable:
            return QStringLiteral("unavailable");
        }
        return QStringLiteral("notDetermined");
    }
};
