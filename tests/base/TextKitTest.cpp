/*
 * Checks the Unicode text helpers against tables: comparison that ignores case and accents,
 * composition, counting and cutting by grapheme, and two kinds of trimming. The tables hold plain
 * UTF-16 literals, which u() turns into a QString for each call.
 */
#include "Core/base/TextKit.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// QString, the global one, and not in the unnamed namespace below.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(TextKitTest, FoldIgnoresCaseAndDiacritics)
{
    // Folding may change the length of a text: ß becomes ss, so Straße equals STRASSE. Spaces are
    // kept, so a trailing one still makes two texts differ.
    struct Case {
        const char16_t *a;
        const char16_t *b;
        bool equal;
    };
    const Case cases[] = {
        {u"Città", u"CITTA", true},
        {u"perché", u"PERCHE", true},
        {u"Ångström", u"angstrom", true},
        {u"Straße", u"STRASSE", true},
        {u"e\u0301", u"É", true}, // decomposed and composed
        {u"İstanbul", u"istanbul", true},
        {u"ΆΘΗΝΑ", u"αθηνα", true},
        {u"casa", u"cassa", false},
        {u"perché", u"perche ", false},
        {u"", u"", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextKit::foldedEquals(u(c.a), u(c.b)), c.equal)
            << u(c.a).toStdString() << " / " << u(c.b).toStdString();
    }
    EXPECT_EQ(TextKit::fold(u(u"Città")), QStringLiteral("citta"));
    EXPECT_EQ(TextKit::fold(u(u"STRASSE")), TextKit::fold(u(u"straße")));
    EXPECT_EQ(TextKit::fold(u(u"👍🏽")), u(u"👍🏽")); // emoji modifiers are not marks
}

TEST(TextKitTest, NfcComposes)
{
    EXPECT_EQ(TextKit::nfc(u(u"perche\u0301")), u(u"perché"));
    EXPECT_EQ(TextKit::nfc(u(u"A\u030Angstro\u0308m")), u(u"Ångström"));
    EXPECT_EQ(TextKit::nfc(u(u"già")), u(u"già"));
    EXPECT_TRUE(TextKit::nfc(QString()).isEmpty());
}

TEST(TextKitTest, GraphemesCountAndCut)
{
    // The count is of graphemes, not code units: "\r\n" is one, while the reverse order "\n\r" is
    // two.
    struct Case {
        const char16_t *text;
        int count;
    };
    const Case cases[] = {
        {u"", 0},
        {u"abc", 3},
        {u"👍🏽", 1}, // skin tone: two code points, four code units
        {u"🇮🇹🇬🇧", 2}, // two flags
        {u"e\u0301", 1},
        {u"\r\n", 1},
        {u"\n\r", 2},
        {u"👨‍👩‍👧", 1}, // ZWJ sequence
        {u"a👍🏽b", 3},
        {u"perché", 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextKit::graphemeCount(u(c.text)), c.count) << u(c.text).toStdString();

    struct Prefix {
        const char16_t *text;
        int count;
        const char16_t *prefix;
    };
    // A cut falls between graphemes, so 3 of "ab\r\ncd" keeps both units of the line break and
    // returns four code units. A count past the end gives the whole text, and zero or a negative
    // count gives an empty one.
    const Prefix prefixes[] = {
        {u"a👍🏽b", 2, u"a👍🏽"},
        {u"🇮🇹🇬🇧", 1, u"🇮🇹"},
        {u"e\u0301x", 1, u"e\u0301"},
        {u"ab\r\ncd", 3, u"ab\r\n"},
        {u"abc", 3, u"abc"},
        {u"abc", 10, u"abc"},
        {u"abc", 0, u""},
        {u"abc", -1, u""},
    };
    for (const Prefix &p : prefixes)
        EXPECT_EQ(TextKit::graphemePrefix(u(p.text), p.count), u(p.prefix))
            << u(p.text).toStdString() << " " << p.count;
}

TEST(TextKitTest, TwoTrimSets)
{
    // A trim stops at the first character outside its set. In "  riga\n  " the narrower trim
    // removes the outer spaces but stops at the newline, which the wider one removes too.
    struct Case {
        const char16_t *text;
        const char16_t *spacesAndTabs;
        const char16_t *withNewlines;
    };
    const Case cases[] = {
        {u" \tciao\t ", u"ciao", u"ciao"},
        {u"\u00A0ciao\u3000\u2009", u"ciao", u"ciao"}, // no-break, ideographic and thin spaces are Zs
        {u"\nciao\n", u"\nciao\n", u"ciao"},
        {u"  riga\n  ", u"riga\n", u"riga"},
        {u"\r\n\u2028 a b \u0085\u2029\u000B\u000C", u"\r\n\u2028 a b \u0085\u2029\u000B\u000C", u"a b"},
        {u"\u200Bciao\u200B", u"\u200Bciao\u200B", u"\u200Bciao\u200B"}, // zero width space is not white space
        {u" \t ", u"", u""},
        {u"", u"", u""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextKit::trimSpacesAndTabs(u(c.text)), u(c.spacesAndTabs)) << u(c.text).toStdString();
        EXPECT_EQ(TextKit::trimWhitespaceAndNewlines(u(c.text)), u(c.withNewlines)) << u(c.text).toStdString();
        // Blank means that the wider trim leaves nothing, so an empty text is blank as well.
        EXPECT_EQ(TextKit::isBlank(u(c.text)), u(c.withNewlines).isEmpty()) << u(c.text).toStdString();
    }
}

} // namespace
