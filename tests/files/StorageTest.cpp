/*
 * Checks where recordings are kept, which folders count as cloud storage, and how the data of an
 * older folder moves to the current one. The root follows the "recordingsFolder" setting, so most
 * tests write that setting or lay out files first, then call Storage or Migration and look at the
 * disk. The fixture works in a data folder of its own, under which both the current and the legacy
 * folder lie. Because the migration on first read happens once per process, that case runs in a
 * child process.
 */
#include "Core/files/Storage.h"

#include "Core/base/Defaults.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

class StorageTest : public NorvaneTest
{
protected:
    // Spelled out here rather than asked of Storage, so that the tests compare its answers with an
    // independent path.
    QString support() const { return dataHome() + QStringLiteral("/Norvane"); }
    QString legacy() const { return dataHome() + QStringLiteral("/Velloro"); }
    // Writes the setting directly, so the text is stored exactly as given, trailing slash or
    // missing folder included.
    void setRoot(const QString &path) { Defaults::shared().set(QStringLiteral("recordingsFolder"), path); }
};

TEST_F(StorageTest, DefaultRootLiesInTheSupportFolder)
{
    // A missing value, an empty text and a number all count as no custom folder, so each leads to
    // the default root.
    for (const QVariant &stored : {QVariant(), QVariant(QString()), QVariant(42)}) {
        Defaults::shared().set(QStringLiteral("recordingsFolder"), stored);
        EXPECT_EQ(Storage::appSupportDirectory(), support());
        EXPECT_EQ(Storage::recordingsDirectory(), support() + QStringLiteral("/Recordings"));
        // The folder exists because asking for the default root on the line above creates it.
        EXPECT_TRUE(QFileInfo(support() + QStringLiteral("/Recordings")).isDir());
        EXPECT_FALSE(Storage::customFolder());
        EXPECT_FALSE(Storage::cloudFolderService());
        EXPECT_FALSE(Storage::isUsingICloud());
    }
}

// Outside the fixture the harness's private home stands in for the real one; the session
// bus leads nowhere and the machine's language settings are gone.
TEST(StorageHarnessTest, PlainTestsRunInAPrivateHome)
{
    const QString home = QDir::homePath();
    // Stops here if the home is not below the temporary folder, since the next call could
    // otherwise reach real data. The added slash keeps a sibling whose name merely begins the same
    // from matching.
    ASSERT_TRUE(home.startsWith(QDir::tempPath() + QLatin1Char('/'))) << home.toStdString();
    EXPECT_TRUE(Storage::appSupportDirectory().startsWith(home + QLatin1Char('/')));
    EXPECT_TRUE(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(home + QLatin1Char('/')));
    // The runtime folder is only required to share the parent of the home, not to lie inside it.
    EXPECT_TRUE(qEnvironmentVariable("XDG_RUNTIME_DIR").startsWith(QFileInfo(home).path() + QLatin1Char('/')));
    EXPECT_TRUE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").endsWith(QLatin1String("/no-bus")));
    EXPECT_FALSE(qEnvironmentVariableIsSet("LANGUAGE"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("LC_MESSAGES"));
}

TEST_F(StorageTest, CustomRootIsUsedAsStoredAndNeverCreated)
{
    // A custom root on a drive that is not mounted must not reappear on the system disk.
    const QString custom = tempPath(QStringLiteral("elsewhere/Notes"));
    // The trailing slash is dropped when the path is read back, so later comparisons see one
    // spelling.
    setRoot(custom + QStringLiteral("/"));
    EXPECT_EQ(Storage::recordingsDirectory(), custom);
    // Looks at the parent, so that creating even part of the path would be noticed.
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("elsewhere"))));
    // A custom root that does not exist makes the library unavailable; it becomes available below
    // only once the test itself creates the folder.
    EXPECT_FALSE(Storage::libraryAvailable());
    EXPECT_EQ(Storage::customFolder(), custom);

    ASSERT_TRUE(QDir().mkpath(custom));
    EXPECT_TRUE(Storage::libraryAvailable());
    setRoot(QString());
    EXPECT_TRUE(Storage::libraryAvailable()) << "the default root is made when missing";
}

TEST(StorageCloudTest, RecognisesCloudFolders)
{
    // Below Library/CloudStorage the next folder names the service, so "Dropbox-Team" gives
    // Dropbox, an unlisted name such as "Box-Box" comes back whole, and nothing beneath gives
    // none. Elsewhere a folder name must match, case included: "Dropboxes" and "dropbox" do not,
    // while "OneDrive - Work" does. A path inside iCloud Drive stays iCloud Drive even with a
    // CloudStorage folder further down.
    const struct {
        const char *path;
        const char *service; // nullptr: none
    } cases[] = {
        {"/Users/u/Library/CloudStorage/GoogleDrive-u.example/Notes", "Google Drive"},
        {"/Users/u/Library/CloudStorage/Dropbox-Team/Notes", "Dropbox"},
        {"/Users/u/Library/CloudStorage/OneDrive-Personal", "OneDrive"},
        {"/Users/u/Library/CloudStorage/Box-Box/Notes", "Box-Box"},
        {"/Users/u/Library/CloudStorage", nullptr},
        {"/Users/u/Library/CloudStorage/", nullptr},
        {"/Users/u/Dropbox", "Dropbox"},
        {"/Users/u/Dropbox/Meetings", "Dropbox"},
        {"/Users/u/Dropboxes", nullptr},
        {"/Users/u/dropbox/x", nullptr},
        {"/home/u/Google Drive/Notes", "Google Drive"},
        {"/home/u/OneDrive - Work", "OneDrive"},
        {"/Users/u/Library/Mobile Documents/com~apple~CloudDocs/Library/CloudStorage/Box/x", "iCloud Drive"},
        {"/home/u/Notes", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> service = Storage::cloudServiceForPath(QString::fromUtf8(c.path));
        // A null service means the result must be empty, which differs from holding an empty name.
        if (c.service) {
            EXPECT_EQ(service, QString::fromUtf8(c.service)) << c.path;
        } else {
            EXPECT_FALSE(service) << c.path << " gave " << service.value_or(QString()).toStdString();
        }
    }
}

TEST_F(StorageTest, ICloudDriveIsJudgedOnTheStoredText)
{
    const QString drive = home() + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
    // The folder "Norvane" itself is never created in this test: the stored path is enough,
    // provided the drive folder above it exists.
    setRoot(drive + QStringLiteral("/Norvane"));
    EXPECT_FALSE(Storage::isUsingICloud()) << "no iCloud Drive folder on this computer";
    QDir().mkpath(drive);
    EXPECT_EQ(Storage::iCloudDriveParent(), drive);
    EXPECT_TRUE(Storage::isUsingICloud());
    EXPECT_EQ(Storage::cloudFolderService(), QStringLiteral("iCloud Drive"));
    // Leaving the drive in place shows that its presence alone does not count; the root must lie
    // within it.
    setRoot(tempPath(QStringLiteral("plain")));
    EXPECT_FALSE(Storage::isUsingICloud());
}

TEST_F(StorageTest, AdoptingTheDefaultRemembersTheOldRootWhileItExists)
{
    const QString old = tempPath(QStringLiteral("Dropbox/Norvane"));
    ASSERT_TRUE(QDir().mkpath(old));
    setRoot(old);
    ASSERT_EQ(Storage::recordingsDirectory(), old);
    // Removes the custom setting, so the root falls back to the default, and notes the old path
    // under "migratedFromFolder".
    Storage::adoptDefaultFolder(old);
    EXPECT_EQ(Storage::recordingsDirectory(), support() + QStringLiteral("/Recordings"));
    EXPECT_FALSE(Defaults::shared().contains(QStringLiteral("recordingsFolder")));
    EXPECT_EQ(Storage::migratedFrom(), old);
    ASSERT_TRUE(QDir(old).removeRecursively());
    // The answer depends on the folder still being there, while the stored path outlives it, as
    // the next check shows.
    EXPECT_FALSE(Storage::migratedFrom());
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("migratedFromFolder")), old);
}

TEST_F(StorageTest, LegacyFolderMovesWholeWhenNoCurrentFolder)
{
    writeFile(legacy() + QStringLiteral("/index.sqlite"), "db");
    writeFile(legacy() + QStringLiteral("/Recordings/2024-01-01_10-00-00/notes.md"), "# Nota");
    // Qt leaves dot files out of a listing unless asked for them, so a move that went by a plain
    // listing would lose this one.
    writeFile(legacy() + QStringLiteral("/.hidden"), "h");
    Migration::migrateLegacyFolder();
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_EQ(readFile(support() + QStringLiteral("/index.sqlite")), QByteArray("db"));
    EXPECT_EQ(readFile(support() + QStringLiteral("/Recordings/2024-01-01_10-00-00/notes.md")), QByteArray("# Nota"));
    EXPECT_EQ(readFile(support() + QStringLiteral("/.hidden")), QByteArray("h"));
}

TEST_F(StorageTest, LegacyFolderMergesWithoutLosingAnything)
{
    writeFile(legacy() + QStringLiteral("/keys/apikey-openai.dat"), "legacy key");
    // History exists on both sides, keys only on the legacy side. Only the direct children of the
    // two folders are matched, so keys moves over and History stays behind entirely, although its
    // subfolder m has no counterpart.
    writeFile(legacy() + QStringLiteral("/History/m/notes.md/1__edit.md"), "old");
    writeFile(support() + QStringLiteral("/History/current.md"), "current");

    Migration::migrateLegacyFolder();

    EXPECT_EQ(readFile(support() + QStringLiteral("/keys/apikey-openai.dat")), QByteArray("legacy key"));
    EXPECT_EQ(readFile(support() + QStringLiteral("/History/current.md")), QByteArray("current"));
    EXPECT_FALSE(QFileInfo::exists(support() + QStringLiteral("/History/m")));
    // The clashing child stays where it was, whole.
    EXPECT_EQ(readFile(legacy() + QStringLiteral("/History/m/notes.md/1__edit.md")), QByteArray("old"));
}

TEST_F(StorageTest, DistinctChildrenMergeAndTheLegacyFolderGoes)
{
    writeFile(legacy() + QStringLiteral("/a.txt"), "a");
    writeFile(support() + QStringLiteral("/b.txt"), "b");
    Migration::migrateLegacyFolder();
    // With no clash nothing remains in the legacy folder, so it is removed as well.
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_EQ(readFile(support() + QStringLiteral("/a.txt")), QByteArray("a"));
    EXPECT_EQ(readFile(support() + QStringLiteral("/b.txt")), QByteArray("b"));
}

// The migration runs once per process, and this process may have read the root already:
// the read happens in a fresh run of this test binary, which gets the data folder through
// the variable below and runs only this test.
constexpr char childDataHome[] = "NORVANE_TEST_STORAGE_CHILD_DATA_HOME";

TEST_F(StorageTest, FirstReadOfTheRootInAProcessMigratesTheLegacyFolder)
{
    // This branch runs in the child. It points the data home at the parent's folder before the
    // first read of the root, makes that read for its side effect alone, and leaves the checking
    // to the parent.
    if (const QByteArray data = qgetenv(childDataHome); !data.isEmpty()) {
        qputenv("XDG_DATA_HOME", data);
        (void)Storage::recordingsDirectory();
        return;
    }
    writeFile(legacy() + QStringLiteral("/index.sqlite"), "db");
    writeFile(legacy() + QStringLiteral("/Recordings/2024-01-01_10-00-00/notes.md"), "# Nota");

    // The filter is built from the running test's own names, so it still fits after a rename.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Besides passing the folder on, the variable marks the child; without it the child would take
    // the parent's path and start a child in turn.
    environment.insert(QString::fromLatin1(childDataHome), dataHome());
    QProcess child;
    child.setProcessEnvironment(environment);
    // Puts error output into the same stream, so that a failure message below shows everything the
    // child printed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
                .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()))});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    ASSERT_EQ(child.exitCode(), 0) << output.constData();
    // An exit code of 0 is not enough, since a filter that matches no test can also end that way;
    // the summary must report one test passed.
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();

    // The child worked on this test's own data folder, so its effect can be read here once it has
    // ended.
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_EQ(readFile(support() + QStringLiteral("/index.sqlite")), QByteArray("db"));
    EXPECT_EQ(readFile(support() + QStringLiteral("/Recordings/2024-01-01_10-00-00/notes.md")), QByteArray("# Nota"));
}

TEST_F(StorageTest, NoLegacyFolderChangesNothing)
{
    writeFile(support() + QStringLiteral("/b.txt"), "b");
    Migration::migrateLegacyFolder();
    // The only entry listed is the file written above, so the migration added nothing visible, and
    // it did not create a legacy folder either.
    EXPECT_EQ(QDir(support()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("b.txt")});
    EXPECT_FALSE(QFileInfo::exists(legacy()));
}

} // namespace
