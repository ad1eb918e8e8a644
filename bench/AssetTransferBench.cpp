// One 100 MiB audio file through the sync engine to the private test server and back, against
// floors of raw libpq moving the same sealed chunks. Targets: uploading under 1.5 times the
// pipelined inserts of its chunks into a plain table; downloading and placing it in its meeting
// folder under 1.5 times the pipelined reads of those chunks plus one write of the file (/0; /1
// syncs that write to disk, as placing a file in the library does); while uploading, the
// process's peak resident memory under 64 MiB above its idle size (the counter
// "peakAboveIdleMiB").
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/cloud/CloudEngine.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/cloud/RecordSealer.h"
#include "bench/BenchPg.h"
#include "bench/BenchWorkspace.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/SyncTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr qint64 s_size = 100LL << 20;
constexpr int s_iterations = 4;

// One account for the whole run, with its root key and the identity the engine seals for.
struct Fixture {
    SyncTestServer::Account account = SyncTestServer::shared().newAccount();
    QByteArray root = Keyring::newRootKey();
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

PgCloudDatabase::Settings settings()
{
    return {.options = SyncTestServer::shared().options(fixture().account),
        .password = fixture().account.password,
        .device = QStringLiteral("bench")};
}

QString admin(const QString &sql)
{
    return SyncTestServer::shared().admin(
        sql.arg(QStringLiteral("(SELECT id FROM norvane.accounts WHERE role = '%1')").arg(fixture().account.role)));
}

// 100 MiB that differ from one variant to the next (assets are stored by content), written in
// pieces so that making them takes no memory.
QString writeAudio(const QString &path, quint32 variant)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QRandomGenerator generator(variant);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < s_size; written += piece.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
        file.write(piece);
    }
    return path;
}

// Kilobytes of /proc/self/status: "VmRSS" now, "VmHWM" the peak since the last reset.
qint64 statusKiB(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stoll(line.substr(key.size() + 1));
    }
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Builds each record from a table; events change nothing.
class Delegate final : public CloudEngineDelegate
{
public:
    QHash<QString, SyncRecord> records;

    QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &, CloudEngine &) override
    {
        co_return {};
    }
    QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &,
        CloudEngine &engine) override
    {
        auto provider = [this](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> {
            const auto it = records.constFind(id.name);
            co_return it == records.constEnd() ? std::nullopt : std::optional<SyncRecord>(*it);
        };
        co_return co_await engine.makeBatch(engine.state().pendingRecordZoneChanges(), provider);
    }
};

SyncRecord audioRecord(const QString &meeting, const QString &path)
{
    SyncRecord record(SyncRecordType::audio, SyncAudioID::recordName(meeting));
    record.setString(QStringLiteral("meeting"), meeting);
    record.setString(QStringLiteral("name"), QStringLiteral("audio.m4a"));
    record.setAsset(QStringLiteral("file"), SyncAsset{.path = path});
    record.setParent(meeting);
    return record;
}

bool send(CloudDatabase &database, Delegate &delegate, const SyncRecord &record)
{
    auto engine
        = CloudEngine::make({.database = &database, .delegate = &delegate, .keyring = Keyring(1, fixture().root)});
    delegate.records.insert(record.name(), record);
    engine->state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
    engine->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save(record.id())});
    const auto sent = QCoro::waitFor(engine->sendChanges());
    return sent.has_value() && engine->state().pendingRecordZoneChanges().isEmpty();
}

QByteArray int4(qint32 value)
{
    const quint32 big = qToBigEndian(quint32(value));
    return QByteArray(reinterpret_cast<const char *>(&big), 4);
}

// The sealed chunks of one file, as the engine sends them, with their asset id.
struct SealedFile {
    QByteArray id;
    QList<QByteArray> chunks;
};

SealedFile sealFile(const QString &path)
{
    QFile file(path);
    SealedFile sealed;
    if (!file.open(QIODevice::ReadOnly))
        return sealed;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    const QByteArray sha = hash.result();
    file.seek(0);
    const RecordSealer seal(Keyring(1, fixture().root), QStringLiteral("bench/1"));
    sealed.id = seal.assetID(sha);
    const int chunks = RecordSealer::chunkCount(file.size());
    for (int index = 0; index < chunks; ++index)
        sealed.chunks.append(seal.sealChunk(sha, index, chunks, file.read(RecordSealer::assetChunkSize)));
    return sealed;
}

// What a benchmark left on the server goes, its space with it: a run of them moves gigabytes.
void clearServer()
{
    admin(QStringLiteral("DELETE FROM norvane.asset_chunks WHERE account = %1"));
    admin(QStringLiteral("DELETE FROM norvane.assets WHERE account = %1"));
    SyncTestServer::shared().admin(QStringLiteral("VACUUM norvane.asset_chunks"));
    SyncTestServer::shared().admin(QStringLiteral("TRUNCATE public.bench_chunks_") + fixture().account.role);
}

QString plainTable()
{
    const QString table = QStringLiteral("bench_chunks_") + fixture().account.role;
    static bool made = false;
    if (!made) {
        made = SyncTestServer::shared()
                   .admin(QStringLiteral("CREATE TABLE IF NOT EXISTS public.%1 (asset bytea, idx integer, data bytea); "
                                         "GRANT INSERT, SELECT, DELETE ON public.%1 TO %2")
                              .arg(table, fixture().account.role))
                   .isEmpty();
    }
    return made ? table : QString();
}

// The resident size of the process before anything was uploaded.
qint64 idleKiB()
{
    static const qint64 idle = statusKiB("VmRSS");
    return idle;
}

void uploadThroughEngine(benchmark::State &state)
{
    const qint64 idle = idleKiB();
    PgCloudDatabase database(settings());
    const QString path = BenchWorkspace::folder().path() + QStringLiteral("/upload/audio.m4a");
    static quint32 variant = 1000;
    // One engine, as the sync engine keeps one across its passes: the account is checked and
    // the zone saved before the first upload, not in it.
    Delegate delegate;
    auto engine
        = CloudEngine::make({.database = &database, .delegate = &delegate, .keyring = Keyring(1, fixture().root)});
    engine->state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
    if (!QCoro::waitFor(engine->sendChanges())) {
        state.SkipWithError("no zone");
        return;
    }
    qint64 worstKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeAudio(path, ++variant);
        const SyncRecord record = audioRecord(QStringLiteral("2026-01-01_%1").arg(variant), path);
        delegate.records.insert(record.name(), record);
        engine->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save(record.id())});
        resetPeak();
        state.ResumeTiming();
        const auto sent = QCoro::waitFor(engine->sendChanges());
        if (!sent || !engine->state().pendingRecordZoneChanges().isEmpty()) {
            state.SkipWithError(sent ? "not sent" : qPrintable(sent.error().message));
            break;
        }
        state.PauseTiming();
        worstKiB = std::max(worstKiB, statusKiB("VmHWM") - idle);
        // What this round sent goes, so no round writes into the space the last one left.
        clearServer();
        state.ResumeTiming();
    }
    state.counters["peakAboveIdleMiB"] = double(worstKiB) / 1024.0;
}

void floorPipelinedChunkInserts(benchmark::State &state)
{
    const QString table = plainTable();
    PGconn *conn = table.isEmpty() ? nullptr : BenchPg::connect(fixture().account, state);
    if (!conn) {
        state.SkipWithError("no plain table");
        return;
    }
    const QString path = writeAudio(BenchWorkspace::folder().path() + QStringLiteral("/floor/audio.m4a"), 7);
    const SealedFile sealed = sealFile(path);
    QList<QList<QByteArray>> rows;
    for (qsizetype i = 0; i < sealed.chunks.size(); ++i)
        rows.append({sealed.id, int4(qint32(i)), sealed.chunks.at(i)});
    const QByteArray insert = "INSERT INTO public." + table.toUtf8() + " (asset, idx, data) VALUES ($1, $2, $3)";
    for (auto _ : state) {
        if (!BenchPg::pipeline(conn, insert, rows)) {
            state.SkipWithError(PQerrorMessage(conn));
            break;
        }
        state.PauseTiming();
        clearServer();
        state.ResumeTiming();
    }
    PQfinish(conn);
}

void downloadAndPlace(benchmark::State &state)
{
    PgCloudDatabase database(settings());
    // A meeting of its own in every repetition: a record saved before would be a conflict.
    static int repetition = 0;
    const QString meeting = QStringLiteral("2026-02-%1_10-00-00").arg(++repetition, 2, 10, QLatin1Char('0'));
    const QString source = writeAudio(BenchWorkspace::folder().path() + QStringLiteral("/source/audio.m4a"), 42);
    Delegate delegate;
    const SyncRecord record = audioRecord(meeting, source);
    if (!send(database, delegate, record)) {
        state.SkipWithError("not sent");
        return;
    }
    QDir().mkpath(Storage::recordingsDirectory() + QLatin1Char('/') + meeting);
    SyncEngine engine(Defaults::shared(), Clock::shared());
    Delegate reader;
    auto cloud = CloudEngine::make({.database = &database, .delegate = &reader, .keyring = Keyring(1, fixture().root)});
    for (auto _ : state) {
        std::optional<std::expected<FetchedRecord, CloudError>> fetched
            = QCoro::waitFor(cloud->fetchRecord(record.id()));
        if (!*fetched || engine.applyAudio((*fetched)->record) != SyncEngine::Applied::applied) {
            state.SkipWithError("not placed");
            break;
        }
        state.PauseTiming();
        fetched.reset(); // the downloaded copy goes
        state.ResumeTiming();
    }
    clearServer();
}

void floorChunkReadsAndOneWrite(benchmark::State &state)
{
    const QString table = plainTable();
    PGconn *conn = table.isEmpty() ? nullptr : BenchPg::connect(fixture().account, state);
    if (!conn) {
        state.SkipWithError("no plain table");
        return;
    }
    const QString path = writeAudio(BenchWorkspace::folder().path() + QStringLiteral("/floor/audio.m4a"), 8);
    const SealedFile sealed = sealFile(path);
    QList<QList<QByteArray>> rows;
    QList<QList<QByteArray>> keys;
    for (qsizetype i = 0; i < sealed.chunks.size(); ++i) {
        rows.append({sealed.id, int4(qint32(i)), sealed.chunks.at(i)});
        keys.append({sealed.id, int4(qint32(i))});
    }
    BenchPg::pipeline(conn, "INSERT INTO public." + table.toUtf8() + " (asset, idx, data) VALUES ($1, $2, $3)", rows);
    const QByteArray select = "SELECT data FROM public." + table.toUtf8() + " WHERE asset = $1 AND idx = $2";
    const QString target = BenchWorkspace::folder().path() + QStringLiteral("/floor/placed.m4a");
    for (auto _ : state) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("no file");
            break;
        }
        BenchPg::pipeline(conn, select, keys, [&](PGresult *result) {
            if (PQntuples(result) == 1)
                out.write(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
        });
        // With 1, the write is made durable as placing a file in the library is.
        if (state.range(0) == 1 && (!out.flush() || ::fsync(out.handle()) != 0))
            state.SkipWithError("not synced");
        out.close();
    }
    PQfinish(conn);
    clearServer();
}

} // namespace

// The upload first: its memory is measured against the process before anything ran.
BENCHMARK(uploadThroughEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(s_iterations);
BENCHMARK(floorPipelinedChunkInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(s_iterations);
BENCHMARK(floorChunkReadsAndOneWrite)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(s_iterations);
BENCHMARK(downloadAndPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(s_iterations);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] {
        Log::setSinkForTests([](Log::Area, const QString &) {});
        (void)idleKiB();
    });
}
