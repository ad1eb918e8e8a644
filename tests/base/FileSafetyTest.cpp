/*
 * Checks that reads, writes and removals do not reach beyond the folder they are given, nor hang
 * on special files. The fixture builds an outside folder, records its contents with snapshot, and
 * compares them again after each test, so a test need not check that folder itself. Tests plant
 * links to it, FIFOs and oversized files, then look at the status FileIO returns. Log lines are
 * collected through a sink that lives as long as the test, and Watchdog bounds the calls that
 * could block.
 */
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything below a folder, path to bytes (links by their target), to compare before and after.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // A sorted map from path to content, so two snapshots compare equal only if no entry was
    // added, removed or changed.
    QMap<QString, QByteArray> files;
    // Hidden and System bring in dot files, special files and broken links, which a plain listing
    // leaves out. The iterator is not told to follow links, so it lists a linked folder without
    // walking into it.
    QDirIterator it(folder,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Must come before the folder test, because isDir follows links and would record a link to
        // a folder as "dir".
        if (info.isSymLink())
            files.insert(path, "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            files.insert(path, "dir");
        else {
            QFile file(path);
            // A file that cannot be opened gets a fixed text, so a loss of read access between two
            // snapshots also counts as a change.
            files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
        }
    }
    return files;
}

// A FIFO read would block for ever: the alarm turns a hang into a failed test.
class Watchdog
{
public:
    // The alarm signal ends the whole process unless handled. A process has one alarm, so a second
    // Watchdog would replace the time of the first.
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    // Cancels the alarm on every way out of the scope, including the early return of a failed
    // ASSERT; otherwise it would go off in a later test.
    ~Watchdog() { ::alarm(0); }
};

class FileSafetyTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so the outside folder is built and
        // compared within the base fixture's span.
        NorvaneTest::SetUp();
        m_outside = tempPath(QStringLiteral("outside"));
        writeFile(m_outside + QStringLiteral("/secret.txt"), "root:x:0:0\n");
        writeFile(m_outside + QStringLiteral("/sub/keep.md"), "keep me\n");
        // Taken after both files are written and before the test body runs, as this is the state
        // that TearDown expects.
        m_before = snapshot(m_outside);
        // The sink holds a pointer to this fixture, so TearDown must remove it before the object
        // goes away.
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_log.append(line); });
    }
    void TearDown() override
    {
        Log::setSinkForTests({});
        EXPECT_EQ(snapshot(m_outside), m_before) << "something outside the folder changed";
        NorvaneTest::TearDown();
    }

    QString m_outside;
    QMap<QString, QByteArray> m_before;
    // The logged lines in order, without their area.
    QStringList m_log;
};

TEST_F(FileSafetyTest, SpecialFilesReadAsUnreadableWithoutBlocking)
{
    const QString dir = tempPath(QStringLiteral("lib"));
    QDir().mkpath(dir);
    const QString link = dir + QStringLiteral("/link.md");
    const QString fifo = dir + QStringLiteral("/fifo.md");
    const QString zero = dir + QStringLiteral("/zero.md");
    const QString folder = dir + QStringLiteral("/folder.md");
    // The target is a readable regular file, so a refusal here is due to the link alone.
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/secret.txt"), link));
    // With no writer at the other end, a plain open for reading would wait for one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Reading this device never reaches an end, so a read to the end of the file would not return.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    QDir().mkpath(folder);

    // Covers the whole loop with twenty seconds, not each path.
    const Watchdog watchdog(20);
    for (const QString &path : {link, fifo, zero, folder}) {
        const FileIO::DataRead read = FileIO::readData(path);
        EXPECT_EQ(read.status, FileIO::ReadStatus::unreadable) << path.toStdString();
        // A refused read must hand back no bytes, so a caller that ignores the status gets
        // nothing.
        EXPECT_TRUE(read.data.isEmpty()) << path.toStdString();
        EXPECT_FALSE(FileIO::textOrNone(path).has_value()) << path.toStdString();
    }
}

TEST_F(FileSafetyTest, ReadsStopAtTheCapWithOneLogLine)
{
    const QString atCap = tempPath(QStringLiteral("at-cap.json"));
    const QString overCap = tempPath(QStringLiteral("over-cap.json"));
    // Sparse files: the size is what counts, not the blocks.
    for (const auto &[path, size] : {std::pair{atCap, FileIO::jsonLimit}, std::pair{overCap, FileIO::jsonLimit + 1}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }

    // The cap is inclusive: a file of exactly jsonLimit bytes is read whole, and one byte more
    // makes it unreadable.
    const FileIO::DataRead whole = FileIO::readData(atCap, FileIO::jsonLimit);
    EXPECT_TRUE(whole.ok());
    EXPECT_EQ(whole.data.size(), FileIO::jsonLimit);

    EXPECT_EQ(FileIO::readData(overCap, FileIO::jsonLimit).status, FileIO::ReadStatus::unreadable);
    // The same read again: the refusal must repeat, but the log line must not.
    EXPECT_EQ(FileIO::readData(overCap, FileIO::jsonLimit).status, FileIO::ReadStatus::unreadable);
    // Counts only the lines that name this file, so other log output does not matter.
    const QStringList naming = m_log.filter(overCap);
    EXPECT_EQ(naming.size(), 1) << m_log.join(u'\n').toStdString();
    // The text cap is the larger one.
    EXPECT_TRUE(FileIO::readData(overCap).ok());
}

TEST_F(FileSafetyTest, WriterRefusesTargetsThatAreNotRegularFiles)
{
    const QString dir = tempPath(QStringLiteral("lib"));
    QDir().mkpath(dir);
    const QString link = dir + QStringLiteral("/notes.md");
    // A check that follows links reports this path as absent. A writer relying on it would create
    // new-file.txt in the outside folder.
    const QString dangling = dir + QStringLiteral("/dangling.md");
    const QString fifo = dir + QStringLiteral("/meta.json");
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/secret.txt"), link));
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/new-file.txt"), dangling));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Opening a FIFO for writing can also wait, here for a reader that never comes.
    const Watchdog watchdog(20);
    for (const QString &path : {link, dangling, fifo}) {
        const std::expected<void, QString> written = FileIO::writeText(path, QStringLiteral("overwritten"));
        // Stops the test on an unexpected success, because error() may not be called on a result
        // that holds a value.
        ASSERT_FALSE(written) << path.toStdString();
        EXPECT_FALSE(written.error().isEmpty());
    }
    // The links themselves must survive as well; moving a finished file over the path would spare
    // the target but destroy the link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFile::exists(m_outside + QStringLiteral("/new-file.txt")));

    // A regular file and a new one are written as before.
    const QString plain = dir + QStringLiteral("/plain.md");
    EXPECT_TRUE(FileIO::writeText(plain, QStringLiteral("one")));
    EXPECT_TRUE(FileIO::writeText(plain, QStringLiteral("two")));
    EXPECT_EQ(readFile(plain), QByteArray("two"));
}

TEST_F(FileSafetyTest, RemovalUnderABaseNeverWalksThroughALink)
{
    const QString base = tempPath(QStringLiteral("root"));
    writeFile(base + QStringLiteral("/_Cestino/2025-01-01_10-00-00/notes.md"), "trashed");
    writeFile(base + QStringLiteral("/_Cestino/2025-01-01_10-00-00/deep/a.txt"), "a");
    ASSERT_TRUE(QFile::link(m_outside, base + QStringLiteral("/_Linked")));
    // This link sits deep inside a tree that is about to be removed, unlike _Linked, which stands
    // directly under the base.
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/sub"),
        base + QStringLiteral("/_Cestino/2025-01-01_10-00-00/deep/escape")));

    // The order matters: the paths through _Linked are tried while that link still exists, and the
    // link itself goes last. The path with dot-dot names a folder that does exist beside the base,
    // so false there means refused, not absent.
    struct Case {
        QString relative;
        bool removed;
    } const cases[] = {
        {QStringLiteral("_Linked/sub"), false}, // a linked parent
        {QStringLiteral("_Linked/secret.txt"), false},
        {QStringLiteral("../outside/sub"), false},
        {QStringLiteral("_Cestino/2025-01-01_10-00-00"), true}, // the link inside goes, its target stays
        {QStringLiteral("_Linked"), true}, // the link itself, not what it points to
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileIO::removeTreeUnder(base, c.relative), c.removed) << c.relative.toStdString();
    EXPECT_FALSE(FileIO::exists(base + QStringLiteral("/_Cestino/2025-01-01_10-00-00")));
    EXPECT_FALSE(FileIO::exists(base + QStringLiteral("/_Linked")));
    // Only the named entry is removed; its parent folder stays even though it is now empty.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/_Cestino")).isDir());
}

TEST_F(FileSafetyTest, WriteGateStopsWritesRemovalsAndSaysWhy)
{
    const QString guarded = tempPath(QStringLiteral("guarded"));
    writeFile(guarded + QStringLiteral("/a.md"), "a");
    // Being static, it can be used in the lambda without a capture, which keeps the lambda
    // convertible to a plain function pointer. It is assigned on a line of its own because an
    // initializer would run only once, and a repeated test would keep the first path.
    static QString s_guarded;
    s_guarded = guarded;
    // True lets a path through, false blocks it. The gate stays set for the whole process until it
    // is cleared.
    FileIO::setWriteGate([](const QString &path) { return !path.startsWith(s_guarded); });
    // Results are only gathered while the gate is set. An ASSERT failing at this point would
    // return and leave the gate closed for later tests.
    const std::expected<void, QString> written
        = FileIO::writeText(guarded + QStringLiteral("/a.md"), QStringLiteral("b"));
    // The second call runs only if the first was refused, so false means that both were.
    const bool removed = FileIO::removeTreeUnder(QFileInfo(guarded).absolutePath(), QFileInfo(guarded).fileName())
        || FileIO::removeFile(guarded + QStringLiteral("/a.md"));
    // A path outside the guarded folder shows that the gate decides path by path.
    const bool elsewhere = FileIO::writeText(tempPath(QStringLiteral("free.md")), QStringLiteral("c")).has_value();
    FileIO::setWriteGate(nullptr);

    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().isEmpty());
    EXPECT_FALSE(removed);
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(readFile(guarded + QStringLiteral("/a.md")), QByteArray("a"));
}

} // namespace
