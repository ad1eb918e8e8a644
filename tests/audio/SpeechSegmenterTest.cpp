/*
 * Feeds timed words to SpeechSegmenter and checks where it closes a segment and what it keeps
 * open. Most rules sit in one table: each row makes a single add call on a fresh segmenter,
 * compares the closed segments it returns, then reads the open text, start and end. Separate tests
 * cover state that lasts over several calls, the closing of the rest with take, and
 * lastMeaningful, which finds the character that decides whether a text ends a sentence.
 */
#include "Core/audio/speech/SpeechSegmenter.h"

#include "tests/audio/SpeechPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Word = SpeechSegmenter::Word;

// A missing time is passed as nullopt, which is different from 0: the segmenter then fills it in
// from the open segment or the start of the result.
Word w(const char *text, std::optional<double> start, std::optional<double> end)
{
    return Word{QString::fromUtf8(text), start, end};
}

TranscriptSegment seg(double start, double end, const char *text)
{
    return TranscriptSegment{start, end, QString::fromUtf8(text), std::nullopt};
}

// One add call and the state after it. The closed list is what add returns; the open fields are
// what the segmenter still holds, with no times when no timed word is open.
struct SegmenterCase {
    const char *name;
    QList<Word> words;
    // Start of the result the words came in; it matters when the first word has no start time of
    // its own.
    double rangeStart;
    QList<TranscriptSegment> closed;
    const char *openText; // what stays open afterwards
    std::optional<double> openStart;
    std::optional<double> openEnd;
};

// Shows the row's name in failure output, where the test itself is merely called "case" and a
// number.
void PrintTo(const SegmenterCase &c, std::ostream *out)
{
    *out << c.name;
}

class SegmenterRules : public ::testing::TestWithParam<SegmenterCase>
{
};

TEST_P(SegmenterRules, ClosesWhereTheRulesSay)
{
    const SegmenterCase &c = GetParam();
    // The limits are a soft one of 4 seconds, a hard one of 10 seconds and a long word of 0.9
    // seconds. From 4 seconds on, a comma, semicolon, colon or long word closes the segment: "
    // lunga" lasts from 3.5 to 4.4 and closes it, " breve" lasts 0.8 seconds and does not.
    SpeechSegmenter segmenter(4.0, 10.0, 0.9);
    EXPECT_EQ(segmenter.add(c.words, c.rangeStart), c.closed);
    // The open text is compared untrimmed: after a close the next word keeps its leading space, as
    // in " Poi", while closed segments come back trimmed.
    EXPECT_EQ(segmenter.text(), QString::fromUtf8(c.openText));
    EXPECT_EQ(segmenter.start(), c.openStart);
    EXPECT_EQ(segmenter.end(), c.openEnd);
}

// Lengths run from the open segment's own start. In the semicolon row " b;" ends at 4.2 and closes
// 0 to 4.2; the next segment opens at 5, so " d:" ending at 9.1 makes 4.1 seconds and closes too.
// In the hard limit row " d" ends at exactly 10 and closes, and " e" opens the next. In the
// untimed row "senza" takes 7 from the result start, " tempo" moves the end to 7.5 and " poi"
// leaves it there. In the reversed row " b" ends at 3, yet the segment keeps its end of 5.
INSTANTIATE_TEST_SUITE_P(SpeechSegmenter,
    SegmenterRules,
    ::testing::Values(SegmenterCase{"sentence end",
                          {w("Ciao", 0, 0.4), w(" a tutti.", 0.5, 1.0), w(" Poi", 1.2, 1.4)},
                          0,
                          {seg(0, 1.0, "Ciao a tutti.")},
                          " Poi",
                          1.2,
                          1.4},
        SegmenterCase{"spaces only: kept in the text, no times, no decision",
            {w("Ciao", 1, 1.5), w("   ", 40, 50), w("mondo", 1.6, 2)},
            0,
            {},
            "Ciao   mondo",
            1,
            2},
        SegmenterCase{"period before closing quote",
            {w("Ha", 0, 0.2), w(" detto \u201cbasta.\u201d", 0.3, 0.8)},
            0,
            {seg(0, 0.8, "Ha detto \u201cbasta.\u201d")},
            "",
            std::nullopt,
            std::nullopt},
        SegmenterCase{"period before closing parenthesis and bracket",
            {w("(vedi sopra.)]", 2, 2.5)},
            0,
            {seg(2, 2.5, "(vedi sopra.)]")},
            "",
            std::nullopt,
            std::nullopt},
        SegmenterCase{"ellipsis, question, exclamation",
            {w("Allora\u2026", 0, 1), w(" Chi?", 1, 2), w(" Tu!", 2, 3)},
            0,
            {seg(0, 1, "Allora\u2026"), seg(1, 2, "Chi?"), seg(2, 3, "Tu!")},
            "",
            std::nullopt,
            std::nullopt},
        SegmenterCase{
            "period with a combining mark is no period", {w("fine.\u0301", 0, 1)}, 0, {}, "fine.\u0301", 0, 1},
        SegmenterCase{
            "comma before the soft limit", {w("uno", 0, 0.5), w(" due,", 3.5, 3.9)}, 0, {}, "uno due,", 0, 3.9},
        SegmenterCase{"comma at exactly the soft limit",
            {w("uno", 0, 0.5), w(" due,", 3.5, 4.0)},
            0,
            {seg(0, 4.0, "uno due,")},
            "",
            std::nullopt,
            std::nullopt},
        SegmenterCase{"semicolon and colon after the soft limit",
            {w("a", 0, 1), w(" b;", 4, 4.2), w(" c", 5, 6), w(" d:", 9, 9.1)},
            0,
            {seg(0, 4.2, "a b;"), seg(5, 9.1, "c d:")},
            "",
            std::nullopt,
            std::nullopt},
        SegmenterCase{"long word after the soft limit",
            {w("a", 0, 1), w(" lunga", 3.5, 4.4)},
            0,
            {seg(0, 4.4, "a lunga")},
            "",
            std::nullopt,
            std::nullopt},
        SegmenterCase{
            "short word after the soft limit", {w("a", 0, 1), w(" breve", 3.6, 4.4)}, 0, {}, "a breve", 0, 4.4},
        SegmenterCase{"long word before the soft limit", {w("a", 0, 1), w(" lunga", 1, 3)}, 0, {}, "a lunga", 0, 3},
        SegmenterCase{"hard limit without punctuation",
            {w("a", 0, 0.5), w(" b", 4, 4.5), w(" c", 9, 9.5), w(" d", 9.6, 10), w(" e", 10.1, 10.2)},
            0,
            {seg(0, 10, "a b c d")},
            " e",
            10.1,
            10.2},
        SegmenterCase{"untimed words continue from the segment end, the first from the result start",
            {w("senza", std::nullopt, std::nullopt),
                w(" tempo", std::nullopt, 7.5),
                w(" poi", std::nullopt, std::nullopt)},
            7,
            {},
            "senza tempo poi",
            7,
            7.5},
        SegmenterCase{"an end before its start ends at the start; the segment end never moves back",
            {w("a", 2, 5), w(" b", 3, 1)},
            0,
            {},
            "a b",
            2,
            5},
        SegmenterCase{"no words", {}, 3, {}, "", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<SegmenterCase> &info) { return "case" + std::to_string(info.index); });

// A result without words must not reset or stretch what is open, even though its range starts at
// 30.
TEST(SpeechSegmenterTest, EmptyArrayLeavesTheOpenSegmentAlone)
{
    SpeechSegmenter segmenter(4.0, 10.0, 0.9);
    EXPECT_TRUE(segmenter.add({w("Ciao", 1, 1.5)}, 0).isEmpty());
    EXPECT_TRUE(segmenter.add({}, 30).isEmpty());
    EXPECT_EQ(segmenter.text(), u"Ciao");
    EXPECT_EQ(segmenter.start(), 1.0);
    EXPECT_EQ(segmenter.end(), 1.5);
}

TEST(SpeechSegmenterTest, TakeClosesWhatIsOpenAndAlwaysResets)
{
    SpeechSegmenter segmenter(4.0, 10.0, 0.9);
    // One second long and without closing punctuation, so the words stay open for take to close.
    ASSERT_TRUE(segmenter.add({w(" ultime parole ", 3, 4)}, 0).isEmpty());
    EXPECT_EQ(segmenter.take(), seg(3, 4, "ultime parole"));
    // The first take emptied the segmenter, so a second one has nothing to return.
    EXPECT_EQ(segmenter.take(), std::nullopt);

    // Text of spaces only, no times: nothing, but the text goes.
    ASSERT_TRUE(segmenter.add({w("  ", 1, 2)}, 0).isEmpty());
    EXPECT_EQ(segmenter.text(), u"  ");
    // Without a timed word there is no segment to give, but take must still drop the spaces, or
    // they would lead the next segment's text.
    EXPECT_EQ(segmenter.take(), std::nullopt);
    EXPECT_TRUE(segmenter.text().isEmpty());
}

// Closing quotes, parentheses and brackets at the end are passed over, so "ciao.\"'" still ends in
// a period; a text made of closers alone has no such character. Whole characters are compared, not
// code units: the thumb with its skin tone is four UTF-16 units and comes back in one piece.
TEST(SpeechSegmenterTest, LastMeaningfulSkipsClosers)
{
    const struct {
        const char *text;
        std::optional<QString> expected;
    } cases[] = {
        {"ciao.", QStringLiteral(".")},
        {"ciao.\"'", QStringLiteral(".")},
        {"fine\u00bb\u201d\u2019)]", QStringLiteral("e")},
        {"\u00bb)", std::nullopt},
        {"", std::nullopt},
        {"caff\u00e8", QStringLiteral("\u00e8")},
        {"e\u0301)", QStringLiteral("e\u0301")}, // one character: the letter with its mark
        {"ok \U0001F44D\U0001F3FD", QStringLiteral("\U0001F44D\U0001F3FD")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpeechSegmenter::lastMeaningful(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
