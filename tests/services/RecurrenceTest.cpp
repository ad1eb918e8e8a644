#include "platform/calendar/IcalReader.h"
#include "tests/ai/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QDateTime rome(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Europe/Rome"));
}

struct RuleCase {
    const char *name;
    QByteArray lines; // after DTSTART/DTEND of 2024-11-04 (a Monday) 09:00-09:30 in Rome
    QList<QDateTime> starts; // the occurrences between 17 and 25 December 2026
};

// Series that began two years before the window: the reader jumps close to the window instead
// of walking from the start, and must land on exactly the occurrences a walk would give.
TEST(RecurrenceTest, seriesStartedLongAgoGiveExactlyTheOccurrencesInTheWindow)
{
    const QList<RuleCase> cases = {
        {"weeklyEveryThirdWeek",
            "RRULE:FREQ=WEEKLY;INTERVAL=3\n",
            {rome(2026, 12, 21, 9, 0)}}, // 2024-11-04 + 111 weeks
        {"weeklyOnDays",
            "RRULE:FREQ=WEEKLY;BYDAY=MO,TH\n",
            {rome(2026, 12, 17, 9, 0), rome(2026, 12, 21, 9, 0), rome(2026, 12, 24, 9, 0)}},
        {"monthlyOnDay", "RRULE:FREQ=MONTHLY;BYMONTHDAY=20\n", {rome(2026, 12, 20, 9, 0)}},
        {"monthlySecondToLastThursday", "RRULE:FREQ=MONTHLY;BYDAY=-2TH\n", {rome(2026, 12, 24, 9, 0)}},
        {"dailyWithCount",
            "RRULE:FREQ=DAILY;COUNT=775\n",
            {rome(2026, 12, 17, 9, 0), rome(2026, 12, 18, 9, 0)}}, // the 775th is 18 December
        {"everyThirdWeekCountedToTheWindow", "RRULE:FREQ=WEEKLY;INTERVAL=3;COUNT=38\n", {rome(2026, 12, 21, 9, 0)}},
        {"everyThirdWeekCountedShortOfIt", "RRULE:FREQ=WEEKLY;INTERVAL=3;COUNT=37\n", {}},
        {"dailyUntil",
            "RRULE:FREQ=DAILY;UNTIL=20261219T080000Z\n",
            {rome(2026, 12, 17, 9, 0), rome(2026, 12, 18, 9, 0), rome(2026, 12, 19, 9, 0)}},
        {"yearly", "RRULE:FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=23\n", {rome(2026, 12, 23, 9, 0)}},
        {"exdateAndRdate",
            "RRULE:FREQ=WEEKLY;BYDAY=TH\nEXDATE;TZID=Europe/Rome:20261217T090000\n"
            "RDATE;TZID=Europe/Rome:20261222T170000\n",
            {rome(2026, 12, 22, 17, 0), rome(2026, 12, 24, 9, 0)}},
    };
    const QDateTime from = rome(2026, 12, 17, 0, 0);
    const QDateTime to = rome(2026, 12, 25, 0, 0);
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text
            = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//t//EN\nBEGIN:VEVENT\nUID:r\nDTSTAMP:20241101T000000Z\n"
              "DTSTART;TZID=Europe/Rome:20241104T090000\nDTEND;TZID=Europe/Rome:20241104T093000\n"
            + c.lines + "END:VEVENT\nEND:VCALENDAR\n";
        const std::optional<IcalReader::Result> result = IcalReader::read(text.replace("\n", "\r\n"), from, to);
        ASSERT_TRUE(result.has_value());
        QList<QDateTime> starts;
        for (const CalendarBackend::Occurrence &o : result->occurrences) {
            starts.append(o.start);
            EXPECT_EQ(o.start.secsTo(o.end), 1800);
            EXPECT_TRUE(o.details->hasRecurrenceRules);
        }
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(starts, c.starts);
    }
}

} // namespace
