#pragma once

#include "Core/services/CalendarStore.h"
#include "ui/settings/CalendarChoicesModel.h"
#include "ui/settings/PermissionProbes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The calendar and reminders page of the settings: the store's access and calendar choice,
// shown and changed through CalendarStore, and the reminders list's access. Main thread only.
class CalendarSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CalendarStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool authorized READ authorized NOTIFY calendarStateChanged)
    Q_PROPERTY(bool accessDenied READ accessDenied NOTIFY calendarStateChanged)
    Q_PROPERTY(bool hasCalendars READ hasCalendars NOTIFY calendarStateChanged)
    Q_PROPERTY(bool showingAllCalendars READ showingAllCalendars NOTIFY calendarStateChanged)
    Q_PROPERTY(CalendarChoicesModel *calendars READ calendars CONSTANT)
    Q_PROPERTY(QString remindersState READ remindersState NOTIFY remindersStateChanged)
    Q_PROPERTY(QString calendarsFolder READ calendarsFolder CONSTANT)
    Q_PROPERTY(QString remindersFolder READ remindersFolder CONSTANT)
    Q_PROPERTY(QStringList subscriptions READ subscriptions NOTIFY subscriptionsChanged)
    Q_PROPERTY(QString subscriptionError READ subscriptionError NOTIFY subscriptionsChanged)

public:
    // Over the shared store until another is handed in.
    explicit CalendarSectionModel(QObject *parent = nullptr);
    ~CalendarSectionModel() override;

    CalendarStore *store() const { return m_store; }
    void setStore(CalendarStore *store);
    void setProbes(PermissionProbes probes) { m_probes = std::move(probes); }

    // Coming into view loads the calendars when access exists and reads the reminders access;
    // every activation of the application while shown reads the reminders access again.
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    bool authorized() const;
    // No access, and the backend says it was refused (not merely never asked).
    bool accessDenied() const;
    bool hasCalendars() const;
    bool showingAllCalendars() const;
    CalendarChoicesModel *calendars() { return &m_calendars; }
    QString remindersState() const { return PermissionProbes::name(m_remindersState); }
    // Where calendars and reminders live, with the home folder written "~".
    static QString calendarsFolder();
    static QString remindersFolder();

    Q_INVOKABLE void toggleCalendar(const QString &id);
    Q_INVOKABLE void showAllCalendars();
    Q_INVOKABLE void requestCalendarAccess();
    // Opens the calendars folder (made first, so that there is a place to put files).
    Q_INVOKABLE void openCalendarSettings();
    Q_INVOKABLE void requestReminders();
    Q_INVOKABLE void openRemindersSettings();
    Q_INVOKABLE void refreshReminders();

    // The calendar addresses subscribed to ("calendarSubscriptions"), in the order added.
    QStringList subscriptions() const;
    QString subscriptionError() const { return m_subscriptionError; }
    // Adds an https address (plain http only on this computer's loopback); false, and a reason
    // in subscriptionError, when it is not one. The calendars are fetched at once.
    Q_INVOKABLE bool addSubscription(const QString &address);
    Q_INVOKABLE void removeSubscription(const QString &address);

Q_SIGNALS:
    void subscriptionsChanged();
    void storeChanged();
    void shownChanged();
    void calendarStateChanged();
    void remindersStateChanged();

private:
    void setRemindersState(PermissionState state);

    QPointer<CalendarStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    PermissionProbes m_probes;
    bool m_shown = false;
    PermissionState m_remindersState = PermissionState::notDetermined;
    CalendarChoicesModel m_calendars;
    QString m_subscriptionError;
};
