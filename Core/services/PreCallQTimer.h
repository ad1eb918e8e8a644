#pragma once

#include "Core/services/PreCallTimer.h"

#include <QTimer>

// The application's timer for pending reminders. It counts on the monotonic clock, which
// stops while the machine sleeps: the queue never waits long on it and checks the wall clock.
class PreCallQTimer final : public PreCallTimer
{
public:
    PreCallQTimer();

    void setHandler(std::function<void()> handler) override;
    void start(std::chrono::milliseconds interval) override;
    void stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_handler;
};
