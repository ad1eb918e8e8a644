#pragma once

#include <QDateTime>
#include <QString>

// A calendar event as the library sees it. `id` is the calendar's identifier (or the
// start in seconds since 1970); an occurrence of a repeating event carries "#" and its
// start in whole seconds since 1970 after the series identifier.
struct CalEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;

    friend bool operator==(const CalEvent &, const CalEvent &) = default;
};
