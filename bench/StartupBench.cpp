// The start of the `norvane` process over a generated library (10,000 meetings, or
// NORVANE_BENCH_MEETINGS) until its main window shows the library (the first frame with the
// sidebar's list and the home page's recent recordings built from it: what the user waits for),
// against the sum of an empty QML window's first frame (a process of its own, this program in
// its window mode) and one reload of the same library in this process; the target is within
// 1.3× of that sum (shown_ratio). Also reported: the window's first frame (app_ms, ratio), the
// longest time the application's main thread held a timer of 5 ms up in the 10 seconds after
// the first frame (target: 50 ms), and its resident memory then.
//
// The application reads its settings from its own home: they are written there, and a launch
// that names another storage root than the library's is an error, not a figure.
//
// NORVANE_BENCH_LIBRARY names a folder that keeps the generated library between runs (made again
// when it does not hold the size asked for), for profiling the application over it by hand.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/AppLaunch.h"
#include "tests/support/MeetingFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const QByteArray kReportVariable = QByteArrayLiteral("NORVANE_REPORT_FIRST_FRAME");

QString library()
{
    static const QString root = [] {
        const QString kept = qEnvironmentVariable("NORVANE_BENCH_LIBRARY");
        const QString path = kept.isEmpty() ? BenchWorkspace::folder().path() + QStringLiteral("/library") : kept;
        const int size = BenchWorkspace::librarySize(10000);
        if (QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == size)
            return path;
        QDir(path).removeRecursively();
        MeetingFixtures::Options options;
        options.projects = 10;
        options.ownerPeople = 20;
        MeetingFixtures::generate(path, size, options);
        BenchWorkspace::backdate(path);
        return path;
    }();
    // This process's own store (the floor's reload) reads the same library.
    Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    return root;
}

struct Launch {
    double firstFrame = -1; // seconds; below zero: none
    double shown = -1; // the library published
    double longestStallMs = -1;
    double stallAtMs = -1; // how long after the first frame it ended
    double residentMiB = 0; // once the watch after the first frame ended
    double peakMiB = 0;
    QString storageRoot;
};

double statusMiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name(field);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Starts `program` and reads its report; with `watch`, until the stall line.
Launch launch(const QString &program, const QStringList &arguments, bool watch)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(kReportVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    process.setProcessEnvironment(env);
    Launch launched;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray out;
    while (process.waitForReadyRead(60000)) {
        out += process.readAllStandardOutput();
        const double now = double(timer.nsecsElapsed()) / 1e9;
        if (launched.firstFrame < 0 && out.contains("first frame"))
            launched.firstFrame = now;
        if (launched.shown < 0 && out.contains("library shown"))
            launched.shown = now;
        if (const qsizetype at = out.indexOf("longest stall: "); at >= 0 && out.indexOf(" ms", at) > 0) {
            const QList<QByteArray> words = out.mid(at + 15).split(' ');
            launched.longestStallMs = words.value(0).toDouble();
            launched.stallAtMs = words.value(2).toDouble();
            launched.residentMiB = statusMiB(process.processId(), "VmRSS:");
            launched.peakMiB = statusMiB(process.processId(), "VmHWM:");
        }
        if (launched.firstFrame >= 0 && (!watch || launched.longestStallMs >= 0))
            break;
    }
    process.kill();
    process.waitForFinished(10000);
    launched.storageRoot = AppLaunch::storageRoot(process.readAllStandardError()).value_or(QString());
    return launched;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void startupAgainstFloor(benchmark::State &state)
{
    const QString root = library();
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!AppLaunch::writeDefaults(configHome, root)) {
        state.SkipWithError("the application's settings could not be written");
        return;
    }
    // A first start fills the application's full-text index; later ones find it filled.
    const Launch first = launch(QStringLiteral(NORVANE_BINARY), {}, true);
    if (first.storageRoot != root) {
        const QByteArray why = "the application opened " + first.storageRoot.toUtf8() + ", not the library "
            + root.toUtf8() + ": its settings did not reach it";
        std::fprintf(stderr, "startup_bench: %s\n", why.constData());
        state.SkipWithError(why.constData());
        return;
    }
    std::vector<double> app;
    std::vector<double> shown;
    std::vector<double> empty;
    double stall = 0;
    double stallAt = 0;
    double resident = 0;
    double peak = 0;
    for (auto _ : state) {
        const Launch launched = launch(QStringLiteral(NORVANE_BINARY), {}, true);
        const Launch bare = launch(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-window")}, false);
        if (launched.storageRoot != root) {
            state.SkipWithError("the application opened another storage root");
            return;
        }
        if (launched.firstFrame < 0 || launched.shown < 0 || launched.longestStallMs < 0 || bare.firstFrame < 0) {
            state.SkipWithError("no first frame, no library or no stall report");
            return;
        }
        state.SetIterationTime(launched.shown);
        app.push_back(launched.firstFrame);
        shown.push_back(launched.shown);
        empty.push_back(bare.firstFrame);
        if (launched.longestStallMs > stall) {
            stall = launched.longestStallMs;
            stallAt = launched.stallAtMs;
        }
        resident = std::max(resident, launched.residentMiB);
        peak = std::max(peak, launched.peakMiB);
    }
    // The floor's reload, last: this process then holds the library's write lock.
    std::vector<double> reloads;
    for (int i = 0; i < 3; ++i) {
        MeetingStore store;
        QElapsedTimer timer;
        timer.start();
        store.reload();
        reloads.push_back(double(timer.nsecsElapsed()) / 1e9);
        if (store.meetings().size() != BenchWorkspace::librarySize(10000))
            state.SkipWithError("the floor's reload found another library");
        MeetingIndex::shared().waitForIdle();
    }
    const double floor = median(empty) + median(reloads);
    state.counters["app_ms"] = median(app) * 1000;
    state.counters["shown_ms"] = median(shown) * 1000;
    state.counters["empty_window_ms"] = median(empty) * 1000;
    state.counters["reload_ms"] = median(reloads) * 1000;
    state.counters["ratio"] = median(app) / floor;
    state.counters["shown_ratio"] = median(shown) / floor;
    state.counters["longest_stall_ms"] = stall;
    state.counters["stall_at_ms"] = stallAt;
    state.counters["resident_MiB"] = resident;
    state.counters["peak_MiB"] = peak;
}

BENCHMARK(startupAgainstFloor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
