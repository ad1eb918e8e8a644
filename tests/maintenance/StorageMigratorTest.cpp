#include "maintenance/StorageMigrator.h"

#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = StorageMigrator::Phase::Kind;

class StorageMigratorTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_source = home() + u"/Dropbox/Note"_qs;
        QDir().mkpath(m_source);
        Defaults::shared().set(u"recordingsFolder"_qs, m_source);
        m_destination = Storage::appSupportDirectory() + u"/Recordings"_qs;
    }

    // Runs a plan to its end; every phase it published, in order.
    QList<StorageMigrator::Phase> run(StorageMigrator &migrator, const StorageMigrator::Plan &plan)
    {
        QList<StorageMigrator::Phase> phases;
        QObject::connect(&migrator, &StorageMigrator::phaseChanged, &migrator, [&] {
            phases.append(migrator.phase());
        });
        bool done = false;
        auto await = [&]() -> QCoro::Task<> {
            QCoro::Task<> running = migrator.run(plan, m_store);
            co_await running;
            done = true;
        };
        QCoro::Task<> awaiting = await();
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return phases;
    }

    StorageMigrator::Plan plan() const
    {
        const std::optional<StorageMigrator::Plan> made = StorageMigrator::plan();
        EXPECT_TRUE(made.has_value());
        return made.value_or(StorageMigrator::Plan{});
    }

    QString m_source;
    QString m_destination;
    MeetingStore m_store;
};

} // namespace

TEST_F(StorageMigratorTest, PlansOnlyForAChosenFolderInsideASyncService)
{
    makeMeetingFolder(m_source, u"2026-03-01_09-00-00"_qs, {{u"notes.md"_qs, "12345"}});
    makeMeetingFolder(m_source, u"_Cestino"_qs, {{u"x.md"_qs, "1"}});
    writeFile(m_source + u"/.DS_Store"_qs, "ignored");
    const StorageMigrator::Plan made = plan();
    EXPECT_EQ(made.source, m_source);
    EXPECT_EQ(made.destination, m_destination);
    EXPECT_EQ(made.service, u"Dropbox"_qs);
    EXPECT_EQ(made.notes, 1);
    EXPECT_EQ(made.bytes, 6);

    Defaults::shared().set(u"recordingsFolder"_qs, QString(home() + u"/Note"_qs));
    EXPECT_FALSE(StorageMigrator::plan().has_value());
    Defaults::shared().remove(u"recordingsFolder"_qs);
    EXPECT_FALSE(StorageMigrator::plan().has_value());
}

TEST_F(StorageMigratorTest, CopiesVerifiesAndAdoptsTheDefaultRoot)
{
    for (const QString &id : {u"2026-03-01_09-00-00"_qs, u"2026-03-02_09-00-00"_qs, u"2026-03-03_09-00-00"_qs})
        makeMeetingFolder(m_source, id, {{u"meta.json"_qs, R"({"title":"x"})"}, {u"notes.md"_qs, "# x"}});
    writeFile(m_source + u"/.DS_Store"_qs, "ignored");
    // Leftovers of the default root are parked, not mixed in.
    QDir().mkpath(m_destination + u"/_Cestino"_qs);
    QDir().mkpath(m_destination + u"/_Taccuino"_qs);
    writeFile(m_destination + u"/_folders.json"_qs, "[]");

    StorageMigrator migrator;
    const QList<StorageMigrator::Phase> phases = run(migrator, plan());
    ASSERT_FALSE(phases.isEmpty());
    EXPECT_EQ(phases.first(), (StorageMigrator::Phase{.kind = Kind::copying, .done = 0, .total = 3}));
    EXPECT_EQ(phases.last(), (StorageMigrator::Phase{.kind = Kind::done, .notes = 3}));
    EXPECT_EQ(phases.last().text(), u"done(notes: 3)"_qs);
    EXPECT_TRUE(phases.contains(StorageMigrator::Phase{.kind = Kind::verifying}));
    EXPECT_EQ(Defaults::shared().string(u"migratedFromFolder"_qs), m_source);
    EXPECT_FALSE(Defaults::shared().contains(u"recordingsFolder"_qs));
    EXPECT_EQ(Storage::recordingsDirectory(), m_destination);
    EXPECT_EQ(m_store.meetings().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(m_destination + u"/.DS_Store"_qs));
    EXPECT_TRUE(QFileInfo::exists(m_source + u"/2026-03-01_09-00-00/notes.md"_qs)); // the source stays
    EXPECT_TRUE(QFileInfo::exists(Storage::appSupportDirectory() + u"/prima-della-migrazione/_folders.json"_qs));
}

TEST_F(StorageMigratorTest, RefusesOrRollsBackWithoutChangingTheSetting)
{
    makeMeetingFolder(m_source, u"2026-03-01_09-00-00"_qs, {{u"notes.md"_qs, "# x"}});
    {
        // An empty meeting folder in the default root counts as data.
        QDir().mkpath(m_destination + u"/2026-01-01_09-00-00"_qs);
        StorageMigrator migrator;
        const QList<StorageMigrator::Phase> phases = run(migrator, plan());
        ASSERT_EQ(phases.size(), 1);
        EXPECT_EQ(phases.first().kind, Kind::failed);
        EXPECT_EQ(phases.first().message,
            u"La cartella locale contiene già 1 registrazioni. Norvane non mescola due archivi da solo: non è stato "
            "cambiato niente."_qs);
        QDir(m_destination + u"/2026-01-01_09-00-00"_qs).removeRecursively();
    }
    {
        // A file where the default root should be: the first copy fails and nothing is left.
        QDir(m_destination).removeRecursively();
        writeFile(m_destination, "not a folder");
        StorageMigrator migrator;
        const QList<StorageMigrator::Phase> phases = run(migrator, plan());
        ASSERT_FALSE(phases.isEmpty());
        EXPECT_EQ(phases.last().kind, Kind::failed);
        EXPECT_TRUE(phases.last().message.startsWith(u"Copia non riuscita: "_qs))
            << phases.last().message.toStdString();
        EXPECT_EQ(Defaults::shared().string(u"recordingsFolder"_qs), m_source);
        QFile::remove(m_destination);
    }
    {
        // An evicted note that never arrives is named; nothing is copied.
        writeFile(m_source + u"/2026-03-01_09-00-00/.mynotes.md.icloud"_qs, "placeholder");
        StorageMigrator migrator(
            {.downloadTimeout = std::chrono::milliseconds(50), .downloadPoll = std::chrono::milliseconds(10)});
        const QList<StorageMigrator::Phase> phases = run(migrator, plan());
        ASSERT_EQ(phases.size(), 2);
        EXPECT_EQ(phases.first(), (StorageMigrator::Phase{.kind = Kind::downloading, .done = 0, .total = 1}));
        EXPECT_EQ(phases.last().message,
            u"«mynotes.md» non è ancora sceso da Dropbox. Aspetta che il download finisca (l'icona a nuvoletta deve "
            "sparire dal gestore dei file) e riprova: non è stato spostato niente."_qs);
        EXPECT_TRUE(StorageMigrator::contents(m_destination).isEmpty());
    }
    EXPECT_EQ((StorageMigrator::Phase{.kind = Kind::failed, .message = u"a \"b\"\n"_qs}).text(),
        u"failed(\"a \\\"b\\\"\\n\")"_qs);
}

TEST_F(StorageMigratorTest, AnEarlierParkingStaysAndTheNextGoesBesideIt)
{
    makeMeetingFolder(m_source, u"2026-03-01_09-00-00"_qs, {{u"notes.md"_qs, "# x"}});
    const QString parking = Storage::appSupportDirectory() + u"/prima-della-migrazione"_qs;
    writeFile(parking + u"/_folders.json"_qs, "[\"earlier\"]");
    writeFile(m_destination + u"/_folders.json"_qs, "[\"now\"]");

    StorageMigrator migrator;
    ASSERT_EQ(run(migrator, plan()).last().kind, Kind::done);
    EXPECT_EQ(readFile(parking + u"/_folders.json"_qs), "[\"earlier\"]");
    EXPECT_EQ(readFile(parking + u" 2/_folders.json"_qs), "[\"now\"]");

    writeFile(m_destination + u"/_Taccuino/a.md"_qs, "a");
    EXPECT_EQ(StorageMigrator::parkLeftovers(m_destination), parking + u" 3"_qs);
    EXPECT_TRUE(QFileInfo::exists(parking + u" 3/_Taccuino/a.md"_qs));
    EXPECT_FALSE(StorageMigrator::parkLeftovers(m_destination).has_value()); // nothing left to park
}

TEST_F(StorageMigratorTest, ARollbackRemovesOnlyWhatTheRunCopied)
{
    // "kept" could not be parked and was there before the run; the run made the meeting folder.
    makeMeetingFolder(m_destination, u"2026-03-01_09-00-00"_qs, {{u"notes.md"_qs, "# copy"}});
    writeFile(m_destination + u"/kept.md"_qs, "mine");
    const QString parked = Storage::appSupportDirectory() + u"/prima-della-migrazione"_qs;
    writeFile(parked + u"/_folders.json"_qs, "[]");

    StorageMigrator::rollback(m_destination, {u"2026-03-01_09-00-00"_qs}, parked);
    EXPECT_EQ(StorageMigrator::contents(m_destination),
        (QStringList{m_destination + u"/_folders.json"_qs, m_destination + u"/kept.md"_qs}));
    EXPECT_EQ(readFile(m_destination + u"/kept.md"_qs), "mine");
    EXPECT_FALSE(QFileInfo::exists(parked));
}

TEST_F(StorageMigratorTest, TheCopyKeepsTheTimesOfFilesAndFolders)
{
    const QString meeting = makeMeetingFolder(m_source,
        u"2025-11-01_09-00-00"_qs,
        {{u"notes.md"_qs, "# x"}, {u"attachments/slide.pdf"_qs, "pdf"}});
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Children first: a folder's time changes when an entry is added to it.
    const QList<std::pair<QString, qint64>> aged = {
        {meeting + u"/notes.md"_qs, now - 100 * 86400},
        {meeting + u"/attachments/slide.pdf"_qs, now - 95 * 86400},
        {meeting + u"/attachments"_qs, now - 93 * 86400},
        {meeting, now - 91 * 86400},
    };
    for (const auto &[path, seconds] : aged) {
        const struct timespec times[2] = {{seconds, 123456789}, {seconds, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
    }

    StorageMigrator migrator;
    ASSERT_EQ(run(migrator, plan()).last().kind, Kind::done);
    for (const auto &[path, seconds] : aged) {
        const QString copy = QString(path).replace(m_source, m_destination);
        SCOPED_TRACE(copy.toStdString());
        struct stat info {
        };
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, seconds);
        EXPECT_EQ(info.st_mtim.tv_nsec, 123456789);
    }
}
