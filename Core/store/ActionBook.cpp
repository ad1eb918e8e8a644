#include "Core/store/ActionBook.h"

#include "Core/base/FileIO.h"
#include "Core/store/ActionLine.h"
#include "Core/store/MeetingFolder.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

namespace {

// The repeats a meeting's actions are checked against: an action whose key (the meeting, the
// cleaned text in lower case) was met with the same due date is a repeat. Dates are compared
// as instants, no date counting as the instant 0. A key text holding the date's seconds would
// cost a time-zone lookup for every dated action; local times of one daylight-saving status
// compare without one.
class SeenActions
{
public:
    // True the first time the key is met with this due date.
    bool insert(const QString &key, const std::optional<QDateTime> &due)
    {
        static const QDateTime noDue = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
        QList<QDateTime> &dues = m_dues[key];
        const QDateTime instant = due.value_or(noDue);
        if (dues.contains(instant))
            return false;
        dues.append(instant);
        return true;
    }

private:
    QHash<QString, QList<QDateTime>> m_dues;
};

} // namespace

ActionBook::ActionBook()
    : m_cache(&ActionBook::parse)
{
}

RowChanges ActionBook::rebuild(const QList<Meeting> &meetings, const StampsOf &stampsOf)
{
    return m_cache.rebuild(meetings, stampsOf);
}

RowChanges ActionBook::refresh(const QList<Meeting> &meetings, const QSet<QString> &changed)
{
    return m_cache.rebuild(meetings, &ActionBook::noteStamps, &changed);
}

MeetingFolder::NoteStamps ActionBook::noteStamps(const Meeting &meeting)
{
    return MeetingFolder::noteStamps(meeting.folder);
}

QList<ActionItem> ActionBook::parse(const Meeting &meeting)
{
    // The key that drops repeated actions begins with the meeting's id, so repeats are found
    // within a meeting.
    QList<ActionItem> items;
    SeenActions seen;
    for (const QStringView fileName : {MeetingFolder::notesFile, MeetingFolder::myNotesFile}) {
        const QString file = fileName.toString();
        const std::optional<QString> text = FileIO::textOrNone(MeetingFolder::path(meeting.folder, fileName));
        if (!text)
            continue;
        const QStringList lines = text->split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            std::optional<ActionLine::Todo> todo = ActionLine::parseTodo(lines[i]);
            if (!todo)
                continue;
            if (!seen.insert(ActionLine::actionKey(meeting.id, todo->text), todo->due))
                continue;

            ActionItem item;
            item.id = meeting.id + u'|' + file + u'|' + QString::number(i);
            item.meetingID = meeting.id;
            item.meetingTitle = meeting.title;
            item.meetingDate = meeting.date;
            item.folderName = meeting.folderName;
            item.file = file;
            item.line = int(i);
            item.owners = ActionLine::owners(todo->text);
            item.text = std::move(todo->text);
            item.done = todo->done;
            item.due = todo->due;
            item.hasTime = todo->hasTime;
            item.state = todo->state;
            items.append(std::move(item));
        }
    }
    return items;
}
