#include "Core/sync/SyncEngine.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/cloud/Keyring.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/sync/FaultyDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// One computer: its engine over the real server for a fresh account, with the sync log kept.
class SyncEngineTest : public NorvaneTest
{
protected:
    // The state as the next launch reads it: the file with its rows in the sync store.
    static QByteArray keptState()
    {
        const std::optional<CloudState> state
            = CloudState::fromSerialization(readFile(SyncEngine::stateFilePath()), SyncStore::current().cloudState());
        return state ? state->serialization() : QByteArray();
    }
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SyncTestServer &server = SyncTestServer::shared();
        NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
        m_account = server.newAccount();
        m_root = Keyring::newRootKey();
        Log::setSinkForTests([this](Log::Area area, const QString &line) {
            if (area == Log::Area::sync)
                m_log.append(line);
        });
        m_database = std::make_unique<PgCloudDatabase>(PgCloudDatabase::Settings{.options = server.options(m_account),
            .password = m_account.password,
            .device = u"questo"_qs});
        m_faulty = std::make_unique<FaultyDatabase>(*m_database);
    }
    void TearDown() override
    {
        m_engine.reset();
        SyncEngine::setBusyProvider({});
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // A new engine object, as at a launch; with sync switched on and the folder marked by default.
    SyncEngine &launch(bool enabled = true, bool marked = true)
    {
        m_engine.reset();
        Defaults::shared().set(u"syncEnabled"_qs, enabled);
        if (marked)
            writeFile(Storage::recordingsDirectory() + u"/.norvane-prova-sync"_qs, {});
        m_engine = std::make_unique<SyncEngine>(Defaults::shared(), m_clock, &m_timers);
        m_engine->setBackend(m_faulty.get(), [this] { return std::optional<Keyring>(Keyring(1, m_root)); });
        m_engine->setRecordBuilder([this](const SyncRecordID &id) -> std::optional<SyncRecord> {
            if (!m_notes.contains(id.name))
                return std::nullopt;
            SyncRecord record(SyncRecordType::meeting, id.name);
            record.setString(u"notes"_qs, m_notes.value(id.name));
            return record;
        });
        return *m_engine;
    }
    void queueNote(const QString &name, const QString &text)
    {
        m_notes.insert(name, text);
        m_engine->engine()->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save({.name = name})});
    }
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QStringList takeLog() { return std::exchange(m_log, {}); }
    static qsizetype count(const QStringList &lines, const QString &start)
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
    }
    QString admin(const QString &sql) const
    {
        return SyncTestServer::shared().admin(
            sql.arg(u"(SELECT id FROM norvane.accounts WHERE role = '%1')"_qs.arg(m_account.role)));
    }

    SyncTestServer::Account m_account;
    QByteArray m_root;
    QHash<QString, QString> m_notes;
    ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC)};
    ManualTimers m_timers{m_clock};
    std::unique_ptr<PgCloudDatabase> m_database;
    std::unique_ptr<FaultyDatabase> m_faulty;
    std::unique_ptr<SyncEngine> m_engine;
    QStringList m_log;
};

} // namespace

TEST_F(SyncEngineTest, StartKeepsToItsGuards)
{
    // Off: one line, and not a single connection to the server.
    run(launch(false).start());
    EXPECT_EQ(takeLog(), QStringList{u"motore NON avviato: sincronizzazione disattivata dall'utente"_qs});
    EXPECT_EQ(m_engine->status(), SyncEngine::Status::off);
    EXPECT_EQ(m_database->connection().connectionsOpened(), 0);

    // No database layer handed in.
    SyncEngine bare(Defaults::shared(), m_clock, &m_timers);
    Defaults::shared().set(u"syncEnabled"_qs, true);
    run(bare.start());
    EXPECT_EQ(takeLog(),
        QStringList{u"motore NON avviato: nessun server di sincronizzazione configurato in questa build"_qs});
    EXPECT_FALSE(bare.engine());

    // A development build syncs only a marked folder; a path holding "$" is printed so that
    // pasting the command touches that very path.
    // (An optimised build syncs any folder.)
    if (SyncEngine::isDevelopmentBuildSignature()) {
        const QString odd = tempPath(u"note $HOME \"x\" it's"_qs);
        QDir().mkpath(odd);
        Defaults::shared().set(u"recordingsFolder"_qs, odd);
        run(launch(true, false).start());
        const QStringList lines = takeLog();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(u"🔒 motore NON avviato: build di SVILUPPO"_qs));
        QString quoted = odd + u"/.norvane-prova-sync"_qs;
        quoted.replace(u"'"_qs, u"'\\''"_qs);
        EXPECT_TRUE(lines.first().endsWith(u"   touch '"_qs + quoted + u"'"_qs)) << qPrintable(lines.first());
        EXPECT_FALSE(m_engine->engine());
        Defaults::shared().remove(u"recordingsFolder"_qs);
    }

    // No root key on this computer is "stato 3"; a server that does not answer "sconosciuto".
    launch().setBackend(m_faulty.get(), [] { return std::optional<Keyring>(); });
    run(m_engine->start());
    EXPECT_EQ(takeLog(),
        QStringList{u"motore NON avviato: account sul server di sincronizzazione non disponibile (stato 3)"_qs});
    QMap<QString, QString> closed = SyncTestServer::shared().options(m_account);
    closed.insert(u"port"_qs, u"1"_qs);
    PgCloudDatabase nowhere({.options = closed, .password = m_account.password});
    launch().setBackend(&nowhere, [this] { return std::optional<Keyring>(Keyring(1, m_root)); });
    run(m_engine->start());
    EXPECT_EQ(takeLog(),
        QStringList{
            u"motore NON avviato: account sul server di sincronizzazione non disponibile (stato sconosciuto)"_qs});
    EXPECT_EQ(m_engine->status(), SyncEngine::Status::off);
}

TEST_F(SyncEngineTest, TheStateFileCarriesTheEngineAcrossLaunches)
{
    SyncEngine &first = launch();
    // Two starts at once make one engine.
    auto other = first.start();
    run(first.start());
    run(std::move(other));
    QStringList lines = takeLog();
    // One start for both calls; its first contact with the account is a sign-in, which drops
    // the engine, and the start makes it once more from the state that contact saved.
    EXPECT_EQ(count(lines, u"evento: accountChange signIn"_qs), 1);
    EXPECT_EQ(count(lines, u"motore avviato (container "_qs), 2);
    EXPECT_TRUE(lines.contains(u"stato precedente: NESSUNO (riparto da zero: devo scaricare tutto)"_qs));
    ASSERT_TRUE(first.engine());
    EXPECT_EQ(first.status(), SyncEngine::Status::idle);
    EXPECT_EQ(first.lastSyncedAt(), m_clock.now());
    ASSERT_TRUE(QFile::exists(SyncEngine::stateFilePath()));
    // The small part in the file, the records' part in the sync store: together the state.
    const auto kept = [] {
        return CloudState::fromSerialization(readFile(SyncEngine::stateFilePath()), SyncStore::current().cloudState());
    };
    ASSERT_TRUE(kept());
    EXPECT_EQ(kept()->account(), first.engine()->state().account());
    EXPECT_EQ(kept()->zoneToken(kSyncZone), first.engine()->state().zoneToken(kSyncZone));
    EXPECT_EQ(kept()->pendingRecordZoneChanges(), first.engine()->state().pendingRecordZoneChanges());
    EXPECT_EQ(kept()->allRows().known.keys(), first.engine()->state().allRows().known.keys());

    queueNote(u"2026-03-04_0900"_qs, u"una nota"_qs);
    run(first.syncNow());
    EXPECT_EQ(first.pendingCount(), 0);
    run(first.syncNow()); // reads its own save back once

    // The next launch goes on from the file: nothing is fetched again.
    launch();
    takeLog();
    run(m_engine->start());
    lines = takeLog();
    EXPECT_TRUE(lines.contains(u"stato precedente: presente (fetch incrementale)"_qs));
    EXPECT_EQ(count(lines, u"evento: fetchedRecordZoneChanges"_qs), 0) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(count(lines, u"evento: accountChange"_qs), 0);

    // The whole file of an earlier version is taken into the store at once and then written
    // small: the launch after it goes on from there as well.
    const QByteArray whole = m_engine->engine()->state().serialization();
    const qsizetype known = SyncStore::current().cloudState().known.size();
    ASSERT_GT(known, 0);
    for (int launchAfter = 0; launchAfter < 2; ++launchAfter) {
        m_engine.reset();
        if (launchAfter == 0) {
            writeFile(SyncEngine::stateFilePath(), whole);
            SyncStore::current().forgetCloudState();
        }
        run(launch().start());
        lines = takeLog();
        EXPECT_TRUE(lines.contains(u"stato precedente: presente (fetch incrementale)"_qs)) << launchAfter;
        EXPECT_EQ(count(lines, u"evento: fetchedRecordZoneChanges"_qs), 0) << launchAfter;
        EXPECT_TRUE(CloudState::isSmallSerialization(readFile(SyncEngine::stateFilePath()))) << launchAfter;
        EXPECT_EQ(SyncStore::current().cloudState().known.size(), known) << launchAfter;
    }

    // The small file without its rows (the store went) is no state: everything is fetched again.
    m_engine.reset();
    const QString store = SyncStore::current().path();
    for (const QString &suffix : {u""_qs, u"-wal"_qs, u"-shm"_qs})
        QFile::remove(store + suffix);
    (void)SyncStore::current();
    run(launch().start());
    EXPECT_TRUE(takeLog().contains(u"stato precedente: NESSUNO (riparto da zero: devo scaricare tutto)"_qs));

    // A file that does not read as a state counts as none.
    m_engine.reset();
    writeFile(SyncEngine::stateFilePath(), "rovinato");
    run(launch().start());
    EXPECT_TRUE(takeLog().contains(u"stato precedente: NESSUNO (riparto da zero: devo scaricare tutto)"_qs));
    EXPECT_EQ(count(m_log, u"giro interrotto"_qs), 0);
}

TEST_F(SyncEngineTest, PassesWaitWhileBusyAndQueueOneRerun)
{
    SyncEngine &engine = launch();
    run(engine.start());
    takeLog();
    bool busy = true;
    SyncEngine::setBusyProvider([&] { return busy; });
    const QDateTime before = engine.lastSyncedAt();
    for (int i = 0; i < 3; ++i)
        run(engine.syncNow());
    EXPECT_EQ(takeLog(), QStringList(3, u"giro rimandato: l'app sta lavorando su una nota"_qs));
    EXPECT_EQ(m_timers.pending(), 2) << "one deferral, besides the poll";
    EXPECT_EQ(m_timers.lastDelay(), 30s);
    m_timers.advance(29s);
    EXPECT_TRUE(takeLog().isEmpty());
    // Still busy after 30 s: one more line and one more deferral.
    m_timers.advance(1s);
    EXPECT_EQ(takeLog(), QStringList{u"giro rimandato: l'app sta lavorando su una nota"_qs});
    EXPECT_EQ(m_timers.pending(), 2);
    busy = false;
    m_clock.advance(1min);
    m_timers.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return engine.lastSyncedAt() != before; }));

    // Three requests during a pass: one line, one more cycle.
    queueNote(u"2026-03-04_1000"_qs, u"testo"_qs);
    auto pass = engine.syncNow();
    for (int i = 0; i < 3; ++i)
        run(engine.syncNow());
    run(std::move(pass));
    const QStringList lines = takeLog();
    EXPECT_EQ(count(lines, u"giro già in corso: ne accodo uno solo, parte appena questo finisce"_qs), 1);
    EXPECT_EQ(count(lines, u"riparto: qualcuno ha chiesto un giro mentre questo era in corso"_qs), 1);
}

TEST_F(SyncEngineTest, FailedSendsAreRetriedAndFailuresKeepTheirTexts)
{
    SyncEngine &engine = launch();
    run(engine.start());
    takeLog();

    // Four failing sends, then success.
    queueNote(u"2026-03-04_1100"_qs, u"uno"_qs);
    m_faulty->failModify = 4;
    m_clock.advance(1min);
    run(engine.syncNow());
    QStringList lines = takeLog();
    for (int attempt = 2; attempt <= 5; ++attempt)
        EXPECT_TRUE(lines.contains(u"collegamento interrotto: riprovo l'invio (tentativo %1)"_qs.arg(attempt)));
    EXPECT_EQ(engine.lastSyncedAt(), m_clock.now());
    EXPECT_EQ(engine.status(), SyncEngine::Status::idle);

    // Five: the pass fails, and its last success stays.
    queueNote(u"2026-03-04_1200"_qs, u"due"_qs);
    m_faulty->failModify = 5;
    const int modifies = m_faulty->modifies;
    const QDateTime lastSuccess = engine.lastSyncedAt();
    m_clock.advance(1min);
    run(engine.syncNow());
    EXPECT_EQ(m_faulty->modifies - modifies, 5);
    EXPECT_EQ(count(takeLog(), u"giro interrotto: Nessuna connessione: riproverò da solo."_qs), 1);
    EXPECT_EQ(engine.status(), SyncEngine::Status::failed);
    EXPECT_EQ(engine.lastSyncedAt(), lastSuccess);
    EXPECT_EQ(Defaults::shared().date(u"syncLastAt"_qs), lastSuccess);

    // A refused record fails the pass too: storage full blocks every upload until a success.
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = used_bytes WHERE id = %1"_qs), QString());
    run(engine.syncNow());
    lines = takeLog();
    EXPECT_TRUE(lines.contains(u"  · 2026-03-04_1200: CloudError 25"_qs)) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(engine.quotaBlocksAll());
    EXPECT_EQ(Defaults::shared().boolean(u"syncQuotaBlocksAll"_qs), true);
    EXPECT_EQ(engine.failureMessage(),
        u"Lo spazio sul server di sincronizzazione è esaurito: le modifiche non possono essere caricate."_qs);
    EXPECT_EQ(engine.quotaNotice(), SyncEngine::quotaText(true, 0));
    EXPECT_EQ(engine.lastSyncedAt(), lastSuccess);
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = NULL WHERE id = %1"_qs), QString());
    run(engine.syncNow());
    EXPECT_FALSE(engine.quotaBlocksAll());
    EXPECT_EQ(Defaults::shared().boolean(u"syncQuotaBlocksAll"_qs), false);
    EXPECT_EQ(engine.pendingCount(), 0);

    // A queued record whose item is gone leaves the queue.
    engine.engine()->state().add(
        QList<PendingRecordZoneChange>{PendingRecordZoneChange::save({.name = u"sparita"_qs})});
    run(engine.syncNow());
    EXPECT_TRUE(takeLog().contains(u"sparita non esiste più: tolto dalla coda"_qs));
    EXPECT_TRUE(engine.engine()->state().pendingRecordZoneChanges().isEmpty());
}

TEST_F(SyncEngineTest, AnEngineDroppedDuringAPassWritesNothingMore)
{
    SyncEngine &engine = launch();
    run(engine.start());
    queueNote(u"2026-03-04_1300"_qs, u"in volo"_qs);
    ASSERT_TRUE(waitUntil([&] { return keptState().contains("2026-03-04_1300"); }));
    takeLog();
    auto pass = engine.syncNow();
    auto rerun = engine.syncNow(); // queued behind the pass
    run(engine.setEnabled(false));
    const QByteArray state = keptState();
    run(std::move(pass));
    run(std::move(rerun));
    EXPECT_EQ(keptState(), state);
    const QStringList lines = takeLog();
    EXPECT_EQ(count(lines, u"giro interrotto"_qs), 0);
    EXPECT_EQ(count(lines, u"riparto"_qs), 0);
    EXPECT_EQ(engine.status(), SyncEngine::Status::off);
    EXPECT_FALSE(engine.engine());
}

TEST_F(SyncEngineTest, ConflictSetsOutliveTheEngine)
{
    // Each step acts on the engine of one launch; the next launch must read what the last left.
    struct Step {
        const char *what;
        std::function<void(SyncConflicts &)> act;
        QStringList notes;
        QStringList attachments;
    };
    const QList<Step> steps{
        {"both kinds marked",
            [](SyncConflicts &sets) {
                sets.markConflict(u"2026-03-04_0900"_qs);
                sets.markConflict(u"2026-03-05_1000"_qs);
                sets.markAttachmentConflict(u"2026-03-04_0900"_qs);
            },
            {u"2026-03-04_0900"_qs, u"2026-03-05_1000"_qs},
            {u"2026-03-04_0900"_qs}},
        {"nothing done keeps them",
            [](SyncConflicts &) {},
            {u"2026-03-04_0900"_qs, u"2026-03-05_1000"_qs},
            {u"2026-03-04_0900"_qs}},
        {"one banner seen",
            [](SyncConflicts &sets) { sets.clearConflict(u"2026-03-04_0900"_qs); },
            {u"2026-03-05_1000"_qs},
            {u"2026-03-04_0900"_qs}},
        {"the rest seen",
            [](SyncConflicts &sets) {
                sets.clearConflict(u"2026-03-05_1000"_qs);
                sets.clearAttachmentConflict(u"2026-03-04_0900"_qs);
            },
            {},
            {}},
    };
    run(launch().start());
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act(m_engine->conflicts());
        run(launch().start());
        EXPECT_EQ(m_engine->conflicts().conflictedList(), step.notes);
        EXPECT_EQ(m_engine->conflicts().attachmentConflictedList(), step.attachments);
    }
}

TEST(SyncEngineTexts, StatusErrorsAndNotices)
{
    struct Help {
        SyncEngine::Status status;
        QString text;
    };
    for (const Help &c : QList<Help>{{SyncEngine::Status::off, u"Aggiorna le note"_qs},
             {SyncEngine::Status::idle, u"Aggiorna le note e invia le modifiche"_qs},
             {SyncEngine::Status::syncing, u"Sincronizzazione in corso…"_qs},
             {SyncEngine::Status::failed, u"Sincronizzazione non riuscita: motivo"_qs}})
        EXPECT_EQ(SyncEngine::helpText(c.status, u"motivo"_qs), c.text);

    const QString permission = u"Norvane non ha il permesso di usare il server di sincronizzazione. Controlla utente "
                               u"e password nelle impostazioni di sincronizzazione."_qs;
    const QString gone
        = u"I dati sul server di sincronizzazione non ci sono più: ricaricherò tutto da questo computer."_qs;
    struct Explained {
        int code;
        QString text;
    };
    for (const Explained &c : QList<Explained>{{CloudError::notAuthenticated, permission},
             {CloudError::permission, permission},
             {CloudError::quotaExceeded,
                 u"Lo spazio sul server di sincronizzazione è esaurito: le modifiche non possono essere caricate."_qs},
             {CloudError::zoneNotFound, gone},
             {CloudError::zoneDeletedByUser, gone},
             {CloudError::limitExceeded, u"Una richiesta era troppo grande per il server di sincronizzazione."_qs},
             {CloudError::partialFailure, u"2 elementi non inviati: riproverò al prossimo giro."_qs},
             {999, u"Il server di sincronizzazione ha risposto con un errore (codice 999)."_qs}})
        EXPECT_EQ(SyncEngine::spiega(CloudError{.code = c.code,
                      .message = u"il messaggio"_qs,
                      .partialErrorsByItemID = {{u"nota"_qs, 12}, {u"altra"_qs, 14}}}),
            c.text)
            << c.code;
    // The engine's own message never reaches the user; a layer's sentence for the user does.
    for (int code = 0; code < 200; ++code)
        EXPECT_FALSE(
            SyncEngine::spiega(CloudError{.code = code, .message = u"il messaggio"_qs}).contains(u"il messaggio"_qs))
            << code;
    EXPECT_EQ(SyncEngine::spiega(CloudError{.code = CloudError::permission, .description = u"Esegui GRANT…"_qs}),
        u"Esegui GRANT…"_qs);
    EXPECT_EQ(SyncEngine::damagedText(1, 0), u"1 nota non si può sincronizzare: la copia sul server è danneggiata"_qs);
    EXPECT_TRUE(SyncEngine::damagedText(0, 0).isEmpty());

    EXPECT_TRUE(SyncEngine::quotaText(false, 0).isEmpty());
    EXPECT_TRUE(SyncEngine::quotaText(true, 3).startsWith(u"Il server di sincronizzazione è pieno: le modifiche"_qs));
    EXPECT_TRUE(SyncEngine::quotaText(false, 1).contains(u"l'audio di una registrazione"_qs));
    EXPECT_TRUE(SyncEngine::quotaText(false, 4).contains(u"l'audio di 4 registrazioni"_qs));

    struct Touch {
        QString root;
        QString command;
    };
    for (const Touch &c : QList<Touch>{{u"/home/a/Note"_qs, u"touch \"/home/a/Note/.norvane-prova-sync\""_qs},
             {u"/home/a/l'archivio"_qs, u"touch \"/home/a/l'archivio/.norvane-prova-sync\""_qs},
             {u"/home/a/$(rm -rf ~)"_qs, u"touch '/home/a/$(rm -rf ~)/.norvane-prova-sync'"_qs},
             {u"/home/a/`id`"_qs, u"touch '/home/a/`id`/.norvane-prova-sync'"_qs},
             {u"/home/a/b\\c"_qs, u"touch '/home/a/b\\c/.norvane-prova-sync'"_qs},
             {u"/home/a/\"it's\""_qs, u"touch '/home/a/\"it'\\''s\"/.norvane-prova-sync'"_qs}})
        EXPECT_EQ(SyncEngine::touchCommand(c.root), c.command) << qPrintable(c.root);
}

namespace {

// One host process: its output so far, and a command answered by "ok".
struct Host {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString output;

    void send(const QString &command) { process->write((command + u'\n').toUtf8()); }
    bool answered(qsizetype oks)
    {
        return waitUntil(
            [&] {
                output += QString::fromUtf8(process->readAllStandardOutput());
                return output.count(u"\nok\n"_qs) + (output.startsWith(u"ok\n"_qs) ? 1 : 0) >= oks;
            },
            60s);
    }
};

} // namespace

TEST_F(SyncEngineTest, TwoComputersSavingOneNoteAtOnceKeepBothVersions)
{
    Host hosts[2];
    const QString devices[2] = {u"computer-a"_qs, u"computer-b"_qs};
    for (int i = 0; i < 2; ++i) {
        hosts[i].process->setProcessChannelMode(QProcess::SeparateChannels);
        hosts[i].process->start(QStringLiteral(NORVANE_SYNC_HOST),
            {tempPath(devices[i]),
                m_account.role,
                m_account.password,
                devices[i],
                QString::fromLatin1(m_root.toBase64())});
        ASSERT_TRUE(hosts[i].process->waitForStarted());
        // One start after the other: each sends its computer's settings, and only the note is
        // to be saved at once.
        hosts[i].send(u"start still"_qs);
        ASSERT_TRUE(hosts[i].answered(1)) << qPrintable(hosts[i].output);
    }
    // At once, whatever the machine's pace: the account's row, which every save locks first, is
    // held until both passes have fetched and wait to save; then one save goes first and the
    // other meets the server's tag.
    SyncTestServer &server = SyncTestServer::shared();
    const std::unique_ptr<PGconn, void (*)(PGconn *)> holder(
        PQconnectdb(u"host=%1 port=%2 dbname=norvane user=norvane_admin"_qs.arg(server.folder())
                        .arg(server.port())
                        .toUtf8()
                        .constData()),
        PQfinish);
    const auto exec = [&](const QString &sql) {
        PGresult *result = PQexec(holder.get(), sql.toUtf8().constData());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
        return ok;
    };
    ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK) << PQerrorMessage(holder.get());
    ASSERT_TRUE(exec(u"BEGIN"_qs));
    ASSERT_TRUE(exec(u"SELECT 1 FROM norvane.accounts WHERE role = '%1' FOR UPDATE"_qs.arg(m_account.role)));
    for (int i = 0; i < 2; ++i) {
        hosts[i].send(u"queue 2026-03-04_1400 scritto su "_qs + devices[i]);
        hosts[i].send(u"pass"_qs);
        hosts[i].send(u"status"_qs);
        hosts[i].send(u"queued"_qs);
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            return server.adminValue(u"SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                     u"AND usename = '%1'"_qs.arg(m_account.role))
                == u"2";
        },
        120s))
        << "the two saves did not both wait";
    ASSERT_TRUE(exec(u"COMMIT"_qs));
    for (Host &host : hosts) {
        ASSERT_TRUE(host.answered(5)) << qPrintable(host.output);
        host.send(u"quit"_qs);
        ASSERT_TRUE(host.process->waitForFinished(30'000));
    }

    // The server holds one version of the note (and the first computer's settings); the other
    // computer was refused with 14, said so, tried again and kept its own text queued. Until the
    // settings have their applier, the second computer's settings are refused and kept the same way.
    EXPECT_EQ(admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.records WHERE account = %1 AND payload IS NOT "
                    u"NULL) <> 2 THEN RAISE EXCEPTION 'not two'; END IF; END $$"_qs),
        QString());
    const QString refused = u"↻ 2026-03-04_1400: "_qs;
    const bool aLost = hosts[0].output.contains(refused);
    const Host &loser = hosts[aLost ? 0 : 1];
    const Host &winner = hosts[aLost ? 1 : 0];
    EXPECT_TRUE(loser.output.contains(u"tentativo 2"_qs)) << qPrintable(loser.output);
    EXPECT_TRUE(loser.output.contains(u"status 3 pending"_qs)) << qPrintable(loser.output);
    EXPECT_TRUE(loser.output.contains(u"queued save 2026-03-04_1400\n"_qs)) << qPrintable(loser.output);
    EXPECT_FALSE(winner.output.contains(refused)) << qPrintable(winner.output);
    EXPECT_FALSE(winner.output.contains(u"queued save 2026-03-04_1400\n"_qs)) << qPrintable(winner.output);
}
