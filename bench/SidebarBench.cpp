// The sidebar's list over a large library (NORVANE_BENCH_MEETINGS, 10,000 by default) in 200
// projects: building it from the store, following a reload that changed one meeting, one
// keystroke of search (the first letter from the navigation list, and one more letter), and an
// action ticked. The search and the tick are timed as the main thread's own work (its CPU time)
// until the list shows the answer, beside the wall time; the index is asked on another thread.
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kProjects = 200;

// Until the work started on other threads has come back and been handed over.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Until the navigation list a worker builds is shown.
void built(SidebarModel &model)
{
    while (model.building())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One library for the whole run, every project expanded as a new window shows it.
struct Library {
    QString root;
    QStringList ids;
    MeetingStore store;
    std::unique_ptr<ContentViewModel> view;

    Library()
    {
        root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        MeetingFixtures::Options options;
        options.projects = kProjects;
        options.projectEvery = 1;
        ids = MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000), options);
        BenchWorkspace::backdate(root);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        store.reload();
        MeetingIndex::shared().waitForIdle();
        view = std::make_unique<ContentViewModel>(store, nullptr);
        view->setExpandedFolders(store.folders());
        view->setShowAllFolders(true);
    }
};

Library &library()
{
    static Library shared;
    return shared;
}

void buildFromStore(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        auto model = std::make_unique<SidebarModel>();
        model->setView(lib.view.get());
        built(*model);
        benchmark::DoNotOptimize(model->rowCount());
        // The window keeps its sidebar for good: freeing a list of the library's rows is not
        // what a user waits for.
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    SidebarModel model;
    model.setView(lib.view.get());
    built(model);
    state.counters["rows"] = model.rowCount();
}

void reloadChangingOneMeeting(benchmark::State &state)
{
    Library &lib = library();
    SidebarModel model;
    model.setView(lib.view.get());
    built(model);
    int resets = 0;
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&] { ++changed; });
    const QString meta = lib.root + u'/' + lib.ids.at(lib.ids.size() / 2) + QStringLiteral("/meta.json");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store's own reload is not the sidebar's time: it runs, then the sidebar follows.
        QJsonObject object;
        QFile file(meta);
        if (file.open(QIODevice::ReadOnly))
            object = Json::parseObject(file.readAll()).value_or(QJsonObject());
        file.close();
        object.insert(QStringLiteral("title"), QStringLiteral("Titolo %1").arg(++round));
        (void)MeetingStore::writeMeta(lib.root + u'/' + lib.ids.at(lib.ids.size() / 2), object);
        lib.store.reload();
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
        built(model);
    }
    // Shown with the figures: a reload must arrive as changed rows, never as a reset.
    state.counters["resets"] = resets;
    state.counters["changed"] = double(changed) / double(std::max<qint64>(1, state.iterations()));
}

// One keystroke of search until the list shows its answer: the first letter over the navigation
// list (0), one letter more over the hits of one less (1), or the last letter taken away, back to
// the navigation list (2).
void searchKeystroke(benchmark::State &state)
{
    Library &lib = library();
    const int kind = int(state.range(0));
    SidebarModel model;
    model.setView(lib.view.get());
    built(model);
    std::vector<double> cpu;
    bool longer = true;
    for (auto _ : state) {
        state.PauseTiming();
        lib.view->setSearchText(kind == 0 ? QString() : kind == 2 ? QStringLiteral("b") : QStringLiteral("budge"));
        settle();
        built(model);
        state.ResumeTiming();
        const double before = BenchWorkspace::threadCpuMs();
        if (kind == 0)
            lib.view->setSearchText(QStringLiteral("b"));
        else if (kind == 2)
            lib.view->setSearchText(QString());
        else
            lib.view->setSearchText(longer ? QStringLiteral("budget") : QStringLiteral("budgets"));
        settle();
        built(model);
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
        longer = !longer;
        benchmark::DoNotOptimize(model.rowCount());
    }
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "main_cpu_");
    state.counters["rows"] = model.rowCount();
    lib.view->setSearchText({});
    settle();
}

// An action ticked through the store, then the sidebar's follow-up (its badges): only the
// sidebar's part is timed.
void actionTick(benchmark::State &state)
{
    Library &lib = library();
    SidebarModel model;
    model.setView(lib.view.get());
    settle();
    built(model);
    std::vector<double> cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const ActionItem item = lib.store.actions().at(lib.store.actions().size() / 2);
        (void)lib.store.toggleAction(item);
        state.ResumeTiming();
        const double before = BenchWorkspace::threadCpuMs();
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
        benchmark::DoNotOptimize(model.rowCount());
    }
    std::sort(cpu.begin(), cpu.end());
    if (!cpu.empty())
        state.counters["main_cpu_median_ms"] = cpu[cpu.size() / 2];
}

} // namespace

BENCHMARK(buildFromStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(reloadChangingOneMeeting)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Argument 0: the first letter typed over the navigation list; 1: one letter more; 2: the last
// letter taken away.
BENCHMARK(searchKeystroke)->Arg(0)->Arg(1)->Arg(2)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(actionTick)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
