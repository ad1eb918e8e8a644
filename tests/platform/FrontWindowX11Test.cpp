#include "platform/desktop/FrontWindowX11.h"
#include "platform/desktop/CompositorX11.h"

#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// The bytes of a literal with its inner NULs, without the closing one.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// A display of the test's own; the test publishes the active window as a window manager does.
class FrontWindowX11Test : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        if (QStandardPaths::findExecutable(u"Xvfb"_qs).isEmpty()) {
            NORVANE_SKIP_WITHOUT("Xvfb is not installed");
        }
        // The server picks a free display and says which on its standard output.
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->setStandardErrorFile(QProcess::nullDevice());
        m_xvfb->start(u"Xvfb"_qs,
            {u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, u"640x480x24"_qs, u"-nolisten"_qs, u"tcp"_qs});
        ASSERT_TRUE(waitUntil([&] { return m_xvfb->canReadLine() || m_xvfb->state() == QProcess::NotRunning; }, 20s));
        const QByteArray number = m_xvfb->readLine().trimmed();
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
        m_display = u':' + QString::fromLatin1(number);
        m_connection = xcb_connect(display().constData(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
        ASSERT_NE(m_connection, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }

    void TearDown() override
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_xvfb && m_xvfb->state() != QProcess::NotRunning) {
            m_xvfb->terminate();
            if (!m_xvfb->waitForFinished(5000))
                m_xvfb->kill();
        }
        NorvaneTest::TearDown();
    }

    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // Another application's window with the given WM_CLASS bytes (none: no such property).
    xcb_window_t window(const std::optional<QByteArray> &wmClass) const
    {
        const xcb_window_t id = xcb_generate_id(m_connection);
        xcb_create_window(m_connection,
            XCB_COPY_FROM_PARENT,
            id,
            m_root,
            0,
            0,
            100,
            100,
            0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT,
            0,
            nullptr);
        if (wmClass) {
            xcb_change_property(m_connection,
                XCB_PROP_MODE_REPLACE,
                id,
                XCB_ATOM_WM_CLASS,
                XCB_ATOM_STRING,
                8,
                static_cast<std::uint32_t>(wmClass->size()),
                wmClass->constData());
        }
        return id;
    }

    void activate(xcb_window_t id) const
    {
        xcb_change_property(m_connection,
            XCB_PROP_MODE_REPLACE,
            m_root,
            atom("_NET_ACTIVE_WINDOW"),
            XCB_ATOM_WINDOW,
            32,
            1,
            &id);
        // A round trip: the server has it before anyone else asks.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    QByteArray display() const { return m_display.toLatin1(); }

    QString m_display;
    std::unique_ptr<QProcess> m_xvfb;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace

TEST_F(FrontWindowX11Test, NamesTheActiveWindowsApplicationByItsClass)
{
    // No window manager has said anything yet; nor is there a server behind a bad name.
    EXPECT_FALSE(FrontWindowX11::query(display()).has_value());
    EXPECT_FALSE(FrontWindowX11::query("no-such-display").has_value());

    const struct {
        const char *name;
        std::optional<QByteArray> wmClass;
        QString expected;
    } cases[] = {
        {"instance and class", bytes("gnome-terminal-server\0Gnome-terminal\0"), u"Gnome-terminal"_qs},
        {"instance only", bytes("xclock\0"), u"xclock"_qs},
        {"no class at all", std::nullopt, {}},
    };
    for (const auto &c : cases) {
        const xcb_window_t id = window(c.wmClass);
        activate(id);
        const std::optional<FrontWindowX11::Window> front = FrontWindowX11::query(display());
        ASSERT_TRUE(front.has_value()) << c.name;
        EXPECT_EQ(front->id, id) << c.name;
        EXPECT_EQ(front->applicationClass, c.expected) << c.name;
    }

    // No window active.
    activate(XCB_WINDOW_NONE);
    EXPECT_FALSE(FrontWindowX11::query(display()).has_value());
}

// A compositing manager is known by the selection it owns: none on a bare display, one while
// a client holds _NET_WM_CM_S0, none again once that client lets it go.
TEST_F(FrontWindowX11Test, ACompositorIsKnownByItsSelection)
{
    EXPECT_FALSE(CompositorX11::running(display()));
    const xcb_window_t manager = window(std::nullopt);
    xcb_set_selection_owner(m_connection, manager, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    EXPECT_TRUE(CompositorX11::running(display()));
    xcb_destroy_window(m_connection, manager);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    EXPECT_FALSE(CompositorX11::running(display()));
    // No display at all: nothing composites.
    EXPECT_FALSE(CompositorX11::running(":9999"));
}
