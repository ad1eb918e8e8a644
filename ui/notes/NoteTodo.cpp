/*
 * Takes the text after a to-do's box apart in a fixed order: time label, state marker, due date,
 * with what is left becoming the text. owner() works on that cleaned text, while isAction() judges
 * a whole line and is independent of it.
 */
#include "ui/notes/NoteTodo.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"
#include "Core/files/Timecode.h"
#include "Core/store/ActionLine.h"

namespace {

QString collapsedSpaces(const QString &text)
{
    if (!text.contains(u"  "))
        return text;
    static const std::optional<IcuRegex> re = IcuRegex::make(QStringLiteral(" {2,}"));
    return re ? re->replaceAll(text, QStringLiteral(" ")) : text;
}

} // namespace

NoteTodo NoteTodo::clean(const QString &afterBox)
{
    NoteTodo todo;
    QString text = afterBox;
    // Without a bracket there is no time label to find, so the split is skipped and the time stays
    // unset.
    if (text.contains(u'[')) {
        Timecode::Split split = Timecode::split(text);
        text = std::move(split.text);
        todo.time = split.at;
    }

    // One marker only, as the store reads it: a "📨" after a found "⏳" stays.
    for (const ActionState state : {ActionState::waiting, ActionState::delegated}) {
        const QString marker = ActionStates::marker(state);
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            continue;
        todo.state = state;
        text.remove(at, marker.size());
        // Cutting the marker out of "Call ⏳ Bob" leaves two spaces in a row, which collapse to
        // one, giving "Call Bob".
        text = TextKit::trimSpacesAndTabs(collapsedSpaces(text));
        break;
    }

    if (const auto due = ActionLine::extractDueDate(text)) {
        todo.due = due->date;
        todo.hasTime = due->hasTime;
    }
    todo.text = TextKit::trimSpacesAndTabs(text);
    return todo;
}

bool NoteTodo::isAction(const QString &line)
{
    return ActionLine::parseTodo(line).has_value();
}

QString NoteTodo::owner() const
{
    const QStringList names = ActionLine::owners(text);
    return names.isEmpty() ? QString() : names.first();
}
