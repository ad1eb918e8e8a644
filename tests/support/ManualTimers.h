#pragma once

#include "Core/audio/speech/TimerSource.h"
#include "Core/base/Clock.h"

#include <QPointer>

#include <chrono>
#include <list>
#include <memory>

// Timers that fire only when the test moves its clock: `advance` moves the ManualClock and runs
// every call that falls due, in order of due time, each with the clock set to its moment.
class ManualTimers final : public TimerSource
{
public:
    explicit ManualTimers(ManualClock &clock);
    ~ManualTimers() override;

    std::unique_ptr<Pending> after(
        std::chrono::milliseconds delay, QObject *context, std::function<void()> fire) override;

    void advance(std::chrono::milliseconds by);
    // Scheduled calls not yet run or cancelled.
    [[nodiscard]] int pending() const;
    // Delay of the most recent call scheduled.
    [[nodiscard]] std::chrono::milliseconds lastDelay() const { return m_lastDelay; }

private:
    struct Entry {
        std::chrono::steady_clock::time_point due;
        QPointer<QObject> context;
        std::function<void()> fire;
        bool live = true;
    };
    class Handle;

    ManualClock &m_clock;
    std::list<std::shared_ptr<Entry>> m_entries;
    std::chrono::milliseconds m_lastDelay{0};
};
