#pragma once

class QWindow;

namespace WindowForward {

// Shows, raises and activates a window as it is: a minimised one comes back to the state it had,
// a maximised one stays maximised (QWindow::show() would make it normal again).
void bring(QWindow &window);

} // namespace WindowForward
