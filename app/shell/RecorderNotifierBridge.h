/*
 * Adapts a notifier to the RecorderNotifier interface, one override for each kind of notice.
 */
#pragma once

#include "Core/recorder/RecorderNotifier.h"

class Notifier;

// The recording controller's notices through the application's notifier.
class RecorderNotifierBridge final : public RecorderNotifier
{
public:
    explicit RecorderNotifierBridge(Notifier &notifier)
        : m_notifier(notifier)
    {
    }

    void recordingStarted() override;
    void recordingPaused() override;
    void recordingStopped() override;
    void recordingEnded() override;
    void transcriptionEnded() override;
    void notify(const QString &title, const QString &body) override;
    void reschedulePreCall() override;
    void askToRecord() override;

private:
    // Borrowed, not owned: the notifier must outlive this bridge, and a bridge keeps the one it
    // was made with.
    Notifier &m_notifier;
};
