/*
 * Passes the calendar store's current events on at each call, unchanged.
 */
#include "app/shell/RecorderCalendarStore.h"

#include "Core/services/CalendarStore.h"

QList<CalEvent> RecorderCalendarStore::events() const
{
    return m_store.events();
}
