/*
 * Follows a notice from LocalNotice::show to one of its two ends: a Notify call on the desktop's
 * D-Bus interface, or a line in the log when no bus or no Notices object is there. For the first,
 * startPrivateBus runs a dbus-daemon of its own, and a fake server on it records the calls.
 * Notices may come from other threads, so the tests wait on the main thread, where the fake server
 * also receives its calls. The fake server has Q_OBJECT in a source file, which is why the .moc
 * include must stay at the end.
 */
#include "Core/files/LocalNotice.h"

#include "Core/base/Log.h"
#include "platform/notifications/NoticesDBus.h"
#include "platform/notifications/NotificationsDBus.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <thread>

namespace {

// The arguments of one received Notify call, without the icon, which no test looks at.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

} // namespace

// Stands in for the desktop's notification server on the test's private bus.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<NotifyCall> calls;

public Q_SLOTS:
    // Qt matches an incoming D-Bus call to a slot by name and parameter types, so both must stay
    // as the notification interface defines them, including the unnamed icon argument.
    uint Notify(const QString &appName,
        uint replacesId,
        const QString &,
        const QString &summary,
        const QString &body,
        const QStringList &actions,
        const QVariantMap &hints,
        int timeout)
    {
        calls.append({appName, replacesId, summary, body, actions, hints, timeout});
        // The size after the append serves as the id, so the first notice gets 1 and the second 2.
        // Zero is not a valid id in this protocol.
        return uint(calls.size());
    }
};

namespace {

class LocalNoticeTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // As the application does: notices go out as desktop notifications.
        Notices::setShared(&m_notices);
        s_lines.clear();
        Log::setSinkForTests([](Log::Area area, const QString &text) {
            // A notice may be logged from a thread other than the one reading the lines, so the
            // list is touched under the mutex, here and in lines().
            QMutexLocker lock(&s_mutex);
            s_lines.append(Log::prefix(area) + text);
        });
    }
    void TearDown() override
    {
        // Undone from the outside in: first the address that notices use, then the fake server's
        // connection, and the daemon last, so the connection is closed while its bus still runs.
        NotificationsDBus::setBusAddressForTests(QString());
        if (m_serverConnected)
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
        Log::setSinkForTests({});
        Notices::setShared(nullptr);
        NorvaneTest::TearDown();
    }

    // Starts a bus of the test's own with the fake server on it; false when dbus-daemon is missing.
    bool startPrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return false;
        // The socket lies in the test's temporary folder, which keeps this bus apart from the
        // user's session bus.
        const QString address = QStringLiteral("unix:path=") + tempPath(QStringLiteral("bus"));
        m_daemon.start(daemon,
            {QStringLiteral("--session"),
                QStringLiteral("--nofork"),
                QStringLiteral("--print-address"),
                QStringLiteral("--address=") + address});
        // The daemon prints its address once it is listening, so waiting for output also waits
        // until the bus can be reached.
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return false;
        // The printed address is used rather than the requested one, since the daemon adds its own
        // guid to it.
        const QString printed = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QDBusConnection server = QDBusConnection::connectToBus(printed, QStringLiteral("fake-notification-server"));
        // Set before the checks below, so TearDown drops the named connection even if a
        // registration fails.
        m_serverConnected = true;
        if (!server.isConnected() || !server.registerService(QStringLiteral("org.freedesktop.Notifications"))
            || !server.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                &m_server,
                QDBusConnection::ExportAllSlots))
            return false;
        // Done last, so notices are sent to this bus only once the fake server has its name and
        // object on it.
        NotificationsDBus::setBusAddressForTests(printed);
        return true;
    }

    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

    NoticesDBus m_notices;
    QProcess m_daemon;
    bool m_serverConnected = false;
    FakeNotificationServer m_server;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

TEST_F(LocalNoticeTest, EachNoticeIsANewDesktopNotification)
{
    if (!startPrivateBus())
        NORVANE_SKIP_WITHOUT("dbus-daemon is not available");
    const QString title = QStringLiteral("Norvane · Modifica non salvata");
    // Both notices have the same title, so a sender that replaced or merged by title would not
    // reach two calls.
    LocalNotice::show(title, QStringLiteral("prima"));
    LocalNotice::show(title, QStringLiteral("seconda"));
    ASSERT_TRUE(waitUntil([this] { return m_server.calls.size() == 2; }));

    for (const NotifyCall &call : m_server.calls) {
        EXPECT_EQ(call.appName, QStringLiteral("Norvane"));
        EXPECT_EQ(call.replacesId, 0u); // never replaces an earlier notice
        EXPECT_EQ(call.summary, title);
        EXPECT_TRUE(call.actions.isEmpty());
        EXPECT_EQ(call.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
        // In the notification protocol, -1 leaves it to the server how long the notice stays.
        EXPECT_EQ(call.timeout, -1);
    }
    EXPECT_EQ(m_server.calls[0].body, QStringLiteral("prima"));
    EXPECT_EQ(m_server.calls[1].body, QStringLiteral("seconda"));
    // The log is a fallback, so a delivered notice must not appear there as well.
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(LocalNoticeTest, ANoticeFromAForeignThreadIsPostedByTheMainThread)
{
    if (!startPrivateBus())
        NORVANE_SKIP_WITHOUT("dbus-daemon is not available");
    std::thread worker([] { LocalNotice::show(QStringLiteral("titolo"), QStringLiteral("dal thread")); });
    // The thread has ended before the wait begins, so delivery cannot depend on it still running.
    worker.join();
    ASSERT_TRUE(waitUntil([this] { return m_server.calls.size() == 1; }));
    EXPECT_EQ(m_server.calls[0].body, QStringLiteral("dal thread"));
}

TEST_F(LocalNoticeTest, WithoutASessionBusTheNoticeIsLogged)
{
    // No address, no bus in the test's runtime folder, no display to autolaunch one.
    const QByteArray display = qgetenv("DISPLAY");
    // libdbus can use the X display to find or start a session bus, which would turn the expected
    // failure into a delivery.
    qunsetenv("DISPLAY");
    LocalNotice::show(QStringLiteral("Norvane · Appunto non salvato"), QStringLiteral("corpo"));
    std::thread worker([] { LocalNotice::show(QStringLiteral("altro"), QStringLiteral("dal thread")); });
    worker.join();
    EXPECT_TRUE(waitUntil([] { return lines().size() == 2; }));
    // Restored before the last comparison. The check above is an EXPECT, which does not leave the
    // test on failure, so this line is still reached.
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    EXPECT_EQ(lines(),
        QStringList({QStringLiteral("[Norvane] Norvane · Appunto non salvato: corpo"),
            QStringLiteral("[Norvane] altro: dal thread")}));
}

TEST_F(LocalNoticeTest, WithNoNoticesSetTheNoticeIsLogged)
{
    if (!startPrivateBus())
        NORVANE_SKIP_WITHOUT("dbus-daemon is not available");
    // The bus is up and reachable, so only the missing Notices object can send this notice to the
    // log.
    Notices::setShared(nullptr);
    LocalNotice::show(QStringLiteral("titolo"), QStringLiteral("corpo"));
    // Read without waiting: on this path the line is written before show returns.
    EXPECT_EQ(lines(), QStringList({QStringLiteral("[Norvane] titolo: corpo")}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_server.calls.isEmpty());
}

} // namespace

#include "LocalNoticeTest.moc"
