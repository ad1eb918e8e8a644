#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the recording controller asks of the application shell.
class RecorderShell
{
public:
    virtual ~RecorderShell() = default;

    // Points the main window at a meeting (the shell's pending meeting id).
    virtual void openMeeting(const QString &meetingID) = 0;
    // A modal alert in warning style; `chosen` receives the index of the button pressed.
    virtual void warn(const QString &message,
        const QString &informativeText,
        const QStringList &buttons,
        std::function<void(int button)> chosen)
        = 0;
    // Opens a privacy pane of the system settings ("Privacy_ScreenCapture", "Privacy_Microphone").
    virtual void openSystemSettings(const QString &pane) = 0;
};
