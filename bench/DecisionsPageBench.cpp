// The decisions page's model over 10,000 generated meetings (about 20,000 decisions): built for
// the recent view and with everything shown, a keystroke in the project search over 200
// projects, and the store's rebuild on appearance with nothing changed beside the stat floor.
#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/actions/DecisionsViewModel.h"

#include <benchmark/benchmark.h>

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

void buildPage(benchmark::State &state)
{
    MeetingStore &store = loadedStore();
    for (auto _ : state) {
        DecisionsViewModel page(store, clock());
        if (state.range(0) == 1)
            page.showOlder();
        benchmark::DoNotOptimize(page.rows()->rowCount());
    }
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

BENCHMARK(buildPage)->ArgName("showAll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(reloadOnAppearance)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(statFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] { DateText::setLocaleForTests(QStringLiteral("it_IT")); });
}
