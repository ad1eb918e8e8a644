// The decisions page's model over 10,000 generated meetings (about 20,000 decisions; the size from
// NORVANE_BENCH_MEETINGS): built for the recent view and with everything shown, until its worker
// has made the whole list; a keystroke in the project search over 200 projects, and the store's
// rebuild on appearance with nothing changed beside the stat floor.
#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/actions/DecisionsViewModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int meetingCount = BenchWorkspace::librarySize(10000);

QString library()
{
    static const QString root = [] {
        const QString path = BenchWorkspace::folder().path() + QStringLiteral("/lib");
        MeetingFixtures::generate(path, meetingCount);
        return path;
    }();
    Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    return root;
}

MeetingStore &loadedStore()
{
    static MeetingStore *store = [] {
        library();
        auto *made = new MeetingStore;
        made->reload();
        made->reloadDecisions();
        MeetingIndex::shared().waitForIdle();
        return made;
    }();
    return *store;
}

// "Now" a week after the newest generated meeting.
const ManualClock &clock()
{
    static const ManualClock c(MeetingFixtures::Options().newest.addDays(7));
    return c;
}

// The page until it shows its whole list: a long one is made on a worker. The counter is what
// the main thread spent meanwhile.
void buildPage(benchmark::State &state)
{
    MeetingStore &store = loadedStore();
    std::vector<double> cpu;
    int rows = 0;
    for (auto _ : state) {
        const double before = BenchWorkspace::threadCpuMs();
        DecisionsViewModel page(store, clock());
        if (state.range(0) == 1)
            page.showOlder();
        while (page.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
        rows = page.rows()->rowCount();
    }
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "main_cpu_");
    state.counters["rows"] = rows;
}

void searchKeystroke(benchmark::State &state)
{
    QStringList projects;
    for (int i = 0; i < 200; ++i)
        projects.append(u"Progetto di prova n. %1 — Milano"_qs.arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecisionsViewModel::matchingProjects(projects, u"mila"_qs));
}

void reloadOnAppearance(benchmark::State &state)
{
    MeetingStore &store = loadedStore();
    for (auto _ : state)
        store.reloadDecisions();
}

void statFloor(benchmark::State &state)
{
    const QString root = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndStatFolders(root));
}

} // namespace

BENCHMARK(buildPage)->ArgName("showAll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(searchKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(reloadOnAppearance)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(statFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] { DateText::setLocaleForTests(QStringLiteral("it_IT")); });
}
