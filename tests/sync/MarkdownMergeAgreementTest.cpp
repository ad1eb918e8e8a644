// The fast merge against the plain one it replaced, on random notes: same text, same conflicts.
#include "Core/sync/MarkdownMerge.h"
#include "tests/sync/MarkdownMergeReference.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// Lines chosen to meet often: few words, to-dos in several spellings of one key (case, spaces,
// time labels, canonical equivalents), markers, dates, duplicates, odd spaces and line ends.
const QStringList &pool()
{
    // The order counts: FewDistinctLines draws by index from the first three entries, so these
    // must stay plain lines that differ from each other.
    static const QStringList lines{
        u"a"_qs,
        u"b"_qs,
        u"c"_qs,
        QString(),
        u"## Titolo"_qs,
        u"caf\u00e9"_qs,
        u"cafe\u0301"_qs,
        u"riga\r"_qs,
        u"- [ ] Chiama Anna"_qs,
        u"- [x] Chiama Anna"_qs,
        u"- [X]  chiama  ANNA [01:02]"_qs,
        u"\t- [ ] Chiama Anna ⏳"_qs,
        u"- [ ] Chiama Anna 📨"_qs,
        u"- [ ] Chiama Anna 📅2026-03-01"_qs,
        u"- [ ] Chiama Anna 📅 2026-03-02 10:30"_qs,
        u"\u00a0- [ ] Chiama Anna"_qs,
        u"- [ ] Chiama\u00a0Anna"_qs,
        u"- [ ] Chiama\u2003 Anna\t"_qs,
        u"- [ ] Rivedere"_qs,
        u"- [x] Rivedere 📅 2026-01-01"_qs,
        u"- [ ] Rivedere [1:02:03] il caf\u00e9"_qs,
        u"- [ ] Rivedere il cafe\u0301"_qs,
        u"- [ ] ⏳"_qs,
        u"- [ ] "_qs,
        u"- [ ]"_qs,
        u"  - [x] Ordinare   la carta ⏳ 📅 2026-02-02"_qs,
        u"- [ ] Ordinare la carta"_qs,
        u"- [ ] ÀLTRO"_qs,
        u"- [ ] àltro"_qs,
    };
    return lines;
}

// Works on its own copy of the lines, so base stays intact for the other side. On an empty list
// only an insertion has an effect; the other cases use up an edit and change nothing.
QStringList edited(QStringList lines, std::mt19937 &random, int edits)
{
    // Draws from 0 to n - 1, so n must be at least 1: the distribution needs a lower bound no
    // greater than its upper one.
    const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int e = 0; e < edits; ++e) {
        // Drawn again for each edit because the list grows and shrinks. An insertion goes before
        // an existing line, never after the last one.
        const int at = lines.isEmpty() ? 0 : pick(int(lines.size()));
        switch (pick(4)) {
        case 0:
            lines.insert(at, pool().at(pick(int(pool().size()))));
            break;
        case 1:
            if (!lines.isEmpty())
                lines.removeAt(at);
            break;
        case 2:
            if (!lines.isEmpty())
                lines[at] = pool().at(pick(int(pool().size())));
            break;
        // An open to-do is ticked and keeps its key; any other line is reworded. "- [ ] Rivedere"
        // becomes "- [x] Rivedere", while "a" becomes "a rivisto".
        default:
            if (!lines.isEmpty() && lines[at].contains(u"- [ ]"_qs))
                lines[at].replace(u"- [ ]"_qs, u"- [x]"_qs);
            else if (!lines.isEmpty())
                lines[at] += u" rivisto"_qs;
            break;
        }
    }
    return lines;
}

// Must return void, since a failed ASSERT_EQ returns from here and drops the remaining rounds. The
// fixed seed makes a failing round repeatable with the same standard library.
void expectAgreement(int rounds, int maxLines, int maxEdits, unsigned seed)
{
    std::mt19937 random(seed);
    // Unlike pick in edited, the upper bound is included, hence the - 1 when it indexes the pool.
    const auto upTo = [&random](int n) { return std::uniform_int_distribution<int>(0, n)(random); };
    for (int round = 0; round < rounds; ++round) {
        QStringList base;
        const int size = upTo(maxLines);
        for (int i = 0; i < size; ++i)
            base.append(pool().at(upTo(int(pool().size()) - 1)));
        const QString b = base.join(u'\n');
        // Zero edits is a possible draw: that side then equals base, and the reference returns the
        // other side without aligning anything.
        const QString m = edited(base, random, upTo(maxEdits)).join(u'\n');
        const QString t = edited(base, random, upTo(maxEdits)).join(u'\n');
        // In the reference the flag decides a to-do's indent, state or date when both sides
        // changed it differently, so each triple runs both ways.
        for (const bool mineIsNewer : {false, true}) {
            const MarkdownMerge::Result fast = MarkdownMerge::merge(b, m, t, mineIsNewer);
            const MarkdownMerge::Result plain = MarkdownMergeReference::merge(b, m, t, mineIsNewer);
            ASSERT_EQ(fast.text, plain.text) << "round " << round << "\nbase:\n"
                                             << qPrintable(b) << "\nmine:\n"
                                             << qPrintable(m) << "\ntheirs:\n"
                                             << qPrintable(t);
            ASSERT_EQ(fast.conflicts, plain.conflicts) << "round " << round;
        }
    }
}

} // namespace

TEST(MarkdownMergeAgreementTest, ShortNotesWithManyEdits)
{
    expectAgreement(1500, 12, 8, 1);
}

// Long enough, and edited enough, for the plain alignment to widen its band several times.
TEST(MarkdownMergeAgreementTest, LongNotesWithEditsUpToARewrite)
{
    // In the reference, 300 unmatched lines over both sides outgrow half-widths 64, 128 and 256
    // and settle at 512.
    expectAgreement(30, 400, 300, 2);
}

// Plain lines from three words only: alignments full of ties.
TEST(MarkdownMergeAgreementTest, FewDistinctLines)
{
    // The three notes are drawn independently, not edited from one base. For base "a", "b" and
    // mine "b", "a", two matches of length one exist; the reference skips the base line on a tie
    // and pairs "b". A different choice here can change the merged text.
    std::mt19937 random(3);
    const auto upTo = [&random](int n) { return std::uniform_int_distribution<int>(0, n)(random); };
    const auto note = [&](int size) {
        QStringList lines;
        for (int i = 0; i < size; ++i)
            lines.append(pool().at(upTo(2)));
        return lines.join(u'\n');
    };
    for (int round = 0; round < 1000; ++round) {
        const QString b = note(upTo(30));
        const QString m = note(upTo(30));
        const QString t = note(upTo(30));
        // Alternating is enough: these notes hold no to-dos, and the reference consults the flag
        // only for to-do fields.
        const MarkdownMerge::Result fast = MarkdownMerge::merge(b, m, t, round % 2 == 0);
        const MarkdownMerge::Result plain = MarkdownMergeReference::merge(b, m, t, round % 2 == 0);
        ASSERT_EQ(fast.text, plain.text) << qPrintable(b) << "\n--\n" << qPrintable(m) << "\n--\n" << qPrintable(t);
        ASSERT_EQ(fast.conflicts, plain.conflicts);
    }
}
