#pragma once

#include "Core/recorder/RecorderShell.h"

#include <functional>

// What the recording controller asks of the shell: the open-note router with the main window
// brought forward, a warning box, and the privacy panes this desktop does not have.
class RecorderShellApp final : public RecorderShell
{
public:
    // `openWindow` shows and raises the main window (none: the router alone).
    explicit RecorderShellApp(std::function<void()> openWindow = {})
        : m_openWindow(std::move(openWindow))
    {
    }

    void openMeeting(const QString &meetingID) override;
    void warn(const QString &message,
        const QString &informativeText,
        const QStringList &buttons,
        std::function<void(int button)> chosen) override;
    void openSystemSettings(const QString &pane) override;

private:
    std::function<void()> m_openWindow;
};
