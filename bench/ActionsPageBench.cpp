// The actions page over 10,000 meetings (about 40,000 actions): its view model built from the
// store's list by due buckets and by project, the page following one toggle, an unchanged
// reload on appearance against the stat floor, a change of filter, and a bulk deletion (a long
// list is sorted on a worker: each case waits for the whole list); the
// people page over 2,000 owners: its cards on appearing, after one tick, and one keystroke.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PeopleDigest.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/actions/ActionsViewModel.h"
#include "ui/actions/PeopleViewModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const int kMeetings = BenchWorkspace::librarySize(10000);

struct Library {
    QString root;
    MeetingStore store;

    explicit Library(int ownerPeople)
    {
        root = BenchWorkspace::folder().path() + QStringLiteral("/library-%1").arg(ownerPeople);
        MeetingFixtures::Options options;
        options.ownerPeople = ownerPeople;
        MeetingFixtures::generate(root, kMeetings, options);
        BenchWorkspace::backdate(root);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        store.reload();
        store.reloadActions();
        store.reloadDecisions();
        MeetingIndex::shared().waitForIdle();
    }
};

Library &actionsLibrary()
{
    static Library shared(0);
    Defaults::shared().set(QStringLiteral("recordingsFolder"), shared.root);
    return shared;
}

// Until the page's worker has sorted the whole list and it is in place.
void whole(ActionsViewModel &page)
{
    while (page.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

void buildByBuckets(benchmark::State &state)
{
    Library &lib = actionsLibrary();
    for (auto _ : state) {
        ActionsViewModel page(&lib.store);
        whole(page);
        benchmark::DoNotOptimize(page.rows()->count());
    }
    state.counters["actions"] = double(lib.store.actions().size());
}

void buildByProject(benchmark::State &state)
{
    Library &lib = actionsLibrary();
    for (auto _ : state) {
        ActionsViewModel page(&lib.store);
        page.setByProject(true);
        whole(page);
        benchmark::DoNotOptimize(page.rows()->count());
    }
}

void updateAfterToggle(benchmark::State &state)
{
    Library &lib = actionsLibrary();
    ActionsViewModel page(&lib.store);
    whole(page);
    int resets = 0;
    QObject::connect(page.rows(), &QAbstractItemModel::modelReset, page.rows(), [&] { ++resets; });
    const ActionItem first = lib.store.actions().first();
    for (auto _ : state) {
        state.PauseTiming();
        const ActionItem now = lib.store.actions().first();
        // The store's write is not the page's time: the edit's publication is.
        lib.store.blockSignals(true);
        (void)lib.store.toggleAction(now.id() == first.id() ? now : first);
        lib.store.blockSignals(false);
        state.ResumeTiming();
        Q_EMIT lib.store.actionRowsChanged(RowChanges{{}, {lib.store.actions().first().id()}, {}, false});
    }
    state.counters["resets"] = resets;
}

// The look at every note a page asks for when it appears, until its result is in: the notes are
// stamped on the reading pool; the counter is what the main thread spent meanwhile.
void reloadUnchanged(benchmark::State &state)
{
    Library &lib = actionsLibrary();
    ActionsViewModel page(&lib.store);
    whole(page);
    std::vector<double> cpu;
    for (auto _ : state) {
        const double before = BenchWorkspace::threadCpuMs();
        page.reloadActions();
        // Blocks until the result is posted: a loop with a time limit would spin and count.
        while (lib.store.isLookingAtNotes())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
    }
    BenchWorkspace::reportPercentiles(state, cpu, "main_cpu_");
}

void statFloor(benchmark::State &state)
{
    Library &lib = actionsLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndStatFolders(lib.root));
}

void changeOfFilter(benchmark::State &state)
{
    Library &lib = actionsLibrary();
    ActionsViewModel page(&lib.store);
    whole(page);
    int round = 0;
    for (auto _ : state) {
        switch (round++ % 3) {
        case 0:
            page.setQuick(page.quick() == ActionsViewModel::QuickFilter::all ? ActionsViewModel::QuickFilter::noDue
                                                                             : ActionsViewModel::QuickFilter::all);
            break;
        case 1:
            page.setStateFilter(page.stateFilter() ? std::nullopt : std::optional(ActionState::waiting));
            break;
        default:
            page.setByProject(!page.byProject());
        }
        whole(page);
        benchmark::DoNotOptimize(page.rows()->count());
    }
}

Library &peopleLibrary()
{
    static Library shared(2000);
    Defaults::shared().set(QStringLiteral("recordingsFolder"), shared.root);
    return shared;
}

void peopleOnAppearing(benchmark::State &state)
{
    Library &lib = peopleLibrary();
    PeopleViewModel page(&lib.store);
    for (auto _ : state) {
        state.PauseTiming();
        lib.store.reloadActions();
        lib.store.reloadDecisions();
        state.ResumeTiming();
        // The cards as the page's worker makes them.
        const QList<PeopleCards::Card> cards = PeopleDigest::sorted(PeopleCards::build({lib.store.actions(),
            lib.store.decisions(),
            lib.store.meetings(),
            lib.store.personAliasMap(),
            lib.store.personGroups()}));
        benchmark::DoNotOptimize(cards.size());
    }
}

// Until the page's worker has made the cards and they are in place.
void settled(PeopleViewModel &page)
{
    while (page.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

void peopleAfterTick(benchmark::State &state)
{
    Library &lib = peopleLibrary();
    PeopleViewModel page(&lib.store);
    page.appear();
    settled(page);
    for (auto _ : state) {
        page.refresh();
        settled(page);
    }
    state.counters["cards"] = page.cards()->count();
}

void peopleKeystroke(benchmark::State &state)
{
    Library &lib = peopleLibrary();
    PeopleViewModel page(&lib.store);
    page.appear();
    settled(page);
    bool longer = true;
    for (auto _ : state) {
        page.setQuery(longer ? QStringLiteral("pers") : QStringLiteral("per"));
        longer = !longer;
    }
}

} // namespace

#define NORVANE_ACTIONS_BENCH(name)                                                                                    \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)
NORVANE_ACTIONS_BENCH(buildByBuckets);
NORVANE_ACTIONS_BENCH(buildByProject);
NORVANE_ACTIONS_BENCH(updateAfterToggle);
NORVANE_ACTIONS_BENCH(reloadUnchanged);
NORVANE_ACTIONS_BENCH(statFloor);
NORVANE_ACTIONS_BENCH(changeOfFilter);
NORVANE_ACTIONS_BENCH(peopleOnAppearing);
NORVANE_ACTIONS_BENCH(peopleAfterTick);
NORVANE_ACTIONS_BENCH(peopleKeystroke);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
