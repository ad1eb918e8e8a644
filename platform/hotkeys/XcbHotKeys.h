#pragma once

#include "platform/hotkeys/HotKeys.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

// The global shortcuts as passive key grabs on the X11 root window, over a connection of its
// own: the grabs hold while any other window has the focus. Keys are physical key codes (the
// same key with any layout). Under Wayland nothing can grab the keyboard for us, so nothing is
// registered there.
class XcbHotKeys final : public QObject, public HotKeys
{
    Q_OBJECT

public:
    // X11 key codes of the evdev keyboard (the kernel's code + 8) for R, M and N.
    static constexpr std::uint8_t keyR = 27;
    static constexpr std::uint8_t keyM = 58;
    static constexpr std::uint8_t keyN = 57;

    struct Key {
        std::uint8_t code = 0;
        QString label; // "Ctrl+Alt+Super+R"
        std::function<void()> action;
    };

    // `display`: empty for the session's own ($DISPLAY).
    explicit XcbHotKeys(const QByteArray &display = {}, QObject *parent = nullptr);
    ~XcbHotKeys() override;

    QStringList registerAll(Handlers handlers) override;

    // One shortcut; false when another client holds it (nothing of it stays grabbed).
    [[nodiscard]] bool grab(const Key &key);
    void ungrabAll();

    // Whether the session lets a client grab keys at all.
    [[nodiscard]] bool available() const { return m_connection != nullptr; }

private:
    void readEvents();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<Key> m_keys;
};
