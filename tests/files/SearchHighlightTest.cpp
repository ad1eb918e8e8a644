/*
 * Pins down how search matches are shown: splitting a marked snippet into runs, turning it into
 * escaped markup, and finding search terms in plain text. Snippets carry their matches as a pair
 * of invisible mark characters, which the run and markup tests place by hand. The other route
 * needs no marks: a query is folded into terms, and those terms are located in the original text
 * as ranges. Table-driven cases cover runs and ranges, while markup and term extraction are
 * checked inline.
 */
#include "Core/files/index/SearchHighlight.h"

#include "tests/ai/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using SearchHighlight::Range;
using SearchHighlight::Run;

// Unicode's first strong isolate and pop directional isolate, the same pair the index's search
// puts around a match in a snippet.
constexpr QChar kOpen(0x2068);
constexpr QChar kClose(0x2069);

struct SnippetCase {
    // Becomes the last part of the GoogleTest name, so it must be unique within its suite and hold
    // just letters, digits and underscores.
    const char *name;
    QString snippet;
    QList<Run> runs;
};

// GoogleTest prints the parameter through this, so a failing case shows its name instead of a dump
// of its fields.
std::ostream &operator<<(std::ostream &out, const SnippetCase &c)
{
    return out << c.name;
}

class SnippetRunsTest : public ::testing::TestWithParam<SnippetCase>
{
};

TEST_P(SnippetRunsTest, MarkedSpansBecomeMarkedRunsWithoutTheMarks)
{
    EXPECT_EQ(SearchHighlight::snippetRuns(GetParam().snippet), GetParam().runs);
}

// Adjacent unmarked text has to come back as one run: in "unclosed_mark" the opening mark is
// dropped and " b " joins "c d" into " b c d". A closing mark with no opening one stays in the
// text. An empty snippet gives no runs, not one empty run.
INSTANTIATE_TEST_SUITE_P(Snippets,
    SnippetRunsTest,
    ::testing::Values(SnippetCase{"two_matches",
                          QStringLiteral("il ") + kOpen + QStringLiteral("budget") + kClose + QStringLiteral(" del ")
                              + kOpen + QStringLiteral("Q3") + kClose,
                          {Run{QStringLiteral("il "), false},
                              Run{QStringLiteral("budget"), true},
                              Run{QStringLiteral(" del "), false},
                              Run{QStringLiteral("Q3"), true}}},
        SnippetCase{"no_marks", QStringLiteral("solo testo"), {Run{QStringLiteral("solo testo"), false}}},
        SnippetCase{"empty", QString(), {}},
        SnippetCase{"unclosed_mark",
            kOpen + QStringLiteral("a") + kClose + QStringLiteral(" b ") + kOpen + QStringLiteral("c d"),
            {Run{QStringLiteral("a"), true}, Run{QStringLiteral(" b c d"), false}}},
        SnippetCase{"stray_closing_mark",
            QStringLiteral("x") + kClose + QStringLiteral("y ") + kOpen + QStringLiteral("z") + kClose,
            {Run{QStringLiteral("x") + kClose + QStringLiteral("y "), false}, Run{QStringLiteral("z"), true}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SearchHighlightTest, EscapedSnippetKeepsNoteTextInertAndOnlyAddsItsOwnTags)
{
    const QString snippet = QStringLiteral("<img src=x> & ") + kOpen + QStringLiteral("<b>budget</b>") + kClose
        + QStringLiteral(" \"fine\"");
    // The note's own "<b>" comes out as "&lt;b&gt;", while the tags around the match are real, so
    // escaping has to be applied to the text and not to the finished markup.
    EXPECT_EQ(SearchHighlight::escapedSnippet(snippet, QStringLiteral("#0a84ff")),
        QStringLiteral("&lt;img src=x&gt; &amp; <b><font color=\"#0a84ff\">&lt;b&gt;budget&lt;/b&gt;</font></b> "
                       "&quot;fine&quot;"));
    // A tint that is not a colour value never reaches the markup.
    EXPECT_EQ(
        SearchHighlight::escapedSnippet(kOpen + QStringLiteral("a") + kClose, QStringLiteral("red\" onclick=\"x")),
        QStringLiteral("<b>a</b>"));
    EXPECT_EQ(SearchHighlight::escapedSnippet(QString(), QStringLiteral("#fff")), QString());
}

TEST(SearchHighlightTest, TermsAreFoldedWordsOfTwoOrMoreCharacters)
{
    // "3" is dropped for its length, and "Perché" loses both its capital and its accent.
    EXPECT_EQ(SearchHighlight::terms(QStringLiteral("Perché il CdA, 3 voti?")),
        (QStringList{QStringLiteral("perche"), QStringLiteral("il"), QStringLiteral("cda"), QStringLiteral("voti")}));
    EXPECT_EQ(SearchHighlight::terms(QStringLiteral("a")), QStringList());
    // "e" plus a combining accent is two code units but one character, so it is dropped like "è".
    // Repeated words are kept, not merged.
    EXPECT_EQ(SearchHighlight::terms(QStringLiteral("è e\u0300 città Città")),
        (QStringList{QStringLiteral("citta"), QStringLiteral("citta")}));
}

struct RangeCase {
    const char *name;
    QStringList terms;
    QString text;
    // Each range is a start and a length in UTF-16 code units of the original text, not of its
    // folded form.
    QList<Range> ranges;
};

std::ostream &operator<<(std::ostream &out, const RangeCase &c)
{
    return out << c.name;
}

class HighlightRangesTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(HighlightRangesTest, FindsEveryFoldedOccurrence)
{
    EXPECT_EQ(SearchHighlight::ranges(GetParam().terms, GetParam().text), GetParam().ranges);
}

// Ranges are grouped by term, then by position, so "b" before "a" gives 1 before 0. The scan
// resumes after a match: "aa" in "aaaa" is found at 0 and 2, not at 1. Folding "Straße" to
// "strasse" would move "budget" to 8, yet the expected start is 7. The emoji with its skin tone
// takes four code units and the space one, hence 5.
INSTANTIATE_TEST_SUITE_P(Texts,
    HighlightRangesTest,
    ::testing::Values(
        RangeCase{
            "accents_and_case", {QStringLiteral("citta")}, QStringLiteral("Città e CITTA"), {Range{0, 5}, Range{8, 5}}},
        RangeCase{"prefix_of_a_word", {QStringLiteral("bud")}, QStringLiteral("Budget"), {Range{0, 3}}},
        RangeCase{"no_overlaps", {QStringLiteral("aa")}, QStringLiteral("aaaa"), {Range{0, 2}, Range{2, 2}}},
        RangeCase{"no_terms", {}, QStringLiteral("testo"), {}},
        RangeCase{"empty_and_unfolded_terms_find_nothing",
            {QString(), QStringLiteral("Budget")},
            QStringLiteral("budget"),
            {}},
        RangeCase{"terms_in_order",
            {QStringLiteral("b"), QStringLiteral("a")},
            QStringLiteral("ab"),
            {Range{1, 1}, Range{0, 1}}},
        // Positions stay exact where a character folds longer, shorter or is made of several code units.
        RangeCase{"letter_folding_into_two",
            {QStringLiteral("strasse"), QStringLiteral("budget")},
            QStringLiteral("Straße budget"),
            {Range{0, 6}, Range{7, 6}}},
        RangeCase{"combining_accent", {QStringLiteral("perche")}, QStringLiteral("Perche\u0301 no"), {Range{0, 7}}},
        RangeCase{"after_an_emoji", {QStringLiteral("citta")}, QStringLiteral("👍🏽 città"), {Range{5, 5}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
