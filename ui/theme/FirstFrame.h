#pragma once

#include <QMetaObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Tells once, on the main thread, that its window drew a frame with it in the scene. A page asks
// here for the work that must not hold its first frame (rereading the notes from disk): the page
// shows at once with what the store holds, and the work's row signals patch it afterwards.
class FirstFrame : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool drawnOnce READ drawnOnce NOTIFY drawn)

public:
    explicit FirstFrame(QQuickItem *parent = nullptr);

    [[nodiscard]] bool drawnOnce() const { return m_drawn; }

Q_SIGNALS:
    void drawn();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watch(QQuickWindow *window);

    QMetaObject::Connection m_swap;
    bool m_drawn = false;
};
