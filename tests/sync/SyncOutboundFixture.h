#pragma once

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/cloud/Keyring.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/sync/FaultyDatabase.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// One computer over the real server for a fresh account: the engine over a real store in the
// test's own storage root, with the sync log kept.
class OutboundTest : public NorvaneTest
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
        m_database = std::make_unique<PgCloudDatabase>(PgCloudDatabase::Settings{.options = server.options(m_account),
            .password = m_account.password,
            .device = QStringLiteral("questo")});
        m_faulty = std::make_unique<FaultyDatabase>(*m_database);
        Defaults::shared().set(QStringLiteral("syncEnabled"), true);
        writeFile(root() + QStringLiteral("/.norvane-prova-sync"), {});
    }
    void TearDown() override
    {
        m_engine.reset();
        m_store.reset();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // A new engine and store, as at a launch; started unless told otherwise.
    SyncEngine &launch(bool started = true)
    {
        m_engine.reset();
        m_store = std::make_unique<MeetingStore>();
        m_store->reload();
        m_engine = std::make_unique<SyncEngine>(Defaults::shared(), m_clock, &m_timers);
        m_engine->setBackend(m_faulty.get(), [this] { return std::optional<Keyring>(Keyring(1, m_root)); });
        m_engine->setStore(m_store.get());
        if (started) {
            run(m_engine->start());
            EXPECT_TRUE(m_engine->engine());
            // Passes run here when a test asks for them; the engine's own triggers are tried
            // on their own.
            m_engine->stopWatching();
        }
        return *m_engine;
    }

    static QString root() { return Storage::recordingsDirectory(); }
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    QStringList takeLog() { return std::exchange(m_log, {}); }
    static qsizetype count(const QStringList &lines, const QString &start)
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
    }

    // The pending changes as "save NAME" and "delete NAME", in queue order.
    QStringList queued() const
    {
        QStringList out;
        for (const PendingRecordZoneChange &change : m_engine->engine()->state().pendingRecordZoneChanges())
            out.append((change.kind == PendingRecordZoneChange::Kind::saveRecord ? QStringLiteral("save ")
                                                                                 : QStringLiteral("delete "))
                + change.id.name);
        return out;
    }
    void clearQueue()
    {
        CloudState &state = m_engine->engine()->state();
        const QList<PendingRecordZoneChange> all = state.pendingRecordZoneChanges();
        state.remove(all);
    }
    // Clears the queue, runs one scan and gives what it queued.
    QStringList scanned()
    {
        clearQueue();
        run(m_engine->scanLocalChanges());
        return queued();
    }

    // A meeting folder with its notes, in the root or in one of its folders ("_Cestino/…").
    void meeting(const QString &where, const QString &notes = QStringLiteral("# Riunione\n"))
    {
        writeFile(root() + QLatin1Char('/') + where + QStringLiteral("/notes.md"), notes.toUtf8());
    }
    // As after the server confirmed a save of the record built from the library now.
    void confirm(const QString &name)
    {
        m_store->reload();
        std::optional<SyncRecord> record = m_engine->records()->record(name);
        ASSERT_TRUE(record) << qPrintable(name);
        record->system().tag = QStringLiteral("1");
        m_engine->records()->recordShadow(*record);
    }
    QString admin(const QString &sql) const
    {
        return SyncTestServer::shared().admin(
            sql.arg(QStringLiteral("(SELECT id FROM norvane.accounts WHERE role = '%1')").arg(m_account.role)));
    }

    SyncTestServer::Account m_account;
    QByteArray m_root;
    ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC)};
    ManualTimers m_timers{m_clock};
    std::unique_ptr<PgCloudDatabase> m_database;
    std::unique_ptr<FaultyDatabase> m_faulty;
    std::unique_ptr<MeetingStore> m_store;
    std::unique_ptr<SyncEngine> m_engine;
    QStringList m_log;
};
