#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One occurrence of a timed calendar event. `id` is the event's identifier (or its start in
// seconds since 1970); an occurrence of a repeating event carries "#" and its start in whole
// seconds since 1970 after it. `service` is present exactly when `meetingURL` is.
struct CalEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    std::optional<QUrl> meetingURL{};
    std::optional<QString> service{};
    QStringList attendees{}; // at most 20, the other participants
    std::optional<QString> location{};

    // A meeting in the room: no call link.
    [[nodiscard]] bool isInPerson() const { return !meetingURL.has_value(); }

    friend bool operator==(const CalEvent &, const CalEvent &) = default;
};
