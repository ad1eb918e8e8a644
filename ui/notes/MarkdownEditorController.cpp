/*
 * Runs editing commands on the registered text area. Each public command wraps one EditorCommands
 * function in a callback; perform feeds it the document's text and selection, applies the edit it
 * returns, selects the result and gives the area keyboard focus. The document is looked up anew
 * for each command.
 */
#include "ui/notes/MarkdownEditorController.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextDocument>

MarkdownEditorController::MarkdownEditorController(QObject *parent)
    : QObject(parent)
{
}

void MarkdownEditorController::setTextArea(QQuickItem *item)
{
    if (item == m_textArea)
        return;
    m_textArea = item;
    Q_EMIT textAreaChanged();
}

QTextDocument *MarkdownEditorController::document() const
{
    if (!m_textArea)
        return nullptr;
    auto *quick = m_textArea->property("textDocument").value<QQuickTextDocument *>();
    return quick ? quick->textDocument() : nullptr;
}

void MarkdownEditorController::perform(const Command &command)
{
    QTextDocument *doc = document();
    if (!doc)
        return;
    const int start = m_textArea->property("selectionStart").toInt();
    const int end = m_textArea->property("selectionEnd").toInt();
    const EditorCommands::Edit edit = command(EditorCommands::text(*doc), {start, end - start});
    EditorCommands::apply(*doc, edit);
    // This must follow apply, since `after` counts in the edited text. The call takes an end
    // position, not a length: start 2 and length 4 select 2 to 6.
    QMetaObject::invokeMethod(m_textArea,
        "select",
        Q_ARG(int, edit.after.start),
        Q_ARG(int, edit.after.start + edit.after.length));
    m_textArea->forceActiveFocus();
}

void MarkdownEditorController::wrap(const QString &marker, const QString &placeholder)
{
    // Capturing by reference holds because perform calls the command before it returns.
    perform([&](const QString &text, EditorCommands::Selection selection) {
        return EditorCommands::wrap(text, selection, marker, placeholder);
    });
}

void MarkdownEditorController::prefixLines(const QString &prefix)
{
    perform([&](const QString &text, EditorCommands::Selection selection) {
        return EditorCommands::prefixLines(text, selection, prefix);
    });
}

void MarkdownEditorController::insertLink()
{
    perform([](const QString &text, EditorCommands::Selection selection) {
        return EditorCommands::insertLink(text, selection, tr("testo"));
    });
}
