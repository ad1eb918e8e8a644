#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Moves a Flickable the way a page's wheel, keys and scroll bar do: within its extent, margins
// included, and to a list's first or last row exactly. A ListView whose rows differ in height
// only estimates the extent of the rows it has not made, so its ends are reached through its
// own positioning rather than through the estimate.
class PageScroll : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Extent {
        qreal top = 0;
        qreal bottom = 0; // the contentY that shows the end
    };

    explicit PageScroll(QObject *parent = nullptr);

    [[nodiscard]] static Extent extent(const QObject *flickable);
    // Down by `pixels` (up when negative), held within the extent.
    Q_INVOKABLE static void by(QObject *flickable, qreal pixels);
    // Down by `pages` views, less a little so that a line stays in sight.
    Q_INVOKABLE static void byPages(QObject *flickable, qreal pages);
    Q_INVOKABLE static void toStart(QObject *flickable);
    Q_INVOKABLE static void toEnd(QObject *flickable);
    // To a share of the way from the top (0) to the end (1), as the scroll bar's knob is dragged.
    Q_INVOKABLE static void toProgress(QObject *flickable, qreal progress);
};
