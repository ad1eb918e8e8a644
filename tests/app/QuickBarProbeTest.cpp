/*
 * Runs the quick-bar section of the moments probe against the real QuickNotePanel and checks both
 * the report it prints and the state it leaves behind. The fixture builds a store and a panel on a
 * manual clock, and its helper runs the probe to its end and returns the printed lines with the
 * exit code. The second test leaves the probe out and asks QuickPanelProbeApp directly which
 * application is in front, with the window manager's answer supplied by the test.
 */
#include "app/diagnostics/CommandLineModes.h"
#include "app/diagnostics/QuickPanelProbeApp.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "app/quicknote/QuickNotePanel.h"
#include "app/shell/LaunchOptions.h"
#include "tests/support/TestEnv.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

// The moments probe's quick-bar checks over the real panel, offscreen.
class QuickBarProbeTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
        // Taken before a probe can change the variable, so that TearDown has the original value to
        // put back.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        QGuiApplication::setApplicationDisplayName(u"Norvane"_qs);
        m_engine.addImportPath(u"qrc:/qt/qml"_qs);
        m_store.emplace();
        m_store->setClock([this] { return m_clock.now(); });
        m_panel.emplace(m_engine, QuickCapture::Services{.store = &*m_store, .clock = &m_clock});
    }

    void TearDown() override
    {
        // The panel was handed a pointer to the store, so it has to go first.
        m_panel.reset();
        m_store.reset();
        // The writing probes moved the library to a copy; the process would have ended there.
        qputenv("XDG_DATA_HOME", m_dataHome);
        // Reopened only once the variable is back, so that the shared index follows the restored
        // data folder.
        MeetingIndex::reopenShared();
        NorvaneTest::TearDown();
    }

    std::pair<QStringList, int> probe(QuickPanelProbe &panel, const QString &value)
    {
        QStringList lines;
        // Stays -1 if the probe never calls exit, so a missing exit cannot pass for status 0.
        int status = -1;
        CommandLineModes::Services services;
        services.store = &*m_store;
        services.panel = &panel;
        services.clock = &m_clock;
        services.panelWait = std::chrono::milliseconds(200);
        // One write may hold several lines; splitting them lets the tests compare line by line.
        services.out = ReportOutput([&lines](const QString &text) { lines.append(text.split(u'\n')); });
        services.exit = [&status](int code) { status = code; };
        CommandLineModes modes(services, LaunchOptions(QStringList{u"norvane"_qs}));
        bool done = false;
        // The coroutine reaches modes, value and done through this lambda's captures, so the
        // lambda must be a named local that outlives every suspension.
        auto await = [&]() -> QCoro::Task<> {
            QCoro::Task<> task = modes.momentsProbe(value);
            co_await task;
            done = true;
        };
        QCoro::Task<> awaiting = await();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has a
        // result.
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return {lines, status};
    }

    QByteArray m_dataHome;
    QQmlEngine m_engine;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    std::optional<MeetingStore> m_store;
    std::optional<QuickNotePanel> m_panel;
};

} // namespace

TEST_F(QuickBarProbeTest, ThePanelOpensReadyForTyping)
{
    // The application's main window is in front until the probe hides the application.
    QQuickWindow main;
    main.resize(400, 300);
    main.show();
    main.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &main; }));

    QuickPanelProbeApp panel(*m_panel);
    const auto [lines, status] = probe(panel, u"Memoria"_qs);
    EXPECT_EQ(status, 0);
    // The comparison covers only what follows the heading. Without the check, a missing heading
    // would give -1 and mid(0) would compare the whole report.
    const qsizetype heading = lines.indexOf(u"── la barra rapida ──"_qs);
    ASSERT_GE(heading, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(heading + 1),
        (QStringList{// Hidden, the application is not in front, and with no window manager to ask
                     // nobody else is known to be.
            u"app in primo piano PRIMA: ?"_qs,
            // Here a panel that takes the keys makes its application the active one.
            u"app in primo piano DOPO:  Norvane   ← deve NON essere Norvane"_qs,
            u"pannello visibile: true"_qs,
            u"pannello key (riceve i tasti): true"_qs,
            u"first responder è il campo: true"_qs}))
        << lines.join(u'\n').toStdString();
    // The probe hides the main window and closes the panel, and neither is shown again when it
    // ends.
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(m_panel->isOpen());
    EXPECT_FALSE(panel.panelVisible());
}

TEST_F(QuickBarProbeTest, TheWindowManagersActiveWindowNamesTheApplicationInFront)
{
    m_panel->show();
    ASSERT_TRUE(m_panel->window());
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == m_panel->window(); }));
    // X11 window ids have 32 bits while winId() is wider on 64-bit systems. Adding 1000 below only
    // makes an id that differs from ours.
    const auto ours = static_cast<std::uint32_t>(m_panel->window()->winId());
    const struct {
        const char *name;
        std::optional<FrontWindowX11::Window> front;
        QString expected;
    } cases[] = {
        {"our panel", FrontWindowX11::Window{ours, u"norvane"_qs}, u"Norvane"_qs},
        {"another application", FrontWindowX11::Window{ours + 1000, u"Gnome-terminal"_qs}, u"Gnome-terminal"_qs},
        {"a window without a class", FrontWindowX11::Window{ours + 1000, {}}, {}},
        // Nothing published: only our own focus is known.
        {"no window manager", std::nullopt, u"Norvane"_qs},
    };
    // For our own id the answer is the display name "Norvane", not the window's class "norvane".
    // Another id gives its class as it stands, and an empty class gives an empty name.
    for (const auto &c : cases) {
        const QuickPanelProbeApp panel(*m_panel, [&c] { return c.front; });
        EXPECT_EQ(panel.frontmostApplication(), c.expected) << c.name;
    }
    m_panel->close();
}
