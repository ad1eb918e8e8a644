/*
 * Keeps a live transcript going by chaining recognition tasks. Public calls and platform callbacks
 * go through the relay, which queues them on the object's thread, so the state needs no lock of
 * its own. There, outcomes replace the text of the current segment; a final one moves that text to
 * the finished part and starts the next task. Errors lead to a new task at once, after a pause, or
 * not at all.
 */
#include "Core/audio/speech/LiveTranscriber.h"

#include <mutex>

// Shared with the platform's callbacks, so it can outlive the transcriber. The lock is held while
// queueing, which keeps the destructor from finishing while `target` is in use.
struct LiveRelay {
    std::mutex lock;
    LiveTranscriber *target = nullptr;

    // Runs `work(target)` on the target's thread, unless the target is gone by then.
    template <typename Work> void post(Work work)
    {
        const std::lock_guard guard(lock);
        if (target)
            QMetaObject::invokeMethod(
                target,
                [t = target, work = std::move(work)] { work(t); },
                Qt::QueuedConnection);
    }
};

LiveTranscriber::LiveTranscriber(
    SystemSpeechBackend &backend, const QString &localeIdentifier, TimerSource *timers, QObject *parent)
    : QObject(parent)
    , m_recognizer(backend.recognizer(localeIdentifier))
    , m_timers(timers ? *timers : TimerSource::system())
    , m_relay(std::make_shared<LiveRelay>())
{
    m_relay->target = this;
    if (m_recognizer) {
        m_recognizer->setAvailabilityHandler([relay = m_relay](bool available) {
            relay->post([available](LiveTranscriber *t) { t->onAvailability(available); });
        });
    }
}

LiveTranscriber::~LiveTranscriber()
{
    {
        // The lock is released before the handler is removed, so a callback waiting for it can run
        // on, find no target and return.
        const std::lock_guard guard(m_relay->lock);
        m_relay->target = nullptr;
    }
    if (m_recognizer)
        m_recognizer->setAvailabilityHandler({});
}

QCoro::Task<bool> LiveTranscriber::authorize(SystemSpeechBackend &backend)
{
    co_return co_await backend.authorize();
}

void LiveTranscriber::start()
{
    m_relay->post([](LiveTranscriber *t) { t->doStart(); });
}

void LiveTranscriber::append(const PcmBuffer &buffer)
{
    m_relay->post([buffer](LiveTranscriber *t) { t->doAppend(buffer); });
}

void LiveTranscriber::stop()
{
    m_relay->post([](LiveTranscriber *t) { t->doStop(); });
}

QString LiveTranscriber::liveText() const
{
    if (m_segmentText.isEmpty())
        return m_finalizedText;
    if (m_finalizedText.isEmpty())
        return m_segmentText;
    return m_finalizedText + u' ' + m_segmentText;
}

void LiveTranscriber::doStart()
{
    if (!m_recognizer || m_running)
        return;
    m_running = true;
    m_finalizedText.clear();
    m_segmentText.clear();
    // If the recogniser is not available yet, m_running stays set and onAvailability() begins the
    // first segment later.
    if (m_recognizer->isAvailable())
        beginSegment();
}

void LiveTranscriber::beginSegment()
{
    if (!m_running || !m_recognizer || !m_recognizer->isAvailable())
        return;
    m_restart.reset();
    m_segmentText.clear();
    // Fixed before the task is made, so its callback carries its own number. Outcomes are queued,
    // so even one reported during creation is handled after m_task is set.
    const std::uint64_t number = ++m_taskNumber;
    m_task = m_recognizer->recognitionTask(m_recognizer->supportsOnDeviceRecognition(),
        [relay = m_relay, number](const SystemSpeechBackend::Recognizer::Outcome &outcome) {
            relay->post([number, outcome](LiveTranscriber *t) { t->onOutcome(number, outcome); });
        });
}

void LiveTranscriber::onOutcome(std::uint64_t task, const SystemSpeechBackend::Recognizer::Outcome &outcome)
{
    // A task already dropped may still report; only the current one counts.
    if (!m_running || !m_task || task != m_taskNumber)
        return;
    if (outcome.text) {
        m_segmentText = *outcome.text;
        emitText();
        if (outcome.isFinal)
            rollSegment();
        return;
    }
    if (outcome.error)
        handleTaskError(*outcome.error);
}

// Moving the text leaves the live text unchanged: finished "a" and segment "b" read "a b" before
// and after. An empty segment adds no stray space.
void LiveTranscriber::rollSegment()
{
    if (!m_segmentText.isEmpty()) {
        if (!m_finalizedText.isEmpty())
            m_finalizedText += u' ';
        m_finalizedText += m_segmentText;
        m_segmentText.clear();
    }
    dropTask();
    emitText();
    beginSegment();
}

void LiveTranscriber::handleTaskError(const QString &description)
{
    // The error is recognised by its wording alone. Clearing m_running keeps every restart path
    // shut until the next start().
    if (description.contains(QLatin1String("dictation"), Qt::CaseInsensitive)
        || description.contains(QLatin1String("siri"), Qt::CaseInsensitive)) {
        m_running = false;
        dropTask();
        Q_EMIT unavailable(true);
        return;
    }
    // Text heard before the error is kept as if final, and the next segment starts without a
    // pause.
    if (!m_segmentText.isEmpty()) {
        rollSegment();
        return;
    }
    dropTask();
    m_restart = m_timers.after(restartDelay, this, [this] {
        // Checked again because a stop or a return of the recogniser may have come during the
        // pause.
        if (m_running && !m_task)
            beginSegment();
    });
}

void LiveTranscriber::dropTask()
{
    m_task.reset();
}

void LiveTranscriber::onAvailability(bool available)
{
    if (available && m_running && !m_task)
        beginSegment();
}

// Audio that arrives between tasks, such as during the restart pause, is dropped.
void LiveTranscriber::doAppend(const PcmBuffer &buffer)
{
    if (m_task)
        m_task->append(buffer);
}

// Both texts are left in place, so liveText() still gives the last transcript until the next start
// clears it.
void LiveTranscriber::doStop()
{
    m_running = false;
    m_restart.reset();
    if (m_task) {
        m_task->endAudio();
        m_task->cancel();
    }
    dropTask();
}

void LiveTranscriber::emitText()
{
    Q_EMIT textChanged(liveText());
}
