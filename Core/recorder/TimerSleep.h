#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <chrono>
#include <coroutine>
#include <memory>

class QObject;

// `co_await TimerSleep{timers, delay, context, pending}` resumes the coroutine after `delay` on
// the context's thread; `pending` (the caller's) holds the scheduled call meanwhile, so the
// awaiter itself may be copied freely. Should the context go first, the coroutine is never resumed.
struct TimerSleep {
    TimerSource &timers;
    std::chrono::milliseconds delay;
    QObject *context;
    std::unique_ptr<TimerSource::Pending> &pending;

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        pending = timers.after(delay, context, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};
