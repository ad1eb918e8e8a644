// emptyTrash() of a trash holding many meetings: every folder deleted and one deletion
// record written for all of them. One trash and one restore in a large library (its size from
// NORVANE_BENCH_MEETINGS): the one row moves, the library is not read again, and the sidebar
// follows; beside the same folder moves alone.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

#include <map>
#include <memory>
#include <optional>
#include <vector>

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

// One library of `count` meetings for both directions, made once, with the window's content
// view and the sidebar over it, as the user sees them.
struct Library {
    QString root;
    QStringList ids;
    std::unique_ptr<MeetingStore> store;
    std::unique_ptr<ContentViewModel> view;
    std::unique_ptr<SidebarModel> sidebar;
};

// Until the sidebar has taken what the store published: its queued refresh and any list a
// worker builds for it.
void patched(SidebarModel &sidebar)
{
    QCoreApplication::sendPostedEvents();
    while (sidebar.building())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents();
}

// The work of other threads finished and handed over, outside the timing.
void settle(SidebarModel &sidebar)
{
    MeetingIndex::shared().waitForIdle();
    QThreadPool::globalInstance()->waitForDone();
    patched(sidebar);
}

Library &library(int count)
{
    static std::map<int, Library> made;
    Library &lib = made[count];
    if (!lib.store) {
        lib.root = BenchWorkspace::folder().path() + QStringLiteral("/library%1").arg(count);
        lib.ids = MeetingFixtures::generate(lib.root, count);
        BenchWorkspace::backdate(lib.root);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), lib.root);
        lib.store = std::make_unique<MeetingStore>();
        lib.store->reload();
        lib.view = std::make_unique<ContentViewModel>(*lib.store, nullptr);
        lib.sidebar = std::make_unique<SidebarModel>();
        lib.sidebar->setView(lib.view.get());
        settle(*lib.sidebar);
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

// Trashing meetings one after another, and restoring them: each step alone is timed, until the
// sidebar shows it. The counters give the main thread's CPU time, what the user waits for, and
// the store's part of it (the write and its publication, before the sidebar's turn).
void trashOne(benchmark::State &state, bool timeTrash)
{
    Library &lib = library(int(state.range(0)));
    qsizetype next = 0;
    std::vector<double> cpu;
    std::vector<double> storeCpu;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = lib.ids.at(next++ % lib.ids.size());
        const std::optional<Meeting> meeting = listed(lib.store->meetings(), id);
        if (!meeting) {
            state.SkipWithError("meeting not listed");
            break;
        }
        double before = BenchWorkspace::threadCpuMs();
        if (timeTrash)
            state.ResumeTiming();
        const bool trashed = lib.store->trash(*meeting).has_value();
        const double written = BenchWorkspace::threadCpuMs();
        patched(*lib.sidebar);
        if (timeTrash) {
            state.PauseTiming();
            cpu.push_back(BenchWorkspace::threadCpuMs() - before);
            storeCpu.push_back(written - before);
        }
        const std::optional<Meeting> inTrash = listed(lib.store->trashedMeetings(), id);
        if (!trashed || !inTrash) {
            state.SkipWithError("not trashed");
            break;
        }
        settle(*lib.sidebar);
        before = BenchWorkspace::threadCpuMs();
        if (!timeTrash)
            state.ResumeTiming();
        const bool restored = lib.store->restore(*inTrash).has_value();
        const double back = BenchWorkspace::threadCpuMs();
        patched(*lib.sidebar);
        if (!timeTrash) {
            state.PauseTiming();
            cpu.push_back(BenchWorkspace::threadCpuMs() - before);
            storeCpu.push_back(back - before);
        }
        if (!restored) {
            state.SkipWithError("not restored");
            break;
        }
        settle(*lib.sidebar);
        state.ResumeTiming();
    }
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "main_cpu_");
    BenchWorkspace::reportPercentiles(state, std::move(storeCpu), "store_cpu_");
}

void trashOneMeeting(benchmark::State &state)
{
    trashOne(state, true);
}

void restoreOneMeeting(benchmark::State &state)
{
    trashOne(state, false);
}

// The floor of both: the same folder moved into the trash and back, with nothing else done.
void floorMoveOne(benchmark::State &state, bool timeTrash)
{
    Library &lib = library(int(state.range(0)));
    const std::optional<QString> trash = LibraryFolders::trashDir();
    if (!trash) {
        state.SkipWithError("no trash folder");
        return;
    }
    qsizetype next = 0;
    std::vector<double> cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = lib.ids.at(next++ % lib.ids.size());
        const QString home = lib.root + u'/' + id;
        const QString trashed = *trash + u'/' + id;
        double before = BenchWorkspace::threadCpuMs();
        if (timeTrash)
            state.ResumeTiming();
        const bool out = LibraryFolders::moveReplacing(home, trashed);
        if (timeTrash) {
            state.PauseTiming();
            cpu.push_back(BenchWorkspace::threadCpuMs() - before);
        }
        before = BenchWorkspace::threadCpuMs();
        if (!timeTrash)
            state.ResumeTiming();
        const bool back = out && LibraryFolders::moveNoReplace(trashed, home);
        if (!timeTrash) {
            state.PauseTiming();
            cpu.push_back(BenchWorkspace::threadCpuMs() - before);
        }
        if (!back) {
            state.SkipWithError("not moved");
            break;
        }
        state.ResumeTiming();
    }
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "main_cpu_");
}

void floorTrashMove(benchmark::State &state)
{
    floorMoveOne(state, true);
}

void floorRestoreMove(benchmark::State &state)
{
    floorMoveOne(state, false);
}

} // namespace

BENCHMARK(floorTrashMove)
    ->Arg(BenchWorkspace::librarySize(50000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(trashOneMeeting)
    ->Arg(BenchWorkspace::librarySize(50000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(floorRestoreMove)
    ->Arg(BenchWorkspace::librarySize(50000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(restoreOneMeeting)
    ->Arg(BenchWorkspace::librarySize(50000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(floorRemoveFolders)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(emptyTrash)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
