/*
 * Keeps reminders until the wall clock reaches their due time, then hands them to the notification
 * center. A hash finds a reminder by identifier and a set sorted by due time yields the next one;
 * an identifier is in both or in neither. Changes to the pending reminders end by arming the timer
 * for the earliest, and the timer calls back into the check, so the cycle runs until the queue is
 * empty.
 */
#include "Core/services/PreCallQueue.h"

#include "Core/base/Clock.h"
#include "Core/services/PreCallTimer.h"

#include <QTimeZone>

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

// Drops a reminder from both containers, or does nothing for an unknown identifier. It leaves the
// timer as it was, so callers arm it afterwards.
void PreCallQueue::take(const QString &identifier)
{
    const auto it = m_pending.constFind(identifier);
    if (it == m_pending.cend())
        return;
    // The set entry goes first because its sort key is read from the hash entry.
    m_order.erase({it->dueMs, identifier});
    m_pending.erase(it);
}

bool PreCallQueue::add(const NotificationRequest &request, const QDateTime &due)
{
    take(request.identifier);
    const qint64 dueMs = due.toMSecsSinceEpoch();
    if (m_pending.size() >= maxPending) {
        const auto latest = std::prev(m_order.end());
        // A tie goes to the reminder already waiting: with 20 pending and the last due at 10:00, a
        // new one for 10:00 is refused, while one for 9:59 pushes that last one out.
        if (latest->first <= dueMs)
            return false;
        take(QString(latest->second));
    }
    m_pending.insert(request.identifier, {request, dueMs});
    m_order.insert({dueMs, request.identifier});
    arm();
    return true;
}

void PreCallQueue::remove(const QStringList &identifiers)
{
    const qsizetype before = m_pending.size();
    for (const QString &identifier : identifiers)
        take(identifier);
    if (m_pending.size() != before)
        arm();
}

QStringList PreCallQueue::pendingIdentifiers() const
{
    QStringList ids;
    ids.reserve(qsizetype(m_order.size()));
    for (const auto &[due, identifier] : m_order)
        ids.append(identifier);
    return ids;
}

std::optional<QDateTime> PreCallQueue::dueTime(const QString &identifier) const
{
    const auto it = m_pending.constFind(identifier);
    if (it == m_pending.cend())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(it->dueMs, QTimeZone::utc());
}

void PreCallQueue::checkDue()
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    QList<NotificationRequest> due;
    while (!m_order.empty() && m_order.begin()->first <= now) {
        // A copy, because take() erases the set entry that owns the string.
        const QString identifier = m_order.begin()->second;
        due.append(m_pending.value(identifier).request);
        take(identifier);
    }
    QStringList posted;
    for (const NotificationRequest &request : std::as_const(due)) {
        m_center.add(request);
        posted.append(request.identifier);
    }
    // Armed before the handler runs, so reminders the handler adds or removes arm the timer last.
    arm();
    if (!posted.isEmpty() && m_posted)
        m_posted(posted);
}

void PreCallQueue::arm()
{
    if (m_order.empty()) {
        m_timer.stop();
        return;
    }
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    // An overdue reminder gives a wait of 0 rather than a negative one. One due in five minutes
    // gives 30 seconds, after which checkDue() finds nothing due and arms again.
    const auto wait = std::chrono::milliseconds(std::max<qint64>(0, m_order.begin()->first - now));
    m_timer.start(std::min<std::chrono::milliseconds>(wait, longestWait));
}
