#pragma once

#include "Core/services/CalInfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Where the calendar store reads calendars and events from. The Linux layer reads iCalendar
// sources; tests may hand in a twin.
class CalendarBackend : public QObject
{
    Q_OBJECT

public:
    enum class Access {
        notDetermined,
        fullAccess,
        denied, // also restricted or write-only
    };

    struct Participant {
        QString name; // as written, may be empty
        QString url; // "mailto:…" or any other address text
        bool isCurrentUser = false;
    };

    // What all occurrences of one event share; handed out once per event.
    struct Details {
        std::optional<QString> identifier; // none when the source gives the event none
        std::optional<QString> title;
        std::optional<QString> notes;
        std::optional<QString> location;
        std::optional<QString> url; // the event's own URL field, as text
        bool hasRecurrenceRules = false;
        bool hasParticipants = false;
        QList<Participant> participants;
    };

    struct Occurrence {
        std::shared_ptr<const Details> details;
        QDateTime start; // invalid when the event has none
        QDateTime end;
        bool isAllDay = false;
    };

    using QObject::QObject;
    ~CalendarBackend() override = default;

    [[nodiscard]] virtual Access access() const = 0;
    // Asks for full access; `answer` runs later on this thread with whether it was granted.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    struct Calendar {
        CalInfo info;
        QList<Occurrence> occurrences; // those that overlap the window asked for
        bool cut = false; // it held more than its share: only what fitted is here
    };

    // Every event calendar, in the backend's own order, each with its occurrences that overlap
    // [from, to), also in the backend's order.
    [[nodiscard]] virtual QList<Calendar> load(const QDateTime &from, const QDateTime &to) = 0;
    // The same load, off this thread where the backend can: `done` runs later on this thread
    // (or at once, for a backend that loads at once). This one loads at once.
    virtual void loadInBackground(
        const QDateTime &from, const QDateTime &to, const std::function<void(QList<Calendar>)> &done)
    {
        done(load(from, to));
    }

    // Shows the user where calendars are kept (or their access settings).
    virtual void openSettings() = 0;

Q_SIGNALS:
    // The calendars or their events may have changed.
    void changed();
};
