/*
 * Runs file reading, UTF-8 decoding, whole-file replacement, batch writing and tree removal on
 * real files in temporary folders. The file tests prepare a state on disk, call FileIO, then
 * compare both what it returned and the bytes left behind. Two tests fork: one child meets a
 * file-size limit, the other is killed while it rewrites, and the parent waits for the child to
 * end before it reads the file. version and isWholeVersion serve the second of these as a pair,
 * one building bytes that the other can rebuild from their first line. The path component checks
 * at the end touch no files.
 */
#include "Core/base/FileIO.h"
#include "Core/base/PathComponent.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileIOTest : public NorvaneTest
{
};

TEST_F(FileIOTest, ReadTellsMissingFromUnreadable)
{
    const QString ok = tempPath(QStringLiteral("ok.txt"));
    const QString bad = tempPath(QStringLiteral("bad.txt"));
    const QString folder = tempPath(QStringLiteral("folder"));
    // The two bytes c3 a9 are one é, so eight bytes on disk must come back as seven characters.
    writeFile(ok, "perch\xc3\xa9\n");
    writeFile(bad, "caf\xe9"); // Latin-1, not UTF-8
    QDir().mkpath(folder);

    struct Case {
        QString path;
        FileIO::ReadStatus status;
        QString text;
    } const cases[] = {
        {ok, FileIO::ReadStatus::ok, QStringLiteral("perché\n")},
        {bad, FileIO::ReadStatus::unreadable, {}},
        {folder, FileIO::ReadStatus::unreadable, {}},
        {tempPath(QStringLiteral("none.txt")), FileIO::ReadStatus::missing, {}},
    };
    // Each path is read twice, because textOrNone folds missing and unreadable into one empty
    // answer while readText keeps them apart. In both failing cases the text must stay empty, with
    // no partly decoded content.
    for (const Case &c : cases) {
        const FileIO::TextRead read = FileIO::readText(c.path);
        EXPECT_EQ(read.status, c.status) << c.path.toStdString();
        EXPECT_EQ(read.text, c.text) << c.path.toStdString();
        EXPECT_EQ(FileIO::textOrNone(c.path).has_value(), c.status == FileIO::ReadStatus::ok);
    }
}

TEST_F(FileIOTest, StrictDecodingRejectsMalformedSequences)
{
    // In order: a lead byte with nothing after it, an overlong form of the slash, an encoded
    // surrogate (U+D800), a byte that UTF-8 never uses, and a stray continuation byte after good
    // text. The last one shows that a good start does not save the rest.
    const QByteArray invalid[] = {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xff", "ok\x80"};
    for (const QByteArray &bytes : invalid)
        EXPECT_FALSE(FileIO::decodeUtf8(bytes).has_value()) << bytes.toHex().constData();
    // A four-byte sequence lies beyond the 16-bit range and becomes a surrogate pair in the
    // QString, so this covers the longest valid form.
    EXPECT_EQ(FileIO::decodeUtf8("\xf0\x9f\x91\x8d"), QStringLiteral("👍"));
    // Empty input is a success holding an empty string. A decoder that returned no value here
    // would make an empty file look unreadable.
    EXPECT_EQ(FileIO::decodeUtf8(QByteArray()), QString());
}

TEST_F(FileIOTest, WriteReplacesWholeFile)
{
    const QString path = tempPath(QStringLiteral("note.md"));
    ASSERT_TRUE(FileIO::writeText(path, QStringLiteral("a long first version\n")));
    // The second text is shorter on purpose: 6 bytes after 21. Writing over the old bytes without
    // cutting the file would leave 15 of them at the end.
    ASSERT_TRUE(FileIO::writeText(path, QStringLiteral("città")));
    EXPECT_EQ(readFile(path), QByteArray("citt\xc3\xa0"));
}

TEST_F(FileIOTest, FailedWriteKeepsOldFileAndReportsIt)
{
    // As root permission bits stop nothing, so each failure is made another way.
    const QString blocker = tempPath(QStringLiteral("blocker"));
    writeFile(blocker, "a file where a folder should be");
    // A regular file stands where a folder is needed, so the path cannot be resolved whoever runs
    // the test. The other path fails because its parent folders do not exist, which also shows
    // that writeData does not create them.
    const QString underFile = blocker + QStringLiteral("/meta.json");
    const QString noParent = tempPath(QStringLiteral("missing/folder/meta.json"));
    for (const QString &path : {underFile, noParent}) {
        const auto written = FileIO::writeData(path, "{}");
        EXPECT_FALSE(written.has_value()) << path.toStdString();
        // error() may only be called when there is no value, hence the guard after a check that
        // does not stop the test.
        if (!written) {
            EXPECT_FALSE(written.error().isEmpty());
        }
    }
    EXPECT_EQ(readFile(blocker), QByteArray("a file where a folder should be"));
    EXPECT_FALSE(QFile::exists(noParent));

    // No room: a file-size limit in a child process.
    const QString path = tempPath(QStringLiteral("limited.txt"));
    writeFile(path, "old content");
    // The limit applies to the whole process, so it is set in a child; in the parent it would also
    // hit the tests that follow. The signal for passing the limit kills a process by default, so
    // the child ignores it and the write returns an error instead.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 65536 bytes against a limit of 4096, so the write cannot finish. The child leaves
        // through _exit, which skips the exit handlers and buffered output it inherited from the
        // test runner. Code 3 stands for a reported failure, 0 for a write that claimed success.
        const auto result = FileIO::writeData(path, QByteArray(64 * 1024, 'x'));
        ::_exit(result ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit code to read, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the write past the limit must be reported";
    EXPECT_EQ(readFile(path), QByteArray("old content"));
}

// A batch writes every file it may, each whole and with its mode, and leaves alone the one
// changed since its bytes were made, a link, and a path it cannot write: each told apart.
TEST_F(FileIOTest, ABatchWritesEachFileItMayAndTellsWhichNot)
{
    const QString kept = tempPath(QStringLiteral("kept.md"));
    const QString created = tempPath(QStringLiteral("created.md"));
    const QString changed = tempPath(QStringLiteral("changed.md"));
    const QString outside = tempPath(QStringLiteral("outside.md"));
    const QString link = tempPath(QStringLiteral("link.md"));
    const QString unwritable = tempPath(QStringLiteral("blocker/under.md"));
    writeFile(kept, "old");
    // Owner-only access differs from the usual mode of a new file, so a replacement that forgot to
    // carry the mode over would show below.
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
    writeFile(changed, "old");
    writeFile(outside, "outside");
    ASSERT_TRUE(QFile::link(outside, link));
    writeFile(tempPath(QStringLiteral("blocker")), "a file where a folder should be");
    // Keeps the modification time that goes with the old bytes; the rewrite on the next line makes
    // it stale.
    const FileIO::DataRead before = FileIO::readData(changed);
    writeFile(changed, "written by someone else"); // after its bytes below were made
    // The first entry is the access time, left as it is; the second is the modification time,
    // filled in from the clock and moved ahead.
    struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &later[1]), 0);
    later[1].tv_sec += 5; // a clock of coarse grain would give it the same time
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(changed).constData(), later, 0), 0);

    // The third field is the modification time the new bytes were based on, or nullopt when none
    // is claimed. The link and the blocked path carry nullopt, so their refusal cannot come from a
    // stale time. Changing the mode of kept.md did not alter its modification time.
    const QList<FileIO::Write> writes = {
        {kept, "new kept", FileIO::readData(kept).mtimeNs},
        {created, "new file", std::nullopt},
        {changed, "stale bytes", before.mtimeNs},
        {link, "through the link", std::nullopt},
        {unwritable, "nowhere", std::nullopt},
    };
    const QList<std::expected<void, QString>> results = FileIO::writeTogether(writes);
    ASSERT_EQ(results.size(), writes.size());
    // Results are matched to writes by position. A refusal in the third place must not stop the
    // entries around it from getting their own answer.
    const bool expected[] = {true, true, false, false, false};
    for (qsizetype i = 0; i < writes.size(); ++i)
        EXPECT_EQ(results.at(i).has_value(), expected[i]) << writes.at(i).path.toStdString();
    EXPECT_EQ(readFile(kept), QByteArray("new kept"));
    // Qt reports the owner bits a second time as the current user's, so mode 0600 reads back as
    // four flags.
    EXPECT_EQ(QFile::permissions(kept), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(readFile(created), QByteArray("new file"));
    EXPECT_EQ(readFile(changed), QByteArray("written by someone else"));
    EXPECT_EQ(readFile(outside), QByteArray("outside"));
    // Together with the unchanged target this rules out both ways to go wrong: writing through the
    // link, and replacing the link with a regular file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(QFileInfo(kept).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(u".new-"_qs),
        QStringList());
}

// One version of the file: its number on the first line, then that number repeated
// on every line, so a mix of two versions or a cut file is seen at once.
QByteArray version(int n)
{
    // The length changes with the number, from 50 to 449 repeated lines, so leftovers of a longer
    // version show up too. Version 0 has 50 lines, version 100001 has 51.
    const int lines = 50 + n % 400;
    QByteArray text = QByteArray::number(n) + '\n';
    // Padding gives each line the same width: 7 becomes eleven dots and a 7.
    const QByteArray line = QByteArray::number(n).rightJustified(12, '.') + '\n';
    for (int i = 0; i < lines; ++i)
        text += line;
    // The closing line exposes a file cut exactly after a repeated line.
    return text + "end\n";
}

bool isWholeVersion(const QByteArray &bytes)
{
    // Gives -1 for a file with no line break, an empty one included, and 0 for an empty first
    // line. Neither holds a number, so both are rejected.
    const int firstBreak = bytes.indexOf('\n');
    if (firstBreak <= 0)
        return false;
    bool ok = false;
    const int n = bytes.left(firstBreak).toInt(&ok);
    // The whole text is rebuilt from the number and compared byte for byte, so no separate check
    // of length or ending is needed.
    return ok && bytes == version(n);
}

TEST_F(FileIOTest, KilledWriterLeavesOneWholeVersion)
{
    const QString path = tempPath(QStringLiteral("stream.md"));
    // A whole version must exist before the first round.
    ASSERT_TRUE(FileIO::writeData(path, version(0)));
    // A fixed seed gives the same series of delays on every run.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 30; ++round) {
        // The writer reports its first finished rewrite, so the kill falls among its later
        // rewrites even on a loaded machine, never before it has written anything.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // The child never leaves this loop by itself; only the kill ends it. Each round
            // numbers from its own base, so round 2 writes 200001, 200002 and on, and the parent
            // can tell its versions from those of earlier rounds.
            for (int n = 1;; ++n) {
                if (FileIO::writeData(path, version(n + round * 100000)) && ready[1] >= 0) {
                    (void)!::write(ready[1], "w", 1);
                    ::close(ready[1]);
                    // Marks the pipe as used, so later rewrites send nothing and do not touch a
                    // closed descriptor.
                    ready[1] = -1;
                }
            }
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        // Waits at most ten seconds. The answer is only stored here and asserted after the child
        // is killed and reaped, since a failed assertion returns at once and would leave the child
        // writing.
        const bool wrote = ::poll(&wait, 1, 10'000) == 1;
        ::close(ready[0]);
        ::usleep(random.bounded(20000));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Once the child is reaped nothing writes to the file any more, so the read below sees a
        // settled state.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(wrote) << "round " << round << ": the writer finished no rewrite";
        const QByteArray bytes = readFile(path);
        ASSERT_TRUE(isWholeVersion(bytes)) << "round " << round << ": " << bytes.left(40).constData();
        // Past the version the round started from: one of this writer's own.
        EXPECT_GT(bytes.left(bytes.indexOf('\n')).toInt(), round * 100000) << "round " << round;
    }
}

TEST_F(FileIOTest, RemoveTreeDoesNotFollowSymbolicLinks)
{
    const QString outside = tempPath(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    const QString tree = tempPath(QStringLiteral("tree"));
    writeFile(tree + QStringLiteral("/a/b.txt"), "b");
    // One link leads to a folder and one to a file, since a removal could go wrong by descending
    // into the first or by deleting the target of either.
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/a/link")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), tree + QStringLiteral("/file-link")));

    // The call takes a base folder and a path relative to it, so the tree is split into its parent
    // and its name.
    EXPECT_TRUE(FileIO::removeTreeUnder(QFileInfo(tree).absolutePath(), QFileInfo(tree).fileName()));
    EXPECT_FALSE(FileIO::exists(tree));
    EXPECT_EQ(readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

TEST(PathComponentTest, AcceptsOnlyOneComponent)
{
    // Three dots are an ordinary name; only one or two have a special meaning in a path. The
    // embedded null is refused because system calls stop at it and would see just "a".
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("2025-01-02_10-00-00"), true},
        {QStringLiteral("Progetto Città"), true},
        {QStringLiteral(".hidden"), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathComponent::isValid(c.name), c.valid) << c.name.toStdString();
}

} // namespace
