#include "Core/files/FolderWatcher.h"

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

class FolderWatcherTest : public NorvaneTest
{
protected:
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
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }

    // Nothing more arrives within a few quiet periods.
    bool staysAt(int count, std::chrono::milliseconds wait = 600ms)
    {
        return !waitUntil([&] { return reports != count; }, wait);
    }

    QString root;
    QString meeting;
    int reports = 0;
    bool onMainThread = true;
};

TEST_F(FolderWatcherTest, foldsABurstIntoOneReport)
{
    writeFile(meeting + QStringLiteral("/before.txt"), "never reported");
    auto watcher = makeWatcher();
    watcher->start(root);
    EXPECT_TRUE(staysAt(0, 300ms));

    for (int i = 0; i < 10; ++i)
        writeFile(meeting + QStringLiteral("/f%1.txt").arg(i), "x");
    // in-place change of a file that existed before the watch
    QFile note(meeting + QStringLiteral("/notes.md"));
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write(" e altro");
    note.close();
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(staysAt(1));

    // a change after the quiet time is a report of its own
    writeFile(root + QStringLiteral("/_folders.json"), "{}");
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
    EXPECT_TRUE(staysAt(2));
    EXPECT_TRUE(onMainThread);
}

TEST_F(FolderWatcherTest, manyEventsStillGiveOneReport)
{
    auto watcher = makeWatcher(300ms);
    watcher->start(root);
    for (int i = 0; i < 2'000; ++i)
        writeFile(meeting + QStringLiteral("/n%1").arg(i), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(staysAt(1, 900ms));
}

TEST_F(FolderWatcherTest, watchesFoldersMadeAfterTheStart)
{
    auto watcher = makeWatcher();
    watcher->start(root);
    const QString later = root + QStringLiteral("/2025-03-04_09-00-00");
    QDir().mkpath(later);
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(watcher->watchedPaths().contains(later));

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
    EXPECT_FALSE(watcher->watchedPaths().contains(root));
    EXPECT_TRUE(watcher->watchedPaths().contains(other));

    writeFile(meeting + QStringLiteral("/ignored.txt"), "x");
    EXPECT_TRUE(staysAt(0));
    writeFile(other + QStringLiteral("/seen.txt"), "x");
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));

    // a folder that cannot be watched leaves it silent
    watcher->start(tempPath(QStringLiteral("missing")));
    EXPECT_TRUE(watcher->watchedPaths().isEmpty());
    writeFile(other + QStringLiteral("/again.txt"), "x");
    EXPECT_TRUE(staysAt(1));
}

TEST_F(FolderWatcherTest, releasingDropsAPendingReport)
{
    bool signalled = false;
    {
        auto watcher = makeWatcher(200ms);
        QObject::connect(watcher.get(), &FolderWatcher::changed, [&] { signalled = true; });
        watcher->start(root);
        writeFile(meeting + QStringLiteral("/late.txt"), "x");
        // let the event reach the watcher's thread, but not the quiet time pass
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(staysAt(0));
    EXPECT_FALSE(signalled);
}

} // namespace
