// emptyTrash() of a trash holding many meetings: every folder deleted and one deletion
// record written for all of them. One trash and one restore in a large library: the one row
// moves, the library is not read again.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QDir>

#include <map>
#include <memory>
#include <optional>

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

// One library of `count` meetings for both directions, made once.
struct Library {
    QString root;
    QStringList ids;
    std::unique_ptr<MeetingStore> store;
};

Library &library(int count)
{
    static std::map<int, Library> made;
    Library &lib = made[count];
    if (!lib.store) {
        lib.root = BenchWorkspace::folder().path() + QStringLiteral("/library%1").arg(count);
        lib.ids = MeetingFixtures::generate(lib.root, count);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), lib.root);
        lib.store = std::make_unique<MeetingStore>();
        lib.store->reload();
        MeetingIndex::shared().waitForIdle();
    }
    Defaults::shared().set(QStringLiteral("recordingsFolder"), lib.root);
    return lib;
}

std::optional<Meeting> listed(const QList<Meeting> &meetings, const QString &id)
{
    for (const Meeting &meeting : meetings)
        if (meeting.id == id)
            return meeting;
    return std::nullopt;
}

// Trashing meetings one after another, and restoring them: each step alone is timed.
void trashOne(benchmark::State &state, bool timeTrash)
{
    Library &lib = library(int(state.range(0)));
    qsizetype next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = lib.ids.at(next++ % lib.ids.size());
        const std::optional<Meeting> meeting = listed(lib.store->meetings(), id);
        if (!meeting) {
            state.SkipWithError("meeting not listed");
            break;
        }
        if (timeTrash)
            state.ResumeTiming();
        const bool trashed = lib.store->trash(*meeting).has_value();
        if (timeTrash)
            state.PauseTiming();
        const std::optional<Meeting> inTrash = listed(lib.store->trashedMeetings(), id);
        if (!trashed || !inTrash) {
            state.SkipWithError("not trashed");
            break;
        }
        if (!timeTrash)
            state.ResumeTiming();
        const bool restored = lib.store->restore(*inTrash).has_value();
        if (!timeTrash)
            state.PauseTiming();
        if (!restored) {
            state.SkipWithError("not restored");
            break;
        }
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
    }
}

void trashOneMeeting(benchmark::State &state)
{
    trashOne(state, true);
}

void restoreOneMeeting(benchmark::State &state)
{
    trashOne(state, false);
}

} // namespace

BENCHMARK(trashOneMeeting)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(restoreOneMeeting)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(floorRemoveFolders)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(emptyTrash)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
