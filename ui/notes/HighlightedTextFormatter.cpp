/*
 * Rebuilds the document from plain text and search terms. A setter that gets a new value stores
 * it, refills the document and then emits the shared signal, so listeners find the content up to
 * date. A refill cuts the text at mark edges and line breaks and inserts the pieces in order, each
 * in one of two formats.
 */
#include "ui/notes/HighlightedTextFormatter.h"

#include "Core/files/index/SearchHighlight.h"
#include "ui/notes/StyledTextFormatter.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

HighlightedTextFormatter::HighlightedTextFormatter(QObject *parent)
    : QObject(parent)
{
}

void HighlightedTextFormatter::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    refill();
    Q_EMIT changed();
}

void HighlightedTextFormatter::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    refill();
    Q_EMIT changed();
}

void HighlightedTextFormatter::setTerms(const QStringList &terms)
{
    if (m_terms == terms)
        return;
    m_terms = terms;
    refill();
    Q_EMIT changed();
}

void HighlightedTextFormatter::refill()
{
    // The properties can arrive in any order; until there is a document, text and terms wait in
    // the members.
    if (m_document && m_document->textDocument())
        fill(*m_document->textDocument(), m_text, m_terms);
}

void HighlightedTextFormatter::fill(QTextDocument &document, const QString &text, const QStringList &terms)
{
    document.clear();
    const QList<SearchHighlight::Range> marks
        = terms.isEmpty() ? QList<SearchHighlight::Range>() : SearchHighlight::ranges(terms, text);
    // Every place where the format or the block changes: mark ends and line breaks.
    QList<qsizetype> cuts;
    for (const SearchHighlight::Range &mark : marks)
        cuts << mark.start << mark.start + mark.length;
    std::ranges::sort(cuts);
    QTextCharFormat plain;
    QTextCharFormat marked;
    marked.setBackground(StyledTextFormatter::defaultMarkColor());

    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    qsizetype from = 0;
    auto cut = cuts.cbegin();
    while (from < text.size()) {
        // Duplicate and passed edges are skipped. With "ab\ncd" and a mark at 1 of length 3, the
        // pieces are "a" plain, "b" marked, a new block, "c" marked, "d" plain.
        while (cut != cuts.cend() && *cut <= from)
            ++cut;
        qsizetype to = cut != cuts.cend() ? *cut : text.size();
        const qsizetype lineBreak = text.indexOf(u'\n', from);
        if (lineBreak >= 0 && lineBreak < to)
            to = lineBreak;
        const bool inMark = std::ranges::any_of(marks, [from](const SearchHighlight::Range &mark) {
            return mark.start <= from && from < mark.start + mark.length;
        });
        if (to > from) {
            QString piece = text.mid(from, to - from);
            // A carriage return or a paragraph separator would start a block of its own.
            piece.replace(u'\r', u' ').replace(QChar(0x2029), u' ');
            cursor.insertText(piece, inMark ? marked : plain);
        }
        // The break becomes a block and is stepped over, which also moves `from` forward on an
        // empty line.
        if (to == lineBreak) {
            cursor.insertBlock();
            ++to;
        }
        from = to;
    }
    cursor.endEditBlock();
}
