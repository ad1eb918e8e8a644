/*
 * Answers state queries from public fields and logs commands by name in one list, in call order.
 * Commands mostly leave the state alone: after a toggle the test itself sets the recording flag
 * and calls changed() to tell the observer. Live notes are the exception and are stored as well as
 * logged.
 */
#pragma once

#include "Core/recorder/RecorderControls.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

// A recorder whose state the test sets and whose entry points land in `calls`; `changed()` plays
// the recorder's change notifications.
class RecorderControlsFake final : public RecorderControls
{
public:
    bool isRecording() const override { return recording; }
    bool isPaused() const override { return paused; }
    bool isTranscribing() const override { return transcribing; }
    bool isGeneratingNotes() const override { return false; }
    bool isBusy() const override { return recording || transcribing; }
    double elapsed() const override { return seconds; }
    bool autoRecordEnabled() const override { return autoRecord; }
    std::optional<double> secondsSinceStart() const override
    {
        // Elapsed seconds count as time since the start only while recording; otherwise the result
        // is empty, not 0.
        return recording ? std::optional(seconds) : std::nullopt;
    }
    QString liveNotes() const override { return notes; }

    void toggle() override { calls.append(QStringLiteral("toggle")); }
    void pauseRecording() override { calls.append(QStringLiteral("pauseRecording")); }
    void resumeRecording() override { calls.append(QStringLiteral("resumeRecording")); }
    bool markMoment() override
    {
        calls.append(QStringLiteral("markMoment"));
        // Reports success only while recording, but the attempt is logged either way.
        return recording;
    }
    void setAutoRecordEnabled(bool value) override
    {
        calls.append(
            QStringLiteral("setAutoRecordEnabled ") + (value ? QStringLiteral("true") : QStringLiteral("false")));
    }
    void setLiveNotes(const QString &value) override
    {
        calls.append(QStringLiteral("setLiveNotes"));
        notes = value;
    }
    void observe(QObject *context, std::function<void()> pictureChanged, std::function<void()> menuChanged) override
    {
        // Holds one observer: a second call replaces the first.
        m_context = context;
        m_picture = std::move(pictureChanged);
        m_menu = std::move(menuChanged);
    }

    void changed()
    {
        // Covers both no observer yet and a context already destroyed, so the callbacks do not run
        // against a dead object.
        if (!m_context)
            return;
        m_picture();
        m_menu();
    }

    bool recording = false;
    bool paused = false;
    bool transcribing = false;
    bool autoRecord = false;
    double seconds = 0;
    QString notes;
    QStringList calls;

private:
    QPointer<QObject> m_context;
    std::function<void()> m_picture;
    std::function<void()> m_menu;
};
