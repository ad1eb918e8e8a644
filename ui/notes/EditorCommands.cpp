/*
 * Works out Markdown edits on a plain string without touching the document: each command returns
 * the range to replace, the new text and the selection to show afterwards. text() supplies a
 * string whose positions match the document's, and apply() carries out the replacement.
 */
#include "ui/notes/EditorCommands.h"

#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace EditorCommands {

namespace {

// Brings any selection inside the text: with 5 characters, start 3 and length 10 become 3 and 2.
Selection clamped(const QString &text, Selection selection)
{
    const int size = int(text.size());
    const int start = std::clamp(selection.start, 0, size);
    return {start, std::clamp(selection.length, 0, size - start)};
}

} // namespace

Edit wrap(const QString &text, Selection selection, const QString &marker, const QString &placeholder)
{
    const Selection s = clamped(text, selection);
    if (s.length > 0) {
        const QString replacement = marker + text.mid(s.start, s.length) + marker;
        return {s.start, s.length, replacement, {s.start, int(replacement.size())}};
    }
    // Selects the placeholder between the markers: with "**" at position 4 it starts at 6.
    return {s.start, 0, marker + placeholder + marker, {s.start + int(marker.size()), int(placeholder.size())}};
}

Edit prefixLines(const QString &text, Selection selection, const QString &prefix)
{
    const Selection s = clamped(text, selection);
    // The whole lines the selection touches, with the line break of the last one.
    const int first = s.start > 0 ? int(text.lastIndexOf(u'\n', s.start - 1)) + 1 : 0;
    // The last selected character decides, so a selection ending just after a line break does not
    // pull in the next line.
    const int last = s.length > 0 ? s.start + s.length - 1 : s.start;
    const qsizetype lineEnd = last < text.size() ? text.indexOf(u'\n', last) : -1;
    const int end = lineEnd < 0 ? int(text.size()) : int(lineEnd) + 1;
    const int start = std::min(first, end);

    const QString block = text.mid(start, end - start);
    const bool endsWithBreak = block.endsWith(u'\n');
    QStringList lines = block.split(u'\n');
    // Splitting "a\n" leaves an empty piece at the end, which would otherwise get a prefix of its
    // own.
    if (endsWithBreak)
        lines.removeLast();
    for (QString &line : lines) {
        if (!line.startsWith(prefix))
            line.prepend(prefix);
    }
    QString replacement = lines.join(u'\n');
    if (endsWithBreak)
        replacement.append(u'\n');
    return {start, end - start, replacement, {start, int(replacement.size())}};
}

Edit insertLink(const QString &text, Selection selection, const QString &label)
{
    const Selection s = clamped(text, selection);
    if (s.length > 0) {
        const QString selected = text.mid(s.start, s.length);
        // Selects "url" for typing over: "doc" at 0 becomes "[doc](url)", and 0 + 1 + 3 + 2 = 6 is
        // where it starts.
        return {s.start,
            s.length,
            QStringLiteral("[") + selected + QStringLiteral("](url)"),
            {s.start + 1 + int(selected.size()) + 2, 3}};
    }
    return {s.start, 0, QStringLiteral("[") + label + QStringLiteral("](url)"), {s.start + 1, int(label.size())}};
}

QString text(const QTextDocument &document)
{
    QString raw = document.toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void apply(QTextDocument &document, const Edit &edit)
{
    QTextCursor cursor(&document);
    // Groups removal and insertion into one undo step.
    cursor.beginEditBlock();
    cursor.setPosition(edit.start);
    cursor.setPosition(edit.start + edit.length, QTextCursor::KeepAnchor);
    cursor.insertText(edit.replacement);
    cursor.endEditBlock();
}

} // namespace EditorCommands
