#include "Core/files/MarkdownText.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"

#include <QStringList>

namespace {

const IcuRegex &linkPattern()
{
    static const IcuRegex re = *IcuRegex::make(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
    return re;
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
    text = linkPattern().replaceAll(text, QStringLiteral("$1"));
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
    } else if (const qsizetype at = line.indexOf(open); at >= 0) {
        line.replace(at, open.size(), done);
    } else if (const qsizetype at = line.indexOf(done, 0, Qt::CaseInsensitive); at >= 0) {
        line.replace(at, done.size(), open);
    } else {
        return text;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace MarkdownText
