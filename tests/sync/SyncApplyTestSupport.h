#pragma once

#include "Core/base/Defaults.h"
#include "Core/store/MetaFile.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncIndexFile.h"
#include "tests/sync/SyncRecordFixture.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>

#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A storage root, its store and an engine that applies records to it (no server: nothing is sent).
class SyncApplyTest : public SyncRecordTest
{
protected:
    void SetUp() override
    {
        SyncRecordTest::SetUp();
        m_engine = std::make_unique<SyncEngine>(Defaults::shared(), m_clock);
        m_engine->setStore(&store());
    }
    void TearDown() override
    {
        m_engine.reset();
        for (const QString &mount : std::as_const(m_mounts))
            ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
        SyncRecordTest::TearDown();
    }

    SyncEngine &engine() { return *m_engine; }

    // A "Meeting" record as another computer sends it, last changed at `modified`.
    static SyncRecord meetingRecord(const QString &id,
        const QString &notes,
        const QDateTime &modified = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC))
    {
        SyncRecord record(SyncRecordType::meeting, id);
        record.setString(QStringLiteral("notes"), notes);
        record.setString(QStringLiteral("mynotes"), QString());
        record.setInt(QStringLiteral("trashed"), 0);
        record.setInt(QStringLiteral("taccuino"), 0);
        record.system().tag = QStringLiteral("7");
        record.system().modified = modified;
        return record;
    }
    // A downloaded file, as the engine hands assets to the appliers.
    SyncAsset download(const QByteArray &bytes)
    {
        const QString path = tempPath(QStringLiteral("downloads/%1").arg(++m_downloads));
        writeFile(path, bytes);
        return SyncAsset{.path = path, .sha256 = {}};
    }
    static void setMTime(const QString &path, const QDateTime &when)
    {
        const qint64 ms = when.toMSecsSinceEpoch();
        const timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000}, {ms / 1000, (ms % 1000) * 1'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    static QString text(const QString &path) { return QString::fromUtf8(readFile(path)); }

    // A tmpfs of `bytes` at a fresh folder of the test, unmounted at the end; none unless root.
    std::optional<QString> smallTmpfs(qint64 bytes)
    {
        if (::geteuid() != 0)
            return std::nullopt;
        const QString mount = tempPath(QStringLiteral("mnt%1").arg(m_mounts.size()));
        QDir().mkpath(mount);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, options.constData()) != 0)
            return std::nullopt;
        m_mounts.append(mount);
        return mount;
    }
    // Fills the file system of `folder` until a write fails; the filler is returned.
    static QString fill(const QString &folder)
    {
        const QString filler = folder + QStringLiteral("/.filler");
        QFile file(filler);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size() && file.flush()) { }
        file.close();
        return filler;
    }

private:
    std::unique_ptr<SyncEngine> m_engine;
    QStringList m_mounts;
    int m_downloads = 0;
};
