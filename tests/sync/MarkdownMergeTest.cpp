/*
 * Merges a base, mine and theirs version of a note with MarkdownMerge::merge and compares both the
 * text and the number of conflicts with answers written by hand. Short inputs are rows of one
 * table run by a single parameterized body, so a new rule is a new row. Long notes are built in
 * loops, where the expected text is edited step by step beside the two sides. The conflict wording
 * is spelled out once here and joined into the expected texts, so a change of wording in the merge
 * fails the cases that hold a conflict.
 */
#include "Core/sync/MarkdownMerge.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

// First line of a conflict block, matched to the letter. Mine's passage follows it, then kOr, then
// theirs; that order holds whichever side is newer, as the rows and long tests with mineIsNewer
// true show. Neither constant ends in a line break, so the cases add their own around them.
const QString kConflict
    = u"> \u26A0\uFE0F Conflitto: due versioni di questo passaggio, tenute entrambe. Cancella quella che non vuoi."_qs;
const QString kOr = u"> \u2500\u2500 oppure \u2500\u2500"_qs;

// One row of the table. The three versions are passed to the merge as they stand, so trailing
// newlines, carriage returns and doubled spaces in them are part of what is tested.
struct Case {
    const char *what;
    QString base;
    QString mine;
    QString theirs;
    // Settles a field both sides set differently. In the two dates row it is true and mine's
    // 2026-01-01 wins although theirs is the later day: the age of the side counts, not the value
    // of the date.
    bool mineIsNewer;
    QString expected;
    // Counts conflict blocks, not lines: two separate passages changed on both sides give 2, while
    // one block that holds several lines gives 1.
    int conflicts;
};

class MarkdownMergeTest : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(MarkdownMergeTest, Merges)
{
    const Case &c = GetParam();
    const MarkdownMerge::Result result = MarkdownMerge::merge(c.base, c.mine, c.theirs, c.mineIsNewer);
    // The comparison is exact, so a lost final newline fails too. The whole merged text is printed
    // because the difference is often just spacing or a marker's place.
    EXPECT_EQ(result.text, c.expected) << c.what << "\n" << qPrintable(result.text);
    EXPECT_EQ(result.conflicts, c.conflicts) << c.what;
}

// The first rows return one side untouched, [X] and odd spacing included, since nothing had to be
// merged. A to-do combined from both sides is rewritten instead: 📅2026-03-01 comes out as 📅
// 2026-03-01. Keep both kinds of row when changing the normal form, as they fix where it applies
// and where it must not.
INSTANTIATE_TEST_SUITE_P(Cases,
    MarkdownMergeTest,
    ::testing::Values(
        Case{"same on both sides: mine as given", u"a"_qs, u"- [X]  b"_qs, u"- [X]  b"_qs, false, u"- [X]  b"_qs, 0},
        Case{"base equals mine: theirs as given", u"a\n"_qs, u"a\n"_qs, u"- [X]   x ⏳"_qs, true, u"- [X]   x ⏳"_qs, 0},
        Case{"canonically equal texts count as equal",
            u"caf\u00e9"_qs,
            u"cafe\u0301"_qs,
            u"nuovo"_qs,
            false,
            u"nuovo"_qs,
            0},
        Case{"two different to-dos ticked",
            u"# A\n- [ ] uno\n- [ ] due\n"_qs,
            u"# A\n- [x] uno\n- [ ] due\n"_qs,
            u"# A\n- [ ] uno\n- [x] due\n"_qs,
            false,
            u"# A\n- [x] uno\n- [x] due\n"_qs,
            0},
        Case{"tick on one side, date on the other",
            u"- [ ] Inviare il verbale"_qs,
            u"- [x] Inviare il verbale"_qs,
            u"- [ ] Inviare il verbale 📅2026-03-01"_qs,
            false,
            u"- [x] Inviare il verbale 📅 2026-03-01"_qs,
            0},
        Case{"two dates: the newer side's",
            u"- [ ] T"_qs,
            u"- [ ] T 📅 2026-01-01"_qs,
            u"- [ ] T 📅 2026-02-02"_qs,
            true,
            u"- [ ] T 📅 2026-01-01"_qs,
            0},
        Case{"added on both sides without base: the dated one and either tick",
            u"# X"_qs,
            u"# X\n- [ ] Nuovo"_qs,
            u"# X\n- [x] Nuovo 📅 2026-05-05"_qs,
            true,
            u"# X\n- [x] Nuovo 📅 2026-05-05"_qs,
            0},
        Case{"unticked on one side, left on the other",
            u"- [x] T\nz"_qs,
            u"- [ ] T\nz"_qs,
            u"- [x] T\ny"_qs,
            false,
            u"- [ ] T\ny"_qs,
            0},
        Case{"one plain line changed differently",
            u"a\nb\nc"_qs,
            u"a\nB1\nc"_qs,
            u"a\nB2\nc"_qs,
            false,
            u"a\n"_qs + kConflict + u"\nB1\n"_qs + kOr + u"\nB2\nc"_qs,
            1},
        Case{"two passages far apart",
            u"a\nb\nc\nd\ne"_qs,
            u"A1\nb\nc\nd\nE1"_qs,
            u"A2\nb\nc\nd\nE2"_qs,
            false,
            kConflict + u"\nA1\n"_qs + kOr + u"\nA2\nb\nc\nd\n"_qs + kConflict + u"\nE1\n"_qs + kOr + u"\nE2"_qs,
            2},
        Case{"different tails",
            u"a"_qs,
            u"a\nm"_qs,
            u"a\nt"_qs,
            false,
            u"a\n"_qs + kConflict + u"\nm\n"_qs + kOr + u"\nt"_qs,
            1},
        Case{"one tail", u"a\nb"_qs, u"a\nb\nm"_qs, u"A\nb"_qs, false, u"A\nb\nm"_qs, 0},
        Case{"empty base, two one-line notes",
            QString(),
            u"mia"_qs,
            u"tua"_qs,
            false,
            kConflict + u"\nmia\n"_qs + kOr + u"\ntua"_qs,
            1},
        Case{"passage deleted while the other side only ticked in it",
            u"a\n- [ ] T\nb\nc"_qs,
            u"a\n- [x] T\nb\nc"_qs,
            u"a\nc"_qs,
            false,
            u"a\nc"_qs,
            0},
        Case{"passage reworded while the other side ticked: conflict showing the tick",
            u"a\n- [ ] T\nb\nc"_qs,
            u"a\n- [x] T\nb\nc"_qs,
            u"a\n- [ ] T nuovo\nc"_qs,
            false,
            u"a\n"_qs + kConflict + u"\n- [x] T\nb\n"_qs + kOr + u"\n- [ ] T nuovo\nc"_qs,
            1},
        Case{"theirs changed only case, spacing and time labels: mine's wording",
            u"- [ ] Chiama Anna\nx"_qs,
            u"- [ ] Chiama Anna\ny"_qs,
            u"- [ ] chiama  ANNA [01:02]\nx"_qs,
            false,
            u"- [ ] Chiama Anna\ny"_qs,
            0},
        Case{"the same to-do twice is carried as plain the second time",
            u"x"_qs,
            u"x\n- [ ] Uguale\n- [ ]  Uguale"_qs,
            u"y"_qs,
            false,
            kConflict + u"\nx\n- [ ] Uguale\n- [ ]  Uguale\n"_qs + kOr + u"\ny"_qs,
            1},
        Case{"the normal form of a to-do line",
            u"a"_qs,
            u"b"_qs,
            u"c\n\t- [X]  Fare   ⏳ la  cosa"_qs,
            false,
            kConflict + u"\nb\n"_qs + kOr + u"\nc\n\t- [x] Fare la cosa ⏳"_qs,
            1},
        Case{"a box with only a marker stays plain",
            u"a"_qs,
            u"a\nz"_qs,
            u"- [ ] ⏳\n- [ ]\nb"_qs,
            false,
            kConflict + u"\na\nz\n"_qs + kOr + u"\n- [ ] ⏳\n- [ ]\nb"_qs,
            1},
        // The line mine's addition pushed down is no part of mine's change: theirs' edit below
        // it merges cleanly.
        Case{"a line added above one side's edit",
            u"a\nb\nc"_qs,
            u"a\nnuova\nb\nc"_qs,
            u"a\nb\nC"_qs,
            false,
            u"a\nnuova\nb\nC"_qs,
            0},
        Case{"lines added at one place by both sides, an edit below",
            u"a\nb\nc"_qs,
            u"a\nmia\nb\nc"_qs,
            u"a\nloro\nb\nC"_qs,
            true,
            u"a\n"_qs + kConflict + u"\nmia\n"_qs + kOr + u"\nloro\nb\nC"_qs,
            1},
        Case{"carriage returns stay in raw lines",
            u"a\r\nm\r\nb\r\n"_qs,
            u"A\r\nm\r\nb\r\n"_qs,
            u"a\r\nm\r\n- [ ] B\r\n"_qs,
            false,
            u"A\r\nm\r\n- [ ] B\r\n"_qs,
            0}));

// Both lines carry the word Rivedere and differ only by the date. Were to-dos paired by their
// words alone, the tick of one could land on the other.
TEST(MarkdownMergeHomographTest, SameWordsWithAndWithoutADateAreTwoToDos)
{
    const QString base = u"- [ ] Rivedere\n- [ ] Rivedere 📅 2026-01-01"_qs;
    const auto result = MarkdownMerge::merge(base,
        u"- [x] Rivedere\n- [ ] Rivedere 📅 2026-01-01"_qs,
        u"- [ ] Rivedere\n- [x] Rivedere 📅 2026-01-01"_qs,
        false);
    EXPECT_EQ(result.text, u"- [x] Rivedere\n- [x] Rivedere 📅 2026-01-01"_qs);
    EXPECT_EQ(result.conflicts, 0);
}

// Long notes with many edits on one side: the alignment of lines must be the longest one
// whatever the number of changes, so that edits far apart never meet in a conflict.
TEST(MarkdownMergeLongNoteTest, ManyChangesOnOneSideMergeWithAFewOnTheOther)
{
    // Every fifth line, starting from 0, is a to-do and the rest are plain, so index 5 holds
    // "Compito 5" and index 595 a to-do as well.
    QStringList base;
    for (int i = 0; i < 600; ++i)
        base.append(i % 5 == 0 ? u"- [ ] Compito %1"_qs.arg(i) : u"Riga %1 della discussione"_qs.arg(i));
    // The run starts at 200 and stops before 590. The sizes therefore rewrite 8, 120 and 312 plain
    // lines: the last would reach 599 but is cut to 390 lines, a fifth of them to-dos left alone.
    for (const int rewritten : {10, 150, 400}) {
        SCOPED_TRACE(rewritten);
        QStringList mine = base;
        QStringList theirs = base;
        QStringList expected = base;
        // Mine rewrites a long run and drops a passage; theirs ticks a to-do and adds a line elsewhere.
        for (int i = 200; i < 200 + rewritten && i < 590; ++i) {
            if (i % 5 != 0) {
                mine[i] = u"Riga %1 riscritta"_qs.arg(i);
                expected[i] = mine[i];
            }
        }
        mine.remove(595, 3);
        expected.remove(595, 3);
        theirs[5] = u"- [x] Compito 5"_qs;
        expected[5] = theirs[5];
        theirs.insert(100, u"Aggiunta loro"_qs);
        expected.insert(100, u"Aggiunta loro"_qs);
        const auto result = MarkdownMerge::merge(base.join(u'\n'), mine.join(u'\n'), theirs.join(u'\n'), true);
        EXPECT_EQ(result.conflicts, 0);
        EXPECT_EQ(result.text, expected.join(u'\n'));
    }
}

namespace {

// Builds count lines from a shape whose %1 takes from, from + 1 and so on, with no newline at the
// end: three lines of "riga %1" give "riga 0\nriga 1\nriga 2".
QString numbered(int count, const QString &shape, int from = 0)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(shape.arg(from + i));
    return lines.join(u'\n');
}

} // namespace

// Versions with nothing in common, too long for the exact walk: each side is one passage, kept
// whole in one block, and the merge ends without holding a table of the two lengths.
TEST(MarkdownMergeLongNoteTest, UnrelatedLongVersionsBecomeOneConflict)
{
    // A full table over two sides of 20,000 lines would have 400 million cells.
    const QString base = numbered(20000, u"base %1"_qs);
    const QString mine = numbered(20000, u"mia %1"_qs);
    const QString theirs = numbered(20000, u"loro %1"_qs);
    const auto result = MarkdownMerge::merge(base, mine, theirs, true);
    EXPECT_EQ(result.conflicts, 1);
    EXPECT_EQ(result.text, kConflict + u'\n' + mine + u'\n' + kOr + u'\n' + theirs);
}

// Long versions whose alignment is beyond the exact walk still merge: edits far apart on the
// two sides of a note whose mine moved a long run.
TEST(MarkdownMergeLongNoteTest, FarApartEditsMergeBeyondTheExactWalk)
{
    QStringList base = numbered(6000, u"riga %1"_qs).split(u'\n');
    QStringList mine = base;
    // 3,000 lines rewritten: more edits than the exact walk keeps paths for.
    for (int i = 1000; i < 4000; ++i)
        mine[i] = u"riscritta %1"_qs.arg(i);
    QStringList theirs = base;
    theirs[5500] = u"loro"_qs;
    QStringList expected = mine;
    expected[5500] = u"loro"_qs;
    const auto result = MarkdownMerge::merge(base.join(u'\n'), mine.join(u'\n'), theirs.join(u'\n'), true);
    EXPECT_EQ(result.conflicts, 0);
    EXPECT_EQ(result.text, expected.join(u'\n'));
}

// Past its time bound the merge stops aligning and keeps both versions whole.
TEST(MarkdownMergeLongNoteTest, AMergePastItsTimeBoundKeepsBothVersions)
{
    QStringList lines = numbered(3000, u"riga %1"_qs).split(u'\n');
    const QString base = lines.join(u'\n');
    // All three versions hold the same 3,000 lines in different orders: mine counts down from
    // 2999, theirs starts at 1999, reaches 0 and goes on from 2999 to 2000. No two are equal, so
    // the merge cannot simply return one side.
    std::reverse(lines.begin(), lines.end());
    const QString mine = lines.join(u'\n');
    std::rotate(lines.begin(), lines.begin() + 1000, lines.end());
    const QString theirs = lines.join(u'\n');
    // With a bound of zero milliseconds the note need not be slow enough to outlast a real one.
    const auto result = MarkdownMerge::merge(base, mine, theirs, false, std::chrono::milliseconds(0));
    EXPECT_EQ(result.conflicts, 1);
    EXPECT_EQ(result.text, kConflict + u'\n' + mine + u'\n' + kOr + u'\n' + theirs);
}
