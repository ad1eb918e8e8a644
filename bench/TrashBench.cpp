// emptyTrash() of a trash holding many meetings: every folder deleted and one deletion
// record written for all of them.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QDir>

#include <benchmark/benchmark.h>

namespace {

// The floor: the same folders removed with nothing else done.
void floorRemoveFolders(benchmark::State &state)
{
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/floor%1-%2").arg(count).arg(round++);
        MeetingFixtures::generate(root + QStringLiteral("/_Cestino"), count);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FileIO::removeTreeUnder(root, QStringLiteral("_Cestino")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void emptyTrash(benchmark::State &state)
{
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh library per round, its meetings generated straight into the trash.
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/trash%1-%2").arg(count).arg(round++);
        MeetingFixtures::generate(root + QStringLiteral("/_Cestino"), count);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        Defaults::shared().remove(QStringLiteral("noteDeletedAt"));
        MeetingStore store;
        store.reload();
        MeetingIndex::shared().waitForIdle();
        if (store.trashedMeetings().size() != count) {
            state.SkipWithError("wrong number of trashed meetings");
            break;
        }
        state.ResumeTiming();

        const bool emptied = store.emptyTrash().has_value();

        state.PauseTiming();
        if (!emptied || !QDir(root + QStringLiteral("/_Cestino")).isEmpty())
            state.SkipWithError("the trash was not emptied");
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(floorRemoveFolders)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(emptyTrash)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
