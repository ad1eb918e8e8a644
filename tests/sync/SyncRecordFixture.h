/*
 * Puts a meeting store and a records component over the recordings folder of the test environment,
 * with a manual clock set to a fixed time. SetUp sends the log through a sink that keeps only the
 * lines of the sync area. takeLog() hands those lines over and empties the list, so each call
 * returns what was logged since the one before.
 */
#pragma once

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncRecords.h"
#include "tests/support/TestEnv.h"

#include <QStringList>

#include <memory>

// A storage root of hand-written meeting folders, a store over it, the records component and
// the sync log lines.
class SyncRecordTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_root = Storage::recordingsDirectory();
        Log::setSinkForTests([this](Log::Area area, const QString &line) {
            if (area == Log::Area::sync)
                m_log.append(line);
        });
        m_store = std::make_unique<MeetingStore>();
        m_records = std::make_unique<SyncRecords>(*m_store, Defaults::shared(), m_clock);
    }
    void TearDown() override
    {
        // The records component was built on *m_store, so it goes before the store.
        m_records.reset();
        m_store.reset();
        // The sink captured this fixture, so it is replaced before the fixture and its list are
        // gone.
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    QString root() const { return m_root; }
    QString meeting(const QString &id, const QMap<QString, QByteArray> &files = {}) const
    {
        return makeMeetingFolder(m_root, id, files);
    }
    MeetingStore &store() { return *m_store; }
    SyncRecords &records() { return *m_records; }
    QStringList takeLog() { return std::exchange(m_log, {}); }
    void reload() { m_store->reload(); }
    // The record the builders give for a name; fails the test when there is none.
    SyncRecord built(const QString &name)
    {
        std::optional<SyncRecord> record = m_records->record(name);
        EXPECT_TRUE(record) << qPrintable(name);
        // A missing record has already failed the test above. The empty one lets the caller run on
        // without reading an empty optional.
        return record.value_or(SyncRecord());
    }

    ManualClock m_clock{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)};

private:
    QString m_root;
    QStringList m_log;
    std::unique_ptr<MeetingStore> m_store;
    std::unique_ptr<SyncRecords> m_records;
};
