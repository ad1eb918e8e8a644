/*
 * Reaches the store through the window at each call; without either, lookups come back empty.
 */
#include "ui/window/SidebarContext.h"

#include "Core/store/MeetingStore.h"
#include "ui/window/ContentViewModel.h"

MeetingStore *SidebarContext::store() const
{
    return m_view ? m_view->store() : nullptr;
}

std::optional<Meeting> SidebarContext::findMeeting(const QString &id) const
{
    const MeetingStore *library = store();
    if (!library)
        return std::nullopt;
    // The first match wins, handed back as a copy.
    for (const Meeting &meeting : library->meetings()) {
        if (meeting.id == id)
            return meeting;
    }
    return std::nullopt;
}
