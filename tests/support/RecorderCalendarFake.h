#pragma once

#include "Core/recorder/RecorderCalendar.h"

// The events a test lists, in its order.
class RecorderCalendarFake final : public RecorderCalendar
{
public:
    QList<CalEvent> events() const override { return list; }

    QList<CalEvent> list;
};
