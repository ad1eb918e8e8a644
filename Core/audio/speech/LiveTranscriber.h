#pragma once

#include "Core/audio/PcmBuffer.h"
#include "Core/audio/speech/SystemSpeechBackend.h"
#include "Core/audio/speech/TimerSource.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>

struct LiveRelay;

// A running transcript of the microphone while a meeting is recorded: microphone buffers go to
// the platform's live recogniser in a chain of segments; each final segment joins the finished
// text and the next begins, so the text keeps growing through a long meeting. Errors restart the
// chain; an error that shows the system's dictation is off stops it until the next start.
//
// All state lives on the object's thread: start, append and stop may be called from any thread
// and are carried out there, in order. The signals are emitted there too.
class LiveTranscriber : public QObject
{
    Q_OBJECT

public:
    // Pause before a new segment after an error of a segment that had no text yet.
    static constexpr std::chrono::milliseconds restartDelay{600};

    // `timers` defaults to Qt's.
    LiveTranscriber(SystemSpeechBackend &backend,
        const QString &localeIdentifier,
        TimerSource *timers = nullptr,
        QObject *parent = nullptr);
    ~LiveTranscriber() override;

    // Whether the platform has a recogniser for the locale; without one the object does nothing
    // and the caller discards it.
    [[nodiscard]] bool hasRecognizer() const { return m_recognizer != nullptr; }

    // Whether speech recognition may be used; asks the user when undecided.
    [[nodiscard]] static QCoro::Task<bool> authorize(SystemSpeechBackend &backend);

    void start();
    void append(const PcmBuffer &buffer);
    void stop();

    // On the object's thread.
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] QString finalizedText() const { return m_finalizedText; }
    [[nodiscard]] QString segmentText() const { return m_segmentText; }
    [[nodiscard]] QString liveText() const;

Q_SIGNALS:
    // The whole live text, after every change.
    void textChanged(const QString &text);
    // Live transcription stopped because the system's dictation is off; always true.
    void unavailable(bool unavailable);

private:
    void doStart();
    void doAppend(const PcmBuffer &buffer);
    void doStop();
    void beginSegment();
    void onOutcome(std::uint64_t task, const SystemSpeechBackend::Recognizer::Outcome &outcome);
    void onAvailability(bool available);
    void rollSegment();
    void handleTaskError(const QString &description);
    void dropTask();
    void emitText();

    std::unique_ptr<SystemSpeechBackend::Recognizer> m_recognizer;
    TimerSource &m_timers;
    std::unique_ptr<SystemSpeechBackend::RecognitionTask> m_task;
    std::uint64_t m_taskNumber = 0; // the current task's; outcomes of earlier tasks are dropped
    std::unique_ptr<TimerSource::Pending> m_restart;
    // Carries the platform's calls from its threads to this object, and nowhere once it is gone.
    std::shared_ptr<LiveRelay> m_relay;
    QString m_finalizedText;
    QString m_segmentText;
    bool m_running = false;
};
