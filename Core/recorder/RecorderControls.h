#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The recorder as the status menu, the hot keys and quick capture reach it: the entry points they
// call and the state they read. The application hands in its recording controller; a test hands
// in its own and sees the calls. Main thread only.
class RecorderControls
{
public:
    virtual ~RecorderControls() = default;

    [[nodiscard]] virtual bool isRecording() const = 0;
    [[nodiscard]] virtual bool isPaused() const = 0;
    [[nodiscard]] virtual bool isTranscribing() const = 0;
    [[nodiscard]] virtual bool isGeneratingNotes() const = 0;
    // Recording, in a live session, transcribing or generating notes.
    [[nodiscard]] virtual bool isBusy() const = 0;
    [[nodiscard]] virtual double elapsed() const = 0;
    [[nodiscard]] virtual bool autoRecordEnabled() const = 0;
    // Recorded seconds, pauses excluded; none unless recording.
    [[nodiscard]] virtual std::optional<double> secondsSinceStart() const = 0;
    [[nodiscard]] virtual QString liveNotes() const = 0;

    // Stops a running recording, else starts one.
    virtual void toggle() = 0;
    virtual void pauseRecording() = 0;
    virtual void resumeRecording() = 0;
    // False when no recording runs; true otherwise.
    virtual bool markMoment() = 0;
    virtual void setAutoRecordEnabled(bool value) = 0;
    virtual void setLiveNotes(const QString &value) = 0;

    // For as long as `context` lives: `pictureChanged` on every change of what the status picture
    // shows (recording, pause, live session, transcription, note writing, elapsed time), and
    // `menuChanged` on every change of the menu's rows (recording, pause, automatic recording).
    virtual void observe(QObject *context, std::function<void()> pictureChanged, std::function<void()> menuChanged) = 0;
};
