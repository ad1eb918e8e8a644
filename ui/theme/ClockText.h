#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Durations as clock labels: "4:05", "1:02:03".
class ClockText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Rounded to whole seconds, halves away from zero. A value that is not finite reads as 0;
    // a negative one keeps its sign in front of the clock of its size.
    Q_INVOKABLE static QString clockString(double seconds);

    static ClockText *create(QQmlEngine *, QJSEngine *) { return new ClockText; }
};
