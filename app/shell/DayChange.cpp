/*
 * Polls the given clock on a timer and signals when the local date differs from the stored one.
 */
#include "app/shell/DayChange.h"

#include "Core/base/Clock.h"

DayChange::DayChange(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_day(clock.now().toLocalTime().date())
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &DayChange::check);
    m_timer.start();
}

void DayChange::check()
{
    const QDate today = m_clock.now().toLocalTime().date();
    if (today == m_day)
        return;
    // Stored before the signal, so a slot calling check() finds no change.
    m_day = today;
    Q_EMIT dayChanged();
}
