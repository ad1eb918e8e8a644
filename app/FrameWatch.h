#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QQuickWindow;

// Stamps every frame a window swaps with the time of the swap and with what the check answered
// on the main thread just before that frame was made: a frame is said to show something only
// when the state it was synchronised from held it. The benchmarks' probes read the window
// through it.
class FrameWatch : public QObject
{
public:
    struct Frame {
        qint64 swappedNs = 0; // on nowNs()'s clock
        int state = 0; // the check's answer, 0 without one
    };
    using Check = std::function<int()>;

    // `swapped` is called on the main thread for each frame, in order.
    FrameWatch(QQuickWindow &window, std::function<void(const Frame &)> swapped, QObject *parent = nullptr);

    // What the next frames are asked about; none: they show nothing (0).
    void setCheck(Check check) { m_check = std::move(check); }
    // A monotonic clock that every thread may read.
    [[nodiscard]] static qint64 nowNs();

private:
    Check m_check;
    std::function<void(const Frame &)> m_swapped;
    std::atomic<int> m_state{0}; // the main thread's answer for the frame it makes
    int m_synced = 0; // the render thread's copy, for the frame it draws
};
