#include "Core/recorder/RecorderCalendar.h"

#include "tests/support/RecorderCalendarFake.h"

#include <gtest/gtest.h>

namespace {

// Current: started at most 5 minutes from now, ended at most 5 minutes ago; the first such
// event in the calendar's order.
TEST(RecorderCalendarTest, CurrentEventWindow)
{
    const QDateTime nine(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    RecorderCalendarFake calendar;
    calendar.list = {CalEvent{QStringLiteral("a"), QStringLiteral("Standup"), nine, nine.addSecs(900)},
        CalEvent{QStringLiteral("b"), QStringLiteral("Sovrapposto"), nine.addSecs(-600), nine.addSecs(1800)}};
    const struct {
        int offset; // seconds from 9:00
        const char *id;
    } cases[] = {
        {-1200, nullptr}, // 8:40: neither begins within 5 minutes
        {-301, "b"},
        {-300, "a"},
        {0, "a"},
        {900 + 300, "a"},
        {900 + 301, "b"},
        {1800 + 300, "b"},
        {1800 + 301, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<CalEvent> current = calendar.currentEvent(nine.addSecs(c.offset));
        if (!c.id)
            EXPECT_FALSE(current.has_value()) << c.offset;
        else
            EXPECT_EQ(current ? current->id : QString(), QString::fromLatin1(c.id)) << c.offset;
    }
    EXPECT_FALSE(RecorderCalendarFake().currentEvent(nine).has_value());
}

} // namespace
