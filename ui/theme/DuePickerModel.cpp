/*
 * Holds a day and time being chosen, and the month on show beside it. Changes to the choice go
 * through setPick(), which also turns the calendar to the chosen month, while the month buttons
 * move only the calendar. Nothing is reported until done() or remove() emits committed().
 */
#include "ui/theme/DuePickerModel.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"

DuePickerModel::DuePickerModel(QObject *parent)
    : QObject(parent)
{
    setPick(Clock::shared().now().toLocalTime().date().startOfDay());
}

QVariant DuePickerModel::initialDate() const
{
    return m_initial.isValid() ? QVariant(m_initial) : QVariant::fromValue(nullptr);
}

void DuePickerModel::setInitialDate(const QVariant &date)
{
    const QDateTime initial = date.isNull() ? QDateTime() : date.toDateTime().toLocalTime();
    m_initial = initial.isValid() ? initial : QDateTime();
    setPick(m_initial.isValid() ? m_initial : Clock::shared().now().toLocalTime().date().startOfDay());
    Q_EMIT initialChanged();
}

void DuePickerModel::setInitialHasTime(bool hasTime)
{
    // The stored flag also sets the switch, so a later setWithTime() changes the choice but not
    // the initial value.
    m_initialHasTime = hasTime;
    setWithTime(hasTime);
    Q_EMIT initialChanged();
}

void DuePickerModel::setHour(int hour)
{
    if (hour < 0 || hour > 23)
        return;
    setPick(QDateTime(m_pick.date(), QTime(hour, minute())));
}

void DuePickerModel::setMinute(int minute)
{
    if (minute < 0 || minute > 59)
        return;
    setPick(QDateTime(m_pick.date(), QTime(hour(), minute)));
}

void DuePickerModel::setWithTime(bool withTime)
{
    if (m_withTime == withTime)
        return;
    m_withTime = withTime;
    Q_EMIT withTimeChanged();
}

QString DuePickerModel::shownTitle() const
{
    const QString title = DateText::format(m_shown.startOfDay(), QStringLiteral("LLLL yyyy"));
    return title.isEmpty() ? title : title.at(0).toUpper() + title.mid(1);
}

QString DuePickerModel::localeName() const
{
    return DateText::localeName();
}

QString DuePickerModel::caption() const
{
    return m_withTime ? tr("Il promemoria di Apple ti avviserà a quell'ora.")
                      : tr("Solo data: compare in Promemoria e nel raggruppamento, senza avviso a un orario.");
}

void DuePickerModel::pickDay(int year, int month, int day)
{
    // QDate counts months from 1. pickDay(2024, 1, 29) is 29 February 2024; the same call for 2023
    // is no valid date and is ignored.
    const QDate date(year, month + 1, day);
    if (!date.isValid())
        return;
    setPick(QDateTime(date, m_pick.time()));
}

void DuePickerModel::showNextMonth()
{
    // Since m_shown is a first of the month, adding months never has to shorten the day.
    m_shown = m_shown.addMonths(1);
    Q_EMIT shownChanged();
}

void DuePickerModel::showPreviousMonth()
{
    m_shown = m_shown.addMonths(-1);
    Q_EMIT shownChanged();
}

void DuePickerModel::done()
{
    // Turning the switch off leaves the time in m_pick, so turning it on again brings that time
    // back; only the reported date drops it.
    Q_EMIT committed(m_withTime ? m_pick : m_pick.date().startOfDay(), m_withTime);
}

void DuePickerModel::remove()
{
    Q_EMIT committed(QVariant::fromValue(nullptr), false);
}

void DuePickerModel::setPick(const QDateTime &pick)
{
    // A time that a change of clocks skips lands where the local calendar puts it.
    const QDateTime next = pick.isValid() ? pick : QDateTime(pick.date(), QTime(0, 0));
    const QDate month(next.date().year(), next.date().month(), 1);
    if (next != m_pick) {
        m_pick = next;
        Q_EMIT pickDateChanged();
    }
    // Compared apart from the pick: with 5 March chosen and May on show, choosing 5 March again
    // leaves m_pick alone but still turns the calendar back to March.
    if (month != m_shown) {
        m_shown = month;
        Q_EMIT shownChanged();
    }
}
