/*
 * Carries text between the host's raw string and the edited document, in both directions. Host
 * changes enter through setText and replace the document only when its normalised content differs;
 * edits in the document come back through documentChanged, which splices them into the raw string
 * and emits it. m_documentText is the base of both comparisons, so it must be refreshed whenever
 * the document changes.
 */
#include "ui/notes/LiveEditorModel.h"

#include "ui/notes/EditorCommands.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextDocument>

#include <algorithm>

namespace {

// Where the document position `index` falls in the raw text: a CRLF is one position there.
qsizetype rawIndex(const QString &raw, qsizetype index)
{
    // In "a\r\nb", index 2 gives 3: one step for "a", one for the pair. An index past the end
    // stops at the raw size.
    qsizetype i = 0;
    for (qsizetype seen = 0; seen < index && i < raw.size(); ++seen)
        i += (raw[i] == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n') ? 2 : 1;
    return i;
}

} // namespace

LiveEditorModel::LiveEditorModel(QObject *parent)
    : QObject(parent)
{
}

LiveEditorModel::~LiveEditorModel()
{
    // The highlighter is a child of the document, which can outlive this object; the QPointer is
    // null if the document went first.
    delete m_highlighter.data();
}

void LiveEditorModel::setTextArea(QQuickItem *item)
{
    if (item == m_textArea)
        return;
    m_textArea = item;
    QTextDocument *document = nullptr;
    if (item) {
        if (auto *quick = item->property("textDocument").value<QQuickTextDocument *>())
            document = quick->textDocument();
    }
    attach(document);
    Q_EMIT textAreaChanged();
}

void LiveEditorModel::setDocument(QTextDocument *document)
{
    m_textArea = nullptr;
    attach(document);
}

void LiveEditorModel::attach(QTextDocument *document)
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    delete m_highlighter.data();
    m_document = document;
    if (!document)
        return;
    m_highlighter = new MarkdownHighlighter(document, m_style);
    m_documentText = EditorCommands::text(*document);
    // The fill runs before contentsChanged is connected, so showing the host's text is not taken
    // for an edit.
    if (m_documentText != documentForm(m_text))
        replaceDocument();
    connect(document, &QTextDocument::contentsChanged, this, &LiveEditorModel::documentChanged);
}

void LiveEditorModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A text that differs only in its line ends is stored but leaves the document and its caret
    // alone.
    if (m_document && documentForm(text) != m_documentText)
        replaceDocument();
    Q_EMIT textChanged();
}

void LiveEditorModel::replaceDocument()
{
    // Setting the text fires contentsChanged at once; the flag keeps documentChanged from handing
    // the host's own text back as an edit.
    m_replacing = true;
    const int caret = m_textArea ? m_textArea->property("cursorPosition").toInt() : 0;
    const QString before = m_documentText;
    if (m_textArea)
        m_textArea->setProperty("text", m_text);
    else
        m_document->setPlainText(m_text);
    m_documentText = EditorCommands::text(*m_document);
    if (m_textArea)
        m_textArea->setProperty("cursorPosition", caretAfter(before, m_documentText, caret));
    m_replacing = false;
}

int LiveEditorModel::caretAfter(const QString &before, const QString &after, int caret)
{
    // A change elsewhere (an edit merged in from disk while the user types) leaves the caret
    // in the same place of the text around it, not at the same index.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix stops where the prefix ended, so repeated characters are not counted twice: "aa"
    // to "aaa" has prefix 2 and suffix 0.
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const qsizetype at = std::clamp<qsizetype>(caret, 0, before.size());
    qsizetype moved = at;
    // With "abc" becoming "Xabc", caret 2 lies in the common suffix and moves by the length
    // difference to 3, still before "c". A caret right at an insertion stays in front of it.
    if (at <= prefix)
        moved = at;
    else if (at >= before.size() - suffix)
        moved = at + (after.size() - before.size());
    else
        moved = after.size() - suffix; // inside the change: at its end
    return int(std::clamp<qsizetype>(moved, 0, after.size()));
}

void LiveEditorModel::documentChanged()
{
    if (m_replacing || !m_document)
        return;
    const QString now = EditorCommands::text(*m_document);
    if (now == m_documentText)
        return; // formats only
    m_text = spliced(m_text, m_documentText, now);
    m_documentText = now;
    // Both texts are updated before the signals, so a host that writes the same text back meets
    // the equality test in setText and stops.
    Q_EMIT textChanged();
    Q_EMIT textEdited(m_text);
}

QString LiveEditorModel::documentForm(const QString &text)
{
    QString form;
    form.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            form.append(u'\n');
        } else {
            form.append(c == QChar::ParagraphSeparator ? QChar(u'\n') : c);
        }
    }
    return form;
}

QString LiveEditorModel::spliced(const QString &text, const QString &before, const QString &after)
{
    if (documentForm(text) != before)
        return after; // not in step: nothing of the raw text can be trusted to line up
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // For raw "a\r\nb\r\nc" with "b" changed to "X", prefix and suffix are both 2, so head is 3
    // and tail is 4: the result is "a\r\nX\r\nc", with both CRLFs kept.
    const qsizetype head = rawIndex(text, prefix);
    const qsizetype tail = rawIndex(text, before.size() - suffix);
    QString result = text.left(head) + after.mid(prefix, after.size() - prefix - suffix) + text.mid(tail);
    // A lone CR before a new line break would join it into one CRLF.
    return documentForm(result) == after ? result : after;
}

void LiveEditorModel::updateStyle(const MarkdownHighlighter::Style &style)
{
    if (style == m_style)
        return;
    m_style = style;
    // Without a highlighter the style waits in m_style; attach passes it to the next one.
    if (m_highlighter)
        m_highlighter->setStyle(style);
    Q_EMIT styleChanged();
}

void LiveEditorModel::setScale(qreal scale)
{
    MarkdownHighlighter::Style style = m_style;
    style.scale = scale;
    updateStyle(style);
}

void LiveEditorModel::setInk(const QColor &ink)
{
    MarkdownHighlighter::Style style = m_style;
    style.ink = ink;
    updateStyle(style);
}

void LiveEditorModel::setAccent(const QColor &accent)
{
    MarkdownHighlighter::Style style = m_style;
    style.accent = accent;
    updateStyle(style);
}

void LiveEditorModel::setMarker(const QColor &marker)
{
    MarkdownHighlighter::Style style = m_style;
    style.marker = marker;
    updateStyle(style);
}
