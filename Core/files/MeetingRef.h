#pragma once

#include <QDateTime>
#include <QString>

// The few fields of a meeting that the file-level helpers need; the store builds these
// from its meetings and maps results back by position.
struct MeetingRef {
    QString id; // the name of the meeting's folder
    QString title;
    QDateTime date;
    QString folder; // absolute path of the meeting's folder
    QString eventId; // calendar event, empty when none
};
