/*
 * Checks the list of published notes: its groups, the links it shows, copies and opens, and the
 * withdrawal of a link through a share service on loopback. A test writes notes with their
 * published keys, then calls load(), which reads them into the store and builds the model over it.
 * withdraw() plays the ask, the confirmation and the wait, while `refusing` and endpoint() change
 * how the service responds between one withdrawal and the next. Outcomes are read from the rows,
 * the requests received and the "meta.json" left on disk.
 */
#include "ui/projects/SharedListViewModel.h"

#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/store/MetaFile.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/ui/projects/PagesFixture.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ThemeManager.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("k1");

// The keys a withdrawal has to remove. One test compares the "meta.json" left behind exactly, so a
// key added here must be cleared by the withdrawal as well.
QJsonObject published(const QString &id, const QString &url)
{
    return {{QStringLiteral("publishedId"), id},
        {QStringLiteral("publishedURL"), url},
        {QStringLiteral("publishedKey"), kKey},
        {QStringLiteral("publishedHash"), QStringLiteral("h")},
        {QStringLiteral("publishedTranscript"), true}};
}

// The published notes against the share service on loopback, which accepts every withdrawal
// unless told to refuse.
class SharedListTest : public PagesFixture
{
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        // The server must be running before its address is read for the endpoint below.
        ASSERT_TRUE(server.start());
        tokens = std::make_shared<FakeTokenStore>();
        tokens->token = QStringLiteral("0123456789abcdef0123456789abcdef");
        ShareConfig::setTokenStore(tokens);
        endpoint(server.baseUrl().toString() + u"/api.php");
        // The flag is read at each request, so a test switches between acceptance and a 403
        // without setting a new handler.
        server.setHandler([this](const HttpTestServer::Request &) {
            return refusing ? HttpTestServer::Reply::json(R"({"error":"pagina bloccata"})", 403)
                            : HttpTestServer::Reply::json("{}");
        });
    }
    void TearDown() override
    {
        // The model was built on `*store`, which the base class destroys in its own TearDown, so
        // the model has to go first.
        model.reset();
        ShareConfig::setTokenStore(nullptr);
        PagesFixture::TearDown();
    }
    static void endpoint(const QString &url) { (void)Defaults::shared().set(QStringLiteral("shareEndpoint"), url); }

    // Call it once the folders are written: notes added later are not in the model until the store
    // is read again.
    void load()
    {
        store->reload();
        model = std::make_unique<SharedListViewModel>(*store);
        // Watches the model's signals and indexes for as long as it lives; in Fatal mode an
        // inconsistent row change ends the run at the spot where it happens.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Short times keep the tests of a failing service quick.
        model->setShare(
            std::make_shared<ShareServiceHttp>(ShareServiceHttp::Options{.timeout = 2s, .retryDelay = 10ms}));
        // Records the address in place of starting a browser, and returns true as for a page that
        // did open.
        model->setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    // Project headers are rows too, with no note, and are passed over. A meeting that is not
    // listed gives -1, which the tests use to see that a note has left.
    int rowOf(const QString &meetingID) const
    {
        for (qsizetype i = 0; i < model->rows().size(); ++i)
            if (model->rows()[i].note && model->rows()[i].note->id == meetingID)
                return static_cast<int>(i);
        return -1;
    }
    // The rows as text: a note by its id, a header as "#" and its project, so the group of notes
    // without a project reads as a bare "#".
    QStringList layout() const
    {
        QStringList out;
        for (const SharedListViewModel::Row &row : model->rows())
            out.append(row.note ? row.note->id : u'#' + row.project);
        return out;
    }
    // True means that the work came to an end, not that the link was withdrawn: a refusal also
    // returns true, and the caller checks the outcome. False means that the model did not accept
    // the row, or that the wait ran out.
    bool withdraw(const QString &meetingID)
    {
        model->askDisable(rowOf(meetingID));
        if (!model->hasRowToDisable())
            return false;
        model->confirmDisable();
        // The question is closed as soon as it is confirmed, before the service has replied.
        EXPECT_FALSE(model->hasRowToDisable());
        return waitUntil([&] { return !model->working(); });
    }

    HttpTestServer server;
    std::shared_ptr<FakeTokenStore> tokens;
    bool refusing = false;
    std::unique_ptr<SharedListViewModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QList<QUrl> opened;
};

} // namespace

TEST_F(SharedListTest, GroupsByProjectWithTheirColours)
{
    folder({},
        QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Uno"),
        {},
        published(QStringLiteral("p1"), QStringLiteral("https://x.example/p/p1#k")));
    // Written in an order other than the expected one: no project, then "beta", then "Alpha". The
    // list must put the projects by name and the notes without one last.
    QJsonObject beta = published(QStringLiteral("p2"), QStringLiteral("https://x.example/p/p2#k"));
    beta.insert(QStringLiteral("folder"), QStringLiteral("beta"));
    folder({}, QStringLiteral("2026-03-02_09-00-00"), QStringLiteral("Due"), {}, beta);
    QJsonObject alpha = published(QStringLiteral("p3"), QStringLiteral("https://x.example/p/p3#k"));
    alpha.insert(QStringLiteral("folder"), QStringLiteral("Alpha"));
    folder({}, QStringLiteral("2026-03-03_09-00-00"), QStringLiteral("Tre"), {}, alpha);
    // Has none of the published keys, so it must not appear in the layout below.
    folder({}, QStringLiteral("2026-03-04_09-00-00"), QStringLiteral("Privata"));
    ASSERT_TRUE(store->createFolder(QStringLiteral("Alpha")));
    ASSERT_TRUE(store->createFolder(QStringLiteral("beta")));
    ASSERT_TRUE(store->setFolderColor(QStringLiteral("Alpha"), rawValue(FolderColor::Verde)));
    load();
    EXPECT_EQ(layout(),
        (QStringList{QStringLiteral("#Alpha"),
            QStringLiteral("2026-03-03_09-00-00"),
            QStringLiteral("#beta"),
            QStringLiteral("2026-03-02_09-00-00"),
            QStringLiteral("#"),
            QStringLiteral("2026-03-01_09-00-00")}));
    // Rows 0 and 2 are the headers of "Alpha" and "beta"; just the first had a colour set.
    EXPECT_EQ(model->rows()[0].color, color(FolderColor::Verde));
    EXPECT_EQ(model->rows()[2].color, ThemeManager::shared().accent()); // no colour stored

    QSignalSpy project(model.get(), &SharedListViewModel::openProjectRequested);
    QSignalSpy note(model.get(), &SharedListViewModel::openMeetingRequested);
    model->openProject(0);
    model->openProject(4); // "Senza progetto" opens nothing
    model->openNote(1);
    // One signal for two calls: row 4 is the header without a project.
    EXPECT_EQ(project.size(), 1);
    EXPECT_EQ(project.at(0).at(0).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(note.at(0).at(0).toString(), QStringLiteral("2026-03-03_09-00-00"));

    // The whole link is copied and opened, the fragment with it.
    model->copyLink(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://x.example/p/p3#k"));
    model->openPage(1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://x.example/p/p3#k"))});
}

TEST_F(SharedListTest, ShownLinksAndWhatOpens)
{
    const struct {
        const char *url;
        const char *shown;
        bool opens;
    } cases[] = {
        {"https://www.example.com/p/abc#secret", "example.com/p/abc", true},
        {"https://share.norvane.app/p/x#a#b", "share.norvane.app/p/x", true},
        {"http://example.com/p", "http://example.com/p", true},
        {"file:///etc/passwd", "file:///etc/passwd", false},
        {"javascript:alert(1)", "javascript:alert(1)", false},
        {"https:///nohost", "/nohost", false},
        {"ftp://example.com/x", "ftp://example.com/x", false},
    };
    const auto idOf = [](int day) { return QStringLiteral("2026-04-%1_09-00-00").arg(day, 2, 10, QLatin1Char('0')); };
    int day = 1;
    for (const auto &c : cases) {
        folder({},
            idOf(day),
            QString::fromUtf8(c.url),
            {},
            published(QStringLiteral("p%1").arg(day), QString::fromUtf8(c.url)));
        ++day;
    }
    load();
    // Starts over so that the second pass gives each case the id its note was written with.
    day = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SharedListViewModel::shownLink(QString::fromUtf8(c.url)), QString::fromUtf8(c.shown));
        // Emptied for each case, so that the size below is 1 or 0 for this link alone.
        opened.clear();
        model->openPage(rowOf(idOf(day++)));
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
}

TEST_F(SharedListTest, WithdrawalClearsTheKeysAndTheGroupGoes)
{
    QJsonObject only = published(QStringLiteral("p1"), QStringLiteral("https://x.example/p/p1#k"));
    only.insert(QStringLiteral("folder"), QStringLiteral("Acme"));
    const QString onlyNote = folder({}, QStringLiteral("2026-03-01_09-00-00"), QStringLiteral("Sola"), {}, only);
    // A "meta.json" that holds nothing but the published keys once the title is gone.
    const QString bare = makeMeetingFolder(root,
        QStringLiteral("2026-03-02_09-00-00"),
        {{QStringLiteral("meta.json"),
             json(published(QStringLiteral("p2"), QStringLiteral("https://x.example/p/p2#k")))},
            {QStringLiteral("notes.md"), "# Nuda\n"}});
    ASSERT_TRUE(store->createFolder(QStringLiteral("Acme")));
    load();
    // Two headers and two notes: "Acme" with its note, then the group without a project with the
    // other.
    ASSERT_EQ(layout().size(), 4);

    // "Annulla": nothing is sent.
    model->askDisable(rowOf(QStringLiteral("2026-03-01_09-00-00")));
    model->closeDisable();
    EXPECT_EQ(server.requestCount(), 0);

    ASSERT_TRUE(withdraw(QStringLiteral("2026-03-01_09-00-00")));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(Json::parseObject(server.requests().value(0).body).value_or(QJsonObject()).value(u"id").toString(),
        QStringLiteral("p1"));
    // Compared as a whole: the title and the project stay, and none of the published keys may be
    // left.
    EXPECT_EQ(MetaFile::read(onlyNote),
        (QJsonObject{{QStringLiteral("title"), QStringLiteral("Sola")},
            {QStringLiteral("folder"), QStringLiteral("Acme")}}));
    EXPECT_EQ(layout(), (QStringList{QStringLiteral("#"), QStringLiteral("2026-03-02_09-00-00")})); // Acme's group left

    ASSERT_TRUE(withdraw(QStringLiteral("2026-03-02_09-00-00")));
    // With its published keys removed this "meta.json" would be an empty object, so the file
    // itself goes.
    EXPECT_FALSE(QFileInfo::exists(bare + QStringLiteral("/meta.json")));
    EXPECT_TRUE(model->empty());
}

TEST_F(SharedListTest, AFailedWithdrawalKeepsTheNoteAndSaysWhy)
{
    folder({},
        QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Bloccata"),
        {},
        published(QStringLiteral("p1"), QStringLiteral("https://x.example/p/p1#k")));
    // The link is still there, so the note is listed, but without the id there is nothing to name
    // to the service.
    QJsonObject noId = published(QStringLiteral("p2"), QStringLiteral("https://x.example/p/p2#k"));
    noId.remove(QStringLiteral("publishedId"));
    folder({}, QStringLiteral("2026-03-02_09-00-00"), QStringLiteral("Senza id"), {}, noId);
    load();
    const QString id = QStringLiteral("2026-03-01_09-00-00");

    refusing = true;
    ASSERT_TRUE(withdraw(id));
    EXPECT_NE(rowOf(id), -1);
    EXPECT_TRUE(MetaFile::read(store->meetings().value(0).folder).contains(u"publishedURL"));
    const QString refusal = model->errorFor(id);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Errore dal server"))) << refusal.toStdString();
    // The card reads its reason through this role, which must agree with errorFor().
    EXPECT_EQ(model->data(model->index(rowOf(id)), SharedListViewModel::ErrorRole).toString(), refusal);

    // Unreachable: the network's reason, in place of the last one.
    endpoint(QStringLiteral("http://127.0.0.1:1/api.php"));
    // The model is the one loaded earlier: the endpoint is looked up when a withdrawal is made, so
    // the change above takes effect without a new load().
    ASSERT_TRUE(withdraw(id));
    EXPECT_TRUE(model->errorFor(id).startsWith(QStringLiteral("Errore di rete"))) << model->errorFor(id).toStdString();
    EXPECT_NE(rowOf(id), -1);

    // No id: nothing is sent, and the card says so.
    const int before = server.requestCount();
    ASSERT_TRUE(withdraw(QStringLiteral("2026-03-02_09-00-00")));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_EQ(model->errorFor(QStringLiteral("2026-03-02_09-00-00")),
        QStringLiteral("Il link di questa nota non si può ritirare da qui."));

    // The next attempt clears the reason first; success leaves nothing to show.
    refusing = false;
    endpoint(server.baseUrl().toString() + u"/api.php");
    // Done step by step in place of withdraw(), whose wait would run past the state checked here:
    // working, with the old reason already cleared.
    model->askDisable(rowOf(id));
    model->confirmDisable();
    EXPECT_TRUE(model->working());
    EXPECT_TRUE(model->errorFor(id).isEmpty());
    model->askDisable(rowOf(QStringLiteral("2026-03-02_09-00-00"))); // one withdrawal at a time
    EXPECT_FALSE(model->hasRowToDisable());
    ASSERT_TRUE(waitUntil([&] { return !model->working(); }));
    // The earlier failures leave no trace: once the service accepts, the note leaves the list.
    EXPECT_EQ(rowOf(id), -1);
}
