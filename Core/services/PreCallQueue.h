#pragma once

#include "Core/services/NotificationCenter.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <chrono>
#include <optional>

class Clock;
class PreCallTimer;

// Reminders waiting for their time, kept by the application (the desktop's notification
// server shows notices only at once). Each is posted once, when the wall clock reaches its
// due time; the timer is never armed for more than `longestWait`, so after the machine slept
// the reminders that fell due meanwhile go out at the next check, once each. Main thread only.
class PreCallQueue
{
public:
    static constexpr std::chrono::seconds longestWait{30};

    PreCallQueue(NotificationCenter &center, PreCallTimer &timer, const Clock &clock);
    ~PreCallQueue();

    // A pending reminder with the same identifier is replaced.
    void add(const NotificationRequest &request, const QDateTime &due);
    // Withdraws the pending reminders with these identifiers; notices already shown stay.
    void remove(const QStringList &identifiers);

    QStringList pendingIdentifiers() const;
    std::optional<QDateTime> dueTime(const QString &identifier) const;

    // Posts every reminder whose time has come, in due order, and arms the timer again.
    void checkDue();

private:
    struct Pending {
        NotificationRequest request;
        QDateTime due;
    };

    void arm();

    NotificationCenter &m_center;
    PreCallTimer &m_timer;
    const Clock &m_clock;
    QList<Pending> m_pending;
};
