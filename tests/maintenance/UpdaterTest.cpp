#include "maintenance/Updater.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "maintenance/UpdateStaging.h"
#include "tests/maintenance/UpdateKit.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

namespace {

using UpdateKit::Member;

// An updater over the test's own folders and a package server on loopback.
class UpdaterTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        ASSERT_TRUE(server.start());
        opt = tempPath(u"opt"_qs);
        QDir().mkpath(opt);
        UpdateKit::writeArchive(tempPath(u"full.tar.xz"_qs), UpdateKit::tree(u"2.0"_qs, true));
        full = readFile(tempPath(u"full.tar.xz"_qs));
        UpdateKit::writeArchive(tempPath(u"patch.tar.xz"_qs), UpdateKit::tree(u"2.0"_qs));
        patch = readFile(tempPath(u"patch.tar.xz"_qs));
    }

    Updater::Environment environment(bool installed)
    {
        Updater::Environment env;
        if (installed) {
            env.installation = opt + u"/Norvane"_qs;
            UpdateKit::writeInstallation(env.installation, u"1.0"_qs);
        }
        env.work = tempPath(u"work"_qs);
        env.downloads = tempPath(u"Downloads"_qs);
        env.scripts = tempPath(u"run"_qs);
        env.pid = [] { return qint64(4242); };
        env.notify = [this](const QString &title, const QString &) { notified.append(title); };
        env.quit = [this] { events.append(u"quit"_qs); };
        env.exit = [this](int code) { events.append(u"exit "_qs + QString::number(code)); };
        env.reveal = [this](const QString &path) { events.append(u"reveal "_qs + path); };
        env.startDetached = [this](const QString &program, const QStringList &arguments) {
            events.append(program + u' ' + arguments.join(u' '));
            return true;
        };
        env.quitDelay = std::chrono::milliseconds(1);
        env.exitDelay = std::chrono::milliseconds(2);
        return env;
    }
    UpdateInfo info(const QString &version = u"2.0"_qs) const
    {
        UpdateInfo i;
        i.version = version;
        i.dmgURL = server.baseUrl().toString() + u"/full.tar.xz"_qs;
        i.sha256 = UpdateKit::sha256(tempPath(u"full.tar.xz"_qs));
        i.patchURL = server.baseUrl().toString() + u"/patch.tar.xz"_qs;
        i.patchSHA256 = UpdateKit::sha256(tempPath(u"patch.tar.xz"_qs)).toUpper(); // case does not matter
        return i;
    }
    // Waits until the updater leaves `downloading`.
    static bool settled(const Updater &updater)
    {
        return waitUntil([&] { return updater.phase() != Updater::Phase::downloading; }, std::chrono::seconds(20));
    }
    [[nodiscard]] QStringList stages() const
    {
        return QDir(opt).entryList({u".norvane-stage-*"_qs}, QDir::Dirs | QDir::Hidden);
    }
    [[nodiscard]] int requestsFor(const QString &path) const
    {
        int n = 0;
        for (const HttpTestServer::Request &r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    HttpTestServer server;
    QString opt;
    QByteArray full;
    QByteArray patch;
    QStringList notified;
    QStringList events;
};

TEST_F(UpdaterTest, ADownloadResumesThreeTimesWhereItBrokeOff)
{
    int drops = 3;
    QList<HttpTestServer::Request> asked;
    server.setHandler([&](const HttpTestServer::Request &request) {
        asked.append(request);
        HttpTestServer::Reply reply = HttpTestServer::Reply::ranged(request, full, "\"v1\"");
        if (drops-- > 0)
            reply.cutAfter = reply.body.size() / 3;
        return reply;
    });
    Updater updater(environment(false));
    updater.start(info(), false);
    ASSERT_TRUE(settled(updater));

    ASSERT_EQ(updater.phase(), Updater::Phase::manualFallback) << updater.message().toStdString();
    EXPECT_EQ(updater.location(), tempPath(u"Downloads/Norvane.tar.xz"_qs));
    EXPECT_EQ(readFile(updater.location()), full);
    ASSERT_EQ(asked.size(), 4);
    EXPECT_FALSE(asked[0].hasHeader("Range"));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(asked[i].header("Range").startsWith("bytes=")) << i;
        EXPECT_EQ(asked[i].header("If-Range"), QByteArray("\"v1\""));
    }
    EXPECT_TRUE(notified.isEmpty());

    updater.openDownloaded();
    EXPECT_EQ(events, QStringList({u"reveal "_qs + updater.location()}));
}

TEST_F(UpdaterTest, FailedDownloadsEndByHowTheyStarted)
{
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
        Defaults::shared().set(SettingsKeys::lastPromptedVersion.name(), u"2.0"_qs);
        Updater updater(environment(false));
        updater.start(info(), c.silent);
        ASSERT_TRUE(settled(updater)) << c.name;
        EXPECT_EQ(updater.phase(), c.phase) << c.name;
        if (c.phase == Updater::Phase::failed) {
            EXPECT_FALSE(updater.message().isEmpty()) << c.name;
        }
        // A silent failure lets the next background check try the same version again.
        EXPECT_EQ(Defaults::shared().contains(SettingsKeys::lastPromptedVersion.name()), !c.silent) << c.name;
        EXPECT_FALSE(QFileInfo::exists(tempPath(u"Downloads/Norvane.tar.xz"_qs))) << c.name;
        EXPECT_TRUE(QDir(tempPath(u"work"_qs)).isEmpty()) << c.name;
    }
}

TEST_F(UpdaterTest, AChangedFileRestartsAndAnUnknownLengthShowsNoProgress)
{
    int calls = 0;
    server.setHandler([&](const HttpTestServer::Request &request) {
        // The first answer breaks off; the file then changes, so the resume gets it whole.
        HttpTestServer::Reply reply = HttpTestServer::Reply::ranged(request, full, calls == 0 ? "\"v1\"" : "\"v2\"");
        if (calls++ == 0)
            reply.cutAfter = 200;
        else
            reply.omitLength = true;
        return reply;
    });
    Updater updater(environment(false));
    QList<double> fractions;
    QObject::connect(&updater, &Updater::phaseChanged, &updater, [&] {
        if (updater.phase() == Updater::Phase::downloading)
            fractions.append(updater.fraction());
    });
    updater.start(info(), false);
    ASSERT_TRUE(settled(updater));
    ASSERT_EQ(updater.phase(), Updater::Phase::manualFallback) << updater.message().toStdString();
    EXPECT_EQ(readFile(updater.location()), full);
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_GT(fractions.first(), -1);
    EXPECT_LT(fractions.last(), 0.5); // the length-less restart reported nothing past its broken start
}

TEST_F(UpdaterTest, CancelStopsQuietlyAndATamperedPackageNeverLands)
{
    HttpTestServer::Reply slow = HttpTestServer::Reply::bytes(full, "application/octet-stream");
    slow.delay = std::chrono::seconds(2);
    server.setHandler([&](const HttpTestServer::Request &) { return slow; });
    Updater updater(environment(false));
    QSignalSpy phases(&updater, &Updater::phaseChanged);
    updater.start(info(), false);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    updater.cancel();
    EXPECT_EQ(updater.phase(), Updater::Phase::idle);
    const qsizetype after = phases.size();
    ASSERT_FALSE(phases.wait(2500)); // the late answer changes nothing
    EXPECT_EQ(phases.size(), after);

    UpdateInfo tampered = info();
    tampered.sha256 = QString(64, u'0');
    server.setHandler([&](const HttpTestServer::Request &) {
        return HttpTestServer::Reply::bytes(full, "application/octet-stream");
    });
    updater.start(tampered, false);
    ASSERT_TRUE(settled(updater));
    EXPECT_EQ(updater.phase(), Updater::Phase::failed);
    EXPECT_FALSE(QFileInfo::exists(tempPath(u"Downloads/Norvane.tar.xz"_qs)));
    EXPECT_TRUE(QDir(tempPath(u"work"_qs)).isEmpty());
}

TEST_F(UpdaterTest, APatchIsStagedWithTheInstalledModelAndABadOneFallsBackToTheFullPackage)
{
    server.route("GET", u"/patch.tar.xz"_qs, HttpTestServer::Reply::bytes(patch, "application/octet-stream"));
    server.route("GET", u"/full.tar.xz"_qs, HttpTestServer::Reply::bytes(full, "application/octet-stream"));
    {
        Updater updater(environment(true));
        ASSERT_TRUE(updater.canSelfInstall());
        updater.start(info(), true);
        EXPECT_EQ(updater.mode(), Updater::Mode::patch);
        ASSERT_TRUE(settled(updater));
        ASSERT_EQ(updater.phase(), Updater::Phase::readyToInstall) << updater.message().toStdString();
        EXPECT_FALSE(updater.sheetWanted()); // silent
        const QString tree = updater.location();
        EXPECT_TRUE(QFileInfo(tree).fileName() == u"Norvane"_qs);
        EXPECT_EQ(QFileInfo(QFileInfo(tree).absolutePath()).absolutePath(), opt); // beside the installation
        EXPECT_EQ(readFile(tree + u'/' + UpdateStaging::modelPath.toString()), QByteArray("MODEL"));
        EXPECT_EQ(notified, QStringList({u"Norvane 2.0 è pronto"_qs}));
        EXPECT_EQ(requestsFor(u"/full.tar.xz"_qs), 0);

        // Closing the sheet keeps it for the quit; cancelling removes the stage.
        updater.dismissSheet();
        EXPECT_EQ(updater.phase(), Updater::Phase::readyToInstall);
        updater.cancel();
        EXPECT_TRUE(stages().isEmpty());
    }
    {
        UpdateInfo bad = info();
        bad.patchSHA256 = QString(64, u'a');
        Updater updater(environment(true));
        updater.start(bad, false);
        ASSERT_TRUE(waitUntil([&] { return updater.mode() == Updater::Mode::dmg; }));
        ASSERT_TRUE(settled(updater));
        ASSERT_EQ(updater.phase(), Updater::Phase::readyToInstall) << updater.message().toStdString();
        EXPECT_EQ(requestsFor(u"/full.tar.xz"_qs), 1);
        EXPECT_EQ(readFile(updater.location() + u'/' + UpdateStaging::modelPath.toString()), UpdateKit::modelBytes());
        EXPECT_EQ(stages().size(), 1);
        updater.cancel();
    }
}

TEST_F(UpdaterTest, StagingRefusesWhatTheSignedManifestDoesNotVouchFor)
{
    const QString installed = opt + u"/Norvane"_qs;
    UpdateKit::writeInstallation(installed, u"1.0"_qs);
    QList<Member> good = UpdateKit::tree(u"2.0"_qs);
    const auto with = [&](const Member &extra) {
        QList<Member> members = good;
        members.append(extra);
        return members;
    };
    const struct {
        const char *name;
        QList<Member> members;
        bool badDigest;
        QString version;
        bool staged;
    } cases[] = {
        {"good", good, false, u"2.0"_qs, true},
        {"bad digest", good, true, u"2.0"_qs, false},
        {"parent member", with({u"Norvane/../evil"_qs, Member::Kind::file, "x"}), false, u"2.0"_qs, false},
        {"absolute member", with({u"/tmp/evil"_qs, Member::Kind::file, "x"}), false, u"2.0"_qs, false},
        {"outside Norvane", with({u"Other/file"_qs, Member::Kind::file, "x"}), false, u"2.0"_qs, false},
        {"link out", with({u"Norvane/lib/out"_qs, Member::Kind::symlink, {}, u"../../x"_qs}), false, u"2.0"_qs, false},
        {"absolute link",
            with({u"Norvane/lib/abs"_qs, Member::Kind::symlink, {}, u"/etc/passwd"_qs}),
            false,
            u"2.0"_qs,
            false},
        {"hard link",
            with({u"Norvane/lib/hard"_qs, Member::Kind::hardlink, {}, u"/etc/passwd"_qs}),
            false,
            u"2.0"_qs,
            false},
        {"no Norvane folder",
            {{u"bin/norvane"_qs, Member::Kind::file, "#!/bin/sh\n", {}, 0755}},
            false,
            u"2.0"_qs,
            false},
        {"another version", good, false, u"2.1"_qs, false},
        {"failing probe", UpdateKit::tree(u"2.0"_qs, false, 3), false, u"2.0"_qs, false},
    };
    for (const auto &c : cases) {
        const QString archive = tempPath(u"case.tar.xz"_qs);
        QFile::remove(archive);
        UpdateKit::writeArchive(archive, c.members);
        UpdateStaging::Request request;
        request.archive = archive;
        request.expectedSha256 = c.badDigest ? QString(64, u'f') : UpdateKit::sha256(archive);
        request.stageParent = opt;
        request.installedModel = installed + u'/' + UpdateStaging::modelPath.toString();
        request.expectedVersion = c.version;
        const auto result = UpdateStaging::stage(request);
        EXPECT_EQ(result.has_value(), c.staged) << c.name << ": " << (result ? "" : result.error().toStdString());
        EXPECT_EQ(stages().size(), c.staged ? 1 : 0) << c.name;
        EXPECT_FALSE(QFileInfo::exists(tempPath(u"evil"_qs))) << c.name;
        if (result)
            QDir(QFileInfo(*result).absolutePath()).removeRecursively();
    }
}

TEST_F(UpdaterTest, InstallingStartsOneScriptAndQuits)
{
    server.route("GET", u"/patch.tar.xz"_qs, HttpTestServer::Reply::bytes(patch, "application/octet-stream"));
    Updater updater(environment(true));
    updater.installAndRelaunch(); // nothing ready
    updater.installOnQuit();
    EXPECT_TRUE(events.isEmpty());

    updater.start(info(), false);
    ASSERT_TRUE(settled(updater));
    ASSERT_EQ(updater.phase(), Updater::Phase::readyToInstall);
    const QString stage = updater.location();
    updater.openDownloaded(); // a staged folder is never opened
    updater.installAndRelaunch();
    EXPECT_EQ(updater.phase(), Updater::Phase::installing);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events,
        QStringList({u"/bin/bash "_qs + updater.scriptPath() + u' ' + stage + u' ' + opt + u"/Norvane 4242 app"_qs,
            u"quit"_qs,
            u"exit 0"_qs}));
    EXPECT_TRUE(updater.scriptPath().startsWith(tempPath(u"run"_qs)));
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
        QProcess app;
        app.start(u"sleep"_qs, {u"30"_qs});
        ASSERT_TRUE(app.waitForStarted());
        QProcess bash;
        bash.start(u"/bin/bash"_qs,
            {script, source, opt + u"/Norvane"_qs, QString::number(app.processId()), u"app"_qs});
        ASSERT_TRUE(bash.waitForStarted());
        // The script has read the application's start time once it first sleeps; then it quits.
        ASSERT_TRUE(waitUntil([&] { return bash.state() == QProcess::Running; }));
        QProcess::execute(u"sleep"_qs, {u"0.3"_qs});
        app.terminate();
        app.waitForFinished();
        ASSERT_TRUE(bash.waitForFinished(30000));
    }
    void stage(const QString &folder, const QString &version)
    {
        UpdateKit::writeInstallation(folder, version);
        // The relaunched binary leaves a mark.
        writeFile(folder + u"/bin/norvane"_qs,
            "#!/bin/sh\n[ \"$1\" = --version ] && { echo \"Norvane " + version.toUtf8() + "\"; exit 0; }\necho "
                + version.toUtf8() + " > \"" + tempPath(u"launched"_qs).toUtf8() + "\"\n");
        QFile::setPermissions(folder + u"/bin/norvane"_qs, QFileDevice::Permissions(0x7755));
    }
    [[nodiscard]] QByteArray installedVersion() const
    {
        return readFile(opt + u"/Norvane/share/norvane/package.json"_qs);
    }
};

TEST_F(InstallScriptTest, SwapsTheInstallationRemovesBackupAndStageAndRelaunchesWhenAsked)
{
    stage(opt + u"/Norvane"_qs, u"1.0"_qs);
    const QString stageDir = opt + u"/.norvane-stage-TEST"_qs;
    stage(stageDir + u"/Norvane"_qs, u"2.0"_qs);
    install(stageDir + u"/Norvane"_qs, true);

    EXPECT_EQ(installedVersion(), QByteArray("{\"version\":\"2.0\"}"));
    EXPECT_FALSE(QFileInfo::exists(stageDir));
    EXPECT_EQ(QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({u"Norvane"_qs}));
    // The shell creates the mark before it writes into it.
    ASSERT_TRUE(waitUntil([&] { return readFile(tempPath(u"launched"_qs)).endsWith('\n'); }));
    EXPECT_EQ(readFile(tempPath(u"launched"_qs)), QByteArray("2.0\n"));
}

TEST_F(InstallScriptTest, AVanishedStageLeavesTheOldVersionAndAQuitRelaunchesNothing)
{
    stage(opt + u"/Norvane"_qs, u"1.0"_qs);
    install(opt + u"/.norvane-stage-GONE/Norvane"_qs, false);
    EXPECT_EQ(installedVersion(), QByteArray("{\"version\":\"1.0\"}"));
    EXPECT_EQ(QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({u"Norvane"_qs}));
    EXPECT_FALSE(QFileInfo::exists(tempPath(u"launched"_qs)));

    // A source that is no stage of ours is never removed.
    const QString other = tempPath(u"elsewhere/Norvane"_qs);
    stage(other, u"3.0"_qs);
    install(other, false);
    EXPECT_EQ(installedVersion(), QByteArray("{\"version\":\"3.0\"}"));
    EXPECT_TRUE(QFileInfo::exists(tempPath(u"elsewhere"_qs)));
    EXPECT_FALSE(QFileInfo::exists(tempPath(u"launched"_qs)));
}

} // namespace
