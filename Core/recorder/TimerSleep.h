#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <chrono>
#include <coroutine>
#include <memory>

class QObject;

// `co_await TimerSleep{timers, delay, context}` resumes the coroutine after `delay` on the
// context's thread. Should the context go first, the coroutine is never resumed.
struct TimerSleep {
    TimerSource &timers;
    std::chrono::milliseconds delay;
    QObject *context;
    std::unique_ptr<TimerSource::Pending> pending = {};

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        pending = timers.after(delay, context, [handle] { handle.resume(); });
    }
    void await_resume() noexcept { }
};
