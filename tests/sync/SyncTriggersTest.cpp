#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/cloud/Keyring.h"
#include "platform/crypto/Crypto.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "platform/syncpg/PgListener.h"
#include "tests/support/FaultProxy.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/sync/FaultyDatabase.h"

#include <QProcess>

#include <QCoro/QCoroTask>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// One computer's engine over the real server for a fresh account, driven by manual timers; the
// storage root's watcher is the real one.
class SyncTriggersTest : public NorvaneTest
{
protected:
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
        connectTo(server.options(m_account));
    }
    void TearDown() override
    {
        m_engine.reset();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    void connectTo(const QMap<QString, QString> &options)
    {
        m_engine.reset();
        m_faulty.reset();
        m_database = std::make_unique<PgCloudDatabase>(
            PgCloudDatabase::Settings{.options = options, .password = m_account.password, .device = u"questo"_qs});
        m_faulty = std::make_unique<FaultyDatabase>(*m_database);
    }
    // A new engine object, as at a launch, started.
    SyncEngine &launch()
    {
        m_engine.reset();
        Defaults::shared().set(u"syncEnabled"_qs, true);
        writeFile(Storage::recordingsDirectory() + u"/.norvane-prova-sync"_qs, {});
        m_engine = std::make_unique<SyncEngine>(Defaults::shared(), m_clock, &m_timers);
        m_engine->setBackend(m_faulty.get(), [this] { return std::optional<Keyring>(Keyring(1, m_root)); });
        QObject::connect(m_engine.get(), &SyncEngine::lastSyncedAtChanged, m_engine.get(), [this] { ++m_completed; });
        m_completed = 0;
        const int before = m_faulty->fetches;
        QCoro::waitFor(m_engine->start());
        m_completed += before;
        return *m_engine;
    }
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QStringList takeLog() { return std::exchange(m_log, {}); }
    static qsizetype count(const QStringList &lines, const QString &start)
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
    }
    // Passes begun (each fetches first) and passes ended.
    int passes() const { return m_faulty->fetches; }
    // Waits until every pass begun has ended.
    bool settled() const
    {
        return waitUntil([&] { return m_completed >= passes() && m_engine->status() != SyncEngine::Status::syncing; },
            30s);
    }
    void touch(const QString &name) const { writeFile(Storage::recordingsDirectory() + u'/' + name, QByteArray("x")); }
    QString admin(const QString &sql) const
    {
        return SyncTestServer::shared().admin(
            sql.arg(u"(SELECT id FROM norvane.accounts WHERE role = '%1')"_qs.arg(m_account.role)));
    }
    int subscriptionsOnServer() const
    {
        const auto listed = QCoro::waitFor(m_database->subscriptions());
        return listed ? int(listed->size()) : -1;
    }

    SyncTestServer::Account m_account;
    QByteArray m_root;
    ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC)};
    ManualTimers m_timers{m_clock};
    std::unique_ptr<PgCloudDatabase> m_database;
    std::unique_ptr<FaultyDatabase> m_faulty;
    std::unique_ptr<SyncEngine> m_engine;
    int m_completed = 0;
    QStringList m_log;
};

} // namespace

TEST_F(SyncTriggersTest, ABurstOfFileChangesGivesOnePassAndASecondStartNoSecondTrigger)
{
    SyncEngine &engine = launch();
    EXPECT_EQ(
        count(takeLog(), u"iscrizione alle notifiche creata: le modifiche degli altri computer scenderanno da sole"_qs),
        1);
    EXPECT_EQ(subscriptionsOnServer(), 1);
    // Asking again adds no second watcher, settings watch or poll.
    engine.startWatching();
    engine.watchSettings();
    engine.startPolling();
    EXPECT_EQ(m_timers.pending(), 1) << "one poll";

    const int before = passes();
    for (int i = 0; i < 5; ++i)
        touch(u"nota-%1.md"_qs.arg(i));
    ASSERT_TRUE(waitUntil([&] { return passes() == before + 1; }, 30s));
    ASSERT_TRUE(settled());
    // A change after the burst is the next pass, and no other came meanwhile.
    touch(u"dopo.md"_qs);
    ASSERT_TRUE(waitUntil([&] { return passes() >= before + 2; }, 30s));
    ASSERT_TRUE(settled());
    EXPECT_EQ(passes(), before + 2);
    EXPECT_EQ(count(takeLog(), u"giro già in corso"_qs), 0);

    // Another launch finds the subscription there: nothing saved, nothing said about it.
    launch();
    EXPECT_EQ(count(takeLog(), u"iscrizione alle notifiche"_qs), 0);
    EXPECT_EQ(subscriptionsOnServer(), 1);
}

TEST_F(SyncTriggersTest, ChangesInsideTheQuietTimeAreLookedAtAgainUntilItEnds)
{
    SyncEngine &engine = launch();
    const int start = passes();
    const QDateTime t = m_clock.now();
    engine.setQuietUntilForTesting(t.addSecs(4));

    // The watcher's report of a batch's writes, 2 s later, only re-arms.
    touch(u"scritto-dal-giro.md"_qs);
    ASSERT_TRUE(waitUntil([&] { return m_timers.pending() == 2; }, 30s)) << "the poll and one re-check";
    EXPECT_EQ(passes(), start);
    m_timers.advance(2s); // t + 2 s: still quiet, looked at again 2 s later
    EXPECT_EQ(passes(), start);
    EXPECT_EQ(m_timers.pending(), 2);
    m_timers.advance(2s); // t + 4 s: the quiet time is over
    ASSERT_TRUE(waitUntil([&] { return passes() == start + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_timers.pending(), 1);

    // Every new request replaces the pending re-check of its kind, pushing it 2 s further.
    engine.setQuietUntilForTesting(m_clock.now().addSecs(10));
    engine.scheduleFolderSync();
    m_timers.advance(1s);
    engine.scheduleFolderSync();
    engine.scheduleSettingsSync();
    engine.scheduleSettingsSync();
    EXPECT_EQ(m_timers.pending(), 3) << "the poll, one folder and one settings re-check";
    engine.setQuietUntilForTesting({});
    m_timers.advance(1s);
    EXPECT_EQ(passes(), start + 1) << "the first folder re-check was replaced";
    m_timers.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return passes() >= start + 2; }));
    ASSERT_TRUE(settled());

    // Out of the quiet time a report starts a pass at once.
    const int now = passes();
    touch(u"a-mano.md"_qs);
    ASSERT_TRUE(waitUntil([&] { return passes() == now + 1; }, 30s));
    ASSERT_TRUE(settled());
}

TEST_F(SyncTriggersTest, ASyncedSettingMarksItsEditOnceAndAsksForAPass)
{
    SyncEngine &engine = launch();
    Defaults &defaults = Defaults::shared();
    const int start = passes();

    defaults.set(u"userRole"_qs, u"CTO"_qs);
    ASSERT_TRUE(waitUntil([&] { return defaults.contains(u"syncSettingsEditedAt"_qs); }));
    const QDateTime edited = m_clock.now();
    EXPECT_EQ(defaults.date(u"syncSettingsEditedAt"_qs), edited);
    EXPECT_EQ(m_timers.pending(), 2) << "the poll and the settings re-check";

    // A default that is not synced marks nothing and asks for nothing.
    m_clock.advance(1s);
    defaults.set(u"aiModel_anthropic"_qs, u"un altro"_qs);
    defaults.set(u"recentSearches"_qs, QStringList{u"budget"_qs});
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(defaults.date(u"syncSettingsEditedAt"_qs), edited);
    EXPECT_EQ(m_timers.pending(), 2);

    m_timers.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return passes() == start + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(engine.lastSettingsSnapshot(), SyncSettings::snapshot());
}

TEST_F(SyncTriggersTest, ThePollRunsEveryTwoMinutesButNotOverAPass)
{
    SyncEngine &engine = launch();
    const int start = passes();
    // Inside the quiet time too.
    engine.setQuietUntilForTesting(m_clock.now().addSecs(600));
    m_timers.advance(120s);
    ASSERT_TRUE(waitUntil([&] { return passes() == start + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_timers.pending(), 1) << "it repeats";

    takeLog();
    auto pass = engine.syncNow();
    m_timers.advance(120s);
    run(std::move(pass));
    EXPECT_EQ(count(takeLog(), u"giro già in corso"_qs), 0) << "the tick found a pass under way";
    EXPECT_EQ(passes(), start + 2);

    // Switched off: nothing more runs by itself.
    run(engine.setEnabled(false));
    EXPECT_EQ(m_timers.pending(), 0);
    m_timers.advance(600s);
    EXPECT_EQ(passes(), start + 2);
}

TEST_F(SyncTriggersTest, WithTheServerDownTheSubscriptionIsNotMadeAndSaidOnce)
{
    FaultProxy proxy(quint16(SyncTestServer::shared().port()));
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    options.insert(u"port"_qs, QString::number(proxy.port()));
    connectTo(options);
    SyncEngine &engine = launch();
    ASSERT_TRUE(engine.engine());
    ASSERT_EQ(admin(u"DELETE FROM norvane.subscriptions WHERE account = %1"_qs), QString());
    takeLog();

    // The server drops the engine's connections and cannot be reached again.
    proxy.setRefusing(true);
    ASSERT_EQ(SyncTestServer::shared().admin(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                             u"WHERE usename = '%1'"_qs.arg(m_account.role)),
        QString());
    run(engine.ensureSubscription());
    const QStringList lines = takeLog();
    EXPECT_EQ(count(lines, u"iscrizione alle notifiche NON creata: "_qs), 1) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(count(lines, u"iscrizione alle notifiche"_qs), 1);
    proxy.setRefusing(false);
    EXPECT_EQ(subscriptionsOnServer(), 0);
}

TEST_F(SyncTriggersTest, NoticesOfTheOtherComputerStartPassesAndALostConnectionComesBack)
{
    FaultProxy proxy(quint16(SyncTestServer::shared().port()));
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    options.insert(u"port"_qs, QString::number(proxy.port()));
    connectTo(options);
    SyncEngine &engine = launch();
    ASSERT_TRUE(waitUntil([&] { return m_log.contains(u"push: registrazione riuscita"_qs); }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(m_database->listener());
    m_database->listener()->setBackoff(50ms, 200ms);
    const QByteArray zone = engine.engine()->zoneID(kSyncZone);
    PgCloudDatabase other({.options = SyncTestServer::shared().options(m_account),
        .password = m_account.password,
        .device = u"l-altro"_qs});
    const auto save = [&](const QByteArray &rid) {
        return QCoro::waitFor(other.modify(zone, {{.rid = rid, .op = Crypto::randomBytes(16), .payload = "x"}}, {}));
    };
    takeLog();

    // Another computer's save: one line and one pass, without the poll.
    int start = passes();
    ASSERT_TRUE(save("uno"));
    ASSERT_TRUE(waitUntil([&] { return passes() == start + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(count(takeLog(), u"push: il server ha novità, scarico"_qs), 1);

    // The listening connection is cut and the server cannot be reached: one line for the
    // attempts that fail; once it is back, a pass fetches what the lost notices said.
    proxy.setRefusing(true);
    ASSERT_EQ(SyncTestServer::shared().admin(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                             u"WHERE usename = '%1' AND query LIKE 'LISTEN%'"_qs.arg(m_account.role)),
        QString());
    ASSERT_TRUE(waitUntil([&] { return count(m_log, u"ascolto del server non riuscito"_qs) >= 3; }, 30s));
    EXPECT_EQ(count(m_log, u"push: registrazione NON riuscita — "_qs), 1) << qPrintable(m_log.join(u'\n'));
    start = passes();
    proxy.setRefusing(false);
    ASSERT_TRUE(waitUntil([&] { return m_log.contains(u"push: registrazione riuscita"_qs); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return passes() == start + 1; }));
    ASSERT_TRUE(settled());

    // Switched off, notices start nothing (nor is anybody listening).
    run(engine.setEnabled(false));
    takeLog();
    start = passes();
    ASSERT_TRUE(save("due"));
    ASSERT_TRUE(waitUntil([&] { return !m_database->listener()->isRunning(); }));
    EXPECT_EQ(passes(), start);
    EXPECT_EQ(count(takeLog(), u"push:"_qs), 0);
}

TEST_F(SyncTriggersTest, NoticesNoOtherRoleCanSendAndAForgedOneCostsAnEmptyFetch)
{
    SyncEngine &engine = launch();
    ASSERT_TRUE(waitUntil([&] { return m_log.contains(u"push: registrazione riuscita"_qs); }));
    ASSERT_TRUE(settled());
    // The first pass's own records come back once: fetched here, they are news no more.
    run(engine.syncNow());
    const QString channel = engine.engine()->channel(kSyncZone);
    EXPECT_EQ(SyncTestServer::shared().adminValue(
                  u"SELECT channel FROM norvane.subscriptions WHERE account = "
                  u"(SELECT id FROM norvane.accounts WHERE role = '%1')"_qs.arg(m_account.role)),
        channel);

    // Another login role sends notices where they went before, in their old form: they reach no
    // one. What the server does tell afterwards is heard: the engine listened all along.
    const SyncTestServer::Account stranger = SyncTestServer::shared().newAccount();
    const QString id = SyncTestServer::shared().adminValue(
        u"SELECT id FROM norvane.accounts WHERE role = '%1'"_qs.arg(m_account.role));
    const QString zone = QString::fromLatin1(engine.engine()->zoneID(kSyncZone).toHex());
    QStringList parts;
    const QMap<QString, QString> options = SyncTestServer::shared().options(stranger);
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        parts.append(it.key() + u'=' + it.value());
    parts.append(u"password="_qs + stranger.password);
    PGconn *intruder = PQconnectdb(parts.join(u' ').toUtf8().constData());
    ASSERT_EQ(PQstatus(intruder), CONNECTION_OK) << PQerrorMessage(intruder);
    for (int i = 0; i < 10; ++i)
        PQclear(
            PQexec(intruder, u"NOTIFY norvane_%1, '%2:%3:altro'"_qs.arg(id, zone).arg(1000 + i).toUtf8().constData()));
    PQfinish(intruder);

    // The administrator, who can read the channel, forges ten notices of changes never made:
    // each pass they cause fetches, finds nothing, and ends there.
    takeLog();
    const int fetchesBefore = passes();
    const int modifiesBefore = m_faulty->modifies;
    const int completedBefore = m_completed;
    ASSERT_EQ(admin(u"SELECT pg_notify(s.channel, (99990 + g)::text || ':intruso') "
                    u"FROM norvane.subscriptions s, generate_series(1, 10) g WHERE s.account = %1"_qs),
        QString());
    ASSERT_TRUE(waitUntil([&] { return count(m_log, u"push: il server ha novità, scarico"_qs) == 10; }));
    ASSERT_TRUE(waitUntil([&] { return !engine.isPassRunning(); }));
    const QStringList lines = takeLog();
    EXPECT_GE(count(lines, u"push: niente di nuovo sul server"_qs), 1);
    EXPECT_LE(passes() - fetchesBefore, 10);
    EXPECT_EQ(m_faulty->modifies, modifiesBefore) << "nothing sent" << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(count(lines, u"in coda"_qs), 0) << "nothing scanned";
    EXPECT_EQ(m_completed, completedBefore) << "nothing written of the pass";
    EXPECT_EQ(engine.status(), SyncEngine::Status::idle);

    // A notice of a change this computer fetched already starts nothing.
    const qint64 token = engine.engine()->zoneToken(kSyncZone);
    ASSERT_EQ(admin(u"SELECT pg_notify(s.channel, '%1:intruso') FROM norvane.subscriptions s "
                    u"WHERE s.account = %2"_qs.arg(token)
                        .arg(u"%1"_qs)),
        QString());
    ASSERT_EQ(admin(u"SELECT pg_notify(s.channel, '%1:intruso') FROM norvane.subscriptions s "
                    u"WHERE s.account = %2"_qs.arg(token + 50'000)
                        .arg(u"%1"_qs)),
        QString());
    ASSERT_TRUE(waitUntil([&] { return count(m_log, u"push: il server ha novità, scarico"_qs) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !engine.isPassRunning(); }));
}

namespace {

// One norvane-sync-host process: its output so far, and a command answered by "ok".
struct HostProcess {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString output;

    void send(const QString &command) { process->write((command + u'\n').toUtf8()); }
    void read() { output += QString::fromUtf8(process->readAllStandardOutput()); }
    // Waits until the output after `from` holds `text`; where it ends, or -1.
    qsizetype waitFor(const QString &text, qsizetype from = 0)
    {
        qsizetype at = -1;
        waitUntil(
            [&] {
                read();
                at = output.indexOf(text, from);
                return at >= 0;
            },
            60s);
        return at < 0 ? -1 : at + text.size();
    }
};

} // namespace

TEST_F(SyncTriggersTest, TwoComputersHearEachOthersSavesAndComeBackAfterACut)
{
    HostProcess hosts[2];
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
        // One after the other: the first start's pass saves its settings before the second's.
        hosts[i].send(u"start"_qs);
        hosts[i].send(u"status"_qs);
        ASSERT_GE(hosts[i].waitFor(u"status "_qs), 0) << qPrintable(hosts[i].output);
    }
    for (HostProcess &host : hosts)
        ASSERT_GE(host.waitFor(u"push: registrazione riuscita"_qs), 0) << qPrintable(host.output);
    HostProcess &a = hosts[0];
    HostProcess &b = hosts[1];

    // A save on A starts a pass on B at once (the poll is two minutes away).
    const qsizetype mark = b.output.size();
    a.send(u"queue 2026-03-04_1500 scritto su A"_qs);
    a.send(u"pass"_qs);
    const qsizetype heard = b.waitFor(u"push: il server ha novità, scarico"_qs, mark);
    ASSERT_GE(heard, 0) << qPrintable(b.output);
    EXPECT_GE(b.waitFor(u"syncing"_qs, heard), 0) << qPrintable(b.output);
    const qsizetype asked = a.output.size();
    a.send(u"status"_qs);
    ASSERT_GE(a.waitFor(u"status 1 pending 0"_qs, asked), 0) << qPrintable(a.output);

    // The server cuts the listening connections: each comes back by itself and runs a pass.
    const qsizetype cut = b.output.size();
    ASSERT_EQ(SyncTestServer::shared().admin(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                             u"WHERE usename = '%1' AND query LIKE 'LISTEN%'"_qs.arg(m_account.role)),
        QString());
    const qsizetype back = b.waitFor(u"push: registrazione riuscita"_qs, cut);
    ASSERT_GE(back, 0) << qPrintable(b.output);
    EXPECT_GE(b.waitFor(u"syncing"_qs, back), 0) << qPrintable(b.output);

    for (HostProcess &host : hosts) {
        host.send(u"quit"_qs);
        EXPECT_TRUE(host.process->waitForFinished(30'000));
        host.read();
    }
}
