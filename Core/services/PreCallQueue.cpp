#include "Core/services/PreCallQueue.h"

#include "Core/base/Clock.h"
#include "Core/services/PreCallTimer.h"

#include <algorithm>

PreCallQueue::PreCallQueue(NotificationCenter &center, PreCallTimer &timer, const Clock &clock)
    : m_center(center)
    , m_timer(timer)
    , m_clock(clock)
{
    m_timer.setHandler([this] { checkDue(); });
}

PreCallQueue::~PreCallQueue()
{
    // The timer may outlive the queue: it must not call back into it.
    m_timer.stop();
    m_timer.setHandler({});
}

void PreCallQueue::add(const NotificationRequest &request, const QDateTime &due)
{
    m_pending.removeIf([&](const Pending &p) { return p.request.identifier == request.identifier; });
    m_pending.append({request, due.toUTC()});
    arm();
}

void PreCallQueue::remove(const QStringList &identifiers)
{
    if (m_pending.removeIf([&](const Pending &p) { return identifiers.contains(p.request.identifier); }) > 0)
        arm();
}

QStringList PreCallQueue::pendingIdentifiers() const
{
    QStringList ids;
    for (const Pending &p : m_pending)
        ids.append(p.request.identifier);
    return ids;
}

std::optional<QDateTime> PreCallQueue::dueTime(const QString &identifier) const
{
    for (const Pending &p : m_pending)
        if (p.request.identifier == identifier)
            return p.due;
    return std::nullopt;
}

void PreCallQueue::checkDue()
{
    const QDateTime now = m_clock.now();
    QList<Pending> due;
    m_pending.removeIf([&](const Pending &p) {
        if (p.due > now)
            return false;
        due.append(p);
        return true;
    });
    std::stable_sort(due.begin(), due.end(), [](const Pending &a, const Pending &b) { return a.due < b.due; });
    for (const Pending &p : std::as_const(due))
        m_center.add(p.request);
    arm();
}

void PreCallQueue::arm()
{
    if (m_pending.isEmpty()) {
        m_timer.stop();
        return;
    }
    const QDateTime now = m_clock.now();
    QDateTime next = m_pending.constFirst().due;
    for (const Pending &p : std::as_const(m_pending))
        next = std::min(next, p.due);
    const auto wait = std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(next)));
    m_timer.start(std::min<std::chrono::milliseconds>(wait, longestWait));
}
