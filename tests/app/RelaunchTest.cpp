/*
 * Checks the script that waits for a process to end and then starts a program again. The fixture
 * supplies a sleeping process to wait for and a small shell program that writes a marker file, so
 * the marker tells when the restart happened. The timing tests separate the two ways the wait can
 * end: the process is gone, or about three seconds have passed.
 */
#include "app/shell/Relaunch.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class RelaunchTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        const std::optional<QString> runtime = Relaunch::runtimeFolder();
        ASSERT_TRUE(runtime);
        folder = *runtime;
        marker = tempPath(u"relaunched.txt"_qs);
        // The program to start again, under a path with spaces.
        program = tempPath(u"my app/Norvane start.sh"_qs);
        // The program writes its own process id into the marker, so a marker with content proves
        // that it ran.
        writeFile(program, "#!/bin/bash\necho \"$$\" > '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Thirty seconds outlast the longest wait in these tests, so the process ends only when a
        // test or TearDown kills it.
        waited.start(u"sleep"_qs, {u"30"_qs});
        ASSERT_TRUE(waited.waitForStarted());
    }
    void TearDown() override
    {
        if (waited.state() != QProcess::NotRunning) {
            waited.kill();
            waited.waitForFinished();
        }
        NorvaneTest::TearDown();
    }

    QString folder;
    QString marker;
    QString program;
    QProcess waited;
};

TEST_F(RelaunchTest, TheScriptIsFourLinesWithoutAFinalBreakInThePrivateRuntimeFolder)
{
    const QString text = Relaunch::scriptText();
    // Four parts mean three line breaks, the last line having none.
    EXPECT_EQ(text.split(u'\n').size(), 4);
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_TRUE(text.startsWith(u"#!/bin/bash\n"));
    // Both arguments quoted wherever they are used.
    EXPECT_TRUE(text.contains(u"kill -0 \"$PID\""));
    EXPECT_TRUE(text.endsWith(u"\"$APP\""));

    // The masked bits must all be zero: neither the group nor others may read the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(Relaunch::scriptPath(folder, 4242), folder + u"/norvane-relaunch-4242.sh");
}

TEST_F(RelaunchTest, WaitsForTheProcessToGoThenStartsTheProgramReplacingAnOlderScript)
{
    // Read while the process runs, because QProcess no longer gives the id once it has finished.
    const qint64 pid = waited.processId();
    const QString script = Relaunch::scriptPath(folder, pid);
    writeFile(script, "echo left by an earlier process with the same id\n");

    ASSERT_TRUE(Relaunch::start(folder, pid, program));
    EXPECT_EQ(QString::fromUtf8(readFile(script)), Relaunch::scriptText());
    // Nothing starts while the process lives: the first probe finds it.
    EXPECT_FALSE(QFile::exists(marker));

    QElapsedTimer sinceGone;
    waited.kill();
    ASSERT_TRUE(waited.waitForFinished()); // reaped, so that the probe no longer finds it
    sinceGone.start();
    // The shell creates the marker before echo fills it, so its existence alone is not enough.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marker) && !readFile(marker).isEmpty(); }, 10s));
    // Less than the roughly three seconds after which the script starts the program regardless, so
    // the start must come from noticing that the process went.
    EXPECT_LT(sinceGone.elapsed(), 2500);
}

TEST_F(RelaunchTest, AProcessThatNeverGoesIsStartedOverAfterAboutThreeSeconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(Relaunch::start(folder, waited.processId(), program));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marker) && !readFile(marker).isEmpty(); }, 15s));
    // The lower bound shows that the script did wait, and the check below that the process was
    // still running when the program started.
    EXPECT_GE(elapsed.elapsed(), 2500);
    EXPECT_EQ(waited.state(), QProcess::Running);
}

TEST_F(RelaunchTest, AScriptThatCannotBeWrittenStartsNothing)
{
    EXPECT_FALSE(Relaunch::start(tempPath(u"no such folder"_qs), waited.processId(), program));
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
