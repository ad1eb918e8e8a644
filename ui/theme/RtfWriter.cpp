/*
 * Builds the RTF bytes in one pass: a fixed header, then each paragraph with its spacing and size,
 * its runs in braces so that bold ends with the run. All note text goes through escaped, which
 * leaves pure ASCII.
 */
#include "ui/theme/RtfWriter.h"

namespace RtfWriter {

QByteArray escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit == u'\t') {
            // The space ends the control word and is not shown.
            out += "\\tab ";
        } else if (unit < 0x20 || unit == 0x7f) {
            continue; // line feeds end paragraphs elsewhere; other controls carry no text
        } else if (unit < 0x80) {
            out += char(unit);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(unit))) + '?';
        }
    }
    return out;
}

QByteArray document(const QList<NoteLayout::Paragraph> &paragraphs)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}"
                     "{\\colortbl;\\red0\\green0\\blue0;}\n";
    for (const NoteLayout::Paragraph &paragraph : paragraphs) {
        // Points are twentieths in RTF spacing and halves in font sizes.
        out += "\\pard\\sb" + QByteArray::number(paragraph.spaceBefore * 20) + "\\sa"
            + QByteArray::number(paragraph.spaceAfter * 20) + "\\f0\\cf1\\fs" + QByteArray::number(paragraph.size * 2)
            + ' ';
        for (const NoteLayout::Run &run : paragraph.runs)
            out += (run.bold ? "{\\b " : "{") + escaped(run.text) + '}';
        out += "\\par\n";
    }
    out += '}';
    return out;
}

} // namespace RtfWriter
