#include "Core/base/Defaults.h"
#include "tests/app/SettingsClickPoints.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <utility>

namespace {

using namespace std::chrono_literals;

// The desktop's status-item host as far as Qt needs one to export its tray icon: the
// watcher's name, its "a host is registered" property, and the items registered with it.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    QStringList registered;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service) { registered.append(service); }
    void RegisterStatusNotifierHost(const QString &) { }
};

// The desktop's notification server as far as the application uses it: it keeps the notices
// shown, replaced in place or taken away.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList summaries;
    QHash<uint, QString> shown; // id → summary, while on the desktop

public Q_SLOTS:
    QStringList GetCapabilities() { return {u"actions"_qs, u"body"_qs}; }
    uint Notify(const QString &,
        uint replaces,
        const QString &,
        const QString &summary,
        const QString &,
        const QStringList &,
        const QVariantMap &,
        int)
    {
        summaries.append(summary);
        const uint id = replaces != 0 && shown.contains(replaces) ? replaces : uint(summaries.size());
        shown.insert(id, summary);
        return id;
    }
    void CloseNotification(uint id) { shown.remove(id); }
    QString GetServerInformation(QString &vendor, QString &version, QString &spec)
    {
        vendor = u"test"_qs;
        version = u"1"_qs;
        spec = u"1.2"_qs;
        return u"test"_qs;
    }
};

// The desktop portal's settings as far as the application reads them: the colour scheme.
class PortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint colorScheme = 0; // 0 no preference, 1 dark, 2 light

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        const bool known = nameSpace == u"org.freedesktop.appearance" && key == u"color-scheme";
        // The value comes wrapped in one variant more, as the portal sends it.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(known ? colorScheme : 0u)));
    }
};

// One node of a dbusmenu layout: (ia{sv}av).
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    [[nodiscard]] QString label() const { return properties.value(u"label"_qs).toString(); }
    // A toggle's tick: 1 ticked, 0 not, -1 not a toggle.
    [[nodiscard]] int tick() const { return properties.value(u"toggle-state"_qs, -1).toInt(); }
    [[nodiscard]] bool enabled() const { return properties.value(u"enabled"_qs, true).toBool(); }
    [[nodiscard]] bool visible() const { return properties.value(u"visible"_qs, true).toBool(); }
};

void readNode(const QDBusArgument &argument, MenuNode &node)
{
    argument.beginStructure();
    argument >> node.id;
    argument >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuNode childNode;
        readNode(child.variant().value<QDBusArgument>(), childNode);
        node.children.append(childNode);
    }
    argument.endArray();
    argument.endStructure();
}

// The real application under Xvfb with openbox, on a session bus of its own.
class AppBinaryTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // These start as a returning user: the first-run guide would sit over the main window.
        (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
        for (const char *tool : {"Xvfb", "openbox", "dbus-daemon", "wmctrl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                NORVANE_SKIP_WITHOUT(tool << " is not installed");
            }
        }
        bus = start(u"dbus-daemon"_qs,
            {u"--config-file=/usr/share/dbus-1/session.conf"_qs, u"--nofork"_qs, u"--print-address=1"_qs});
        ASSERT_TRUE(waitUntil([&] { return bus->canReadLine(); }, 10s));
        busAddress = QString::fromUtf8(bus->readLine()).trimmed();
        xvfb = start(u"Xvfb"_qs,
            {u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, screen, u"-nolisten"_qs, u"tcp"_qs});
        ASSERT_TRUE(waitUntil([&] { return xvfb->canReadLine(); }, 10s));
        display = u':' + QString::fromUtf8(xvfb->readLine()).trimmed();
        // A window mapped before the window manager runs is never given the focus, and the
        // clamp waits for the first focused main window. One that exits early is started again.
        const QString openboxLog = tempPath(u"openbox-stderr.txt"_qs);
        int openboxStarts = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                if ((!openbox || openbox->state() == QProcess::NotRunning) && openboxStarts < 3) {
                    ++openboxStarts;
                    openbox = start(u"openbox"_qs, {}, openboxLog);
                }
                return windowManagerRuns();
            },
            60s))
            << "openbox did not start (" << openboxStarts << " starts): " << readFile(openboxLog).toStdString();
        QString why;
        pulse = PulseTestServer::address(&why);
        if (!pulse && !qEnvironmentVariableIsEmpty("CI"))
            FAIL() << why.toStdString();

        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(busAddress, u"watcher"_qs));
        ASSERT_TRUE(connection->isConnected());
        ASSERT_TRUE(connection->registerObject(u"/StatusNotifierWatcher"_qs,
            &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(connection->registerService(u"org.kde.StatusNotifierWatcher"_qs));
        ASSERT_TRUE(connection->registerObject(u"/org/freedesktop/Notifications"_qs,
            &notifications,
            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection->registerService(u"org.freedesktop.Notifications"_qs));
        ASSERT_TRUE(connection->registerObject(u"/org/freedesktop/portal/desktop"_qs,
            &portal,
            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection->registerService(u"org.freedesktop.portal.Desktop"_qs));
        qDBusRegisterMetaType<QVariantMap>();
    }
    void TearDown() override
    {
        for (auto *process : {second.get(), app.get(), openbox.get(), xvfb.get(), bus.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // A process the test's own programs started, not a child of it.
        if (adopted && ::kill(pid_t(*adopted), 0) == 0)
            ::kill(pid_t(*adopted), SIGKILL);
        if (connection)
            QDBusConnection::disconnectFromBus(u"watcher"_qs);
        NorvaneTest::TearDown();
    }

    bool windowManagerRuns() const
    {
        QProcess wmctrl;
        wmctrl.setProcessEnvironment(environment());
        wmctrl.start(u"wmctrl"_qs, {u"-m"_qs});
        return wmctrl.waitForFinished(5000) && wmctrl.exitStatus() == QProcess::NormalExit && wmctrl.exitCode() == 0
            && wmctrl.readAllStandardOutput().contains("Openbox");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_qs, display);
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, busAddress);
        env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        env.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=0"_qs);
        env.remove(u"WAYLAND_DISPLAY"_qs);
        if (pulse)
            env.insert(u"PULSE_SERVER"_qs, *pulse);
        if (!extraPath.isEmpty())
            env.insert(u"PATH"_qs, extraPath + u':' + env.value(u"PATH"_qs));
        return env;
    }
    std::unique_ptr<QProcess> start(
        const QString &program, const QStringList &arguments, const QString &errors = QProcess::nullDevice())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setStandardErrorFile(errors, QIODevice::Append);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << qPrintable(program);
        return process;
    }
    std::unique_ptr<QProcess> launch(const QStringList &arguments = {},
        const QString &program = QStringLiteral(NORVANE_BINARY))
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setStandardErrorFile(tempPath(u"norvane-stderr-%1.txt"_qs.arg(++m_launches)));
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // The windows the window manager lists: title → (width, height).
    QHash<QString, QSize> windows() const
    {
        QProcess wmctrl;
        wmctrl.setProcessEnvironment(environment());
        wmctrl.start(u"wmctrl"_qs, {u"-lG"_qs});
        wmctrl.waitForFinished(5000);
        QHash<QString, QSize> out;
        static const QRegularExpression line(uR"(^\S+\s+-?\d+\s+-?\d+\s+-?\d+\s+(\d+)\s+(\d+)\s+\S+\s+(.*)$)"_qs);
        for (const QString &text : QString::fromUtf8(wmctrl.readAllStandardOutput()).split(u'\n')) {
            const auto match = line.match(text);
            if (match.hasMatch())
                out.insert(match.captured(3), QSize(match.captured(1).toInt(), match.captured(2).toInt()));
        }
        return out;
    }
    bool windowShown() const { return windows().contains(u"Norvane"_qs); }

    // Each window the window manager lists, with its id as a number, its title and where it is.
    struct Listed {
        quint64 id = 0;
        QString title;
        QRect geometry;
    };
    QList<Listed> listed() const
    {
        QProcess wmctrl;
        wmctrl.setProcessEnvironment(environment());
        wmctrl.start(u"wmctrl"_qs, {u"-lG"_qs});
        wmctrl.waitForFinished(5000);
        QList<Listed> out;
        static const QRegularExpression line(uR"(^(\S+)\s+-?\d+\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+\S+\s+(.*)$)"_qs);
        for (const QString &text : QString::fromUtf8(wmctrl.readAllStandardOutput()).split(u'\n')) {
            const auto match = line.match(text);
            if (match.hasMatch())
                out.append({match.captured(1).toULongLong(nullptr, 16),
                    match.captured(6),
                    QRect(match.captured(2).toInt(),
                        match.captured(3).toInt(),
                        match.captured(4).toInt(),
                        match.captured(5).toInt())});
        }
        return out;
    }
    // The managed windows from the bottom of the stack to its top, as the window manager says.
    QList<quint64> stacking() const
    {
        QProcess xprop;
        xprop.setProcessEnvironment(environment());
        xprop.start(u"xprop"_qs, {u"-root"_qs, u"_NET_CLIENT_LIST_STACKING"_qs});
        xprop.waitForFinished(5000);
        const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
        QList<quint64> out;
        for (const QString &id : text.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            out.append(id.trimmed().toULongLong(nullptr, 16));
        return out;
    }

    // The main window as the window manager has it: its place and size, and whether maximised.
    struct Placed {
        QRect rect;
        bool maximised = false;
    };
    std::optional<Placed> mainWindow() const
    {
        QProcess wmctrl;
        wmctrl.setProcessEnvironment(environment());
        wmctrl.start(u"wmctrl"_qs, {u"-lG"_qs});
        wmctrl.waitForFinished(5000);
        static const QRegularExpression line(
            uR"(^(\S+)\s+-?\d+\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s+\S+\s+Norvane$)"_qs);
        for (const QString &text : QString::fromUtf8(wmctrl.readAllStandardOutput()).split(u'\n')) {
            const auto match = line.match(text);
            if (!match.hasMatch())
                continue;
            Placed placed;
            placed.rect = QRect(match.captured(2).toInt(),
                match.captured(3).toInt(),
                match.captured(4).toInt(),
                match.captured(5).toInt());
            QProcess xprop;
            xprop.setProcessEnvironment(environment());
            xprop.start(u"xprop"_qs, {u"-id"_qs, match.captured(1), u"_NET_WM_STATE"_qs});
            xprop.waitForFinished(5000);
            const QByteArray state = xprop.readAllStandardOutput();
            placed.maximised
                = state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
            return placed;
        }
        return std::nullopt;
    }
    bool wmctrl(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(u"wmctrl"_qs, arguments);
        return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // xdotool on the test's display; its standard output, trimmed, or none when it failed.
    std::optional<QString> xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(u"xdotool"_qs, arguments);
        if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // Today's scratch meeting on disk: its title and personal notes, once it exists.
    std::optional<std::pair<QString, QString>> scratchMeeting() const
    {
        const QDir root(dataHome() + u"/Norvane/Recordings"_qs);
        for (const QString &id : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QJsonObject meta = QJsonDocument::fromJson(readFile(root.filePath(id + u"/meta.json"_qs))).object();
            const QString title = meta.value(u"title"_qs).toString();
            if (title.startsWith(u"Appunti del "_qs))
                return std::pair{title, QString::fromUtf8(readFile(root.filePath(id + u"/mynotes.md"_qs)))};
        }
        return std::nullopt;
    }

    std::optional<MenuNode> menu() const
    {
        if (watcher.registered.isEmpty())
            return std::nullopt;
        QDBusMessage call = QDBusMessage::createMethodCall(watcher.registered.last(),
            u"/MenuBar"_qs,
            u"com.canonical.dbusmenu"_qs,
            u"GetLayout"_qs);
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = connection->call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return std::nullopt;
        MenuNode root;
        readNode(reply.arguments().at(1).value<QDBusArgument>(), root);
        return root;
    }
    QStringList labels() const
    {
        QStringList out;
        if (const auto root = menu())
            for (const MenuNode &node : root->children)
                if (node.visible())
                    out.append(node.properties.value(u"type"_qs).toString() == u"separator" ? u"—"_qs : node.label());
        return out;
    }
    // The node of the menu's row with this label.
    std::optional<MenuNode> row(const QString &label) const
    {
        if (const auto root = menu())
            for (const MenuNode &node : root->children)
                if (node.label() == label)
                    return node;
        return std::nullopt;
    }
    // The panel is about to show the menu, as a host says before it draws it.
    bool aboutToShow() const
    {
        if (watcher.registered.isEmpty())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(watcher.registered.last(),
            u"/MenuBar"_qs,
            u"com.canonical.dbusmenu"_qs,
            u"AboutToShow"_qs);
        call << 0;
        return connection->call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
    // A property of the status item, as the panel reads it.
    QVariant itemProperty(const QString &name) const
    {
        if (watcher.registered.isEmpty())
            return {};
        QDBusMessage call = QDBusMessage::createMethodCall(watcher.registered.last(),
            u"/StatusNotifierItem"_qs,
            u"org.freedesktop.DBus.Properties"_qs,
            u"Get"_qs);
        call << u"org.kde.StatusNotifierItem"_qs << name;
        const QDBusMessage reply = connection->call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    QString iconName() const { return itemProperty(u"IconName"_qs).toString(); }
    // The item's largest pixmap as the panel gets it: ARGB32 in network byte order.
    struct Pixmap {
        int width = 0;
        int height = 0;
        QByteArray argb;
    };
    Pixmap iconPixmap() const
    {
        const QVariant value = itemProperty(u"IconPixmap"_qs);
        Pixmap largest;
        if (!value.canConvert<QDBusArgument>())
            return largest;
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            Pixmap pixmap;
            argument.beginStructure();
            argument >> pixmap.width >> pixmap.height >> pixmap.argb;
            argument.endStructure();
            if (pixmap.width > largest.width && pixmap.argb.size() >= qsizetype(pixmap.width) * pixmap.height * 4)
                largest = pixmap;
        }
        argument.endArray();
        return largest;
    }

    bool click(const QString &label) const
    {
        const auto root = menu();
        if (!root)
            return false;
        for (const MenuNode &node : root->children) {
            if (node.label() != label)
                continue;
            QDBusMessage event = QDBusMessage::createMethodCall(watcher.registered.last(),
                u"/MenuBar"_qs,
                u"com.canonical.dbusmenu"_qs,
                u"Event"_qs);
            event << node.id << u"clicked"_qs << QVariant::fromValue(QDBusVariant(0)) << 0u;
            return connection->call(event, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        }
        return false;
    }

    std::unique_ptr<QProcess> bus;
    std::unique_ptr<QProcess> xvfb;
    std::unique_ptr<QProcess> openbox;
    std::unique_ptr<QProcess> app;
    std::unique_ptr<QProcess> second;
    std::unique_ptr<QDBusConnection> connection;
    StatusNotifierWatcher watcher;
    NotificationServer notifications;
    PortalSettings portal;
    QString busAddress;
    QString display;
    std::optional<QString> pulse; // none: the recording part is left out
    std::optional<qint64> adopted; // a process started for the test by the application itself
    QString extraPath; // a folder put first on the application's PATH
    QString screen = QStringLiteral("1024x600x24"); // Xvfb's one screen
    int m_launches = 0;
};

// A screen of 900 pixels, as many laptops have: a settings window centred over the main window
// fits on it whole.
class AppBinaryLaptopScreenTest : public AppBinaryTest
{
protected:
    AppBinaryLaptopScreenTest() { screen = QStringLiteral("1440x900x24"); }
};

TEST_F(AppBinaryTest, WindowTraySecondLaunchAndQuit)
{
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    // The first main window is pulled into the 1024 × 600 screen.
    ASSERT_TRUE(waitUntil([&] { return windows().value(u"Norvane"_qs).height() <= 600; }, 30s))
        << windows().value(u"Norvane"_qs).height();

    // The tray item is exported and its menu read over the bus.
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s))
        << qPrintable(labels().join(u'|'));
    const QStringList idle = labels();
    EXPECT_EQ(idle.first(), u"Apri Norvane");
    for (const QString &row : {u"Avvia registrazione"_qs,
             u"Appunto rapido"_qs,
             u"Registrazione automatica delle call"_qs,
             u"Avvia all'accensione del computer"_qs,
             u"Controlla aggiornamenti…"_qs,
             u"Esci"_qs})
        EXPECT_TRUE(idle.contains(row)) << qPrintable(row);
    EXPECT_FALSE(idle.contains(u"Ferma registrazione"_qs));

    // The login toggle writes the autostart entry in this session's config folder.
    ASSERT_TRUE(click(u"Avvia all'accensione del computer"_qs));
    const QString autostart = configHome() + u"/autostart/norvane.desktop"_qs;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(autostart); }, 10s));
    EXPECT_TRUE(readFile(autostart).contains("Exec=\"" NORVANE_BINARY "\""));

    // A recording started and stopped from the menu, with the real capture on the test's server.
    if (pulse) {
        ASSERT_TRUE(click(u"Avvia registrazione"_qs));
        ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Ferma registrazione"_qs); }, 30s));
        const QStringList recording = labels();
        EXPECT_TRUE(recording.contains(u"Segna questo momento"_qs));
        EXPECT_TRUE(recording.contains(u"Metti in pausa"_qs));
        EXPECT_TRUE(recording.contains(u"Registrazione in corso"_qs));
        ASSERT_TRUE(click(u"Ferma registrazione"_qs));
        ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Avvia registrazione"_qs); }, 60s));
    }

    // Closing the window leaves the process running with its tray item.
    QProcess close;
    close.setProcessEnvironment(environment());
    close.start(u"wmctrl"_qs, {u"-c"_qs, u"Norvane"_qs});
    close.waitForFinished(5000);
    ASSERT_TRUE(waitUntil([&] { return !windowShown(); }, 20s));
    EXPECT_EQ(app->state(), QProcess::Running);
    EXPECT_TRUE(labels().contains(u"Apri Norvane"_qs));

    // A second launch with the application's address hands it over and exits; the window returns.
    second = launch({u"norvane://open"_qs});
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 20s));
    EXPECT_EQ(app->state(), QProcess::Running);

    // Any other address is not acted on: closed again, the window stays closed.
    close.start(u"wmctrl"_qs, {u"-c"_qs, u"Norvane"_qs});
    close.waitForFinished(5000);
    ASSERT_TRUE(waitUntil([&] { return !windowShown(); }, 20s));
    second = launch({u"norvane://open/../../etc"_qs});
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(waitUntil([&] { return windowShown(); }, 2s));

    // "Apri Norvane" brings the window back.
    ASSERT_TRUE(click(u"Apri Norvane"_qs));
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 20s));

    // Quit from the menu ends the process normally.
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
}

// The login tick reads the autostart entry when the panel shows the menu, and a click sets what
// the tick asks for: it never undoes a change made elsewhere (the settings' switch writes the
// same entry).
TEST_F(AppBinaryTest, TheLoginTickShowsTheEntryAndAClickSetsWhatItAsks)
{
    const QString login = u"Avvia all'accensione del computer"_qs;
    const QString autostart = configHome() + u"/autostart/norvane.desktop"_qs;
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return row(login).has_value(); }, 60s)) << qPrintable(labels().join(u'|'));
    EXPECT_EQ(row(login)->tick(), 0);

    // Switched on elsewhere: the menu shows it ticked once the panel opens it.
    writeFile(autostart, readFile(QStringLiteral(NORVANE_SOURCE_DIR "/resources/norvane.desktop")));
    ASSERT_TRUE(aboutToShow());
    ASSERT_TRUE(waitUntil([&] { return row(login) && row(login)->tick() == 1; }, 10s));
    // A click turns it off, entry and tick alike.
    ASSERT_TRUE(click(login));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(autostart); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return row(login)->tick() == 0; }, 10s));
    // Switched on again elsewhere while the menu still shows it off: a click on the unticked
    // row asks for on, and on it stays.
    writeFile(autostart, readFile(QStringLiteral(NORVANE_SOURCE_DIR "/resources/norvane.desktop")));
    ASSERT_TRUE(click(login));
    ASSERT_TRUE(waitUntil([&] { return row(login)->tick() == 1; }, 10s));
    EXPECT_TRUE(QFile::exists(autostart));
    ASSERT_TRUE(click(login));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(autostart) && row(login)->tick() == 0; }, 10s));

    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
}

// A recording seen from the desktop on a dark desktop: the item shows a symbolic icon in every
// state, its pixmap drawn light; at the end of the call the window comes forward on the meeting;
// Quit in the middle of the next one leaves no notice of ours behind.
TEST_F(AppBinaryTest, ARecordingFromTheStatusItemOnADarkDesktop)
{
    if (!pulse)
        NORVANE_SKIP_WITHOUT("no PulseAudio server for the capture");
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    portal.colorScheme = 1;
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return iconName() == u"norvane-symbolic"; }, 10s)) << qPrintable(iconName());
    // Drawn in a light ink for the dark panel.
    const Pixmap idle = iconPixmap();
    ASSERT_GT(idle.width, 0);
    int inked = 0;
    int dark = 0;
    for (qsizetype at = 0; at + 3 < qsizetype(idle.width) * idle.height * 4; at += 4) {
        const auto *pixel = reinterpret_cast<const uchar *>(idle.argb.constData()) + at;
        if (pixel[0] < 128)
            continue;
        ++inked;
        dark += (pixel[1] + pixel[2] + pixel[3]) / 3 < 128 ? 1 : 0;
    }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(dark, 0) << "a dark glyph on a dark panel";

    // The window closed to the tray, as during a call.
    QProcess close;
    close.setProcessEnvironment(environment());
    close.start(u"wmctrl"_qs, {u"-c"_qs, u"Norvane"_qs});
    close.waitForFinished(5000);
    ASSERT_TRUE(waitUntil([&] { return !windowShown(); }, 20s));

    ASSERT_TRUE(click(u"Avvia registrazione"_qs));
    ASSERT_TRUE(waitUntil([&] { return iconName() == u"norvane-recording-symbolic"; }, 30s)) << qPrintable(iconName());
    ASSERT_TRUE(click(u"Metti in pausa"_qs));
    ASSERT_TRUE(waitUntil([&] { return iconName() == u"norvane-paused-symbolic"; }, 10s)) << qPrintable(iconName());
    ASSERT_TRUE(click(u"Riprendi la registrazione"_qs));
    ASSERT_TRUE(waitUntil([&] { return iconName() == u"norvane-recording-symbolic"; }, 10s));
    // The bookmark shows for a moment after a mark.
    ASSERT_TRUE(click(u"Segna questo momento"_qs));
    ASSERT_TRUE(waitUntil([&] { return iconName() == u"norvane-moment-symbolic"; }, 10s)) << qPrintable(iconName());
    ASSERT_TRUE(waitUntil([&] { return iconName() == u"norvane-recording-symbolic"; }, 10s));

    // At the end of the call the window comes forward, in front.
    ASSERT_TRUE(click(u"Ferma registrazione"_qs));
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 30s)) << "the window stayed hidden";
    ASSERT_TRUE(waitUntil(
        [&] {
            return xdotool({u"getactivewindow"_qs, u"getwindowname"_qs}) == u"Norvane";
        },
        20s))
        << qPrintable(xdotool({u"getactivewindow"_qs, u"getwindowname"_qs}).value_or(QString()));
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Avvia registrazione"_qs); }, 60s));

    // Quit in the middle of a recording: its notice goes with the application.
    ASSERT_TRUE(click(u"Avvia registrazione"_qs));
    const auto recordingShown = [&] {
        return std::any_of(notifications.shown.cbegin(), notifications.shown.cend(), [](const QString &summary) {
            return summary == u"Norvane · Registrazione in corso";
        });
    };
    ASSERT_TRUE(waitUntil(recordingShown, 30s)) << qPrintable(notifications.summaries.join(u'|'));
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(60000));
    // What the application asked of the server before it went, handed to our slots now.
    EXPECT_TRUE(waitUntil([&] { return !recordingShown(); }, 10s)) << "the recording's notice stayed on the desktop";
}

TEST_F(AppBinaryTest, TheQuickNoteKeyOpensThePanelThatSavesIntoTodaysScratchMeeting)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    // The tray answers once the start-up sequence, hot keys included, has run.
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    const QString title = u"Appunto rapido"_qs;
    auto panelShown = [&] { return windows().contains(title); };
    auto focused = [&] { return xdotool({u"getactivewindow"_qs, u"getwindowname"_qs}); };

    // The passive grab takes the key whichever window has the focus.
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+super+n"_qs}));
    ASSERT_TRUE(waitUntil(panelShown, 20s)) << "no quick-note panel";
    EXPECT_EQ(windows().value(title), QSize(640, 74));
    ASSERT_TRUE(waitUntil([&] { return focused() == title; }, 20s)) << qPrintable(focused().value_or(QString()));
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"Idea dal treno"_qs}));
    ASSERT_TRUE(xdotool({u"key"_qs, u"Return"_qs}));
    ASSERT_TRUE(waitUntil([&] { return !panelShown(); }, 20s)) << "Return left the panel open";
    // The meeting is made first, its notes written next.
    ASSERT_TRUE(waitUntil([&] { return scratchMeeting() && !scratchMeeting()->second.isEmpty(); }, 20s))
        << "no scratch note";
    const QString today = QLocale(QLocale::Italian).toString(QDate::currentDate(), u"d MMMM"_qs);
    EXPECT_EQ(scratchMeeting()->first, u"Appunti del "_qs + today);
    EXPECT_EQ(scratchMeeting()->second, u"Idea dal treno"_qs);

    // Escape closes without saving; the key again while it shows closes it too.
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+super+n"_qs}));
    ASSERT_TRUE(waitUntil([&] { return focused() == title; }, 20s)) << qPrintable(focused().value_or(QString()));
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"da buttare"_qs}));
    ASSERT_TRUE(xdotool({u"key"_qs, u"Escape"_qs}));
    ASSERT_TRUE(waitUntil([&] { return !panelShown(); }, 20s)) << "Escape left the panel open";
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+super+n"_qs}));
    ASSERT_TRUE(waitUntil(panelShown, 20s));
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+super+n"_qs}));
    ASSERT_TRUE(waitUntil([&] { return !panelShown(); }, 20s)) << "the key did not close the panel";
    EXPECT_EQ(scratchMeeting()->second, u"Idea dal treno"_qs);

    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitCode(), 0);
}

// Typed notes of a recording are on disk while it runs: a kill in the middle of the call
// loses none of them, and the next start finds them in the meeting.
TEST_F(AppBinaryTest, NotesTypedDuringARecordingSurviveAKill)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    if (!pulse)
        NORVANE_SKIP_WITHOUT("no PulseAudio server for the capture");
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    ASSERT_TRUE(click(u"Avvia registrazione"_qs));
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Ferma registrazione"_qs); }, 30s));

    // Two lines typed during the call, through the quick-note panel into the recording's notes.
    const QString title = u"Appunto rapido"_qs;
    auto focused = [&] { return xdotool({u"getactivewindow"_qs, u"getwindowname"_qs}); };
    for (const QString &line : {u"Chiamare il fornitore"_qs, u"Rivedere il budget"_qs}) {
        ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+alt+super+n"_qs}));
        ASSERT_TRUE(waitUntil([&] { return focused() == title; }, 20s)) << qPrintable(focused().value_or(QString()));
        ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, line}));
        ASSERT_TRUE(xdotool({u"key"_qs, u"Return"_qs}));
        ASSERT_TRUE(waitUntil([&] { return !windows().contains(title); }, 20s));
    }
    const QDir root(dataHome() + u"/Norvane/Recordings"_qs);
    auto session = [&]() -> QString {
        for (const QString &id : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString folder = root.filePath(id);
            if (QFile::exists(folder + u"/mic.wav"_qs) || QFile::exists(folder + u"/system.wav"_qs))
                return folder;
        }
        return {};
    };
    // Quick notes during a call carry their moment ("**0:00** · …"): the lines are what matters.
    auto holdsBoth = [](const QByteArray &notes) {
        return notes.contains("Chiamare il fornitore") && notes.contains("Rivedere il budget");
    };
    ASSERT_TRUE(
        waitUntil([&] { return !session().isEmpty() && holdsBoth(readFile(session() + u"/mynotes.md"_qs)); }, 20s))
        << "the notes were not written during the recording: " << readFile(session() + u"/mynotes.md"_qs).toStdString();
    const QString folder = session();
    const QByteArray expected = readFile(folder + u"/mynotes.md"_qs);

    app->kill();
    ASSERT_TRUE(app->waitForFinished(10000));
    EXPECT_EQ(readFile(folder + u"/mynotes.md"_qs), expected);

    // The next start keeps them: the interrupted meeting is listed with its notes.
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window after the kill";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    EXPECT_EQ(readFile(folder + u"/mynotes.md"_qs), expected);
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
}

// The note of an open meeting edited with another editor in the middle of typing: the page
// takes the edit in, and its next save keeps it instead of writing the old text over.
TEST_F(AppBinaryTest, AnEditMadeBesideTheOpenPageSurvivesItsNextSave)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    const QString id = u"2026-03-02_09-00-00"_qs;
    const QString folder = makeMeetingFolder(dataHome() + u"/Norvane/Recordings"_qs,
        id,
        {{u"meta.json"_qs, R"({"title":"Riunione con Anna"})"},
            {u"notes.md"_qs, "# Riunione con Anna\n\nIl budget resta quello di marzo.\n\nProssimi passi:\n"}});
    const QString notes = folder + u"/notes.md"_qs;
    // The window opens the meeting the launch option names, on its AI note.
    app = launch({u"-openNote"_qs, id});
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    const QSize size = windows().value(u"Norvane"_qs);
    const auto focused = [&] { return xdotool({u"getactivewindow"_qs, u"getwindowname"_qs}); };
    const auto clickAt = [&](QPoint at) {
        (void)xdotool({u"search"_qs, u"--name"_qs, u"^Norvane$"_qs, u"windowactivate"_qs});
        return waitUntil([&] { return focused() == u"Norvane"_qs; }, 20s)
            && xdotool({u"getactivewindow"_qs,
                u"mousemove"_qs,
                u"--window"_qs,
                u"%1"_qs,
                QString::number(at.x()),
                QString::number(at.y()),
                u"click"_qs,
                u"1"_qs});
    };
    // "Modifica" at the end of the note's controls, then the editor in the note's card. At the
    // window's first width both stand a row lower: the page's buttons go under its tabs, the
    // line about the note above its controls.
    const QPoint edit(size.width() - 73, 337);
    const QPoint editor(285 + (size.width() - 285) / 2, 493);
    ASSERT_TRUE(clickAt(edit));
    ASSERT_TRUE(clickAt(editor));
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+End"_qs}));
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u"Prima aggiunta."_qs}));
    ASSERT_TRUE(waitUntil([&] { return readFile(notes).contains("Prima aggiunta."); }, 20s))
        << "the typing did not reach the note: " << readFile(notes).toStdString();

    // Another editor writes the file as editors do: a new file renamed over the old one, a
    // paragraph away from the typing. The page may take it in before the next typing or in the
    // middle of it: either way the two merge with nothing cut.
    writeFile(notes + u".tmp"_qs,
        readFile(notes).replace("# Riunione con Anna\n", "# Riunione con Anna\n\nScritto altrove.\n"));
    ASSERT_TRUE(QFile::remove(notes));
    ASSERT_TRUE(QFile::rename(notes + u".tmp"_qs, notes));
    ASSERT_TRUE(clickAt(editor));
    ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+End"_qs}));
    ASSERT_TRUE(xdotool({u"type"_qs, u"--delay"_qs, u"30"_qs, u" Seconda aggiunta."_qs}));
    ASSERT_TRUE(waitUntil([&] { return readFile(notes).contains("Seconda aggiunta."); }, 20s))
        << "the second typing was not saved: " << readFile(notes).toStdString();
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
    const QByteArray kept = readFile(notes);
    EXPECT_TRUE(kept.contains("Scritto altrove.")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("Prima aggiunta.") && kept.contains("Seconda aggiunta.")) << kept.toStdString();
}

// The desktop entry as scripts/run installs it passes the desktop's own check, and the generic
// xdg-open of a session without a desktop environment hands a norvane:// address to the
// running application through it.
TEST_F(AppBinaryTest, TheDesktopEntryValidatesAndOpensTheApplicationThroughXdgOpen)
{
    for (const char *tool : {"desktop-file-validate", "xdg-open", "xdg-mime"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            NORVANE_SKIP_WITHOUT(tool << " is not installed");
        }
    }
    QProcessEnvironment bare = environment();
    for (const char *name : {"XDG_CURRENT_DESKTOP",
             "XDG_SESSION_DESKTOP",
             "DESKTOP_SESSION",
             "GNOME_DESKTOP_SESSION_ID",
             "KDE_FULL_SESSION",
             "KDE_SESSION_VERSION",
             "MATE_DESKTOP_SESSION_ID",
             "BROWSER"})
        bare.remove(QString::fromLatin1(name));
    auto run = [&](const QString &program, const QStringList &arguments, QString *output = nullptr) {
        QProcess tool;
        tool.setProcessEnvironment(bare);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
        const bool done = tool.waitForFinished(30000);
        if (output)
            *output = QString::fromUtf8(tool.readAll());
        return done && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };
    const QString script = QStringLiteral(NORVANE_SOURCE_DIR "/scripts/desktop-entry");
    const QString applications = dataHome() + u"/applications"_qs;
    ASSERT_TRUE(QDir().mkpath(applications));
    const QString entry = applications + u"/norvane.desktop"_qs;
    QString said;

    // A path with a reserved character is quoted and escaped; an ordinary one stands as it is.
    const QString odd = tempPath(u"odd.desktop"_qs);
    ASSERT_EQ(run(u"bash"_qs, {script, u"/opt/Nor vane/a\"b$c/norvane"_qs, odd}, &said), 0) << said.toStdString();
    EXPECT_TRUE(readFile(odd).contains("\nExec=\"/opt/Nor vane/a\\\\\"b\\\\$c/norvane\" %u\n"))
        << readFile(odd).toStdString();
    EXPECT_EQ(run(u"desktop-file-validate"_qs, {odd}, &said), 0) << said.toStdString();
    ASSERT_EQ(run(u"bash"_qs, {script, QStringLiteral(NORVANE_BINARY), entry}, &said), 0) << said.toStdString();
    EXPECT_TRUE(readFile(entry).contains("\nExec=" NORVANE_BINARY " %u\n")) << readFile(entry).toStdString();
    EXPECT_EQ(run(u"desktop-file-validate"_qs, {entry}, &said), 0) << said.toStdString();
    EXPECT_FALSE(said.contains(u"error"_qs)) << said.toStdString();
    ASSERT_EQ(run(u"xdg-mime"_qs, {u"default"_qs, u"norvane.desktop"_qs, u"x-scheme-handler/norvane"_qs}, &said), 0)
        << said.toStdString();

    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    QProcess close;
    close.setProcessEnvironment(environment());
    close.start(u"wmctrl"_qs, {u"-c"_qs, u"Norvane"_qs});
    close.waitForFinished(5000);
    ASSERT_TRUE(waitUntil([&] { return !windowShown(); }, 20s));

    // The launch xdg-open makes hands the address over and exits; the window comes back.
    EXPECT_EQ(run(u"xdg-open"_qs, {u"norvane://open"_qs}, &said), 0) << said.toStdString();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 30s)) << said.toStdString();
    EXPECT_EQ(app->state(), QProcess::Running);

    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
}

// A small calendar whose event with a call link repeats every second: the application stays
// free to answer a second launch, keeps its defaults small and announces the series once.
TEST_F(AppBinaryTest, ACallEverySecondNeitherBlocksNorFloods)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(30);
    const QByteArray when = start.toString(u"yyyyMMdd'T'HHmmss'Z'"_qs).toLatin1();
    writeFile(dataHome() + u"/Norvane/calendars/tick.ics"_qs,
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:tick\r\nDTSTART:" + when + "\r\nDTEND:" + when
            + "\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\nDESCRIPTION:https://meet.google.com/abc-defg-hij\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    app = launch();
    // The calendar loads beside the start-up, which may take its time under the sanitizers.
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";

    // The first answer, as a second launch waits for it (five seconds), ends the start-up. Until
    // the window's first frames are drawn (software GL, which a loaded machine slows to tens of
    // seconds) the main thread waits for the render thread, so the bound is generous.
    auto openCall = [] {
        QDBusMessage open = QDBusMessage::createMethodCall(u"org.norvane.Norvane"_qs,
            u"/org/norvane/Norvane"_qs,
            u"org.norvane.Norvane"_qs,
            u"Open"_qs);
        open << QString();
        return open;
    };
    ASSERT_TRUE(
        waitUntil([&] { return connection->call(openCall(), QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage; },
            180s));
    const QString defaults = configHome() + u"/Norvane/defaults.json"_qs;
    QElapsedTimer watched;
    watched.start();
    int handOffs = 0;
    qint64 slowest = 0;
    // A minute, asking for the window every ten seconds as a second launch does.
    waitUntil(
        [&] {
            if (watched.elapsed() / 10000 >= handOffs) {
                ++handOffs;
                QDBusMessage open = QDBusMessage::createMethodCall(u"org.norvane.Norvane"_qs,
                    u"/org/norvane/Norvane"_qs,
                    u"org.norvane.Norvane"_qs,
                    u"Open"_qs);
                open << QString();
                QElapsedTimer answer;
                answer.start();
                const QDBusMessage reply = connection->call(open, QDBus::Block, 2000);
                slowest = std::max(slowest, answer.elapsed());
                EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                    << "hand-off " << handOffs << " at " << watched.elapsed() << " ms";
            }
            EXPECT_LT(QFileInfo(defaults).size(), 64 * 1024);
            return watched.elapsed() > 60000;
        },
        70s);
    EXPECT_LT(slowest, 2000);
    EXPECT_GE(handOffs, 6);
    EXPECT_LE(notifications.summaries.count(u"Norvane · Sta per iniziare"_qs), 1)
        << qPrintable(notifications.summaries.join(u'|'));
    ASSERT_EQ(app->state(), QProcess::Running);
}

TEST_F(AppBinaryTest, ChoosingEnglishInTheSettingsAndRestartingStartsAnEnglishProcess)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    const qint64 firstPid = app->processId();

    // The settings window from its key, at the profile; then the appearance page's language.
    const QString settingsTitle = u"Impostazioni"_qs;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto main = xdotool({u"search"_qs, u"--name"_qs, u"^Norvane$"_qs});
            if (main && !windows().contains(settingsTitle)) {
                (void)xdotool({u"windowactivate"_qs, main->section(u'\n', 0, 0)});
                (void)xdotool({u"key"_qs, u"ctrl+comma"_qs});
            }
            return windows().contains(settingsTitle);
        },
        30s))
        << "no settings window";
    EXPECT_EQ(windows().value(settingsTitle), QSize(900, 660));
    // The window is listed before its name is set for every lookup: asked again until it is.
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil(
        [&] {
            settings = xdotool({u"search"_qs, u"--name"_qs, u"^Impostazioni$"_qs});
            return settings.has_value();
        },
        10s));
    const QString window = settings->section(u'\n', 0, 0);
    auto clickAt = [&](QPoint at) {
        return xdotool({u"mousemove"_qs,
                           u"--window"_qs,
                           window,
                           QString::number(at.x()),
                           QString::number(at.y()),
                           u"click"_qs,
                           u"1"_qs})
            .has_value();
    };
    const QString defaults = configHome() + u"/Norvane/defaults.json"_qs;
    auto storedLanguage
        = [&] { return QJsonDocument::fromJson(readFile(defaults)).object().value(u"appLanguage"_qs).toString(); };
    ASSERT_TRUE(clickAt(SettingsClickPoints::appearanceRow));
    ASSERT_TRUE(waitUntil(
        [&] {
            // The menu opens on a press that reaches the picker once the page is shown.
            (void)clickAt(SettingsClickPoints::languagePicker);
            (void)clickAt(SettingsClickPoints::englishChoice);
            return storedLanguage() == u"en";
        },
        30s))
        << "English was not chosen";

    // "Riavvia ora": the process quits normally and a new one takes the session's name.
    ASSERT_TRUE(waitUntil(
        [&] {
            (void)clickAt(SettingsClickPoints::restartNow);
            return app->state() == QProcess::NotRunning || app->waitForFinished(500);
        },
        30s))
        << "the process did not quit";
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    // Nor does Qt complain on the way out: a connection to nothing, a list cancelling a row.
    const QString said = QString::fromUtf8(readFile(tempPath(u"norvane-stderr-1.txt"_qs)));
    for (const char *complaint : {"QObject::connect", "DelegateModel::", "qrc:/"})
        EXPECT_FALSE(said.contains(QLatin1String(complaint))) << qPrintable(said);
    std::optional<uint> secondPid;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QDBusReply<uint> pid = connection->interface()->servicePid(u"org.norvane.Norvane"_qs);
            if (pid.isValid() && qint64(pid.value()) != firstPid)
                secondPid = pid.value();
            return secondPid.has_value();
        },
        60s))
        << "no new process owns the session's name";

    // Its tray menu speaks English.
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Open Norvane"_qs); }, 60s))
        << qPrintable(labels().join(u'|'));
    EXPECT_TRUE(labels().contains(u"Quit"_qs));
    ASSERT_TRUE(click(u"Quit"_qs));
    EXPECT_TRUE(
        waitUntil([&] { return !connection->interface()->isServiceRegistered(u"org.norvane.Norvane"_qs).value(); },
            30s));
}

// Ctrl+, from the main window, twice: one settings window, whole on the screen and centred over
// the main window, in front of it and active the first time as the second.
TEST_F(AppBinaryLaptopScreenTest, TheSettingsKeyOpensOneSettingsWindowOnScreenInFrontOfTheMainWindow)
{
    for (const char *tool : {"xdotool", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << tool << " is not installed";
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    const auto named = [&](const QString &title) {
        QList<Listed> out;
        for (const Listed &each : listed())
            if (each.title == title)
                out.append(each);
        return out;
    };
    const auto active = [&] { return xdotool({u"getactivewindow"_qs}).value_or(QString()).toULongLong(); };
    const QRect area(0, 0, 1440, 900);
    for (int press = 1; press <= 2; ++press) {
        const QList<Listed> main = named(u"Norvane"_qs);
        ASSERT_EQ(main.size(), 1);
        const QString mainId = QString::number(main.first().id);
        ASSERT_TRUE(waitUntil(
            [&] {
                (void)xdotool({u"windowactivate"_qs, u"--sync"_qs, mainId});
                return active() == main.first().id;
            },
            30s))
            << press;
        ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+comma"_qs}).has_value());
        QList<Listed> settings;
        const bool inFront = waitUntil(
            [&] {
                settings = named(u"Impostazioni"_qs);
                // A key pressed before the window took the focus is lost: pressed again while none shows.
                if (settings.isEmpty()) {
                    (void)xdotool({u"key"_qs, u"ctrl+comma"_qs});
                    return false;
                }
                const QList<quint64> stack = stacking();
                return active() == settings.first().id
                    && stack.indexOf(settings.first().id) > stack.indexOf(main.first().id);
            },
            30s);
        ASSERT_EQ(settings.size(), 1) << press;
        EXPECT_TRUE(inFront) << press << ": active " << active() << ", settings " << settings.first().id;
        const QRect placed = settings.first().geometry;
        EXPECT_EQ(placed.size(), QSize(900, 660));
        EXPECT_TRUE(area.contains(placed)) << press << ": " << placed.x() << ',' << placed.y();
        EXPECT_LE((placed.center() - main.first().geometry.center()).manhattanLength(), 4) << press;
    }
    ASSERT_EQ(app->state(), QProcess::Running);
}

// A new user: the guide shows over the main window and the news do not; five presses of Return
// take it to its end, which records the guide as done and the running version as seen, and the
// next start opens the main window alone.
TEST_F(AppBinaryTest, TheFirstStartShowsTheGuideThatFiveReturnsFinish)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    // A fresh home: no defaults at all, so neither the guide nor a version has been seen.
    const QString defaults = configHome() + u"/Norvane/defaults.json"_qs;
    Defaults::shared().remove(u"didCompleteOnboarding"_qs);
    QFile::remove(defaults);
    ASSERT_FALSE(QFile::exists(defaults));
    QProcess versionOf;
    versionOf.start(QStringLiteral(NORVANE_BINARY), {u"--version"_qs});
    ASSERT_TRUE(versionOf.waitForFinished(30000));
    const QString version = QString::fromUtf8(versionOf.readAllStandardOutput()).trimmed().section(u' ', 1);
    ASSERT_FALSE(version.isEmpty());
    auto stored = [&] { return QJsonDocument::fromJson(readFile(defaults)).object(); };
    auto visible = [&](const QString &title) {
        return xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u'^' + title + u'$'}).has_value();
    };
    const QString guide = u"Benvenuto in Norvane"_qs;
    const QString news = u"Cosa c'è di nuovo"_qs;

    app = launch();
    ASSERT_TRUE(waitUntil([&] { return visible(guide); }, 60s))
        << "no first-run guide; windows: " << QStringList(windows().keys()).join(u", "_qs).toStdString() << "\n"
        << readFile(tempPath(u"norvane-stderr-1.txt"_qs)).toStdString();
    EXPECT_TRUE(visible(u"Norvane"_qs));
    EXPECT_FALSE(visible(news));
    ASSERT_TRUE(xdotool(
        {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u'^' + guide + u'$', u"windowactivate"_qs, u"--sync"_qs}));
    ASSERT_TRUE(waitUntil([&] { return xdotool({u"getactivewindow"_qs, u"getwindowname"_qs}) == guide; }, 20s));
    // Four pages forward: the guide is still there, nothing recorded.
    ASSERT_TRUE(xdotool({u"key"_qs, u"--delay"_qs, u"400"_qs, u"Return"_qs, u"Return"_qs, u"Return"_qs, u"Return"_qs}));
    EXPECT_FALSE(waitUntil([&] { return stored().contains(u"didCompleteOnboarding"_qs); }, 3s))
        << "the guide ended before its last page";
    EXPECT_TRUE(waitUntil([&] { return visible(guide); }, 10s));
    // The fifth is "Inizia a usare Norvane".
    ASSERT_TRUE(xdotool({u"key"_qs, u"Return"_qs}));
    ASSERT_TRUE(waitUntil([&] { return !visible(guide); }, 20s)) << "the fifth Return did not end the guide";
    ASSERT_TRUE(waitUntil(
        [&] {
            const QJsonObject keys = stored();
            return keys.value(u"didCompleteOnboarding"_qs).toBool() && keys.contains(u"lastSeenVersion"_qs);
        },
        10s))
        << readFile(defaults).toStdString();
    EXPECT_EQ(stored().value(u"didCompleteOnboarding"_qs), QJsonValue(true));
    EXPECT_EQ(stored().value(u"lastSeenVersion"_qs).toString(), version);
    EXPECT_TRUE(visible(u"Norvane"_qs));
    EXPECT_FALSE(waitUntil([&] { return visible(news); }, 2s)) << "the news showed after the guide";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitCode(), 0);

    // The second start: the main window directly, neither the guide nor the news.
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return visible(u"Norvane"_qs); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    EXPECT_FALSE(waitUntil([&] { return visible(guide) || visible(news); }, 3s)) << "a first-run sheet showed again";
    EXPECT_EQ(stored().value(u"lastSeenVersion"_qs).toString(), version);
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitCode(), 0);
}

} // namespace

// An interrupted recording is offered at start; Escape is "Ignora", which stores the folder so
// that the next start offers nothing.
TEST_F(AppBinaryTest, AnInterruptedRecordingIsOfferedAtStartAndEscapeIgnoresIt)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    const QString id = u"2026-03-01_09-00-00"_qs;
    makeMeetingFolder(dataHome() + u"/Norvane/Recordings"_qs, id, {{u"system.wav"_qs, "RIFF"}});
    const QString defaults = configHome() + u"/Norvane/defaults.json"_qs;
    auto ignored = [&] {
        return QJsonDocument::fromJson(readFile(defaults)).object().value(u"ignoredInterrupted"_qs).toArray();
    };
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    ASSERT_TRUE(xdotool(
        {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Norvane$"_qs, u"windowactivate"_qs, u"--sync"_qs}));
    // Only the alert takes Escape to store the folder: the window itself does nothing with it.
    ASSERT_TRUE(waitUntil(
        [&] {
            (void)xdotool({u"key"_qs, u"Escape"_qs});
            return !ignored().isEmpty();
        },
        30s))
        << "no interrupted recording was offered";
    EXPECT_EQ(ignored(), QJsonArray({id}));
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));

    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    EXPECT_EQ(ignored(), QJsonArray({id}));
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitCode(), 0);
}

// A recording whose transcription fails (whisper-cli refuses a model file that is not a model, as a
// broken download leaves it) is no interrupted recording: after "Ferma registrazione" the offer
// names only the folder a crash left behind, and the failure's reason stays in the meeting's folder.
TEST_F(AppBinaryTest, AFailedTranscriptionIsNotOfferedAsAnInterruptedRecording)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("xdotool is not installed");
    }
    if (!pulse)
        NORVANE_SKIP_WITHOUT("no PulseAudio server for the capture");
    // The stand-in engine on the PATH, answering as whisper-cli does to a model that is not one.
    extraPath = tempPath(u"engine"_qs);
    ASSERT_TRUE(QDir().mkpath(extraPath));
    const QString engine = extraPath + u"/whisper-cli"_qs;
    ASSERT_TRUE(QFile::copy(QStringLiteral(NORVANE_SOURCE_DIR "/tests/audio/fixtures/whisper-cli"), engine));
    ASSERT_TRUE(QFile::setPermissions(engine, QFile::permissions(engine) | QFile::ExeOwner));
    writeFile(extraPath + u"/standin"_qs, "code=3\nnoise='whisper_model_load: invalid model data (bad magic)'\n");
    const QString models = dataHome() + u"/Norvane/models"_qs;
    ASSERT_TRUE(QDir().mkpath(models));
    writeFile(models + u"/ggml-large-v3-turbo-q5_0.bin"_qs, "<html>a broken download</html>");

    const QString defaults = configHome() + u"/Norvane/defaults.json"_qs;
    auto ignored = [&] {
        return QJsonDocument::fromJson(readFile(defaults)).object().value(u"ignoredInterrupted"_qs).toArray();
    };
    const QDir root(dataHome() + u"/Norvane/Recordings"_qs);
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    ASSERT_TRUE(click(u"Avvia registrazione"_qs));
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Ferma registrazione"_qs); }, 30s));
    // A folder a crash left behind, there before the stop: the look that follows it offers this one.
    const QString crashed = u"2026-03-01_09-00-00"_qs;
    makeMeetingFolder(root.path(), crashed, {{u"system.wav"_qs, "RIFF"}});
    // Some sound on disk first: a stop before the first samples leaves nothing to transcribe.
    const auto recorded = [&] {
        for (const QString &id : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (id == crashed)
                continue;
            for (const QFileInfo &file : QDir(root.filePath(id)).entryInfoList({u"*.wav"_qs}, QDir::Files))
                if (file.size() > 16000)
                    return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(recorded, 30s)) << "nothing was recorded";
    ASSERT_TRUE(click(u"Ferma registrazione"_qs));

    auto failedSession = [&]() -> QString {
        for (const QString &id : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFile::exists(root.filePath(id + u"/transcription-failure.json"_qs)))
                return id;
        return {};
    };
    ASSERT_TRUE(waitUntil([&] { return !failedSession().isEmpty(); }, 60s)) << "the transcription did not fail";
    const QJsonObject reason
        = QJsonDocument::fromJson(readFile(root.filePath(failedSession() + u"/transcription-failure.json"_qs)))
              .object();
    EXPECT_EQ(reason.value(u"kind"_qs).toString(), u"modelInvalid"_qs);
    ASSERT_TRUE(xdotool(
        {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Norvane$"_qs, u"windowactivate"_qs, u"--sync"_qs}));
    // "Ignora" stores every folder the alert offers: the crashed one alone.
    ASSERT_TRUE(waitUntil(
        [&] {
            (void)xdotool({u"key"_qs, u"Escape"_qs});
            return !ignored().isEmpty();
        },
        30s))
        << "no interrupted recording was offered";
    EXPECT_EQ(ignored(), QJsonArray({crashed}));
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
}

// The main window opens at its default size the first time only: then it keeps the size, place
// and maximised state the user gave it, across a call (whose end brings it forward) and a restart.
TEST_F(AppBinaryTest, TheWindowKeepsItsSizePlaceAndMaximisedStateAcrossACallAndARestart)
{
    if (!pulse)
        GTEST_SKIP() << "no PulseAudio server for the capture";
    const auto near = [](const QRect &a, const QRect &b) {
        // The frame's decorations may be counted in or out of the place.
        return std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2
            && std::abs(a.x() - b.x()) <= 30 && std::abs(a.y() - b.y()) <= 40;
    };
    const auto describe = [&] {
        const std::optional<Placed> now = mainWindow();
        if (!now)
            return std::string("no window");
        return QStringLiteral("%1,%2 %3×%4%5")
            .arg(now->rect.x())
            .arg(now->rect.y())
            .arg(now->rect.width())
            .arg(now->rect.height())
            .arg(now->maximised ? u" maximised"_qs : QString())
            .toStdString();
    };
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    // The user's own size and place, then maximised.
    const QRect chosen(60, 40, 700, 480);
    ASSERT_TRUE(waitUntil(
        [&] {
            (void)wmctrl({u"-r"_qs, u"Norvane"_qs, u"-e"_qs, u"0,60,40,700,480"_qs});
            const std::optional<Placed> now = mainWindow();
            return now && near(now->rect, chosen);
        },
        20s))
        << describe();
    const QRect normal = mainWindow()->rect;
    // The application has taken that size in before the next gesture: a busy one gets the
    // resize and the maximise in one batch, and Qt hands it only the last geometry of a batch.
    const QString defaults = configHome() + u"/Norvane/defaults.json"_qs;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QJsonObject kept
                = QJsonDocument::fromJson(readFile(defaults)).object().value(u"mainWindowFrame"_qs).toObject();
            return std::abs(kept.value(u"width"_qs).toInt() - normal.width()) <= 2
                && std::abs(kept.value(u"height"_qs).toInt() - normal.height()) <= 2;
        },
        20s))
        << "the size chosen was not kept: " << readFile(defaults).toStdString();
    ASSERT_TRUE(wmctrl({u"-r"_qs, u"Norvane"_qs, u"-b"_qs, u"add,maximized_vert,maximized_horz"_qs}));
    ASSERT_TRUE(waitUntil([&] { return mainWindow() && mainWindow()->maximised; }, 20s)) << describe();

    // A call: its end brings the window forward on the meeting, as it was.
    ASSERT_TRUE(click(u"Avvia registrazione"_qs));
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Ferma registrazione"_qs); }, 30s));
    ASSERT_TRUE(click(u"Ferma registrazione"_qs));
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Avvia registrazione"_qs); }, 60s));
    EXPECT_FALSE(waitUntil([&] { return !mainWindow() || !mainWindow()->maximised; }, 5s))
        << "the end of the call changed the window: " << describe();

    // A restart opens it maximised, over the size and place it had before.
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(60000));
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    EXPECT_TRUE(waitUntil([&] { return mainWindow() && mainWindow()->maximised; }, 20s))
        << "not maximised after the restart: " << describe();
    ASSERT_TRUE(wmctrl({u"-r"_qs, u"Norvane"_qs, u"-b"_qs, u"remove,maximized_vert,maximized_horz"_qs}));
    EXPECT_TRUE(
        waitUntil([&] { return mainWindow() && !mainWindow()->maximised && near(mainWindow()->rect, normal); }, 20s))
        << describe();
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
}

// A quit asked for in the middle of a call, with Ctrl+Q in the window or by the session's SIGTERM,
// ends the recording as «Ferma» does before the process goes: the meeting holds its mix and
// waits for «Trascrivi l'audio», and the next start offers no interrupted recording.
TEST_F(AppBinaryTest, AQuitDuringARecordingSavesTheMeetingBeforeTheProcessEnds)
{
    if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("CI"))
            FAIL() << "xdotool is not installed";
        GTEST_SKIP() << "xdotool is not installed";
    }
    if (!pulse)
        GTEST_SKIP() << "no PulseAudio server for the capture";
    const QDir root(dataHome() + u"/Norvane/Recordings"_qs);
    const QString defaults = configHome() + u"/Norvane/defaults.json"_qs;
    const auto ignored = [&] {
        return QJsonDocument::fromJson(readFile(defaults)).object().value(u"ignoredInterrupted"_qs).toArray();
    };
    QStringList sessions;
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "Ctrl+Q");
        app = launch();
        ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
        ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
        ASSERT_TRUE(click(u"Avvia registrazione"_qs));
        ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Ferma registrazione"_qs); }, 30s));
        // A second of the other party's track on disk.
        QString session;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QString &id : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    if (!sessions.contains(id) && QFileInfo(root.filePath(id + u"/system.wav"_qs)).size() > 400000)
                        session = id;
                return !session.isEmpty();
            },
            30s))
            << "nothing was recorded";
        sessions.append(session);
        if (signal) {
            ::kill(pid_t(app->processId()), SIGTERM);
        } else {
            ASSERT_TRUE(xdotool({u"search"_qs,
                u"--onlyvisible"_qs,
                u"--name"_qs,
                u"^Norvane$"_qs,
                u"windowactivate"_qs,
                u"--sync"_qs}));
            ASSERT_TRUE(xdotool({u"key"_qs, u"ctrl+q"_qs}));
        }
        ASSERT_TRUE(app->waitForFinished(60000)) << "the application did not quit";
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0);
        const QString folder = root.filePath(session);
        EXPECT_GT(QFileInfo(folder + u"/mixed_16k.wav"_qs).size(), 32000) << "the recording was not mixed";
        EXPECT_FALSE(QFile::exists(folder + u"/mixed_16k.wav.part"_qs));
        EXPECT_EQ(QJsonDocument::fromJson(readFile(folder + u"/transcription-failure.json"_qs))
                      .object()
                      .value(u"kind"_qs)
                      .toString(),
            u"cancelled"_qs)
            << "the page does not offer «Trascrivi l'audio»";
    }

    // The next start offers nothing to complete: Escape on an offer would store its folders.
    app = launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(); }, 60s)) << "no main window";
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 30s));
    ASSERT_TRUE(xdotool(
        {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Norvane$"_qs, u"windowactivate"_qs, u"--sync"_qs}));
    EXPECT_FALSE(waitUntil(
        [&] {
            (void)xdotool({u"key"_qs, u"Escape"_qs});
            return !ignored().isEmpty();
        },
        5s))
        << "an interrupted recording was offered: " << QJsonDocument(ignored()).toJson().toStdString();
    ASSERT_TRUE(click(u"Esci"_qs));
    ASSERT_TRUE(app->waitForFinished(30000));
}

// A person running an unpacked package of this build from ~/.local/opt/Norvane: the background
// check finds the next version on the update server, verifies and stages it, the tray offers
// "Riavvia e installa", and the next version then runs from the same folder, which the desktop
// entry names.
TEST_F(AppBinaryTest, TheBackgroundCheckStagesTheNextVersionAndTheTrayInstallsIt)
{
    for (const char *tool : {"openssl", "tar", "xz", "cmake", "strip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            NORVANE_SKIP_WITHOUT(tool << " is not installed");
        }
    }
    auto run = [&](const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {}) {
        QProcess tool;
        if (!env.isEmpty())
            tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
        const bool done = tool.waitForFinished(120000);
        const QByteArray said = tool.readAll();
        EXPECT_TRUE(done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
            << qPrintable(program) << ' ' << qPrintable(arguments.join(u' ')) << ": " << said.toStdString();
        return said;
    };
    const QString next
        = QString::fromUtf8(run(QStringLiteral(NORVANE_NEXT_BINARY), {u"--version"_qs})).trimmed().section(u' ', 1);
    ASSERT_FALSE(next.isEmpty());

    // A: the build's install rules into the test's ~/.local/opt/Norvane, as the package unpacks.
    // Stripped, the sanitizers' binaries take a fifth of the room.
    const QString dest = home() + u"/.local/opt/Norvane"_qs;
    run(u"cmake"_qs, {u"--install"_qs, QStringLiteral(NORVANE_BUILD_DIR), u"--prefix"_qs, dest, u"--strip"_qs});
    ASSERT_TRUE(QFile::exists(dest + u"/share/norvane/package.json"_qs));
    ASSERT_FALSE(HasFatalFailure());
    // B: the same tree with the same objects linked as the next version, packed as the full package.
    const QString packing = tempPath(u"packing"_qs);
    const QString tree = packing + u"/Norvane"_qs;
    ASSERT_TRUE(QDir().mkpath(packing));
    run(u"cp"_qs, {u"-a"_qs, dest, tree});
    run(u"strip"_qs, {u"-o"_qs, tree + u"/bin/norvane"_qs, QStringLiteral(NORVANE_NEXT_BINARY)});
    writeFile(tree + u"/share/norvane/package.json"_qs, "{\"version\":\"" + next.toUtf8() + "\"}\n");
    const QString packageName = u"Norvane-"_qs + next + u"-linux-x86_64.tar.xz"_qs;
    const QString package = tempPath(packageName);
    QProcessEnvironment fast = QProcessEnvironment::systemEnvironment();
    fast.insert(u"XZ_OPT"_qs, u"-0 -T2"_qs);
    run(u"tar"_qs, {u"-cJf"_qs, package, u"-C"_qs, packing, u"Norvane"_qs}, fast);
    ASSERT_FALSE(HasFatalFailure());

    // The maker's key pair, its public half given through the setting; the manifest signed as
    // scripts/package signs it.
    const QString key = tempPath(u"key.pem"_qs);
    run(u"openssl"_qs, {u"genpkey"_qs, u"-algorithm"_qs, u"ed25519"_qs, u"-out"_qs, key});
    const QByteArray der = run(u"openssl"_qs, {u"pkey"_qs, u"-in"_qs, key, u"-pubout"_qs, u"-outform"_qs, u"DER"_qs});
    ASSERT_GE(der.size(), 32);
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // The manifest with the package's size and member list, as scripts/package writes it.
    const QByteArray manifest = run(u"bash"_qs,
        {QStringLiteral(NORVANE_SOURCE_DIR "/scripts/update-manifest"),
            packing,
            next,
            QString(server.baseUrl().toString() + u'/' + packageName),
            package});
    QFile packageFile(package);
    ASSERT_TRUE(packageFile.open(QIODevice::ReadOnly));
    const QByteArray packageBytes = packageFile.readAll();
    writeFile(tempPath(u"version.json"_qs), manifest);
    run(u"openssl"_qs,
        {u"pkeyutl"_qs,
            u"-sign"_qs,
            u"-rawin"_qs,
            u"-inkey"_qs,
            key,
            u"-in"_qs,
            tempPath(u"version.json"_qs),
            u"-out"_qs,
            tempPath(u"version.json.sig"_qs)});
    ASSERT_FALSE(HasFatalFailure());
    server.route("GET", u"/version.json"_qs, HttpTestServer::Reply::json(manifest));
    server.route("GET",
        u"/version.json.sig"_qs,
        HttpTestServer::Reply::bytes(readFile(tempPath(u"version.json.sig"_qs)), "application/octet-stream"));
    server.route("GET", u'/' + packageName, HttpTestServer::Reply::bytes(packageBytes, "application/x-xz"));
    ASSERT_TRUE(
        Defaults::shared().set(u"updateManifestURL"_qs, QString(server.baseUrl().toString() + u"/version.json"_qs)));
    ASSERT_TRUE(Defaults::shared().set(u"updatePublicKey"_qs, QString::fromLatin1(der.right(32).toBase64())));

    // A runs; its first start points the desktop entry at it.
    app = launch({}, dest + u"/bin/norvane"_qs);
    const QString entry = dataHome() + u"/applications/norvane.desktop"_qs;
    const QByteArray exec = "\nExec=" + QFile::encodeName(dest) + "/bin/norvane %u\n";
    ASSERT_TRUE(waitUntil([&] { return readFile(entry).contains(exec); }, 60s)) << readFile(entry).toStdString();
    // The background check stages B and says so; the tray offers it.
    const QString install = u"Riavvia e installa Norvane "_qs + next;
    ASSERT_TRUE(waitUntil([&] { return labels().contains(install); }, 90s))
        << qPrintable(labels().join(u'|')) << " after " << server.requestCount() << " requests";
    EXPECT_TRUE(
        waitUntil([&] { return notifications.summaries.contains(u"Norvane "_qs + next + u" è pronto"_qs); }, 10s))
        << qPrintable(notifications.summaries.join(u'|'));
    const QDir opt(home() + u"/.local/opt"_qs);
    const auto stages = [&] { return opt.entryList({u".norvane-stage-*"_qs}, QDir::Dirs | QDir::Hidden); };
    EXPECT_EQ(stages().size(), 1);
    const qint64 first = app->processId();

    // Clicked: A quits, the script swaps the folders and starts B from DEST.
    ASSERT_TRUE(click(install));
    ASSERT_TRUE(app->waitForFinished(30000)) << "the application did not quit for the installation";
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QDBusReply<uint> pid = connection->interface()->servicePid(u"org.norvane.Norvane"_qs);
            if (pid.isValid() && qint64(pid.value()) != first)
                adopted = pid.value();
            return adopted.has_value();
        },
        90s))
        << "no new process owns the session's name";
    EXPECT_EQ(QFileInfo(u"/proc/%1/exe"_qs.arg(*adopted)).symLinkTarget(), dest + u"/bin/norvane"_qs);
    EXPECT_EQ(run(dest + u"/bin/norvane"_qs, {u"--version"_qs}).trimmed(), QByteArray("Norvane " + next.toUtf8()));
    EXPECT_TRUE(readFile(dest + u"/share/norvane/package.json"_qs).contains(next.toUtf8()));
    EXPECT_TRUE(stages().isEmpty()) << qPrintable(stages().join(u' '));
    EXPECT_TRUE(opt.entryList({u"Norvane.old-*"_qs}, QDir::Dirs).isEmpty());
    EXPECT_TRUE(readFile(entry).contains(exec));

    // B is up to date: its tray offers no installation, and it quits as usual.
    ASSERT_TRUE(waitUntil([&] { return labels().contains(u"Apri Norvane"_qs); }, 60s))
        << qPrintable(labels().join(u'|'));
    EXPECT_FALSE(labels().contains(install));
    ASSERT_TRUE(click(u"Esci"_qs));
    EXPECT_TRUE(
        waitUntil([&] { return !connection->interface()->isServiceRegistered(u"org.norvane.Norvane"_qs).value(); },
            30s));
}

#include "AppBinaryTest.moc"
