#pragma once

#include "Core/store/CalEvent.h"

#include <QDateTime>
#include <QList>

#include <optional>

// The calendar as the recording controller sees it: the events the user shows, from the start
// of today to 8 days ahead, in the store's order.
class RecorderCalendar
{
public:
    virtual ~RecorderCalendar() = default;

    [[nodiscard]] virtual QList<CalEvent> events() const = 0;

    // The first event that started at most 5 minutes from now and ends at most 5 minutes ago.
    [[nodiscard]] std::optional<CalEvent> currentEvent(const QDateTime &now) const;
};
