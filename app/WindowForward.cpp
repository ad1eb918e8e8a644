/*
 * Brings a window to the user by un-minimising, showing, raising and activating it, in that order.
 */
#include "app/WindowForward.h"

#include <QWindow>

namespace WindowForward {

void bring(QWindow &window)
{
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.setVisible(true);
    window.raise();
    window.requestActivate();
}

} // namespace WindowForward
