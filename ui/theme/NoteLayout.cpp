/*
 * Turns a note's Markdown into a list of styled paragraphs and then writes such a list into a
 * QTextDocument. The first step goes line by line: a marker at the start of a line picks size and
 * spacing, and the remaining text is cut into regular and bold runs. The second step needs nothing
 * but that list, so another writer can take the same paragraphs.
 */
#include "ui/theme/NoteLayout.h"

#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace NoteLayout {

namespace {

QString trimmedSpacesAndTabs(const QString &line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

// Besides the symbol ranges this accepts U+FE0F, the emoji variation selector, and U+200D, the
// zero width joiner, so that fill does not cut an emoji sequence in two. The check boxes U+2610
// and U+2611 fall in the second range, while the bullet U+2022 does not.
bool isPictograph(uint point)
{
    return (point >= 0x1F000 && point <= 0x1FAFF) || (point >= 0x2600 && point <= 0x27BF) || point == 0xFE0F
        || point == 0x200D;
}

Paragraph heading(const QString &text, int size, int before, int after)
{
    return Paragraph{{Run{text, true}}, size, before, after, 2};
}

Paragraph body(const QString &prefix, const QString &text, int before, int after)
{
    Paragraph paragraph{{}, 13, before, after, 2};
    if (!prefix.isEmpty())
        paragraph.runs.append(Run{prefix, false});
    paragraph.runs.append(inlineBold(text));
    return paragraph;
}

} // namespace

QList<Run> inlineBold(const QString &text)
{
    QList<Run> runs;
    const QStringList pieces = text.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // An empty piece is dropped but still counts for the parity: "**a** b" splits into "", "a"
        // and " b", and index 1 makes "a" bold.
        if (!pieces.at(i).isEmpty())
            runs.append(Run{pieces.at(i), i % 2 == 1});
    }
    return runs;
}

QList<Paragraph> paragraphs(const QString &markdown)
{
    QList<Paragraph> result;
    const QStringList lines = markdown.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = trimmedSpacesAndTabs(raw);
        if (line.isEmpty())
            continue;
        auto rest = [&](qsizetype marker) { return line.mid(marker); };
        // Check boxes must be tested before plain bullets, since "- [ ] " also starts with "- ";
        // the headings exclude each other through the space after their last #.
        if (line.startsWith(QStringLiteral("# ")))
            result.append(heading(rest(2), 22, 10, 8));
        else if (line.startsWith(QStringLiteral("## ")))
            result.append(heading(rest(3), 17, 12, 4));
        else if (line.startsWith(QStringLiteral("### ")))
            result.append(heading(rest(4), 15, 9, 3));
        else if (line.startsWith(QStringLiteral("- [ ] ")))
            result.append(body(QStringLiteral("\u2610 "), rest(6), 1, 3));
        else if (line.startsWith(QStringLiteral("- [x] "), Qt::CaseInsensitive))
            result.append(body(QStringLiteral("\u2611 "), rest(6), 1, 3));
        else if (line.startsWith(QStringLiteral("- ")) || line.startsWith(QStringLiteral("* ")))
            result.append(body(QStringLiteral("\u2022  "), rest(2), 1, 3));
        else
            result.append(body(QString(), line, 2, 4));
    }
    return result;
}

void fill(QTextDocument &document, const QList<Paragraph> &paragraphs)
{
    document.clear();
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    bool first = true;
    for (const Paragraph &paragraph : paragraphs) {
        QTextBlockFormat block;
        block.setTopMargin(paragraph.spaceBefore);
        block.setBottomMargin(paragraph.spaceAfter);
        block.setLineHeight(paragraph.lineSpacing, QTextBlockFormat::LineDistanceHeight);
        // A cleared document still holds one empty block, so the first paragraph formats that one;
        // inserting a block would leave a blank paragraph on top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const Run &run : paragraph.runs) {
            QTextCharFormat format;
            QFont font;
            font.setPixelSize(paragraph.size);
            font.setBold(run.bold);
            format.setFont(font);
            format.setForeground(Qt::black);
            // Print and PDF are black: pictographs come from an outline font that a PDF embeds
            // as text, not from the colour bitmap font the screen would pick.
            QTextCharFormat pictographs = format;
            pictographs.setFontFamilies(QStringList{QStringLiteral("DejaVu Sans")});
            // Whole code points, because a pictograph above U+FFFF is two units in a QString.
            const QList<uint> points = run.text.toUcs4();
            qsizetype start = 0;
            // Runs one step past the last code point so that the final piece is written too; the
            // size test comes first and keeps at() in range. "Hi ☑!" is cut at 3, 4 and 5.
            for (qsizetype i = 0; i <= points.size(); ++i) {
                const bool boundary
                    = i == points.size() || isPictograph(points.at(i)) != isPictograph(points.at(start));
                if (!boundary)
                    continue;
                if (i > start) {
                    const QList<uint> piece = points.mid(start, i - start);
                    cursor.insertText(
                        QString::fromUcs4(reinterpret_cast<const char32_t *>(piece.constData()), piece.size()),
                        isPictograph(points.at(start)) ? pictographs : format);
                }
                start = i;
            }
        }
    }
}

} // namespace NoteLayout
