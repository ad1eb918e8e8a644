#pragma once

#include <QObject>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Where a window of its own that stands for a sheet of the main window goes: over the middle
// of the main window, pulled into the available area of the main window's screen, so that a
// window near an edge never puts its sheet's buttons off the screen.
class SheetPlacement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    Q_INVOKABLE static void centreOver(QWindow *sheet, QWindow *host);

    static SheetPlacement *create(QQmlEngine *, QJSEngine *) { return new SheetPlacement; }
};
