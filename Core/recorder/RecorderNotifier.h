#pragma once

#include <QString>

// The notifications the recording controller posts, and the re-planning of pre-call reminders.
class RecorderNotifier
{
public:
    virtual ~RecorderNotifier() = default;

    virtual void recordingStarted() = 0;
    virtual void recordingPaused() = 0;
    virtual void recordingStopped() = 0;
    virtual void recordingEnded() = 0;
    // The transcription after a recording has ended, however it ended: the recording-ended
    // notice ("Sto trascrivendo la call…") goes.
    virtual void transcriptionEnded() = 0;
    // An immediate notification with the default sound; never fails visibly.
    virtual void notify(const QString &title, const QString &body) = 0;
    virtual void reschedulePreCall() = 0;
    // Asks whether to record a detected call; the record answer calls RecorderModel::autoBegin().
    virtual void askToRecord() = 0;
};
