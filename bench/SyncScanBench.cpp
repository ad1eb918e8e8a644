// A sync pass with nothing changed (fetch with no news, scan, no send) over a library of
// NORVANE_BENCH_MEETINGS meetings (10,000 unless set) with 2 attachments each, warm file cache;
// target: median under 250 ms at 50,000. Over the same library, building one attachment record
// as a batch asks for it, and applying a received attachment (its file and its index entry, one
// batch each); target: under 1 ms each. And the first sync of 1,000 and of 10,000 meetings with
// their 2 attachments each (scan and send) against the floor of raw libpq pipelined inserts of
// the same sealed records and of the attachments' bytes; target: median under 3 times the
// floor. All against the private test server. Run it without random interleaving: its
// computers share the process's settings and folders, one at a time.
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/cloud/RecordSealer.h"
#include "Core/sync/cloud/RecordVersions.h"
#include "bench/BenchPg.h"
#include "bench/BenchWorkspace.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/MeetingFixtures.h"
#include "tests/support/SyncTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <map>
#include <memory>

namespace {

int unchangedSize()
{
    static const int size = BenchWorkspace::librarySize(10'000);
    return size;
}

// One computer: its own storage root and application-support folder, an account on the test
// server and the engine over a real store.
struct Computer {
    QString root;
    SyncTestServer::Account account = SyncTestServer::shared().newAccount();
    QByteArray key = Keyring::newRootKey();
    std::unique_ptr<PgCloudDatabase> database;
    MeetingStore store;
    std::unique_ptr<SyncEngine> engine;

    // Points the process at this computer's folders.
    void enter() const
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("-data")));
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        Defaults::shared().set(QStringLiteral("syncEnabled"), true);
    }
    // A started engine that has not looked at the library yet.
    bool startEngine()
    {
        engine.reset();
        database = std::make_unique<PgCloudDatabase>(
            PgCloudDatabase::Settings{.options = SyncTestServer::shared().options(account),
                .password = account.password,
                .device = QStringLiteral("bench")});
        engine = std::make_unique<SyncEngine>(Defaults::shared(), Clock::shared());
        engine->setBackend(database.get(), [this] { return std::optional<Keyring>(Keyring(1, key)); });
        QCoro::waitFor(engine->start());
        engine->setStore(&store);
        return engine->engine() != nullptr;
    }
};

void makeLibrary(const QString &root, int count, int attachmentsEach, bool projects)
{
    MeetingFixtures::Options options;
    options.projectEvery = projects ? 3 : 0;
    const QStringList ids = MeetingFixtures::generate(root, count, options);
    const QByteArray pdf(2048, 'p');
    const QByteArray text(700, 't');
    for (const QString &id : ids) {
        const QString folder = root + QLatin1Char('/') + id + QStringLiteral("/attachments/");
        if (attachmentsEach > 0)
            QDir().mkpath(folder);
        if (attachmentsEach > 0)
            (void)FileIO::writeData(folder + QStringLiteral("verbale.pdf"), pdf);
        if (attachmentsEach > 1)
            (void)FileIO::writeData(folder + QStringLiteral("appunti.txt"), text);
    }
    QFile(root + QStringLiteral("/.norvane-prova-sync")).open(QIODevice::WriteOnly);
}

// A library the server already holds: its bases, cache and index as the confirmations of its
// records leave them, written here rather than sent record by record.
Computer *unchangedComputer = nullptr;

Computer &unchanged()
{
    static Computer computer;
    unchangedComputer = &computer;
    static const bool ready = [] {
        Computer &c = computer;
        c.root = BenchWorkspace::folder().path() + QStringLiteral("/unchanged");
        makeLibrary(c.root, unchangedSize(), 2, true);
        // A library of a real user, not written a moment ago.
        BenchWorkspace::backdate(c.root);
        c.enter();
        c.store.reload();
        if (!c.startEngine())
            return false;
        SyncRecords &records = *c.engine->records();
        const auto confirmed = [&](std::optional<SyncRecord> record) {
            if (!record)
                return;
            record->system().tag = QStringLiteral("1");
            records.recordShadow(*record);
        };
        {
            const SyncStore::Batch batch;
            for (const Meeting &meeting : c.store.meetings()) {
                confirmed(records.record(meeting.id));
                for (const QString &path : MeetingStore::attachments(meeting)) {
                    const QString name = QFileInfo(path).fileName();
                    const QString recordName = SyncAttachmentID::recordName(meeting.id, name);
                    SyncRecord record(SyncRecordType::attachment, recordName);
                    record.system().tag = QStringLiteral("1");
                    SyncRecordCache::remember(record);
                    SyncAttachmentIndex::set(recordName,
                        {.meeting = meeting.id,
                            .name = name,
                            .size = SyncFiles::fileSize(path),
                            .mtime = SyncFiles::fileMTime(path)});
                }
            }
            const FoldersManifest manifest = FoldersManifest::read();
            for (const QString &name : manifest.folders)
                confirmed(records.record(QStringLiteral("prj-") + manifest.ids.value(name.toLower())));
            // The projects' order as the server holds it too, as a confirmed order leaves it.
            SyncBases::rememberOrderBase();
            confirmed(records.record(QStringLiteral("settings")));
        }
        BenchWorkspace::backdate(Storage::appSupportDirectory());
        QCoro::waitFor(c.engine->syncNow());
        QCoro::waitFor(c.engine->syncNow());
        return c.engine->pendingCount() == 0;
    }();
    Q_UNUSED(ready)
    computer.enter();
    return computer;
}

void passWithNothingChanged(benchmark::State &state)
{
    Computer &c = unchanged();
    if (!c.engine || !c.engine->engine() || c.engine->pendingCount() != 0) {
        state.SkipWithError("the library did not settle");
        return;
    }
    for (auto _ : state) {
        QCoro::waitFor(c.engine->syncNow());
        if (c.engine->pendingCount() != 0 || c.engine->status() != SyncEngine::Status::idle)
            state.SkipWithError("the pass found a change");
    }
    state.SetItemsProcessed(state.iterations() * unchangedSize());
}

// One attachment record as a batch asks for it, after the pass that scanned the library; a
// different meeting's attachment each time, over the whole library.
void buildAttachmentRecord(benchmark::State &state)
{
    Computer &c = unchanged();
    if (!c.engine || !c.engine->engine()) {
        state.SkipWithError("the library did not settle");
        return;
    }
    QCoro::waitFor(c.engine->syncNow());
    const QList<Meeting> &meetings = c.store.meetings();
    qsizetype i = 0;
    for (auto _ : state) {
        const Meeting &meeting = meetings.at((i++ * 7919) % meetings.size());
        const std::optional<SyncRecord> record
            = c.engine->records()->record(SyncAttachmentID::recordName(meeting.id, QStringLiteral("verbale.pdf")));
        if (!record)
            state.SkipWithError("no attachment record");
        benchmark::DoNotOptimize(record);
    }
}

// A received attachment applied as a batch applies it: the file placed in its meeting and its
// index entry committed; one batch each. The files it places are taken away afterwards.
void applyReceivedAttachment(benchmark::State &state)
{
    Computer &c = unchanged();
    if (!c.engine || !c.engine->engine()) {
        state.SkipWithError("the library did not settle");
        return;
    }
    const QString downloads = BenchWorkspace::folder().path() + QStringLiteral("/downloads");
    QDir().mkpath(downloads);
    const QByteArray bytes(2048, 'a');
    const QString download = downloads + QStringLiteral("/file");
    (void)FileIO::writeData(download, bytes);
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const QList<Meeting> &meetings = c.store.meetings();
    QStringList placed;
    int i = 0;
    for (auto _ : state) {
        const Meeting &meeting = meetings.at((qsizetype(i) * 7919) % meetings.size());
        const QString name = QStringLiteral("arrivato-%1.pdf").arg(i++);
        SyncRecord record(SyncRecordType::attachment, SyncAttachmentID::recordName(meeting.id, name));
        record.setString(QStringLiteral("meeting"), meeting.id);
        record.setString(QStringLiteral("name"), name);
        record.setAsset(QStringLiteral("file"), SyncAsset{.path = download, .sha256 = sha});
        record.system().tag = QStringLiteral("7");
        {
            const SyncStore::Batch batch;
            c.engine->apply(record);
        }
        placed.append(meeting.folder + QStringLiteral("/attachments/") + name);
    }
    if (!SyncAttachmentIndex::entry(
            SyncAttachmentID::recordName(meetings.first().id, QStringLiteral("arrivato-0.pdf"))))
        state.SkipWithError("the entry was not indexed");
    {
        const SyncStore::Batch batch;
        for (int n = 0; n < i; ++n) {
            const Meeting &meeting = meetings.at((qsizetype(n) * 7919) % meetings.size());
            const QString recordName
                = SyncAttachmentID::recordName(meeting.id, QStringLiteral("arrivato-%1.pdf").arg(n));
            SyncAttachmentIndex::remove(recordName);
            SyncRecordCache::forget(recordName);
        }
    }
    for (const QString &path : std::as_const(placed))
        QFile::remove(path);
}

Computer &first(int size)
{
    static std::map<int, std::unique_ptr<Computer>> computers;
    // An engine left running would take the settings this computer sets for its own.
    if (unchangedComputer)
        unchangedComputer->engine.reset();
    std::unique_ptr<Computer> &computer = computers[size];
    if (!computer) {
        computer = std::make_unique<Computer>();
        computer->root = BenchWorkspace::folder().path() + QStringLiteral("/first-%1").arg(size);
        makeLibrary(computer->root, size, 2, false);
        BenchWorkspace::backdate(computer->root);
    }
    computer->enter();
    return *computer;
}

void firstSync(benchmark::State &state)
{
    const int size = int(state.range(0));
    Computer &c = first(size);
    c.store.reload();
    for (auto _ : state) {
        state.PauseTiming();
        // A computer that never synced, for an account that holds nothing, under a key of its
        // own as every new account has: its records do not fall among the earlier rounds' ones.
        c.account = SyncTestServer::shared().newAccount();
        c.key = Keyring::newRootKey();
        c.engine.reset();
        QFile::remove(SyncEngine::stateFilePath());
        QFile::remove(RecordVersions::defaultPath());
        {
            const SyncStore::Batch batch;
            SyncShadow::forgetAll();
            SyncRecordCache::forgetAll();
            SyncAttachmentIndex::forgetAll();
            SyncTranscriptIndex::forgetAll();
        }
        if (!c.startEngine()) {
            state.SkipWithError("no engine");
            break;
        }
        state.ResumeTiming();
        QCoro::waitFor(c.engine->syncNow());
        state.PauseTiming();
        if (c.engine->pendingCount() != 0 || c.engine->status() != SyncEngine::Status::idle)
            state.SkipWithError("the first sync did not end");
        c.engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * size);
}

// The same records the first sync sends, sealed as it seals them, inserted in one pipeline.
void floorPipelinedInserts(benchmark::State &state)
{
    const int size = int(state.range(0));
    Computer &c = first(size);
    c.store.reload();
    SyncRecords records(c.store);
    const RecordSealer sealer(Keyring(1, c.key), QStringLiteral("bench/1"));
    QList<RecordSealer::Sealed> sealed;
    for (const Meeting &meeting : c.store.meetings()) {
        sealed.append(*sealer.seal(*records.record(meeting.id)));
        // Each attachment's record, and its file's bytes as one more row.
        for (const QString &path : MeetingStore::attachments(meeting)) {
            const std::optional<SyncRecord> attachment
                = records.record(SyncAttachmentID::recordName(meeting.id, QFileInfo(path).fileName()));
            if (!attachment) {
                state.SkipWithError("no attachment record");
                return;
            }
            sealed.append(*sealer.seal(*attachment));
            sealed.append({.rid = sealed.last().rid + "/file",
                .payload = FileIO::readData(path).data,
                .digest = {},
                .version = 0});
        }
    }
    sealed.append(*sealer.seal(*records.record(QStringLiteral("settings"))));

    const QString table = QStringLiteral("bench_scan_") + c.account.role;
    if (!BenchPg::plainTable(c.account, table)) {
        state.SkipWithError("no plain table");
        return;
    }
    PGconn *conn = BenchPg::connect(c.account, state);
    if (!conn)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchPg::insertSealed(conn, table, sealed));
    PQfinish(conn);
    state.SetItemsProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(passWithNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);
BENCHMARK(buildAttachmentRecord)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500)->Repetitions(5);
BENCHMARK(applyReceivedAttachment)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200)->Repetitions(5);
BENCHMARK(floorPipelinedInserts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(1'000)
    ->Arg(10'000)
    ->Iterations(5)
    ->Repetitions(5);
BENCHMARK(firstSync)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(1'000)
    ->Arg(10'000)
    ->Iterations(3)
    ->Repetitions(5);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] { Log::setSinkForTests([](Log::Area, const QString &) {}); });
}
