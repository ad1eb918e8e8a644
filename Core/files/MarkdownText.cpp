#include "Core/files/MarkdownText.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"

#include <QStringList>

namespace {

// "[text](target)" becomes "text", in one pass: the pattern \[([^\]]*)\]\([^)]*\) tried at
// every "[" of a line full of them backtracks quadratically. A link's text ends at the first
// "]" after its "[", so every "[" before that "]" fails or succeeds with it; and once no ")"
// follows, no later link can close either.
QString withoutLinks(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'[', at);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            break;
        if (close + 1 < text.size() && text.at(close + 1) == u'(') {
            const qsizetype end = text.indexOf(u')', close + 2);
            if (end < 0)
                break;
            out += QStringView(text).mid(copied, open - copied);
            out += QStringView(text).mid(open + 1, close - open - 1);
            copied = end + 1;
            at = end + 1;
        } else {
            at = close + 1;
        }
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

const IcuRegex &openingEmphasis()
{
    static const IcuRegex re = *IcuRegex::make(QStringLiteral("(?<!\\w)[*_](?=\\S)"));
    return re;
}

const IcuRegex &closingEmphasis()
{
    static const IcuRegex re = *IcuRegex::make(QStringLiteral("(?<=\\S)[*_](?!\\w)"));
    return re;
}

QString withoutInlineMarks(QString text)
{
    text = withoutLinks(text);
    for (const char16_t *mark : {u"**", u"__", u"~~", u"`"})
        text.remove(QString::fromUtf16(mark));
    text = openingEmphasis().replaceAll(text, QString());
    return closingEmphasis().replaceAll(text, QString());
}

bool isBlankLine(const QString &line)
{
    return TextKit::trimSpacesAndTabs(line).isEmpty();
}

// The indentation as the action reader trims it: tabs and every Unicode space separator
// (U+00A0 too). Skipping less would leave the box of a line indented that way unfound, and
// the fallback would flip a box inside its text.
qsizetype leadingSpacesAndTabs(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u'\t' || line[i].category() == QChar::Separator_Space))
        ++i;
    return i;
}

} // namespace

namespace MarkdownText {

QString plain(const QString &markdown)
{
    static const IcuRegex heading = *IcuRegex::make(QStringLiteral("^#{1,6}\\s*"));
    QString text = withoutInlineMarks(markdown);
    text = heading.replaceAll(text, QString());
    return TextKit::trimSpacesAndTabs(text);
}

QString plainText(const QString &markdown)
{
    static const IcuRegex heading = *IcuRegex::make(QStringLiteral("^\\s*#{1,6}\\s*"));
    static const IcuRegex bullet = *IcuRegex::make(QStringLiteral("^(\\s*)[*+]\\s+"));
    static const IcuRegex quote = *IcuRegex::make(QStringLiteral("^\\s*>\\s?"));
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        line = heading.replaceAll(line, QString());
        line = bullet.replaceAll(line, QStringLiteral("$1- "));
        line = quote.replaceAll(line, QString());
        line = withoutInlineMarks(line);
    }
    qsizetype first = 0;
    qsizetype last = lines.size();
    while (first < last && isBlankLine(lines[first]))
        ++first;
    while (last > first && isBlankLine(lines[last - 1]))
        --last;
    return lines.mid(first, last - first).join(QLatin1Char('\n'));
}

QString toggledTodo(const QString &text, qsizetype index)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (index < 0 || index >= lines.size())
        return text;
    QString &line = lines[index];
    const QString open = QStringLiteral("- [ ]");
    const QString done = QStringLiteral("- [x]");
    const qsizetype start = leadingSpacesAndTabs(line);
    const QStringView rest = QStringView(line).mid(start);
    if (rest.startsWith(open)) {
        line.replace(start, open.size(), done);
    } else if (rest.startsWith(done, Qt::CaseInsensitive)) {
        line.replace(start, done.size(), open);
    } else {
        // Otherwise the last box of the line, of either kind: flipping it makes no box after
        // it, so a second toggle finds the same one and gives the line back.
        const qsizetype openAt = line.lastIndexOf(open);
        const qsizetype doneAt = line.lastIndexOf(done, -1, Qt::CaseInsensitive);
        if (openAt < 0 && doneAt < 0)
            return text;
        if (openAt > doneAt)
            line.replace(openAt, open.size(), done);
        else
            line.replace(doneAt, done.size(), open);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace MarkdownText
