#include "app/FrameWatch.h"

#include <QQuickWindow>

#include <chrono>

FrameWatch::FrameWatch(QQuickWindow &window, std::function<void(const Frame &)> swapped, QObject *parent)
    : QObject(parent)
    , m_swapped(std::move(swapped))
{
    // The main thread's state is asked after the animations advanced and before the frame is
    // synchronised from it; the render thread keeps the answer for the frame it draws from it
    // (with the threaded loop the next answer may come while this frame is drawn).
    connect(&window, &QQuickWindow::afterAnimating, this, [this] { m_state = m_check ? m_check() : 0; });
    connect(
        &window,
        &QQuickWindow::beforeSynchronizing,
        this,
        [this] { m_synced = m_state.load(); },
        Qt::DirectConnection);
    connect(
        &window,
        &QQuickWindow::frameSwapped,
        this,
        [this] {
            const Frame frame{nowNs(), m_synced};
            QMetaObject::invokeMethod(
                this,
                [this, frame] { m_swapped(frame); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

qint64 FrameWatch::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
