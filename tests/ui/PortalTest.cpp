/*
 * Runs ColorSchemePortal against a D-Bus daemon started for the test, with a fake settings object
 * on one connection and the portal under test on another. startBus() comes first, since
 * servePortal() and connect() need its address, and the fake has to serve before the client is
 * made. Later changes travel as signals from sendChange(). TearDown() drops the connections by
 * name before it stops the daemon. The last test needs no bus and checks how a value is unwrapped
 * and judged.
 */
#include "platform/portal/ColorSchemePortal.h"

#include "Core/base/Defaults.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"
#include "ui/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

// The settings interface of the desktop portal, as the portal serves it.
class FakePortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // What Read() answers; sendChange() carries a value of its own and leaves this one as it is.
    uint scheme = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        // Read() wraps the value in one variant more.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

class PortalTest : public NorvaneTest
{
protected:
    void TearDown() override
    {
        // Qt keeps a named connection until it is disconnected, and connectToBus() under a known
        // name returns the old one. The next test uses "client" again with another daemon's
        // address, so the names must go here.
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
        NorvaneTest::TearDown();
    }

    // A bus of the test's own; empty when dbus-daemon is missing.
    QString startBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return {};
        // --nofork keeps the daemon in this very process, so that terminate() reaches it;
        // --print-address writes the address to the output read below.
        m_daemon.start(daemon,
            {QStringLiteral("--session"),
                QStringLiteral("--nofork"),
                QStringLiteral("--print-address"),
                QStringLiteral("--address=unix:path=") + tempPath(QStringLiteral("bus"))});
        // A daemon that does not start, or prints nothing, within five seconds gives an empty
        // address too, and the tests skip.
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return {};
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    QDBusConnection connect(const QString &address, const QString &name)
    {
        // Noted before connecting, so that TearDown() also drops a connection that failed. A name
        // must be new within the test, or the connection already under it comes back.
        m_connections.append(name);
        return QDBusConnection::connectToBus(address, name);
    }

    bool servePortal(const QString &address, uint scheme)
    {
        m_portal.scheme = scheme;
        QDBusConnection bus = connect(address, QStringLiteral("portal"));
        return bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
            && bus.registerObject(kPath, &m_portal, QDBusConnection::ExportAllSlots);
    }

    // Void because ASSERT_TRUE returns without a value. The scheme is wrapped in one variant here,
    // against two in the answer of Read().
    static void sendChange(QDBusConnection &from, const QString &key, uint scheme)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath,
            QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(scheme));
        ASSERT_TRUE(from.send(signal));
    }

    QProcess m_daemon;
    QStringList m_connections;
    FakePortalSettings m_portal;
};

TEST_F(PortalTest, ReadsAndFollowsTheDesktopColourScheme)
{
    const QString address = startBus();
    if (address.isEmpty())
        NORVANE_SKIP_WITHOUT("dbus-daemon is not available");
    ASSERT_TRUE(servePortal(address, 1));
    QDBusConnection server(QStringLiteral("portal"));

    ColorSchemePortal portal(connect(address, QStringLiteral("client")));
    ASSERT_TRUE(waitUntil([&] { return portal.settled(); }));
    EXPECT_TRUE(portal.prefersDark());

    ThemeManager theme(Defaults::shared());
    theme.setColorSchemeSource(&portal);
    EXPECT_TRUE(theme.isDark());

    sendChange(server, QStringLiteral("color-scheme"), 2);
    EXPECT_TRUE(waitUntil([&] { return !portal.prefersDark(); }));
    EXPECT_FALSE(theme.isDark());

    // Another peer cannot change the scheme by sending the portal's signal itself, and other
    // keys of the namespace leave it alone.
    sendChange(server, QStringLiteral("color-scheme"), 1);
    // Back to dark first: a 2 taken from either signal below would then show as a change to light.
    ASSERT_TRUE(waitUntil([&] { return portal.prefersDark(); }));
    QSignalSpy changes(&portal, &ColorSchemeSource::prefersDarkChanged);
    QDBusConnection stranger = connect(address, QStringLiteral("stranger"));
    sendChange(stranger, QStringLiteral("color-scheme"), 2);
    sendChange(server, QStringLiteral("contrast"), 2);
    // Round trips on both senders and then on the client: by their answers the signals have
    // been routed and read.
    const QDBusMessage getId = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetId"));
    stranger.call(getId);
    server.call(getId);
    QDBusConnection(QStringLiteral("client")).call(getId);
    // Signals reach the portal's slots through this thread's event loop, so without this pass the
    // checks below could hold merely because nothing had been delivered.
    QCoreApplication::processEvents();
    EXPECT_TRUE(portal.prefersDark());
    EXPECT_EQ(changes.count(), 0);
}

// Without an answer the portal must still settle, and on light: first on a bus where nobody owns
// the portal's name, then with no bus to reach.
TEST_F(PortalTest, WithoutAPortalTheSchemeIsLight)
{
    const QString address = startBus();
    if (address.isEmpty())
        NORVANE_SKIP_WITHOUT("dbus-daemon is not available");
    ColorSchemePortal portal(connect(address, QStringLiteral("client")));
    ASSERT_TRUE(waitUntil([&] { return portal.settled(); }));
    EXPECT_FALSE(portal.prefersDark());

    // The test process's own session bus leads nowhere.
    ColorSchemePortal offline(QDBusConnection::sessionBus());
    EXPECT_TRUE(waitUntil([&] { return offline.settled(); }));
    EXPECT_FALSE(offline.prefersDark());
}

// One variant is the form of the signal, two that of Read(). 0, 2, a string and an invalid
// QVariant count as not dark, so the fake's answer to an unknown key would mean light.
TEST(ColorSchemePortalTest, OnlyOneMeansDark)
{
    EXPECT_TRUE(ColorSchemePortal::isDark(QVariant::fromValue(QDBusVariant(uint(1)))));
    EXPECT_TRUE(
        ColorSchemePortal::isDark(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1)))))));
    EXPECT_FALSE(ColorSchemePortal::isDark(QVariant::fromValue(QDBusVariant(uint(0)))));
    EXPECT_FALSE(ColorSchemePortal::isDark(QVariant::fromValue(QDBusVariant(uint(2)))));
    EXPECT_FALSE(ColorSchemePortal::isDark(QVariant::fromValue(QDBusVariant(QString()))));
    EXPECT_FALSE(ColorSchemePortal::isDark(QVariant()));
}

} // namespace

#include "PortalTest.moc"
