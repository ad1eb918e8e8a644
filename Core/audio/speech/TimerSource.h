#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// Where the speech engines get their delays (the stall guard's checks, the live recogniser's
// pause before a restart), so that a test can drive them with a manual clock.
class TimerSource
{
public:
    // A scheduled call; dropping it cancels the call.
    class Pending
    {
    public:
        virtual ~Pending() = default;
    };

    virtual ~TimerSource() = default;

    // Calls `fire` once, `delay` from now, on the thread of `context`, unless `context` is gone
    // or the returned handle was dropped first.
    [[nodiscard]] virtual std::unique_ptr<Pending>
    after(std::chrono::milliseconds delay, QObject *context, std::function<void()> fire) = 0;

    // Qt's timers on the event loop of the context's thread.
    static TimerSource &system();
};
