#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Fixture data the note views' screenshots show: a note with every styled element, a kept
// history and a short recording, written into the screenshot program's private home.
class NotesFixtures : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr auto meetingID = "2026-03-14_09-00-00";

    Q_INVOKABLE static QString styledNote();
    Q_INVOKABLE static QString meeting() { return QString::fromLatin1(meetingID); }
    // Writes three versions of the meeting's "notes.md" (once).
    static void writeHistory();
    // A two-second WAV file with a varying level; made on first use.
    Q_INVOKABLE static QString audioPath();

    static NotesFixtures *create(QQmlEngine *, QJSEngine *) { return new NotesFixtures; }
};
