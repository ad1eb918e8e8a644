/*
 * Waits for a window's first swapped frame. componentComplete() covers a window that is already
 * there, itemChange() one that comes later.
 */
#include "ui/theme/FirstFrame.h"

#include <QQuickWindow>

FirstFrame::FirstFrame(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void FirstFrame::componentComplete()
{
    QQuickItem::componentComplete();
    if (window())
        watch(window());
}

void FirstFrame::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && isComponentComplete())
        watch(value.window);
}

void FirstFrame::watch(QQuickWindow *window)
{
    // The connection tests true while it is live, so a second call adds no other.
    if (m_drawn || m_swap)
        return;
    // The swap may be told on the render thread: the signal comes here queued, after the frame.
    m_swap = connect(
        window,
        &QQuickWindow::frameSwapped,
        this,
        [this] {
            // Several swaps may be queued before the first is handled.
            if (m_drawn)
                return;
            m_drawn = true;
            disconnect(m_swap);
            Q_EMIT drawn();
        },
        Qt::QueuedConnection);
    // An idle window might not draw by itself.
    window->update();
}
