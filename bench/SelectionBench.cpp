// The window's work on many meetings at once: the look for interrupted recordings over a large
// library (on every activation), and moving 500 meetings into a project or to the trash in one
// store batch, against the floor of writing their "meta.json" files and one reload.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

struct Library {
    QString root;
    QStringList ids;
    std::unique_ptr<MeetingStore> store;
};

Library &library(int count, const QString &name)
{
    static std::map<QString, Library> made;
    Library &lib = made[name];
    if (!lib.store) {
        lib.root = BenchWorkspace::folder().path() + u'/' + name;
        MeetingFixtures::Options options;
        options.projects = 200;
        lib.ids = MeetingFixtures::generate(lib.root, count, options);
        BenchWorkspace::backdate(lib.root);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), lib.root);
        lib.store = std::make_unique<MeetingStore>();
        lib.store->reload();
        MeetingIndex::shared().waitForIdle();
    }
    Defaults::shared().set(QStringLiteral("recordingsFolder"), lib.root);
    return lib;
}

void interruptedSessions(benchmark::State &state)
{
    (void)library(int(state.range(0)), QStringLiteral("interrupted"));
    for (auto _ : state)
        benchmark::DoNotOptimize(MeetingStore::interruptedSessions());
}

// The floor of a move: the same "meta.json" files written, and one reload.
void floorMetaWritesAndOneReload(benchmark::State &state)
{
    Library &lib = library(10000, QStringLiteral("moves"));
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        const QString project = QStringLiteral("Floor %1").arg(round++ % 2);
        for (const Meeting &meeting : lib.store->meetings().mid(0, count)) {
            QJsonObject meta
                = QJsonDocument::fromJson(FileIO::readData(meeting.folder + QStringLiteral("/meta.json")).data)
                      .object();
            meta.insert(QStringLiteral("folder"), project);
            benchmark::DoNotOptimize(MeetingStore::writeMeta(meeting.folder, meta));
        }
        lib.store->reload();
    }
}

void moveInOneBatch(benchmark::State &state)
{
    Library &lib = library(10000, QStringLiteral("moves"));
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        const QString project = QStringLiteral("Batch %1").arg(round++ % 2);
        const QList<Meeting> meetings = lib.store->meetings().mid(0, count);
        MeetingStore::Batch batch(*lib.store);
        for (const Meeting &meeting : meetings)
            (void)lib.store->assign(meeting, project);
    }
}

void trashInOneBatch(benchmark::State &state)
{
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Library &lib = library(2000, QStringLiteral("trash%1").arg(round++));
        const QList<Meeting> meetings = lib.store->meetings().mid(0, count);
        state.ResumeTiming();
        {
            MeetingStore::Batch batch(*lib.store);
            for (const Meeting &meeting : meetings)
                (void)lib.store->trash(meeting);
        }
        state.PauseTiming();
        if (lib.store->meetings().size() != 2000 - count)
            state.SkipWithError("not every meeting went to the trash");
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(interruptedSessions)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorMetaWritesAndOneReload)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(moveInOneBatch)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(trashInOneBatch)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
