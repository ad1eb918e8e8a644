/*
 * Checks the formats that MarkdownHighlighter leaves on the layout of each text block; the text
 * itself is not altered. Table rows name a Look for stretches of a line, formatAt() finds the
 * format that covers a character, and looks() compares it with the shared style. The other two
 * tests read chosen positions directly: one for inline marks inside headings and across line ends,
 * one for when setStyle() runs a new pass. A pass has to run before formats are read, so the tests
 * call rehighlight() right after building the highlighter.
 */
#include "ui/notes/MarkdownHighlighter.h"

#include "tests/support/TestEnv.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The three colours differ from each other and from black, so a run painted with the wrong one, or
// not painted, cannot pass for another.
const MarkdownHighlighter::Style s_style{
    1.0, QColor(0x11, 0x22, 0x33), QColor(0x00, 0x7A, 0xFF), QColor(0x99, 0x99, 0x99)};

// What a run of characters must show.
enum class Look {
    plain, // ink, body size, regular, upright, not struck
    dim, // marker colour
    bold,
    italic,
    struck, // marker colour and struck through
    link, // accent and underlined
    heading1, // bold, 22, ink
    heading2, // bold, 18, ink
};

// A half-open stretch, counted from the start of the line: {2, 7} covers positions 2 to 6.
// Characters outside a row's spans go unchecked, as the stars of "**x**" do.
struct Span {
    int from;
    int to;
    Look look;
};

struct Case {
    const char *line;
    std::vector<Span> spans;
};

// Gives the first range that holds the position. With none it returns an empty format, which fails
// every Look, plain included: ordinary text must carry its ink and size explicitly.
QTextCharFormat formatAt(const QTextBlock &block, int position)
{
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    }
    return {};
}

// Sizes are compared in pixels; a format that sets none reads as 0.
int pixelSize(const QTextCharFormat &format)
{
    return format.property(QTextFormat::FontPixelSize).toInt();
}

::testing::AssertionResult looks(const QTextCharFormat &f, Look look)
{
    const QColor fg = f.foreground().color();
    const bool bold = f.fontWeight() == QFont::Bold;
    bool ok = false;
    // Each look tests only what sets it apart: bold says nothing of colour or size, dim nothing of
    // weight or size.
    switch (look) {
    case Look::plain:
        ok = fg == s_style.ink && !bold && !f.fontItalic() && !f.fontStrikeOut() && !f.fontUnderline()
            && pixelSize(f) == 14;
        break;
    case Look::dim:
        ok = fg == s_style.marker && !f.fontStrikeOut();
        break;
    case Look::bold:
        ok = bold && !f.fontItalic();
        break;
    case Look::italic:
        ok = f.fontItalic() && !bold;
        break;
    case Look::struck:
        ok = fg == s_style.marker && f.fontStrikeOut();
        break;
    case Look::link:
        ok = fg == s_style.accent && f.fontUnderline();
        break;
    case Look::heading1:
        ok = bold && fg == s_style.ink && pixelSize(f) == 22;
        break;
    case Look::heading2:
        ok = bold && fg == s_style.ink && pixelSize(f) == 18;
        break;
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << fg.name().toStdString() << " bold " << bold << " italic "
                                         << f.fontItalic() << " struck " << f.fontStrikeOut() << " underline "
                                         << f.fontUnderline() << " size " << pixelSize(f);
}

} // namespace

TEST(MarkdownHighlighterTest, StylesEachLineAsItsMarkdownSays)
{
    // Marker spans take in the indentation and the space that follows: "  ## Part" is dim for 2 +
    // 3 characters, and the title starts at 5. A marker with nothing after it does not count, so
    // "# " is plain and "- [ ] " falls back to a bullet whose text is "[ ] ".
    const std::vector<Case> cases = {
        {"# Title", {{0, 2, Look::dim}, {2, 7, Look::heading1}}},
        {"  ## Part", {{0, 5, Look::dim}, {5, 9, Look::heading2}}},
        {"####### x", {{0, 9, Look::plain}}},
        {"#Title", {{0, 6, Look::plain}}},
        {"# ", {{0, 2, Look::plain}}},
        {"- [ ] task", {{0, 6, Look::dim}, {6, 10, Look::plain}}},
        {"- [x] done", {{0, 6, Look::dim}, {6, 10, Look::struck}}},
        {"- [X] done", {{0, 6, Look::dim}, {6, 10, Look::struck}}},
        {"- [ ] ", {{0, 2, Look::dim}, {2, 6, Look::plain}}},
        {"- [x] ", {{0, 2, Look::dim}, {2, 6, Look::plain}}},
        {"* item", {{0, 2, Look::dim}, {2, 6, Look::plain}}},
        {"- item", {{0, 2, Look::dim}, {2, 6, Look::plain}}},
        {"-item", {{0, 5, Look::plain}}},
        {"*item", {{0, 5, Look::plain}}},
        {"1. uno", {{0, 6, Look::plain}}},
        {"> citazione", {{0, 11, Look::plain}}},
        {"**bold**", {{0, 2, Look::dim}, {2, 6, Look::bold}, {6, 8, Look::dim}}},
        {"**a*b**", {{0, 7, Look::plain}}},
        {"*it*", {{0, 1, Look::dim}, {1, 3, Look::italic}, {3, 4, Look::dim}}},
        {"a*b*c", {{0, 5, Look::plain}}},
        {"**x**", {{2, 3, Look::bold}}},
        // Word characters are Unicode's: a letter with an accent stands next to the stars.
        {"perché*x*è", {{0, 10, Look::plain}}},
        {"[Sito](pagina)", {{0, 1, Look::dim}, {1, 5, Look::link}, {5, 14, Look::dim}}},
        {"- [x] vedi [Sito](p)", {{6, 11, Look::struck}, {12, 16, Look::link}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QTextDocument document;
        // Spans count characters after decoding, not bytes: "perché*x*è" has 10 positions, though
        // its UTF-8 form is longer.
        document.setPlainText(QString::fromUtf8(c.line));
        // Declared after the document it works on, so it is destroyed first.
        MarkdownHighlighter highlighter(&document, s_style);
        highlighter.rehighlight();
        const QTextBlock block = document.firstBlock();
        for (const Span &span : c.spans) {
            for (int i = span.from; i < span.to; ++i)
                EXPECT_TRUE(looks(formatAt(block, i), span.look)) << "at " << i;
        }
    }
}

TEST(MarkdownHighlighterTest, InlineRunsKeepTheLineAndNeverSpanLines)
{
    QTextDocument document;
    // Four blocks come of this: the heading, the two halves of the link, and a last one in which
    // U+2028 separates lines without starting a new block.
    document.setPlainText(QStringLiteral("# Hello **world**\n[Si\nto](x)\nuno\u2028- due"));
    MarkdownHighlighter highlighter(&document, s_style);
    highlighter.rehighlight();

    const QTextBlock heading = document.firstBlock();
    // Position 12 lies in "world", which runs from 10 to 14; position 8 is the first star before
    // it.
    const QTextCharFormat world = formatAt(heading, 12);
    EXPECT_EQ(world.fontWeight(), QFont::Bold);
    EXPECT_EQ(pixelSize(world), 22); // the heading's size survives the bold run
    EXPECT_TRUE(looks(formatAt(heading, 8), Look::dim));

    // A link broken over two lines is no link.
    for (QTextBlock block = heading.next(); block.blockNumber() <= 2; block = block.next()) {
        // length() also counts the block's closing separator, which is no character of the line,
        // hence the minus one.
        for (int i = 0; i < block.length() - 1; ++i)
            EXPECT_TRUE(looks(formatAt(block, i), Look::plain)) << block.text().toStdString() << " at " << i;
    }
    // A line separator inside a paragraph starts a line of its own: "- " after it is a bullet.
    const QTextBlock soft = document.lastBlock();
    // "uno" takes 0 to 2 and the separator 3, so the marker sits at 4 and 5 and its text starts at
    // 6.
    EXPECT_TRUE(looks(formatAt(soft, 4), Look::dim));
    EXPECT_TRUE(looks(formatAt(soft, 5), Look::dim));
    EXPECT_TRUE(looks(formatAt(soft, 6), Look::plain));
}

TEST(MarkdownHighlighterTest, RestylesOnANewScaleOrColourOnly)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("# T\n[a](b) testo"));
    MarkdownHighlighter highlighter(&document, s_style);
    highlighter.rehighlight();
    // Formats cleared behind the highlighter's back show whether a pass ran.
    auto clear = [&] {
        // This clears the layouts and leaves the text alone, so the clearing itself is no edit
        // that would call for a new pass.
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
            block.layout()->clearFormats();
    };

    clear();
    // An equal style must not cost a pass: the formats stay cleared.
    highlighter.setStyle(s_style);
    EXPECT_TRUE(document.firstBlock().layout()->formats().isEmpty());

    MarkdownHighlighter::Style larger = s_style;
    larger.scale = 1.5;
    highlighter.setStyle(larger);
    // Both sizes follow the scale: 22 * 1.5 = 33 for the title, 14 * 1.5 = 21 for body text.
    EXPECT_EQ(pixelSize(formatAt(document.firstBlock(), 2)), 33);
    EXPECT_EQ(pixelSize(formatAt(document.lastBlock(), 8)), 21);

    // Copied from larger, so that the colours are the sole difference and the scale cannot be what
    // sets off the pass.
    MarkdownHighlighter::Style recoloured = larger;
    recoloured.ink = QColor(0x44, 0x44, 0x44);
    recoloured.accent = QColor(0xFF, 0x00, 0x00);
    highlighter.setStyle(recoloured);
    EXPECT_EQ(formatAt(document.firstBlock(), 2).foreground().color(), recoloured.ink);
    EXPECT_EQ(formatAt(document.lastBlock(), 1).foreground().color(), recoloured.accent);
    EXPECT_EQ(formatAt(document.lastBlock(), 8).foreground().color(), recoloured.ink);

    // Cleared again, so the marker colour read below can come only from a pass caused by that one
    // change.
    clear();
    recoloured.marker = QColor(0x10, 0x10, 0x10);
    highlighter.setStyle(recoloured);
    EXPECT_EQ(formatAt(document.firstBlock(), 0).foreground().color(), recoloured.marker);
}
