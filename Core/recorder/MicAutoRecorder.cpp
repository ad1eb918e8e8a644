/*
 * Polls the recorder model and the microphone, and tells the model when a call seems to have begun
 * or a recording has gone silent. A tick acts on the first state that applies: disabled,
 * recording, live session, microphone free, microphone busy. The count of busy polls and the armed
 * flag carry over from tick to tick.
 */
#include "Core/recorder/MicAutoRecorder.h"

#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/recorder/MicrophoneUse.h"
#include "Core/recorder/RecorderModel.h"

MicAutoRecorder::MicAutoRecorder(
    RecorderModel &model, MicrophoneUse &microphone, const Clock *clock, TimerSource *timers, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_microphone(microphone)
    , m_clock(clock ? *clock : Clock::shared())
    , m_timers(timers ? *timers : TimerSource::system())
{
}

MicAutoRecorder::~MicAutoRecorder() = default;

void MicAutoRecorder::start()
{
    schedule();
}

void MicAutoRecorder::schedule()
{
    m_timer = m_timers.after(interval, this, [this] {
        // The next poll is booked first, so it is pending whichever way tick() returns.
        schedule();
        tick();
    });
}

void MicAutoRecorder::tick()
{
    if (!m_model.autoRecordEnabled()) {
        m_activeTicks = 0;
        m_armed = true;
        return;
    }
    if (m_model.isRecording()) {
        // While capturing, only silence is watched; the microphone is ours now.
        m_activeTicks = 0;
        if (m_model.isPaused())
            return;
        const double now = Dates::toReferenceSeconds(m_clock.now());
        if (now - m_model.lastSoundTime() > silenceToStop)
            m_model.autoEnd();
        return;
    }
    if (m_model.isLiveSession()) {
        m_activeTicks = 0;
        return;
    }
    if (!m_microphone.micInUse()) {
        m_armed = true;
        m_activeTicks = 0;
        return;
    }
    if (!m_armed)
        return;
    // The first busy poll makes the count 1, the second reaches 2 and reports the call.
    if (++m_activeTicks >= ticksToStart) {
        m_activeTicks = 0;
        m_armed = false;
        m_model.handleCallDetected();
    }
}
