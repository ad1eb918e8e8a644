#include "ui/window/SidebarDrop.h"

namespace SidebarDrop {

QString forMeeting(const QString &meetingID)
{
    return meetingID;
}

QString forProject(const QString &name)
{
    return projectPrefix.toString() + name;
}

Payload parse(const QString &text)
{
    if (text.startsWith(projectPrefix))
        return {Payload::Kind::project, text.mid(projectPrefix.size())};
    return {Payload::Kind::meeting, text};
}

} // namespace SidebarDrop
