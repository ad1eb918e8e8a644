#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// An upcoming calendar event as the reminders see it.
struct PreCallEvent {
    QString id; // the occurrence identifier
    QString title;
    QDateTime start;
    QString meetingURL; // the call link, absolute; empty when the event has none
    QString service; // the name of the call's service; present with the link

    friend bool operator==(const PreCallEvent &, const PreCallEvent &) = default;
};

// The calendar's upcoming events and the recorder's reminder setting. `changed` fires after
// every change of either; the reminders are planned again each time.
class PreCallEventSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<PreCallEvent> events() const = 0; // sorted by start
    virtual bool preCallReminder() const = 0;

Q_SIGNALS:
    void changed();
};
