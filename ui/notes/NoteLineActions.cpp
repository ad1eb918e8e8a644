#include "ui/notes/NoteLineActions.h"

#include "Core/store/MeetingStore.h"

#include <QDateTime>

NoteLineActions::NoteLineActions(QObject *parent)
    : QObject(parent)
{
}

void NoteLineActions::setStore(MeetingStore *store)
{
    m_store = store;
}

void NoteLineActions::setMeetingId(const QString &id)
{
    if (m_meetingId == id)
        return;
    m_meetingId = id;
    Q_EMIT changed();
}

void NoteLineActions::setFile(const QString &file)
{
    if (m_file == file)
        return;
    m_file = file;
    Q_EMIT changed();
}

MeetingStore &NoteLineActions::store() const
{
    return m_store ? *m_store : MeetingStore::shared();
}

std::optional<Meeting> NoteLineActions::target(int line) const
{
    if (line < 0 || (m_file != u"notes.md" && m_file != u"mynotes.md"))
        return std::nullopt;
    for (const Meeting &meeting : store().meetings()) {
        if (meeting.id == m_meetingId)
            return meeting;
    }
    return std::nullopt;
}

bool NoteLineActions::toggle(int line)
{
    const auto meeting = target(line);
    if (!meeting)
        return false;
    // The store has told the user why a line could not be written; the file is re-read either way.
    const bool written = store().toggleTodoLine(*meeting, m_file, line).has_value();
    Q_EMIT edited(m_file);
    return written;
}

bool NoteLineActions::setDue(int line, const QVariant &date, bool hasTime)
{
    const auto meeting = target(line);
    if (!meeting)
        return false;
    const QDateTime when = date.isNull() ? QDateTime() : date.toDateTime();
    const std::optional<QDateTime> due = when.isValid() ? std::optional(when) : std::nullopt;
    // The store has told the user why a line could not be written; the file is re-read either way.
    const bool written = store().setDueOnLine(*meeting, m_file, line, due, due && hasTime).has_value();
    Q_EMIT edited(m_file);
    return written;
}

bool NoteLineActions::setOwner(int line, const QVariant &name)
{
    const auto meeting = target(line);
    if (!meeting)
        return false;
    const QString text = name.isNull() ? QString() : name.toString();
    // The store has told the user why a line could not be written; the file is re-read either way.
    const bool written
        = store()
              .setOwnerOnLine(*meeting, m_file, line, text.isEmpty() ? std::nullopt : std::optional(text))
              .has_value();
    Q_EMIT edited(m_file);
    return written;
}

bool NoteLineActions::remove(int line)
{
    const auto meeting = target(line);
    if (!meeting)
        return false;
    // The store has told the user why a line could not be written; the file is re-read either way.
    const bool written = store().deleteTodoLine(*meeting, m_file, line).has_value();
    Q_EMIT edited(m_file);
    return written;
}
