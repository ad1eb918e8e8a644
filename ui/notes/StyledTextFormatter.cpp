/*
 * Turns a StyledLine into formatted text in a QTextDocument and handles the anchors that text
 * holds. The setters store a value, call refill() and then signal, so a listener already finds the
 * new text. refill() hands the stored line and style to fill(), which takes a character format for
 * each run from formatOf() and lays the search marks over it. Anchors are written as link
 * addresses or as "time:" plus seconds; openLink() and timeOf() read them back after a click.
 */
#include "ui/notes/StyledTextFormatter.h"

#include "ui/notes/InlineMarkdown.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// Characters that would start a new paragraph of the document; a line never holds one
// (the note is split at line feeds), so they show as spaces, one for one.
QString withoutBreaks(QString text)
{
    // The length must stay the same, because fill() compares the marks' positions with offsets in
    // this text.
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == 0x2029 || u == 0x0B || u == 0x0C || u == 0x85)
            c = u' ';
    }
    return text;
}

// A time chip returns early, so the link rules below never touch it. A link that isSafeLink()
// refuses keeps its text but gets no anchor and no link colour.
QTextCharFormat formatOf(const InlineRun &run, const StyledTextFormatter::Style &style)
{
    QTextCharFormat format;
    if (run.bold)
        format.setFontWeight(QFont::Bold);
    if (run.italic)
        format.setFontItalic(true);
    if (run.strike)
        format.setFontStrikeOut(true);
    if (run.code)
        format.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    if (run.isTime()) {
        // A chip in the text: the accent on a tint of it, in the figures' own font.
        format.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        // Replaces the bold weight set above, so a chip in bold text is Medium too; italic and
        // strike-out stay.
        format.setFontWeight(QFont::Medium);
        if (style.timePixelSize > 0)
            format.setProperty(QTextFormat::FontPixelSize, qRound(style.timePixelSize));
        if (style.link.isValid()) {
            format.setForeground(style.link);
            QColor tint = style.link;
            tint.setAlphaF(0.12F);
            format.setBackground(tint);
        }
        if (style.timesPlay) {
            format.setAnchor(true);
            // Format 'f' with no decimals writes whole seconds without an exponent: 83 becomes
            // "time:83", which timeOf() turns back into 83.
            format.setAnchorHref(QStringLiteral("time:") + QString::number(run.time, 'f', 0));
        }
        return format;
    }
    if (!run.link.isEmpty() && InlineMarkdown::isSafeLink(run.link)) {
        format.setAnchor(true);
        format.setAnchorHref(run.link);
        if (style.link.isValid())
            format.setForeground(style.link);
    }
    return format;
}

} // namespace

StyledTextFormatter::StyledTextFormatter(QObject *parent)
    : QObject(parent)
{
}

void StyledTextFormatter::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    // Line and style may have been set before there was a document; refill() did nothing then, so
    // the text is first written here.
    m_document = document;
    refill();
    Q_EMIT documentChanged();
}

void StyledTextFormatter::setLine(const StyledLine &line)
{
    if (m_line == line)
        return;
    m_line = line;
    refill();
    Q_EMIT lineChanged();
}

void StyledTextFormatter::setLinkColor(const QColor &color)
{
    if (m_style.link == color)
        return;
    m_style.link = color;
    refill();
    Q_EMIT styleChanged();
}

void StyledTextFormatter::setMarkColor(const QColor &color)
{
    if (m_style.mark == color)
        return;
    m_style.mark = color;
    refill();
    Q_EMIT styleChanged();
}

void StyledTextFormatter::setLineSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_style.lineSpacing, spacing))
        return;
    m_style.lineSpacing = spacing;
    refill();
    Q_EMIT styleChanged();
}

void StyledTextFormatter::setTimesPlay(bool on)
{
    if (m_style.timesPlay == on)
        return;
    m_style.timesPlay = on;
    refill();
    Q_EMIT styleChanged();
}

void StyledTextFormatter::setTimePixelSize(qreal size)
{
    if (qFuzzyCompare(m_style.timePixelSize, size))
        return;
    m_style.timePixelSize = size;
    refill();
    Q_EMIT styleChanged();
}

double StyledTextFormatter::timeOf(const QString &anchor)
{
    if (!anchor.startsWith(QStringLiteral("time:")))
        return -1;
    bool ok = false;
    // Skips the five characters of "time:". Text that is no number, as in "time:abc", leaves ok
    // false and gives -1.
    const double seconds = anchor.mid(5).toDouble(&ok);
    return ok && seconds >= 0 ? seconds : -1;
}

QColor StyledTextFormatter::defaultMarkColor()
{
    return QColor::fromRgbF(0.98F, 0.78F, 0.09F, 0.45F);
}

// Works with positions in the joined text of all runs: "at" is where the current run starts there,
// "from" and "to" are offsets inside the run. With runs "abc" and "defg" and a mark at 2 of length
// 3, the cuts are 2 and 5, and the pieces are "ab", "c", "de" and "fg", of which "c" and "de" are
// marked.
void StyledTextFormatter::fill(QTextDocument &document, const StyledLine &line, const Style &style)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextBlockFormat block;
    if (style.lineSpacing > 0)
        block.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);

    // Each run cut where a mark begins or ends, so that a mark may cover parts of runs.
    QList<qsizetype> cuts;
    for (const SearchHighlight::Range &mark : line.marks())
        cuts << mark.start << mark.start + mark.length;
    qsizetype at = 0;
    for (const InlineRun &run : line.runs()) {
        const QString text = withoutBreaks(run.text);
        const QTextCharFormat base = formatOf(run, style);
        // A chip's tint reaches a little past its figures; the room is not part of the text the
        // marks count in.
        const auto pad = [&] {
            if (run.isTime())
                cursor.insertText(QStringLiteral("\u202F"), base);
        };
        pad();
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype to = text.size();
            // Each hit lowers "to", so whatever the order of the cuts the nearest one after "from"
            // wins. Cuts at the piece's own start are passed over, so a piece is never empty and
            // the loop moves on.
            for (const qsizetype cut : cuts) {
                if (cut > at + from && cut < at + to)
                    to = cut - at;
            }
            QTextCharFormat format = base;
            for (const SearchHighlight::Range &mark : line.marks()) {
                if (mark.start <= at + from && at + from < mark.start + mark.length) {
                    // Set on the copy, so a mark hides a chip's tint for this piece while the
                    // run's other pieces keep it.
                    format.setBackground(style.mark);
                    break;
                }
            }
            cursor.insertText(text.mid(from, to - from), format);
            from = to;
        }
        pad();
        at += text.size();
    }
    cursor.endEditBlock();
}

bool StyledTextFormatter::openLink(const QString &address)
{
    // Checked again here because QML can call this with any string, not just with an anchor that
    // formatOf() let through.
    if (!InlineMarkdown::isSafeLink(address))
        return false;
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void StyledTextFormatter::refill()
{
    // The QPointer turns null when the document is destroyed; line and style are kept for the next
    // one.
    if (!m_document || !m_document->textDocument())
        return;
    fill(*m_document->textDocument(), m_line, m_style);
}
