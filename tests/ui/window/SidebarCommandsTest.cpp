/*
 * Drives the sidebar's commands against a real meeting library on disk and checks the result in
 * the store, in the sidebar's rows and in each meeting's "meta.json". Commands that need an answer
 * work in two steps: the first call puts its target into the window's sheets, and a later call
 * such as saveRename or confirmTrash acts on whatever the sheets hold. The store writes on its own
 * thread, so settle() or waitUntil() has to stand between a command and the checks of what it
 * wrote. The desktop, the share server and the file manager are played by objects of the test,
 * which record what reaches them.
 */
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/ShareServiceHttp.h"
#include "platform/filemanager/FileManagerDBus.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/ui/window/SidebarFixture.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

// Receives the links the sidebar hands to the desktop.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices finds this slot by the name passed to setUrlHandler, so renaming it means
    // changing the "open" strings in the test as well.
    void open(const QUrl &url) { opened.append(url); }
};

// The file manager's interface as the common file managers serve it.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    // Name and argument types together form the D-Bus method a client calls, here a list of
    // strings and one string, so neither can change freely. The second argument, the startup id,
    // plays no part in the checks.
    void ShowItems(const QStringList &uris, const QString &) { shown += uris; }
};

namespace {

using SidebarCommandsTest = SidebarLibraryFixture;

TEST_F(SidebarCommandsTest, MovingThroughTheMenuWritesOnlyTheProjectKey)
{
    // This meeting's file already holds a title and the publishing keys. Finding "publishedId"
    // next to the new "folder" afterwards shows that the move merged its key into the file instead
    // of replacing the content.
    sidebar->commands()->moveMeeting(kPublished, QStringLiteral("Gamma"));
    settle();
    EXPECT_EQ(projectOf(kPublished), QStringLiteral("Gamma"));
    // A missing or unreadable file becomes an empty object, so the comparisons below fail with a
    // message and nothing dereferences an empty optional.
    const QJsonObject written = Json::parseObject(metaOf(kPublished)).value_or(QJsonObject());
    EXPECT_EQ(written.value(QStringLiteral("publishedId")).toString(), QStringLiteral("page1"));
    EXPECT_EQ(written.value(QStringLiteral("folder")).toString(), QStringLiteral("Gamma"));

    // "Nessun progetto" on a meeting whose file holds only the project removes the file.
    sidebar->commands()->moveMeeting(kLoose, QStringLiteral("Beta"));
    // The loose meeting starts without "meta.json", so this move creates one that holds the
    // project alone. That is the condition under which the move back to no project, written as an
    // empty string, may delete the file.
    settle();
    EXPECT_TRUE(hasMeta(kLoose));
    sidebar->commands()->moveMeeting(kLoose, QString());
    settle();
    EXPECT_FALSE(hasMeta(kLoose));
    EXPECT_EQ(projectOf(kLoose), std::nullopt);
    EXPECT_EQ(sidebar->projects(), store->folders());
}

TEST_F(SidebarCommandsTest, LinksAreCopiedAndOnlyWebPagesOpened)
{
    LinkCatcher catcher;
    // Handlers apply to the whole process, hence the matching unset calls at the end. "file" and
    // "javascript" are caught too, so that a link let through by mistake lands in the catcher's
    // list and fails the count below, and no program is started.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &catcher, "open");

    sidebar->commands()->copyLink(kPublished);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://share.example/p/page1#key"));
    EXPECT_TRUE(sidebar->commands()->openPage(kPublished));
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://share.example/p/page1#key"))});

    // A link another computer wrote into "meta.json" is opened only when it is a web page.
    for (const QString &link : {QStringLiteral("file:///etc/passwd"),
             QStringLiteral("javascript:alert(1)"),
             QStringLiteral("https://"),
             QStringLiteral("non è un link")}) {
        SCOPED_TRACE(link.toStdString());
        writeFile(root + u'/' + kLoose + QStringLiteral("/meta.json"),
            Json::write(QJsonObject{{QStringLiteral("publishedURL"), link}}));
        // The file was changed behind the store's back, so the store and the index must read it
        // again before openPage can see the new link.
        reload();
        EXPECT_FALSE(sidebar->commands()->openPage(kLoose));
    }
    // The single entry is the published page opened before the loop; none of the four links added
    // another.
    EXPECT_EQ(catcher.opened.size(), 1);
    EXPECT_FALSE(sidebar->commands()->openPage(kInAcme)); // nothing published
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
}

TEST_F(SidebarCommandsTest, RenameSavesTrimmedNamesAndIgnoresBlankOnes)
{
    // Opening the sheet fills in the current title and remembers the meeting. Nothing is saved
    // until saveRename, which takes both from the sheet.
    sidebar->commands()->renameMeeting(kInAcme);
    EXPECT_EQ(view->sheets()->renameText(), QStringLiteral("In Acme"));
    EXPECT_EQ(view->sheets()->renameTarget().meetingID(), kInAcme);

    for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral("\t ")})
        EXPECT_FALSE(SidebarCommands::canSaveRename(blank));
    // Whitespace alone counts as blank, line breaks included. Because the refused save keeps the
    // target, the next text can be set and saved without calling renameMeeting again.
    view->sheets()->setRenameText(QStringLiteral(" \n "));
    sidebar->commands()->saveRename();
    EXPECT_FALSE(view->sheets()->renameTarget().isNone()); // still open, nothing written
    view->sheets()->setRenameText(QStringLiteral("  Revisione contratto \n"));
    EXPECT_TRUE(SidebarCommands::canSaveRename(view->sheets()->renameText()));
    sidebar->commands()->saveRename();
    settle();
    EXPECT_TRUE(view->sheets()->renameTarget().isNone());
    EXPECT_EQ(role(QStringLiteral("meeting:") + kInAcme, SidebarModel::TitleRole).toString(),
        QStringLiteral("Revisione contratto"));

    // A project renamed to another's name in other case closes the sheet and changes nothing.
    sidebar->commands()->renameProject(QStringLiteral("Beta"));
    EXPECT_EQ(view->sheets()->renameText(), QStringLiteral("Beta"));
    // "gamma" matches the existing "Gamma" when case is ignored, so Beta must keep its name and
    // the list its three entries.
    view->sheets()->setRenameText(QStringLiteral("gamma"));
    sidebar->commands()->saveRename();
    EXPECT_TRUE(view->sheets()->renameTarget().isNone());
    EXPECT_EQ(store->folders(), QStringList({QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    sidebar->commands()->renameProject(QStringLiteral("Beta"));
    view->sheets()->setRenameText(QStringLiteral("Bravo"));
    sidebar->commands()->saveRename();
    settle();
    // rowOf gives -1 for a key it doesn't find, so zero or more means that the renamed project has
    // a row.
    EXPECT_GE(sidebar->rowOf(QStringLiteral("project:Bravo")), 0);
}

TEST_F(SidebarCommandsTest, ConfirmationsDeleteAProjectAndTrashAMeeting)
{
    sidebar->commands()->askToDeleteProject(QStringLiteral("Acme"));
    EXPECT_EQ(view->sheets()->folderToDelete(), QStringLiteral("Acme"));
    sidebar->commands()->confirmDeleteProject();
    settle();
    EXPECT_TRUE(view->sheets()->folderToDelete().isEmpty());
    EXPECT_FALSE(store->folders().contains(QStringLiteral("Acme")));
    // Its meeting stays, among those outside any project.
    const int header = sidebar->rowOf(QStringLiteral("root"));
    // Rows under the "root" header have higher numbers than the header itself. If the meeting had
    // vanished with its project, its row would be -1 and the comparison would fail too.
    EXPECT_GT(sidebar->rowOf(QStringLiteral("meeting:") + kInAcme), header);

    // The meeting is opened first so that trashing it has a selection to clear; the check below
    // expects the default Selection, not one that still points at the trashed meeting.
    view->routing()->openMeeting(kLoose);
    sidebar->commands()->askToTrash(kLoose);
    ASSERT_TRUE(view->sheets()->hasPendingDelete());
    sidebar->commands()->confirmTrash();
    settle();
    EXPECT_FALSE(view->sheets()->hasPendingDelete());
    EXPECT_EQ(view->routing()->sel(), Selection());
    EXPECT_EQ(sidebar->rowOf(QStringLiteral("meeting:") + kLoose), -1);
    EXPECT_EQ(role(QStringLiteral("section:trash"), SidebarModel::CountRole).toInt(), 1);
}

TEST_F(SidebarCommandsTest, DisablingALinkWithdrawsItOnlyWhenTheServiceAgrees)
{
    auto tokens = std::make_shared<FakeTokenStore>();
    tokens->token = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The token store is set for the whole process, so the test puts back nullptr at its end.
    // Otherwise later tests would find this token.
    ShareConfig::setTokenStore(tokens);
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // The address comes from the running server, so start() has to succeed before the endpoint can
    // be stored.
    Defaults::shared().set(QStringLiteral("shareEndpoint"), QString(server.baseUrl().toString() + u"/api.php"));
    ShareServiceHttp::Options options;
    options.retryDelay = std::chrono::milliseconds(10);
    sidebar->commands()->setShareService(std::make_shared<ShareServiceHttp>(options));

    // Refused: the link stays listed and the file as it was, and the user is told.
    QStringList logged;
    // The sink writes into the local list by reference, so it is replaced by an empty one as soon
    // as the refused case is done.
    Log::setSinkForTests([&](Log::Area area, const QString &text) { logged.append(Log::prefix(area) + text); });
    // Replies are queued before the command that triggers the request, so the server has its
    // answer ready when the request arrives.
    server.enqueue(HttpTestServer::Reply::json(R"({"error":"no"})", 500));
    const QByteArray before = metaOf(kPublished);
    sidebar->commands()->askToDisableShare(kPublished);
    ASSERT_TRUE(view->sheets()->hasShareToDisable());
    sidebar->commands()->confirmDisableShare();
    // The sheet closes on confirmation, before the outcome is known; a refusal therefore reaches
    // the user through the message awaited below and not through the sheet.
    EXPECT_FALSE(view->sheets()->hasShareToDisable());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    // The request having arrived doesn't mean that its reply has been handled. Each round settles
    // the event loop and then searches the lines logged so far, and a timeout prints them all.
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return std::ranges::any_of(logged, [](const QString &line) {
            return line.contains(QStringLiteral("Norvane · Link non disabilitato: Errore dal server"));
        });
    })) << logged.join(u'\n').toStdString();
    // Comparing raw bytes also catches a rewrite that would keep the same values in another
    // layout.
    EXPECT_EQ(metaOf(kPublished), before);
    EXPECT_TRUE(role(QStringLiteral("meeting:") + kPublished, SidebarModel::PublishedRole).toBool());
    Log::setSinkForTests({});

    server.enqueue(HttpTestServer::Reply::json("{}"));
    sidebar->commands()->askToDisableShare(kPublished);
    sidebar->commands()->confirmDisableShare();
    // The published mark goes only once the reply has been handled and the file rewritten, so the
    // wait is on the row and not on the request count.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !role(QStringLiteral("meeting:") + kPublished, SidebarModel::PublishedRole).toBool();
    }));
    const QJsonObject body = Json::parseObject(server.requests().last().body).value_or(QJsonObject());
    EXPECT_EQ(body.value(QStringLiteral("action")).toString(), QStringLiteral("unpublish"));
    EXPECT_EQ(body.value(QStringLiteral("id")).toString(), QStringLiteral("page1"));
    const QJsonObject after = Json::parseObject(metaOf(kPublished)).value_or(QJsonObject());
    // The file began with a title and four publishing keys: id, URL, key and transcript flag.
    // Equality with an object holding just the title proves that all four went and that nothing
    // else was lost.
    EXPECT_EQ(after, QJsonObject({{QStringLiteral("title"), QStringLiteral("Pubblicata")}}));
    ShareConfig::setTokenStore(nullptr);
}

TEST_F(SidebarCommandsTest, RevealShowsTheFolderThroughTheFileManager)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    ASSERT_FALSE(daemon.isEmpty());
    QProcess bus;
    // The test runs a bus of its own, so no file manager of the desktop session can answer. With
    // --nofork the daemon stays the process that QProcess started and can be terminated at the
    // end, and --print-address writes the address that both connections need to its first line of
    // output.
    bus.start(daemon,
        {QStringLiteral("--session"),
            QStringLiteral("--nofork"),
            QStringLiteral("--print-address"),
            QStringLiteral("--address=unix:path=") + tempPath(QStringLiteral("bus"))});
    ASSERT_TRUE(bus.waitForStarted(5000) && bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    {
        // The inner block ends the life of the fake file manager and of the local connection
        // objects before the named connections are closed below. Service and client use separate
        // connections, so the call really crosses the bus.
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("filemanager"));
        FakeFileManager files;
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
            &files,
            QDBusConnection::ExportAllSlots));
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        sidebar->commands()->setRevealer(std::make_shared<FileManagerDBus>(client));
        sidebar->commands()->reveal(kInAcme);
        ASSERT_TRUE(waitUntil([&] { return !files.shown.isEmpty(); }));
        // The file manager is asked for the meeting's own folder as a file URL, which it shows
        // selected inside its parent.
        EXPECT_EQ(files.shown, QStringList{QUrl::fromLocalFile(root + u'/' + kInAcme).toString()});
    }
    // Closing this connection gives up the file manager's name on the bus, which sets up the
    // fallback case that follows.
    QDBusConnection::disconnectFromBus(QStringLiteral("filemanager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));

    // Without a file manager on the bus the parent folder is opened instead.
    const QString opener = tempPath(QStringLiteral("opener"));
    const QString log = tempPath(QStringLiteral("opened.txt"));
    // The script writes its first argument, without a line break, to the log file. arg() fills in
    // only "%1" and leaves the "%s" meant for printf alone.
    writeFile(opener, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(log).toUtf8());
    // Without the execute permission the script couldn't be started as a program.
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client2"));
    sidebar->commands()->setRevealer(std::make_shared<FileManagerDBus>(client, opener));
    sidebar->commands()->reveal(kInAcme);
    // The shell creates the file for the redirection before printf writes to it, so existence
    // alone could be seen too early; the wait also asks for content.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(log) && !readFile(log).isEmpty(); }));
    EXPECT_EQ(QString::fromUtf8(readFile(log)), root);
    QDBusConnection::disconnectFromBus(QStringLiteral("client2"));
    bus.terminate();
    bus.waitForFinished(5000);
}

} // namespace

#include "SidebarCommandsTest.moc"
