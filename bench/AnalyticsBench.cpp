// The statistics page's recomputation of every figure, list and chart input over a library of
// 10,000 meetings, for a day, a week and a month; and a month that holds all of them.
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/home/AnalyticsViewModel.h"
#include "ui/home/ChartGeometry.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures the statistics view model on two generated libraries of equal size but different
// density, so the cost of a period can be told apart from the cost of the meetings inside it. Each
// case picks a library and a period and passes them to recompute(), which holds the clock still
// and repeats the calculation. A library is built on first use, while the arguments are evaluated
// and so before timing starts, and day, week and month share the same one.
const int kMeetings = BenchWorkspace::librarySize(10000);

struct Library {
    MeetingStore store;

    // The gap is part of the folder name, so the two libraries never share files. The defaults
    // must point at the new folder before the store reloads.
    explicit Library(int minutesApart)
    {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library-%1").arg(minutesApart);
        MeetingFixtures::Options options;
        options.minutesApart = minutesApart;
        // A fixed end date keeps the meetings in step with the fixed clock in recompute(),
        // whatever day the bench runs.
        options.newest = QDateTime(QDate(2025, 6, 29), QTime(23, 0));
        options.ownerPeople = 12;
        MeetingFixtures::generate(root, kMeetings, options);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        store.reload();
        store.reloadActions();
        store.reloadDecisions();
        MeetingIndex::shared().waitForIdle();
    }
};

// 97 minutes apart: the library spans about two years.
Library &spread()
{
    static Library shared(97);
    return shared;
}

// 4 minutes apart: every meeting lies in June 2025.
Library &crowded()
{
    // At the default size, 9,999 gaps of 4 minutes make 39,996 minutes, just under 28 days back
    // from 29 June at 23:00, so the oldest falls on 2 June. A much larger library would spill into
    // May.
    static Library shared(4);
    return shared;
}

void recompute(benchmark::State &state, Library &library, AnalyticsPeriod period)
{
    // Noon local time, converted to UTC, stays well inside 18 June in the local zone. The clock is
    // declared before the model and so outlives it.
    ManualClock clock(QDateTime(QDate(2025, 6, 18), QTime(12, 0)).toUTC());
    AnalyticsViewModel model(library.store, clock, nullptr);
    model.setPeriod(period);
    for (auto _ : state) {
        model.today(); // every figure again, as on any change
        benchmark::DoNotOptimize(ChartGeometry::bars(model.bins(), 180));
        QList<double> values;
        for (const AnalyticsSlice &slice : model.projectSlices())
            values.append(slice.value);
        benchmark::DoNotOptimize(ChartGeometry::donutSegments(values));
    }
    // Shows how many meetings the period held, which is what makes the timings of the cases
    // comparable.
    state.counters["meetings"] = model.meetingCount();
}

void day(benchmark::State &state)
{
    recompute(state, spread(), AnalyticsPeriod::day);
}
void week(benchmark::State &state)
{
    recompute(state, spread(), AnalyticsPeriod::week);
}
void month(benchmark::State &state)
{
    recompute(state, spread(), AnalyticsPeriod::month);
}
void monthOfEveryMeeting(benchmark::State &state)
{
    recompute(state, crowded(), AnalyticsPeriod::month);
}

} // namespace

BENCHMARK(day)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(week)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(month)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(monthOfEveryMeeting)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
