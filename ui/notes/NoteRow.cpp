#include "ui/notes/NoteRow.h"

#include "Core/base/TextKit.h"

namespace {

// `raw` is the line as the store reads it, `line` without the carriage return of a CRLF end.
NoteRow makeRow(int index, const QString &raw, const QString &line, NoteBlock block, const QStringList &terms)
{
    NoteRow row;
    row.line = index;
    std::optional<NoteTodo> todo;
    if (block.kind == NoteBlock::Kind::todo) {
        todo = NoteTodo::clean(block.text);
        // What the store reads keeps the time label, so a text left here is left there too;
        // only an empty one needs the store's own reading.
        if (todo->text.isEmpty() && !NoteTodo::isAction(raw)) {
            // "- [ ] ⏳" holds no action text for the store: a plain bullet, as "- [ ] " is.
            block = NoteBlock{NoteBlock::Kind::bullet, false, TextKit::trimSpacesAndTabs(line).mid(2)};
            todo.reset();
        }
    }
    row.block = block;
    switch (block.kind) {
    case NoteBlock::Kind::todo:
        row.shown = todo->text;
        row.time = todo->time;
        row.todo = std::move(todo);
        break;
    default:
        row.shown = block.text;
        break;
    }
    row.styled = StyledLine::make(row.shown, terms);
    return row;
}

} // namespace

QList<NoteRow> NoteRow::build(const QString &text, const QStringList &terms)
{
    QList<NoteRow> rows;
    int index = 0;
    for (const QStringView piece : QStringView(text).split(u'\n')) {
        const QString raw = piece.toString();
        const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        if (auto block = NoteBlock::parse(line))
            rows.append(makeRow(index, raw, line, std::move(*block), terms));
        ++index;
    }
    return rows;
}
