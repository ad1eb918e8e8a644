#pragma once

#include "Core/recorder/RecorderShell.h"

#include <QList>

// Records what the controller asked of the shell; an alert is answered with `answer`, if set.
class RecorderShellFake final : public RecorderShell
{
public:
    struct Alert {
        QString message;
        QString informativeText;
        QStringList buttons;
    };

    void openMeeting(const QString &meetingID) override { opened.append(meetingID); }
    void warn(const QString &message,
        const QString &informativeText,
        const QStringList &buttons,
        std::function<void(int)> chosen) override
    {
        alerts.append({message, informativeText, buttons});
        if (answer >= 0)
            chosen(answer);
    }
    void openSystemSettings(const QString &pane) override { panes.append(pane); }

    QStringList opened;
    QList<Alert> alerts;
    QStringList panes;
    int answer = -1;
};
