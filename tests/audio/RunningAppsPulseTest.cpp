/*
 * Runs RunningAppsPulse against a PulseAudio server and checks that the names it reports follow
 * the recording streams of other clients. The fixture asks PulseTestServer for an address and
 * creates a set of devices before each test; with no address the test is skipped. A parecord
 * process plays the other application, and its name is then passed through AppExclusions.
 */
#include "platform/audio/RunningAppsPulse.h"

#include "Core/base/Defaults.h"
#include "Core/recorder/AppExclusions.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

class RunningAppsPulseTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        QString why;
        server = PulseTestServer::address(&why);
        if (!server) {
            NORVANE_SKIP_WITHOUT(why.toStdString());
        }
        devices = std::make_unique<PulseTestServer::Devices>();
        ASSERT_TRUE(devices->ok());
    }

    std::optional<QString> server;
    std::unique_ptr<PulseTestServer::Devices> devices;
};

// Another client's recording stream names its application; a listed name excludes it.
TEST_F(RunningAppsPulseTest, RecordingStreamsNameTheirApplications)
{
    // The process id keeps the name particular to this run, so a stream left by another run does
    // not match it.
    const QString name = QStringLiteral("Riunioni Pro %1").arg(QCoreApplication::applicationPid());
    RunningAppsPulse apps;
    EXPECT_FALSE(apps.identifiers().contains(name));

    QProcess recording;
    recording.setStandardOutputFile(QProcess::nullDevice());
    recording.setStandardErrorFile(QProcess::nullDevice());
    recording.start(QStringLiteral("parecord"),
        {QStringLiteral("--raw"),
            QStringLiteral("--device=") + devices->micSource,
            QStringLiteral("--property=application.name=") + name});
    // A started process has not necessarily opened its stream yet, so the name is polled for below
    // instead of being expected at once.
    ASSERT_TRUE(recording.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return apps.identifiers().contains(name); }));
    // application.process.binary: parecord is usually a link to pacat.
    const QString binary
        = QFileInfo(QFileInfo(QStandardPaths::findExecutable(QStringLiteral("parecord"))).canonicalFilePath())
              .fileName();
    EXPECT_TRUE(apps.identifiers().contains(binary)) << binary.toStdString();

    Defaults &defaults = Defaults::shared();
    // An entry that matches no running name must not count: a list that merely has something in it
    // excludes nothing.
    AppExclusions::add(defaults, QStringLiteral("zoom"), QStringLiteral("Zoom"));
    EXPECT_FALSE(AppExclusions::isAnyRunning(defaults, apps));
    AppExclusions::add(defaults, name, name);
    EXPECT_TRUE(AppExclusions::isAnyRunning(defaults, apps));

    recording.kill();
    recording.waitForFinished();
    // The stream goes away some time after the process dies, so this too is polled.
    EXPECT_TRUE(waitUntil([&] { return !apps.identifiers().contains(name); }));
    EXPECT_FALSE(AppExclusions::isAnyRunning(defaults, apps));
}

TEST_F(RunningAppsPulseTest, NoServerMeansNoApplications)
{
    // The environment belongs to the whole process. The check below is an EXPECT, not an ASSERT,
    // so that a failure still reaches the line that puts the value back.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    EXPECT_TRUE(RunningAppsPulse(std::chrono::milliseconds(500)).identifiers().isEmpty());
    qputenv("PULSE_SERVER", saved);
}
