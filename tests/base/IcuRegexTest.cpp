/*
 * Checks the IcuRegex wrapper on text beyond ASCII: character classes, flags, groups with their
 * offsets, replacement, and use from several threads. Patterns and subjects are written as UTF-16
 * literals, turned into QString by u and compiled by regex, which reports a bad pattern and still
 * returns a usable object. Offsets are therefore counted in UTF-16 units, not in visible
 * characters. Invalid patterns are tested through IcuRegex::make directly, since regex would count
 * them as failures.
 */
#include "Core/base/IcuRegex.h"

#include <gtest/gtest.h>

#include <ostream>
#include <thread>
#include <vector>

// gtest looks for this function in the namespace of the printed type. QString is in the global
// one, so it has to stay outside the unnamed namespace below.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString u(const char16_t *text)
{
    // No length is given, so reading stops at the first null unit.
    return QString::fromUtf16(text);
}

IcuRegex regex(const char16_t *pattern, int flags = IcuRegex::none)
{
    auto made = IcuRegex::make(u(pattern), flags);
    EXPECT_TRUE(made.has_value()) << u(pattern).toStdString();
    // An empty negative lookahead fails at every position, so after a bad pattern the test goes on
    // with a regex that matches nothing instead of reading an empty result.
    return made.value_or(*IcuRegex::make(QStringLiteral("(?!)")));
}

QStringList wholeMatches(const IcuRegex &re, const QString &subject)
{
    QStringList out;
    // Group 0 is the whole match; matches come in the order of the text.
    for (const auto &m : re.allMatches(subject))
        out.append(m.group(0));
    return out;
}

TEST(IcuRegexTest, UnicodeAwareClasses)
{
    EXPECT_EQ(wholeMatches(regex(u"\\w+"), u(u"perché è così")), (QStringList{u(u"perché"), u(u"è"), u(u"così")}));
    // "ch" inside "perché" is not at a word boundary.
    const auto starts = regex(u"\\bch").allMatches(u(u"perché chiaro"));
    ASSERT_EQ(starts.size(), 1);
    // The é is a single unit at 5 and the space is at 6, so the second word starts at 7. The "ch"
    // at 3 follows a letter.
    EXPECT_EQ(starts[0].start, 7);
    // The Arabic-Indic digits count as decimal digits too, and two in a row form one match.
    EXPECT_EQ(wholeMatches(regex(u"\\d+"), u(u"a١٢b34")), (QStringList{u(u"١٢"), u(u"34")}));
}

TEST(IcuRegexTest, Flags)
{
    struct Case {
        const char16_t *pattern;
        int flags;
        const char16_t *subject;
        bool found;
    };
    // Pairs with the same pattern and subject show what one flag changes. The last row needs all
    // three at once: B against b, the line anchors inside the text, and a dot that crosses a line
    // break.
    const Case cases[] = {
        {u"città", IcuRegex::none, u"CITTÀ", false},
        {u"città", IcuRegex::caseInsensitive, u"CITTÀ", true},
        {u"strasse", IcuRegex::caseInsensitive, u"STRASSE", true},
        {u"^b$", IcuRegex::none, u"a\nb", false},
        {u"^b$", IcuRegex::multiline, u"a\nb\nc", true},
        {u"a.b", IcuRegex::none, u"a\nb", false},
        {u"a.b", IcuRegex::dotAll, u"a\nb", true},
        {u"^B.C$", IcuRegex::caseInsensitive | IcuRegex::multiline | IcuRegex::dotAll, u"x\nb\nc\ny", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(regex(c.pattern, c.flags).contains(u(c.subject)), c.found) << u(c.pattern).toStdString();
}

TEST(IcuRegexTest, WholeMatchAndInvalidPatterns)
{
    const IcuRegex digits = regex(u"\\d{4}");
    // matches asks for the whole subject, contains for any part of it, so "x2025" fails one and
    // passes the other.
    EXPECT_TRUE(digits.matches(QStringLiteral("2025")));
    EXPECT_FALSE(digits.matches(QStringLiteral("x2025")));
    EXPECT_TRUE(digits.contains(QStringLiteral("x2025")));
    EXPECT_FALSE(digits.contains(QString()));
    EXPECT_EQ(digits.pattern(), QStringLiteral("\\d{4}"));

    // An open group, an open set, a range whose maximum is below its minimum, and a lone
    // backslash. Each must give an empty result from make.
    for (const char16_t *bad : {u"(", u"[a-", u"a{2,1}", u"\\"})
        EXPECT_FALSE(IcuRegex::make(u(bad)).has_value()) << u(bad).toStdString();
}

TEST(IcuRegexTest, GroupsAndOffsets)
{
    const IcuRegex re = regex(u"(\\d+)-(\\d+)?x(y*)");
    const auto m = re.firstMatch(u(u"👍🏽 12-xz"));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->start, 5); // UTF-16 offset: the emoji with its tone is four units
    // The match is "12-x"; the z after it is not a y and stays out.
    EXPECT_EQ(m->length, 4);
    // The whole match plus the three groups of the pattern, including the one that took no part.
    ASSERT_EQ(m->groups.size(), 4);
    EXPECT_EQ(m->group(1), QStringLiteral("12"));
    EXPECT_EQ(m->groupStarts[1], 5);
    EXPECT_TRUE(m->group(2).isNull()); // did not take part
    EXPECT_EQ(m->groupStarts[2], -1);
    EXPECT_FALSE(m->group(3).isNull()); // took part, empty
    EXPECT_TRUE(m->group(3).isEmpty());
    // An empty group still has a position: right after the x, at 5 + 4.
    EXPECT_EQ(m->groupStarts[3], 9);
    // An index past the last group gives a null string, not an error.
    EXPECT_TRUE(m->group(9).isNull());

    const IcuRegex word = regex(u"\\w+");
    const QString text = QStringLiteral("uno due tre");
    // The search starts at the space in position 3 and finds the word at 4. Started at 5, inside
    // that word, it yields only the rest of it.
    EXPECT_EQ(word.firstMatch(text, 3)->group(0), QStringLiteral("due"));
    EXPECT_EQ(word.firstMatch(text, 5)->group(0), QStringLiteral("ue"));
    // 11 is the length of the text, a valid place with nothing left to match. 12 and -1 lie
    // outside it and must also give no match.
    EXPECT_FALSE(word.firstMatch(text, 11).has_value());
    EXPECT_FALSE(word.firstMatch(text, 12).has_value());
    EXPECT_FALSE(word.firstMatch(text, -1).has_value());
    // Empty matches advance rather than loop.
    EXPECT_EQ(regex(u"x*").allMatches(QStringLiteral("ab")).size(), 3);
}

TEST(IcuRegexTest, ReplaceAll)
{
    struct Case {
        const char16_t *pattern;
        const char16_t *subject;
        const char16_t *replacement;
        const char16_t *result;
    };
    // In the replacement, $1 inserts a group and a backslash makes the next character literal, so
    // the second row yields a plain dollar sign.
    const Case cases[] = {
        {u"(\\w+)@(\\w+)", u"anna@casa, bruno@ufficio", u"$2:$1", u"casa:anna, ufficio:bruno"},
        {u"\\d+", u"costa 10 o 20", u"\\$", u"costa $ o $"},
        {u"\\s+", u"a \t b\n\nc", u" ", u"a b c"},
        {u"z", u"abc", u"y", u"abc"},
        {u"(a)", u"abc", u"$9", u"abc"}, // no such group: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(regex(c.pattern).replaceAll(u(c.subject), u(c.replacement)), u(c.result))
            << u(c.pattern).toStdString();
}

TEST(IcuRegexTest, CopiesAndThreadsShareOnePattern)
{
    const IcuRegex original = regex(u"(\\w+)é");
    IcuRegex copy = original;
    // Starts with another pattern, so the assignment has to replace one that is already in place.
    IcuRegex assigned = regex(u"x");
    assigned = copy;
    IcuRegex moved = std::move(copy);
    EXPECT_EQ(assigned.pattern(), original.pattern());
    EXPECT_TRUE(moved.contains(u(u"perché")));

    std::vector<std::thread> threads;
    // Sized before the threads start, with one slot for each, so no two threads write to the same
    // element and the vector never moves.
    std::vector<int> found(8, 0);
    for (int t = 0; t < 8; ++t) {
        // original is shared by reference, while t is copied because the loop goes on changing it.
        threads.emplace_back([&original, &found, t] {
            // Two words end in é here, "perché" and "né"; "caffè" ends in another letter. Each
            // pass thus adds 2, and 200 passes give 400.
            const QString subject = u(u"caffè perché né ") + QString::number(t);
            for (int i = 0; i < 200; ++i)
                found[t] += int(original.allMatches(subject).size());
        });
    }
    // The counts may be read only after all threads have ended.
    for (auto &thread : threads)
        thread.join();
    for (int count : found)
        EXPECT_EQ(count, 2 * 200);
}

} // namespace
