#include "Core/files/MarkdownText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t *input;
    const char16_t *expected;
};

QString q(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(MarkdownTextTest, PlainStripsInlineMarks)
{
    const Case cases[] = {
        {u"**Didar** – rivedere il [budget](https://x.it/a) `Q3`", u"Didar – rivedere il budget Q3"},
        {u"## Decisioni", u"Decisioni"},
        {u"  ## Decisioni", u"## Decisioni"}, // the heading mark counts only at the very start
        {u"snake_case", u"snake_case"},
        {u"2 * 3", u"2 * 3"},
        {u"_nota_", u"nota"},
        {u"*enfasi* e __forte__ e ~~via~~", u"enfasi e forte e via"},
        {u"\t testo \u00A0", u"testo"},
        {u"[vuoto]()", u"vuoto"},
        {u"# titolo\n# altro", u"titolo\n# altro"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(q(c.input).toStdString());
        EXPECT_EQ(MarkdownText::plain(q(c.input)), q(c.expected));
    }
}

TEST(MarkdownTextTest, PlainTextKeepsLinesAndDropsOuterBlankLines)
{
    const Case cases[] = {
        {u"* uno", u"- uno"},
        {u"  + due", u"  - due"},
        {u"> citazione", u"citazione"},
        {u"### Titolo", u"Titolo"},
        {u"\n  \nuno\n\n**due**\n \t\n", u"uno\n\ndue"},
        {u" \n\t\n", u""},
        {u"uno  ", u"uno  "}, // lines are not trimmed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(q(c.input).toStdString());
        EXPECT_EQ(MarkdownText::plainText(q(c.input)), q(c.expected));
    }
}

TEST(MarkdownTextTest, LinksKeepTheirTextOnly)
{
    const Case cases[] = {
        {u"[a](b) e [c](d)", u"a e c"},
        {u"[[a](b)", u"[a"},
        {u"[a]](b)", u"[a]](b)"},
        {u"[a] (b) [c](d", u"[a] (b) [c](d"},
        {u"[](x)y", u"y"},
        {u"[a](b)(c)", u"a(c)"},
        {u"[a [b](c) d](e)", u"a [b d](e)"},
        {u"[x] [a](b)", u"[x] a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(q(c.input).toStdString());
        EXPECT_EQ(MarkdownText::plain(q(c.input)), q(c.expected));
    }
    // A line full of "[" stays as it is, in one pass rather than one per "[".
    const QString brackets(40'000, u'[');
    EXPECT_EQ(MarkdownText::plainText(brackets), brackets);
    const QString unclosed = QStringLiteral("[](").repeated(20'000);
    EXPECT_EQ(MarkdownText::plainText(unclosed), unclosed);
}

TEST(MarkdownTextTest, ToggledTodoFlipsOneBox)
{
    const QString three = QStringLiteral("# Note\n- punto\n  - [ ] chiamare");
    EXPECT_EQ(MarkdownText::toggledTodo(three, 2), QStringLiteral("# Note\n- punto\n  - [x] chiamare"));
    EXPECT_EQ(MarkdownText::toggledTodo(three, 0), three);
    EXPECT_EQ(MarkdownText::toggledTodo(three, 3), three);
    EXPECT_EQ(MarkdownText::toggledTodo(three, -1), three);

    struct Line {
        const char16_t *line;
        const char16_t *toggled;
    };
    const Line lines[] = {
        {u"- [X] fatto", u"- [ ] fatto"},
        {u"\t- [x] fatto", u"\t- [ ] fatto"},
        {u"- [ ] primo - [x] secondo", u"- [x] primo - [x] secondo"},
        {u"- [x] primo - [ ] secondo", u"- [ ] primo - [ ] secondo"},
        {u"testo - [ ] dentro", u"testo - [x] dentro"},
        {u"testo - [X] dentro", u"testo - [ ] dentro"},
        // Indentation is every space separator and tab, as the action reader trims it: the
        // leading box flips, never one inside the text.
        {u"\u00A0- [x] Rivedere - [ ] bozza", u"\u00A0- [ ] Rivedere - [ ] bozza"},
        {u"\u3000\t\u2003- [ ] primo - [x] secondo", u"\u3000\t\u2003- [x] primo - [x] secondo"},
        {u"\u200B- [x] primo - [ ] secondo", u"\u200B- [x] primo - [x] secondo"},
        // Boxes back to back, none leading: the same one flips each time.
        {u"]- [ ]- [ ]", u"]- [ ]- [x]"},
        {u"a - [x] b - [ ]", u"a - [x] b - [x]"},
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(q(l.line).toStdString());
        EXPECT_EQ(MarkdownText::toggledTodo(q(l.line), 0), q(l.toggled));
        // Toggling twice gives the line back (an upper-case X comes back lower-case).
        EXPECT_EQ(MarkdownText::toggledTodo(q(l.toggled), 0),
            q(l.line).replace(QStringLiteral("[X]"), QStringLiteral("[x]")));
    }
    // The final line feed and the other lines come back as they were.
    EXPECT_EQ(MarkdownText::toggledTodo(QStringLiteral("a  \n- [ ] b\n"), 1), QStringLiteral("a  \n- [x] b\n"));
}

} // namespace
