/*
 * Runs editor commands over a real QTextDocument from one table. The builders wrap, prefix and
 * link bind a command's own arguments, leaving a function of text and selection that a row can
 * hold. For each row the loop computes an Edit from the document's text, applies it, compares the
 * new text and the selection the Edit asks for, then undoes once and expects the first text again.
 */
#include "ui/notes/EditorCommands.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Command = std::function<EditorCommands::Edit(const QString &, EditorCommands::Selection)>;

Command wrap(const char *marker, const char *placeholder)
{
    // The lambda copies the pointers, not the characters behind them, so the arguments must
    // outlive the table; the string literals used here last as long as the program.
    return [=](const QString &text, EditorCommands::Selection s) {
        return EditorCommands::wrap(text, s, QString::fromUtf8(marker), QString::fromUtf8(placeholder));
    };
}

Command prefix(const char *prefix)
{
    return [=](const QString &text, EditorCommands::Selection s) {
        return EditorCommands::prefixLines(text, s, QString::fromUtf8(prefix));
    };
}

Command link()
{
    return [](const QString &text, EditorCommands::Selection s) {
        return EditorCommands::insertLink(text, s, QStringLiteral("testo"));
    };
}

// Selections are a start and a length: in "a**grassetto**b" the pair {3, 9} skips one letter and
// two stars and covers the nine letters of the placeholder.
struct Case {
    const char *name;
    const char *before;
    EditorCommands::Selection selection;
    Command command;
    const char *after;
    EditorCommands::Selection selected;
};

} // namespace

// Each command over a real document: the text and selection after it, and one undo taking it back.
TEST(EditorCommandsTest, EachCommandEditsAndSelectsAsOneUndoableStep)
{
    // In the row that selects {1, 4} the range ends at 5, inside "due", so two lines get the
    // prefix: 5 + 1 + 5 characters, and the break after them makes the selected 12.
    const std::vector<Case> cases = {
        {"bold, nothing selected, empty text", "", {0, 0}, wrap("**", "grassetto"), "**grassetto**", {2, 9}},
        {"bold in the middle of a word", "ab", {1, 0}, wrap("**", "grassetto"), "a**grassetto**b", {3, 9}},
        {"bold around a selection", "ciao", {0, 4}, wrap("**", "grassetto"), "**ciao**", {0, 8}},
        {"bold again doubles the markers", "**ciao**", {0, 8}, wrap("**", "grassetto"), "****ciao****", {0, 12}},
        {"italic, nothing selected", "", {0, 0}, wrap("*", "corsivo"), "*corsivo*", {1, 7}},
        {"bullet over three lines", "a\n- b\nc", {0, 7}, prefix("- "), "- a\n- b\n- c", {0, 11}},
        {"to-do in front of a bullet", "- item", {0, 0}, prefix("- [ ] "), "- [ ] - item", {0, 12}},
        {"bullet on a to-do changes nothing", "- [ ] task", {3, 0}, prefix("- "), "- [ ] task", {0, 10}},
        {"heading on a heading", "# Titolo", {2, 0}, prefix("## "), "## # Titolo", {0, 11}},
        {"bullet on the empty last line", "a\n", {2, 0}, prefix("- "), "a\n- ", {2, 2}},
        {"bullet on an empty line between two", "a\n\nb", {2, 0}, prefix("- "), "a\n- \nb", {2, 3}},
        {"a selection ending inside a line keeps the block's break",
            "uno\ndue\ntre",
            {1, 4},
            prefix("- "),
            "- uno\n- due\ntre",
            {0, 12}},
        {"an indented line gets the prefix before its indentation", "  x", {0, 0}, prefix("- "), "-   x", {0, 5}},
        {"link around a selection", "sito", {0, 4}, link(), "[sito](url)", {7, 3}},
        {"link, nothing selected", "vedi ", {5, 0}, link(), "vedi [testo](url)", {6, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        const QString before = QString::fromUtf8(c.before);
        // setPlainText() also empties the undo history, so a step found later comes from apply(),
        // even in the row whose text does not change.
        document.setPlainText(before);
        const EditorCommands::Edit edit = c.command(EditorCommands::text(document), c.selection);
        EditorCommands::apply(document, edit);
        EXPECT_EQ(EditorCommands::text(document), QString::fromUtf8(c.after));
        EXPECT_EQ(edit.after, c.selected);
        ASSERT_TRUE(document.isUndoAvailable());
        document.undo();
        EXPECT_EQ(EditorCommands::text(document), before);
    }
}
