/*
 * Turns the index's marked snippets into plain or HTML-escaped pieces, and finds where search
 * words occur in a text. Snippets are cut into runs once, and the styled text is built from those
 * runs, so both agree on what is marked. Highlighting takes another path: the search text is split
 * and folded, then looked up in an equally folded copy of the text. No state is shared, but
 * indexed text must first be cleared of the two mark characters, or a note's own would pass for
 * emphasis.
 */
#include "Core/files/index/SearchHighlight.h"

#include "Core/base/TextKit.h"
#include "Core/files/index/TermSplit.h"

#include <QTextBoundaryFinder>

namespace SearchHighlight {

namespace {

constexpr char16_t kOpen = u'\u2068';
constexpr char16_t kClose = u'\u2069';

// Empty pieces are dropped here, so a snippet that starts with a mark, or has two pairs side by
// side, makes no empty run.
void appendRun(QList<Run> &runs, QString text, bool marked)
{
    if (!text.isEmpty())
        runs.append(Run{std::move(text), marked});
}

// The tint is put into an HTML attribute unescaped, so only "#" and hex digits may pass. An empty
// tint gives digits = -1 and is refused.
bool isColorText(const QString &tint)
{
    const qsizetype digits = tint.size() - 1;
    if (!tint.startsWith(u'#') || (digits != 3 && digits != 6 && digits != 8))
        return false;
    for (qsizetype i = 1; i < tint.size(); ++i) {
        const char16_t c = tint.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QList<Run> snippetRuns(const QString &snippet)
{
    QList<Run> runs;
    qsizetype at = 0;
    while (at < snippet.size()) {
        const qsizetype open = snippet.indexOf(kOpen, at);
        if (open < 0) {
            appendRun(runs, snippet.mid(at), false);
            break;
        }
        appendRun(runs, snippet.mid(at, open - at), false);
        // The search starts after the opening mark, so an earlier closing mark stays in the plain
        // piece. With marks at 1 and 3, the marked text is mid(2, 1) and reading goes on at 4.
        const qsizetype close = snippet.indexOf(kClose, open + 1);
        if (close < 0) {
            appendRun(runs, snippet.mid(open + 1), false);
            break;
        }
        appendRun(runs, snippet.mid(open + 1, close - open - 1), true);
        at = close + 1;
    }
    // Plain pieces that met around a dropped mark read as one.
    QList<Run> merged;
    for (Run &run : runs) {
        // Marked neighbours stay separate runs; only plain ones are joined.
        if (!merged.isEmpty() && !merged.last().marked && !run.marked)
            merged.last().text += run.text;
        else
            merged.append(std::move(run));
    }
    return merged;
}

QString indexedText(const QString &text)
{
    if (!text.contains(kOpen) && !text.contains(kClose))
        return text;
    QString out = text;
    // One code unit replaces one, so the length and every offset stay as they were.
    out.replace(kOpen, u' ');
    out.replace(kClose, u' ');
    return out;
}

QString escapedSnippet(const QString &snippet, const QString &tint)
{
    const QString open = isColorText(tint) ? QStringLiteral("<b><font color=\"") + tint + QStringLiteral("\">")
                                           : QStringLiteral("<b>");
    const QString close = isColorText(tint) ? QStringLiteral("</font></b>") : QStringLiteral("</b>");
    QString out;
    for (const Run &run : snippetRuns(snippet)) {
        if (run.marked)
            out += open + run.text.toHtmlEscaped() + close;
        else
            out += run.text.toHtmlEscaped();
    }
    return out;
}

QStringList terms(const QString &from)
{
    QStringList out;
    for (const QString &piece : TermSplit::pieces(from)) {
        // Characters are counted before folding, so a single letter that folds into two is still
        // left out.
        if (TextKit::graphemeCount(piece) >= 2)
            out.append(TextKit::fold(piece));
    }
    return out;
}

QList<Range> ranges(const QStringList &terms, const QString &text)
{
    QList<Range> out;
    if (terms.isEmpty() || text.isEmpty())
        return out;

    // The folded text, built one character at a time, and for each of its code units the
    // character of the text it came from.
    QString folded;
    // Holds one entry per code unit of `folded`, so the two must grow together: if character 3
    // folds into two units, both entries are 3.
    QList<qsizetype> owner;
    QList<Range> characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        // The ASCII shortcut must give what TextKit::fold gives, or words folded by terms() would
        // be missed.
        const QString piece = isAscii(character) ? character.toString().toLower() : TextKit::fold(character.toString());
        folded += piece;
        for (qsizetype i = 0; i < piece.size(); ++i)
            owner.append(characters.size());
        characters.append(Range{start, end - start});
        start = end;
    }

    for (const QString &term : terms) {
        // An empty term would match at every position and never move the loop below forward.
        if (term.isEmpty())
            continue;
        for (qsizetype at = folded.indexOf(term); at >= 0; at = folded.indexOf(term, at + term.size())) {
            const Range &first = characters.at(owner.at(at));
            // The end comes from the last matched character's own length. If an "è" of two code
            // units folds into one, "ok" in "caffè ok" is found at 6 but its range starts at 7,
            // with length 8 + 1 - 7 = 2.
            const Range &last = characters.at(owner.at(at + term.size() - 1));
            out.append(Range{first.start, last.start + last.length - first.start});
        }
    }
    return out;
}

} // namespace SearchHighlight
