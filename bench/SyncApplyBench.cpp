// Applying a fetched batch of 1,000 new meetings (20 KB notes, 100 KB transcripts) to the storage
// root, against the floor of the meeting files written with the project's atomic writer; target:
// under 2 times the floor (the store's reload, once per batch, is not counted). Beside it the
// same files with what the sync store keeps of them (merge bases, cached records) in one
// transaction. And applying the same batch again, every file already equal; target: under 100 ms.
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "bench/BenchWorkspace.h"

#include <QCryptographicHash>
#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int s_meetings = 1000;

const QString &notes20k()
{
    static const QString text = [] {
        QString out;
        while (out.size() < 20'000)
            out += QStringLiteral("- [ ] una riga della nota con qualche parola in più\n");
        return out;
    }();
    return text;
}

QString downloads()
{
    return BenchWorkspace::folder().path() + QStringLiteral("/downloads");
}

// The transcript every record carries, as the engine hands a downloaded asset over.
const SyncAsset &transcript()
{
    static const SyncAsset asset = [] {
        QDir().mkpath(downloads());
        const QString path = downloads() + QStringLiteral("/transcript");
        const QByteArray bytes(100'000, 't');
        (void)FileIO::writeData(path, bytes);
        // Downloads come verified, with the digest they were asked for by.
        return SyncAsset{.path = path, .sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
    }();
    return asset;
}

QString idOf(int round, int i)
{
    return QStringLiteral("2026-%1-01_%2").arg(round % 12 + 1, 2, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0'));
}

QList<SyncRecord> batch(int round)
{
    QList<SyncRecord> records;
    records.reserve(s_meetings);
    for (int i = 0; i < s_meetings; ++i) {
        SyncRecord record(SyncRecordType::meeting, idOf(round, i));
        record.setString(QStringLiteral("notes"), notes20k());
        record.setString(QStringLiteral("mynotes"), QString());
        record.setString(QStringLiteral("meta"), QStringLiteral(R"({"title":"Riunione %1"})").arg(i));
        record.setInt(QStringLiteral("trashed"), 0);
        record.setInt(QStringLiteral("taccuino"), 0);
        record.setAsset(QStringLiteral("transcript"), transcript());
        record.system().tag = QString::number(i + 1);
        record.system().modified = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        records.append(record);
    }
    return records;
}

// Every meeting folder and every sync store of earlier rounds gone, so a round starts empty.
void clean()
{
    const QString root = Storage::recordingsDirectory();
    for (const QString &entry : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        (void)FileIO::removeTreeUnder(root, entry);
    SyncShadow::forgetAll();
    SyncRecordCache::forgetAll();
    SyncTranscriptIndex::forgetAll();
}

// What a batch is made of per record, without the reload that closes it: one transaction of the
// sync store, as the batch holds it.
void applyAll(SyncEngine &engine, const QList<SyncRecord> &records)
{
    const SyncStore::Batch held;
    for (const SyncRecord &record : records)
        engine.apply(record);
}

struct Engine {
    MeetingStore store;
    SyncEngine engine{Defaults::shared(), Clock::shared()};
    Engine() { engine.setStore(&store); }
};

// The floor: the meeting files of the batch, written one by one with the atomic writer.
void floorMeetingFiles(benchmark::State &state)
{
    const QByteArray notes = notes20k().toUtf8();
    const QByteArray text = FileIO::readData(transcript().path).data;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clean();
        const QString root = Storage::recordingsDirectory();
        ++round;
        state.ResumeTiming();
        for (int i = 0; i < s_meetings; ++i) {
            const QString folder = root + QLatin1Char('/') + idOf(round, i);
            QDir().mkpath(folder);
            (void)FileIO::writeData(folder + QStringLiteral("/notes.md"), notes);
            (void)FileIO::writeData(folder + QStringLiteral("/mynotes.md"), QByteArray());
            (void)FileIO::writeData(folder + QStringLiteral("/meta.json"), QByteArray(R"({"title":"Riunione"})"));
            (void)FileIO::writeData(folder + QStringLiteral("/transcript.txt"), text);
        }
    }
}

// The same files and what the sync store keeps of them (bases, cached record), committed once.
void floorAllFiles(benchmark::State &state)
{
    const QByteArray notes = notes20k().toUtf8();
    const QByteArray text = FileIO::readData(transcript().path).data;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clean();
        const QString root = Storage::recordingsDirectory();
        ++round;
        state.ResumeTiming();
        const SyncStore::Batch batch;
        for (int i = 0; i < s_meetings; ++i) {
            const QString id = idOf(round, i);
            const QString folder = root + QLatin1Char('/') + id;
            QDir().mkpath(folder);
            (void)FileIO::writeData(folder + QStringLiteral("/notes.md"), notes);
            (void)FileIO::writeData(folder + QStringLiteral("/mynotes.md"), QByteArray());
            (void)FileIO::writeData(folder + QStringLiteral("/meta.json"), QByteArray(R"({"title":"Riunione"})"));
            (void)FileIO::writeData(folder + QStringLiteral("/transcript.txt"), text);
            SyncShadow::record(notes20k(), id, QStringLiteral("notes.md"));
            SyncShadow::record(QStringLiteral(R"({"title":"Riunione"})"), id, QStringLiteral("meta"));
            SyncRecord record(SyncRecordType::meeting, id);
            record.system().tag = QString::number(i + 1);
            SyncRecordCache::remember(record);
        }
    }
}

void applyNewMeetings(benchmark::State &state)
{
    Engine e;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clean();
        const QList<SyncRecord> records = batch(++round);
        state.ResumeTiming();
        applyAll(e.engine, records);
    }
}

void applySameBatchAgain(benchmark::State &state)
{
    clean();
    Engine e;
    const QList<SyncRecord> records = batch(0);
    applyAll(e.engine, records);
    e.store.reload();
    for (auto _ : state)
        applyAll(e.engine, records);
    if (!QDir(Storage::recordingsDirectory() + QLatin1Char('/') + idOf(0, 0)).exists())
        state.SkipWithError("the batch did not land");
}

} // namespace

// The disk's speed drifts with the machine's load: run with --benchmark_enable_random_interleaving
// so that the floors and the batch take turns.
BENCHMARK(floorMeetingFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(floorAllFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(applyNewMeetings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(applySameBatchAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] {
        Log::setSinkForTests([](Log::Area, const QString &) {});
        (void)Storage::recordingsDirectory();
    });
}
