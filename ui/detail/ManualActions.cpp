/*
 * Compares the to-dos of two notes by a normalised key and keeps the personal ones the AI note
 * lacks. belowAINote() first collects the keys of the AI note's to-dos, then walks the personal
 * lines and records each kept line with its position.
 */
#include "ui/detail/ManualActions.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"
#include "Core/files/Timecode.h"
#include "Core/store/MeetingStore.h"

#include <QSet>

namespace ManualActions {

namespace {

QString keyOf(const MeetingStore::ParsedTodo &todo)
{
    QString text = todo.text;
    // Most lines carry no label: the regular expression runs only where one could be.
    if (text.contains(u'['))
        text = Timecode::regex().replaceAll(text, QString());
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text = TextKit::trimSpacesAndTabs(text).toLower();
    // The due date is part of the key, so the same text with another date is a different action:
    // "call anna|0" has none.
    const qint64 due = todo.due ? todo.due->toSecsSinceEpoch() : 0;
    return text + u'|' + QString::number(due);
}

} // namespace

QString todoKey(const QString &line)
{
    const std::optional<MeetingStore::ParsedTodo> todo = MeetingStore::parseTodo(line);
    return todo ? keyOf(*todo) : QString();
}

Rows belowAINote(const QString &aiDraft, const QString &personalDraft)
{
    QSet<QString> shown;
    for (QStringView line : QStringView(aiDraft).split(u'\n')) {
        if (!line.contains(u'['))
            continue; // no "- [ ]" or "- [x]" marker: no to-do
        if (const std::optional<MeetingStore::ParsedTodo> todo = MeetingStore::parseTodo(line.toString()))
            shown.insert(keyOf(*todo));
    }
    Rows rows;
    QStringList kept;
    int index = 0;
    for (QStringView line : QStringView(personalDraft).split(u'\n')) {
        const int at = index++;
        if (!line.contains(u'['))
            continue;
        const QString whole = line.toString();
        const std::optional<MeetingStore::ParsedTodo> todo = MeetingStore::parseTodo(whole);
        if (!todo || shown.contains(keyOf(*todo)))
            continue;
        kept.append(whole);
        rows.lineMap.append(at);
    }
    rows.text = kept.join(u'\n');
    return rows;
}

} // namespace ManualActions
