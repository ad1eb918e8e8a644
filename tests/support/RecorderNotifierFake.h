/*
 * Turns each notification into a counter or a stored text, so a test can check what was announced
 * and how often. The counters are independent and are not reset here.
 */
#pragma once

#include "Core/recorder/RecorderNotifier.h"

#include <QList>
#include <QPair>
#include <QString>

// Records what the recording controller would have posted.
class RecorderNotifierFake final : public RecorderNotifier
{
public:
    void recordingStarted() override { ++started; }
    void recordingPaused() override { ++paused; }
    void recordingStopped() override { ++stopped; }
    void recordingEnded() override { ++ended; }
    // Counted apart from the end of a recording, so a test can tell the two endings from each
    // other.
    void transcriptionEnded() override { ++endedWithdrawn; }
    void notify(const QString &title, const QString &body) override { posted.append({title, body}); }
    void reschedulePreCall() override { ++rescheduled; }
    void askToRecord() override { ++asked; }

    int started = 0;
    int paused = 0;
    int stopped = 0;
    int ended = 0;
    int endedWithdrawn = 0;
    int rescheduled = 0;
    int asked = 0;
    QList<QPair<QString, QString>> posted; // title, body
};
