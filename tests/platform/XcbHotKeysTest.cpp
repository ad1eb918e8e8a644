/*
 * Runs XcbHotKeys against a private X server and drives it with key presses from xdotool, while a
 * second X client holds the focus as another application would. SetUp must go in order: server,
 * display name, window, focus. A press passes through the server before a callback counts it, so
 * tests wait for a count instead of reading it straight away. The last test needs no server and
 * covers a Wayland session, where nothing is registered.
 */
#include "platform/hotkeys/XcbHotKeys.h"
#include <QTest>

#include "Core/base/Log.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// A display of its own with another application's window holding the keyboard focus.
class XcbHotKeysTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        for (const char *tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                NORVANE_SKIP_WITHOUT(tool << " is not installed");
            }
        }
        // The server picks a free display and says which on its standard output once it accepts
        // connections: a number of our choosing could be another program's server, up or going.
        m_xvfb = start(u"Xvfb"_qs,
            {u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, u"800x600x24"_qs, u"-nolisten"_qs, u"tcp"_qs});
        // Waiting also ends when the server exits, so a failed start is reported by the empty
        // number below without sitting out the full minute. A printed line of 3 gives the display
        // :3.
        ASSERT_TRUE(waitUntil([&] { return m_xvfb->canReadLine() || m_xvfb->state() == QProcess::NotRunning; }, 60s));
        const QByteArray number = m_xvfb->readLine().trimmed();
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start: " << m_xvfb->readAllStandardError().toStdString();
        m_display = u':' + QString::fromLatin1(number);
        // Another application's window, mapped and holding the keyboard focus.
        m_otherApp = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_otherApp));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_otherApp)).data;
        const xcb_window_t window = xcb_generate_id(m_otherApp);
        const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(m_otherApp,
            XCB_COPY_FROM_PARENT,
            window,
            screen->root,
            10,
            10,
            300,
            200,
            0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual,
            XCB_CW_EVENT_MASK,
            &events);
        xcb_map_window(m_otherApp, window);
        xcb_flush(m_otherApp);
        // Mapping is asynchronous, and the X server rejects a focus request for a window that is
        // not viewable, so the map state is polled before the focus is asked for.
        ASSERT_TRUE(waitUntil(
            [&] {
                xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(m_otherApp,
                    xcb_get_window_attributes(m_otherApp, window),
                    nullptr);
                const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
                return viewable;
            },
            10s));
        xcb_set_input_focus(m_otherApp, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_otherApp);
        s_lines.clear();
        Log::setSinkForTests([](Log::Area area, const QString &text) { s_lines.append(Log::prefix(area) + text); });
    }

    // Googletest calls TearDown even after a failed or skipped SetUp, so the connection and the
    // process may be missing here.
    void TearDown() override
    {
        Log::setSinkForTests({});
        if (m_otherApp)
            xcb_disconnect(m_otherApp);
        // Terminated, not killed: the server removes its socket and lock for the next one.
        for (auto *process : {m_xvfb.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
            }
        }
        NorvaneTest::TearDown();
    }

    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments) const
    {
        auto process = std::make_unique<QProcess>();
        // DISPLAY is changed in the child's environment alone. The server itself is started while
        // m_display is still empty, so it inherits the environment unchanged.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!m_display.isEmpty())
            environment.insert(u"DISPLAY"_qs, m_display);
        process->setProcessEnvironment(environment);
        process->setProgram(program);
        process->setArguments(arguments);
        process->start();
        process->waitForStarted(5000);
        return process;
    }

    bool xdotool(const QStringList &arguments) const { return run(u"xdotool"_qs, arguments); }

    // Runs a tool on the test display to its end; whether it succeeded.
    bool run(const QString &tool, const QStringList &arguments) const
    {
        std::unique_ptr<QProcess> run = start(tool, arguments);
        bool done = false;
        QObject::connect(run.get(), &QProcess::finished, run.get(), [&done] { done = true; });
        // The state is checked beside the flag because a short-lived tool may have ended before
        // the signal was connected.
        if (!waitUntil([&] { return done || run->state() == QProcess::NotRunning; }, 10s))
            return false;
        return run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0;
    }

    // ASSERT_TRUE leaves press() alone, not the calling test: a failed key press is recorded, and
    // the test goes on to its next wait.
    void press(const char *keys) const { ASSERT_TRUE(xdotool({u"key"_qs, QString::fromLatin1(keys)})); }

    QString m_display;
    std::unique_ptr<QProcess> m_xvfb;
    xcb_connection_t *m_otherApp = nullptr;
    static inline QStringList s_lines;
};

} // namespace

TEST_F(XcbHotKeysTest, TheThreeKeysReachTheirActionsWhileAnotherWindowHasTheFocus)
{
    XcbHotKeys keys(m_display.toLocal8Bit());
    ASSERT_TRUE(keys.available());
    int record = 0;
    int mark = 0;
    int quickNote = 0;
    // The callbacks are given in the order R, M, N. The returned list names the shortcuts that
    // another client holds, so here it must be empty.
    EXPECT_EQ(keys.registerAll({[&] { ++record; }, [&] { ++mark; }, [&] { ++quickNote; }}), QStringList());

    press("ctrl+alt+super+n");
    ASSERT_TRUE(waitUntil([&] { return quickNote == 1; }, 5s));
    press("ctrl+alt+super+r");
    ASSERT_TRUE(waitUntil([&] { return record == 1; }, 5s));
    // With Caps Lock on the key still counts; without Super it does not.
    press("Caps_Lock");
    // An X key grab matches the exact modifier state, and Caps Lock adds one more modifier, so
    // without handling of its own the shortcut would be missed here. The next Caps_Lock press
    // switches it off again.
    press("ctrl+alt+super+m");
    ASSERT_TRUE(waitUntil([&] { return mark == 1; }, 5s));
    press("Caps_Lock");
    // A press that must do nothing gives no event to wait for, so a valid shortcut follows it.
    // Once quickNote reaches 2 the earlier press has had its turn, and mark still being 1 shows
    // that it was ignored.
    press("ctrl+alt+m");
    press("ctrl+alt+super+n");
    ASSERT_TRUE(waitUntil([&] { return quickNote == 2; }, 5s));
    EXPECT_EQ(mark, 1);
    EXPECT_EQ(record, 1);

    // Released keys reach nothing.
    keys.ungrabAll();
    press("ctrl+alt+super+n");
    // With the grabs gone no shortcut can mark the end, so a fixed pause gives a stray event time
    // to arrive.
    QTest::qWait(300);
    EXPECT_EQ(quickNote, 2);
}

TEST_F(XcbHotKeysTest, AKeyAnotherApplicationHoldsIsRefusedAndTheOthersWork)
{
    // The X server grants a key combination to one client at a time. This object takes M over its
    // own connection first, so the second one must report M as refused and still get R and N.
    XcbHotKeys other(m_display.toLocal8Bit());
    ASSERT_TRUE(other.grab({XcbHotKeys::keyM, u"Ctrl+Alt+Super+M"_qs, [] {}}));

    XcbHotKeys keys(m_display.toLocal8Bit());
    int record = 0;
    int quickNote = 0;
    EXPECT_EQ(keys.registerAll({[&] { ++record; }, [] {}, [&] { ++quickNote; }}), QStringList{u"Ctrl+Alt+Super+M"_qs});
    press("ctrl+alt+super+r");
    press("ctrl+alt+super+n");
    EXPECT_TRUE(waitUntil([&] { return record == 1 && quickNote == 1; }, 5s));
}

// Uses no fixture, so it does not depend on Xvfb. An empty return does not mean success here:
// available() is false, and the three refusals are found in the log in the order R, M, N.
TEST(XcbHotKeysWaylandTest, WithoutAnX11DisplayNothingIsRegisteredAndEachKeyIsLogged)
{
    QStringList lines;
    Log::setSinkForTests([&lines](Log::Area area, const QString &text) { lines.append(Log::prefix(area) + text); });
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    {
        // The inner scope ends this object while the Wayland setting and the log sink are still in
        // place. The sink refers to the local list, so it is cleared before that list goes away.
        XcbHotKeys keys;
        EXPECT_FALSE(keys.available());
        EXPECT_EQ(keys.registerAll({}), QStringList());
    }
    qputenv("XDG_SESSION_TYPE", session);
    Log::setSinkForTests({});
    EXPECT_EQ(lines,
        (QStringList{
            u"[Norvane] scorciatoia Ctrl+Alt+Super+R non registrata: la sessione non permette scorciatoie globali."_qs,
            u"[Norvane] scorciatoia Ctrl+Alt+Super+M non registrata: la sessione non permette scorciatoie globali."_qs,
            u"[Norvane] scorciatoia Ctrl+Alt+Super+N non registrata: la sessione non permette scorciatoie globali."_qs}));
}
