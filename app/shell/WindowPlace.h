#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class Defaults;
class QWindow;

// The main window's size, place and maximised state from one start to the next, in the user
// defaults: put back before the window first shows (a place no screen shows any more is left
// to the window manager), and written a moment after the user stops moving or resizing it, when
// it hides and when the application quits. While it is maximised the size it returns to is kept.
class WindowPlace : public QObject
{
    Q_OBJECT

public:
    static constexpr int quietMs = 800;

    WindowPlace(QWindow &window, Defaults &defaults, QObject *parent = nullptr);

    // Before the first show; false when nothing was kept (the window's own default size stands).
    bool restore();
    // What the window has now, written at once.
    void save();

private:
    void moved();
    [[nodiscard]] bool fillsScreen() const;
    void settle();

    QPointer<QWindow> m_window;
    Defaults &m_defaults;
    QTimer m_quiet;
    QRect m_normal; // the last size and place outside maximised and full screen
    bool m_maximised = false;
};
