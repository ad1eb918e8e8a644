/*
 * Turns a drag into plain text and a drop back into a change of the library. Starting a drag
 * records in the window which project is dragged, if any, and returns the text; receive() answers
 * the drop at once and queues handle(), which parses the text and calls the store. The hover and
 * target methods set window fields that the list model reads to mark rows.
 */
#include "ui/window/SidebarDrop.h"

#include "Core/store/MeetingStore.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarContext.h"

QString SidebarDrop::forMeeting(const QString &meetingID)
{
    return meetingID;
}

QString SidebarDrop::forProject(const QString &name)
{
    return projectPrefix.toString() + name;
}

SidebarDrop::Payload SidebarDrop::parse(const QString &text)
{
    // "norvane-folder:Alfa" gives project "Alfa"; "a1" gives meeting "a1".
    if (text.startsWith(projectPrefix))
        return {Payload::Kind::project, text.mid(projectPrefix.size())};
    return {Payload::Kind::meeting, text};
}

SidebarDrop::SidebarDrop(const SidebarContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

void SidebarDrop::hoverProject(const QString &project, bool inside)
{
    ContentViewModel *window = m_context.view();
    if (!window)
        return;
    // When the pointer passes between rows, the new row's enter may come before the old one's
    // leave; a late leave must not clear the newer name.
    if (inside)
        window->setHoveredFolder(project);
    else if (window->hoveredFolder() == project)
        window->setHoveredFolder(QString());
}

void SidebarDrop::targetProject(const QString &project, bool targeted)
{
    if (m_context.view())
        m_context.view()->setDropTargetFolder(targeted ? project : QString());
}

void SidebarDrop::targetRoot(bool targeted)
{
    if (m_context.view())
        m_context.view()->setDropTargetRoot(targeted);
}

QString SidebarDrop::startMeetingDrag(const QString &meetingID)
{
    // A project name left here would make the list show an insertion mark instead of the drop
    // highlight.
    if (m_context.view())
        m_context.view()->setDraggingFolder(QString());
    return forMeeting(meetingID);
}

QString SidebarDrop::startProjectDrag(const QString &project)
{
    if (m_context.view())
        m_context.view()->setDraggingFolder(project);
    return forProject(project);
}

bool SidebarDrop::receive(const QString &text, const QString &project, bool hasText)
{
    if (!hasText)
        return false;
    const std::optional<QString> target = project.isEmpty() ? std::nullopt : std::optional<QString>(project);
    // Accepted now, acted on later: the rows the drop landed on may go with the change.
    QMetaObject::invokeMethod(
        this,
        [this, text, target] { handle(text, target); },
        Qt::QueuedConnection);
    return true;
}

void SidebarDrop::handle(const QString &text, const std::optional<QString> &project)
{
    // Read again now, since the window may have gone while the call was queued.
    ContentViewModel *window = m_context.view();
    MeetingStore *library = m_context.store();
    if (!window || !library)
        return;
    window->setDraggingFolder(QString());
    const Payload payload = parse(text);
    if (payload.kind == Payload::Kind::project) {
        // The store refuses a name it does not list, and a project on itself.
        if (project)
            (void)library->reorderFolder(payload.name, *project);
        return;
    }
    // Only a meeting the library lists is moved: foreign text naming nothing moves nothing.
    const std::optional<Meeting> meeting = m_context.findMeeting(payload.name);
    // Two empty optionals compare equal, so a loose meeting dropped on "Registrazioni" stops here.
    if (!meeting || meeting->folderName == project)
        return;
    (void)library->assign(*meeting, project);
}
