#pragma once

#include <QDateTime>

#include <chrono>

// Where the core reads the time. Everything that takes "now" (store, actions, tombstones, history,
// digests, index, timers' wall-clock checks) asks a Clock, so a test can pin or move it.
class Clock
{
public:
    virtual ~Clock() = default;

    // The current moment, UTC.
    [[nodiscard]] virtual QDateTime now() const = 0;
    // A monotonic reading for durations and time-outs; unaffected by changes of the wall clock.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point steadyNow() const = 0;

    // The process-wide clock: the system's, unless a test or the composition root replaced it.
    static Clock &shared();
    // Replaces the shared clock (not owned; nullptr restores the system clock).
    static void setShared(Clock *clock);
};

// The real time of the machine.
class SystemClock final : public Clock
{
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::chrono::steady_clock::time_point steadyNow() const override;
};

// A clock that moves only when told: tests and deterministic replays.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime::currentDateTimeUtc());

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::chrono::steady_clock::time_point steadyNow() const override;

    void set(const QDateTime &moment);
    void advance(std::chrono::milliseconds by);

private:
    QDateTime m_now;
    std::chrono::steady_clock::time_point m_steady;
};
