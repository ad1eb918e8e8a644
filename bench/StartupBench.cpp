// The time from the start of the `norvane` process to its main window's first frame over a
// library of 10,000 meetings, against the sum of an empty QML window's first frame (a process
// of its own, this program in its window mode) and one reload of the same library in this
// process; the target is within 1.3× of that sum. The application's resident memory once its
// window is up is reported too.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMeetings = 10000;
const QByteArray kFirstFrameVariable = QByteArrayLiteral("NORVANE_REPORT_FIRST_FRAME");

QString library()
{
    static const QString root = [] {
        const QString path = BenchWorkspace::folder().path() + QStringLiteral("/library");
        MeetingFixtures::generate(path, kMeetings);
        return path;
    }();
    Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    return root;
}

struct Launch {
    double seconds = -1; // below zero: no first frame
    double residentMiB = 0;
};

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Starts `program` and waits for its "first frame" line.
Launch firstFrame(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(kFirstFrameVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    Launch launch;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    while (process.waitForReadyRead(30000)) {
        const QByteArray out = process.readAllStandardOutput();
        if (out.contains("first frame")) {
            launch.seconds = double(timer.nsecsElapsed()) / 1e9;
            launch.residentMiB = residentMiB(process.processId());
            break;
        }
    }
    process.kill();
    process.waitForFinished(10000);
    return launch;
}

double reloadSeconds()
{
    MeetingStore store;
    QElapsedTimer timer;
    timer.start();
    store.reload();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    MeetingIndex::shared().waitForIdle();
    return seconds;
}

void startupAgainstFloor(benchmark::State &state)
{
    library();
    reloadSeconds(); // the first reload fills the full-text index; the application finds it filled
    double app = 0;
    double empty = 0;
    double reload = 0;
    double resident = 0;
    for (auto _ : state) {
        const Launch launched = firstFrame(QStringLiteral(NORVANE_BINARY), {});
        const Launch bare = firstFrame(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-window")});
        if (launched.seconds < 0 || bare.seconds < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        const double floorReload = reloadSeconds();
        state.SetIterationTime(launched.seconds);
        app += launched.seconds;
        empty += bare.seconds;
        reload += floorReload;
        resident = launched.residentMiB;
    }
    const double n = double(state.iterations());
    state.counters["app_ms"] = app / n * 1000;
    state.counters["empty_window_ms"] = empty / n * 1000;
    state.counters["reload_ms"] = reload / n * 1000;
    state.counters["ratio"] = app / (empty + reload);
    state.counters["resident_MiB"] = resident;
}

BENCHMARK(startupAgainstFloor)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The window mode: an empty QML window that reports its first frame.
int emptyWindow(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 820; height: 700; visible: true }");
    auto *window
        = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        std::fputs("first frame\n", stdout);
        std::fflush(stdout);
    });
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--empty-window") == 0)
        return emptyWindow(argc, argv);
    return BenchWorkspace::run(argc, argv);
}
