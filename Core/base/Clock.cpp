/*
 * Hands out the process's time source through an atomic pointer that can be swapped while running,
 * falling back to a real clock built on first need.
 */
#include "Core/base/Clock.h"

#include <atomic>

namespace {
std::atomic<Clock *> s_override{nullptr};
}

Clock &Clock::shared()
{
    if (Clock *clock = s_override.load(std::memory_order_acquire))
        return *clock;
    static SystemClock system;
    return system;
}

void Clock::setShared(Clock *clock)
{
    s_override.store(clock, std::memory_order_release);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::steady_clock::time_point SystemClock::steadyNow() const
{
    return std::chrono::steady_clock::now();
}

ManualClock::ManualClock(const QDateTime &start)
    : m_now(start.toUTC())
    , m_steady(std::chrono::steady_clock::time_point{} + std::chrono::hours(1))
{
}

QDateTime ManualClock::now() const
{
    return m_now;
}

std::chrono::steady_clock::time_point ManualClock::steadyNow() const
{
    return m_steady;
}

void ManualClock::set(const QDateTime &moment)
{
    // Setting a time later than the current one moves both readings by the same amount. Going back
    // from 10:05 to 10:00 gives a delta of -300000 ms, which changes the wall time and leaves the
    // steady reading where it was.
    const auto delta = std::chrono::milliseconds(m_now.msecsTo(moment.toUTC()));
    m_now = moment.toUTC();
    if (delta.count() > 0)
        m_steady += delta;
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    m_now = m_now.addMSecs(by.count());
    m_steady += by;
}
