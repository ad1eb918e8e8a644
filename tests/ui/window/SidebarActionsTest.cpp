/*
 * Exercises what can be done to the sidebar's rows: drag and drop, move, rename, delete, trash,
 * copy, open or withdraw a link, and reveal a folder. Actions that need a name or a confirmation
 * take two steps through the view's sheets: the first call fills the sheet, the second acts on it
 * and clears it. Effects that arrive later are read after settle(), from the store, the rows or
 * meta.json itself. The desktop's link handler, the share service and the file manager are
 * replaced by local ones that record what reaches them.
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
#include "ui/window/SidebarDrop.h"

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
    // Qt calls this slot by the name given to setUrlHandler(), so renaming it means changing the
    // "open" strings there too.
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
    // The name and the two parameters, a string list and a string, form the D-Bus signature that
    // callers address. The second has to stay in the list although it is not used.
    void ShowItems(const QStringList &uris, const QString &) { shown += uris; }
};

namespace {

QJsonObject meta(const QString &title, const QString &project = {})
{
    QJsonObject object{{QStringLiteral("title"), title}};
    if (!project.isEmpty())
        object.insert(QStringLiteral("folder"), project);
    return object;
}

// The three starting states: a meeting without a meta.json, one inside Acme, and one with a
// published link and no project.
const QString kLoose = QStringLiteral("2026-03-01_10-00-00");
const QString kInAcme = QStringLiteral("2026-03-02_10-00-00");
const QString kPublished = QStringLiteral("2026-03-03_10-00-00");

class SidebarActionsTest : public SidebarFixture
{
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        projects({QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
        meeting(kLoose);
        meeting(kInAcme, meta(QStringLiteral("In Acme"), QStringLiteral("Acme")));
        // Besides its title, this meeting carries four keys that begin with "published".
        // Withdrawing the link has to remove the four of them and keep the title.
        QJsonObject published = meta(QStringLiteral("Pubblicata"));
        published.insert(QStringLiteral("publishedId"), QStringLiteral("page1"));
        published.insert(QStringLiteral("publishedURL"), QStringLiteral("https://share.example/p/page1#key"));
        published.insert(QStringLiteral("publishedKey"), ShareServiceHttp::keyText(QByteArray(32, 'k')));
        published.insert(QStringLiteral("publishedTranscript"), true);
        meeting(kPublished, published);
        // The projects start expanded, so tests can look up the rows of the meetings inside them.
        view->setExpandedFolders(store->folders());
        reload();
    }

    // Reads the file and not the store's memory, so a test has to let pending writes finish before
    // calling it.
    QByteArray metaOf(const QString &id) const { return readFile(root + u'/' + id + QStringLiteral("/meta.json")); }
    bool hasMeta(const QString &id) const { return QFile::exists(root + u'/' + id + QStringLiteral("/meta.json")); }

    // A drop as the drop area makes it, handled on the next turn.
    bool dropText(const QString &text, const QString &project, bool hasText = true)
    {
        // The return value says whether the drop was taken, not whether it changed something. It
        // is kept before settle(), which lets the drop itself be handled.
        const bool accepted = sidebar->drop(text, project, hasText);
        settle();
        return accepted;
    }
};

TEST_F(SidebarActionsTest, PayloadsNameAMeetingOrAProjectAfterAFixedPrefix)
{
    using Kind = SidebarDrop::Payload::Kind;
    struct Case {
        QString text;
        Kind kind;
        QString name;
    };
    // Parsing looks at nothing but the exact prefix "norvane-folder:". Other case or a leading
    // space makes the whole text a meeting id, and an empty name after the prefix is still a
    // project. Whether such a meeting or project exists is not decided here.
    const QList<Case> cases = {
        {QStringLiteral("2026-03-01_10-00-00"), Kind::meeting, QStringLiteral("2026-03-01_10-00-00")},
        {QStringLiteral("norvane-folder:Acme"), Kind::project, QStringLiteral("Acme")},
        {QStringLiteral("norvane-folder:R&D / 2026: piano"), Kind::project, QStringLiteral("R&D / 2026: piano")},
        {QStringLiteral("norvane-folder:"), Kind::project, QString()},
        {QStringLiteral("Norvane-folder:Acme"), Kind::meeting, QStringLiteral("Norvane-folder:Acme")},
        {QStringLiteral(" norvane-folder:Acme"), Kind::meeting, QStringLiteral(" norvane-folder:Acme")},
        {QStringLiteral("testo qualsiasi\n"), Kind::meeting, QStringLiteral("testo qualsiasi\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SidebarDrop::parse(c.text), (SidebarDrop::Payload{c.kind, c.name}));
    }
    // The name may hold a colon or a slash itself: just the prefix is cut off, so "a/b:c" comes
    // back whole.
    EXPECT_EQ(SidebarDrop::parse(SidebarDrop::forProject(QStringLiteral("a/b:c"))).name, QStringLiteral("a/b:c"));
}

TEST_F(SidebarActionsTest, DropsActOnlyOnWhatTheLibraryHolds)
{
    const QStringList order{QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    struct Case {
        const char *what;
        QString text;
        QString target; // empty: "Registrazioni"
        QStringList folders; // the order after the drop
        std::optional<QString> looseProject; // the loose meeting's project after it
        std::optional<QString> acmeProject; // the Acme meeting's project after it
    };
    // A project dropped on another lands directly before it. From Acme, Beta, Gamma, moving Gamma
    // onto Acme gives Gamma, Acme, Beta, and moving Acme onto Gamma gives Beta, Acme, Gamma. The
    // last five cases must leave both the order and the meetings as they were.
    const QList<Case> cases = {
        {"a meeting onto a project",
            kLoose,
            QStringLiteral("Beta"),
            order,
            QStringLiteral("Beta"),
            QStringLiteral("Acme")},
        {"a meeting out of its project", kInAcme, {}, order, std::nullopt, std::nullopt},
        {"Gamma onto Acme",
            QStringLiteral("norvane-folder:Gamma"),
            QStringLiteral("Acme"),
            {QStringLiteral("Gamma"), QStringLiteral("Acme"), QStringLiteral("Beta")},
            std::nullopt,
            QStringLiteral("Acme")},
        {"Acme onto Gamma",
            QStringLiteral("norvane-folder:Acme"),
            QStringLiteral("Gamma"),
            {QStringLiteral("Beta"), QStringLiteral("Acme"), QStringLiteral("Gamma")},
            std::nullopt,
            QStringLiteral("Acme")},
        {"a project onto itself",
            QStringLiteral("norvane-folder:Beta"),
            QStringLiteral("Beta"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"a project onto Registrazioni",
            QStringLiteral("norvane-folder:Gamma"),
            {},
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"an unknown project",
            QStringLiteral("norvane-folder:Delta"),
            QStringLiteral("Acme"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"foreign text",
            QStringLiteral("https://example.com/x"),
            QStringLiteral("Beta"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"a path that is no meeting",
            QStringLiteral("../") + kInAcme,
            QStringLiteral("Beta"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
    };
    // The cases share one store, so each round first undoes the previous one: both meetings go
    // back to their starting projects and the order becomes alphabetical again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the starting arrangement.
        (void)store->assign(*std::find_if(store->meetings().cbegin(),
                                store->meetings().cend(),
                                [](const Meeting &m) { return m.id == kLoose; }),
            std::nullopt);
        (void)store->assign(*std::find_if(store->meetings().cbegin(),
                                store->meetings().cend(),
                                [](const Meeting &m) { return m.id == kInAcme; }),
            QStringLiteral("Acme"));
        (void)store->sortFoldersAlphabetically();
        view->setDraggingFolder(QStringLiteral("Beta")); // left by an earlier, cancelled drag
        settle();

        // Even foreign text is accepted, because the library is consulted when the drop is
        // handled, not when it is taken. The checks below show that nothing moved.
        EXPECT_TRUE(dropText(c.text, c.target));
        EXPECT_EQ(store->folders(), c.folders);
        EXPECT_EQ(projectOf(kLoose), c.looseProject);
        EXPECT_EQ(projectOf(kInAcme), c.acmeProject);
        // The drag state must be cleared after a drop that changes nothing, too.
        EXPECT_TRUE(view->draggingFolder().isEmpty());
        // The rows follow the store.
        SidebarModel fresh;
        // A model built from scratch over the same view must give the same rows, which shows up a
        // row the sidebar did not move or refresh.
        fresh.setView(view.get());
        EXPECT_EQ(sidebar->rows(), fresh.rows());
    }

    // A drop without text is refused and leaves the drag state alone.
    view->setDraggingFolder(QStringLiteral("Beta"));
    EXPECT_FALSE(dropText({}, QStringLiteral("Acme"), false));
    EXPECT_EQ(view->draggingFolder(), QStringLiteral("Beta"));
}

TEST_F(SidebarActionsTest, DropsThatChangeNothingWriteNothing)
{
    const QByteArray before = metaOf(kInAcme);
    // The time stamp can reveal a rewrite with identical bytes, which the comparison of contents
    // would miss.
    const QDateTime stamp = QFileInfo(root + u'/' + kInAcme + QStringLiteral("/meta.json")).lastModified();
    EXPECT_TRUE(dropText(kInAcme, QStringLiteral("Acme")));
    EXPECT_EQ(metaOf(kInAcme), before);
    EXPECT_EQ(QFileInfo(root + u'/' + kInAcme + QStringLiteral("/meta.json")).lastModified(), stamp);
    // An empty target means no project, where this meeting already is, so no meta.json may appear
    // for it.
    EXPECT_TRUE(dropText(kLoose, {}));
    EXPECT_FALSE(hasMeta(kLoose));
}

TEST_F(SidebarActionsTest, MovingThroughTheMenuWritesOnlyTheProjectKey)
{
    sidebar->moveMeeting(kPublished, QStringLiteral("Gamma"));
    settle();
    EXPECT_EQ(projectOf(kPublished), QStringLiteral("Gamma"));
    // A file that cannot be parsed becomes an empty object, so the checks below fail with a
    // message instead of reading a missing value.
    const QJsonObject written = Json::parseObject(metaOf(kPublished)).value_or(QJsonObject());
    EXPECT_EQ(written.value(QStringLiteral("publishedId")).toString(), QStringLiteral("page1"));
    EXPECT_EQ(written.value(QStringLiteral("folder")).toString(), QStringLiteral("Gamma"));

    // "Nessun progetto" on a meeting whose file holds only the project removes the file.
    sidebar->moveMeeting(kLoose, QStringLiteral("Beta"));
    settle();
    EXPECT_TRUE(hasMeta(kLoose));
    sidebar->moveMeeting(kLoose, QString());
    settle();
    EXPECT_FALSE(hasMeta(kLoose));
    EXPECT_EQ(projectOf(kLoose), std::nullopt);
    EXPECT_EQ(sidebar->projects(), store->folders());
}

TEST_F(SidebarActionsTest, LinksAreCopiedAndOnlyWebPagesOpened)
{
    LinkCatcher catcher;
    // Three schemes are caught, so a link opened by mistake lands in the catcher and is counted,
    // instead of reaching the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &catcher, "open");

    sidebar->copyLink(kPublished);
    // The part after "#" belongs to the link and must survive both copying and opening.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://share.example/p/page1#key"));
    EXPECT_TRUE(sidebar->openPage(kPublished));
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://share.example/p/page1#key"))});

    // A link another computer wrote into "meta.json" is opened only when it is a web page.
    for (const QString &link : {QStringLiteral("file:///etc/passwd"),
             QStringLiteral("javascript:alert(1)"),
             QStringLiteral("https://"),
             QStringLiteral("non è un link")}) {
        SCOPED_TRACE(link.toStdString());
        writeFile(root + u'/' + kLoose + QStringLiteral("/meta.json"),
            Json::write(QJsonObject{{QStringLiteral("publishedURL"), link}}));
        reload();
        EXPECT_FALSE(sidebar->openPage(kLoose));
    }
    // The one entry is the page opened at the start, so none of the refused links reached a
    // handler.
    EXPECT_EQ(catcher.opened.size(), 1);
    EXPECT_FALSE(sidebar->openPage(kInAcme)); // nothing published
    // The handlers are registered for the whole process, while the catcher is local to this test.
    // They must be removed before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
}

TEST_F(SidebarActionsTest, RenameSavesTrimmedNamesAndIgnoresBlankOnes)
{
    // Fills the sheet with the current title and the target; saveRename() later takes both from
    // there.
    sidebar->renameMeeting(kInAcme);
    EXPECT_EQ(view->sheets()->renameText(), QStringLiteral("In Acme"));
    EXPECT_EQ(view->sheets()->renameTarget().meetingID(), kInAcme);

    for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral("\t ")})
        EXPECT_FALSE(SidebarModel::canSaveRename(blank));
    // The blank check holds inside saveRename() as well, so calling it directly neither writes nor
    // closes the sheet.
    view->sheets()->setRenameText(QStringLiteral(" \n "));
    sidebar->saveRename();
    EXPECT_FALSE(view->sheets()->renameTarget().isNone()); // still open, nothing written
    // Spaces and the line break around the name are cut before saving, which gives "Revisione
    // contratto".
    view->sheets()->setRenameText(QStringLiteral("  Revisione contratto \n"));
    EXPECT_TRUE(SidebarModel::canSaveRename(view->sheets()->renameText()));
    sidebar->saveRename();
    settle();
    EXPECT_TRUE(view->sheets()->renameTarget().isNone());
    EXPECT_EQ(role(QStringLiteral("meeting:") + kInAcme, SidebarModel::TitleRole).toString(),
        QStringLiteral("Revisione contratto"));

    // A project renamed to another's name in other case closes the sheet and changes nothing.
    sidebar->renameProject(QStringLiteral("Beta"));
    EXPECT_EQ(view->sheets()->renameText(), QStringLiteral("Beta"));
    view->sheets()->setRenameText(QStringLiteral("gamma"));
    sidebar->saveRename();
    EXPECT_TRUE(view->sheets()->renameTarget().isNone());
    EXPECT_EQ(store->folders(), QStringList({QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    sidebar->renameProject(QStringLiteral("Beta"));
    view->sheets()->setRenameText(QStringLiteral("Bravo"));
    sidebar->saveRename();
    settle();
    // rowOf() gives -1 for a missing row and 0 is a valid row, hence the comparison with 0.
    EXPECT_GE(sidebar->rowOf(QStringLiteral("project:Bravo")), 0);
}

TEST_F(SidebarActionsTest, ConfirmationsDeleteAProjectAndTrashAMeeting)
{
    sidebar->askToDeleteProject(QStringLiteral("Acme"));
    EXPECT_EQ(view->sheets()->folderToDelete(), QStringLiteral("Acme"));
    sidebar->confirmDeleteProject();
    settle();
    EXPECT_TRUE(view->sheets()->folderToDelete().isEmpty());
    EXPECT_FALSE(store->folders().contains(QStringLiteral("Acme")));
    // Its meeting stays, among those outside any project.
    const int header = sidebar->rowOf(QStringLiteral("root"));
    // Rows below the "root" header are outside any project. A missing row would give -1, which
    // cannot be greater than the header's row, so this also proves that the meeting is listed.
    EXPECT_GT(sidebar->rowOf(QStringLiteral("meeting:") + kInAcme), header);

    // The meeting is opened first to check that trashing it also leaves its page.
    view->routing()->openMeeting(kLoose);
    sidebar->askToTrash(kLoose);
    ASSERT_TRUE(view->sheets()->hasPendingDelete());
    sidebar->confirmTrash();
    settle();
    EXPECT_FALSE(view->sheets()->hasPendingDelete());
    EXPECT_EQ(view->routing()->sel(), Selection());
    EXPECT_EQ(sidebar->rowOf(QStringLiteral("meeting:") + kLoose), -1);
    // The count of 1 is the meeting just trashed: deleting Acme sent none of its meetings to the
    // trash.
    EXPECT_EQ(role(QStringLiteral("section:trash"), SidebarModel::CountRole).toInt(), 1);
}

TEST_F(SidebarActionsTest, DisablingALinkWithdrawsItOnlyWhenTheServiceAgrees)
{
    // The token store is set for the whole process, so the last line of this test takes it out
    // again. The server must be started before the endpoint is stored, because its address is read
    // from the running server.
    auto tokens = std::make_shared<FakeTokenStore>();
    tokens->token = QStringLiteral("0123456789abcdef0123456789abcdef");
    ShareConfig::setTokenStore(tokens);
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    Defaults::shared().set(QStringLiteral("shareEndpoint"), QString(server.baseUrl().toString() + u"/api.php"));
    ShareServiceHttp::Options options;
    // A short delay keeps a repeated request from slowing the test down.
    options.retryDelay = std::chrono::milliseconds(10);
    sidebar->setShareService(std::make_shared<ShareServiceHttp>(options));

    // Refused: the link stays listed and the file as it was, and the user is told.
    QStringList logged;
    // The sink holds a reference to the local list, so it has to be reset before the test ends.
    Log::setSinkForTests([&](Log::Area area, const QString &text) { logged.append(Log::prefix(area) + text); });
    // The reply is queued before the confirmation, so it is ready when the request comes in.
    server.enqueue(HttpTestServer::Reply::json(R"({"error":"no"})", 500));
    const QByteArray before = metaOf(kPublished);
    sidebar->askToDisableShare(kPublished);
    ASSERT_TRUE(view->sheets()->hasShareToDisable());
    sidebar->confirmDisableShare();
    // The sheet closes at once on confirming, without waiting for the server's answer.
    EXPECT_FALSE(view->sheets()->hasShareToDisable());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    // An arrived request does not mean that its reply was handled. Waiting for the log line does,
    // and without it the checks for an unchanged file and row could pass simply because nothing
    // had happened yet.
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return std::ranges::any_of(logged, [](const QString &line) {
            return line.contains(QStringLiteral("Norvane · Link non disabilitato: Errore dal server"));
        });
    })) << logged.join(u'\n').toStdString();
    EXPECT_EQ(metaOf(kPublished), before);
    EXPECT_TRUE(role(QStringLiteral("meeting:") + kPublished, SidebarModel::PublishedRole).toBool());
    Log::setSinkForTests({});

    server.enqueue(HttpTestServer::Reply::json("{}"));
    sidebar->askToDisableShare(kPublished);
    sidebar->confirmDisableShare();
    // The row loses its published mark once the successful reply has been handled, so this is the
    // point to wait for before reading the file.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !role(QStringLiteral("meeting:") + kPublished, SidebarModel::PublishedRole).toBool();
    }));
    // Takes the last request, because the refused attempt is in the list as well.
    const QJsonObject body = Json::parseObject(server.requests().last().body).value_or(QJsonObject());
    EXPECT_EQ(body.value(QStringLiteral("action")).toString(), QStringLiteral("unpublish"));
    EXPECT_EQ(body.value(QStringLiteral("id")).toString(), QStringLiteral("page1"));
    const QJsonObject after = Json::parseObject(metaOf(kPublished)).value_or(QJsonObject());
    // Comparing the whole object proves that no published key is left and that the title was not
    // touched.
    EXPECT_EQ(after, QJsonObject({{QStringLiteral("title"), QStringLiteral("Pubblicata")}}));
    ShareConfig::setTokenStore(nullptr);
}

TEST_F(SidebarActionsTest, RevealShowsTheFolderThroughTheFileManager)
{
    // A private bus keeps the test away from the user's session and its real file manager. The
    // test fails if the dbus-daemon program is not installed.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    ASSERT_FALSE(daemon.isEmpty());
    QProcess bus;
    bus.start(daemon,
        {QStringLiteral("--session"),
            QStringLiteral("--nofork"),
            QStringLiteral("--print-address"),
            QStringLiteral("--address=unix:path=") + tempPath(QStringLiteral("bus"))});
    // The daemon prints its address on its first line, so the test waits for output and not just
    // for the process to start.
    ASSERT_TRUE(bus.waitForStarted(5000) && bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    {
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("filemanager"));
        FakeFileManager files;
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        // Exporting the slots is what makes ShowItems callable over the bus. Name and object are
        // both in place before the client makes its call.
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
            &files,
            QDBusConnection::ExportAllSlots));
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        sidebar->setRevealer(std::make_shared<FileManagerDBus>(client));
        sidebar->reveal(kInAcme);
        // The call goes out to the bus daemon and comes back into this process, so the result has
        // to be waited for.
        ASSERT_TRUE(waitUntil([&] { return !files.shown.isEmpty(); }));
        // The file manager is given a file URL, not a plain path.
        EXPECT_EQ(files.shown, QStringList{QUrl::fromLocalFile(root + u'/' + kInAcme).toString()});
    }
    // Closing this connection gives up the file manager's name on the bus, which the second half
    // needs. It comes after the block because a handle still alive there would keep the connection
    // open.
    QDBusConnection::disconnectFromBus(QStringLiteral("filemanager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));

    // Without a file manager on the bus the parent folder is opened instead.
    const QString opener = tempPath(QStringLiteral("opener"));
    const QString log = tempPath(QStringLiteral("opened.txt"));
    // The script stands in for the program that opens folders: it writes its first argument to the
    // log, without a line break, so the text can be compared as it is. It needs the execute
    // permission set below.
    writeFile(opener, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(log).toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A new name gives a new connection to the same bus, where no file manager is registered any
    // more.
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client2"));
    sidebar->setRevealer(std::make_shared<FileManagerDBus>(client, opener));
    sidebar->reveal(kInAcme);
    // The shell creates the log before printf writes to it, so the file's existence alone is not
    // enough; the test also waits for content.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(log) && !readFile(log).isEmpty(); }));
    // The fallback opens the folder that holds the meeting's folder, which is the library's root.
    EXPECT_EQ(QString::fromUtf8(readFile(log)), root);
    QDBusConnection::disconnectFromBus(QStringLiteral("client2"));
    // The daemon is stopped after the connections are closed, and the wait lets it end before the
    // QProcess object is destroyed.
    bus.terminate();
    bus.waitForFinished(5000);
}

} // namespace

#include "SidebarActionsTest.moc"
