#pragma once

#include "Core/recorder/RecorderShell.h"

// What the recording controller asks of the shell: the open-note router, a warning box, and
// the privacy panes this desktop does not have.
class RecorderShellApp final : public RecorderShell
{
public:
    void openMeeting(const QString &meetingID) override;
    void warn(const QString &message,
        const QString &informativeText,
        const QStringList &buttons,
        std::function<void(int button)> chosen) override;
    void openSystemSettings(const QString &pane) override;
};
