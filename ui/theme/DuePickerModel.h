#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The choice being made in the due-date picker: a day, and a time of day while the switch
// is on. It only reports the choice through committed(); the caller stores it and closes
// the popover. The state lives as long as the picker, so a dismissed popover changes nothing.
class DuePickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant initialDate READ initialDate WRITE setInitialDate NOTIFY initialChanged)
    Q_PROPERTY(bool hasInitialDate READ hasInitialDate NOTIFY initialChanged)
    Q_PROPERTY(bool initialHasTime READ initialHasTime WRITE setInitialHasTime NOTIFY initialChanged)
    Q_PROPERTY(QDateTime pickDate READ pickDate NOTIFY pickDateChanged)
    Q_PROPERTY(int year READ year NOTIFY pickDateChanged)
    Q_PROPERTY(int month READ month NOTIFY pickDateChanged)
    Q_PROPERTY(int day READ day NOTIFY pickDateChanged)
    Q_PROPERTY(int hour READ hour WRITE setHour NOTIFY pickDateChanged)
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY pickDateChanged)
    Q_PROPERTY(bool withTime READ withTime WRITE setWithTime NOTIFY withTimeChanged)
    Q_PROPERTY(int shownYear READ shownYear NOTIFY shownChanged)
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY shownChanged)
    Q_PROPERTY(QString shownTitle READ shownTitle NOTIFY shownChanged)
    Q_PROPERTY(QString localeName READ localeName CONSTANT)
    Q_PROPERTY(QString caption READ caption NOTIFY withTimeChanged)

public:
    explicit DuePickerModel(QObject *parent = nullptr);

    // A date, or null (or an invalid date) for an action without one. Setting it starts the
    // choice over: the day of the date, else the start of today.
    QVariant initialDate() const;
    void setInitialDate(const QVariant &date);
    bool hasInitialDate() const { return m_initial.isValid(); }
    bool initialHasTime() const { return m_initialHasTime; }
    void setInitialHasTime(bool hasTime);

    QDateTime pickDate() const { return m_pick; }
    int year() const { return m_pick.date().year(); }
    int month() const { return m_pick.date().month() - 1; } // 0-based, as the month grid counts
    int day() const { return m_pick.date().day(); }
    int hour() const { return m_pick.time().hour(); }
    int minute() const { return m_pick.time().minute(); }
    void setHour(int hour);
    void setMinute(int minute);
    bool withTime() const { return m_withTime; }
    void setWithTime(bool withTime);

    int shownYear() const { return m_shown.year(); }
    int shownMonth() const { return m_shown.month() - 1; }
    QString shownTitle() const;
    QString localeName() const;
    QString caption() const;

    // The calendar's choice of a day (month 0-based); the time of day is kept.
    Q_INVOKABLE void pickDay(int year, int month, int day);
    Q_INVOKABLE void showNextMonth();
    Q_INVOKABLE void showPreviousMonth();
    // "Fatto": the date with its time while the switch is on, else the start of its day.
    Q_INVOKABLE void done();
    // "Rimuovi": no date.
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void initialChanged();
    void pickDateChanged();
    void withTimeChanged();
    void shownChanged();
    // `date` is a date, or null when the due date is removed.
    void committed(const QVariant &date, bool hasTime);

private:
    void setPick(const QDateTime &pick);

    QDateTime m_initial;
    bool m_initialHasTime = false;
    QDateTime m_pick;
    bool m_withTime = false;
    QDate m_shown; // the first day of the month on show
};
