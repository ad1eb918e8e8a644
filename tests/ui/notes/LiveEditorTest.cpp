#include "ui/notes/EditorCommands.h"
#include "ui/notes/LiveEditorModel.h"

#include "tests/ui/QmlTestKit.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)

// The document turns CRLF into one break and shows no-break spaces and line separators as they
// are; none of that may reach the note unless the user edits, and then only what was edited.
TEST(LiveEditorModelTest, ShowingANoteWritesNothingAndEditsKeepItsOwnCharacters)
{
    const QString note = QStringLiteral("Prima\u00A0riga\r\nseconda\u2028riga\r\n- [ ] fare\r\n");
    QTextDocument document;
    LiveEditorModel model;
    QSignalSpy edited(&model, &LiveEditorModel::textEdited);
    model.setText(note);
    model.setDocument(&document);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(model.text(), note);
    EXPECT_EQ(EditorCommands::text(document), QStringLiteral("Prima\u00A0riga\nseconda\u2028riga\n- [ ] fare\n"));
    model.setText(note);
    EXPECT_EQ(edited.count(), 0);

    QTextCursor cursor(&document);
    cursor.setPosition(10);
    cursor.insertText(QStringLiteral("!"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.last().at(0).toString(),
        QStringLiteral("Prima\u00A0riga!\r\nseconda\u2028riga\r\n- [ ] fare\r\n"));

    // Joining two lines removes their CRLF; a break typed anew is a "\n".
    cursor.setPosition(11);
    cursor.deleteChar();
    EXPECT_EQ(model.text(), QStringLiteral("Prima\u00A0riga!seconda\u2028riga\r\n- [ ] fare\r\n"));
    cursor.setPosition(5);
    cursor.insertText(QStringLiteral("\n"));
    EXPECT_EQ(model.text(), QStringLiteral("Prima\n\u00A0riga!seconda\u2028riga\r\n- [ ] fare\r\n"));

    // Undoing brings the content back; a CRLF whose break was deleted returns as "\n", the
    // others stay as they were.
    while (document.isUndoAvailable())
        document.undo();
    EXPECT_EQ(model.text(), QStringLiteral("Prima\u00A0riga\nseconda\u2028riga\r\n- [ ] fare\r\n"));
}

TEST(LiveEditorModelTest, SplicesTheEditIntoTheRawText)
{
    struct Case {
        QString raw, before, after, expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("a\r\nb\r\nc"),
            QStringLiteral("a\nb\nc"),
            QStringLiteral("a\nbX\nc"),
            QStringLiteral("a\r\nbX\r\nc")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb"), QStringLiteral("ab"), QStringLiteral("ab")},
        {QStringLiteral("a\u2029b"), QStringLiteral("a\nb"), QStringLiteral("a\nb!"), QStringLiteral("a\u2029b!")},
        // A break typed after a lone CR would make a CRLF of it: the document's text instead.
        {QStringLiteral("a\rb"), QStringLiteral("a\nb"), QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb")},
        // Out of step: nothing of the raw text lines up.
        {QStringLiteral("zz"), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("ab")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LiveEditorModel::spliced(c.raw, c.before, c.after), c.expected) << c.raw.toStdString();
}

// A text replaced from outside while the user types (an edit merged in from disk): the caret
// stays by the text around it, not at its old index.
TEST(LiveEditorModelTest, AReplacementKeepsTheCaretByItsText)
{
    struct Case {
        const char *name;
        QString before, after;
        int caret, expected;
    };
    const QString typed = QStringLiteral("# Nota\n\nPrima aggiunta.");
    const std::vector<Case> cases = {
        {"lines added above", typed, QStringLiteral("# Nota\n\nScritto altrove.\n\nPrima aggiunta."), 23, 41},
        {"lines added below", typed, typed + QStringLiteral("\nDopo."), 23, 23},
        {"the caret inside the change", QStringLiteral("abcXYZdef"), QStringLiteral("abc12345def"), 4, 8},
        {"at the very start", typed, QStringLiteral("Sopra\n") + typed, 0, 0},
        {"past the end", QStringLiteral("abc"), QStringLiteral("ab"), 9, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LiveEditorModel::caretAfter(c.before, c.after, c.caret), c.expected) << c.name;
}

// The note module's views; any warning fails the test.
class LiveEditorQmlTest : public QmlTest<>
{
protected:
    LiveEditorQmlTest()
    {
        importModule("Norvane.Notes");
        failOnWarnings();
    }
};

TEST_F(LiveEditorQmlTest, ToolbarEditsTheAreaUndoablyAndAReplacementKeepsTheCaretInside)
{
    auto view = show(R"(
Column {
    property alias editor: editor
    property alias area: editor.area
    width: 520
    MarkdownEditorController { id: controller }
    FormattingToolbar { objectName: "toolbar"; controller: controller }
    LiveEditor { id: editor; width: 520; height: 300; controller: controller }
    FormattingToolbar { objectName: "lone"; controller: MarkdownEditorController {} }
}
)",
        QSize(520, 400));
    ASSERT_TRUE(view->rootObject());
    auto *editor = view->rootObject()->property("editor").value<QQuickItem *>();
    auto *area = view->rootObject()->property("area").value<QQuickItem *>();
    ASSERT_TRUE(editor && area);
    QSignalSpy edited(editor, SIGNAL(textEdited(QString)));
    auto *toolbar = child(*view, "toolbar");
    auto button
        = [&](QQuickItem *bar, const char *name) { return bar->findChild<QQuickItem *>(QString::fromLatin1(name)); };

    QMetaObject::invokeMethod(button(toolbar, "boldButton"), "clicked");
    EXPECT_EQ(area->property("text").toString(), QStringLiteral("**grassetto**"));
    EXPECT_EQ(area->property("selectedText").toString(), QStringLiteral("grassetto"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("**grassetto**"));

    press(view.get(), Qt::Key_X, {}, QStringLiteral("x"));
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("**x**"));
    press(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("**grassetto**"));
    press(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edited.last().at(0).toString(), QString());

    // The live styling is on the area's own document.
    editor->setProperty("text", QStringLiteral("# Titolo"));
    auto *model = editor->findChild<LiveEditorModel *>();
    ASSERT_TRUE(model && model->document());
    bool heading = false;
    for (const QTextLayout::FormatRange &range : model->document()->firstBlock().layout()->formats())
        heading = heading || range.format.property(QTextFormat::FontPixelSize).toInt() == 22;
    EXPECT_TRUE(heading);

    // Markup in a note is text: nothing of it is interpreted.
    const QString markup = QStringLiteral("<b>x</b> <img src=\"http://example.com/a.png\">");
    editor->setProperty("text", markup);
    EXPECT_EQ(EditorCommands::text(*model->document()), markup);
    EXPECT_EQ(area->property("text").toString(), markup);

    // A replacement from outside: no edit reported, the caret within the new text.
    const int before = int(edited.count());
    editor->setProperty("text", QString(130, u'a'));
    area->setProperty("cursorPosition", 120);
    editor->setProperty("text", QString(80, u'b'));
    EXPECT_EQ(area->property("cursorPosition").toInt(), 80);
    EXPECT_TRUE(area->property("selectedText").toString().isEmpty());
    EXPECT_EQ(edited.count(), before);

    // A toolbar whose controller has no editor does nothing.
    auto *lone = child(*view, "lone");
    for (const char *name : {"headingButton", "boldButton", "italicButton", "bulletButton", "todoButton", "linkButton"})
        QMetaObject::invokeMethod(button(lone, name), "clicked");
    EXPECT_EQ(area->property("text").toString(), QString(80, u'b'));
    EXPECT_EQ(edited.count(), before);
}
