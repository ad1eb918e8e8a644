// Push: from a save on one computer to the start of a pass on the other, through the private
// test server and the listening connection; target: median under 100 ms. Its floor is a raw
// libpq NOTIFY from one connection to another that LISTENs.
// Applying 500 Project records that carry a complete order, through the one dispatch, then the
// order, in one transaction of the sync store as a batch holds it; target: under 50 ms. Beside
// it the floor that the record cache used to make: one durable write of a small file per record.
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ProjectFiles.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/cloud/CloudEngine.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/records/ProjectBase.h"
#include "bench/BenchPg.h"
#include "bench/BenchWorkspace.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/SyncTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <sys/select.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr int s_projects = 500;

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = 10s)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct Account {
    SyncTestServer::Account account = SyncTestServer::shared().newAccount();
    QByteArray root = Keyring::newRootKey();
};

Account &account()
{
    static Account a;
    return a;
}

// The computer that saves: the engine alone, its records built from their names.
class Sender final : public CloudEngineDelegate
{
public:
    QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &event, CloudEngine &) override
    {
        if (event.kind == CloudEvent::Kind::SentRecordZoneChanges && !event.savedRecords.isEmpty())
            confirmed.start();
        co_return {};
    }
    QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &,
        CloudEngine &engine) override
    {
        auto provider = [](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> {
            SyncRecord record(SyncRecordType::meeting, id.name);
            record.setString(QStringLiteral("notes"), QStringLiteral("una riga"));
            co_return record;
        };
        co_return co_await engine.makeBatch(engine.state().pendingRecordZoneChanges(), provider);
    }

    QElapsedTimer confirmed;
};

// Both computers for the whole run: the receiver's engine, with its listening connection, and
// the sender's. Never torn down: a pass may still be waiting on the server when a round ends.
struct PushRig {
    PgCloudDatabase senderDatabase;
    PgCloudDatabase receiverDatabase;
    SyncEngine receiver{Defaults::shared(), Clock::shared()};
    Sender sender;
    std::shared_ptr<CloudEngine> engine;
    bool registered = false;
    int passesEnded = 0;

    PushRig()
        : senderDatabase({.options = SyncTestServer::shared().options(account().account),
            .password = account().account.password,
            .device = QStringLiteral("a")})
        , receiverDatabase({.options = SyncTestServer::shared().options(account().account),
              .password = account().account.password,
              .device = QStringLiteral("b")})
    {
        Defaults::shared().set(QStringLiteral("syncEnabled"), true);
        (void)FileIO::writeText(Storage::recordingsDirectory() + QStringLiteral("/.norvane-prova-sync"), QString());
        const QByteArray root = account().root;
        receiver.setBackend(&receiverDatabase, [root] { return std::optional<Keyring>(Keyring(1, root)); });
        QObject::connect(&receiverDatabase, &CloudDatabase::listening, &receiver, [this] { registered = true; });
        QObject::connect(&receiver, &SyncEngine::lastSyncedAtChanged, &receiver, [this] { ++passesEnded; });
        QCoro::waitFor(receiver.start());
        waitUntil([this] { return registered; });
        engine = CloudEngine::make({.database = &senderDatabase, .delegate = &sender, .keyring = Keyring(1, root)});
        engine->state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
    }
};

PushRig &rig()
{
    static PushRig *made = new PushRig;
    return *made;
}

// Time from the start of a one-record save on the sender to the start of the pass that its
// notice starts on the receiver. The counter "confirmed_ms" is when the sender had the
// server's confirmation, on the same clock: the push itself is the difference.
void pushToPassStart(benchmark::State &state)
{
    PushRig &r = rig();
    if (!r.receiver.engine() || !r.registered) {
        state.SkipWithError("the receiver did not start");
        return;
    }
    QElapsedTimer clock;
    qint64 passStarted = -1;
    const QMetaObject::Connection watching
        = QObject::connect(&r.receiver, &SyncEngine::statusChanged, &r.receiver, [&] {
              if (r.receiver.status() == SyncEngine::Status::syncing && passStarted < 0)
                  passStarted = clock.nsecsElapsed();
          });
    static int round = 0;
    double confirmedTotal = 0;
    for (auto _ : state) {
        r.engine->state().add(QList<PendingRecordZoneChange>{
            PendingRecordZoneChange::save({.name = QStringLiteral("p%1").arg(round++)})});
        const int ended = r.passesEnded;
        passStarted = -1;
        clock.start();
        const auto sent = QCoro::waitFor(r.engine->sendChanges());
        if (!sent) {
            state.SkipWithError(sent.error().message.toUtf8().constData());
            break;
        }
        confirmedTotal += double(clock.nsecsElapsed() - r.sender.confirmed.nsecsElapsed());
        // The pass runs to its end before the next save, so that each notice finds it idle.
        if (!waitUntil([&] { return passStarted >= 0 && r.passesEnded > ended; })) {
            state.SkipWithError("no pass started");
            break;
        }
        state.SetIterationTime(double(passStarted) / 1e9);
    }
    QObject::disconnect(watching);
    state.counters["confirmed_ms"]
        = benchmark::Counter(confirmedTotal / 1e6 / double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}

PGconn *connect(const Account &a)
{
    return BenchPg::connect(a.account);
}

// The floor: a NOTIFY on one libpq connection until another, which LISTENs, has read it.
void floorNotify(benchmark::State &state)
{
    Account &a = account();
    PGconn *listener = connect(a);
    PGconn *talker = connect(a);
    if (PQstatus(listener) != CONNECTION_OK || PQstatus(talker) != CONNECTION_OK) {
        state.SkipWithError("no connection");
    } else {
        PQclear(PQexec(listener, "LISTEN bench_floor"));
        for (auto _ : state) {
            PQclear(PQexec(talker, "NOTIFY bench_floor, 'x'"));
            PGnotify *notice = nullptr;
            while (!notice) {
                const int fd = PQsocket(listener);
                fd_set set;
                FD_ZERO(&set);
                FD_SET(fd, &set);
                timeval timeout{5, 0};
                if (::select(fd + 1, &set, nullptr, nullptr, &timeout) <= 0)
                    break;
                PQconsumeInput(listener);
                notice = PQnotifies(listener);
            }
            if (!notice) {
                state.SkipWithError("no notice");
                break;
            }
            PQfreemem(notice);
        }
    }
    PQfinish(listener);
    PQfinish(talker);
}

// 500 projects on this computer in one order, with colours and a few terms each, and the
// 500 records of the other computer's new order (every position moved by one).
struct Projects {
    FoldersManifest manifest;
    ProjectFiles::Dictionary dictionary;
    QList<SyncRecord> records;

    Projects()
    {
        for (int i = 0; i < s_projects; ++i) {
            const QString name = QStringLiteral("Progetto %1").arg(i, 3, 10, QLatin1Char('0'));
            const QString id = MeetingStore::stableProjectID(name);
            manifest.folders.append(name);
            manifest.ids.insert(name.toLower(), id);
            manifest.colors.insert(name, QStringLiteral("verde"));
            dictionary.insert(name, {QStringLiteral("alfa"), QStringLiteral("beta"), QStringLiteral("gamma")});
            SyncRecord record(SyncRecordType::project, QStringLiteral("prj-") + id);
            record.setString(QStringLiteral("name"), name);
            record.setString(QStringLiteral("colorHex"), QStringLiteral("verde"));
            record.setInt(QStringLiteral("sortIndex"), (i + 1) % s_projects);
            record.setString(QStringLiteral("dictionary"), QStringLiteral(R"(["alfa","beta","gamma"])"));
            record.system().tag = QString::number(1000 + i);
            record.system().modified = QDateTime::currentDateTimeUtc();
            records.append(record);
        }
    }
};

const Projects &projects()
{
    static const Projects p;
    return p;
}

// The library and the bases as they stand before the batch: the order and the terms agreed.
void prepareLibrary()
{
    const Projects &p = projects();
    (void)FileIO::writeData(FoldersManifest::path(), FoldersManifest::bytes(p.manifest));
    (void)ProjectFiles::writeDictionary(p.dictionary);
    for (const SyncRecord &record : p.records) {
        SyncShadow::record(ProjectBase{.name = *record.string(QStringLiteral("name")),
                               .color = QStringLiteral("verde"),
                               .dictionary = {QStringLiteral("alfa"), QStringLiteral("beta"), QStringLiteral("gamma")}}
                               .json(),
            SyncShadow::metaOwner,
            record.name());
    }
}

// The records as a batch applies them: each through the dispatch, then the order once. With
// `appliersOnly`, the project applier and the order without the dispatch's record cache and
// merge bases.
void applyProjectsWithTheirOrder(benchmark::State &state, const QString &folder, bool appliersOnly = false)
{
    const QString home = BenchWorkspace::folder().path() + QStringLiteral("/home");
    if (!folder.isEmpty()) {
        // The library and the application's support folder in memory: the code's own cost,
        // without the disk's flush of every durable write.
        QDir().mkpath(folder);
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }
    Defaults::shared().remove(QStringLiteral("recordingsFolder"));
    MeetingStore store;
    for (auto _ : state) {
        state.PauseTiming();
        prepareLibrary();
        store.reload();
        // A user's library, not one written a moment ago.
        BenchWorkspace::backdate(Storage::recordingsDirectory());
        SyncEngine engine(Defaults::shared(), Clock::shared());
        engine.setStore(&store);
        state.ResumeTiming();
        bool complete = false;
        {
            // One transaction of the sync store for the batch, as applyBatch holds it.
            const SyncStore::Batch batch;
            for (const SyncRecord &record : projects().records) {
                if (appliersOnly)
                    (void)engine.applyProject(record);
                else
                    engine.apply(record);
            }
            complete = engine.applyProjectOrder();
        }
        state.PauseTiming();
        if (!complete || FoldersManifest::read().folders.first() != projects().manifest.folders.last())
            state.SkipWithError("the order was not applied");
        state.ResumeTiming();
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
}

void applyProjectsOnDisk(benchmark::State &state)
{
    applyProjectsWithTheirOrder(state, {});
}

// A folder in memory for the whole run, removed at its end.
QString memoryFolder()
{
    static QTemporaryDir folder(QStringLiteral("/dev/shm/norvane-bench-XXXXXX"));
    return folder.path();
}

void applyProjectsInMemory(benchmark::State &state)
{
    applyProjectsWithTheirOrder(state, memoryFolder());
}

void applyProjectsAppliersOnly(benchmark::State &state)
{
    applyProjectsWithTheirOrder(state, memoryFolder(), true);
}

// The floor on disk: one durable write of a small file per record.
void floorDurableWrites(benchmark::State &state)
{
    const QString folder = BenchWorkspace::folder().path() + QStringLiteral("/floor");
    QDir().mkpath(folder);
    const QByteArray bytes(120, 'x');
    for (auto _ : state) {
        for (int i = 0; i < s_projects; ++i)
            (void)FileIO::writeData(folder + QStringLiteral("/r%1").arg(i), bytes);
    }
}

} // namespace

BENCHMARK(floorNotify)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(pushToPassStart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(floorDurableWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(applyProjectsOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(applyProjectsInMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(applyProjectsAppliersOnly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] { Log::setSinkForTests([](Log::Area, const QString &) {}); });
}
