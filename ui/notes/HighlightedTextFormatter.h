#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

// Puts a transcript's plain text into the document of a read-only TextEdit with the search
// terms' places on the highlight colour. The text is inserted as plain text, line by line, so
// nothing of it is ever read as markup.
class HighlightedTextFormatter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QStringList terms READ terms WRITE setTerms NOTIFY changed)

public:
    explicit HighlightedTextFormatter(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QStringList terms() const { return m_terms; }
    void setTerms(const QStringList &terms);

    // Replaces the document's content: one block per line of the text, the terms' occurrences
    // (folded, as SearchHighlight finds them) on the search highlight.
    static void fill(QTextDocument &document, const QString &text, const QStringList &terms);

Q_SIGNALS:
    void changed();

private:
    void refill();

    QPointer<QQuickTextDocument> m_document;
    QString m_text;
    QStringList m_terms;
};
