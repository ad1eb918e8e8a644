/*
 * Exercises the version history kept for a note file. A test sets a manual clock, writes the note,
 * and calls snapshotBeforeWriting, which reads the text from disk and may store it as a new file.
 * The results are then read back through versions or straight from the history folder. Time
 * matters throughout, since it names the stored files, orders the list and decides whether an edit
 * folds into an earlier one.
 */
#include "Core/files/NoteHistory.h"

#include "Core/base/Clock.h"
#include "Core/files/Storage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Stored names start with this number plus the offset given to at, which is why the tests can
// spell them out: at(7) gives 1700000007.
constexpr qint64 t0 = 1'700'000'000;

class NoteHistoryTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_now.set(QDateTime::fromSecsSinceEpoch(t0, Qt::UTC));
        Clock::setShared(&m_now);
        m_folder = makeMeetingFolder(tempPath(QStringLiteral("root")), QStringLiteral("m1"));
    }
    void TearDown() override
    {
        // The shared clock is a member of this fixture and is destroyed after TearDown, so it must
        // be detached here or later code would read a dead object.
        Clock::setShared(nullptr);
        NorvaneTest::TearDown();
    }

    QString note(const QString &file = QStringLiteral("notes.md")) const { return m_folder + QLatin1Char('/') + file; }
    // The history of one note is a folder that bears the note's file name, so "notes.md" here is a
    // directory with the versions inside.
    QString historyOf(const QString &file, const QString &meeting = QStringLiteral("m1")) const
    {
        return dataHome() + QStringLiteral("/Norvane/History/") + meeting + QLatin1Char('/') + file;
    }
    // The offset counts from t0, not from the last call, and a negative one sets the clock back.
    void at(qint64 offset) { m_now.set(QDateTime::fromSecsSinceEpoch(t0 + offset, Qt::UTC)); }

    // Writes `text` as the note's present text, then offers it to the history.
    void offer(const QByteArray &text,
        NoteHistory::Reason reason = NoteHistory::Reason::edit,
        bool force = false,
        const QString &file = QStringLiteral("notes.md"))
    {
        // The snapshot gets a path and no text, so the file must hold the text before the call.
        writeFile(note(file), text);
        NoteHistory::snapshotBeforeWriting(note(file), QStringLiteral("m1"), reason, force);
    }
    // Counts what versions lists, so a file whose name does not parse is not included.
    qsizetype count(const QString &file = QStringLiteral("notes.md")) const
    {
        return NoteHistory::versions(QStringLiteral("m1"), file).size();
    }

    ManualClock m_now;
    QString m_folder;
};

TEST_F(NoteHistoryTest, StoresTheReplacedTextUnderTimeAndReason)
{
    at(7);
    offer("# Note\n\nprima versione\n");
    const QList<NoteHistory::Version> versions
        = NoteHistory::versions(QStringLiteral("m1"), QStringLiteral("notes.md"));
    // Stops the test here if the list is empty, as versions[0] would then be out of range.
    ASSERT_EQ(versions.size(), 1);
    const QString expected = historyOf(QStringLiteral("notes.md")) + QStringLiteral("/1700000007__modifica.md");
    EXPECT_EQ(versions[0].url, expected);
    EXPECT_EQ(versions[0].date, QDateTime::fromSecsSinceEpoch(t0 + 7, Qt::UTC));
    EXPECT_EQ(versions[0].reason, NoteHistory::Reason::edit);
    EXPECT_EQ(readFile(expected), "# Note\n\nprima versione\n");

    at(400);
    offer("altro", NoteHistory::Reason::ai);
    EXPECT_TRUE(
        QFileInfo::exists(historyOf(QStringLiteral("notes.md")) + QStringLiteral("/1700000400__rigenerazione AI.md")));
}

TEST_F(NoteHistoryTest, MissingBlankOrUndecodableNotesGiveNoVersion)
{
    // The note has not been written yet, which makes this the missing file case. Force is on, so
    // the time window cannot be what holds the version back.
    NoteHistory::snapshotBeforeWriting(note(), QStringLiteral("m1"), NoteHistory::Reason::edit, true);
    EXPECT_EQ(count(), 0);
    // The last text ends in a lone 0xE9 byte, which starts a UTF-8 sequence that never completes.
    for (const QByteArray &text : {QByteArray(""), QByteArray("  \n\t\n  "), QByteArray("caf\xe9")}) {
        offer(text, NoteHistory::Reason::edit, true);
        EXPECT_EQ(count(), 0) << text.toStdString();
    }
    // Refused texts do not leave an empty history folder behind either.
    EXPECT_FALSE(QFileInfo::exists(historyOf(QStringLiteral("notes.md"))));
}

TEST_F(NoteHistoryTest, TextEqualToTheNewestVersionIsNeverStoredAgain)
{
    offer("uguale");
    // 1000 s is well past the 300 s window, so only the equal text can explain that nothing is
    // added, whatever the reason or force.
    at(1000);
    offer("uguale");
    offer("uguale", NoteHistory::Reason::edit, true);
    offer("uguale", NoteHistory::Reason::ai);
    offer("uguale", NoteHistory::Reason::sync, true);
    EXPECT_EQ(count(), 1);
    // Canonically equal texts are equal: "é" precomposed and decomposed.
    offer("caf\xc3\xa9");
    // The precomposed text was stored at 1000 as the second version. An AI snapshot is exempt from
    // the time window, so the count stays at 2 only because the two spellings compare as equal.
    at(2000);
    offer("cafe\xcc\x81", NoteHistory::Reason::ai);
    EXPECT_EQ(count(), 2);
}

TEST_F(NoteHistoryTest, UnforcedEditsFoldIntoOneVersionForThreeHundredSeconds)
{
    struct Case {
        qint64 offset;
        bool stored;
    };
    // The window is half open: 299 s after the first version still folds, 300 s does not. At -10
    // the clock has gone back behind the newest version, and that counts as inside the window.
    const Case cases[] = {{0, false}, {120, false}, {299, false}, {300, true}, {-10, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        // Clears what the previous case stored, so that "prima" is again the first version and the
        // count starts from 1.
        QDir(historyOf(QStringLiteral("notes.md"))).removeRecursively();
        at(0);
        offer("prima");
        at(c.offset);
        offer("seconda");
        EXPECT_EQ(count(), c.stored ? 2 : 1);
    }
}

TEST_F(NoteHistoryTest, EveryReasonButAnEditAndEveryForcedEditGetsItsOwnVersion)
{
    offer("uno", NoteHistory::Reason::ai);
    at(10);
    offer("due"); // newest is an AI version
    EXPECT_EQ(count(), 2);
    at(20);
    // This text is folded away: it stays on disk as the note but never becomes a version, so "tre"
    // is missing from the list checked below.
    offer("tre"); // newest is an edit 10 s old
    EXPECT_EQ(count(), 2);
    at(21);
    offer("quattro", NoteHistory::Reason::edit, true);
    EXPECT_EQ(count(), 3);
    at(22);
    // One second after an edit, yet stored, because folding applies to unforced edits alone.
    offer("cinque", NoteHistory::Reason::sync);
    EXPECT_EQ(count(), 4);
    const QList<NoteHistory::Version> versions
        = NoteHistory::versions(QStringLiteral("m1"), QStringLiteral("notes.md"));
    // The list runs from newest to oldest, so index 0 is the snapshot taken at 22 and index 1 the
    // forced one at 21.
    EXPECT_EQ(versions[0].reason, NoteHistory::Reason::sync);
    EXPECT_EQ(readFile(versions[0].url), "cinque");
    EXPECT_EQ(readFile(versions[1].url), "quattro");
}

TEST_F(NoteHistoryTest, KeepsTheNewestTwentyVersionsOfEachFile)
{
    // As old as the oldest version of notes.md, which is pruned below. This one must survive, as
    // the limit is counted per file.
    offer("personali", NoteHistory::Reason::edit, false, QStringLiteral("mynotes.md"));
    // 21 versions at t0 to t0 + 20 are one more than the limit, so exactly the one at t0 has to
    // go. Force keeps the edits from folding, and a new second each time gives each its own name.
    for (int i = 0; i < 21; ++i) {
        at(i);
        offer("versione " + QByteArray::number(i), NoteHistory::Reason::edit, true);
    }
    // Reads the folder itself instead of versions, to prove that old files are deleted and not
    // just left out of the list.
    const QStringList files = QDir(historyOf(QStringLiteral("notes.md"))).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 20);
    EXPECT_FALSE(files.contains(QStringLiteral("1700000000__modifica.md")));
    EXPECT_TRUE(files.contains(QStringLiteral("1700000001__modifica.md")));
    EXPECT_TRUE(files.contains(QStringLiteral("1700000020__modifica.md")));
    EXPECT_EQ(count(QStringLiteral("mynotes.md")), 1);
}

TEST_F(NoteHistoryTest, ListsOnlyNamesOfTimeAndReason)
{
    const QString folder = historyOf(QStringLiteral("notes.md"));
    // A name is listed when it is a number, one double underscore and a reason. The second has no
    // separator, the third no number and the fourth one separator too many, so four of the seven
    // remain.
    for (const char *name : {"1700000100__sconosciuto.md",
             "1700000200.md",
             "abc__modifica.md",
             "1__2__modifica.md",
             "1700000300__modifica.md",
             "1700000300__rigenerazione AI.md",
             "1700000050__arrivata da un altro Mac.md"})
        writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");

    const QList<NoteHistory::Version> versions
        = NoteHistory::versions(QStringLiteral("m1"), QStringLiteral("notes.md"));
    QStringList names;
    for (const NoteHistory::Version &v : versions)
        names.append(QFileInfo(v.url).fileName());
    // Newest first; the two files of the same second come out in name order.
    EXPECT_EQ(names,
        QStringList({QStringLiteral("1700000300__modifica.md"),
            QStringLiteral("1700000300__rigenerazione AI.md"),
            QStringLiteral("1700000100__sconosciuto.md"),
            QStringLiteral("1700000050__arrivata da un altro Mac.md")}));
    ASSERT_EQ(versions.size(), 4);
    EXPECT_EQ(versions[1].reason, NoteHistory::Reason::ai);
    // A reason text that is not known is listed as an edit, so a version with an odd name can
    // still be reached.
    EXPECT_EQ(versions[2].reason, NoteHistory::Reason::edit);
    EXPECT_EQ(versions[3].reason, NoteHistory::Reason::sync);
    EXPECT_TRUE(NoteHistory::versions(QStringLiteral("mai"), QStringLiteral("notes.md")).isEmpty());
}

TEST_F(NoteHistoryTest, NamesThatAreNotOnePathComponentReachNoPath)
{
    writeFile(note(), "testo");
    // The last id needs its length of 5 spelled out, or the conversion would stop at the embedded
    // zero and yield the harmless name "nul".
    for (const QString &id : {QString(),
             QStringLiteral("."),
             QStringLiteral(".."),
             QStringLiteral("a/b"),
             QStringLiteral("../../escape"),
             QString::fromUtf16(u"nul\0x", 5)}) {
        SCOPED_TRACE(id.toStdString());
        NoteHistory::snapshotBeforeWriting(note(), id, NoteHistory::Reason::edit, true);
        EXPECT_TRUE(NoteHistory::versions(id, QStringLiteral("notes.md")).isEmpty());
    }
    EXPECT_TRUE(NoteHistory::versions(QStringLiteral("m1"), QStringLiteral("..")).isEmpty());
    // The note's file name is the other part of the history path. Here it is "..", which would
    // lead out of the meeting's folder.
    NoteHistory::snapshotBeforeWriting(m_folder + QStringLiteral("/.."),
        QStringLiteral("m1"),
        NoteHistory::Reason::edit,
        true);
    const QStringList history
        = QDir(dataHome() + QStringLiteral("/Norvane/History")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(history.isEmpty()) << history.join(QLatin1Char(' ')).toStdString();
    // These are the places the ids would lead to from Norvane/History: ".." with notes.md gives
    // Norvane/notes.md, and "../../escape" climbs two levels to the data folder.
    EXPECT_FALSE(QFileInfo::exists(dataHome() + QStringLiteral("/Norvane/notes.md")));
    EXPECT_FALSE(QFileInfo::exists(dataHome() + QStringLiteral("/escape")));
}

// A history folder, or a folder above it, that is a link to a folder of the user's: nothing is
// written there, nothing of it is pruned or listed, and the note's own save goes on.
TEST_F(NoteHistoryTest, LinkedHistoryFoldersAreNeverWrittenPrunedOrListed)
{
    const QString outside = tempPath(QStringLiteral("user-folder"));
    // 30 files are more than the 20 versions kept, so pruning through the link would show up as
    // missing photos.
    for (int i = 0; i < 30; ++i)
        writeFile(outside + QStringLiteral("/photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "keep");
    const QString history = dataHome() + QStringLiteral("/Norvane/History");
    // The first case links the note's own history folder, the second the meeting folder above it.
    // Checking the last component alone would miss the second.
    const struct {
        const char *linked; // below History
        const char *meeting;
    } cases[] = {{"m1/notes.md", "m1"}, {"m2", "m2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.linked);
        const QString link = history + u'/' + QLatin1String(c.linked);
        // Creates the real folders above the link, since QFile::link does not make them.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(outside, link));
        writeFile(note(), "testo da conservare");
        // Forced AI snapshots 1000 s apart would each be stored in a real folder, so neither
        // folding nor timing can hide a write through the link.
        for (int i = 0; i < 3; ++i) {
            at(i * 1000);
            NoteHistory::snapshotBeforeWriting(note(), QLatin1String(c.meeting), NoteHistory::Reason::ai, true);
        }
        EXPECT_TRUE(NoteHistory::versions(QLatin1String(c.meeting), QStringLiteral("notes.md")).isEmpty());
        const QStringList left = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_EQ(left.size(), 30) << left.join(u' ').toStdString();
        // The link must also stay a link, and not be replaced by a real folder.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    // The history as such keeps working for a meeting whose folders are real.
    offer("vera", NoteHistory::Reason::ai, true, QStringLiteral("mynotes.md"));
    // m1 itself is a real folder although m1/notes.md is a link, so the history of the file beside
    // it is not affected.
    EXPECT_EQ(count(QStringLiteral("mynotes.md")), 1);
}

TEST(NoteHistoryReasonTest, RawTextsAndLabels)
{
    using NoteHistory::Reason;
    // Raw values are part of the stored file names, so each must read back as the same reason or
    // old versions would change their meaning.
    for (Reason r : {Reason::edit, Reason::ai, Reason::sync})
        EXPECT_EQ(NoteHistory::reasonFromRaw(NoteHistory::rawValue(r)), r);
    EXPECT_EQ(NoteHistory::rawValue(Reason::sync), QStringLiteral("arrivata da un altro computer"));
    // The name of earlier builds still reads.
    EXPECT_EQ(NoteHistory::reasonFromRaw(QStringLiteral("arrivata da un altro Mac")), Reason::sync);
    // Matching is case-sensitive: "modifica" is the raw value, "Modifica" is only the label. The
    // nullopt tells an unknown text apart, while versions lists such a file as an edit.
    EXPECT_EQ(NoteHistory::reasonFromRaw(QStringLiteral("Modifica")), std::nullopt);
    EXPECT_EQ(NoteHistory::label(Reason::edit), QStringLiteral("Modifica"));
    EXPECT_EQ(NoteHistory::label(Reason::ai), QStringLiteral("Rigenerata dall'AI"));
    EXPECT_EQ(NoteHistory::label(Reason::sync), QStringLiteral("Arrivata da un altro computer"));

    const NoteHistory::Version v{QStringLiteral("/h/1__modifica.md"),
        QDateTime::fromSecsSinceEpoch(1, Qt::UTC),
        Reason::edit};
    NoteHistory::Version other = v;
    other.reason = Reason::ai;
    // Equality takes the reason into account: v and its copy collapse into one entry, and other,
    // with the same path and date, stays a second one.
    EXPECT_EQ((QSet<NoteHistory::Version>{v, v, other}).size(), 2);
}

} // namespace
