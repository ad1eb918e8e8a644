#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <QObject>

#include <memory>

class Clock;
class MicrophoneUse;
class RecorderModel;

// Records calls without being asked: every 2 seconds it looks at the recording controller and at
// the microphone. Two polls in a row that find another program recording from the microphone
// report a call to the controller, once, until a poll finds the microphone free again; a
// recording that has heard nothing for more than a minute is ended. Main thread only.
class MicAutoRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds interval{2000};
    static constexpr int ticksToStart = 2;
    static constexpr double silenceToStop = 60.0; // seconds

    // None is owned. Null clock or timers: the shared clock, Qt's timers.
    MicAutoRecorder(RecorderModel &model,
        MicrophoneUse &microphone,
        const Clock *clock = nullptr,
        TimerSource *timers = nullptr,
        QObject *parent = nullptr);
    ~MicAutoRecorder() override;

    // Starts polling; the polls go on for the watcher's life.
    void start();

    [[nodiscard]] bool armed() const { return m_armed; }
    [[nodiscard]] int activeTicks() const { return m_activeTicks; }

private:
    void schedule();
    void tick();

    RecorderModel &m_model;
    MicrophoneUse &m_microphone;
    const Clock &m_clock;
    TimerSource &m_timers;
    std::unique_ptr<TimerSource::Pending> m_timer;
    int m_activeTicks = 0;
    bool m_armed = true;
};
