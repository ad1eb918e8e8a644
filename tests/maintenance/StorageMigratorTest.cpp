#include "maintenance/StorageMigrator.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iostream>
#include <sys/mount.h>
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
        const QMetaObject::Connection listening
            = QObject::connect(&migrator, &StorageMigrator::phaseChanged, &migrator, [&] {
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
        QObject::disconnect(listening); // the shared migrator outlives this list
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

namespace {

// Every path below a folder with its size, links as links: what "nothing changed" compares.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.append(it.filePath().mid(folder.size()) + u' '
            + QString::number(it.fileInfo().isSymLink() ? -1 : it.fileInfo().size()));
    }
    out.sort();
    return out;
}

bool mountTmpfs(const QString &folder, qint64 bytes, bool readOnly)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    return ::mount("tmpfs",
               QFile::encodeName(folder).constData(),
               "tmpfs",
               MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0),
               options.constData())
        == 0;
}

struct Unmount {
    QStringList folders;
    ~Unmount()
    {
        for (const QString &folder : folders)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
};

} // namespace

// A destination that cannot take the copy is refused before anything moves, each in its own words.
TEST_F(StorageMigratorTest, EachUnfitDestinationIsRefusedInItsOwnWords)
{
    for (const QString &id : {u"2026-03-01_09-00-00"_qs, u"2026-03-02_09-00-00"_qs})
        makeMeetingFolder(m_source,
            id,
            {{u"meta.json"_qs, R"({"title":"x"})"}, {u"notes.md"_qs, QByteArray(100 << 10, 'n')}});
    Unmount unmount;
    const bool canMount = mountTmpfs(tempPath(u"ro"_qs), 1 << 20, true) && (unmount.folders << tempPath(u"ro"_qs), true)
        && mountTmpfs(tempPath(u"small"_qs), 64 << 10, false) && (unmount.folders << tempPath(u"small"_qs), true);
    QDir().mkpath(tempPath(u"elsewhere"_qs));
    QFile::link(tempPath(u"elsewhere"_qs), tempPath(u"linked"_qs));
    writeFile(tempPath(u"afile"_qs), "not a folder");
    struct Case {
        const char *name;
        QString source;
        QString destination;
        const char *words;
        bool needsMount = false;
    };
    const QList<Case> cases = {
        {"inside the source",
            m_source,
            m_source + u"/2026-03-01_09-00-00/Recordings"_qs,
            "sta dentro la cartella da copiare"},
        {"the source itself", m_source, m_source, "sta dentro la cartella da copiare"},
        {"the source inside it", m_source, home() + u"/Dropbox"_qs, "sta già dentro la cartella di Norvane"},
        {"a file", m_source, tempPath(u"afile"_qs), "c'è un file"},
        {"a link", m_source, tempPath(u"linked"_qs), "è un collegamento"},
        {"read-only", m_source, tempPath(u"ro/Recordings"_qs), "di sola lettura", true},
        {"too small", m_source, tempPath(u"small/Recordings"_qs), "restano", true},
    };
    const QStringList sourceBefore = snapshot(home());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsMount && !canMount) {
            std::cout << "skipped \"" << c.name << "\": no tmpfs can be mounted here (CI runs as root)\n";
            continue;
        }
        const QStringList around = snapshot(tempPath(QString()));
        StorageMigrator migrator;
        const QList<StorageMigrator::Phase> phases
            = run(migrator, {.source = c.source, .destination = c.destination, .service = u"Dropbox"_qs, .notes = 2});
        ASSERT_EQ(phases.size(), 1);
        EXPECT_EQ(phases.last().kind, Kind::failed);
        EXPECT_TRUE(phases.last().message.contains(QString::fromUtf8(c.words))) << phases.last().message.toStdString();
        EXPECT_TRUE(phases.last().message.contains(u"non è stato cambiato niente"_qs, Qt::CaseInsensitive));
        EXPECT_EQ(snapshot(tempPath(QString())), around);
        EXPECT_EQ(Defaults::shared().string(u"recordingsFolder"_qs), m_source);
    }
    EXPECT_EQ(snapshot(home()), sourceBefore);
}

// The run in a child process that stops, for good, at one point: after its second copied item,
// or with its copy proved and not yet adopted. The parent kills it there.
TEST(StorageMigratorChild, DISABLED_RunsUntilKilled)
{
    const QString marker = qEnvironmentVariable("NORVANE_MIGRATION_MARKER");
    if (marker.isEmpty())
        GTEST_SKIP() << "run by StorageMigratorTest.AMigrationKilledMidwayIsUndoneOrFinishedAndARetryRecognisesItsOwn";
    const auto stop = [marker] {
        QFile file(marker);
        (void)file.open(QIODevice::WriteOnly);
        file.close();
        for (;;)
            QThread::sleep(1);
    };
    StorageMigrator::Options options;
    if (qEnvironmentVariable("NORVANE_MIGRATION_STOP") == u"adopt"_qs)
        options.beforeAdopt = stop;
    else
        options.afterCopy = [stop](int copied) {
            if (copied == 2)
                stop();
        };
    StorageMigrator migrator(options);
    MeetingStore store;
    const StorageMigrator::Plan plan{.source = qEnvironmentVariable("NORVANE_MIGRATION_SOURCE"),
        .destination = qEnvironmentVariable("NORVANE_MIGRATION_DESTINATION"),
        .service = u"Dropbox"_qs,
        .notes = 4};
    QCoro::waitFor(migrator.run(plan, store));
    FAIL() << "the run ended: " << migrator.phase().text().toStdString();
}

// Killed mid-copy or before adopting, a migration is undone or finished at the next start, and
// a retry without that start takes its own leftovers for what they are.
TEST_F(StorageMigratorTest, AMigrationKilledMidwayIsUndoneOrFinishedAndARetryRecognisesItsOwn)
{
    for (const QString &id :
        {u"2026-03-01_09-00-00"_qs, u"2026-03-02_09-00-00"_qs, u"2026-03-03_09-00-00"_qs, u"2026-03-04_09-00-00"_qs})
        makeMeetingFolder(m_source, id, {{u"meta.json"_qs, R"({"title":"x"})"}, {u"notes.md"_qs, "# x"}});
    const QString support = Storage::appSupportDirectory();
    const QString journal = support + u"/migrazione-in-corso.json"_qs;
    const struct {
        const char *stop;
        bool retry; // a run again in place of the next start
        StorageMigrator::Recovery recovery;
    } cases[] = {
        {"copy", false, StorageMigrator::Recovery::rolledBack},
        {"copy", true, StorageMigrator::Recovery::none},
        {"adopt", false, StorageMigrator::Recovery::finished},
    };
    const QStringList sourceBefore = snapshot(m_source);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stop) + (c.retry ? ", retried" : ", restarted"));
        Defaults::shared().set(u"recordingsFolder"_qs, m_source);
        Defaults::shared().remove(u"migratedFromFolder"_qs);
        QDir(m_destination).removeRecursively();
        for (const QString &entry : QDir(support).entryList({u"prima-della-migrazione*"_qs}, QDir::Dirs))
            QDir(support + u'/' + entry).removeRecursively();
        writeFile(m_destination + u"/_folders.json"_qs, "[\"mine\"]");
        QDir().mkpath(m_destination + u"/_Cestino"_qs);
        const QStringList destinationBefore = snapshot(m_destination);

        const QString marker = tempPath(u"stopped"_qs);
        QFile::remove(marker);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"NORVANE_MIGRATION_MARKER"_qs, marker);
        env.insert(u"NORVANE_MIGRATION_STOP"_qs, QString::fromLatin1(c.stop));
        env.insert(u"NORVANE_MIGRATION_SOURCE"_qs, m_source);
        env.insert(u"NORVANE_MIGRATION_DESTINATION"_qs, m_destination);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            {u"--gtest_also_run_disabled_tests"_qs,
                u"--gtest_filter=StorageMigratorChild.DISABLED_RunsUntilKilled"_qs});
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marker) || child.state() == QProcess::NotRunning; },
            std::chrono::seconds(60)));
        ASSERT_TRUE(QFileInfo::exists(marker)) << child.readAllStandardOutput().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_TRUE(QFileInfo::exists(journal));

        StorageMigrator &shared = StorageMigrator::shared();
        shared.setPhase(StorageMigrator::Phase::idle());
        if (c.retry) {
            const QList<StorageMigrator::Phase> phases = run(shared, plan());
            ASSERT_FALSE(phases.isEmpty());
            EXPECT_EQ(phases.last(), (StorageMigrator::Phase{.kind = Kind::done, .notes = 4}))
                << phases.last().text().toStdString();
        } else {
            EXPECT_EQ(StorageMigrator::recoverInterrupted(), c.recovery);
        }
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_EQ(snapshot(m_source), sourceBefore);
        if (c.recovery == StorageMigrator::Recovery::rolledBack) {
            // As before the run: the leftovers back, no copy, no parking, the setting unchanged.
            EXPECT_EQ(snapshot(m_destination), destinationBefore);
            EXPECT_TRUE(QDir(support).entryList({u"prima-della-migrazione*"_qs}, QDir::Dirs).isEmpty());
            EXPECT_EQ(Defaults::shared().string(u"recordingsFolder"_qs), m_source);
            EXPECT_EQ(shared.phase().kind, Kind::failed); // the sheet says so when it next opens
            EXPECT_TRUE(shared.phase().message.contains(u"annullata"_qs));
            // And the move then goes through.
            ASSERT_EQ(run(shared, plan()).last(), (StorageMigrator::Phase{.kind = Kind::done, .notes = 4}));
        } else if (c.recovery == StorageMigrator::Recovery::finished) {
            EXPECT_EQ(shared.phase(), (StorageMigrator::Phase{.kind = Kind::done, .notes = 4}));
        }
        EXPECT_FALSE(Defaults::shared().contains(u"recordingsFolder"_qs));
        EXPECT_EQ(Defaults::shared().string(u"migratedFromFolder"_qs), m_source);
        EXPECT_EQ(Storage::recordingsDirectory(), m_destination);
        EXPECT_EQ(StorageMigrator::realRecordings(m_destination).size(), 4);
        m_store.reload();
        EXPECT_EQ(m_store.meetings().size(), 4);
        EXPECT_EQ(readFile(QDir(support).entryList({u"prima-della-migrazione*"_qs}, QDir::Dirs).isEmpty()
                          ? QString()
                          : support + u"/prima-della-migrazione/_folders.json"_qs),
            QByteArray("[\"mine\"]"));
    }
    StorageMigrator::shared().setPhase(StorageMigrator::Phase::idle());
}

// A journal is read at start like any outside file. One that names folders no run of this
// computer makes (another destination, a parking place elsewhere, a default root that is a link)
// is refused with a log line and set aside: the files it names stay where they are. One that
// names the run's own places is still undone.
TEST_F(StorageMigratorTest, APlantedJournalNamingAnotherFolderTouchesNothing)
{
    const QString support = Storage::appSupportDirectory();
    const QString journal = support + u"/migrazione-in-corso.json"_qs;
    const QString outside = tempPath(u"outside"_qs);
    const auto journalFor = [](const QString &destination, const QString &parked) -> QByteArray {
        QByteArray text
            = R"({"source":"/nowhere","state":"copying","pid":1,"notes":1,"made":["keep.txt","Progetti","a.md"],)";
        text += "\"destination\":\"" + destination.toUtf8() + "\"";
        if (!parked.isEmpty())
            text += ",\"parked\":\"" + parked.toUtf8() + "\"";
        return text + "}";
    };
    const struct {
        const char *name;
        QByteArray journal;
        bool linkedRoot = false;
    } cases[] = {
        {"another destination", journalFor(outside, {})},
        {"a path that leaves the default root", journalFor(m_destination + u"/../Progetti"_qs, {})},
        {"a parking place elsewhere", journalFor(m_destination, outside)},
        {"a parking place beside it, named otherwise", journalFor(m_destination, support + u"/Progetti"_qs)},
        {"a default root that is a link", journalFor(m_destination, {}), true},
    };
    QStringList log;
    Log::setSinkForTests([&](Log::Area, const QString &line) { log.append(line); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(outside).removeRecursively();
        QDir(m_destination).removeRecursively();
        QFile::remove(m_destination);
        writeFile(outside + u"/keep.txt"_qs, "mine");
        makeMeetingFolder(outside + u"/Progetti"_qs, u"2026-03-01_09-00-00"_qs, {{u"notes.md"_qs, "# x"}});
        writeFile(support + u"/Progetti/a.md"_qs, "a");
        if (c.linkedRoot)
            ASSERT_TRUE(QFile::link(outside, m_destination));
        else
            writeFile(m_destination + u"/keep.txt"_qs, "also mine");
        const QStringList outsideBefore = snapshot(outside);
        const QStringList supportBefore = snapshot(support + u"/Progetti"_qs);
        writeFile(journal, c.journal);
        log.clear();

        EXPECT_EQ(StorageMigrator::recoverInterrupted(), StorageMigrator::Recovery::refused);
        EXPECT_EQ(snapshot(outside), outsideBefore);
        EXPECT_EQ(snapshot(support + u"/Progetti"_qs), supportBefore);
        if (!c.linkedRoot) {
            EXPECT_EQ(readFile(m_destination + u"/keep.txt"_qs), "also mine");
        }
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_EQ(log.filter(u"diario della migrazione rifiutato"_qs).size(), 1) << log.join(u'\n').toStdString();
        for (const QString &aside : QDir(support).entryList({u"migrazione-in-corso.json.damaged-*"_qs}))
            QFile::remove(support + u'/' + aside);
    }
    QFile::remove(m_destination);

    // The run's own places: what it made goes, the parked leftovers come back.
    const QString parked = support + u"/prima-della-migrazione 2"_qs;
    writeFile(parked + u"/_folders.json"_qs, "[\"mine\"]");
    writeFile(m_destination + u"/keep.txt"_qs, "copied");
    writeFile(journal, journalFor(m_destination, parked));
    EXPECT_EQ(StorageMigrator::recoverInterrupted(), StorageMigrator::Recovery::rolledBack);
    EXPECT_EQ(StorageMigrator::contents(m_destination), QStringList{m_destination + u"/_folders.json"_qs});
    EXPECT_FALSE(QFileInfo::exists(parked));
    Log::setSinkForTests({});
    StorageMigrator::shared().setPhase(StorageMigrator::Phase::idle());
}
