// Sending 1,000 Meeting records of 20 KB through CloudEngine to the private test server, against
// the floor of raw libpq pipelined inserts of the same sealed bytes into a plain table; target:
// median under 2 times the floor. And sealing and opening one 20 KB record; target: under 50 µs.
#include "Core/base/Log.h"
#include "Core/sync/cloud/CloudEngine.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/cloud/RecordSealer.h"
#include "bench/BenchPg.h"
#include "bench/BenchWorkspace.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/SyncTestServer.h"

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <memory>
#include <utility>

namespace {

constexpr int s_records = 1000;

const QString &text20k()
{
    static const QString text(20'000, QLatin1Char('n'));
    return text;
}

SyncRecord meeting(const QString &name)
{
    SyncRecord record(SyncRecordType::meeting, name);
    record.setString(QStringLiteral("notes"), text20k());
    record.setString(QStringLiteral("title"), QStringLiteral("Riunione ") + name);
    return record;
}

// One account for the whole run, with its root key.
struct Fixture {
    SyncTestServer::Account account = SyncTestServer::shared().newAccount();
    QByteArray root = Keyring::newRootKey();
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Builds each record from its name.
class Delegate final : public CloudEngineDelegate
{
public:
    QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &, CloudEngine &) override
    {
        co_return {};
    }
    QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &,
        CloudEngine &engine) override
    {
        auto provider
            = [](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> { co_return meeting(id.name); };
        co_return co_await engine.makeBatch(engine.state().pendingRecordZoneChanges(), provider);
    }
};

void sendThroughEngine(benchmark::State &state)
{
    Fixture &f = fixture();
    PgCloudDatabase database({.options = SyncTestServer::shared().options(f.account),
        .password = f.account.password,
        .device = QStringLiteral("bench")});
    // Fresh names in every round of every repetition: a name saved before would be a conflict.
    static int round = 0;
    const auto send = [&](int records, bool timed) {
        Delegate delegate;
        auto engine = CloudEngine::make({.database = &database, .delegate = &delegate, .keyring = Keyring(1, f.root)});
        QList<PendingRecordZoneChange> changes;
        for (int i = 0; i < records; ++i)
            changes.append(PendingRecordZoneChange::save({.name = QStringLiteral("r%1-%2").arg(round).arg(i)}));
        engine->state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
        engine->state().add(changes);
        ++round;
        if (timed)
            state.ResumeTiming();
        const auto sent = QCoro::waitFor(engine->sendChanges());
        if (timed)
            state.PauseTiming();
        if (!sent)
            state.SkipWithError(sent.error().message.toUtf8().constData());
    };
    bool warm = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The connection is made, and the server has planned its functions, before the first
        // round, as the floor's connection is: a running app keeps both between passes.
        if (!std::exchange(warm, true))
            send(1, false);
        send(s_records, true);
        state.ResumeTiming();
    }
}

void floorPipelinedInserts(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString table = QStringLiteral("bench_plain_") + f.account.role;
    if (!BenchPg::plainTable(f.account, table)) {
        state.SkipWithError("no plain table");
        return;
    }
    // The same sealed bytes as the engine sends.
    const RecordSealer sealer(Keyring(1, f.root), QStringLiteral("bench/1"));
    QList<RecordSealer::Sealed> sealed;
    for (int i = 0; i < s_records; ++i)
        sealed.append(*sealer.seal(meeting(QStringLiteral("p%1").arg(i))));
    PGconn *conn = BenchPg::connect(f.account, state);
    if (!conn)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchPg::insertSealed(conn, table, sealed));
    PQfinish(conn);
}

void sealAndOpen(benchmark::State &state)
{
    const RecordSealer sealer(Keyring(1, Keyring::newRootKey()), QStringLiteral("bench/1"));
    const SyncRecord record = meeting(QStringLiteral("2026-01-01_1000"));
    for (auto _ : state) {
        const auto sealed = sealer.seal(record);
        const auto opened = sealer.open(kSyncZone, {.rid = sealed->rid, .seq = 1, .payload = sealed->payload});
        benchmark::DoNotOptimize(opened->name());
    }
}

} // namespace

BENCHMARK(floorPipelinedInserts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sendThroughEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sealAndOpen)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] { Log::setSinkForTests([](Log::Area, const QString &) {}); });
}
