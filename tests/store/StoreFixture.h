#pragma once

#include "Core/base/DateText.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QJsonDocument>

// A store over a fresh storage root, dates in Italian.
class StoreTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        m_root = Storage::recordingsDirectory();
    }
    void TearDown() override
    {
        DateText::setLocaleForTests(QString());
        NorvaneTest::TearDown();
    }

    QString root() const { return m_root; }
    QString folder(const QString &id) const { return m_root + QLatin1Char('/') + id; }

    QString meeting(const QString &id, const QMap<QString, QByteArray> &files = {}) const
    {
        return makeMeetingFolder(m_root, id, files);
    }
    static QByteArray metaBytes(const QString &folder) { return readFile(folder + QStringLiteral("/meta.json")); }
    static bool hasMeta(const QString &folder) { return QFileInfo::exists(folder + QStringLiteral("/meta.json")); }

    // Until what the store queued on its write thread is written, and the library read again
    // after it (a rename's, a deletion's).
    static bool settled(MeetingStore &store)
    {
        return waitUntil(
            [&] {
                store.waitForWrites();
                return !store.isWriting() && !store.isProjectWorkRunning() && !store.isReloadingInBackground();
            },
            std::chrono::seconds(60));
    }

    const Meeting *find(const MeetingStore &store, const QString &id) const
    {
        for (const Meeting &m : store.meetings())
            if (m.id == id)
                return &m;
        return nullptr;
    }

private:
    QString m_root;
};
