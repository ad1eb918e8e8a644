/*
 * Checks MicrophoneUsePulse against a real PulseAudio server with devices made for the test. A
 * recording by another program on the watched source counts as use, while a stream from this
 * process, a recording of a monitor and an unreachable server do not. Streams take a moment to
 * show up on the server, so the tests wait until a stream is visible before they expect it to be
 * ignored.
 */
#include "platform/audio/MicrophoneUsePulse.h"

#include "Core/audio/AudioRecorder.h"
#include "platform/audio/CapturePulse.h"
#include "platform/audio/RunningAppsPulse.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QProcess>

namespace {

class MicrophoneUsePulseTest : public NorvaneTest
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

    // A child process plays the other program, since streams of this process are not counted. Its
    // audio goes to the null device.
    std::unique_ptr<QProcess> record(const QString &source)
    {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(QStringLiteral("parecord"), {QStringLiteral("--raw"), QStringLiteral("--device=") + source});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    static void end(QProcess &process)
    {
        process.kill();
        process.waitForFinished();
    }

    std::optional<QString> server;
    std::unique_ptr<PulseTestServer::Devices> devices;
};

TEST_F(MicrophoneUsePulseTest, AnotherProgramRecordingTheMicrophoneCountsOurOwnStreamsDoNot)
{
    MicrophoneUsePulse microphone(std::chrono::seconds(2), devices->micSource);
    EXPECT_FALSE(microphone.micInUse());

    auto other = record(devices->micSource);
    ASSERT_TRUE(waitUntil([&] { return microphone.micInUse(); }));
    end(*other);
    ASSERT_TRUE(waitUntil([&] { return !microphone.micInUse(); }));

    // The recorder's own microphone stream, from this process.
    CapturePulse::Options options;
    options.server = *server;
    options.systemSource = devices->monitor;
    options.micSource = devices->micSource;
    AudioRecorder recorder(std::make_unique<CapturePulse>(options));
    recorder.setTargetDir(tempPath(QStringLiteral("session")));
    ASSERT_TRUE(recorder.start(false));
    RunningAppsPulse apps;
    // The recorder's stream has to be visible on the server first; otherwise the checks below
    // could pass merely because it was not there yet.
    ASSERT_TRUE(waitUntil([&] { return apps.identifiers().contains(u"Norvane"); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(microphone.micInUse());
    (void)recorder.stop();
}

TEST_F(MicrophoneUsePulseTest, RecordingsOfAMonitorAndAMissingServerDoNotCount)
{
    // The monitor is named as the microphone here, so the device matches and its being a monitor
    // is what has to rule it out.
    MicrophoneUsePulse monitor(std::chrono::seconds(2), devices->monitor);
    auto playback = record(devices->monitor);
    RunningAppsPulse apps;
    ASSERT_TRUE(waitUntil([&] { return !apps.identifiers().isEmpty(); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(monitor.micInUse());
    end(*playback);

    // The environment belongs to the whole process, so the address is put back for the tests that
    // run later.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    EXPECT_FALSE(MicrophoneUsePulse(std::chrono::milliseconds(500)).micInUse());
    qputenv("PULSE_SERVER", saved);
}

} // namespace
