/*
 * Checks the update path from the bottom up: ordering of version strings, parsing of the JSON
 * manifest, then whole checks against an HTTP server on loopback. For the whole checks the fixture
 * is itself the alert receiver, so what would be shown to the user lands in one ordered list of
 * strings. Settings, the application version and the shared updater are process-wide state, set
 * before each of those tests and unhooked after it. A test first decides what the server answers,
 * then runs a check, then compares the recorded alerts, the updater's phase and the remembered
 * version.
 */
#include "maintenance/UpdateChecker.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "maintenance/UpdateInstall.h"
#include "maintenance/Updater.h"
#include "tests/maintenance/UpdateKit.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// The comparison is strict, so equal versions give false in both directions. Pieces compare as
// numbers from the left: in "1.10" against "1.9" the second piece decides, 10 > 9, where a text
// comparison would say the opposite.
TEST(UpdateVersionTest, IsNewerComparesDottedNumbers)
{
    // Missing pieces count as 0, which makes "1.2" equal to "1.2.0". In "1.2.3-beta" the last
    // piece reads as 0, so it ties with "1.2.0" but still beats "1.1.9" on the second piece. The
    // pair around 9223372036854775807 needs full signed 64-bit precision.
    const struct {
        const char *a;
        const char *b;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"2", "", true},
        {"2", "1.99.99", true},
        {"", "", false},
        {"1.2.3-beta", "1.2.0", false}, // a suffix reads as 0
        {"1.2.3-beta", "1.1.9", true},
        {"1. 3", "1.0", false}, // a leading space reads as 0
        {"1..3", "1.3", false}, // empty pieces are dropped
        {"+2", "1", true},
        {"-1", "0", false},
        {"0", "-1", true},
        {"99999999999999999999", "1", false}, // overflow reads as 0
        {"9223372036854775807", "9223372036854775806", true},
        {"1.0", "1.+-1", false}, // two signs read as 0
        {"1.+-1", "1.0", false},
        {"1.-+1", "1.0", false},
        {"1.--1", "1.0", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UpdateChecker::isNewer(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.newer)
            << c.a << " vs " << c.b;
    }
}

TEST(UpdateManifestTest, FieldsComeByTheirJsonTypes)
{
    // The unknown key "other" must not make parsing fail, and the top-level digests keep the case
    // they were written in, as "AB" shows.
    const auto info = UpdateInfo::parse(R"({"version":"2.1","url":"https://x/p.tar.xz","notes":"N",
        "patchUrl":"https://x/a.tar.xz","patchSha256":"AB","sha256":"cd","modelSha256":"ef","other":1})");
    ASSERT_TRUE(info);
    // The braces fill the fields by position, so reordering the members of UpdateInfo changes what
    // this compares. The sizes and the member list are left at their defaults.
    EXPECT_EQ(*info,
        (UpdateInfo{u"2.1"_qs,
            u"https://x/p.tar.xz"_qs,
            u"N"_qs,
            u"https://x/a.tar.xz"_qs,
            u"AB"_qs,
            u"cd"_qs,
            u"ef"_qs}));

    // An optional field of the wrong type reads as absent instead of rejecting the manifest.
    const auto sparse = UpdateInfo::parse(R"({"version":"2.1","url":5,"notes":null,"patchUrl":[]})");
    ASSERT_TRUE(sparse);
    EXPECT_TRUE(sparse->dmgURL.isEmpty()); // no package: the check offers the maker's site instead
    EXPECT_FALSE(sparse->notes || sparse->patchURL || sparse->sha256);
    EXPECT_FALSE(sparse->hasVerifiableFullPackage());

    // The version is the one required field and must be a JSON string: 2.1 as a number is refused,
    // and so are a missing version, a top-level array, text that is not JSON and empty input.
    for (const char *invalid :
        {R"({"version":2.1})", R"({"url":"https://x"})", R"(["version"])", "<html>404</html>", ""})
        EXPECT_FALSE(UpdateInfo::parse(invalid)) << invalid;
}

// The signed member list and the sizes: a list with one entry it cannot read vouches for nothing,
// and a manifest without them (an older packaging) offers no package to install from.
TEST(UpdateManifestTest, TheMemberListAndSizesComeWholeOrNotAtAll)
{
    // Stops right after "files": so that each case can append its own value and the closing brace.
    const QByteArray head = R"({"version":"2.1","url":"https://x/p.tar.xz","sha256":"cd","size":123,)"
                            R"("patchUrl":"https://x/a.tar.xz","patchSha256":"ab","patchSize":45,"files":)";
    const QByteArray digest(64, 'a');
    // The digest goes in as upper case and is expected back in lower case below, so member digests
    // are normalized while parsing.
    const auto info = UpdateInfo::parse(head + R"([{"path":"bin","type":"dir"},{"path":"bin/norvane","type":"file",)"
        + R"("size":7,"sha256":")" + digest.toUpper() + R"("},{"path":"lib/x.so","type":"link","target":"x.so.1"}]})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, 123);
    EXPECT_EQ(info->patchSize, 45);
    ASSERT_TRUE(info->files);
    ASSERT_EQ(info->files->size(), 3);
    EXPECT_EQ(info->files->at(1),
        (UpdateInfo::File{u"bin/norvane"_qs, UpdateInfo::File::Type::file, 7, QString::fromLatin1(digest), {}}));
    EXPECT_EQ(info->files->at(2).target, u"x.so.1"_qs);
    EXPECT_TRUE(info->hasVerifiableFullPackage());
    EXPECT_TRUE(info->hasVerifiablePatch());

    // Paths must be relative, without "..", "." or empty components. A file needs a whole,
    // non-negative size and a digest, a link needs a target, the type must be a known one, and the
    // list itself must be an array.
    for (const char *bad :
        {R"([{"path":"../x","type":"dir"}])",
            R"([{"path":"a//b","type":"dir"}])",
            R"([{"path":"./a","type":"dir"}])",
            R"([{"path":"/etc","type":"dir"}])",
            R"([{"path":"a","type":"file","size":1}])", // no digest
            R"([{"path":"a","type":"file","size":-1,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}])",
            R"([{"path":"a","type":"file","size":1.5,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}])",
            R"([{"path":"a","type":"fifo"}])",
            R"([{"path":"a","type":"link"}])",
            R"({"path":"a"})"}) {
        // A bad list does not sink the manifest: the version can still be announced. Since the
        // head carries a valid address, digest and size, the missing list alone is what makes the
        // full package unverifiable.
        const auto parsed = UpdateInfo::parse(head + bad + '}');
        ASSERT_TRUE(parsed) << bad;
        EXPECT_FALSE(parsed->files) << bad;
        EXPECT_FALSE(parsed->hasVerifiableFullPackage()) << bad;
    }
    const auto older = UpdateInfo::parse(R"({"version":"2.1","url":"https://x/p.tar.xz","sha256":"cd"})");
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->hasVerifiableFullPackage());
    EXPECT_FALSE(older->hasVerifiablePatch());
}

// An update server on loopback that serves a manifest and its signature.
class UpdateCheckTest : public NorvaneTest, public UpdateChecker::Alerts
{
protected:
    // The server has to be listening before the settings are written, because the manifest address
    // is built from its base URL. The running version is 1.0.0, which the manifests of the tests
    // are measured against.
    void SetUp() override
    {
        NorvaneTest::SetUp();
        QCoreApplication::setApplicationVersion(u"1.0.0"_qs);
        ASSERT_TRUE(server.start());
        Defaults::shared().set(SettingsKeys::updateManifestURL.name(), manifestURL().toString());
        Defaults::shared().set(SettingsKeys::updatePublicKey.name(), keys.publicKeyBase64());
        Defaults::shared().set(SettingsKeys::updateWebsiteURL.name(), u"https://norvane.example/"_qs);
        Updater::Environment env; // no installation of its own: the manual road
        env.work = tempPath(u"work"_qs);
        env.downloads = tempPath(u"Downloads"_qs);
        updater = std::make_unique<Updater>(env);
        // The shared slot gets a raw pointer while the fixture keeps ownership, so whoever
        // destroys the updater must clear the slot first.
        Updater::setShared(updater.get());
        UpdateChecker::setAlerts(this);
    }
    void TearDown() override
    {
        // Both global pointers are cleared before the objects behind them go away; in the other
        // order they would dangle.
        UpdateChecker::setAlerts(nullptr);
        Updater::setShared(nullptr);
        updater.reset();
        QCoreApplication::setApplicationVersion(QString());
        NorvaneTest::TearDown();
    }

    QUrl manifestURL() const { return server.baseUrl().resolved(QUrl(u"/version.json"_qs)); }
    // Replaces what the server answers for a path; other paths answer 404.
    void answer(const QString &path, const HttpTestServer::Reply &reply)
    {
        replies.insert(path, reply);
        // Replies are looked up when a request arrives, so a later call changes the answer for the
        // same path. Each call also installs this handler again, replacing one a test has set, so
        // a test with its own handler must set it after its last call here.
        server.setHandler([this](const HttpTestServer::Request &request) {
            return replies.value(request.path, HttpTestServer::Reply::html("<html>404</html>", 404));
        });
    }
    // Without a signature argument the body is signed with the fixture's key; an empty byte array
    // is a different case and serves an empty signature. The status applies to the manifest alone,
    // the signature is answered separately.
    void serve(const QByteArray &manifest, std::optional<QByteArray> signature = std::nullopt, int status = 200)
    {
        answer(u"/version.json"_qs, HttpTestServer::Reply::json(manifest, status));
        answer(u"/version.json.sig"_qs,
            HttpTestServer::Reply::bytes(signature.value_or(keys.sign(manifest)), "application/octet-stream"));
    }
    // Without a package just the version is left, which still parses but gives the updater nothing
    // to download.
    QByteArray manifest(const QString &version, bool withPackage = true) const
    {
        QByteArray json = "{\"version\":\"" + version.toUtf8() + "\"";
        if (withPackage)
            json += ",\"url\":\"" + server.baseUrl().toString().toUtf8()
                + "/Norvane.tar.xz\",\"sha256\":\"00\",\"size\":1,\"files\":[]";
        return json + '}';
    }
    // Waits for the check to finish, so alerts can be compared right after it. A download the
    // check has started may still be running then.
    void check(bool manual) { QCoro::waitFor(UpdateChecker::run(manual)); }

    // The return value plays the user's answer: false, the default, stands for "Più tardi" and
    // true for "Scarica".
    bool offer(const UpdateInfo &info, const QString &informative) override
    {
        seen.append(u"offer "_qs + info.version + u": "_qs + informative);
        return answerDownload;
    }
    void upToDate(const QString &informative) override { seen.append(u"aggiornato: "_qs + informative); }
    void cannotCheck(const QString &informative) override { seen.append(u"impossibile: "_qs + informative); }
    void notSelfUpdating(const QString &text) override { seen.append(u"non si aggiorna: "_qs + text); }
    void openInBrowser(const QUrl &url) override { seen.append(u"browser "_qs + url.toString()); }

    UpdateKit::KeyPair keys;
    HttpTestServer server;
    QHash<QString, HttpTestServer::Reply> replies;
    std::unique_ptr<Updater> updater;
    // One list for all kinds of alert, so a comparison also proves their order and that nothing
    // else was shown.
    QStringList seen;
    bool answerDownload = false;
};

TEST_F(UpdateCheckTest, FetchAcceptsOnlyTheMakersSignature)
{
    const QByteArray good = manifest(u"2.0"_qs);
    // An absent failure means the fetch must succeed. The signature covers the exact bytes: one
    // added space leaves valid JSON but breaks it. The numeric version and the oversized body are
    // correctly signed, so they must be refused for their content and their length.
    const struct {
        const char *name;
        QByteArray body;
        std::optional<QByteArray> signature;
        int status;
        std::optional<UpdateChecker::Failure> failure;
    } cases[] = {
        {"signed", good, std::nullopt, 200, std::nullopt},
        {"other key", good, UpdateKit::KeyPair().sign(good), 200, UpdateChecker::Failure::invalidResponse},
        {"changed after signing", good + ' ', keys.sign(good), 200, UpdateChecker::Failure::invalidResponse},
        {"no signature", good, QByteArray(), 200, UpdateChecker::Failure::invalidResponse},
        {"numeric version", R"({"version":2})", std::nullopt, 200, UpdateChecker::Failure::invalidResponse},
        {"html error page", "<html>Not found</html>", std::nullopt, 404, UpdateChecker::Failure::invalidResponse},
        {"too large",
            good + QByteArray(UpdateChecker::maxManifestBytes + 1, ' '),
            std::nullopt,
            200,
            UpdateChecker::Failure::invalidResponse},
    };
    for (const auto &c : cases) {
        serve(c.body, c.signature, c.status);
        const auto got = QCoro::waitFor(UpdateChecker::fetch(manifestURL(), keys.publicKeyBase64()));
        // Has to stop the test on a mismatch, since the branches below read either the error or
        // the value, and reading the wrong one is not valid.
        ASSERT_EQ(got.has_value(), !c.failure) << c.name;
        if (c.failure) {
            EXPECT_EQ(got.error().first, *c.failure) << c.name;
        } else {
            EXPECT_EQ(got->version, u"2.0"_qs);
        }
    }
    // Port 1 on loopback is expected to have no listener, so the connection itself fails. That is
    // reported as requestFailed, apart from an answer that arrived and was refused.
    QUrl nowhere(u"http://127.0.0.1:1/version.json"_qs);
    const auto down = QCoro::waitFor(UpdateChecker::fetch(nowhere, keys.publicKeyBase64()));
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error().first, UpdateChecker::Failure::requestFailed);
}

TEST_F(UpdateCheckTest, ManualChecksAlwaysAnswer)
{
    // "1.0" equals the running "1.0.0", since the missing piece counts as 0, so this check reports
    // that the application is up to date.
    serve(manifest(u"1.0"_qs));
    check(true);
    serve(manifest(u"2.0"_qs));
    check(true);
    check(true); // a manual check offers the same version again
    serve("<html>oops</html>", std::nullopt, 500);
    check(true);
    EXPECT_EQ(seen,
        QStringList({u"aggiornato: Hai già l'ultima versione di Norvane (1.0.0)."_qs,
            u"offer 2.0: Una nuova versione di Norvane è pronta da scaricare."_qs,
            u"offer 2.0: Una nuova versione di Norvane è pronta da scaricare."_qs,
            u"impossibile: Riprova più tardi."_qs}));
    EXPECT_EQ(updater->phase(), Updater::Phase::idle);
    // Declining an offer of a manual check leaves no trace, which is why the second one could
    // offer 2.0 again.
    EXPECT_FALSE(Defaults::shared().contains(SettingsKeys::lastPromptedVersion.name()));
}

// A build without the key of its updates asks no server: a manual check says the build does
// not update itself, where it said the server did not answer, as if that would pass.
TEST_F(UpdateCheckTest, ABuildWithoutAKeyToldThatItDoesNotUpdateItself)
{
    // Records every request and would offer a newer version, so an empty list at the end proves
    // that neither check contacted the server.
    QList<HttpTestServer::Request> asked;
    server.setHandler([&](const HttpTestServer::Request &request) {
        asked.append(request);
        return HttpTestServer::Reply::json(manifest(u"2.0"_qs));
    });
    Defaults::shared().remove(SettingsKeys::updatePublicKey.name());
    check(true);
    check(false);
    // A single entry for two checks: the manual one answers, the background one stays quiet.
    EXPECT_EQ(seen,
        QStringList{u"non si aggiorna: Questa versione non si aggiorna da sola: per una versione nuova, installa il "
                    "suo pacchetto (o ricostruisci Norvane dai sorgenti)."_qs});
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(updater->phase(), Updater::Phase::idle);
}

// Quitting during a silent download leaves the version unremembered and the bytes on disk: the
// next start's check takes the download up where it stopped.
TEST_F(UpdateCheckTest, AnInterruptedSilentDownloadComesBackAndResumes)
{
    QByteArray payload(300 * 1024, '\0');
    // With i * 7 alone the bytes would repeat every 256, and the cut at 102400 is a multiple of
    // 256, so resuming at a wrong offset could go unnoticed. With i / 251 added, byte 0 is 0 while
    // byte 102400 is 407 modulo 256, which is 151.
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7 + i / 251);
    const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    const QByteArray signedManifest = "{\"version\":\"2.0\",\"url\":\"" + server.baseUrl().toString().toUtf8()
        + "/Norvane.tar.xz\",\"sha256\":\"" + digest + "\",\"size\":" + QByteArray::number(payload.size())
        + ",\"files\":[]}";
    serve(signedManifest);
    QList<HttpTestServer::Request> asked;
    bool resumeAsked = false;
    // Replaces the handler that serve() has just installed, so it must come after it; the manifest
    // and signature still come from the stored replies.
    server.setHandler([&](const HttpTestServer::Request &request) {
        if (request.path != u"/Norvane.tar.xz"_qs)
            return replies.value(request.path, HttpTestServer::Reply::html("<html>404</html>", 404));
        asked.append(request);
        HttpTestServer::Reply reply = HttpTestServer::Reply::ranged(request, payload, "\"v1\"");
        if (asked.size() == 1) {
            reply.cutAfter = 100 * 1024; // the line breaks once
        } else if (asked.size() == 2) {
            resumeAsked = true;
            reply.delay = std::chrono::seconds(30); // under way when the application quits
        }
        return reply;
    });
    check(false);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(updater->phase(), Updater::Phase::downloading); // silently, autoInstallUpdates absent
    EXPECT_TRUE(updater->silent());
    check(false); // a check during the download leaves it alone
    ASSERT_TRUE(waitUntil([&] { return resumeAsked; }));
    // The first request was cut and the second is the updater's own retry; the extra check added
    // none.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(Defaults::shared().contains(SettingsKeys::lastPromptedVersion.name()));

    // The application quits; the next one starts and checks.
    Updater::setShared(nullptr);
    // Destroying the updater in mid-download stands for quitting; the partial file must survive
    // it.
    updater.reset();
    // The partial file is named after the package's digest, so a new updater can find the bytes
    // that belong to the same package.
    const QString partial = tempPath(u"work/"_qs) + QString::fromLatin1(digest) + u".part"_qs;
    // Exactly the bytes before the cut: the delayed second answer has added nothing.
    ASSERT_EQ(QFileInfo(partial).size(), 100 * 1024);
    // A leftover under another name must be swept away by the cleanup, while the partial download
    // stays.
    writeFile(tempPath(u"work/norvane-update-1B2C"_qs), "an older download");
    UpdateInstall::cleanDownloads(tempPath(u"work"_qs));
    EXPECT_EQ(QDir(tempPath(u"work"_qs)).entryList(QDir::Files), QStringList({QFileInfo(partial).fileName()}));
    // A fresh updater on the same work folder shares nothing with the old one but the files on
    // disk.
    Updater::Environment env;
    env.work = tempPath(u"work"_qs);
    env.downloads = tempPath(u"Downloads"_qs);
    updater = std::make_unique<Updater>(env);
    Updater::setShared(updater.get());
    check(false);
    ASSERT_TRUE(waitUntil([&] { return updater->phase() != Updater::Phase::downloading; }));
    // With no installation of its own to replace, the updater ends by leaving the finished package
    // for the user.
    ASSERT_EQ(updater->phase(), Updater::Phase::manualFallback) << updater->message().toStdString();
    EXPECT_EQ(readFile(updater->location()), payload);
    ASSERT_EQ(asked.size(), 3);
    // Bytes 0 to 102399 are already on disk, so the request starts at 102400 and leaves the end
    // open.
    EXPECT_EQ(asked[2].header("Range"), QByteArray("bytes=102400-"));
    EXPECT_TRUE(seen.isEmpty());
}

// "Più tardi" on an offer of a background check is the one answer remembered.
TEST_F(UpdateCheckTest, ADeclinedOfferStaysQuietUntilANewerVersion)
{
    // Turning automatic installation off makes a background check ask instead of downloading
    // silently.
    Defaults::shared().set(SettingsKeys::autoInstallUpdates.name(), false);
    serve(manifest(u"2.0"_qs));
    check(false);
    EXPECT_EQ(Defaults::shared().string(SettingsKeys::lastPromptedVersion.name()), u"2.0"_qs);
    // Version 2.0 is now remembered as declined, so this check adds no offer; 2.1 below does.
    check(false);
    serve(manifest(u"2.1"_qs));
    check(false);
    EXPECT_EQ(seen,
        QStringList({u"offer 2.0: Una nuova versione di Norvane è pronta da scaricare."_qs,
            u"offer 2.1: Una nuova versione di Norvane è pronta da scaricare."_qs}));
}

TEST_F(UpdateCheckTest, BackgroundChecksOfferWhenAskedToOrWhenNoPackageCanBeVerified)
{
    Defaults::shared().set(SettingsKeys::autoInstallUpdates.name(), false);
    serve(manifest(u"2.0"_qs));
    check(false);
    EXPECT_EQ(seen, QStringList({u"offer 2.0: Una nuova versione di Norvane è pronta da scaricare."_qs}));
    EXPECT_EQ(updater->phase(), Updater::Phase::idle); // "Più tardi"

    // Back to the default, under which a verifiable package would be downloaded silently, so the
    // missing package is now the reason for the offer. The version must also move on to 2.1,
    // because 2.0 was declined above.
    Defaults::shared().remove(SettingsKeys::autoInstallUpdates.name());
    seen.clear();
    answerDownload = true;
    serve(manifest(u"2.1"_qs, false));
    check(false);
    // Without a signed package "Scarica" opens the maker's site; nothing is downloaded.
    EXPECT_EQ(seen,
        QStringList({u"offer 2.1: Una nuova versione di Norvane è pronta da scaricare."_qs,
            u"browser https://norvane.example/"_qs}));
    EXPECT_EQ(updater->phase(), Updater::Phase::idle);
}

TEST_F(UpdateCheckTest, BackgroundChecksLeaveABusyUpdaterAlone)
{
    // The delay keeps the download of 2.5 under way while the check for 3.0 runs.
    HttpTestServer::Reply slow = HttpTestServer::Reply::bytes("x", "application/octet-stream");
    slow.delay = std::chrono::seconds(20);
    answer(u"/Norvane.tar.xz"_qs, slow);
    serve(manifest(u"3.0"_qs));
    updater->start(*UpdateInfo::parse(manifest(u"2.5"_qs)), false);
    check(false);
    // The busy updater keeps its version, and 3.0 is not marked as prompted, so a later check can
    // still bring it up.
    EXPECT_FALSE(Defaults::shared().contains(SettingsKeys::lastPromptedVersion.name()));
    EXPECT_EQ(updater->version(), u"2.5"_qs);
    updater->cancel();

    // With the updater free again, a remembered version is enough to hold back the silent download
    // too, not just the offer.
    Defaults::shared().set(SettingsKeys::lastPromptedVersion.name(), u"3.0"_qs);
    check(false);
    EXPECT_EQ(updater->phase(), Updater::Phase::idle);
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
