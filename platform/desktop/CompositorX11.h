#pragma once

#include <QByteArray>

// Whether a compositing manager runs on the X display: it owns the selection
// _NET_WM_CM_S<screen>. Without one, a window's transparent pixels are drawn black, so a
// window with rounded corners shows black corners.
namespace CompositorX11 {

// False without an X display or without an owner. An empty `display` means $DISPLAY.
[[nodiscard]] bool running(const QByteArray &display = {});

} // namespace CompositorX11
