#pragma once

#include "ui/notes/MarkdownHighlighter.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

// The logic of the live editor: keeps the host's text and the editing area's document in step
// and styles the document. The host's text is raw: what the document cannot hold as it stands
// (CRLF line ends) is kept in the parts of the text the user did not touch, and only edits
// made in the area are handed back, through textEdited. Showing a note never rewrites it.
class LiveEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *textArea READ textArea WRITE setTextArea NOTIFY textAreaChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal scale READ scale WRITE setScale NOTIFY styleChanged)
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY styleChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY styleChanged)
    Q_PROPERTY(QColor marker READ marker WRITE setMarker NOTIFY styleChanged)

public:
    explicit LiveEditorModel(QObject *parent = nullptr);
    ~LiveEditorModel() override;

    [[nodiscard]] QQuickItem *textArea() const { return m_textArea; }
    // A QML TextArea (or TextEdit); its document becomes the one edited and styled.
    void setTextArea(QQuickItem *item);
    // The document alone, without an area (no caret to keep).
    void setDocument(QTextDocument *document);
    [[nodiscard]] QTextDocument *document() const { return m_document; }
    [[nodiscard]] MarkdownHighlighter *highlighter() const { return m_highlighter; }

    [[nodiscard]] QString text() const { return m_text; }
    // A replacement from outside: the document changes only when its content would, and the
    // caret then stays where it was, within the new text.
    void setText(const QString &text);

    [[nodiscard]] qreal scale() const { return m_style.scale; }
    void setScale(qreal scale);
    [[nodiscard]] QColor ink() const { return m_style.ink; }
    void setInk(const QColor &ink);
    [[nodiscard]] QColor accent() const { return m_style.accent; }
    void setAccent(const QColor &accent);
    [[nodiscard]] QColor marker() const { return m_style.marker; }
    void setMarker(const QColor &marker);

    // The text as a document holds it: CRLF and lone CR as one "\n", paragraph separators as "\n".
    [[nodiscard]] static QString documentForm(const QString &text);
    // Where the caret goes when the text around it changes from `before` to `after`.
    [[nodiscard]] static int caretAfter(const QString &before, const QString &after, int caret);
    // `text` after the document's text went from `before` to `after`: the unchanged start and
    // end keep their raw characters, the changed middle is the document's.
    [[nodiscard]] static QString spliced(const QString &text, const QString &before, const QString &after);

Q_SIGNALS:
    void textAreaChanged();
    void textChanged();
    void styleChanged();
    // A change made in the area (typing, a command, undo), with the whole raw text.
    void textEdited(const QString &text);

private:
    void attach(QTextDocument *document);
    void replaceDocument();
    void documentChanged();
    void updateStyle(const MarkdownHighlighter::Style &style);

    QPointer<QQuickItem> m_textArea;
    QPointer<QTextDocument> m_document;
    QPointer<MarkdownHighlighter> m_highlighter;
    MarkdownHighlighter::Style m_style;
    QString m_text;
    QString m_documentText; // the document's text when it was last in step
    bool m_replacing = false;
};
