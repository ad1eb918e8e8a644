/*
 * Answers over a short-lived X connection of its own: it looks up the selection atom for the
 * display's screen, then asks who owns it. The second request needs the atom from the first, so
 * each waits for its reply. A failure on the way reads as no compositor.
 */
#include "platform/desktop/CompositorX11.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

bool CompositorX11::running(const QByteArray &display)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
    // xcb_connect never returns null, and a failed connection has to be disconnected as well.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> closing(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection))
        return false;
    QByteArray name("_NET_WM_CM_S");
    name.append(QByteArray::number(screen));
    // Only an atom that exists can be owned: none, no compositor.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
