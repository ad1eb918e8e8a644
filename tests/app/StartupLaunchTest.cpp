#include "tests/support/AppLaunch.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The real application started as the start-up benchmark starts it: its settings written where
// it reads them, offscreen, with its report asked for.
class StartupLaunchTest : public NorvaneTest
{
};

TEST_F(StartupLaunchTest, TheChildOpensTheStorageRootItWasGivenAndShowsItsLibrary)
{
    const QString root = tempPath(u"elsewhere/Library"_qs);
    makeMeetingFolder(root, u"2026-03-03_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Budget Q2"})"}});
    makeMeetingFolder(root, u"2026-03-01_09-00-00"_qs, {{u"notes.md"_qs, "# Debrief\n- [ ] Chiamare Anna\n"}});
    ASSERT_TRUE(AppLaunch::writeDefaults(configHome(), root));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    environment.insert(u"NORVANE_REPORT_FIRST_FRAME"_qs, u"1"_qs);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"disabled:"_qs);
    environment.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=0"_qs);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NORVANE_BINARY), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // Under the sanitizers a start takes its time: a minute at most.
    while (!(out.contains("first frame") && out.contains("library shown")) && waited.elapsed() < 60000
        && process.state() == QProcess::Running) {
        if (process.waitForReadyRead(1000))
            out += process.readAllStandardOutput();
    }
    // FFmpeg's libraries wait for the first audio work: a start over the library needs none.
    QFile maps(u"/proc/%1/maps"_qs.arg(process.processId()));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    process.kill();
    process.waitForFinished(10000);
    EXPECT_FALSE(mapped.isEmpty());
    for (const char *library : {"/libavformat.so", "/libavcodec.so", "/libswresample.so", "/libavutil.so"})
        EXPECT_FALSE(mapped.contains(library)) << library << " is loaded at start";
    const QByteArray errors = process.readAllStandardError();
    EXPECT_TRUE(out.contains("first frame")) << out.toStdString() << errors.toStdString();
    EXPECT_TRUE(out.contains("library shown")) << out.toStdString() << errors.toStdString();
    EXPECT_EQ(AppLaunch::storageRoot(errors), root) << errors.toStdString();

    // What a launch without those settings would name instead.
    EXPECT_EQ(AppLaunch::storageRoot("Norvane 1.0\nstorage root: /home/x/Recordings\n"), u"/home/x/Recordings"_qs);
    EXPECT_EQ(AppLaunch::storageRoot("Norvane 1.0\nstorage root: /home/x/Rec"), std::nullopt);
    EXPECT_EQ(AppLaunch::storageRoot(""), std::nullopt);
}

} // namespace
