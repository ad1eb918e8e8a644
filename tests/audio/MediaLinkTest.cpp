/*
 * Checks MediaLink at two levels. Tables of inputs and expected results pin down the functions
 * that work on text alone: link normalisation, file names and the Content-Disposition parser. The
 * rest calls download(), mostly against servers on the local machine: a test sets up routes and
 * options, waits for the coroutine, then compares the error and what is left on disk. Server and
 * options live in the fixture, so both have to be ready before the fetch, and a second fetch in
 * one test starts from what the first left.
 */
#include "Core/audio/MediaLink.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/StreamServer.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Kind = MediaLink::Error::Kind;
using Reply = HttpTestServer::Reply;

// ---- Normalisation ----

struct LinkCase {
    const char *pasted;
    const char *expected; // nullptr: no address
};

class NormalizedTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(NormalizedTest, MakesDownloadableAddresses)
{
    const std::optional<QUrl> url = MediaLink::normalized(QString::fromUtf8(GetParam().pasted));
    if (!GetParam().expected) {
        // The streamed text is evaluated only when the expectation fails, which is when url holds
        // a value, so the dereference is valid.
        EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), GetParam().expected);
}

// In the first row the blanks go, dl=0 is dropped and dl=1 is appended, so x=1 comes first in the
// result. A missing scheme becomes https, while a given http stays. Drive links are rebuilt from
// the id, taken from the segment after /file/d/ or from the id parameter of /open; /file/d without
// that segment comes back unchanged, even with ?id= behind it.
INSTANTIATE_TEST_SUITE_P(Links,
    NormalizedTest,
    ::testing::Values(LinkCase{"  https://www.dropbox.com/s/abc/call.m4a?dl=0&x=1 \n",
                          "https://www.dropbox.com/s/abc/call.m4a?x=1&dl=1"},
        LinkCase{"example.com/audio/call.mp3", "https://example.com/audio/call.mp3"},
        LinkCase{"HTTP://Example.com/a.mp3", "http://example.com/a.mp3"},
        LinkCase{"parola", nullptr},
        LinkCase{"   \n", nullptr},
        LinkCase{"https://drive.google.com/file/d/ID_123/view?usp=sharing",
            "https://drive.usercontent.google.com/download?id=ID_123&export=download&confirm=t"},
        LinkCase{"https://drive.google.com/open?id=ID_123",
            "https://drive.usercontent.google.com/download?id=ID_123&export=download&confirm=t"},
        LinkCase{"https://drive.google.com/file/d", "https://drive.google.com/file/d"},
        LinkCase{"https://drive.google.com/file/d?id=ID_123", "https://drive.google.com/file/d?id=ID_123"},
        LinkCase{"https://example.org/podcast.mp3?id=7", "https://example.org/podcast.mp3?id=7"},
        // Hosts match exactly or as subdomains, never as a part of another name.
        LinkCase{"https://dl.dropbox.com/s/abc/a.mp3", "https://dl.dropbox.com/s/abc/a.mp3?dl=1"},
        LinkCase{"https://dropbox.com.example.net/s/a.m4a?dl=0", "https://dropbox.com.example.net/s/a.m4a?dl=0"},
        LinkCase{"https://notdropbox.com/a.mp3?dl=0", "https://notdropbox.com/a.mp3?dl=0"},
        LinkCase{"https://drive.google.com.example/file/d/ID/view", "https://drive.google.com.example/file/d/ID/view"},
        LinkCase{"https://mydrive.google.com/file/d/ID/view", "https://mydrive.google.com/file/d/ID/view"},
        // A decoded id is encoded again, so its "&" and "#" stay part of it.
        LinkCase{"https://drive.google.com/open?id=a%26b%23c",
            "https://drive.usercontent.google.com/download?id=a%26b%23c&export=download&confirm=t"},
        LinkCase{"https://drive.google.com/file/d/a%26export%3Dx/view",
            "https://drive.usercontent.google.com/download?id=a%26export%3Dx&export=download&confirm=t"}));

// Normalising a result again must change nothing: a Dropbox link that already ends in dl=1 must
// not gain a second one.
TEST(NormalizedTwice, GivesTheSameLink)
{
    for (const char *pasted : {"https://www.dropbox.com/s/abc/call.m4a?dl=0&x=1",
             "https://drive.google.com/file/d/ID_123/view",
             "https://drive.google.com/open?id=a%26b%23c",
             "https://drive.google.com/file/d/a%26export%3Dx/view",
             "example.com/audio/call.mp3"}) {
        const std::optional<QUrl> once = MediaLink::normalized(QString::fromUtf8(pasted));
        ASSERT_TRUE(once.has_value()) << pasted;
        // The link goes back in as encoded text; decoded, an id such as a%26b%23c would be cut at
        // its & on the second pass. Both sides are optionals, so a second pass without an address
        // fails too.
        EXPECT_EQ(MediaLink::normalized(once->toString(QUrl::FullyEncoded)), once) << pasted;
    }
}

// ---- File names from outside ----

struct NameCase {
    const char *link;
    const char *offered; // the server's suggestion
    const char *kept;
};

class SuggestedNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(SuggestedNameTest, KeepsOneSafeBaseName)
{
    const QString name
        = MediaLink::suggestedName(QUrl(QString::fromUtf8(GetParam().link)), QString::fromUtf8(GetParam().offered));
    EXPECT_EQ(name.toStdString(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Names,
    SuggestedNameTest,
    ::testing::Values(NameCase{"https://h.example/get", "Riunione.MP3", "Riunione.MP3"},
        NameCase{"https://h.example/get", "../evil.mp3", "evil.mp3"},
        NameCase{"https://h.example/get", "..\\..\\evil.mp3", "evil.mp3"},
        NameCase{"https://h.example/get", "/etc/cron.d/x.mp3", "x.mp3"},
        NameCase{"https://h.example/get", "...hidden.wav", "hidden.wav"},
        NameCase{"https://h.example/get",
            "a\tb\x01"
            "c.ogg",
            "abc.ogg"},
        NameCase{"https://h.example/get", "page.html", "h.example.m4a"},
        NameCase{"https://h.example/get", "..", "h.example.m4a"},
        NameCase{"https://h.example/dir/track.flac", "", "track.flac"},
        NameCase{"https://h.example/dir/%2E%2E%2Fup.mp3", "", "up.mp3"},
        NameCase{"https://h.example/watch", "", "h.example.m4a"}));

// The cap of 120 characters holds the extension too, whether the name is offered or made from
// the host.
TEST(SuggestedName, TheCapCountsTheExtension)
{
    // A DNS label holds at most 63 characters, so it takes two labels of 60 to pass the cap with a
    // valid host: 60 + 1 + 60 + 8 = 129 characters.
    const QString host = QString(60, u'a') + u'.' + QString(60, u'b') + QStringLiteral(".example");
    const QString fromHost = MediaLink::suggestedName(QUrl(u"https://"_qs + host + u"/get"_qs), QString());
    // 116 characters of the host and the 4 of .m4a make 120.
    EXPECT_EQ(fromHost, host.left(116) + QStringLiteral(".m4a"));
    const QString offered = MediaLink::suggestedName(QUrl(QStringLiteral("https://h.example/get")),
        QString(200, u'é') + QStringLiteral(".flac"));
    // The extension has 5 characters here, which leaves 115 for the stem. The cap counts QString
    // characters and not bytes: in UTF-8 this name takes 235 bytes, as each é needs two.
    EXPECT_EQ(offered, QString(115, u'é') + QStringLiteral(".flac"));
}

TEST(SuggestedName, LongNamesAreBoundedAndKeepTheirExtension)
{
    const QString name = MediaLink::suggestedName(QUrl(QStringLiteral("https://h.example/get")),
        QString(500, u'a') + QStringLiteral(".mp3"));
    EXPECT_EQ(name.size(), 120);
    EXPECT_TRUE(name.endsWith(u".mp3"));
}

TEST(DispositionName, ReadsPlainQuotedAndExtendedForms)
{
    EXPECT_EQ(MediaLink::dispositionName("attachment; filename=\"call one.mp3\""), u"call one.mp3");
    EXPECT_EQ(MediaLink::dispositionName("attachment; filename=x.wav"), u"x.wav");
    // filename* wins over filename, and its escapes are read as UTF-8: %C3%A8 is è.
    EXPECT_EQ(MediaLink::dispositionName("attachment; filename=\"a.mp3\"; filename*=UTF-8''riunione%C3%A8.m4a"),
        u"riunioneè.m4a");
    // Without a filename parameter the result is empty; this comparison does not tell a null
    // QString from an empty one.
    EXPECT_EQ(MediaLink::dispositionName("inline"), QString());
}

// ---- Downloads from a loopback server ----

class MediaLinkDownloadTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        ASSERT_TRUE(server.start());
        options.root = tempPath(QStringLiteral("downloads"));
        options.timeout = std::chrono::seconds(10);
    }

    // Blocks on the coroutine: QCoro::waitFor runs an event loop until the download ends, so
    // progress is reported before this returns. The argument is a path alone and cannot carry a
    // query. Reports of several calls add up in one list.
    std::expected<MediaLink::Download, MediaLink::Error> fetch(const QString &path)
    {
        QUrl url = server.baseUrl();
        url.setPath(path);
        return QCoro::waitFor(MediaLink::download(
            url,
            [this](std::optional<double> fraction) { reports.append(fraction); },
            options));
    }
    // Nothing of a refused download is left.
    void expectNothingLeft() const
    {
        // A root that was never created lists as empty too, so this also holds for a download
        // refused before any folder is made. Hidden entries count, or a dot-named leftover would
        // go unnoticed.
        EXPECT_TRUE(QDir(options.root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty())
            << QDir(options.root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ').toStdString();
    }
    int gets() const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.method == "GET";
        return count;
    }

    HttpTestServer server;
    MediaLink::Options options;
    QList<std::optional<double>> reports;
    const QByteArray audio = QByteArray(200000, 'a');
};

TEST_F(MediaLinkDownloadTest, AServerRefusingHeadStillGetsTheDownloadIntoAPrivateFolder)
{
    // The 405 must not end the download: the file still comes through GET.
    server.route("HEAD", QStringLiteral("/call.mp3"), Reply::bytes({}, "text/plain", 405));
    server.route("GET", QStringLiteral("/call.mp3"), Reply::bytes(audio, "audio/mpeg"));

    const auto result = fetch(QStringLiteral("/call.mp3"));
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(QFileInfo(result->file).fileName(), u"call.mp3");
    EXPECT_EQ(QFileInfo(result->file).absolutePath(), QFileInfo(result->folder).absoluteFilePath());
    EXPECT_EQ(QFileInfo(result->folder).absolutePath(), QFileInfo(options.root).absoluteFilePath());
    const QFile::Permissions mode = QFileInfo(result->folder).permissions();
    EXPECT_TRUE(mode.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Neither group nor others have any bit, so together with the check above the folder's mode is
    // 0700.
    EXPECT_FALSE(mode
        & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther));
    EXPECT_EQ(readFile(result->file), audio);
    ASSERT_FALSE(reports.isEmpty());
    // The last report has to be the whole file. value_or(-1) turns a report without a fraction
    // into a failed comparison.
    EXPECT_DOUBLE_EQ(reports.last().value_or(-1), 1.0);

    // Cleanup takes the folder and nothing beside it.
    writeFile(options.root + QStringLiteral("/other.txt"), "keep");
    MediaLink::discard(*result);
    EXPECT_FALSE(QFileInfo::exists(result->folder));
    EXPECT_TRUE(QFileInfo::exists(options.root + QStringLiteral("/other.txt")));
}

TEST_F(MediaLinkDownloadTest, AHostileSuggestedNameStaysInsideTheDownloadFolder)
{
    server.route("GET",
        QStringLiteral("/get"),
        Reply{200,
            {{"Content-Type", "audio/mpeg"}, {"Content-Disposition", "attachment; filename=\"../evil.mp3\""}},
            audio});
    const auto result = fetch(QStringLiteral("/get"));
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(QFileInfo(result->file).fileName(), u"evil.mp3");
    EXPECT_EQ(QFileInfo(result->file).absolutePath(), QFileInfo(result->folder).absoluteFilePath());
    // This is where ../evil.mp3 would land if it were resolved from the download's own folder.
    EXPECT_FALSE(QFileInfo::exists(options.root + QStringLiteral("/evil.mp3")));
}

TEST_F(MediaLinkDownloadTest, WithoutAnyNameTheFileIsNamedAfterTheHost)
{
    // Neither the segment "get" nor a header gives a file name, and the generic content type does
    // not lead to a refusal. The host is used without its port.
    server.route("GET", QStringLiteral("/get"), Reply::bytes(audio, "application/octet-stream"));
    const auto result = fetch(QStringLiteral("/get"));
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(QFileInfo(result->file).fileName(), u"127.0.0.1.m4a");
}

TEST_F(MediaLinkDownloadTest, RedirectsAreFollowedAndSignInPagesRefused)
{
    server.route("GET", QStringLiteral("/share"), Reply{302, {{"Location", "/files/talk.m4a"}}, {}});
    server.route("GET", QStringLiteral("/files/talk.m4a"), Reply::bytes(audio, "audio/mp4"));
    const auto followed = fetch(QStringLiteral("/share"));
    ASSERT_TRUE(followed.has_value()) << followed.error().message().toStdString();
    EXPECT_EQ(readFile(followed->file), audio);
    // The first file has to go, because expectNothingLeft() at the end looks at the same root.
    MediaLink::discard(*followed);

    // The redirect ends on an HTML page, yet the error is notPublic and not isAWebPage: a sign-in
    // address is told apart, so the message can point to the sharing settings.
    server.route("HEAD", QStringLiteral("/private"), Reply{302, {{"Location", "/ServiceLogin?continue=x"}}, {}});
    server.route("HEAD", QStringLiteral("/ServiceLogin"), Reply::html({}));
    const auto refused = fetch(QStringLiteral("/private"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Kind::notPublic);
    EXPECT_EQ(refused.error().message(),
        u"Questo file non è pubblico: il servizio chiede di accedere. Nelle sue impostazioni di condivisione scegli "
        u"«Chiunque abbia il link», poi riprova.");
    expectNothingLeft();
}

TEST_F(MediaLinkDownloadTest, WebPagesAreRefusedUnlessTheLinkNamesAMediaFile)
{
    server.route("GET", QStringLiteral("/page.html"), Reply::html("<html></html>"));
    const auto page = fetch(QStringLiteral("/page.html"));
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().kind, Kind::isAWebPage);
    EXPECT_EQ(page.error().message(),
        u"Questo link porta a una pagina di 127.0.0.1, non a un file. Vanno bene i link di condivisione di Drive e "
        u"Dropbox, o l'indirizzo diretto di un file (mp3, m4a, mp4…).");
    expectNothingLeft();

    // The same kind of reply that was refused for /page.html is accepted here, because the path
    // ends in .mp3.
    server.route("GET", QStringLiteral("/song.mp3"), Reply::html(audio));
    const auto song = fetch(QStringLiteral("/song.mp3"));
    ASSERT_TRUE(song.has_value()) << song.error().message().toStdString();
}

TEST_F(MediaLinkDownloadTest, AHugeAnnouncedLengthIsRefusedBeforeTheTransfer)
{
    // 4294967296 bytes divided by 1048576 are the 4096 MB reported below.
    server.route("HEAD", QStringLiteral("/big.mp4"), Reply{200, {{"Content-Length", "4294967296"}}, {}});
    // This route would deliver a small file, so a download that ignored the announced length would
    // succeed and fail the test. The count of GET requests below shows that the transfer never
    // began.
    server.route("GET", QStringLiteral("/big.mp4"), Reply::bytes(audio, "video/mp4"));
    options.limit = MediaLink::sizeLimit;
    const auto result = fetch(QStringLiteral("/big.mp4"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Kind::tooBig);
    EXPECT_EQ(result.error().mb, 4096);
    EXPECT_EQ(result.error().message(), u"Il file è troppo grande (4096 MB). Scaricalo a mano e importalo dal disco.");
    EXPECT_EQ(gets(), 0);
    expectNothingLeft();
}

TEST_F(MediaLinkDownloadTest, ABodyOverTheLimitIsStoppedAndReportedWithTheSizeReached)
{
    options.limit = MediaLink::mebibyte; // the test's own small limit
    // With HEAD refused no size is known before the GET, so the limit has to act on the GET
    // itself.
    server.route("HEAD", QStringLiteral("/long.wav"), Reply::bytes({}, "text/plain", 405));
    server.route("GET",
        QStringLiteral("/long.wav"),
        Reply::bytes(QByteArray(3 * MediaLink::mebibyte, 'x'), "audio/wav"));
    const auto result = fetch(QStringLiteral("/long.wav"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Kind::tooBig);
    // The size reached: past the limit by at most the last piece that arrived.
    EXPECT_GE(result.error().mb, 1);
    EXPECT_LE(result.error().mb, 3);
    expectNothingLeft();
}

TEST_F(MediaLinkDownloadTest, ErrorStatusesAndVideoSitesAreRefused)
{
    server.route("GET", QStringLiteral("/gone.mp3"), Reply::bytes("no", "text/plain", 404));
    const auto gone = fetch(QStringLiteral("/gone.mp3"));
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().kind, Kind::httpStatus);
    EXPECT_EQ(gone.error().message(),
        u"Il file non è raggiungibile (errore 404). Controlla che il link sia pubblico e non scaduto.");
    expectNothingLeft();

    const int before = server.requestCount();
    for (const char *link : {"https://www.youtube.com/watch?v=x", "https://youtu.be/x", "https://m.youtube.com/x"}) {
        // Called directly, since fetch() would put the path on the local server's address. The
        // empty {} is a default-constructed callback, so download() has to work without one.
        const auto video = QCoro::waitFor(MediaLink::download(QUrl(QString::fromUtf8(link)), {}, options));
        ASSERT_FALSE(video.has_value()) << link;
        EXPECT_EQ(video.error().kind, Kind::youTube) << link;
    }
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(MediaLinkDownloadTest, AConnectionDroppedBeforeAnyAnswerIsATransferError)
{
    server.route("HEAD", QStringLiteral("/x.mp3"), Reply::dropped());
    server.route("GET", QStringLiteral("/x.mp3"), Reply::dropped());
    const auto result = fetch(QStringLiteral("/x.mp3"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Kind::transfer);
    EXPECT_FALSE(result.error().message().isEmpty());
    expectNothingLeft();
}

// A server that drips under the pause limit ends at the deadline; the user's cancel ends a download
// at once. Neither leaves a file behind.
TEST_F(MediaLinkDownloadTest, ADripIsEndedByTheDeadlineAndACancelAtOnce)
{
    ::alarm(60);
    {
        // The alarm(60) above ends the process by SIGALRM if one of the downloads hangs; alarm(0)
        // at the end calls it off.
        StreamServer drip(StreamServer::Mode::drip, 1 << 20, std::chrono::milliseconds(10));
        ASSERT_TRUE(drip.listening());
        options.timeout = std::chrono::seconds(2);
        // Data keeps dripping in, so the 2 s timeout for a pause does not strike. The deadline
        // covers the download as a whole and ends it after 400 ms.
        options.deadline = std::chrono::milliseconds(400);
        const auto late = QCoro::waitFor(MediaLink::download(drip.url(u"/call.mp3"_qs), {}, options));
        ASSERT_FALSE(late.has_value());
        EXPECT_EQ(late.error().kind, Kind::transfer);
        EXPECT_EQ(late.error().message(), u"tempo scaduto");
        expectNothingLeft();
    }
    {
        StreamServer drip(StreamServer::Mode::drip, 1 << 20, std::chrono::milliseconds(10));
        // options still holds the 400 ms from the block above, which could end this download as a
        // transfer error before the cancel. An hour takes the deadline out of play.
        options.deadline = std::chrono::hours(1);
        options.stop = std::make_shared<NetworkCall::Stop>();
        int reports = 0;
        const auto stopped = QCoro::waitFor(MediaLink::download(
            drip.url(u"/call.mp3"_qs),
            [&](std::optional<double>) {
                // The stop comes from inside the progress callback, with the transfer under way,
                // so download() has to bear being cancelled during its own report. Comparing with
                // exactly 3 calls stop() once, even if more reports follow.
                if (++reports == 3)
                    options.stop->stop();
            },
            options));
        ASSERT_FALSE(stopped.has_value());
        EXPECT_EQ(stopped.error().kind, Kind::cancelled);
        EXPECT_EQ(stopped.error().message(), u"Download annullato.");
        expectNothingLeft();
    }
    ::alarm(0);
}

} // namespace
