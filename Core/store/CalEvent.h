#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One occurrence of a timed calendar event. `id` is unique per occurrence: an occurrence of a
// repeating event carries "#" and its start in whole seconds since 1970 after the series id.
struct CalEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    std::optional<QUrl> meetingURL; // the call link; absent for a meeting in the room
    std::optional<QString> service; // the call service's name, present exactly with meetingURL
    QStringList attendees; // the other participants, at most 20
    std::optional<QString> location;

    bool isInPerson() const { return !meetingURL.has_value(); }

    friend bool operator==(const CalEvent &, const CalEvent &) = default;
};
