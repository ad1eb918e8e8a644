#include "Core/store/LibraryWatcher.h"

#include "Core/base/FileIO.h"
#include "tests/store/StoreFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class LibraryWatcherTest : public StoreTest
{
protected:
    // The watcher over a library of two meetings, its watches in place.
    void SetUp() override
    {
        StoreTest::SetUp();
        meeting(QStringLiteral("2026-03-02_09-00-00"), {{QStringLiteral("notes.md"), "# Budget\n"}});
        meeting(QStringLiteral("2026-03-03_09-00-00"), {{QStringLiteral("notes.md"), "# Fornitori\n"}});
        store.reload();
        watcher = std::make_unique<LibraryWatcher>(store, 100ms);
        watcher->start();
        ASSERT_TRUE(
            waitUntil([&] { return watcher->watchedPaths().contains(folder(QStringLiteral("2026-03-03_09-00-00"))); }));
    }
    void TearDown() override
    {
        watcher.reset();
        StoreTest::TearDown();
    }

    QStringList titles() const
    {
        QStringList out;
        for (const Meeting &m : store.meetings())
            out.append(m.title);
        return out;
    }

    MeetingStore store;
    std::unique_ptr<LibraryWatcher> watcher;
};

} // namespace

// What a file manager, an editor or a script does in the storage root reaches the library
// without a change of page: each change below is followed by the store's reload.
TEST_F(LibraryWatcherTest, FoldersAndNotesChangedBesideTheApplicationReachTheLibrary)
{
    struct ChangeCase {
        const char *name;
        std::function<void()> change;
        QStringList titles;
    };
    const QList<ChangeCase> cases = {
        {"a meeting folder copied in",
            [&] {
                meeting(QStringLiteral("2026-03-04_09-00-00"), {{QStringLiteral("notes.md"), "# Cliente Nord\n"}});
            },
            {QStringLiteral("Cliente Nord"), QStringLiteral("Fornitori"), QStringLiteral("Budget")}},
        {"a note edited in place",
            [&] {
                writeFile(folder(QStringLiteral("2026-03-03_09-00-00")) + QStringLiteral("/notes.md"),
                    "# Fornitori nuovi\n");
            },
            {QStringLiteral("Cliente Nord"), QStringLiteral("Fornitori nuovi"), QStringLiteral("Budget")}},
        {"a note saved through a rename",
            [&] {
                const QString dir = folder(QStringLiteral("2026-03-02_09-00-00"));
                writeFile(dir + QStringLiteral("/notes.md.tmp"), "# Budget Q2\n");
                QFile::remove(dir + QStringLiteral("/notes.md"));
                QFile::rename(dir + QStringLiteral("/notes.md.tmp"), dir + QStringLiteral("/notes.md"));
            },
            {QStringLiteral("Cliente Nord"), QStringLiteral("Fornitori nuovi"), QStringLiteral("Budget Q2")}},
        {"a meeting folder removed",
            [&] { ASSERT_TRUE(QDir(folder(QStringLiteral("2026-03-04_09-00-00"))).removeRecursively()); },
            {QStringLiteral("Fornitori nuovi"), QStringLiteral("Budget Q2")}},
    };
    for (const ChangeCase &test : cases) {
        SCOPED_TRACE(test.name);
        int reloaded = 0;
        const QMetaObject::Connection counting
            = QObject::connect(watcher.get(), &LibraryWatcher::reloaded, [&] { ++reloaded; });
        test.change();
        ASSERT_TRUE(waitUntil([&] { return titles() == test.titles; })) << titles().join(u',').toStdString();
        EXPECT_GE(reloaded, 1);
        QObject::disconnect(counting);
    }
}

// The meeting page's own saves are announced: a report of them asks for no reload, while the
// same folder changed by someone else does.
TEST_F(LibraryWatcherTest, TheApplicationsOwnSavesAskForNoReload)
{
    const QString dir = folder(QStringLiteral("2026-03-02_09-00-00"));
    // A reload well after the library was made: nothing is new to it.
    ASSERT_TRUE(waitUntil([&] { return FileStamp::fileSystemNow() > FileStamp::of(dir).mtimeNs + 50'000'000; }));
    store.reload();
    EXPECT_FALSE(watcher->reloadsFor({dir}));

    ASSERT_TRUE(FileIO::writeText(dir + QStringLiteral("/mynotes.md"), QStringLiteral("miei appunti\n")));
    LibraryWatcher::ownWrite(dir + QStringLiteral("/mynotes.md"));
    EXPECT_FALSE(watcher->reloadsFor({dir}));

    writeFile(dir + QStringLiteral("/notes.md"), "# Budget riscritto altrove\n");
    EXPECT_TRUE(watcher->reloadsFor({dir}));
    // The root's own entries, the trash, the notebook and deeper folders are read again.
    for (const QString &other :
        QStringList{root(), root() + QStringLiteral("/_Cestino"), dir + QStringLiteral("/attachments")})
        EXPECT_TRUE(watcher->reloadsFor({other})) << other.toStdString();
    // After the reload the old writes are old news.
    const qint64 written = FileStamp::of(dir + QStringLiteral("/notes.md")).mtimeNs;
    ASSERT_TRUE(waitUntil([&] { return FileStamp::fileSystemNow() > written + 50'000'000; }));
    store.reload();
    EXPECT_FALSE(watcher->reloadsFor({dir}));
}
