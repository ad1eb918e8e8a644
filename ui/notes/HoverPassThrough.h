#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Lets hover pass an item that would keep it for itself. Qt Quick hands hover to the topmost
// item under the pointer and then to its ancestors only while no item has taken the event; a
// TextEdit takes every one, so a handler around the text (the note's row tracking) would lose
// the pointer over each line. The item's own HoverHandlers still see the pointer.
class HoverPassThrough : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit HoverPassThrough(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *item);

Q_SIGNALS:
    void targetChanged();

private:
    QPointer<QQuickItem> m_target;
};
