// The digests of the statistics, people, decisions and published-notes pages and the home
// screen's memory line on a generated library, beside the floor of listing the root and reading
// every "meta.json" once; a reload() that finds nothing changed, beside the floor of listing the
// root and stat-ing the files a reload looks at.
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/AnalyticsDigest.h"
#include "Core/store/DecisionsDigest.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MemoryLine.h"
#include "Core/store/PeopleDigest.h"
#include "Core/store/SharedDigest.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const int meetingCount = BenchWorkspace::librarySize(10000);

MeetingFixtures::Options libraryOptions()
{
    MeetingFixtures::Options options;
    options.publishedEvery = 7;
    options.ownerPeople = 40;
    return options;
}

QString library()
{
    static const QString root = [] {
        const QString path = BenchWorkspace::folder().path() + QStringLiteral("/lib");
        MeetingFixtures::generate(path, meetingCount, libraryOptions());
        // A library of a real user, not one written a moment ago: a file that fresh is read
        // again on every reload.
        BenchWorkspace::backdate(path);
        return path;
    }();
    Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    return root;
}

// One loaded store for the digests, with its decisions, as the pages see it.
MeetingStore &loadedStore()
{
    static MeetingStore *store = [] {
        library();
        auto *made = new MeetingStore;
        made->reload();
        made->reloadDecisions();
        // The index fills itself on its own thread after the first reload: let it finish
        // so that it does not share the machine with the digests.
        MeetingIndex::shared().waitForIdle();
        return made;
    }();
    return *store;
}

// The newest generated meeting is on 30 June 2025 at 17:00.
const QDateTime now(QDate(2025, 6, 30), QTime(9, 0));

void floorListAndReadMeta(benchmark::State &state)
{
    const QString root = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndReadMeta(root));
}

void floorListAndStat(benchmark::State &state)
{
    const QString root = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndStatFolders(root));
}

// A reload that finds the library as it was read, after the first one (outside the timing).
void storeReload(benchmark::State &state)
{
    library();
    MeetingStore store;
    store.reload();
    for (auto _ : state) {
        store.reload();
        benchmark::DoNotOptimize(store.meetings().size());
    }
    if (store.meetings().size() != meetingCount)
        state.SkipWithError("wrong number of meetings");
}

// Everything the statistics page computes for one period.
void analyticsPage(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    const auto period = AnalyticsPeriod(state.range(0));
    for (auto _ : state) {
        const AnalyticsRange range = AnalyticsDigest::range(period, now);
        const QList<Meeting> meetings = AnalyticsDigest::meetings(store.meetings(), range);
        const QList<ActionItem> actions = AnalyticsDigest::actions(store.actions(), range);
        const QList<DecisionItem> decisions = AnalyticsDigest::decisions(store.decisions(), range);
        benchmark::DoNotOptimize(AnalyticsDigest::hoursLabel(AnalyticsDigest::hours(meetings)));
        if (!meetings.isEmpty())
            benchmark::DoNotOptimize(AnalyticsDigest::histogram(meetings, period, range));
        benchmark::DoNotOptimize(AnalyticsDigest::capped(AnalyticsDigest::byClient(meetings), 5));
        benchmark::DoNotOptimize(store.actionsByPerson(actions));
        benchmark::DoNotOptimize(decisions.size());
    }
}

// The breakdowns over the whole library, the largest inputs they can get.
void analyticsWholeLibrary(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    const AnalyticsRange all{MeetingStore::distantPast(), now.addYears(1), QString()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnalyticsDigest::meetings(store.meetings(), all));
        benchmark::DoNotOptimize(AnalyticsDigest::actions(store.actions(), all));
        benchmark::DoNotOptimize(AnalyticsDigest::capped(AnalyticsDigest::byClient(store.meetings()), 5));
        benchmark::DoNotOptimize(store.actionsByPerson(store.actions()));
    }
    state.counters["actions"] = double(store.actions().size());
}

void peopleSorted(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    QList<PersonSummary> summaries;
    for (auto _ : state) {
        summaries = store.sortedPersonSummaries();
        benchmark::DoNotOptimize(summaries.size());
    }
    state.counters["people"] = double(summaries.size());
}

void peopleRefreshed(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    const QList<PersonSummary> shown = store.sortedPersonSummaries();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.refreshedPersonSummaries(shown).size());
}

// The decisions page: all decisions, or one project's, grouped, split at 90 days, by month.
void decisionsPage(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    const std::optional<QString> project
        = state.range(0) ? std::optional<QString>(QStringLiteral("Progetto 3")) : std::nullopt;
    for (auto _ : state) {
        const QList<DecisionItem> decisions = DecisionsDigest::inFolder(store.decisions(), project, store.meetings());
        const QList<DecisionGroup> groups = DecisionsDigest::groupedByMeeting(decisions, store.meetings());
        const DecisionsDigest::Split split = DecisionsDigest::split(groups, DecisionsDigest::recentCutoff(now));
        benchmark::DoNotOptimize(DecisionsDigest::monthly(split.recent));
        benchmark::DoNotOptimize(DecisionsDigest::monthly(groups));
    }
    state.counters["decisions"] = double(store.decisions().size());
}

void sharedGroups(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(SharedDigest::groups(store.meetings()));
}

void memoryLine(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    const QList<CalEvent> events = {CalEvent{.id = QStringLiteral("EV-today"),
        .title = QStringLiteral("Riunione 42 con il cliente"),
        .start = QDateTime(now.date(), QTime(18, 0)),
        .end = QDateTime(now.date(), QTime(19, 0))}};
    for (auto _ : state) {
        std::optional<MemoryLine::Line> line = MemoryLine::todayWithAPast(store, events, now);
        if (!line)
            line = MemoryLine::lastOpenPromise(store);
        benchmark::DoNotOptimize(line);
    }
}

// An event whose capitalised "Cliente" is a strong word shared with every generated title:
// all 10,000 meetings are related, and the line comes from the most recent one.
void memoryLineRelatedToAll(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    const QList<CalEvent> events = {CalEvent{.id = QStringLiteral("EV-today"),
        .title = QStringLiteral("Visita dal Cliente"),
        .start = QDateTime(now.date(), QTime(18, 0)),
        .end = QDateTime(now.date(), QTime(19, 0))}};
    std::optional<MemoryLine::Line> line;
    for (auto _ : state) {
        line = MemoryLine::todayWithAPast(store, events, now);
        benchmark::DoNotOptimize(line);
    }
    if (!line)
        state.SkipWithError("no memory line");
}

void memoryLineLastPromise(benchmark::State &state)
{
    const MeetingStore &store = loadedStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(MemoryLine::lastOpenPromise(store));
}

} // namespace

// Wall time: reload() hands work to other threads, which the main thread's CPU time misses.
BENCHMARK(floorListAndReadMeta)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorListAndStat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(storeReload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(analyticsPage)
    ->ArgName("period")
    ->Arg(int(AnalyticsPeriod::day))
    ->Arg(int(AnalyticsPeriod::week))
    ->Arg(int(AnalyticsPeriod::month))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(analyticsWholeLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(peopleSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(peopleRefreshed)->Unit(benchmark::kMillisecond);
BENCHMARK(decisionsPage)->ArgName("project")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sharedGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(memoryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(memoryLineRelatedToAll)->Unit(benchmark::kMillisecond);
BENCHMARK(memoryLineLastPromise)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] { DateText::setLocaleForTests(QStringLiteral("it_IT")); });
}
