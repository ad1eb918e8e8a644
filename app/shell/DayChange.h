#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

class Clock;

// Announces the change of the calendar day in local time, checked every minute (a timer set
// for midnight would be late after the computer slept through it).
class DayChange : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds interval{60};

    explicit DayChange(const Clock &clock, QObject *parent = nullptr);

    // Compares the day now with the day last seen; announces a change once.
    void check();

Q_SIGNALS:
    void dayChanged();

private:
    const Clock &m_clock;
    QDate m_day;
    QTimer m_timer;
};
