/*
 * Keeps scheduled calls in a list and runs them when the test advances the clock. The list owns
 * the entries, while the handle given to the caller holds only a weak reference, so dropping the
 * handle cancels the call and is harmless once it has run.
 */
#include "tests/support/ManualTimers.h"

#include <algorithm>

class ManualTimers::Handle final : public TimerSource::Pending
{
public:
    explicit Handle(std::weak_ptr<Entry> entry)
        : m_entry(std::move(entry))
    {
    }
    ~Handle() override
    {
        if (const auto entry = m_entry.lock())
            entry->live = false;
    }

private:
    std::weak_ptr<Entry> m_entry;
};

ManualTimers::ManualTimers(ManualClock &clock)
    : m_clock(clock)
{
}

ManualTimers::~ManualTimers() = default;

std::unique_ptr<TimerSource::Pending> ManualTimers::after(
    std::chrono::milliseconds delay, QObject *context, std::function<void()> fire)
{
    m_lastDelay = delay;
    auto entry = std::make_shared<Entry>(Entry{m_clock.steadyNow() + delay, context, std::move(fire)});
    m_entries.push_back(entry);
    return std::make_unique<Handle>(entry);
}

// With calls due at 10 and 30 ms, advancing from 0 by 20 runs the first at 10 and stops at 20. The
// search restarts after each call, so one scheduled meanwhile also runs if due by the target.
// Equal due times run in scheduling order.
void ManualTimers::advance(std::chrono::milliseconds by)
{
    const auto target = m_clock.steadyNow() + by;
    for (;;) {
        std::erase_if(m_entries, [](const std::shared_ptr<Entry> &e) { return !e->live || !e->context; });
        const auto next
            = std::ranges::min_element(m_entries, {}, [](const std::shared_ptr<Entry> &e) { return e->due; });
        if (next == m_entries.end() || (*next)->due > target)
            break;
        const std::shared_ptr<Entry> entry = *next;
        // Removed before it runs, so it no longer counts as pending.
        m_entries.erase(next);
        if (entry->due > m_clock.steadyNow())
            m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(entry->due - m_clock.steadyNow()));
        // The call may drop its own handle or schedule more: it runs from a copy.
        const std::function<void()> fire = entry->fire;
        fire();
    }
    if (target > m_clock.steadyNow())
        m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(target - m_clock.steadyNow()));
}

int ManualTimers::pending() const
{
    return int(std::ranges::count_if(m_entries, [](const std::shared_ptr<Entry> &e) { return e->live && e->context; }));
}
