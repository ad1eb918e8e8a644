/*
 * Checks a one-time rewrite of the heading "Azioni / To-do" to "Azioni" in the notes.md of the
 * meeting folders. Each test fills the recordings root, calls runOnce and compares files byte for
 * byte, along with the log lines caught by a sink. What makes it one-time is the stored flag
 * didRenameActionsHeading: once it is set, later calls leave old headings alone, even in folders
 * added since. Rewritten notes also leave their former text in NoteHistory.
 */
#include "Core/files/HeadingMigration.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QStringList>

namespace {

class HeadingMigrationTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_root = Storage::recordingsDirectory();
        s_lines.clear();
        // The sink captures nothing and writes to a static list, so the list outlives each fixture
        // object and has to be cleared before each test.
        Log::setSinkForTests([](Log::Area area, const QString &text) { s_lines.append(Log::prefix(area) + text); });
    }
    void TearDown() override
    {
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    QString notesOf(const QString &id) const { return m_root + QLatin1Char('/') + id + QStringLiteral("/notes.md"); }

    QString m_root;
    static inline QStringList s_lines;
};

// Also the expected content wherever a note must stay as it was, so those checks compare every
// byte.
const QByteArray oldNote = "# Riunione\n\n## Azioni / To-do\n- [ ] Chiamare Zore\n";

TEST_F(HeadingMigrationTest, RenamesTheHeadingInEveryMeetingNoteAndLogsOneLine)
{
    makeMeetingFolder(m_root, QStringLiteral("a"), {{QStringLiteral("notes.md"), oldNote}});
    // Two headings at different levels in one note: both change, but the note counts once. The
    // mynotes.md beside it shows that the file name has to match exactly.
    makeMeetingFolder(m_root,
        QStringLiteral("b"),
        {{QStringLiteral("notes.md"), "## Azioni / To-do\nuno\n### Azioni / To-do\ndue\n"},
            {QStringLiteral("mynotes.md"), "## Azioni / To-do\n"}});
    makeMeetingFolder(m_root, QStringLiteral("c"), {{QStringLiteral("notes.md"), oldNote}});
    // Already has the new heading, so it is neither counted nor given a history version.
    makeMeetingFolder(m_root, QStringLiteral("current"), {{QStringLiteral("notes.md"), "## Azioni\n- [ ] x\n"}});
    makeMeetingFolder(m_root, QStringLiteral(".hidden"), {{QStringLiteral("notes.md"), oldNote}});
    makeMeetingFolder(m_root, QStringLiteral("_Cestino"));
    makeMeetingFolder(m_root, QStringLiteral("nonotes"), {{QStringLiteral("mynotes.md"), oldNote}});
    // A lone 0xE9 byte is not valid UTF-8. Decoding and writing it back would damage the text, so
    // the note keeps its bytes, old heading included.
    makeMeetingFolder(m_root, QStringLiteral("latin1"), {{QStringLiteral("notes.md"), "## Azioni / To-do\ncaf\xe9\n"}});
    writeFile(m_root + QStringLiteral("/notes.md"), oldNote);

    HeadingMigration::runOnce();

    // The 3 stands for a, b and c. It counts notes and not headings, of which b alone had two.
    EXPECT_EQ(s_lines, QStringList{QStringLiteral("[sync] intestazione «Azioni / To-do» → «Azioni» in 3 note")});
    EXPECT_EQ(readFile(notesOf(QStringLiteral("a"))), "# Riunione\n\n## Azioni\n- [ ] Chiamare Zore\n");
    EXPECT_EQ(readFile(notesOf(QStringLiteral("b"))), "## Azioni\nuno\n### Azioni\ndue\n");
    EXPECT_EQ(readFile(m_root + QStringLiteral("/b/mynotes.md")), "## Azioni / To-do\n");
    EXPECT_EQ(readFile(notesOf(QStringLiteral(".hidden"))), oldNote);
    EXPECT_EQ(readFile(m_root + QStringLiteral("/nonotes/mynotes.md")), oldNote);
    EXPECT_EQ(readFile(notesOf(QStringLiteral("latin1"))), "## Azioni / To-do\ncaf\xe9\n");
    EXPECT_EQ(readFile(m_root + QStringLiteral("/notes.md")), oldNote);
    // The folder had no notes.md to begin with, and the migration must not create one.
    EXPECT_FALSE(QFileInfo::exists(notesOf(QStringLiteral("_Cestino"))));
    EXPECT_EQ(Defaults::shared().boolean(QStringLiteral("didRenameActionsHeading")), true);

    // Each migrated note keeps its old text as one history version.
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        const QList<NoteHistory::Version> versions = NoteHistory::versions(id, QStringLiteral("notes.md"));
        // One version even for b, where two headings changed, so the note is saved once and not
        // once per heading.
        ASSERT_EQ(versions.size(), 1) << id.toStdString();
        EXPECT_TRUE(readFile(versions[0].url).contains("## Azioni / To-do"));
    }
    EXPECT_TRUE(NoteHistory::versions(QStringLiteral("current"), QStringLiteral("notes.md")).isEmpty());
}

TEST_F(HeadingMigrationTest, RunsOnlyOnce)
{
    // A run that finds nothing still sets the flag, silently. That is why the old heading added
    // next survives the second run.
    HeadingMigration::runOnce(); // nothing to change
    EXPECT_TRUE(s_lines.isEmpty());
    makeMeetingFolder(m_root, QStringLiteral("later"), {{QStringLiteral("notes.md"), oldNote}});
    HeadingMigration::runOnce();
    EXPECT_EQ(readFile(notesOf(QStringLiteral("later"))), oldNote);
    EXPECT_TRUE(s_lines.isEmpty());
}

TEST_F(HeadingMigrationTest, AnEarlierStartCountsAsDone)
{
    // Only the flag is set and no run has taken place, so the flag alone decides.
    Defaults::shared().set(QStringLiteral("didRenameActionsHeading"), true);
    makeMeetingFolder(m_root, QStringLiteral("a"), {{QStringLiteral("notes.md"), oldNote}});
    HeadingMigration::runOnce();
    EXPECT_EQ(readFile(notesOf(QStringLiteral("a"))), oldNote);
}

TEST_F(HeadingMigrationTest, AnUnlistableRootStillMarksTheMigrationDone)
{
    const QString custom = tempPath(QStringLiteral("blocked"));
    // With a plain file at the root's path there is no folder to list. The run must still set the
    // flag and log nothing, so it is not tried again at the next start.
    writeFile(custom, "a file where the root should be");
    Defaults::shared().set(QStringLiteral("recordingsFolder"), custom);
    HeadingMigration::runOnce();
    EXPECT_EQ(Defaults::shared().boolean(QStringLiteral("didRenameActionsHeading")), true);
    EXPECT_TRUE(s_lines.isEmpty());
}

} // namespace
