// reload() of a generated library against the floors of listing the root and reading every
// "meta.json" once, and of stat-ing every meeting folder and the files reload reads; one
// action toggled, from the call to the rebuilt lists.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One generated library per size, made once and kept for the whole run.
QString libraryOf(int count)
{
    static QMap<int, QString> roots;
    if (!roots.contains(count)) {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/lib%1").arg(count);
        MeetingFixtures::generate(root, count);
        BenchWorkspace::backdate(root);
        roots.insert(count, root);
    }
    Defaults::shared().set(QStringLiteral("recordingsFolder"), roots.value(count));
    return roots.value(count);
}

void floorListAndReadMeta(benchmark::State &state)
{
    const QString root = libraryOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndReadMeta(root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void floorListAndStat(benchmark::State &state)
{
    const QString root = libraryOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndStatFolders(root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void storeReload(benchmark::State &state)
{
    libraryOf(int(state.range(0)));
    MeetingStore store;
    // The first reload of a library fills the full-text index on its own thread; later ones
    // only hand it their fingerprints. Neither belongs to reload()'s time, and left running
    // they would share the machine with the next reload.
    store.reload();
    MeetingIndex::shared().waitForIdle();
    for (auto _ : state) {
        store.reload();
        benchmark::DoNotOptimize(store.meetings().size());
        state.PauseTiming();
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
    }
    if (store.meetings().size() != state.range(0))
        state.SkipWithError("wrong number of meetings");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One action ticked and unticked in turn; each iteration is one call, timed to the moment the
// action list and the badge are rebuilt (the call returns then).
void actionToggle(benchmark::State &state)
{
    libraryOf(int(state.range(0)));
    // One store for every repetition, loaded once.
    static MeetingStore *loaded = [] {
        auto *made = new MeetingStore;
        made->reload();
        MeetingIndex::shared().waitForIdle();
        return made;
    }();
    MeetingStore &store = *loaded;
    const qsizetype middle = store.actions().size() / 2;
    const QString id = store.actions().value(middle).id;
    for (auto _ : state) {
        state.PauseTiming();
        // The item as the list holds it now: its done mark flips with every iteration.
        const ActionItem item = store.actions().value(middle);
        state.ResumeTiming();
        (void)store.toggleAction(item);
        benchmark::DoNotOptimize(store.actions().size());
        state.PauseTiming();
        MeetingIndex::shared().waitForIdle();
        if (store.actions().value(middle).id != id || store.actions().value(middle).done == item.done)
            state.SkipWithError("the action was not toggled");
        state.ResumeTiming();
    }
}

} // namespace

// Wall time: reload() reads folders on the thread pool, so the main thread's CPU time says
// little about how long it takes.
BENCHMARK(floorListAndReadMeta)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorListAndStat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(storeReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
// One call per repetition: the median is that of single toggles.
BENCHMARK(actionToggle)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
