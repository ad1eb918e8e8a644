#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Where a hover tip sits relative to its aligned position: centred tips keep 24 from the
// window's edges; tips above their host hang 8 above it (26 before they have been measured).
class QuickHelpGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qreal kEdgeMargin = 24;

    // windowWidth 0 or less means no window. Tips aligned leading or trailing never move.
    Q_INVOKABLE static qreal offsetX(bool leadingOrTrailing, qreal windowWidth, qreal hostCenterX, qreal tipWidth);
    Q_INVOKABLE static qreal offsetY(bool below, qreal tipHeight);
    [[nodiscard]] static qreal clampOffset(qreal windowWidth, qreal hostCenterX, qreal tipWidth);

    static QuickHelpGeometry *create(QQmlEngine *, QJSEngine *) { return new QuickHelpGeometry; }
};
