// The window's work when the application becomes active again, over a large library
// (NORVANE_BENCH_MEETINGS, 10,000 by default): the main thread's own time from the activation
// until everything it started has come back (target: 2 ms when nothing changed on disk), and
// its wall time; with one meeting's note edited meanwhile, too. Beside them the floor: listing
// the library and stat-ing its folders side by side, the least a look for changes reads.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/window/ContentViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Library {
    QString root;
    QStringList ids;
    std::unique_ptr<ContentViewModel> window;

    Library()
    {
        root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        ids = MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000));
        BenchWorkspace::backdate(root);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        MeetingStore::shared().reload();
        MeetingStore::shared().reloadDecisions();
        MeetingIndex::shared().waitForIdle();
        window = std::make_unique<ContentViewModel>(MeetingStore::shared(), nullptr);
        window->commands()->appeared();
        settle();
    }

    // Until the work started on other threads has come back and been handed over.
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            MeetingIndex::shared().waitForIdle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }
};

Library &library()
{
    static Library shared;
    return shared;
}

void activation(benchmark::State &state)
{
    Library &lib = library();
    const bool edit = state.range(0) != 0;
    const QString note = lib.root + u'/' + lib.ids.at(lib.ids.size() / 2) + QStringLiteral("/notes.md");
    std::vector<double> cpu;
    int round = 0;
    for (auto _ : state) {
        if (edit) {
            state.PauseTiming();
            QFile file(note);
            if (file.open(QIODevice::Append))
                file.write(QByteArray("\nRiga ") + QByteArray::number(++round) + '\n');
            file.close();
            state.ResumeTiming();
        }
        const double before = BenchWorkspace::threadCpuMs();
        lib.window->commands()->becameActive();
        Library::settle();
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
    }
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "main_cpu_");
    state.counters["meetings"] = double(lib.ids.size());
}

void floorListAndStat(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndStatFolders(lib.root));
}

} // namespace

// Argument 0: nothing changed on disk; 1: one meeting's note edited before each activation.
BENCHMARK(activation)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorListAndStat)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
