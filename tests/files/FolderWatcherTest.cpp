/*
 * Drives a debounced watch on a folder tree in two ways: through FolderWatcher, whose callback has
 * to run on the main thread, and through FolderWatcherWorker, used directly on the test's own
 * thread. Both feed the same counter: files change under a watched root, waitUntil waits for the
 * expected count, and staysAt then shows that no further report follows. Timing carries the tests,
 * since changes closer together than the debounce belong to one report and a wait in between
 * starts the next.
 */
#include "Core/files/FolderWatcher.h"

#include "Core/files/FolderWatcherWorker.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class FolderWatcherTest : public NorvaneTest
{
protected:
    // One meeting folder with a notes.md exists before a watch starts, so tests can tell a change
    // to an old file from the making of a new one.
    void SetUp() override
    {
        NorvaneTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        meeting
            = makeMeetingFolder(root, QStringLiteral("2025-03-03_10-00-00"), {{QStringLiteral("notes.md"), "nota"}});
    }

    std::unique_ptr<FolderWatcher> makeWatcher(std::chrono::milliseconds debounce = 150ms)
    {
        return std::make_unique<FolderWatcher>(debounce, [this] {
            ++reports;
            // The result is and-ed into the flag, so a single call on another thread leaves it
            // false for the rest of the test.
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }

    // Nothing more arrives within a few quiet periods.
    bool staysAt(int count, std::chrono::milliseconds wait = 600ms)
    {
        // waitUntil returns true as soon as the count differs, so the negation holds only after
        // the full wait has passed without a change. A passing check therefore costs the whole
        // wait.
        return !waitUntil([&] { return reports != count; }, wait);
    }

    QString root;
    QString meeting;
    int reports = 0;
    bool onMainThread = true;
};

TEST_F(FolderWatcherTest, foldsABurstIntoOneReport)
{
    // Written before the start. A watcher that reported what it finds at startup would break the
    // zero below, which is held for 300 ms, twice the debounce.
    writeFile(meeting + QStringLiteral("/before.txt"), "never reported");
    auto watcher = makeWatcher();
    watcher->start(root);
    EXPECT_TRUE(staysAt(0, 300ms));

    for (int i = 0; i < 10; ++i)
        writeFile(meeting + QStringLiteral("/f%1.txt").arg(i), "x");
    // in-place change of a file that existed before the watch
    QFile note(meeting + QStringLiteral("/notes.md"));
    // Append opens the existing file, so no name is added to the folder. The watch has to notice a
    // write inside a file, not just new entries.
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write(" e altro");
    note.close();
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    // Reaching 1 is not enough: a burst split into two reports would also pass through 1 on its
    // way to 2.
    EXPECT_TRUE(staysAt(1));

    // a change after the quiet time is a report of its own
    writeFile(root + QStringLiteral("/_folders.json"), "{}");
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
    EXPECT_TRUE(staysAt(2));
    EXPECT_TRUE(onMainThread);
}

TEST_F(FolderWatcherTest, manyEventsStillGiveOneReport)
{
    // Twice the default quiet time, so that a short stall while 2,000 files are written is less
    // likely to split the burst in two.
    auto watcher = makeWatcher(300ms);
    watcher->start(root);
    for (int i = 0; i < 2'000; ++i)
        writeFile(meeting + QStringLiteral("/n%1").arg(i), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(staysAt(1, 900ms));
}

TEST_F(FolderWatcherTest, anOverflowOfEventsGivesOneReport)
{
    bool ok = false;
    const int queueSize = readFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events")).trimmed().toInt(&ok);
    // The kernel's limit sets how long the loop below runs, so a missing, unreadable or very large
    // value skips the test.
    if (!ok || queueSize <= 0 || queueSize > 200'000)
        GTEST_SKIP() << "no inotify queue size to overflow";
    // The worker runs on this thread: nothing reads the events while they pile up past the queue.
    FolderWatcherWorker worker(150ms);
    QObject::connect(&worker, &FolderWatcherWorker::settled, [this] { ++reports; });
    worker.watch(root);
    // inotify merges an event with an identical one just before it in the queue. Creating and
    // deleting the same name in turn keeps neighbours different, so they pile up instead of
    // merging.
    const QByteArray churn = QFile::encodeName(meeting + QStringLiteral("/churn"));
    // With a limit of 16,384 this makes 8,292 turns and 16,584 events, 200 more than the queue
    // holds.
    for (int i = 0; i < queueSize / 2 + 100; ++i) { // two events each: created, deleted
        const int fd = ::open(churn.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::unlink(churn.constData()), 0);
    }
    // Only now does this thread get back to its event loop, so the worker meets the whole backlog
    // and the overflow at once and still has to fold them into one report.
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(staysAt(1));

    // and the watches still work
    writeFile(meeting + QStringLiteral("/dopo.txt"), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
}

TEST_F(FolderWatcherTest, watchesEveryMeetingFolderOfALibraryLargerThanTheBudget)
{
    // The root, 41 meeting folders and their 41 attachment folders for a budget of 50 folders.
    const QMap<QString, QByteArray> files{{QStringLiteral("meta.json"), "{}"},
        {QStringLiteral("notes.md"), "nota"},
        {QStringLiteral("attachments/a.pdf"), "pdf"}};
    // The number is padded to two digits, so day 1 gives 2025-04-01_10-00-00. With the fixture's
    // own folder this makes 41 meeting folders.
    for (int day = 1; day <= 40; ++day)
        makeMeetingFolder(root, QStringLiteral("2025-04-%1_10-00-00").arg(day, 2, 10, QLatin1Char('0')), files);
    // The fixture's folder has only notes.md, so it gets its attachment folder here. That makes 1
    // + 41 + 41 = 83 folders competing for 50 watches.
    QDir().mkpath(meeting + QStringLiteral("/attachments"));
    FolderWatcherWorker worker(150ms, 50);
    QObject::connect(&worker, &FolderWatcherWorker::settled, [this] { ++reports; });
    worker.watch(root);

    QStringList watched = worker.watchedPaths();
    // The root and 41 meeting folders take 42 places, which leaves 8 for attachment folders.
    // Meeting folders have to come first, or some of them would miss out.
    EXPECT_EQ(watched.size(), 50);
    EXPECT_EQ(watched.value(0), root);
    // entryList sorts by name by default, so last() below is 2025-04-40_10-00-00, a folder that a
    // budget spent in listing order could miss.
    const QStringList meetings = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : meetings)
        EXPECT_TRUE(watched.contains(root + QLatin1Char('/') + name)) << name.toStdString();
    // A file written in place in any meeting folder is seen by the folder's own watch.
    const QString last = root + QLatin1Char('/') + meetings.last();
    QFile note(last + QStringLiteral("/notes.md"));
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write(" e altro");
    note.close();
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));

    // A meeting folder made later gets its watch too, within the budget: an attachment folder's
    // watch makes room for it.
    const QString later = makeMeetingFolder(root, QStringLiteral("2025-05-01_10-00-00"), files);
    // The new folder, its subfolder and its three files arrive within one quiet time, so they
    // count as one report.
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
    watched = worker.watchedPaths();
    EXPECT_TRUE(watched.contains(later));
    // The total must not grow: with 42 meeting folders and the root, 7 places remain for
    // attachment folders instead of 8.
    EXPECT_EQ(watched.size(), 50);
    writeFile(later + QStringLiteral("/altro.txt"), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 3; }));
}

TEST_F(FolderWatcherTest, aFolderMovedIsWatchedWhereItIsNow)
{
    // Watches reach two levels below the root. The attachments folder is at level two here, but at
    // level three once its meeting folder sits inside _Cestino.
    QDir().mkpath(meeting + QStringLiteral("/attachments"));
    QDir().mkpath(root + QStringLiteral("/_Cestino"));
    auto watcher = makeWatcher();
    watcher->start(root);
    const QString trashed = root + QStringLiteral("/_Cestino/2025-03-03_10-00-00");
    // An inotify watch follows the folder itself and not its path. After a rename the old watch
    // would still deliver events, but under a path that no longer exists, so the paths have to be
    // brought up to date.
    ASSERT_TRUE(QDir().rename(meeting, trashed));
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    const QStringList watched = watcher->watchedPaths();
    EXPECT_TRUE(watched.contains(trashed));
    EXPECT_FALSE(watched.contains(meeting));
    EXPECT_FALSE(watched.contains(meeting + QStringLiteral("/attachments")));
    EXPECT_FALSE(watched.contains(trashed + QStringLiteral("/attachments"))) << "below the depth watched";

    // A write inside the moved folder proves that the new path has a live watch and is not just
    // listed.
    QFile note(trashed + QStringLiteral("/notes.md"));
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write("!");
    note.close();
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));

    // Back where it was, with its subfolder.
    ASSERT_TRUE(QDir().rename(trashed, meeting));
    ASSERT_TRUE(waitUntil([&] { return reports == 3; }));
    // Back at level two, the subfolder has to be watched again although its watch was dropped by
    // the first move.
    EXPECT_TRUE(watcher->watchedPaths().contains(meeting + QStringLiteral("/attachments")));
    EXPECT_FALSE(watcher->watchedPaths().contains(trashed));
}

// The folders reported and watched are named as on disk, whatever their names hold and however
// the root was given.
TEST_F(FolderWatcherTest, namesFoldersAsTheyAreOnDisk)
{
    // The names mix accents, a symbol and an emoji with a skin tone modifier, which takes several
    // UTF-16 units, so a lossy conversion to or from the file system's bytes would show in the
    // comparisons.
    const QString base = tempPath(QStringLiteral("radice è ✓"));
    const QString named = base + QStringLiteral("/2025-03-03 Riunione perché 👍🏽");
    QDir().mkpath(named + QStringLiteral("/allegati ü"));
    FolderWatcherWorker worker(150ms);
    QStringList reported;
    QObject::connect(&worker, &FolderWatcherWorker::settledIn, [&](const QStringList &folders) {
        reported = folders;
        ++reports;
    });
    // The root is given with a trailing "/./", yet the watched paths and the reports must start
    // with the plain base path.
    worker.watch(base + QStringLiteral("/./"));
    EXPECT_EQ(worker.watchedPaths(), QStringList({base, named, named + QStringLiteral("/allegati ü")}));

    writeFile(named + QStringLiteral("/allegati ü/a.txt"), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    // A report names the folder that holds the changed file, neither the file nor the root.
    EXPECT_EQ(reported, QStringList({named + QStringLiteral("/allegati ü")}));

    const QString later = base + QStringLiteral("/2025-03-04 Ça va");
    QDir().mkpath(later);
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
    // Making a folder is a change in its parent, so base is reported and the new folder is not.
    // The write into it below is then reported under its own name.
    EXPECT_EQ(reported, QStringList({base}));
    EXPECT_TRUE(worker.watchedPaths().contains(later));
    writeFile(later + QStringLiteral("/notes.md"), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 3; }));
    EXPECT_EQ(reported, QStringList({later}));
}

TEST_F(FolderWatcherTest, watchesFoldersMadeAfterTheStart)
{
    auto watcher = makeWatcher();
    watcher->start(root);
    const QString later = root + QStringLiteral("/2025-03-04_09-00-00");
    QDir().mkpath(later);
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(watcher->watchedPaths().contains(later));

    // inotify does not look into subfolders, so this report can only come from a watch on the new
    // folder, not from the one on the root.
    writeFile(later + QStringLiteral("/notes.md"), "nuova");
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
    QFile note(later + QStringLiteral("/notes.md"));
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write("!");
    note.close();
    ASSERT_TRUE(waitUntil([&] { return reports == 3; }));
}

TEST_F(FolderWatcherTest, aSecondStartReplacesTheFirst)
{
    const QString other = tempPath(QStringLiteral("other"));
    QDir().mkpath(other);
    auto watcher = makeWatcher();
    watcher->start(root);
    watcher->start(other);
    // Read with no wait in between, so the switch must be complete by the time start returns and
    // watchedPaths is asked.
    EXPECT_FALSE(watcher->watchedPaths().contains(root));
    EXPECT_TRUE(watcher->watchedPaths().contains(other));

    // The meeting folder lies under the first root, so a watch left over from the first start
    // would raise the count here.
    writeFile(meeting + QStringLiteral("/ignored.txt"), "x");
    EXPECT_TRUE(staysAt(0));
    writeFile(other + QStringLiteral("/seen.txt"), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));

    // a folder that cannot be watched leaves it silent
    watcher->start(tempPath(QStringLiteral("missing")));
    // The failed start also lets go of the folder watched before, which is why the write to it
    // below adds no report.
    EXPECT_TRUE(watcher->watchedPaths().isEmpty());
    writeFile(other + QStringLiteral("/again.txt"), "x");
    EXPECT_TRUE(staysAt(1));
}

TEST_F(FolderWatcherTest, releasingDropsAPendingReport)
{
    // Declared outside the inner block so that it outlives the watcher whose signal writes to it.
    bool signalled = false;
    {
        auto watcher = makeWatcher(200ms);
        QObject::connect(watcher.get(), &FolderWatcher::changed, [&] { signalled = true; });
        watcher->start(root);
        writeFile(meeting + QStringLiteral("/late.txt"), "x");
        // let the event reach the watcher's thread, but not the quiet time pass
        QCoreApplication::processEvents();
    }
    // The block has destroyed the watcher while its 200 ms were still running. Waiting 600 ms
    // gives a leftover timer or queued call ample time to show up, through the callback or the
    // signal.
    EXPECT_TRUE(staysAt(0));
    EXPECT_FALSE(signalled);
}

} // namespace
