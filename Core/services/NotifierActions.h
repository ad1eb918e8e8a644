#pragma once

#include <QString>

struct Meeting;

// What a notice's buttons do outside the notifier: the recorder, the open-note router with the
// main window, and the clipboard. The application hands in its own; main thread only.
class NotifierActions
{
public:
    virtual ~NotifierActions() = default;

    virtual void endRecording() = 0; // stops a running recording; nothing otherwise
    virtual void autoBegin() = 0; // an automatic recording, when the recorder allows it
    virtual void startRecording(const Meeting &meeting) = 0; // ignored by a busy recorder
    // Sets the meeting the main window opens next and brings the window forward.
    virtual void openMeeting(const QString &meetingID) = 0;
    virtual void copyToClipboard(const QString &text) = 0; // replaces the clipboard's content
};
