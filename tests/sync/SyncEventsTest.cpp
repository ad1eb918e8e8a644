#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/store/FoldersManifest.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "tests/sync/SyncOutboundFixture.h"
#include "tests/sync/SyncStoreView.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace std::chrono_literals;

namespace {

const QString kA = u"2026-03-01_09-00-00"_qs;
const QString kB = u"2026-03-02_09-00-00"_qs;
const QString kC = u"2026-03-03_09-00-00"_qs;
const QString kD = u"2026-02-01_09-00-00"_qs; // stays: the library is never empty

// Another computer of the same account: an engine of its own that saves the records it is given.
class OtherComputer final : public CloudEngineDelegate
{
public:
    OtherComputer(const SyncTestServer::Account &account, const QByteArray &root)
        : m_database({.options = SyncTestServer::shared().options(account),
            .password = account.password,
            .device = QStringLiteral("altro")})
        , m_engine(CloudEngine::make({.database = &m_database, .delegate = this, .keyring = Keyring(1, root)}))
    {
    }
    ~OtherComputer() override { m_engine->invalidate(); }

    bool save(const SyncRecord &record)
    {
        m_records.insert(record.name(), record);
        m_engine->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save(record.id())});
        return QCoro::waitFor(m_engine->sendChanges()).has_value();
    }

    QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &, CloudEngine &) override
    {
        co_return {};
    }
    QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &,
        CloudEngine &engine) override
    {
        auto provider = [this](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> {
            co_return m_records.value(id.name);
        };
        co_return co_await engine.makeBatch(engine.state().pendingRecordZoneChanges(), provider);
    }

private:
    PgCloudDatabase m_database;
    std::shared_ptr<CloudEngine> m_engine;
    QHash<QString, SyncRecord> m_records;
};

class SyncEventsTest : public OutboundTest
{
protected:
    // Every store of what the server holds, as text: what an account change may or may not
    // forget.
    static QStringList syncMemory()
    {
        const QString support = Storage::appSupportDirectory();
        QStringList out;
        if (QFile::exists(support + u"/sync-state.dat"_qs))
            out.append(u"sync-state.dat"_qs);
        if (QFile::exists(support + u"/record-versions"_qs))
            out.append(u"record-versions"_qs);
        const QMap<QString, QByteArray> store = syncStoreView();
        out += QStringList(store.keyBegin(), store.keyEnd());
        const QString parked = support + u"/pending-attachments"_qs;
        if (QFileInfo(parked).isDir())
            out.append(u"pending-attachments: "_qs
                + QDir(parked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u','));
        return out;
    }
    // A library known to the server: a meeting with an attachment, sent and confirmed by a pass,
    // and parked attachments and an audio index besides.
    void syncedLibrary()
    {
        meeting(kA);
        writeFile(root() + u'/' + kA + u"/attachments/a.txt"_qs, "allegato");
        writeFile(root() + u'/' + kA + u"/transcript.txt"_qs, "parole");
        m_store->reload();
        run(m_engine->syncNow());
        run(m_engine->syncNow());
        ASSERT_EQ(m_engine->pendingCount(), 0) << qPrintable(m_log.join(u'\n'));
        ASSERT_TRUE(SyncRecordCache::base(SyncAttachmentID::recordName(kA, u"a.txt"_qs)));
        SyncAudioIndex::write(
            {{SyncAudioID::recordName(kA), SyncAudioIndex::Entry{.meeting = kA, .size = 1, .mtime = 1}}});
        ASSERT_TRUE(SyncTranscriptIndex::filesOf(kA).contains(u"transcript.txt"_qs));
        ASSERT_TRUE(QFile::exists(Storage::appSupportDirectory() + u"/record-versions"_qs));
        writeFile(Storage::appSupportDirectory() + u"/pending-attachments/x.bin"_qs, "x");
    }
};

} // namespace

// What this computer had confirmed is not fetched back and applied, even once its meeting went
// from here; another computer's change to it since is.
TEST_F(SyncEventsTest, OwnConfirmedSavesAreNotFetchedBack)
{
    launch();
    meeting(kA);
    meeting(kB);
    writeFile(root() + u'/' + kA + u"/attachments/a.txt"_qs, "allegato");
    m_store->reload();
    run(m_engine->syncNow());
    run(m_engine->syncNow()); // the attachment follows its meeting
    ASSERT_EQ(m_engine->pendingCount(), 0) << qPrintable(m_log.join(u'\n'));
    takeLog();
    run(m_engine->syncNow());
    EXPECT_EQ(count(takeLog(), u"evento: fetchedRecordZoneChanges"_qs), 0) << "the echo of its own saves";

    // A newer version from elsewhere comes, and is merged here.
    OtherComputer other(m_account, m_root);
    SyncRecord theirs = *SyncRecordCache::base(kB);
    theirs.setString(u"notes"_qs, u"# Riunione\naltrove"_qs);
    theirs.setString(u"mynotes"_qs, QString());
    ASSERT_TRUE(other.save(theirs));
    run(m_engine->syncNow());
    EXPECT_TRUE(takeLog().contains(u"evento: fetchedRecordZoneChanges modifiche=1 cancellazioni=0"_qs));
    EXPECT_TRUE(readFile(root() + u'/' + kB + u"/notes.md"_qs).contains("altrove"));

    // A version held here whose meeting was removed by hand since: its echo, even from a zone read
    // anew, does not bring it back, and the scan sends its deletion.
    ASSERT_TRUE(FileIO::removeTreeUnder(root(), kA));
    m_store->reload();
    m_engine->engine()->state().setZoneToken(kSyncZone, 0);
    takeLog();
    ASSERT_TRUE(QCoro::waitFor(m_engine->engine()->fetchChanges()));
    const QStringList refetched = takeLog();
    EXPECT_EQ(count(refetched, u"evento: fetchedRecordZoneChanges"_qs), 0) << qPrintable(refetched.join(u'\n'));
    EXPECT_FALSE(QFile::exists(root() + u'/' + kA + u"/notes.md"_qs));
    run(m_engine->scanLocalChanges());
    EXPECT_TRUE(
        m_engine->engine()->state().pendingRecordZoneChanges().contains(PendingRecordZoneChange::remove({.name = kA})));
}

TEST_F(SyncEventsTest, ASendSettlesItsSavesThenItsDeletionsThenItsRefusals)
{
    launch();
    meeting(kA);
    meeting(kD);
    m_store->reload();
    run(m_engine->syncNow());
    ASSERT_TRUE(SyncRecordCache::base(kA));

    // Here B and C are new and A goes; B is saved by another computer between this one's scan and
    // its send.
    meeting(kB, u"scritta qui"_qs);
    meeting(kC);
    ASSERT_TRUE(FileIO::removeTreeUnder(root(), kA));
    m_store->reload();
    clearQueue();
    run(m_engine->scanLocalChanges());
    ASSERT_EQ(queued(), (QStringList{u"save "_qs + kC, u"save "_qs + kB, u"delete "_qs + kA}));
    OtherComputer other(m_account, m_root);
    SyncRecord theirs(SyncRecordType::meeting, kB);
    theirs.setString(u"notes"_qs, u"scritta altrove"_qs);
    ASSERT_TRUE(other.save(theirs));
    takeLog();
    EXPECT_FALSE(QCoro::waitFor(m_engine->engine()->sendChanges()));
    const QStringList lines = takeLog();
    const qsizetype sent
        = lines.indexOf(u"evento: sentRecordZoneChanges salvati=1 falliti=1 cancellati=1 cancellazioni fallite=0"_qs);
    const qsizetype deleted = lines.indexOf(u"cancellazione confermata sul server: "_qs + kA);
    const qsizetype refused = lines.indexOf(
        u"↻ "_qs + kB + u": il server aveva una versione più nuova; fondo il suo contenuto prima di ri-accodare"_qs);
    ASSERT_GE(sent, 0) << qPrintable(lines.join(u'\n'));
    EXPECT_LT(sent, deleted);
    EXPECT_LT(deleted, refused);

    // C is remembered as sent and A forgotten; B's newer copy is merged into the text here, its
    // tag taken as the base, and B's save goes again: the next send puts the merge over it.
    const std::optional<SyncRecord> c = SyncRecordCache::base(kC);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->system().tag.isEmpty());
    EXPECT_EQ(SyncShadow::base(kC, u"notes.md"_qs), u"# Riunione\n"_qs);
    EXPECT_FALSE(SyncRecordCache::base(kA));
    EXPECT_FALSE(SyncStore::current().owners().contains(kA));
    EXPECT_EQ(queued(), QStringList{u"save "_qs + kB});
    const QByteArray merged = readFile(root() + u'/' + kB + u"/notes.md"_qs);
    EXPECT_TRUE(merged.contains("scritta qui") && merged.contains("scritta altrove")) << merged.constData();
    EXPECT_TRUE(QCoro::waitFor(m_engine->engine()->sendChanges()));
    EXPECT_EQ(queued(), QStringList());
    EXPECT_EQ(m_engine->pendingCount(), 0);
    EXPECT_EQ(readFile(root() + u'/' + kB + u"/notes.md"_qs), merged);
    // The merge, not the other computer's save, is what the server holds now.
    EXPECT_EQ(admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.records WHERE account = %1 AND payload IS NOT NULL "
                    u"AND modified_by = 'altro') <> 0 THEN RAISE EXCEPTION 'not merged'; END IF; END $$"_qs),
        QString());
}

TEST_F(SyncEventsTest, AFetchedRecordOfATypeThisVersionDoesNotKnowIsLeftAsItCame)
{
    launch();
    meeting(kD);
    m_store->reload();
    run(m_engine->syncNow());
    // A later version's kind of record, saved by another computer.
    OtherComputer other(m_account, m_root);
    SyncRecord theirs(u"FutureKind"_qs, u"fut-1"_qs);
    theirs.setString(u"notes"_qs, u"scritta altrove"_qs);
    ASSERT_TRUE(other.save(theirs));

    // Fetched, it is not cached: it is never taken for one deleted here, and it stays on the
    // server for the version that knows it.
    takeLog();
    run(m_engine->syncNow());
    EXPECT_EQ(count(takeLog(), u"evento: fetchedRecordZoneChanges"_qs), 1);
    EXPECT_FALSE(SyncRecordCache::base(u"fut-1"_qs));
    run(m_engine->syncNow());
    EXPECT_EQ(count(m_log, u"cancellazione da propagare"_qs), 0) << qPrintable(m_log.join(u'\n'));
    EXPECT_EQ(admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.records WHERE account = %1 AND payload IS NOT NULL "
                    u"AND modified_by = 'altro') <> 1 THEN RAISE EXCEPTION 'gone'; END IF; END $$"_qs),
        QString());
}

TEST_F(SyncEventsTest, RefusedUploadsAreHeldByWhatTheyAre)
{
    launch();
    Defaults::shared().set(u"syncAudio"_qs, true);
    meeting(kA);
    writeFile(root() + u'/' + kA + u"/attachments/b.txt"_qs, "nuovo");
    writeFile(root() + u'/' + kA + u"/audio.m4a"_qs, "suono");
    ASSERT_TRUE(m_store->createFolder(u"Alfa"_qs));
    m_store->reload();
    const QString project = u"prj-"_qs + FoldersManifest::read().ids.value(u"alfa"_qs);
    // An audio record without its meeting, and one whose file is not what it names.
    const QString orphan = SyncAudioID::recordName(u"2026-09-09_09-00-00"_qs);
    const QString changed = SyncAudioID::recordName(kB);
    m_engine->setRecordBuilder([&](const SyncRecordID &id) -> std::optional<SyncRecord> {
        if (id.name != orphan && id.name != changed)
            return m_engine->records()->record(id.name);
        SyncRecord record(SyncRecordType::audio, id.name);
        if (id.name == changed)
            record.setString(u"meeting"_qs, kB);
        record.setAsset(u"file"_qs,
            SyncAsset{.path = root() + u'/' + kA + u"/audio.m4a"_qs,
                .sha256 = id.name == changed ? QByteArray(32, 'x') : QByteArray()});
        return record;
    });

    struct Refusal {
        const char *what;
        QString name;
        bool full; // the account's storage is full
        QString message;
        bool blocksAll;
        QSet<QString> held;
        bool dropped; // taken off the queue
    };
    const QString fullAudio = u"lo spazio sul server di sincronizzazione è esaurito: l'audio non sale, le note sì"_qs;
    const QList<Refusal> refusals{
        {"an attachment on a full server",
            SyncAttachmentID::recordName(kA, u"b.txt"_qs),
            true,
            u"un allegato non è stato accettato dal server di sincronizzazione"_qs,
            false,
            {},
            true},
        {"a project on a full server",
            project,
            true,
            u"Lo spazio sul server di sincronizzazione è esaurito: le modifiche non possono essere caricate."_qs,
            true,
            {},
            false},
        {"audio without its meeting on a full server", orphan, true, fullAudio, false, {}, true},
        {"a meeting's audio on a full server", SyncAudioID::recordName(kA), true, fullAudio, false, {kA}, true},
        {"audio refused for another reason",
            changed,
            false,
            u"l'audio di una riunione non è stato accettato dal server di sincronizzazione"_qs,
            false,
            {},
            true},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        m_engine->setQuotaBlocksAll(false);
        m_engine->setAudioHeld({});
        ASSERT_EQ(admin(r.full ? u"UPDATE norvane.accounts SET quota_bytes = used_bytes WHERE id = %1"_qs
                               : u"UPDATE norvane.accounts SET quota_bytes = NULL WHERE id = %1"_qs),
            QString());
        clearQueue();
        m_engine->engine()->state().add(
            QList<PendingRecordZoneChange>{PendingRecordZoneChange::save({.name = r.name})});
        takeLog();
        EXPECT_FALSE(QCoro::waitFor(m_engine->engine()->sendChanges()));
        // The send has ended: its refusal stays on show.
        EXPECT_EQ(m_engine->status(), SyncEngine::Status::failed);
        EXPECT_EQ(m_engine->failureMessage(), r.message);
        EXPECT_EQ(m_engine->quotaBlocksAll(), r.blocksAll);
        EXPECT_EQ(m_engine->audioHeld(), r.held);
        EXPECT_EQ(queued().isEmpty(), r.dropped) << qPrintable(queued().join(u' '));
        const QStringList lines = takeLog();
        EXPECT_EQ(count(lines, u"⚠️ salvataggio fallito — "_qs + r.name + u": code "_qs), 1)
            << qPrintable(lines.join(u'\n'));
    }
    EXPECT_EQ(Json::boolean(*Json::parseObject(readFile(root() + u'/' + kA + u"/meta.json"_qs)), u"audioHeld"_qs),
        true);

    // Refused uploads are not queued again by a scan; the next fetch shows that sync runs.
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = NULL WHERE id = %1"_qs), QString());
    m_engine->setRecordBuilder({});
    run(m_engine->scanLocalChanges());
    for (const QString &change : queued()) {
        EXPECT_FALSE(change.contains(u"per-att-"_qs)) << qPrintable(change);
        EXPECT_FALSE(change.contains(u"per-aud-"_qs)) << qPrintable(change);
    }
    QList<SyncEngine::Status> seen;
    QObject::connect(m_engine.get(), &SyncEngine::statusChanged, m_engine.get(), [&] {
        seen.append(m_engine->status());
    });
    ASSERT_TRUE(QCoro::waitFor(m_engine->engine()->fetchChanges()));
    EXPECT_EQ(seen, (QList<SyncEngine::Status>{SyncEngine::Status::syncing, SyncEngine::Status::idle}));
}

TEST_F(SyncEventsTest, OnlyTheLossOfOurZoneForgetsWhatTheServerHeld)
{
    launch();
    syncedLibrary();
    const QStringList before = syncMemory();
    takeLog();
    CloudEvent other{.kind = CloudEvent::Kind::FetchedDatabaseChanges};
    other.deletedZones = {u"AltraZona"_qs};
    other.purgedZones = {u"AncoraUnAltra"_qs};
    other.modifiedZones = {kSyncZone};
    ASSERT_TRUE(QCoro::waitFor(m_engine->handleEvent(other, *m_engine->engine())));
    EXPECT_EQ(syncMemory(), before);
    EXPECT_EQ(takeLog(), QStringList{u"evento: "_qs + other.describe()});

    // Ours deleted: the bases, the cached records and every index go, the transcripts' too; the
    // versions seen stay, since they only grow.
    CloudEvent ours{.kind = CloudEvent::Kind::FetchedDatabaseChanges};
    ours.deletedZones = {kSyncZone};
    ASSERT_TRUE(QCoro::waitFor(m_engine->handleEvent(ours, *m_engine->engine())));
    EXPECT_TRUE(before.contains(u"transcripts.json/"_qs + kA + u"/transcript.txt"_qs))
        << qPrintable(before.join(u'\n'));
    EXPECT_EQ(syncMemory(), (QStringList{u"sync-state.dat"_qs, u"record-versions"_qs}));
}

TEST_F(SyncEventsTest, ASignInKeepsEverySyncFile)
{
    // A first contact with the account, over the memory of an earlier sync whose state file went.
    launch();
    syncedLibrary();
    m_engine.reset();
    QFile::remove(SyncEngine::stateFilePath());
    const QStringList before = syncMemory();
    takeLog();
    launch();
    const QStringList lines = takeLog();
    EXPECT_EQ(count(lines, u"evento: accountChange signIn"_qs), 1);
    EXPECT_EQ(count(lines, u"⚠️ iCloud"_qs), 0);
    EXPECT_EQ(m_engine->status(), SyncEngine::Status::idle);
    QStringList after = syncMemory();
    EXPECT_EQ(after.takeFirst(), u"sync-state.dat"_qs);
    EXPECT_EQ(after, before);
}

TEST_F(SyncEventsTest, ASignOutForgetsWhatTheServerHeldAndNothingElse)
{
    launch();
    syncedLibrary();
    // The account goes from the server between the start's look and the engine's own.
    m_faulty->accountStatuses = {1, 3};
    launch(false);
    takeLog();
    run(m_engine->start());
    EXPECT_TRUE(takeLog().contains(
        u"⚠️ server di sincronizzazione: account uscito — dimentico segnalibro, ombre, buste e indici"_qs));
    EXPECT_EQ(syncMemory(), QStringList{u"pending-attachments: x.bin"_qs}) << "parked files are not the server's";
    EXPECT_FALSE(m_engine->engine());
    EXPECT_EQ(m_engine->status(), SyncEngine::Status::off);
    EXPECT_EQ(readFile(root() + u'/' + kA + u"/attachments/a.txt"_qs), "allegato");
}

TEST_F(SyncEventsTest, AServerThatCannotTellTheAccountNowForgetsNothing)
{
    launch();
    syncedLibrary();
    const QStringList before = syncMemory();

    // The password refused once the session was cut: 9, never a sign-out.
    const QString changed = u"nuova-%1"_qs.arg(QString::fromLatin1(Keyring::newRootKey().toHex().left(12)));
    ASSERT_EQ(SyncTestServer::shared().admin(u"ALTER ROLE \"%1\" PASSWORD '%2'"_qs.arg(m_account.role, changed)),
        QString());
    ASSERT_EQ(
        SyncTestServer::shared().admin(
            u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'"_qs.arg(m_account.role)),
        QString());
    takeLog();
    const QString permission = SyncEngine::spiega(CloudError{.code = CloudError::notAuthenticated});
    for (int pass = 0; pass < 3 && m_engine->failureMessage() != permission; ++pass)
        run(m_engine->syncNow());
    EXPECT_EQ(m_engine->failureMessage(), permission);
    EXPECT_EQ(count(takeLog(), u"evento: accountChange"_qs), 0);
    EXPECT_EQ(syncMemory(), before);
    EXPECT_TRUE(m_engine->engine());

    // An account the server says is unavailable for now, at the next launch: the same.
    ASSERT_EQ(
        SyncTestServer::shared().admin(u"ALTER ROLE \"%1\" PASSWORD '%2'"_qs.arg(m_account.role, m_account.password)),
        QString());
    m_faulty->accountStatuses = {1, 4};
    launch(false);
    run(m_engine->start());
    const QStringList lines = takeLog();
    EXPECT_EQ(count(lines, u"evento: accountChange"_qs), 0) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(count(lines, u"giro interrotto: "_qs), 1);
    EXPECT_EQ(syncMemory(), before);
}

namespace {

// One host process, a computer of its own: its output so far, and commands answered by "ok".
class HostProcess
{
public:
    HostProcess(
        const QString &home, const SyncTestServer::Account &account, const QString &device, const QByteArray &root)
    {
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(NORVANE_SYNC_HOST),
            {home, account.role, account.password, device, QString::fromLatin1(root.toBase64())});
    }
    ~HostProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(30'000))
                m_process.kill();
        }
    }

    // Sends one command and waits for its answer; the lines it printed before it.
    QStringList run(const QString &command)
    {
        m_process.write((command + u'\n').toUtf8());
        QStringList printed;
        const bool answered = waitUntil(
            [&] {
                m_buffer += QString::fromUtf8(m_process.readAllStandardOutput());
                qsizetype end;
                while ((end = m_buffer.indexOf(u'\n')) >= 0) {
                    const QString line = m_buffer.left(end);
                    m_buffer.remove(0, end + 1);
                    m_output.append(line);
                    if (line == u"ok" || line.startsWith(u"error ") || line.startsWith(u"unknown "))
                        return (m_last = line), true;
                    printed.append(line);
                }
                return false;
            },
            60s);
        if (!answered)
            m_last = QStringLiteral("no answer");
        return printed;
    }
    [[nodiscard]] QString last() const { return m_last; }
    [[nodiscard]] QString output() const { return m_output.join(u'\n'); }

private:
    QProcess m_process;
    QString m_buffer;
    QStringList m_output;
    QString m_last;
};

qsizetype counted(const QStringList &lines, const QString &start)
{
    return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
}

} // namespace

TEST_F(SyncEventsTest, EditsTrashMovesAndDeletionsReachTheOtherComputer)
{
    HostProcess a(tempPath(u"a"_qs), m_account, u"computer-a"_qs, m_root);
    HostProcess b(tempPath(u"b"_qs), m_account, u"computer-b"_qs, m_root);
    const auto ok = [](HostProcess &host, const QString &command) {
        const QStringList printed = host.run(command);
        EXPECT_EQ(host.last(), u"ok"_qs) << qPrintable(command + u'\n' + host.output());
        return printed;
    };
    ok(a, u"start still"_qs);
    ok(b, u"start still"_qs);
    ok(b, u"pass"_qs); // reads its own settings back
    // A meeting that stays: a library with no meeting left propagates no deletion.
    ok(a, u"write 2026-01-01_10-00-00/notes.md resta"_qs);
    ok(a, u"reload"_qs);
    ok(a, u"pass"_qs);
    ok(b, u"pass"_qs);
    ok(b, u"pass"_qs); // what B merged and sent back comes back to it once
    const QString id = u"2026-03-04_10-00-00"_qs;
    const QString attachment = SyncAttachmentID::recordName(id, u"doc.txt"_qs);

    // The attachment waits for its meeting to be on the server, then follows it.
    ok(a, u"write "_qs + id + u"/notes.md # Riunione\\n- [ ] uno"_qs);
    ok(a, u"reload"_qs);
    ok(a, u"project Clienti"_qs);
    ok(a, u"attach "_qs + id + u" doc.txt contenuto"_qs);
    EXPECT_TRUE(
        ok(a, u"pass"_qs)
            .contains(u"[sync] allegato "_qs + id + u"/doc.txt rimandato: la sua nota non è ancora sul server"_qs));

    // Each step on A, then A settled and B told of it.
    struct Step {
        const char *what;
        QString command;
        QString confirmed; // the line A logs for it, empty for none
        QString fetched; // the event B sees
    };
    const QString saved = u"evento: fetchedRecordZoneChanges modifiche=%1 cancellazioni=0"_qs;
    const QString deleted = u"evento: fetchedRecordZoneChanges modifiche=0 cancellazioni=1"_qs;
    const QList<Step> steps{
        {"the meeting, its project and its attachment", {}, {}, saved.arg(3)},
        {"an edit", u"notes "_qs + id + u" # Riunione\\n- [x] uno"_qs, {}, saved.arg(1)},
        {"a move to the trash", u"trash "_qs + id, {}, saved.arg(1)},
        {"the attachment removed",
            u"detach "_qs + id + u" doc.txt"_qs,
            u"cancellazione confermata sul server: "_qs + attachment,
            deleted},
        {"the meeting deleted for good", u"delete "_qs + id, u"cancellazione confermata sul server: "_qs + id, deleted},
        {"the project deleted",
            u"deleteproject Clienti"_qs,
            u"cancellazione confermata sul server: prj-"_qs + MeetingStore::stableProjectID(u"Clienti"_qs),
            deleted},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.command.isEmpty())
            ok(a, step.command);
        const QStringList passed = ok(a, u"pass"_qs);
        if (!step.confirmed.isEmpty()) {
            EXPECT_TRUE(passed.contains(u"[sync] "_qs + step.confirmed)) << qPrintable(passed.join(u'\n'));
        }
        EXPECT_EQ(counted(passed, u"[sync] giro interrotto"_qs), 0) << qPrintable(passed.join(u'\n'));
        EXPECT_TRUE(ok(a, u"status"_qs).contains(u"status 1 pending 0"_qs));
        const QStringList seen = ok(b, u"pass"_qs);
        EXPECT_TRUE(seen.contains(u"[sync] "_qs + step.fetched)) << qPrintable(seen.join(u'\n'));
    }

    // What A keeps of the server: the meeting that stays, nothing of what went.
    const QStringList memory = ok(a, u"memory"_qs);
    const auto holds = [&](const QString &key) { return memory.contains(u"memory "_qs + key); };
    const QString project = u"prj-"_qs + MeetingStore::stableProjectID(u"Clienti"_qs);
    EXPECT_TRUE(holds(u"records/2026-01-01_10-00-00.ckrec"_qs)) << qPrintable(memory.join(u'\n'));
    EXPECT_TRUE(holds(u"shadow/2026-01-01_10-00-00/notes.md"_qs));
    for (const QString &gone : {QString(u"records/"_qs + id + u".ckrec"_qs),
             QString(u"records/"_qs + attachment + u".ckrec"_qs),
             QString(u"records/"_qs + project + u".ckrec"_qs),
             QString(u"shadow/"_qs + id + u"/notes.md"_qs),
             QString(u"shadow/_meta/"_qs + project),
             QString(u"attachments.json/"_qs + attachment)})
        EXPECT_FALSE(holds(gone)) << qPrintable(gone);
}

TEST_F(SyncEventsTest, AHostPointedAtAnotherAccountForgetsTheFirst)
{
    const QString home = tempPath(u"a"_qs);
    const QString record = u"memory records/2026-03-04_10-00-00.ckrec"_qs;
    const QString base = u"memory shadow/2026-03-04_10-00-00/notes.md"_qs;
    {
        HostProcess a(home, m_account, u"computer-a"_qs, m_root);
        a.run(u"start still"_qs);
        a.run(u"write 2026-03-04_10-00-00/notes.md nota"_qs);
        a.run(u"reload"_qs);
        a.run(u"pass"_qs);
        EXPECT_TRUE(a.run(u"status"_qs).contains(u"status 1 pending 0"_qs)) << qPrintable(a.output());
        const QStringList memory = a.run(u"memory"_qs);
        ASSERT_TRUE(memory.contains(record) && memory.contains(base)) << qPrintable(a.output());
    }

    const SyncTestServer::Account other = SyncTestServer::shared().newAccount();
    HostProcess a(home, other, u"computer-a"_qs, m_root);
    const QStringList started = a.run(u"start still"_qs);
    EXPECT_TRUE(started.contains(
        u"[sync] ⚠️ server di sincronizzazione: cambio di account — dimentico segnalibro, ombre, buste e indici"_qs))
        << qPrintable(a.output());
    const QStringList forgotten = a.run(u"memory"_qs);
    EXPECT_FALSE(forgotten.contains(record));
    EXPECT_FALSE(std::any_of(forgotten.begin(), forgotten.end(), [](const QString &line) {
        return line.startsWith(u"memory shadow/"_qs);
    })) << qPrintable(forgotten.join(u'\n'));
    EXPECT_TRUE(a.run(u"status"_qs).contains(u"status 0 pending 0"_qs));
    // The next pass starts again and sends the library to the new account against empty bases.
    a.run(u"pass"_qs);
    EXPECT_TRUE(a.run(u"status"_qs).contains(u"status 1 pending 0"_qs)) << qPrintable(a.output());
    EXPECT_TRUE(a.run(u"memory"_qs).contains(record));
    // The push channel may report its registration in between.
    EXPECT_TRUE(a.run(u"cat 2026-03-04_10-00-00/notes.md"_qs).contains(u"text nota"_qs));
}

TEST_F(SyncEventsTest, AZoneDeletedByAnotherComputerIsFilledAgain)
{
    HostProcess a(tempPath(u"a"_qs), m_account, u"computer-a"_qs, m_root);
    HostProcess b(tempPath(u"b"_qs), m_account, u"computer-b"_qs, m_root);
    a.run(u"start still"_qs);
    a.run(u"write 2026-03-04_10-00-00/notes.md nota"_qs);
    a.run(u"write 2026-03-04_11-00-00/notes.md altra"_qs);
    a.run(u"reload"_qs);
    a.run(u"pass"_qs);
    b.run(u"start still"_qs);
    b.run(u"dropzone"_qs);
    ASSERT_EQ(b.last(), u"ok"_qs) << qPrintable(b.output());
    // The server's owner purges what the deleted zone held.
    ASSERT_EQ(admin(u"DELETE FROM norvane.zones WHERE account = %1 AND deleted"_qs), QString());

    const QStringList passed = a.run(u"pass"_qs);
    EXPECT_TRUE(
        passed.contains(u"[sync] ⚠️ la zona non esiste più sul server: dimentico le ombre e ricarico tutto"_qs))
        << qPrintable(a.output());
    EXPECT_TRUE(a.run(u"status"_qs).contains(u"status 1 pending 0"_qs)) << qPrintable(a.output());
    // Both meetings and the settings are on the server again.
    EXPECT_EQ(admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.records WHERE account = %1 AND payload IS NOT "
                    u"NULL) <> 3 THEN RAISE EXCEPTION 'not three'; END IF; END $$"_qs),
        QString());
}
