/*
 * Builds the value that says what is being renamed, and derives its id and its present name from
 * the kind.
 */
#include "ui/window/RenameTarget.h"

RenameTarget RenameTarget::forMeeting(const Meeting &meeting)
{
    RenameTarget target;
    target.m_kind = Kind::meeting;
    target.m_meeting = meeting;
    return target;
}

RenameTarget RenameTarget::forFolder(const QString &name)
{
    RenameTarget target;
    target.m_kind = Kind::folder;
    target.m_folder = name;
    return target;
}

QString RenameTarget::id() const
{
    switch (m_kind) {
    case Kind::meeting:
        return QStringLiteral("m-") + m_meeting.id;
    case Kind::folder:
        return QStringLiteral("f-") + m_folder;
    case Kind::none:
        break;
    }
    return {};
}

QString RenameTarget::currentName() const
{
    // For none this takes the folder branch, where the name was never set, so the result is empty.
    return m_kind == Kind::meeting ? m_meeting.title : m_folder;
}
