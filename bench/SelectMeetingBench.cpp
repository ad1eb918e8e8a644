// Selecting a meeting in a large library (NORVANE_BENCH_MEETINGS, 10,000 by default), from the
// window's selection to the next frame drawn with the meeting's page laid out: median and 99th
// percentile; beside it the floor, the same window's page drawn again whole. Beside the wall
// time, the main thread's CPU time, its time ready but given no core, and the rest (asleep on a
// wait, a lock or the disk): on a loaded machine they say on what a slow selection waited.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/theme/IconTable.h"
#include "ui/window/ContentViewModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

// The window over the generated library, made once for the run.
struct Window {
    QStringList ids;
    QQuickView view;
    ContentViewModel *model = nullptr;

    Window()
    {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        ids = MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000));
        BenchWorkspace::backdate(root);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.resize(1200, 800);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml")));
        model = view.rootObject() ? view.rootObject()->property("view").value<ContentViewModel *>() : nullptr;
        view.show();
        MeetingIndex::shared().waitForIdle();
    }
};

// Made on first use; gone before the application object, which its view needs.
std::unique_ptr<Window> s_window;

Window &window()
{
    if (!s_window)
        s_window = std::make_unique<Window>();
    return *s_window;
}

// The meeting page in view, found through the visual tree (it is a loader's item; the page it
// replaced may still be there, hidden, until it is torn down).
QQuickItem *pageIn(QQuickItem *item)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == QLatin1String("meetingPage"))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = pageIn(child))
            return found;
    }
    return nullptr;
}

// Each selection from the call to the frame that shows its page (the target), and on to the
// frame that shows what the page makes after it (counted apart: the next selection starts once
// the page is complete, as a person reads it first).
void select(benchmark::State &state, const std::function<QString(int)> &idAt)
{
    Window &w = window();
    if (!w.model) {
        state.SkipWithError("the window did not load");
        return;
    }
    if (MeetingStore::shared().meetings().size() != w.ids.size()) {
        state.SkipWithError("wrong number of meetings");
        return;
    }
    QEventLoop loop;
    QObject::connect(&w.view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    std::vector<double> samples;
    std::vector<double> complete;
    std::vector<double> cpu;
    std::vector<double> runWait;
    std::vector<double> blocked;
    int next = 0;
    for (auto _ : state) {
        const QString id = idAt(next++);
        QElapsedTimer clock;
        const double cpuBefore = BenchWorkspace::threadCpuMs();
        const double waitBefore = BenchWorkspace::threadRunWaitMs();
        clock.start();
        w.model->routing()->openMeeting(id);
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        cpu.push_back(BenchWorkspace::threadCpuMs() - cpuBefore);
        runWait.push_back(BenchWorkspace::threadRunWaitMs() - waitBefore);
        // The rest of the wall time the main thread was off its core by its own doing: asleep
        // in a wait, on a lock or on the disk.
        blocked.push_back(std::max(0.0, ms - cpu.back() - runWait.back()));
        if (w.model->routing()->pageMeetingID() != id)
            state.SkipWithError("the page shows another meeting");
        state.PauseTiming();
        QQuickItem *page = pageIn(w.view.rootObject());
        QObject *model = page ? page->property("model").value<QObject *>() : nullptr;
        while (model && !model->property("shown").toBool())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        loop.exec();
        complete.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    BenchWorkspace::reportPercentiles(state, std::move(samples));
    BenchWorkspace::reportPercentiles(state, std::move(complete), "complete_");
    // The main thread's own time of the same stretch: what the machine's other work cannot add.
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "cpu_");
    // Of the rest, the time it was ready but given no core (the machine's load), and the time it
    // slept on something it waited for.
    BenchWorkspace::reportPercentiles(state, std::move(runWait), "runwait_");
    BenchWorkspace::reportPercentiles(state, std::move(blocked), "blocked_");
    state.counters["meetings"] = double(w.ids.size());
}

void selectMeeting(benchmark::State &state)
{
    // Meetings spread over the library, so no two selections in a row are the same.
    select(state, [](int n) { return window().ids.at(qsizetype(n) * 7919 % window().ids.size()); });
}

// The floor: the frame of a meeting's page already built, drawn again whole (the root item's
// opacity toggled), from the request to the frame.
void redrawPage(benchmark::State &state)
{
    Window &w = window();
    if (!w.model) {
        state.SkipWithError("the window did not load");
        return;
    }
    QEventLoop loop;
    QObject::connect(&w.view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    w.model->routing()->openMeeting(w.ids.at(w.ids.size() / 2));
    loop.exec();
    QQuickItem *root = w.view.rootObject();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        root->setOpacity(root->opacity() < 1 ? 1 : 0.999);
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    root->setOpacity(1);
    BenchWorkspace::reportPercentiles(state, std::move(samples));
}

} // namespace

BENCHMARK(redrawPage)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(selectMeeting)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (!BenchWorkspace::folder().isValid())
        return 1;
    const QByteArray home = QFile::encodeName(BenchWorkspace::folder().path() + QStringLiteral("/home"));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    Defaults::resetSharedForTests(BenchWorkspace::folder().path() + QStringLiteral("/defaults.json"));
    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s_window.reset();
    return 0;
}
