// reload() of a generated library against the floor of listing the root and reading
// every "meta.json" once.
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

} // namespace

// Wall time: reload() reads folders on the thread pool, so the main thread's CPU time says
// little about how long it takes.
BENCHMARK(floorListAndReadMeta)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(storeReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
