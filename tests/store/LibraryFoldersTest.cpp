/*
 * Checks how the library's special folders are made, how meeting folders are moved with and
 * without something in the way, and how a free timestamp name is picked. The tests build folders
 * under the recordings directory or a temporary path, call LibraryFolders, then read the disk
 * back, so a result is judged by the files as well as by the return value.
 */
#include "Core/store/LibraryFolders.h"
#include "Core/files/Storage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace {

class LibraryFoldersTest : public NorvaneTest
{
protected:
    // Hidden and system entries count too, so a leftover with a dot name or a dangling link would
    // also show.
    static QStringList entries(const QString &dir)
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

TEST_F(LibraryFoldersTest, StoreFoldersAreCreatedOnEveryRead)
{
    const QString root = Storage::recordingsDirectory();
    EXPECT_EQ(LibraryFolders::trashDir(), root + u"/_Cestino");
    EXPECT_TRUE(QFileInfo(root + u"/_Cestino").isDir());
    // Taken away between two calls: the second must create the folder again, not merely return a
    // path it worked out earlier.
    QDir(root + u"/_Cestino").removeRecursively();
    EXPECT_EQ(LibraryFolders::trashDir(), root + u"/_Cestino");
    EXPECT_TRUE(QFileInfo(root + u"/_Cestino").isDir());
    EXPECT_EQ(LibraryFolders::taccuinoDir(), root + u"/_Taccuino");
    EXPECT_TRUE(QFileInfo(root + u"/_Taccuino").isDir());
}

TEST_F(LibraryFoldersTest, MoveWithoutReplacingRefusesEvenAnEmptyFolder)
{
    const QString root = tempPath(u"lib"_qs);
    const QString from = makeMeetingFolder(root, u"m1"_qs, {{u"notes.md"_qs, "# A"}});
    // An empty folder is the telling case, because a plain POSIX rename of a directory silently
    // replaces an empty one.
    QDir().mkpath(root + u"/taken");
    EXPECT_FALSE(LibraryFolders::moveNoReplace(from, root + u"/taken"));
    EXPECT_EQ(readFile(from + u"/notes.md"), QByteArray("# A"));
    EXPECT_TRUE(entries(root + u"/taken").isEmpty());

    EXPECT_TRUE(LibraryFolders::moveNoReplace(from, root + u"/free"));
    EXPECT_EQ(readFile(root + u"/free/notes.md"), QByteArray("# A"));
    EXPECT_FALSE(QFileInfo::exists(from));
}

TEST_F(LibraryFoldersTest, ReplacingDeletesTheOlderCopyOnlyAfterTheMove)
{
    const QString root = tempPath(u"lib"_qs);
    const QString trash = tempPath(u"trash"_qs);
    const QString outside = tempPath(u"outside"_qs);
    writeFile(outside + u"/precious.txt", "keep me");
    makeMeetingFolder(trash, u"m1"_qs, {{u"notes.md"_qs, "older"}});
    // A recursive delete that followed this link would empty the folder outside.
    ASSERT_TRUE(QFile::link(outside, trash + u"/m1/link"));
    const QString from = makeMeetingFolder(root, u"m1"_qs, {{u"notes.md"_qs, "newer"}});

    ASSERT_TRUE(LibraryFolders::moveReplacing(from, trash + u"/m1"));
    EXPECT_EQ(readFile(trash + u"/m1/notes.md"), QByteArray("newer"));
    EXPECT_EQ(entries(trash), QStringList{u"m1"_qs}); // nothing left aside
    // Deleting the older copy removed the link, not what it points at.
    EXPECT_EQ(readFile(outside + u"/precious.txt"), QByteArray("keep me"));
}

TEST_F(LibraryFoldersTest, FailedReplacingMovePutsTheOlderCopyBack)
{
    const QString trash = tempPath(u"trash"_qs);
    makeMeetingFolder(trash, u"m1"_qs, {{u"notes.md"_qs, "older"}});

    // The source does not exist, so the move fails with an older copy already at the target.
    EXPECT_FALSE(LibraryFolders::moveReplacing(tempPath(u"lib/missing"_qs), trash + u"/m1"));
    EXPECT_EQ(readFile(trash + u"/m1/notes.md"), QByteArray("older"));
    EXPECT_EQ(entries(trash), QStringList{u"m1"_qs});

    // A folder cannot move into itself: the move fails after the copy in the way went aside.
    const QString inner = trash + u"/m1/sub";
    makeMeetingFolder(inner, u"m1"_qs, {{u"notes.md"_qs, "in the way"}});
    EXPECT_FALSE(LibraryFolders::moveReplacing(trash + u"/m1", inner + u"/m1"));
    EXPECT_EQ(readFile(inner + u"/m1/notes.md"), QByteArray("in the way"));
    EXPECT_EQ(entries(inner), QStringList{u"m1"_qs});
    EXPECT_EQ(readFile(trash + u"/m1/notes.md"), QByteArray("older"));
}

TEST_F(LibraryFoldersTest, FreeMeetingNameSkipsSecondsTakenAnywhereInTheLibrary)
{
    QDateTime time(QDate(2025, 3, 3), QTime(10, 0, 0));
    QDir().mkpath(Storage::recordingsDirectory() + u"/2025-03-03_10-00-00");
    writeFile(*LibraryFolders::trashDir() + u"/2025-03-03_10-00-01", "a file takes the name too");
    QDir().mkpath(*LibraryFolders::taccuinoDir() + u"/2025-03-03_10-00-02");
    // Second 00 is taken in the library, 01 in the trash and 02 in the notebook folder, so 03 is
    // the first free one. The argument is moved forward along with the name, which keeps the two
    // in step.
    EXPECT_EQ(LibraryFolders::freeMeetingName(time), u"2025-03-03_10-00-03");
    EXPECT_EQ(time, QDateTime(QDate(2025, 3, 3), QTime(10, 0, 3)));
}

} // namespace
