/*
 * Covers saving and appending to the user's own notes, and the marker file used to tell whether
 * they changed since the AI note. Both ways of writing pass the replaced text to NoteHistory
 * first, so its folding rules apply here too. A write that fails must leave the file as it was,
 * report a notice and tell the caller. The fixture collects log lines in a static list, where
 * those notices can be compared word for word.
 */
#include "Core/files/PersonalNotes.h"

#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/NoteHistory.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QStringList>

namespace {

constexpr qint64 t0 = 1'700'000'000;

// Without a session bus notices are logged, which is how these tests see them.
class PersonalNotesTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_now.set(QDateTime::fromSecsSinceEpoch(t0, Qt::UTC));
        Clock::setShared(&m_now);
        m_folder = makeMeetingFolder(tempPath(QStringLiteral("root")), QStringLiteral("m1"));
        // The list is static and outlives a single test, so lines of the previous one must be
        // dropped.
        s_lines.clear();
        Log::setSinkForTests([](Log::Area area, const QString &text) { s_lines.append(Log::prefix(area) + text); });
    }
    void TearDown() override
    {
        // Removes the sink before the base fixture is torn down, so that later log lines do not
        // land in the list.
        Log::setSinkForTests({});
        Clock::setShared(nullptr);
        NorvaneTest::TearDown();
    }

    QString notes() const { return m_folder + QStringLiteral("/mynotes.md"); }
    // Holds the copy of the personal notes that changedSinceAINote compares the present ones with.
    QString marker() const { return m_folder + QStringLiteral("/mynotes-synced.md"); }
    QList<NoteHistory::Version> history() const
    {
        return NoteHistory::versions(QStringLiteral("m1"), QStringLiteral("mynotes.md"));
    }

    ManualClock m_now;
    QString m_folder;
    static inline QStringList s_lines;
};

// Compared with a whole log line, from the area prefix to the last full stop, so a change to the
// notice's wording has to be made here as well.
const QString notSavedLine = QStringLiteral(
    "[Norvane] Norvane · Modifica non salvata: Non sono riuscito a salvare i tuoi appunti (disco pieno o cartella "
    "non scrivibile). Copia il testo altrove per non perderlo.");
const QString notAppendedLine = QStringLiteral(
    "[Norvane] Norvane · Appunto non salvato: Non sono riuscito a scrivere l'appunto (disco pieno o cartella non "
    "scrivibile).");

TEST_F(PersonalNotesTest, SaveKeepsThePreviousTextInTheHistory)
{
    EXPECT_TRUE(PersonalNotes::save(QStringLiteral("prima"), m_folder, QStringLiteral("m1")));
    // The first save replaces nothing, so there is no earlier text to keep.
    EXPECT_TRUE(history().isEmpty());
    EXPECT_TRUE(PersonalNotes::save(QStringLiteral("dopo ✓"), m_folder, QStringLiteral("m1")));
    EXPECT_EQ(readFile(notes()), "dopo \xe2\x9c\x93");
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(readFile(history()[0].url), "prima");
    EXPECT_TRUE(s_lines.isEmpty());
}

TEST_F(PersonalNotesTest, AFailedWriteIsReportedAndReturnsFalse)
{
    const QString blocked = tempPath(QStringLiteral("blocked"));
    // A plain file where the folder should be makes the write fail for every user, even one whom
    // permissions would not stop.
    writeFile(blocked, "a file where the meeting folder should be");
    EXPECT_FALSE(PersonalNotes::save(QStringLiteral("testo"), blocked, QStringLiteral("m1")));
    EXPECT_EQ(s_lines, QStringList{notSavedLine});

    // An append says so too, with the notice's reason, and still gives the text it meant.
    const PersonalNotes::Appended appended
        = PersonalNotes::append(QStringLiteral("blocco"), blocked, QStringLiteral("m1"));
    EXPECT_FALSE(appended.written);
    // The caller gets the intended text back even though nothing reached the disk, so it need not
    // be lost.
    EXPECT_EQ(appended.text, QStringLiteral("blocco"));
    EXPECT_TRUE(notSavedLine.contains(appended.reason)) << appended.reason.toStdString();
}

TEST_F(PersonalNotesTest, NotesThatAreNotUtf8AreNeverOverwritten)
{
    // 0xE8 followed by a line break is not valid UTF-8. The history does not store undecodable
    // text, so overwriting this file would lose it for good.
    const QByteArray latin1 = "appunti in Latin-1: caff\xe8\n";
    writeFile(notes(), latin1);

    EXPECT_FALSE(PersonalNotes::save(QStringLiteral("nuovo"), m_folder, QStringLiteral("m1")));
    const PersonalNotes::Appended appended
        = PersonalNotes::append(QStringLiteral("aggiunta"), m_folder, QStringLiteral("m1"));
    // The existing notes cannot be decoded, so the returned text is the addition alone, without
    // the rule.
    EXPECT_EQ(appended.text, QStringLiteral("aggiunta"));
    EXPECT_FALSE(appended.written);
    EXPECT_FALSE(appended.reason.isEmpty());

    EXPECT_EQ(readFile(notes()), latin1);
    // One line from each call, in order; save and append use different notices.
    EXPECT_EQ(s_lines, QStringList({notSavedLine, notAppendedLine}));
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(PersonalNotesTest, AppendPutsARuleAfterTheTrimmedNotes)
{
    struct Case {
        std::optional<QByteArray> existing;
        const char *appended;
        const char *result;
    };
    // The existing notes are trimmed at both ends, but the addition is kept as given: " B\n"
    // retains its space and line break. Blank, empty and missing notes get no rule. The case with
    // U+FEFF does get one, because that character is not trimmed as white space and the notes
    // count as not blank.
    const Case cases[] = {
        {"A\n\n\n", "B", "A\n\n---\n\nB"},
        {"\n  A  \n", " B\n", "A\n\n---\n\n B\n"},
        {"", "B", "B"},
        {" \n\t\n", "B", "B"},
        {std::nullopt, "B", "B"},
        // A leading U+FEFF would read back as a byte order mark and vanish.
        {"\r\xef\xbb\xbf", "B", "\n\n---\n\nB"},
        {"",
            "\xef\xbb\xbf\xef\xbb\xbf"
            "B",
            "B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        // Without this the nullopt case would find the file of the case before it.
        QFile::remove(notes());
        if (c.existing)
            writeFile(notes(), *c.existing);
        const PersonalNotes::Appended appended
            = PersonalNotes::append(QString::fromUtf8(c.appended), m_folder, QStringLiteral("m1"));
        EXPECT_TRUE(appended.written);
        const QString &result = appended.text;
        EXPECT_EQ(result, QString::fromUtf8(c.result));
        EXPECT_EQ(readFile(notes()), QByteArray(c.result));
        // What append returns must equal what the next read gives, or the caller's text and the
        // file would differ from the start.
        EXPECT_EQ(FileIO::readText(notes()).text, result);
    }
}

TEST_F(PersonalNotesTest, AppendFollowsTheHistoryRules)
{
    writeFile(notes(), "A");
    (void)PersonalNotes::append(QStringLiteral("B"), m_folder, QStringLiteral("m1"));
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(readFile(history()[0].url), "A");
    m_now.advance(std::chrono::seconds(120));
    (void)PersonalNotes::append(QStringLiteral("C"), m_folder, QStringLiteral("m1"));
    EXPECT_EQ(history().size(), 1); // an edit within 300 s of an edit version
    // Now 420 s after the version that holds "A". Appending "C" at 120 s stored nothing, so the
    // age is still counted from that first version.
    m_now.advance(std::chrono::seconds(300));
    (void)PersonalNotes::append(QStringLiteral("D"), m_folder, QStringLiteral("m1"));
    ASSERT_EQ(history().size(), 2);
    // The version holds the text as it was before "D" was added, including the "C" that had no
    // version of its own.
    EXPECT_EQ(readFile(history()[0].url), "A\n\n---\n\nB\n\n---\n\nC");
}

TEST_F(PersonalNotesTest, ChangedSinceTheAINote)
{
    struct Case {
        const char *mine;
        std::optional<QByteArray> marker;
        bool changed;
    };
    // Blank notes never count as changed, and with no marker other notes do. Otherwise both texts
    // are compared trimmed and by canonical equivalence, so outer line breaks or a decomposed
    // accent are no change.
    const Case cases[] = {
        {"  \n", "qualcosa", false},
        {"appunti", std::nullopt, true},
        {"appunti", "appunti", false},
        {"\n\nappunti\n\n", "appunti\n", false},
        {"appunti nuovi", "appunti", true},
        {"caf\xc3\xa9", "cafe\xcc\x81", false},
        {"appunti", "caff\xe8", true}, // an undecodable marker counts as empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mine);
        QFile::remove(marker());
        if (c.marker)
            writeFile(marker(), *c.marker);
        EXPECT_EQ(PersonalNotes::changedSinceAINote(QString::fromUtf8(c.mine), m_folder), c.changed);
    }
}

TEST_F(PersonalNotesTest, SeedingWritesTheMarkerOnlyWhenMissingAndBothTextsHoldSomething)
{
    PersonalNotes::seedSyncedMarker(m_folder, QStringLiteral(" \n"), QStringLiteral("miei"));
    PersonalNotes::seedSyncedMarker(m_folder, QStringLiteral("# Nota"), QStringLiteral("\n"));
    EXPECT_FALSE(QFileInfo::exists(marker()));

    PersonalNotes::seedSyncedMarker(m_folder, QStringLiteral("# Nota"), QStringLiteral("\nmiei \n"));
    // The marker keeps the text untrimmed, as trimming is left to the comparison.
    EXPECT_EQ(readFile(marker()), "\nmiei \n");
    PersonalNotes::seedSyncedMarker(m_folder, QStringLiteral("# Nota"), QStringLiteral("altri"));
    // A marker that exists is left alone; replacing it with "altri" would make a real change look
    // already taken in.
    EXPECT_EQ(readFile(marker()), "\nmiei \n");
}

} // namespace
