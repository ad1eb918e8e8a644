/*
 * Asks the X server for the active window and its class over a connection opened and closed within
 * the call. Each step feeds the next: the display's screen gives the root window, the root's
 * property gives the window id, and that id gives the class. A failure up to the id yields
 * nullopt; a failure to read the class still yields the window, with an empty class.
 */
#include "platform/desktop/FrontWindowX11.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 1 means only if it exists: an unknown name gives XCB_ATOM_NONE and creates nothing on
    // the server.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// WM_CLASS holds two texts, each ended by a NUL: the instance, then the class.
QString applicationClass(const char *bytes, int length)
{
    const QByteArray value(bytes, length);
    // The bytes xterm, NUL, XTerm, NUL split into "xterm", "XTerm" and an empty part, so part 1 is
    // the class. value() gives an empty array where a part is lacking, so a lone instance name is
    // used instead.
    const QList<QByteArray> parts = value.split('\0');
    const QByteArray klass = parts.value(1);
    return QString::fromLocal8Bit(klass.isEmpty() ? parts.value(0) : klass);
}

} // namespace

std::optional<FrontWindowX11::Window> FrontWindowX11::query(const QByteArray &display)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> closing(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection))
        return std::nullopt;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return std::nullopt;

    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return std::nullopt;
    // The length counts 32-bit units, so 1 asks for a single window id, the 4 bytes checked below.
    const Reply<xcb_get_property_reply_t> front(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, screens.data->root, active, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!front || front->format != 32 || xcb_get_property_value_length(front.get()) < 4)
        return std::nullopt;
    Window window;
    std::memcpy(&window.id, xcb_get_property_value(front.get()), sizeof window.id);
    if (window.id == XCB_WINDOW_NONE)
        return std::nullopt;

    // A class is at most a few dozen bytes; 256 words is plenty.
    const Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, window.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        nullptr));
    if (wmClass && wmClass->format == 8) {
        window.applicationClass = applicationClass(static_cast<const char *>(xcb_get_property_value(wmClass.get())),
            xcb_get_property_value_length(wmClass.get()));
    }
    return window;
}
