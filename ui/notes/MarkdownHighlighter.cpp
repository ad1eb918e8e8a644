/*
 * Computes the character formats of one text block at a time and hands them to QSyntaxHighlighter.
 * highlightBlock starts every character on the body format, then adds line rules, bold, italic and
 * links in that order. A later rule overrides only the attributes it sets, so the order decides
 * which colour wins. The merged result goes out as runs of equal format, and no state passes from
 * block to block.
 */
#include "ui/notes/MarkdownHighlighter.h"

#include "Core/base/IcuRegex.h"

#include <QFont>
#include <QList>
#include <QTextCharFormat>

#include <algorithm>

namespace {

// The platform's horizontal white space: tabs and the space separators (no-break space too).
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedLine(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line[start]))
        ++start;
    while (end > start && isHorizontalSpace(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

int pixels(qreal size)
{
    // Keeps the size at 1 or more, since a font's pixel size must be positive even with a scale of
    // 0.
    return std::max(1, qRound(size));
}

// The formats of one block, one per character, to which the rules add attributes.
class Formats
{
public:
    Formats(qsizetype length, const QTextCharFormat &base)
        : m_formats(length, base)
    {
    }

    void add(qsizetype start, qsizetype length, const QTextCharFormat &format)
    {
        // A range reaching past either end is cut to the block, and merge replaces only the
        // attributes set in `format`.
        const qsizetype end = std::min(start + length, m_formats.size());
        for (qsizetype i = std::max<qsizetype>(start, 0); i < end; ++i)
            m_formats[i].merge(format);
    }

    template <typename Apply> void each(Apply apply) const
    {
        qsizetype start = 0;
        // The loop runs one past the last character to flush the final run; the size test comes
        // first so that index is not read. An empty block gives no call.
        for (qsizetype i = 1; i <= m_formats.size(); ++i) {
            if (i == m_formats.size() || m_formats[i] != m_formats[start]) {
                apply(int(start), int(i - start), m_formats[start]);
                start = i;
            }
        }
    }

private:
    QList<QTextCharFormat> m_formats;
};

QTextCharFormat foreground(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(color);
    return format;
}

void lineRules(QStringView line, qsizetype p, Formats &formats, const MarkdownHighlighter::Style &style)
{
    const qsizetype m = line.size();
    qsizetype indent = 0;
    while (indent < m && (line[indent] == u' ' || line[indent] == u'\t'))
        ++indent;
    const QStringView trimmed = trimmedLine(line);
    const QTextCharFormat marker = foreground(style.marker);

    if (const std::optional<int> level = MarkdownHighlighter::headingLevel(trimmed)) {
        QTextCharFormat heading;
        heading.setProperty(QTextFormat::FontPixelSize, pixels(MarkdownHighlighter::headingSize(*level) * style.scale));
        heading.setFontWeight(QFont::Bold);
        heading.setForeground(style.ink);
        formats.add(p, m, heading);
        // Added after the heading format, so the marker keeps its size and weight but takes the
        // dimmed colour. For "  ## Ab" that is 2 + 2 + 1 = 5 characters: indent, hashes and space.
        formats.add(p, std::min(m, indent + *level + 1), marker);
        return;
    }
    const qsizetype todo = std::min(m, indent + 6);
    // Trimming removes the last space of a bare "- [ ] ", so it misses this test and falls through
    // to the bullet rule, which dims only the dash and its space.
    if (trimmed.startsWith(QLatin1StringView("- [ ] "))) {
        formats.add(p, todo, marker);
        return;
    }
    if (trimmed.left(6).toString().toLower() == QLatin1StringView("- [x] ")) {
        formats.add(p, todo, marker);
        if (m - todo >= 1) {
            QTextCharFormat done = marker;
            done.setFontStrikeOut(true);
            formats.add(p + todo, m - todo, done);
        }
        return;
    }
    if (trimmed.startsWith(QLatin1StringView("- ")) || trimmed.startsWith(QLatin1StringView("* ")))
        formats.add(p, std::min(m, indent + 2), marker);
}

const std::optional<IcuRegex> &pattern(int which)
{
    // Compiled once, on first use, in the order bold, italic, link. The italic pattern refuses a
    // word character or asterisk just outside the pair, so neither "2*3*4" nor "**a**" counts as
    // italic.
    static const std::optional<IcuRegex> patterns[] = {
        IcuRegex::make(QStringLiteral("\\*\\*([^*\\n]+)\\*\\*")),
        IcuRegex::make(QStringLiteral("(?<![*\\w])\\*([^*\\n]+)\\*(?![*\\w])")),
        IcuRegex::make(QStringLiteral("\\[([^\\]\\n]+)\\]\\(([^)\\n]+)\\)")),
    };
    return patterns[which];
}

// Bold or italic: the trait on the run, the asterisks dimmed.
void emphasis(
    const QString &text, int which, int width, const QTextCharFormat &trait, Formats &formats, const QColor &marker)
{
    const std::optional<IcuRegex> &regex = pattern(which);
    if (!regex)
        return;
    for (const IcuRegex::Match &match : regex->allMatches(text)) {
        if (match.groupStarts.size() < 2)
            continue;
        // For "**ab**" at 0 the trait covers 2 to 3, and width 2 dims 0 to 1 and 4 to 5.
        if (match.groupStarts[1] >= 0 && match.groupStarts[1] + match.groups[1].size() <= text.size())
            formats.add(match.groupStarts[1], match.groups[1].size(), trait);
        formats.add(match.start, width, foreground(marker));
        formats.add(match.start + match.length - width, width, foreground(marker));
    }
}

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document)
    : MarkdownHighlighter(document, Style{})
{
}

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document, const Style &style)
    : QSyntaxHighlighter(document)
    , m_style(style)
{
}

void MarkdownHighlighter::setStyle(const Style &style)
{
    if (style == m_style)
        return;
    m_style = style;
    rehighlight();
}

std::optional<int> MarkdownHighlighter::headingLevel(QStringView trimmed)
{
    qsizetype n = 0;
    while (n < trimmed.size() && trimmed[n] == u'#')
        ++n;
    // A bare "#", seven hashes or "#tag" is no heading.
    if (n == 0 || n > 6 || n >= trimmed.size() || trimmed[n] != u' ')
        return std::nullopt;
    return int(n);
}

qreal MarkdownHighlighter::headingSize(int level)
{
    return level == 1 ? 22 : level == 2 ? 18 : 16;
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat body;
    body.setProperty(QTextFormat::FontPixelSize, pixels(bodySize * m_style.scale));
    body.setFontWeight(QFont::Normal);
    body.setForeground(m_style.ink);
    Formats formats(text.size(), body);

    // A block holds one paragraph; a line separator (U+2028) inside it still ends a line.
    qsizetype start = 0;
    // The index runs up to the size itself so that the last line is closed too. "a", a separator
    // and "- b" give lines starting at 0 and 2.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QChar::LineSeparator) {
            lineRules(QStringView(text).mid(start, i - start), start, formats, m_style);
            start = i + 1;
        }
    }

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    emphasis(text, 0, 2, bold, formats, m_style.marker);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    emphasis(text, 1, 1, italic, formats, m_style.marker);
    if (const std::optional<IcuRegex> &link = pattern(2)) {
        QTextCharFormat label = foreground(m_style.accent);
        label.setFontUnderline(true);
        for (const IcuRegex::Match &match : link->allMatches(text)) {
            // The whole link is dimmed first and the label then recoloured: in "[ab](u)" all 7
            // characters are dimmed, then 1 to 2 take the accent.
            formats.add(match.start, match.length, foreground(m_style.marker));
            if (match.groupStarts.size() >= 2 && match.groupStarts[1] >= 0)
                formats.add(match.groupStarts[1], match.groups[1].size(), label);
        }
    }

    formats.each([this](int from, int count, const QTextCharFormat &format) { setFormat(from, count, format); });
}
