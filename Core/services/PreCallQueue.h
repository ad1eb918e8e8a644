#pragma once

#include "Core/services/NotificationCenter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <utility>

class Clock;
class PreCallTimer;

// Reminders waiting for their time, kept by the application (the desktop's notification
// server shows notices only at once). Each is posted once, when the wall clock reaches its
// due time; the timer is never armed for more than `longestWait`, so after the machine slept
// the reminders that fell due meanwhile go out at the next check, once each. At most
// `maxPending` wait: the earliest. Main thread only.
class PreCallQueue
{
public:
    static constexpr std::chrono::seconds longestWait{30};
    static constexpr qsizetype maxPending = 20;

    PreCallQueue(NotificationCenter &center, PreCallTimer &timer, const Clock &clock);
    ~PreCallQueue();

    // A pending reminder with the same identifier is replaced. When the queue is full the
    // latest reminder gives way; false when that is this one.
    bool add(const NotificationRequest &request, const QDateTime &due);
    // Withdraws the pending reminders with these identifiers; notices already shown stay.
    void remove(const QStringList &identifiers);

    QStringList pendingIdentifiers() const;
    std::optional<QDateTime> dueTime(const QString &identifier) const;

    // Called with the identifiers posted, after each check that posted any.
    void setPostedHandler(std::function<void(const QStringList &)> handler) { m_posted = std::move(handler); }

    // Posts every reminder whose time has come, in due order, and arms the timer again.
    void checkDue();

private:
    struct Pending {
        NotificationRequest request;
        qint64 dueMs = 0;
    };
    using Order = std::set<std::pair<qint64, QString>>; // due time, identifier

    void take(const QString &identifier);
    void arm();

    NotificationCenter &m_center;
    PreCallTimer &m_timer;
    const Clock &m_clock;
    QHash<QString, Pending> m_pending;
    Order m_order;
    std::function<void(const QStringList &)> m_posted;
};
