// Meeting cards over a large library (NORVANE_BENCH_MEETINGS, 10,000 by default): one store
// change (one meeting retitled, then the reload) with 0, 1,000 and 5,000 cards alive, each
// watching its own meeting, until every card shows its meeting again. Timed as the main
// thread's own work; the run with no card is the floor the cards add to.
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/theme/MeetingCardModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Waits for the pool's tasks, then delivers the events they posted to this thread. It takes three
// rounds because handling an event can start another task, whose result then needs a round of its
// own.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

struct Library {
    QString root;
    QStringList ids;

    Library()
    {
        root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        ids = MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000));
        // The files are backdated before the first reload, so the store never sees them as just
        // written.
        BenchWorkspace::backdate(root);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        MeetingStore::shared().reload();
        MeetingIndex::shared().waitForIdle();
    }
};

Library &library()
{
    // Built at the first call and kept, so the runs with different card counts share one library.
    static Library shared;
    return shared;
}

void storeChangeWithCards(benchmark::State &state)
{
    Library &lib = library();
    // Meeting 0 is kept for the retitling and the cards take the ids from 1 on. With 3,000
    // meetings and an argument of 5,000, count is 2,999.
    const int count = std::min<int>(int(state.range(0)), int(lib.ids.size()) - 1);
    std::vector<std::unique_ptr<MeetingCardModel>> cards;
    cards.reserve(count);
    for (int i = 0; i < count; ++i) {
        cards.push_back(std::make_unique<MeetingCardModel>());
        cards.back()->setMeetingId(lib.ids.at(i + 1));
    }
    // The cards' first loads finish here, so they do not fall into the first sample.
    settle();
    const QString folder = lib.root + u'/' + lib.ids.at(0);
    std::vector<double> cpu;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QJsonObject meta;
        QFile file(folder + QStringLiteral("/meta.json"));
        if (file.open(QIODevice::ReadOnly))
            meta = Json::parseObject(file.readAll()).value_or(QJsonObject());
        file.close();
        // The round number makes every title new, so each reload has a real change to find.
        meta.insert(QStringLiteral("title"), QStringLiteral("Titolo %1").arg(++round));
        (void)MeetingStore::writeMeta(folder, meta);
        state.ResumeTiming();
        const double before = BenchWorkspace::threadCpuMs();
        MeetingStore::shared().reload();
        settle();
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
    }
    std::sort(cpu.begin(), cpu.end());
    // For 20 sorted samples this is index 10, the upper of the two middle values.
    if (!cpu.empty())
        state.counters["main_cpu_median_ms"] = cpu[cpu.size() / 2];
    state.counters["cards"] = count;
}

} // namespace

BENCHMARK(storeChangeWithCards)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
