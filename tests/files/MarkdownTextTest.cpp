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
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(q(l.line).toStdString());
        EXPECT_EQ(MarkdownText::toggledTodo(q(l.line), 0), q(l.toggled));
    }
    // The final line feed and the other lines come back as they were.
    EXPECT_EQ(MarkdownText::toggledTodo(QStringLiteral("a  \n- [ ] b\n"), 1), QStringLiteral("a  \n- [x] b\n"));
}

} // namespace
