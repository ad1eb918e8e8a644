/*
 * Drives the updater from download to swapped installation, with real archives, a loopback server,
 * real processes and temporary folders. The fixture packs a full package and a patch without the
 * model, and environment() replaces the application's side effects with hooks that write into two
 * lists the tests compare. The first tests cover downloading, the next call the staging step
 * directly with altered archives or lists, and the last run the install script under bash, kill it
 * halfway and let the repair clean up. The usual order is to set the server's answers, build the
 * updater, call start() and wait with settled() before looking at the phase. Tests that loop over
 * cases clear folders and lists themselves, since the fixture is set up once per test.
 */
#include "maintenance/Updater.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "maintenance/UpdateInstall.h"
#include "maintenance/UpdateStaging.h"
#include "tests/maintenance/UpdateKit.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <sys/stat.h>

namespace {

using UpdateKit::Member;

// An updater over the test's own folders and a package server on loopback.
class UpdaterTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // The server must listen before info() is called, because the package addresses are built
        // from its base URL.
        ASSERT_TRUE(server.start());
        opt = tempPath(u"opt"_qs);
        QDir().mkpath(opt);
        // Both packages are kept twice: as files, which info() hashes, and as bytes, which the
        // server handlers send. They differ in the model alone, present in the full one.
        UpdateKit::writeArchive(tempPath(u"full.tar.xz"_qs), UpdateKit::tree(u"2.0"_qs, true));
        full = readFile(tempPath(u"full.tar.xz"_qs));
        UpdateKit::writeArchive(tempPath(u"patch.tar.xz"_qs), UpdateKit::tree(u"2.0"_qs));
        patch = readFile(tempPath(u"patch.tar.xz"_qs));
    }

    // With `installed`, version 1.0 is written under opt again at each call. The hooks capture the
    // fixture and record instead of acting, so no test quits or opens anything.
    Updater::Environment environment(bool installed)
    {
        Updater::Environment env;
        if (installed) {
            env.installation = opt + u"/Norvane"_qs;
            // The installed model is the one the new version's list names: the patch fits.
            UpdateKit::writeInstallation(env.installation, u"1.0"_qs, UpdateKit::modelBytes());
        }
        env.swapTool = QStringLiteral(NORVANE_SWAP_TOOL);
        env.work = tempPath(u"work"_qs);
        env.downloads = tempPath(u"Downloads"_qs);
        env.scripts = tempPath(u"run"_qs);
        // A fixed number, so that the install test can compare the script's whole command line.
        env.pid = [] { return qint64(4242); };
        env.notify = [this](const QString &title, const QString &) { notified.append(title); };
        env.quit = [this] { events.append(u"quit"_qs); };
        env.exit = [this](int code) { events.append(u"exit "_qs + QString::number(code)); };
        env.reveal = [this](const QString &path) { events.append(u"reveal "_qs + path); };
        // Reports success without starting anything: the command becomes one line of `events`.
        env.startDetached = [this](const QString &program, const QStringList &arguments) {
            events.append(program + u' ' + arguments.join(u' '));
            return true;
        };
        // Kept to milliseconds so the install test is quick, and in the order it expects: the quit
        // request first, the forced exit after it.
        env.quitDelay = std::chrono::milliseconds(1);
        env.exitDelay = std::chrono::milliseconds(2);
        return env;
    }
    // Describes both packages as they are on disk at the time of the call, so a test that rewrites
    // them must call this afterwards. The file list is that of the full tree: the patch holds
    // eight of its nine entries, and the model has to come from the installation.
    UpdateInfo info(const QString &version = u"2.0"_qs) const
    {
        UpdateInfo i;
        i.version = version;
        i.dmgURL = server.baseUrl().toString() + u"/full.tar.xz"_qs;
        i.sha256 = UpdateKit::sha256(tempPath(u"full.tar.xz"_qs));
        i.patchURL = server.baseUrl().toString() + u"/patch.tar.xz"_qs;
        i.patchSHA256 = UpdateKit::sha256(tempPath(u"patch.tar.xz"_qs)).toUpper(); // case does not matter
        i.size = full.size();
        i.patchSize = patch.size();
        i.files = UpdateKit::files(UpdateKit::tree(u"2.0"_qs, true));
        return i;
    }
    // Waits until the updater leaves `downloading`.
    static bool settled(const Updater &updater)
    {
        // True at once when no download is running, so it belongs after start(). False means that
        // 20 seconds were not enough.
        return waitUntil([&] { return updater.phase() != Updater::Phase::downloading; }, std::chrono::seconds(20));
    }
    [[nodiscard]] QStringList stages() const
    {
        // The names start with a dot, so without the Hidden filter no stage would be found and
        // checks for an empty list would prove nothing.
        return QDir(opt).entryList({u".norvane-stage-*"_qs}, QDir::Dirs | QDir::Hidden);
    }
    // What the installation's binary answers to "--version".
    [[nodiscard]] static QByteArray runVersion(const QString &installation)
    {
        QProcess binary;
        binary.start(installation + u"/bin/norvane"_qs, {u"--version"_qs});
        // A binary that does not start or hangs for 10 seconds gives a text equal to no version,
        // so the comparison fails with a readable value.
        if (!binary.waitForFinished(10000))
            return "did not answer";
        return binary.readAllStandardOutput().trimmed();
    }
    [[nodiscard]] int requestsFor(const QString &path) const
    {
        // Counts from the start of the test, over all the updaters it has created.
        int n = 0;
        for (const HttpTestServer::Request &r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    HttpTestServer server;
    // The folder that holds the installation and its stages. environment() reads it at each call,
    // so a test can point it at another disk first.
    QString opt;
    QByteArray full;
    QByteArray patch;
    QStringList notified;
    // What the hooks were asked to do, in order; notification titles go to `notified` instead.
    QStringList events;
};

TEST_F(UpdaterTest, ADownloadResumesThreeTimesWhereItBrokeOff)
{
    // Three cut answers and a whole one make four requests, the first try and three resumes.
    int drops = 3;
    QList<HttpTestServer::Request> asked;
    server.setHandler([&](const HttpTestServer::Request &request) {
        asked.append(request);
        HttpTestServer::Reply reply = HttpTestServer::Reply::ranged(request, full, "\"v1\"");
        // Cuts a third of what this answer holds. With 900 bytes to fetch, the breaks come after
        // 300, then 200 of the remaining 600, then 133 of the remaining 400, and the last answer
        // brings 267.
        if (drops-- > 0)
            reply.cutAfter = reply.body.size() / 3;
        return reply;
    });
    Updater updater(environment(false));
    // Nothing is installed here, so the download ends as a file for the user in Downloads, not as
    // a stage.
    updater.start(info(), false);
    ASSERT_TRUE(settled(updater));

    ASSERT_EQ(updater.phase(), Updater::Phase::manualFallback) << updater.message().toStdString();
    EXPECT_EQ(updater.location(), tempPath(u"Downloads/Norvane.tar.xz"_qs));
    EXPECT_EQ(readFile(updater.location()), full);
    ASSERT_EQ(asked.size(), 4);
    // The first request asks for the whole file. The resumes send back the ETag in If-Range, so a
    // server whose file has changed answers with the whole new one instead of a tail that does not
    // fit.
    EXPECT_FALSE(asked[0].hasHeader("Range"));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(asked[i].header("Range").startsWith("bytes=")) << i;
        EXPECT_EQ(asked[i].header("If-Range"), QByteArray("\"v1\""));
    }
    // A visible update speaks through its sheet, not through notifications.
    EXPECT_TRUE(notified.isEmpty());

    updater.openDownloaded();
    EXPECT_EQ(events, QStringList({u"reveal "_qs + updater.location()}));
}

TEST_F(UpdaterTest, FailedDownloadsEndByHowTheyStarted)
{
    // `drops` is how many answers break off; `status` picks between the package and an error page.
    // Four breaks use up the first try and the three resumes. A fifth request would be answered in
    // full, so one resume too many would end in success and fail the case.
    const struct {
        const char *name;
        int drops;
        int status;
        bool silent;
        Updater::Phase phase;
    } cases[] = {
        {"four breaks, visible", 4, 200, false, Updater::Phase::failed},
        {"four breaks, silent", 4, 200, true, Updater::Phase::idle},
        {"error page", 0, 404, false, Updater::Phase::failed},
        {"server error, silent", 0, 500, true, Updater::Phase::idle},
    };
    for (const auto &c : cases) {
        int drops = c.drops;
        server.setHandler([&](const HttpTestServer::Request &request) {
            HttpTestServer::Reply reply = c.status == 200 ? HttpTestServer::Reply::ranged(request, full, "\"v1\"")
                                                          : HttpTestServer::Reply::html("<html>nope</html>", c.status);
            if (drops-- > 0)
                reply.cutAfter = 100;
            return reply;
        });
        // Set beforehand, so that its absence at the end shows that the silent failure removed it.
        Defaults::shared().set(SettingsKeys::lastPromptedVersion.name(), u"2.0"_qs);
        Updater updater(environment(false));
        updater.start(info(), c.silent);
        ASSERT_TRUE(settled(updater)) << c.name;
        // The same failure has two ends: a visible update stays in `failed` with a message, a
        // silent one goes back to `idle`.
        EXPECT_EQ(updater.phase(), c.phase) << c.name;
        if (c.phase == Updater::Phase::failed) {
            EXPECT_FALSE(updater.message().isEmpty()) << c.name;
        }
        // A silent failure lets the next background check try the same version again.
        EXPECT_EQ(Defaults::shared().contains(SettingsKeys::lastPromptedVersion.name()), !c.silent) << c.name;
        // Neither a partial file nor an error page may end up under the package's name.
        EXPECT_FALSE(QFileInfo::exists(tempPath(u"Downloads/Norvane.tar.xz"_qs))) << c.name;
        EXPECT_TRUE(QDir(tempPath(u"work"_qs)).isEmpty()) << c.name;
    }
}

TEST_F(UpdaterTest, AChangedFileRestartsAndTheSignedSizeGivesProgressWithoutALength)
{
    // Counts the answers given: the first carries the ETag "v1" and later ones "v2", so the
    // resume's If-Range no longer matches.
    int calls = 0;
    server.setHandler([&](const HttpTestServer::Request &request) {
        // The first answer breaks off; the file then changes, so the resume gets it whole.
        HttpTestServer::Reply reply = HttpTestServer::Reply::ranged(request, full, calls == 0 ? "\"v1\"" : "\"v2\"");
        // Breaks the first answer after 200 bytes and sends the later ones without a length, which
        // leaves the signed size as the one known total.
        if (calls++ == 0)
            reply.cutAfter = 200;
        else
            reply.omitLength = true;
        return reply;
    });
    Updater updater(environment(false));
    QList<double> fractions;
    // Connected before start(), so the first progress is recorded too. The updater repeats this
    // signal while the phase stays the same, hence the check.
    QObject::connect(&updater, &Updater::phaseChanged, &updater, [&] {
        if (updater.phase() == Updater::Phase::downloading)
            fractions.append(updater.fraction());
    });
    updater.start(info(), false);
    ASSERT_TRUE(settled(updater));
    ASSERT_EQ(updater.phase(), Updater::Phase::manualFallback) << updater.message().toStdString();
    // Equal to the new file as a whole: the 200 bytes of the first answer were not left in front
    // of it.
    EXPECT_EQ(readFile(updater.location()), full);
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_GT(fractions.first(), -1);
    // The length-less answer still counted up to the whole, by the signed size.
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
}

TEST_F(UpdaterTest, CancelStopsQuietlyAndATamperedPackageNeverLands)
{
    HttpTestServer::Reply slow = HttpTestServer::Reply::bytes(full, "application/octet-stream");
    // The answer is due two seconds after the request and the wait below lasts 2.5, so it would
    // fall inside that wait if cancelling had not stopped it.
    slow.delay = std::chrono::seconds(2);
    server.setHandler([&](const HttpTestServer::Request &) { return slow; });
    Updater updater(environment(false));
    QSignalSpy phases(&updater, &Updater::phaseChanged);
    updater.start(info(), false);
    // Cancels once the request has reached the server, so a transfer is really under way.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    updater.cancel();
    EXPECT_EQ(updater.phase(), Updater::Phase::idle);
    const qsizetype after = phases.size();
    ASSERT_FALSE(phases.wait(2500)); // the late answer changes nothing
    EXPECT_EQ(phases.size(), after);

    UpdateInfo tampered = info();
    // As long as a real digest but not the one of this package, so the transfer itself succeeds
    // and the comparison afterwards has to reject it.
    tampered.sha256 = QString(64, u'0');
    server.setHandler([&](const HttpTestServer::Request &) {
        return HttpTestServer::Reply::bytes(full, "application/octet-stream");
    });
    // The same updater again: a cancelled download must not hinder the next one.
    updater.start(tampered, false);
    ASSERT_TRUE(settled(updater));
    EXPECT_EQ(updater.phase(), Updater::Phase::failed);
    EXPECT_FALSE(QFileInfo::exists(tempPath(u"Downloads/Norvane.tar.xz"_qs)));
    EXPECT_TRUE(QDir(tempPath(u"work"_qs)).isEmpty());
}

// A download that is not the package its signature names is discarded, and that is what the log
// and the user are told: on the sheet, or for a silent update in a notification, and afterwards
// in the update row of the settings and the tray menu, until the next download.
TEST_F(UpdaterTest, ADownloadThatIsNotItsSignedPackageIsDiscardedAndSaidSo)
{
    server.route("GET", u"/patch.tar.xz"_qs, HttpTestServer::Reply::bytes(patch, "application/octet-stream"));
    server.route("GET", u"/full.tar.xz"_qs, HttpTestServer::Reply::bytes(full, "application/octet-stream"));
    QStringList log;
    // The sink refers to the local list, so it has to be taken out before the test returns; the
    // last line does that.
    Log::setSinkForTests([&](Log::Area, const QString &line) { log.append(line); });
    const struct {
        const char *name;
        bool installed; // a patch is tried first
        bool silent;
    } cases[] = {
        {"the full package, asked for", false, false},
        {"the full package, in the background", false, true},
        {"a patch and then the full package, in the background", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        notified.clear();
        QFile::remove(tempPath(u"Downloads/Norvane.tar.xz"_qs)); // the last case's good download
        Updater updater(environment(c.installed));
        UpdateInfo offered = info();
        // Both digests are wrong, so in the installed case the patch is refused first and then the
        // full package it falls back to.
        offered.sha256 = QString(64, u'b');
        offered.patchSHA256 = QString(64, u'a');
        updater.start(offered, c.silent);
        ASSERT_TRUE(settled(updater));
        EXPECT_EQ(updater.phase(), c.silent ? Updater::Phase::idle : Updater::Phase::failed);
        const QString title = u"Aggiornamento scartato: il download non corrispondeva alla firma"_qs;
        EXPECT_EQ(updater.problemTitle(), title);
        EXPECT_TRUE(updater.problem().contains(u"non corrispondeva alla sua firma ed è stato scartato"_qs))
            << updater.problem().toStdString();
        if (c.silent) {
            // One notification, even in the case where two packages were thrown away one after the
            // other.
            EXPECT_EQ(notified, QStringList{title});
        } else {
            EXPECT_EQ(updater.message(), updater.problem());
        }
        // One line for each package fetched: two when a patch was tried before the full one,
        // otherwise one.
        EXPECT_EQ(log.filter(u"pacchetto scaricato diverso dalla sua firma: scartato"_qs).size(), c.installed ? 2 : 1)
            << log.join(u'\n').toStdString();
        EXPECT_EQ(log.filter(u"non applicabile (diverso dalla sua firma, scartato)"_qs).size(), c.installed ? 1 : 0);
        // The transfers were complete, so the log must not blame the connection.
        EXPECT_TRUE(log.filter(u"download interrotto"_qs).isEmpty()) << log.join(u'\n').toStdString();
        // Discarded: nowhere to be installed from, by hand or by the next start.
        EXPECT_FALSE(QFileInfo::exists(tempPath(u"Downloads/Norvane.tar.xz"_qs)));
        EXPECT_TRUE(QDir(tempPath(u"work"_qs)).isEmpty());
        EXPECT_TRUE(stages().isEmpty());

        // The next download that is its package says nothing of it any more.
        updater.start(info(), false);
        // Checked right after start(), before the download ends: starting is what clears the old
        // problem.
        EXPECT_TRUE(updater.problem().isEmpty());
        ASSERT_TRUE(settled(updater));
        EXPECT_TRUE(updater.problemTitle().isEmpty());
        // Removes the stage that the installed case has by now, so nothing staged is left in opt.
        updater.cancel();
    }
    Log::setSinkForTests({});
}

TEST_F(UpdaterTest, APatchIsStagedWithTheInstalledModelAndABadOneFallsBackToTheFullPackage)
{
    server.route("GET", u"/patch.tar.xz"_qs, HttpTestServer::Reply::bytes(patch, "application/octet-stream"));
    server.route("GET", u"/full.tar.xz"_qs, HttpTestServer::Reply::bytes(full, "application/octet-stream"));
    {
        Updater updater(environment(true));
        ASSERT_TRUE(updater.canSelfInstall());
        updater.start(info(), true);
        // Known as soon as start() returns: an installation whose model matches the signed list
        // gets the patch.
        EXPECT_EQ(updater.mode(), Updater::Mode::patch);
        ASSERT_TRUE(settled(updater));
        ASSERT_EQ(updater.phase(), Updater::Phase::readyToInstall) << updater.message().toStdString();
        EXPECT_FALSE(updater.sheetWanted()); // silent
        const QString tree = updater.location();
        EXPECT_TRUE(QFileInfo(tree).fileName() == u"Norvane"_qs);
        // Going up twice from the tree gives opt, as the stage folder lies between them. Staying
        // in the same folder matters for the later swap, since a rename works within one file
        // system.
        EXPECT_EQ(QFileInfo(QFileInfo(tree).absolutePath()).absolutePath(), opt); // beside the installation
        // The patch carries no model, so these bytes can have come from the installation alone.
        EXPECT_EQ(readFile(tree + u'/' + UpdateStaging::modelPath.toString()), UpdateKit::modelBytes());
        EXPECT_EQ(notified, QStringList({u"Norvane 2.0 è pronto"_qs}));
        // The patch was enough: the bigger package was not asked for.
        EXPECT_EQ(requestsFor(u"/full.tar.xz"_qs), 0);

        // Closing the sheet keeps it for the quit; cancelling removes the stage.
        updater.dismissSheet();
        EXPECT_EQ(updater.phase(), Updater::Phase::readyToInstall);
        updater.cancel();
        EXPECT_TRUE(stages().isEmpty());
    }
    {
        UpdateInfo bad = info();
        // Spoils the patch alone; the digest of the full package stays right, so the fallback can
        // succeed.
        bad.patchSHA256 = QString(64, u'a');
        Updater updater(environment(true));
        updater.start(bad, false);
        // The mode changes when the updater gives up on the patch. Waiting for it first makes sure
        // that the phase checked below belongs to the full package.
        ASSERT_TRUE(waitUntil([&] { return updater.mode() == Updater::Mode::dmg; }));
        ASSERT_TRUE(settled(updater));
        ASSERT_EQ(updater.phase(), Updater::Phase::readyToInstall) << updater.message().toStdString();
        // The first block made no such request, so this one is the fallback's.
        EXPECT_EQ(requestsFor(u"/full.tar.xz"_qs), 1);
        EXPECT_EQ(readFile(updater.location() + u'/' + UpdateStaging::modelPath.toString()), UpdateKit::modelBytes());
        EXPECT_EQ(stages().size(), 1);
        updater.cancel();
    }
}

TEST_F(UpdaterTest, StagingRefusesWhatTheSignedManifestDoesNotVouchFor)
{
    const QString installed = opt + u"/Norvane"_qs;
    // Uses the short default model. It does not matter here, since the lists in this test name no
    // model.
    UpdateKit::writeInstallation(installed, u"1.0"_qs);
    QList<Member> good = UpdateKit::tree(u"2.0"_qs);
    // These two return altered copies and leave `good` untouched, so the cases do not influence
    // each other.
    const auto with = [&](const QList<Member> &extra) {
        QList<Member> members = good;
        members.append(extra);
        return members;
    };
    const auto without = [&](const QString &path) {
        QList<Member> members = good;
        members.removeIf([&](const Member &m) { return m.path == path; });
        return members;
    };
    QList<Member> changed = good; // same size, other bytes
    // Index 7 is the library, whose content is "LIB". "LIX" is also three bytes, so the size check
    // passes and the digest has to catch it; the four bytes of "LIBS" below are caught by their
    // size.
    changed[7].content = "LIX";
    QList<Member> longer = good;
    longer[7].content = "LIBS";
    const Member folderD{u"Norvane/d"_qs, Member::Kind::folder};
    // Leads from the folder d back to the top. A target "d/up/d/up/../../.." reads like the folder
    // d when its text is shortened, but followed on disk each "d/up" lands on the top folder again
    // and the three ".." climb out of it.
    const Member upLink{u"Norvane/d/up"_qs, Member::Kind::symlink, {}, u".."_qs};
    struct Case {
        const char *name;
        QList<Member> members;
        std::optional<QList<Member>> listed = std::nullopt; // what the signed list names; default the members
        const char *why = ""; // a piece of the refusal's reason
        bool badDigest = false;
        QString version = u"2.0"_qs;
    };
    // Where no separate list is given, it is made from the same members, so it cannot be the cause
    // of the refusal. The cases that name `good` differ from the archive on purpose. The failing
    // probe prints the expected version but exits with 3.
    const QList<Case> cases = {
        {"good", good},
        {"bad digest", good, std::nullopt, "impronta", true},
        {"parent member", with({{u"Norvane/../evil"_qs, Member::Kind::file, "x"}}), std::nullopt, "percorso"},
        {"dot member", with({{u"Norvane/./evil"_qs, Member::Kind::file, "x"}}), std::nullopt, "percorso"},
        {"absolute member", with({{u"/tmp/evil"_qs, Member::Kind::file, "x"}}), std::nullopt, "percorso"},
        {"outside Norvane", with({{u"Other/file"_qs, Member::Kind::file, "x"}}), std::nullopt, "percorso"},
        {"link out", with({{u"Norvane/lib/out"_qs, Member::Kind::symlink, {}, u"../../x"_qs}}), std::nullopt, "colleg"},
        {"absolute link",
            with({{u"Norvane/lib/abs"_qs, Member::Kind::symlink, {}, u"/etc/passwd"_qs}}),
            std::nullopt,
            "colleg"},
        {"hard link",
            with({{u"Norvane/lib/hard"_qs, Member::Kind::hardlink, {}, u"/etc/passwd"_qs}}),
            std::nullopt,
            "colleg"},
        // Textually inside, really the top folder and the home: never through a link.
        {"link to the top", with({folderD, upLink}), std::nullopt, "colleg"},
        {"link through a link",
            with({folderD, upLink, {u"Norvane/home-link"_qs, Member::Kind::symlink, {}, u"d/up/d/up/../../.."_qs}}),
            std::nullopt,
            "colleg"},
        {"link to nothing",
            with({{u"Norvane/lib/gone"_qs, Member::Kind::symlink, {}, u"missing.so"_qs}}),
            std::nullopt,
            "colleg"},
        {"link through a file",
            with({{u"Norvane/lib/in"_qs, Member::Kind::symlink, {}, u"libnorvane.so.1/x"_qs}}),
            std::nullopt,
            "colleg"},
        {"no Norvane folder",
            {{u"bin/norvane"_qs, Member::Kind::file, "#!/bin/sh\n", {}, 0755}},
            std::nullopt,
            "percorso"},
        {"member not listed", with({{u"Norvane/extra"_qs, Member::Kind::file, "x"}}), good, "elenco"},
        {"listed member missing", without(u"Norvane/share/norvane/package.json"_qs), good, "manca"},
        {"other bytes, same size", changed, good, "contenuto"},
        {"other size", longer, good, "dimensione"},
        {"repeated member", with({good[7]}), std::nullopt, "ripetuto"},
        {"another version", good, std::nullopt, "annunciata", false, u"2.1"_qs},
        {"failing probe", UpdateKit::tree(u"2.0"_qs, false, 3), std::nullopt, "annunciata"},
    };
    const QString outside = tempPath(u"evil"_qs);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = tempPath(u"case.tar.xz"_qs);
        QFile::remove(archive);
        UpdateKit::writeArchive(archive, c.members);
        UpdateStaging::Request request;
        request.archive = archive;
        // A real digest except in the case about digests, so the others get past that check and
        // reach the one they are meant for.
        request.expectedSha256 = c.badDigest ? QString(64, u'f') : UpdateKit::sha256(archive);
        request.stageParent = opt;
        request.installedModel = installed + u'/' + UpdateStaging::modelPath.toString();
        request.expectedVersion = c.version;
        request.files = UpdateKit::files(c.listed.value_or(c.members));
        const auto result = UpdateStaging::stage(request);
        // An empty reason marks the case that must succeed.
        const bool staged = QByteArray(c.why).isEmpty();
        ASSERT_EQ(result.has_value(), staged) << (result ? "" : result.error().reason.toStdString());
        if (!staged) {
            EXPECT_TRUE(result.error().reason.contains(QString::fromLatin1(c.why)))
                << result.error().reason.toStdString();
            // Just the wrong digest is reported as `digest`; the refusals over content are
            // `verification`. The updater's fallback and messages depend on telling them apart.
            EXPECT_EQ(result.error().kind,
                c.badDigest ? UpdateStaging::Failure::Kind::digest : UpdateStaging::Failure::Kind::verification);
        }
        // A refused package must take its half-built stage with it.
        EXPECT_EQ(stages().size(), staged ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(outside));
        // Staging works beside the installation, which still answers as 1.0 after each case.
        EXPECT_EQ(runVersion(installed), QByteArray("Norvane 1.0"));
        // Removes the stage folder, one level above the tree, so the next case starts its count
        // from zero.
        if (result)
            QDir(QFileInfo(result->tree).absolutePath()).removeRecursively();
    }
}

// Signed sizes that add up past any disk (each one a valid size): the space check refuses them
// before anything is unpacked, instead of a sum that wraps around and fits every disk.
TEST_F(UpdaterTest, SizesThatSumPastAnyDiskAreRefusedBeforeUnpacking)
{
    const QList<Member> good = UpdateKit::tree(u"2.0"_qs);
    const QString archive = tempPath(u"case.tar.xz"_qs);
    // The archive is sound and holds none of the huge files, so the refusal rests on the listed
    // sizes alone.
    UpdateKit::writeArchive(archive, good);
    // 1,024 times (2^53 - 4096) is 2^63 - 2^22: about 4 MiB below the largest qint64, so a little
    // more would turn a plain sum negative and make it look small. The other two cases both come
    // to 2^53 without any overflow.
    const struct {
        const char *name;
        int members;
        qint64 size;
    } cases[] = {
        {"1,024 near the largest size", 1024, (qint64(1) << 53) - 4096},
        {"two of half a disk", 2, qint64(1) << 52},
        {"one of the largest size", 1, qint64(1) << 53},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateStaging::Request request;
        request.archive = archive;
        request.expectedSha256 = UpdateKit::sha256(archive);
        request.stageParent = opt;
        request.expectedVersion = u"2.0"_qs;
        request.files = UpdateKit::files(good);
        for (int i = 0; i < c.members; ++i)
            request.files.append(
                {u"Norvane/huge-%1"_qs.arg(i), UpdateInfo::File::Type::file, c.size, QString(64, u'a'), {}});
        // Runs between the space check and the unpacking, so being called at all is the failure.
        request.afterSpaceCheck = [] { ADD_FAILURE() << "passed the space check"; };
        const auto result = UpdateStaging::stage(request);
        ASSERT_FALSE(result);
        // Not `noSpace`: sizes that no disk can hold count against the package, not against the
        // user's disk.
        EXPECT_EQ(result.error().kind, UpdateStaging::Failure::Kind::verification);
        EXPECT_TRUE(result.error().reason.contains(u"disco"_qs)) << result.error().reason.toStdString();
        EXPECT_TRUE(stages().isEmpty());
    }
}

// A link's target, step by step over the members already accepted.
TEST(UpdateLinkTest, ALinkResolvesOnlyOverAcceptedMembersAndNeverThroughALink)
{
    using Type = UpdateInfo::File::Type;
    // What has been unpacked so far, with its kind. A target must be found here, which is why a
    // link can point only to members that came before it.
    const UpdateStaging::Members accepted{
        {u"Norvane"_qs, Type::folder},
        {u"Norvane/lib"_qs, Type::folder},
        {u"Norvane/lib/libx.so.1"_qs, Type::file},
        {u"Norvane/d"_qs, Type::folder},
        {u"Norvane/d/up"_qs, Type::link},
        {u"Norvane/bin"_qs, Type::folder},
    };
    // No value means refused. "../lib/./libx.so.1" seen from Norvane/bin/lib starts in
    // Norvane/bin, goes up to Norvane, down to Norvane/lib, stays there for the dot and ends at
    // the listed file. "libx.so.1/x" stops at its first step, because nothing can lie below a
    // file.
    const struct {
        const char *member;
        const char *target;
        std::optional<QString> resolved;
    } cases[] = {
        {"Norvane/lib/libx.so", "libx.so.1", u"Norvane/lib/libx.so.1"_qs},
        {"Norvane/bin/lib", "../lib/./libx.so.1", u"Norvane/lib/libx.so.1"_qs},
        {"Norvane/bin/libs", "../lib", u"Norvane/lib"_qs},
        {"Norvane/d/up", "..", std::nullopt}, // the top folder itself
        {"Norvane/home-link", "d/up/d/up/../../..", std::nullopt}, // through the link d/up
        {"Norvane/out", "..", std::nullopt},
        {"Norvane/lib/in", "libx.so.1/x", std::nullopt}, // a file is no folder
        {"Norvane/lib/gone", "libx.so.2", std::nullopt},
        {"Norvane/lib/abs", "/etc/passwd", std::nullopt},
        {"Norvane/lib/empty", "", std::nullopt},
        {".", "x", std::nullopt}, // no member path at all: no list to walk
        {"Norvane", "lib", std::nullopt},
        {"Norvane/./x", "lib", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UpdateStaging::resolveLink(QString::fromLatin1(c.member), QString::fromLatin1(c.target), accepted),
            c.resolved)
            << c.member << " -> " << c.target;
    }
}

// Set-id, sticky and world-writable bits never land; the umask holds over the rest.
TEST_F(UpdaterTest, StagedModesLoseSetIdAndWorldWriteAndKeepTheUmask)
{
    QList<Member> members = UpdateKit::tree(u"2.0"_qs);
    // Set-user-id here, set-group-id on the next one, sticky and world-writable on the folder, and
    // a file that anyone may write.
    members.append({u"Norvane/bin/suid-helper"_qs, Member::Kind::file, "#!/bin/sh\n", {}, 04755});
    members.append({u"Norvane/bin/sgid-helper"_qs, Member::Kind::file, "#!/bin/sh\n", {}, 02755});
    members.append({u"Norvane/open"_qs, Member::Kind::folder, {}, {}, 01777});
    members.append({u"Norvane/open/shared"_qs, Member::Kind::file, "x", {}, 0666});
    const QString archive = tempPath(u"modes.tar.xz"_qs);
    UpdateKit::writeArchive(archive, members);
    // The umask belongs to the whole process, so it is changed just around the call and put back
    // before the first assertion, which could leave the test early.
    const mode_t before = ::umask(027);
    UpdateStaging::Request request;
    request.archive = archive;
    request.expectedSha256 = UpdateKit::sha256(archive);
    // The list says nothing about modes, so what lands on disk follows from the archive and the
    // umask.
    request.files = UpdateKit::files(members);
    request.stageParent = opt;
    request.expectedVersion = u"2.0"_qs;
    const auto result = UpdateStaging::stage(request);
    ::umask(before);
    ASSERT_TRUE(result) << result.error().reason.toStdString();
    const auto mode = [&](const QString &path) {
        struct stat info {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(result->tree + u'/' + path).constData(), &info), 0) << path.toStdString();
        // Twelve bits, not nine, so that a surviving set-id or sticky bit would show.
        return info.st_mode & 07777;
    };
    // 04755 loses its set-id bit and becomes 0755; the umask 027 then takes group write and
    // everything for others, which leaves 0750.
    EXPECT_EQ(mode(u"bin/suid-helper"_qs), 0750u);
    EXPECT_EQ(mode(u"bin/sgid-helper"_qs), 0750u);
    EXPECT_EQ(mode(u"bin/norvane"_qs), 0750u);
    // 01777 without the sticky bit is 0777, or 0775 without world write; the umask turns either
    // into 0750.
    EXPECT_EQ(mode(u"open"_qs), 0750u);
    // From 0666 the umask leaves 0640, the same as for the ordinary 0644 file below.
    EXPECT_EQ(mode(u"open/shared"_qs), 0640u);
    EXPECT_EQ(mode(u"share/norvane/package.json"_qs), 0640u);
    EXPECT_EQ(runVersion(result->tree), QByteArray("Norvane 2.0"));
}

// A disk that fills while the stage is unpacked: told as a full disk, never a bad package, and
// nothing half-written stays.
TEST_F(UpdaterTest, AFullDiskStopsTheStageAndIsToldAsSuch)
{
    const QString disk = tempPath(u"disk"_qs);
    // A disk of 4 MiB: room for the 2 MiB engine at first, but no longer once the ballast is
    // written.
    if (!UpdateKit::mountTmpfs(disk, 4 << 20))
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root or CAP_SYS_ADMIN); CI runs as root";
    // Unmounts when the test returns, including by way of a failed ASSERT.
    struct Unmount {
        QString folder;
        ~Unmount() { UpdateKit::unmount(folder); }
    } unmount{disk};
    QList<Member> members = UpdateKit::tree(u"2.0"_qs);
    QByteArray engine(2 << 20, '\0');
    for (qsizetype i = 0; i < engine.size(); ++i)
        engine[i] = char((i * 31) ^ (i >> 9));
    members.append({u"Norvane/share/norvane/whisper-cli"_qs, Member::Kind::file, engine, {}, 0755});
    const QString archive = tempPath(u"big.tar.xz"_qs);
    UpdateKit::writeArchive(archive, members);
    UpdateStaging::Request request;
    request.archive = archive;
    request.expectedSha256 = UpdateKit::sha256(archive);
    request.files = UpdateKit::files(members);
    // The stage goes to the small disk while the archive stays outside it, so unpacking is what
    // uses up the room.
    request.stageParent = disk;
    request.expectedVersion = u"2.0"_qs;
    // Room enough when checked; then something else takes all but 1 MB of it.
    const QString ballast = disk + u"/ballast"_qs;
    // Called when the space check has passed and before anything is unpacked, the moment at which
    // another program could fill the disk.
    request.afterSpaceCheck = [&] {
        QFile file(ballast);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'b');
        // Adds blocks of 64 KiB until 1 MiB or less is free, half of what the engine needs. The
        // flush matters: bytes still in QFile's buffer would not show in the free space. A short
        // write also ends the loop.
        while (UpdateStaging::freeSpace(disk) > (1 << 20) && file.write(block) == block.size())
            file.flush();
    };
    const auto result = UpdateStaging::stage(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, UpdateStaging::Failure::Kind::noSpace) << result.error().reason.toStdString();
    // The ballast is all that is left, so the partial stage was removed.
    EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({u"ballast"_qs}));

    // Too small from the start: the space check refuses before writing anything.
    QFile::remove(ballast);
    request.afterSpaceCheck = [&] { ADD_FAILURE() << "unpacked on a disk too small"; };
    QByteArray huge(6 << 20, 'h');
    // The last member is the engine added above. At 6 MiB it is larger than the whole 4 MiB disk.
    members.last().content = huge;
    UpdateKit::writeArchive(archive, members);
    // The archive was rewritten, so its digest and list have to be made again; otherwise the
    // digest would be refused before the space is looked at.
    request.expectedSha256 = UpdateKit::sha256(archive);
    request.files = UpdateKit::files(members);
    const auto refused = UpdateStaging::stage(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, UpdateStaging::Failure::Kind::noSpace);
    // More than the 6 MiB of that one file, because the rest of the tree needs room as well.
    EXPECT_GT(refused.error().needed, qint64(6) << 20);
    EXPECT_TRUE(QDir(disk).isEmpty());
}

// The same full disk under the updater: the user reads "spazio esaurito", on the sheet or, for
// a silent update, in a notification; no fallback downloads a bigger package.
TEST_F(UpdaterTest, TheUpdaterTellsAFullDiskInsteadOfAFailedVerification)
{
    const QString disk = tempPath(u"disk"_qs);
    // 256 KiB holds the small installed version but not the 1 MiB member added below, whichever
    // package brings it.
    if (!UpdateKit::mountTmpfs(disk, 256 << 10))
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root or CAP_SYS_ADMIN); CI runs as root";
    struct Unmount {
        QString folder;
        ~Unmount() { UpdateKit::unmount(folder); }
    } unmount{disk};
    // From here on environment() installs on the small disk, and the stages are made there too.
    opt = disk;
    QList<Member> members = UpdateKit::tree(u"2.0"_qs, true);
    members.append({u"Norvane/share/norvane/whisper-cli"_qs, Member::Kind::file, QByteArray(1 << 20, 'w'), {}, 0755});
    // The model is the last but one member and the added file the last. Dropping two and putting
    // the last one back leaves a patch that lacks the model alone.
    UpdateKit::writeArchive(tempPath(u"patch.tar.xz"_qs), members.mid(0, members.size() - 2) << members.last());
    UpdateKit::writeArchive(tempPath(u"full.tar.xz"_qs), members);
    patch = readFile(tempPath(u"patch.tar.xz"_qs));
    full = readFile(tempPath(u"full.tar.xz"_qs));
    server.route("GET", u"/patch.tar.xz"_qs, HttpTestServer::Reply::bytes(patch, "application/octet-stream"));
    server.route("GET", u"/full.tar.xz"_qs, HttpTestServer::Reply::bytes(full, "application/octet-stream"));
    // Called after both archives were replaced, so it picks up their new digests and sizes; the
    // list still has to be exchanged by hand.
    UpdateInfo offered = info();
    offered.files = UpdateKit::files(members);
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "visible");
        // Both rounds share the fixture, so titles from the visible one must not count for the
        // silent one.
        notified.clear();
        Updater updater(environment(true));
        ASSERT_TRUE(updater.canSelfInstall());
        updater.start(offered, silent);
        ASSERT_TRUE(settled(updater));
        // Checked in both rounds, as the count covers the whole test: a full disk must not set off
        // the fallback that a bad patch does.
        EXPECT_EQ(requestsFor(u"/full.tar.xz"_qs), 0); // no bigger package fetched for nothing
        // Kept for the update row of the settings and the tray menu.
        EXPECT_EQ(updater.problemTitle(), u"Norvane non si è aggiornato: spazio esaurito");
        EXPECT_TRUE(updater.problem().startsWith(u"Spazio esaurito"_qs)) << updater.problem().toStdString();
        if (silent) {
            EXPECT_EQ(updater.phase(), Updater::Phase::idle);
            ASSERT_EQ(notified, QStringList({u"Norvane non si è aggiornato: spazio esaurito"_qs}));
        } else {
            EXPECT_EQ(updater.phase(), Updater::Phase::failed);
            EXPECT_TRUE(updater.message().startsWith(u"Spazio esaurito"_qs)) << updater.message().toStdString();
            // The word for a failed verification must not appear, since the package was in order.
            EXPECT_FALSE(updater.message().contains(u"verifica"_qs));
        }
        EXPECT_TRUE(stages().isEmpty());
        EXPECT_EQ(runVersion(opt + u"/Norvane"_qs), QByteArray("Norvane 1.0"));
        // Frees the little disk, so the next round writes its installation afresh.
        QDir(opt + u"/Norvane"_qs).removeRecursively();
    }
}

// Hostile package hosts: an endless body ends at the signed size, a drip at the speed floor, a
// slow but steady one at the deadline. Each fails in seconds, and a later download still runs.
TEST_F(UpdaterTest, DownloadsStopAtTheSignedSizeTheSpeedFloorAndTheDeadline)
{
    // `told` is a piece of the expected message and `requests` the highest count allowed. The
    // deadline case looks just for "troppo", which the message about slowness contains too, so
    // either end is accepted.
    const struct {
        const char *name;
        std::chrono::milliseconds drip;
        std::chrono::milliseconds deadline;
        const char *told;
        int requests;
    } cases[] = {
        {"endless", std::chrono::milliseconds(0), std::chrono::hours(1), "più grande", 1},
        // Each stall resumes, three times at most.
        {"drip", std::chrono::milliseconds(150), std::chrono::hours(1), "troppo lentamente", 4},
        // Steady above the floor; on a slow machine it may fall below it first, and stall.
        {"deadline", std::chrono::milliseconds(4), std::chrono::milliseconds(600), "troppo", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateKit::HostileServer host(c.drip);
        ASSERT_TRUE(host.start());
        Updater::Environment env = environment(false);
        // At 50 bytes a second a window of 400 ms must bring 20 bytes. The drip of one byte in 150
        // ms brings two or three, while one in 4 ms brings about a hundred.
        env.speedWindow = std::chrono::milliseconds(400);
        env.minimumSpeed = 50; // bytes a second: a byte every 150 ms is below, one every 4 ms above
        env.downloadDeadline = c.deadline;
        env.readBuffer = 64 << 10;
        Updater updater(env);
        UpdateInfo offered = info();
        // Just the full package comes from the endless host; without an installation no patch is
        // tried.
        offered.dmgURL = host.url(u"/full.tar.xz"_qs);
        // The largest size that a file in the work folder had at any of the updater's signals.
        // Looking at the end would be too late, as the folder is empty by then.
        qint64 largest = 0;
        QObject::connect(&updater, &Updater::phaseChanged, &updater, [&] {
            for (const QFileInfo &file : QDir(tempPath(u"work"_qs)).entryInfoList(QDir::Files))
                largest = std::max(largest, file.size());
        });
        updater.start(offered, false);
        ASSERT_TRUE(
            waitUntil([&] { return updater.phase() != Updater::Phase::downloading; }, std::chrono::seconds(20)));
        EXPECT_EQ(updater.phase(), Updater::Phase::failed);
        EXPECT_TRUE(updater.message().contains(QString::fromUtf8(c.told))) << updater.message().toStdString();
        // Stopping after the signed size has been exceeded would not do: the file on disk must not
        // grow past it.
        EXPECT_LE(largest, *offered.size);
        EXPECT_GE(host.requests(), 1);
        // An upper bound, not an exact count, because the time limit may strike before the resumes
        // are used up.
        EXPECT_LE(host.requests(), c.requests);
        EXPECT_TRUE(QDir(tempPath(u"work"_qs)).isEmpty());

        // The sheet closes and the next download goes through.
        updater.dismissSheet();
        server.route("GET", u"/full.tar.xz"_qs, HttpTestServer::Reply::bytes(full, "application/octet-stream"));
        // A fresh info() points back to the ordinary server, while the updater and its strict
        // limits stay the same.
        updater.start(info(), false);
        ASSERT_TRUE(settled(updater));
        EXPECT_EQ(updater.phase(), Updater::Phase::manualFallback) << updater.message().toStdString();
        // The next case expects to begin without a finished download.
        QFile::remove(updater.location());
    }
}

TEST_F(UpdaterTest, InstallingStartsOneScriptAndQuits)
{
    server.route("GET", u"/patch.tar.xz"_qs, HttpTestServer::Reply::bytes(patch, "application/octet-stream"));
    Updater updater(environment(true));
    // Without a stage both calls must do nothing, not even write a script.
    updater.installAndRelaunch(); // nothing ready
    updater.installOnQuit();
    EXPECT_TRUE(events.isEmpty());

    updater.start(info(), false);
    ASSERT_TRUE(settled(updater));
    ASSERT_EQ(updater.phase(), Updater::Phase::readyToInstall);
    const QString stage = updater.location();
    // Would add a "reveal" entry to `events` and so break the exact comparison below.
    updater.openDownloaded(); // a staged folder is never opened
    updater.installAndRelaunch();
    EXPECT_EQ(updater.phase(), Updater::Phase::installing);
    // Three entries are due: the script's start, the quit request and the forced exit, the last
    // two after their short delays.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    // The script's arguments in order: staged tree, installation, pid of the application, the word
    // "app" and the swap tool. InstallScriptTest passes them the same way.
    EXPECT_EQ(events,
        QStringList({u"/bin/bash "_qs + updater.scriptPath() + u' ' + stage + u' ' + opt + u"/Norvane 4242 app "_qs
                + QStringLiteral(NORVANE_SWAP_TOOL),
            u"quit"_qs,
            u"exit 0"_qs}));
    EXPECT_TRUE(updater.scriptPath().startsWith(tempPath(u"run"_qs)));
    // The relaunch is the script's last command. It runs in a session of its own, in the
    // background and with its streams detached, so it outlives the script.
    EXPECT_TRUE(readFile(updater.scriptPath()).endsWith("setsid \"$DEST/bin/norvane\" >/dev/null 2>&1 </dev/null &\n"));

    updater.installOnQuit(); // the termination that follows starts no second script
    EXPECT_EQ(events.size(), 3);
    updater.cancel();
}

// The install script itself, run by bash against a child that stands for the application.
class InstallScriptTest : public UpdaterTest
{
protected:
    // Runs the script for an application process that ends once the script has started.
    void install(const QString &source, bool relaunch)
    {
        const QString script = tempPath(u"norvane-update.sh"_qs);
        writeFile(script, Updater::installScript(relaunch).toUtf8());
        // Plays the application whose end the script waits for. Thirty seconds are an upper limit;
        // it is terminated much earlier.
        QProcess app;
        app.start(u"sleep"_qs, {u"30"_qs});
        ASSERT_TRUE(app.waitForStarted());
        QProcess bash;
        bash.start(u"/bin/bash"_qs,
            {script,
                source,
                opt + u"/Norvane"_qs,
                QString::number(app.processId()),
                u"app"_qs,
                QStringLiteral(NORVANE_SWAP_TOOL)});
        ASSERT_TRUE(bash.waitForStarted());
        // The script has read the application's start time once it first sleeps; then it quits.
        ASSERT_TRUE(waitUntil([&] { return bash.state() == QProcess::Running; }));
        // Gives bash time to get as far as its wait; being in the Running state does not mean that
        // the first lines were executed.
        QProcess::execute(u"sleep"_qs, {u"0.3"_qs});
        app.terminate();
        // Also collects the ended child. Until then its pid would stay in the process table and
        // could pass for a running application.
        app.waitForFinished();
        ASSERT_TRUE(bash.waitForFinished(30000));
    }
    void stage(const QString &folder, const QString &version)
    {
        // Writes an ordinary tree first and then replaces its binary. The new one still answers
        // "--version", so the version checks work, but started without arguments it writes its
        // version to the file "launched".
        UpdateKit::writeInstallation(folder, version);
        // The relaunched binary leaves a mark.
        writeFile(folder + u"/bin/norvane"_qs,
            "#!/bin/sh\n[ \"$1\" = --version ] && { echo \"Norvane " + version.toUtf8() + "\"; exit 0; }\necho "
                + version.toUtf8() + " > \"" + tempPath(u"launched"_qs).toUtf8() + "\"\n");
        // The binary has just been rewritten, so it is made executable again for the script and
        // for runVersion().
        QFile::setPermissions(folder + u"/bin/norvane"_qs, QFileDevice::Permissions(0x7755));
    }
    [[nodiscard]] QByteArray installedVersion() const
    {
        // Read from the file, so asking for the version does not depend on the binary being able
        // to run.
        return readFile(opt + u"/Norvane/share/norvane/package.json"_qs);
    }
};

TEST_F(InstallScriptTest, SwapsTheInstallationRemovesBackupAndStageAndRelaunchesWhenAsked)
{
    stage(opt + u"/Norvane"_qs, u"1.0"_qs);
    const QString stageDir = opt + u"/.norvane-stage-TEST"_qs;
    stage(stageDir + u"/Norvane"_qs, u"2.0"_qs);
    // The script gets the inner tree, yet the stage folder around it has to disappear as well.
    install(stageDir + u"/Norvane"_qs, true);

    EXPECT_EQ(installedVersion(), QByteArray("{\"version\":\"2.0\"}"));
    EXPECT_FALSE(QFileInfo::exists(stageDir));
    // Hidden entries are included, so a forgotten stage or backup would show up here.
    EXPECT_EQ(QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({u"Norvane"_qs}));
    // The shell creates the mark before it writes into it.
    ASSERT_TRUE(waitUntil([&] { return readFile(tempPath(u"launched"_qs)).endsWith('\n'); }));
    // "2.0" shows that the new binary was started, not the old one.
    EXPECT_EQ(readFile(tempPath(u"launched"_qs)), QByteArray("2.0\n"));
}

TEST_F(InstallScriptTest, AVanishedStageLeavesTheOldVersionAndAQuitRelaunchesNothing)
{
    stage(opt + u"/Norvane"_qs, u"1.0"_qs);
    // The source does not exist, so there is nothing to swap in and the old installation has to
    // stay as it was.
    install(opt + u"/.norvane-stage-GONE/Norvane"_qs, false);
    EXPECT_EQ(installedVersion(), QByteArray("{\"version\":\"1.0\"}"));
    EXPECT_EQ(QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({u"Norvane"_qs}));
    EXPECT_FALSE(QFileInfo::exists(tempPath(u"launched"_qs)));

    // A source that is no stage of ours is never removed.
    const QString other = tempPath(u"elsewhere/Norvane"_qs);
    stage(other, u"3.0"_qs);
    // The tree is still installed, as the version 3.0 shows; what must survive is the folder
    // around it, which does not carry the name of a stage.
    install(other, false);
    EXPECT_EQ(installedVersion(), QByteArray("{\"version\":\"3.0\"}"));
    EXPECT_TRUE(QFileInfo::exists(tempPath(u"elsewhere"_qs)));
    EXPECT_FALSE(QFileInfo::exists(tempPath(u"launched"_qs)));
}

} // namespace

namespace {

// The install script stopped at one of its steps and then killed there, as a power cut or a
// logout would end it.
class InterruptedInstallTest : public InstallScriptTest
{
protected:
    // The variable makes the script stop itself at the named step. Waiting for that state instead
    // of a fixed time makes the moment of the kill exact, and SIGKILL cannot be trapped, so no
    // cleanup of the script's own runs afterwards.
    void installKilledAt(const QString &source, const QString &step)
    {
        const QString script = tempPath(u"norvane-update.sh"_qs);
        // Written with the relaunch, so the missing "launched" file later shows that the script
        // did not get that far.
        writeFile(script, Updater::installScript(true).toUtf8());
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NORVANE_INSTALL_PAUSE_AT"_qs, step);
        bash.setProcessEnvironment(env);
        // The application has already ended: a pid nobody has.
        bash.start(u"/bin/bash"_qs,
            {script,
                source,
                opt + u"/Norvane"_qs,
                QString::number(deadPid()),
                u"app"_qs,
                QStringLiteral(NORVANE_SWAP_TOOL)});
        ASSERT_TRUE(bash.waitForStarted());
        const QString stat = u"/proc/%1/stat"_qs.arg(bash.processId());
        ASSERT_TRUE(waitUntil(
            [&] {
                const QByteArray line = readFile(stat);
                // The state letter follows the command name, which stands in parentheses and may
                // itself contain one, hence the search from the end. In "123 (bash) T 1" the last
                // parenthesis is at index 9, so index 11 holds "T", a stopped process.
                return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
            },
            std::chrono::seconds(20)))
            << "the script never reached " << step.toStdString();
        ::kill(static_cast<pid_t>(bash.processId()), SIGKILL);
        ASSERT_TRUE(bash.waitForFinished());
    }
    static qint64 deadPid()
    {
        QProcess gone;
        gone.start(u"true"_qs, {});
        // Read before waiting, because QProcess reports 0 once the process has ended. After the
        // wait the child is collected and its pid belongs to no process.
        const qint64 pid = gone.waitForStarted() ? gone.processId() : 0;
        gone.waitForFinished();
        return pid > 0 ? pid : 999999;
    }
    // Every path below the folder with its size: what "nothing changed" compares.
    static QStringList snapshot(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder,
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // Paths are cut relative to the folder.
            out.append(it.filePath().mid(folder.size()) + u' ' + QString::number(it.fileInfo().size()));
        }
        // The iterator promises no order, and the lists are compared entry by entry.
        out.sort();
        return out;
    }
    [[nodiscard]] QStringList optEntries() const
    {
        return QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

// Killed before or after the one-step swap, the folder is always there and starts: the old
// version or the new. The next start removes the stage with whatever tree it then holds.
TEST_F(InterruptedInstallTest, AKillAtAnyStepLeavesAFolderThatStartsAndTheNextStartCleansUp)
{
    // Stopped at "swap" the old version is still in place; at "clean" the new one already is, and
    // just the tidying up is left.
    const struct {
        const char *step;
        const char *runs;
    } cases[] = {
        {"swap", "Norvane 1.0"},
        {"clean", "Norvane 2.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        // The second case must not find what the first one installed; stage() makes the folders
        // again.
        QDir(opt).removeRecursively();
        stage(opt + u"/Norvane"_qs, u"1.0"_qs);
        const QString stageDir = opt + u"/.norvane-stage-KILL"_qs;
        stage(stageDir + u"/Norvane"_qs, u"2.0"_qs);
        const QStringList homeBefore = snapshot(home());
        installKilledAt(stageDir + u"/Norvane"_qs, QString::fromLatin1(c.step));
        // A failed assertion inside the helper ends just the helper, so the test has to ask for it
        // before it goes on.
        ASSERT_FALSE(HasFatalFailure());

        EXPECT_EQ(runVersion(opt + u"/Norvane"_qs), QByteArray(c.runs));
        // The stage survives the kill, which is what gives the repair below something to do.
        EXPECT_EQ(optEntries(), QStringList({u".norvane-stage-KILL"_qs, u"Norvane"_qs}));
        // The installation is already in its place, so the repair returns the same path and merely
        // cleans up.
        EXPECT_EQ(UpdateInstall::repair(opt + u"/Norvane"_qs), opt + u"/Norvane"_qs);
        EXPECT_EQ(optEntries(), QStringList({u"Norvane"_qs}));
        EXPECT_EQ(runVersion(opt + u"/Norvane"_qs), QByteArray(c.runs));
        // The user's home must look the same after the kill and the repair.
        EXPECT_EQ(snapshot(home()), homeBefore);
        EXPECT_FALSE(QFileInfo::exists(tempPath(u"launched"_qs))); // killed before any relaunch
    }
}

// What an earlier installer, killed between its two renames, or a finished one left behind.
TEST_F(InterruptedInstallTest, TheNextStartRepairsWhatAnInterruptedSwapLeft)
{
    const QString dest = opt + u"/Norvane"_qs;
    const QString dead = QString::number(deadPid());
    // A backup carries the pid of its script in its name. With a dead one nobody is working on it
    // any more, so the repair may use or remove it.
    const QString backup = dest + u".old-"_qs + dead;
    const QString stageTree = opt + u"/.norvane-stage-OLD/Norvane"_qs;
    // `make` builds the leftover state, and `startedFrom` is the tree the application was started
    // from, which may be the backup or the stage itself.
    struct Case {
        const char *name;
        std::function<void()> make;
        QString startedFrom; // the installation that starts next
        QStringList left; // what stays beside it
        const char *runs;
    };
    // With no installed folder, the tree that was started is put in its place: the backup in the
    // first case, the staged 2.0 in the second, where the older backup is then dropped. Where the
    // folder exists it wins, even over a stage with a higher version.
    const QList<Case> cases = {
        {"no folder, the backup beside it", [&] { stage(backup, u"1.0"_qs); }, backup, {u"Norvane"_qs}, "Norvane 1.0"},
        {"no folder, the new tree in its stage and the backup",
            [&] {
                stage(backup, u"1.0"_qs);
                stage(stageTree, u"2.0"_qs);
            },
            stageTree,
            {u"Norvane"_qs},
            "Norvane 2.0"},
        {"a finished swap's backup and an abandoned stage",
            [&] {
                stage(dest, u"2.0"_qs);
                stage(backup, u"1.0"_qs);
                stage(stageTree, u"3.0"_qs);
                QDir().mkpath(opt + u"/.norvane-probe-X/a"_qs);
            },
            dest,
            {u"Norvane"_qs},
            "Norvane 2.0"},
        {"a backup whose script still runs, and someone else's folder",
            [&] {
                stage(dest, u"2.0"_qs);
                // The test's own pid certainly belongs to a running process, so this backup counts
                // as in use and stays.
                stage(dest + u".old-"_qs + QString::number(QCoreApplication::applicationPid()), u"1.0"_qs);
                // Begins like a backup but has no pid after the dash, so it is not the updater's
                // to delete.
                QDir().mkpath(opt + u"/Norvane.old-notes"_qs);
            },
            dest,
            {u"Norvane"_qs,
                u"Norvane.old-"_qs + QString::number(QCoreApplication::applicationPid()),
                u"Norvane.old-notes"_qs},
            "Norvane 2.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(opt).removeRecursively();
        QDir().mkpath(opt);
        c.make();
        const QStringList homeBefore = snapshot(home());
        // Whatever tree was started, the answer is the regular place of the installation.
        EXPECT_EQ(UpdateInstall::repair(c.startedFrom), dest);
        QStringList left = c.left;
        // One expected name contains a pid known only at run time, so the list is sorted here
        // instead of being written in order.
        left.sort();
        EXPECT_EQ(optEntries(), left);
        EXPECT_EQ(runVersion(dest), QByteArray(c.runs));
        EXPECT_EQ(snapshot(home()), homeBefore);
    }

    // A stage its updater still holds stays.
    QDir(opt).removeRecursively();
    stage(dest, u"1.0"_qs);
    QDir().mkpath(opt + u"/.norvane-stage-HELD"_qs);
    // Must stay alive until after the repair: the held lock is what tells a stage in use from an
    // abandoned one.
    const std::shared_ptr<UpdateInstall::StageLock> held
        = UpdateInstall::StageLock::take(opt + u"/.norvane-stage-HELD"_qs);
    ASSERT_TRUE(held);
    EXPECT_FALSE(UpdateInstall::stageAbandoned(opt + u"/.norvane-stage-HELD"_qs));
    (void)UpdateInstall::repair(dest);
    // Compare the earlier case, where a stage that nobody held was removed.
    EXPECT_EQ(optEntries(), QStringList({u".norvane-stage-HELD"_qs, u"Norvane"_qs}));
}
