#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The window in front as the X11 window manager publishes it on the root window
// (_NET_ACTIVE_WINDOW), with the class its application gives it (WM_CLASS). Other
// applications' names are known only this way; under Wayland, or without a window manager
// that publishes the active window, there is nothing to ask.
namespace FrontWindowX11 {

struct Window {
    std::uint32_t id = 0;
    QString applicationClass; // the class part of WM_CLASS, else its instance part; may be empty
};

// None without an X display, without the property, or when no window is active. An empty
// `display` means $DISPLAY.
[[nodiscard]] std::optional<Window> query(const QByteArray &display = {});

} // namespace FrontWindowX11
