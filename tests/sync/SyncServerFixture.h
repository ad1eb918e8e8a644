#pragma once

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/cloud/CloudEngine.h"
#include "Core/sync/cloud/Keyring.h"
#include "platform/crypto/Crypto.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Another computer of the same account, reduced to what puts records on the server: it saves
// them exactly as they are given, files included.
class Elsewhere final : public CloudEngineDelegate
{
public:
    Elsewhere(const SyncTestServer::Account &account, const QByteArray &rootKey)
        : m_database(PgCloudDatabase::Settings{.options = SyncTestServer::shared().options(account),
            .password = account.password,
            .device = QStringLiteral("altrove")})
        , m_engine(CloudEngine::make({.database = &m_database, .delegate = this, .keyring = Keyring(1, rootKey)}))
    {
    }

    // True when the server confirmed every record.
    bool send(const QList<SyncRecord> &records)
    {
        QList<PendingRecordZoneChange> changes;
        for (const SyncRecord &record : records) {
            m_records.insert(record.name(), record);
            changes.append(PendingRecordZoneChange::save(record.id()));
        }
        m_engine->state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
        m_engine->state().add(changes);
        const auto sent = QCoro::waitFor(m_engine->sendChanges());
        return sent.has_value() && m_engine->state().pendingRecordZoneChanges().isEmpty();
    }

    QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &event, CloudEngine &) override
    {
        // Refused saves keep the server's tag, so that the next send of the record goes over it.
        for (const FailedRecordSave &failure : event.failedRecordSaves) {
            if (failure.error.serverRecord)
                m_records[failure.record.name()].system() = failure.error.serverRecord->system();
        }
        for (const SyncRecord &saved : event.savedRecords)
            m_records[saved.name()].system() = saved.system();
        co_return {};
    }
    QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &,
        CloudEngine &engine) override
    {
        auto provider = [this](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> {
            const auto it = m_records.constFind(id.name);
            co_return it == m_records.constEnd() ? std::nullopt : std::optional<SyncRecord>(*it);
        };
        co_return co_await engine.makeBatch(engine.state().pendingRecordZoneChanges(), provider);
    }

private:
    PgCloudDatabase m_database;
    std::shared_ptr<CloudEngine> m_engine;
    QHash<QString, SyncRecord> m_records;
};

// This computer against the real test server: a fresh account, a marked storage root with its
// store, the engine over a database of the test's choice, and the sync log.
class SyncServerTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SyncTestServer &server = SyncTestServer::shared();
        NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
        m_account = server.newAccount();
        m_rootKey = Keyring::newRootKey();
        Log::setSinkForTests([this](Log::Area area, const QString &line) {
            if (area != Log::Area::sync)
                return;
            m_log.append(line);
            if (m_onLine)
                m_onLine(line);
        });
        m_root = Storage::recordingsDirectory();
        writeFile(m_root + QStringLiteral("/.norvane-prova-sync"), {});
        Defaults::shared().set(QStringLiteral("syncEnabled"), true);
        m_store = std::make_unique<MeetingStore>();
        m_database = database();
    }
    void TearDown() override
    {
        m_engine.reset();
        m_store.reset();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // A connection of this account; through `port` (a proxy) when given.
    std::unique_ptr<PgCloudDatabase> database(int port = 0) const
    {
        QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
        if (port > 0)
            options.insert(QStringLiteral("port"), QString::number(port));
        return std::make_unique<PgCloudDatabase>(PgCloudDatabase::Settings{.options = options,
            .password = m_account.password,
            .device = QStringLiteral("questo")});
    }
    // A new engine object over the store, as at a launch; not started.
    SyncEngine &launch(CloudDatabase *over = nullptr)
    {
        m_engine.reset();
        m_engine = std::make_unique<SyncEngine>(Defaults::shared(), m_clock, &m_timers);
        m_engine->setBackend(over ? over : m_database.get(),
            [this] { return std::optional<Keyring>(Keyring(1, m_rootKey)); });
        m_engine->setStore(m_store.get());
        return *m_engine;
    }
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    // Started, with passes run only when the test asks: the watchers, the poll and the server's
    // notices would start passes of their own.
    static void startQuietly(SyncEngine &engine)
    {
        run(engine.start());
        engine.stopWatching();
    }
    QStringList takeLog() { return std::exchange(m_log, {}); }
    static qsizetype count(const QStringList &lines, const QString &start)
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
    }
    // Administrator SQL with "%1" standing for this account's id.
    QString admin(const QString &sql) const
    {
        return SyncTestServer::shared().admin(
            sql.arg(QStringLiteral("(SELECT id FROM norvane.accounts WHERE role = '%1')").arg(m_account.role)));
    }
    // A file another computer sends, kept where its record points.
    SyncAsset file(const QByteArray &bytes)
    {
        const QString path = tempPath(QStringLiteral("elsewhere/%1").arg(++m_files));
        writeFile(path, bytes);
        return SyncAsset{.path = path};
    }

    SyncTestServer::Account m_account;
    QByteArray m_rootKey;
    QString m_root;
    ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC)};
    ManualTimers m_timers{m_clock};
    std::unique_ptr<MeetingStore> m_store;
    std::unique_ptr<PgCloudDatabase> m_database;
    std::unique_ptr<SyncEngine> m_engine;
    QStringList m_log;
    // Called with every sync line as it is written: a test looks at the disk at that moment.
    std::function<void(const QString &)> m_onLine;
    int m_files = 0;
};
