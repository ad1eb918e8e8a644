#pragma once

#include <chrono>
#include <functional>

// A single-shot timer for the pending reminders; tests fire it by hand.
class PreCallTimer
{
public:
    virtual ~PreCallTimer() = default;

    virtual void setHandler(std::function<void()> handler) = 0;
    // Fires once after about `interval`, replacing an earlier start.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
};
