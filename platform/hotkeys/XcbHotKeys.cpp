/*
 * Grabs key combinations on the X11 root window and runs the action stored with a key when its
 * press arrives. The constructor connects and ties the connection's socket to the Qt event loop;
 * grab() fills m_keys, which readEvents() compares presses with and ungrabAll() empties. If
 * connecting fails, m_connection stays null and the grabbing methods do nothing.
 */
#include "platform/hotkeys/XcbHotKeys.h"

#include "Core/base/Log.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// X compares a grab's modifiers exactly, so one shortcut takes four grabs, one for each entry of
// kLocks.
constexpr std::uint16_t kModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4; // Ctrl+Alt+Super
// Caps Lock and Num Lock (Mod2 on every common keymap) must not stop a shortcut.
constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

bool waylandOnly()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace

XcbHotKeys::XcbHotKeys(const QByteArray &display, QObject *parent)
    : QObject(parent)
{
    // A display named by the caller is tried even in a Wayland session.
    if (waylandOnly() && display.isEmpty())
        return;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // xcb_connect() returns an object even on failure, and it still has to be freed with
    // xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen the display name asks for: ":0.1" gives screenNumber 1, so one step.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XcbHotKeys::readEvents);
}

XcbHotKeys::~XcbHotKeys()
{
    // The notifier goes first because it watches the descriptor that xcb_disconnect() closes.
    m_notifier.reset();
    if (m_connection) {
        ungrabAll();
        xcb_disconnect(m_connection);
    }
}

bool XcbHotKeys::grab(const Key &key)
{
    if (!m_connection)
        return false;
    xcb_void_cookie_t cookies[std::size(kLocks)];
    // All four requests go out before the first check waits for the server, which saves round
    // trips.
    for (size_t i = 0; i < std::size(kLocks); ++i) {
        cookies[i] = xcb_grab_key_checked(m_connection,
            1,
            m_root,
            kModifiers | kLocks[i],
            key.code,
            XCB_GRAB_MODE_ASYNC,
            XCB_GRAB_MODE_ASYNC);
    }
    bool taken = false;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            taken = true; // BadAccess: another client grabs the combination
            std::free(error);
        }
    }
    if (taken) {
        // Some of the four grabs may have succeeded, so all are released; ungrabbing one that this
        // client does not hold has no effect.
        for (const std::uint16_t lock : kLocks)
            xcb_ungrab_key(m_connection, key.code, m_root, kModifiers | lock);
        xcb_flush(m_connection);
        return false;
    }
    m_keys.append(key);
    return true;
}

void XcbHotKeys::ungrabAll()
{
    if (!m_connection)
        return;
    for (const Key &key : std::as_const(m_keys)) {
        for (const std::uint16_t lock : kLocks)
            xcb_ungrab_key(m_connection, key.code, m_root, kModifiers | lock);
    }
    m_keys.clear();
    // xcb buffers requests; without the flush the keys could stay grabbed for a while.
    xcb_flush(m_connection);
}

QStringList XcbHotKeys::registerAll(Handlers handlers)
{
    const Key keys[] = {
        {keyR, QStringLiteral("Ctrl+Alt+Super+R"), std::move(handlers.record)},
        {keyM, QStringLiteral("Ctrl+Alt+Super+M"), std::move(handlers.mark)},
        {keyN, QStringLiteral("Ctrl+Alt+Super+N"), std::move(handlers.quickNote)},
    };
    if (!m_connection) {
        // No X11 display to grab on (a Wayland session): not taken by another app, just not possible.
        for (const Key &key : keys)
            Log::line(Log::Area::norvane,
                QStringLiteral("scorciatoia %1 non registrata: la sessione non permette scorciatoie globali.")
                    .arg(key.label));
        // An empty list here does not mean the keys work; available() tells the two cases apart.
        return {};
    }
    QStringList refused;
    for (const Key &key : keys) {
        if (!grab(key))
            refused.append(key.label);
    }
    return refused;
}

void XcbHotKeys::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit of response_type is a flag, not part of the event type.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // With Num Lock on, the state is kModifiers plus Mod2; clearing the lock bits makes it
            // equal kModifiers again.
            const std::uint16_t mods = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
            for (const Key &key : std::as_const(m_keys)) {
                // Each press runs its action on a later turn, outside the event reading.
                if (key.code == press->detail && mods == kModifiers && key.action)
                    QTimer::singleShot(0, this, key.action);
            }
        }
        std::free(event);
    }
    // A closed socket stays readable, so an enabled notifier would keep firing.
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false); // the display went away
}
