// The full-text index over a generated library: the first sync into an empty database, a
// sync that finds nothing changed, and the searches of the sidebar and the question context.
#include "Core/files/Defaults.h"
#include "Core/files/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The index inputs of one generated library per size, as reload() builds them.
const QList<MeetingIndexInput> &inputsOf(int count)
{
    static QMap<int, QList<MeetingIndexInput>> made;
    if (!made.contains(count)) {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/lib%1").arg(count);
        MeetingFixtures::generate(root, count);
        QList<MeetingIndexInput> inputs;
        for (const Meeting &meeting : MeetingStore::list(root))
            inputs.append(MeetingStore::indexInput(meeting));
        made.insert(count, inputs);
    }
    return made[count];
}

QString freshDatabase()
{
    static int serial = 0;
    return BenchWorkspace::folder().path() + QStringLiteral("/index%1.sqlite").arg(++serial);
}

void removeDatabase(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

void indexFirstSync(benchmark::State &state)
{
    const QList<MeetingIndexInput> &inputs = inputsOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshDatabase();
        auto index = std::make_unique<MeetingIndex>(path);
        state.ResumeTiming();

        index->sync(inputs);
        index->waitForIdle();

        state.PauseTiming();
        index.reset();
        removeDatabase(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void indexUnchangedSync(benchmark::State &state)
{
    const QList<MeetingIndexInput> &inputs = inputsOf(int(state.range(0)));
    MeetingIndex index(freshDatabase());
    index.sync(inputs);
    index.waitForIdle();
    for (auto _ : state) {
        index.sync(inputs);
        index.waitForIdle();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One index of the 10,000 meetings for every search run, filled once.
MeetingIndex &filledIndex()
{
    static MeetingIndex index(freshDatabase());
    static const bool filled = [] {
        index.sync(inputsOf(10000));
        index.waitForIdle();
        return true;
    }();
    Q_UNUSED(filled);
    return index;
}

// A common pair of words (every meeting matches, 200 rows are read) and a rare one.
void indexSearch(benchmark::State &state)
{
    MeetingIndex &index = filledIndex();
    const QString query = state.range(0) == 0 ? QStringLiteral("budget fornitore") : QStringLiteral("progetto 4242");
    for (auto _ : state) {
        const std::optional<QList<MeetingIndex::Hit>> hits = index.search(query, 200);
        if (!hits || hits->isEmpty()) {
            state.SkipWithError("the index gave no hits");
            break;
        }
        benchmark::DoNotOptimize(hits->size());
    }
}

void indexSearchAny(benchmark::State &state)
{
    MeetingIndex &index = filledIndex();
    for (auto _ : state) {
        const std::optional<QList<MeetingIndex::Hit>> hits
            = index.searchAny(QStringLiteral("Che cosa abbiamo deciso sul rilascio del progetto 4242?"), 8);
        benchmark::DoNotOptimize(hits);
    }
}

} // namespace

BENCHMARK(indexFirstSync)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(indexUnchangedSync)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(indexSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(indexSearchAny)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
