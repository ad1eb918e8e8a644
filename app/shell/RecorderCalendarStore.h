#pragma once

#include "Core/recorder/RecorderCalendar.h"

class CalendarStore;

// The calendar store's events as the recording controller reads them.
class RecorderCalendarStore final : public RecorderCalendar
{
public:
    explicit RecorderCalendarStore(const CalendarStore &store)
        : m_store(store)
    {
    }

    [[nodiscard]] QList<CalEvent> events() const override;

private:
    const CalendarStore &m_store;
};
