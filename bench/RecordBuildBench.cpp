// Building the Meeting records of 1,000 meetings (20 KB notes, 100 KB transcripts carried as
// assets) against the floor of reading the same files in a plain loop; target: median under
// 1.5 times the floor. And the term merge over 10,000 terms; target: median under 5 ms.
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncMerge.h"
#include "Core/sync/SyncRecords.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

namespace {

constexpr int s_meetings = 1000;

const QStringList &library()
{
    static const QStringList ids = [] {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        MeetingFixtures::Options options;
        options.notesBytes = 20'000;
        const QStringList made = MeetingFixtures::generate(root, s_meetings, options);
        const QByteArray transcript(100'000, 't');
        for (const QString &id : made) {
            QFile file(root + QLatin1Char('/') + id + QStringLiteral("/transcript.txt"));
            if (file.open(QIODevice::WriteOnly))
                file.write(transcript);
        }
        BenchWorkspace::backdate(root);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        return made;
    }();
    return ids;
}

qint64 readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().size();
}

// The same files read whole (the two notes and "meta.json") and the four assets stat-ed.
void floorReadFiles(benchmark::State &state)
{
    const QStringList &ids = library();
    const QString root = Defaults::shared().string(QStringLiteral("recordingsFolder")).value_or(QString());
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString &id : ids) {
            const QString folder = root + QLatin1Char('/') + id + QLatin1Char('/');
            bytes += readWhole(folder + QStringLiteral("notes.md"));
            bytes += readWhole(folder + QStringLiteral("mynotes.md"));
            bytes += readWhole(folder + QStringLiteral("meta.json"));
            for (const char *asset : {"transcript.txt", "transcript.json", "transcript-formatted.txt", "chat.json"}) {
                struct stat info {
                };
                if (::lstat(QFile::encodeName(folder + QLatin1String(asset)).constData(), &info) == 0)
                    bytes += info.st_size;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}

// Every record through the engine's entry, by name, as the engine asks for a batch.
void buildMeetingRecords(benchmark::State &state)
{
    const QStringList &ids = library();
    MeetingStore store;
    store.reload();
    // The full-text index fills on its own thread after a first reload: not what is measured.
    MeetingIndex::shared().waitForIdle();
    SyncRecords records(store);
    for (auto _ : state) {
        qint64 fields = 0;
        for (const QString &id : ids) {
            std::optional<SyncRecord> record = records.record(id);
            fields += record ? record->fields().size() : 0;
        }
        benchmark::DoNotOptimize(fields);
    }
    if (records.record(ids.first())->string(QStringLiteral("notes")).value_or(QString()).size() < 15'000)
        state.SkipWithError("the notes are not the size measured");
    state.SetItemsProcessed(state.iterations() * ids.size());
}

void mergeTerms(benchmark::State &state)
{
    QStringList base;
    QStringList mine;
    QStringList theirs;
    for (int i = 0; i < 10'000; ++i) {
        const QString term = QStringLiteral("Termine %1 Ågård").arg(i * 7919 % 10'007);
        if (i % 10 != 0)
            base.append(term);
        if (i % 13 != 0)
            mine.append(term);
        if (i % 17 != 0)
            theirs.append(term.toLower());
    }
    for (auto _ : state) {
        SyncMerge::Outcome<QStringList> outcome = SyncMerge::terms(base, mine, theirs);
        benchmark::DoNotOptimize(outcome);
    }
}

} // namespace

BENCHMARK(floorReadFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(buildMeetingRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(mergeTerms)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] {
        // The "invio …" line of every record is not what is measured.
        Log::setSinkForTests([](Log::Area, const QString &) {});
    });
}
