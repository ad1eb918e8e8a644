#include "platform/calendar/IcalReader.h"
#include "tests/ai/QtPrinters.h"
#include "tests/services/BoundedRun.h"

#include <QElapsedTimer>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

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

QByteArray calendar(const QByteArray &body, const QByteArray &head = {})
{
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//t//EN\n" + head + body + "END:VCALENDAR\n";
    return text.replace("\n", "\r\n");
}

QByteArray vevent(const QByteArray &uid, const QByteArray &lines)
{
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20241101T000000Z\n" + lines + "END:VEVENT\n";
}

const QDateTime s_from = rome(2026, 12, 17, 0, 0);
const QDateTime s_to = rome(2026, 12, 25, 0, 0);

// Hourly and half-hourly series that began years ago: the walk starts near the window, so the
// occurrences of today are there (the walk from the start ran out of steps before reaching them).
TEST(RecurrenceTest, subDailySeriesStartedLongAgoReachTheWindow)
{
    struct Case {
        const char *name;
        QByteArray rule;
        QDateTime first; // the first occurrence in the window
        qsizetype count;
    };
    const QList<Case> cases = {
        {"hourly", "RRULE:FREQ=HOURLY\n", rome(2026, 12, 17, 0, 0), 8 * 24},
        {"halfHourly", "RRULE:FREQ=MINUTELY;INTERVAL=30\n", rome(2026, 12, 17, 0, 0), 8 * 48},
        {"everySeventeenMinutes", "RRULE:FREQ=MINUTELY;INTERVAL=17\n", QDateTime(), -1},
        {"hourlyAtNineAndTen", "RRULE:FREQ=HOURLY;BYHOUR=9,10\n", rome(2026, 12, 17, 9, 0), 16},
        // Day filters: libical would search second by second for the next matching day.
        {"everySecondOnTheTwentieth",
            "RRULE:FREQ=SECONDLY;BYMONTHDAY=20;BYHOUR=9;BYMINUTE=5\n",
            rome(2026, 12, 20, 9, 5),
            60},
        {"everyMinuteOnThursdays", "RRULE:FREQ=MINUTELY;BYDAY=TH;BYHOUR=9\n", rome(2026, 12, 17, 9, 0), 120},
        {"everySecondOnThirtiethOfFebruary", "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\n", QDateTime(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = calendar(
            vevent("h", "DTSTART;TZID=Europe/Rome:20190301T090000\nDTEND;TZID=Europe/Rome:20190301T091000\n" + c.rule));
        std::optional<IcalReader::Result> result;
        EXPECT_EQ(runBounded(10s, 256LL << 20, [&] { return IcalReader::read(text, s_from, s_to).has_value(); }), "");
        result = IcalReader::read(text, s_from, s_to);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->cut);
        if (c.count == 0) {
            EXPECT_TRUE(result->occurrences.isEmpty());
            continue;
        }
        ASSERT_FALSE(result->occurrences.isEmpty());
        QList<QDateTime> starts;
        for (const CalendarBackend::Occurrence &o : result->occurrences)
            starts.append(o.start);
        std::sort(starts.begin(), starts.end());
        if (c.first.isValid()) {
            EXPECT_EQ(starts.constFirst(), c.first);
        }
        if (c.count >= 0) {
            EXPECT_EQ(starts.size(), c.count);
        }
        // Every seventeen minutes from the start, counted from 1 March 2019 09:00.
        const QDateTime origin = rome(2019, 3, 1, 9, 0);
        const qint64 step = c.rule.contains("INTERVAL=17") ? 17 * 60 : 0;
        for (const QDateTime &start : std::as_const(starts)) {
            if (step > 0) {
                EXPECT_EQ(origin.secsTo(start) % step, 0) << start.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

// A few hundred events that repeat every second: the calendar keeps its budget of occurrences,
// says it was cut, and finishes within bounded time and memory.
TEST(RecurrenceTest, aCalendarOfSecondlySeriesKeepsItsBudgetInBoundedTimeAndMemory)
{
    QByteArray body;
    for (int i = 0; i < 200; ++i)
        body += vevent("s" + QByteArray::number(i),
            "DTSTART:20261217T080000Z\nDTEND:20261217T080001Z\nRRULE:FREQ=SECONDLY\nSUMMARY:Tick\n");
    const QByteArray text = calendar(body);
    ASSERT_LT(text.size(), 40 * 1024);
    const std::string outcome = runBounded(20s, 512LL << 20, [&] {
        const std::optional<IcalReader::Result> result = IcalReader::read(text, s_from, s_to);
        return result && result->cut && result->occurrences.size() == IcalReader::kMaxOccurrences;
    });
    EXPECT_EQ(outcome, "");

    // A smaller budget (what a load has left) is kept to as well, events without rules included.
    IcalReader::Budget budget;
    budget.occurrences = 10;
    const std::optional<IcalReader::Result> small = IcalReader::read(text, s_from, s_to, {}, budget);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->occurrences.size(), 10);
    EXPECT_TRUE(small->cut);

    // Rules that never reach the window (a counted series with a filter, from 1970) stop at the
    // budget of steps, not after each walked its own limit.
    QByteArray far;
    for (int i = 0; i < 200; ++i)
        far += vevent("f" + QByteArray::number(i),
            "DTSTART:19700101T000000Z\nDTEND:19700101T000001Z\nRRULE:FREQ=SECONDLY;COUNT=99999999;BYMINUTE=5\n");
    const std::string farOutcome = runBounded(20s, 512LL << 20, [&] {
        const std::optional<IcalReader::Result> result = IcalReader::read(calendar(far), s_from, s_to);
        return result && result->cut && result->stepsUsed <= IcalReader::kMaxSteps;
    });
    EXPECT_EQ(farOutcome, "");
}

// What calendar programs show for bad or hostile times and zones.
TEST(RecurrenceTest, timesAndZonesFromOutsideAreReadSafely)
{
    // An end before the start: no length, at its start, so the meeting stays listed.
    {
        const std::optional<IcalReader::Result> result = IcalReader::read(
            calendar(vevent("back", "DTSTART:20261218T100000Z\nDTEND:20261218T090000Z\n")
                + vevent("backSeries", "DTSTART:20261218T100000Z\nDTEND:20261218T090000Z\nRRULE:FREQ=DAILY;COUNT=2\n")),
            s_from,
            s_to);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->occurrences.size(), 3);
        for (const CalendarBackend::Occurrence &o : result->occurrences)
            EXPECT_EQ(o.start, o.end);
        EXPECT_EQ(result->occurrences.constFirst().start,
            QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc()));
    }

    // A zone the system does not know whose parts repeat every minute: libical would expand it
    // from 1970 for ever. It reads as UTC (no system zone of that name); one named like a
    // system zone reads in that zone.
    const QByteArray minutely = "BEGIN:VTIMEZONE\nTZID:%1\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                                "RRULE:FREQ=MINUTELY\nTZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\n"
                                "END:VTIMEZONE\n";
    struct ZoneCase {
        const char *name;
        QByteArray head;
        QByteArray tzid;
        QDateTime start;
        QByteArray inside = {}; // lines inside the event, where no zone belongs
    };
    const QList<ZoneCase> zones = {
        {"unknownMinutelyZone",
            QByteArray(minutely).replace("%1", "Hostile/Zone"),
            "Hostile/Zone",
            QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc())},
        {"knownNameMinutelyZone",
            QByteArray(minutely).replace("%1", "Europe/Rome"),
            "Europe/Rome",
            rome(2026, 12, 18, 10, 0)},
        {"pathAsTzid", {}, "../../../../tmp/w48-fifo", QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc())},
        {"prefixedName", {}, "/freeassociation.sourceforge.net/Europe/Rome", rome(2026, 12, 18, 10, 0)},
        // libical also looks a TZID up in the event itself, so a zone put there is taken out too.
        {"zoneInsideTheEvent",
            {},
            "Hostile/Zone",
            QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc()),
            QByteArray(minutely).replace("%1", "Hostile/Zone")},
    };
    for (const ZoneCase &c : zones) {
        SCOPED_TRACE(c.name);
        const QByteArray text = calendar(vevent("z",
                                             "DTSTART;TZID=" + c.tzid + ":20261218T100000\nDTEND;TZID=" + c.tzid
                                                 + ":20261218T110000\nRRULE:FREQ=DAILY;COUNT=1\n" + c.inside),
            c.head);
        const std::string outcome = runBounded(10s, 256LL << 20, [&] {
            const std::optional<IcalReader::Result> result = IcalReader::read(text, s_from, s_to);
            return result && result->occurrences.size() == 1 && result->occurrences.constFirst().start == c.start;
        });
        EXPECT_EQ(outcome, "");
    }
    EXPECT_TRUE(IcalReader::isZoneName("Europe/Rome"));
    EXPECT_TRUE(IcalReader::isZoneName("Etc/GMT+5"));
    for (const char *refused : {"../etc/passwd", "Europe/../../x", "/etc/localtime", "Europe/Rome\n", "a b", ""})
        EXPECT_FALSE(IcalReader::isZoneName(refused)) << refused;
}

// Times in a zone read as the zone has them on that day, on the days its offset changes too:
// single events and a daily series across the change, with and without the calendar's own
// VTIMEZONE, and the same instants whether a day is read first or again.
TEST(RecurrenceTest, zoneTimesKeepTheirInstantAcrossAChangeOfOffset)
{
    const QByteArray romeZone = "BEGIN:VTIMEZONE\nTZID:Europe/Rome\nBEGIN:STANDARD\nDTSTART:19701025T030000\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"
                                "END:STANDARD\nBEGIN:DAYLIGHT\nDTSTART:19700329T020000\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                                "END:DAYLIGHT\nEND:VTIMEZONE\n";
    const QDateTime from = rome(2026, 10, 23, 0, 0);
    const QDateTime to = rome(2026, 10, 29, 0, 0);
    for (const QByteArray &head : {QByteArray(), romeZone}) {
        SCOPED_TRACE(head.isEmpty() ? "system zone" : "the calendar's own zone");
        QByteArray body;
        const QList<QDateTime> singles = {rome(2026, 10, 24, 10, 0),
            rome(2026, 10, 25, 1, 30),
            rome(2026, 10, 25, 2, 30),
            rome(2026, 10, 25, 10, 0),
            rome(2026, 10, 24, 11, 0)};
        for (qsizetype i = 0; i < singles.size(); ++i) {
            const QByteArray at = singles.at(i).toString(u"yyyyMMdd'T'HHmmss"_qs).toLatin1();
            body += vevent("single-" + QByteArray::number(i), "DTSTART;TZID=Europe/Rome:" + at + "\nDURATION:PT30M\n");
        }
        body += vevent("daily",
            "DTSTART;TZID=Europe/Rome:20261023T090000\nDTEND;TZID=Europe/Rome:20261023T093000\n"
            "RRULE:FREQ=DAILY;COUNT=5\n");
        const std::optional<IcalReader::Result> result = IcalReader::read(calendar(body, head), from, to);
        ASSERT_TRUE(result.has_value());
        QList<QDateTime> starts;
        for (const CalendarBackend::Occurrence &o : result->occurrences) {
            starts.append(o.start);
            EXPECT_EQ(o.start.secsTo(o.end), 1800) << o.start.toString(Qt::ISODate).toStdString();
        }
        QList<QDateTime> expected = singles;
        for (int day = 23; day <= 27; ++day)
            expected.append(rome(2026, 10, day, 9, 0));
        ASSERT_EQ(starts.size(), expected.size());
        for (qsizetype i = 0; i < starts.size(); ++i)
            EXPECT_EQ(starts.at(i).toMSecsSinceEpoch(), expected.at(i).toMSecsSinceEpoch())
                << i << ": " << starts.at(i).toString(Qt::ISODate).toStdString() << " against "
                << expected.at(i).toString(Qt::ISODate).toStdString();
    }
}

// libical stops at a NUL and takes time with the square of one line's length.
TEST(RecurrenceTest, nulBytesAreStrippedAndHugeLinesLeftOut)
{
    const QByteArray withNul
        = calendar(vevent("n", QByteArray("SUMMARY:Con") + '\0' + "zero\nDTSTART:20261218T100000Z\n"));
    const std::optional<IcalReader::Result> nul = IcalReader::read(withNul, s_from, s_to);
    ASSERT_TRUE(nul.has_value());
    ASSERT_EQ(nul->occurrences.size(), 1);
    EXPECT_EQ(nul->occurrences.constFirst().details->title, u"Conzero"_qs);

    // One physical line of 8 MiB, and one folded content line of 2 MiB: both left out, the
    // event kept.
    QByteArray folded;
    for (int i = 0; i < 2 * 1024 * 1024 / 70; ++i)
        folded += QByteArray(70, 'y') + "\r\n ";
    const QByteArray text = calendar(vevent("long",
        "DTSTART:20261218T100000Z\nSUMMARY:Lunga\nDESCRIPTION:" + QByteArray(8 * 1024 * 1024, 'x')
            + "\nX-FOLDED:" + folded + "end\n"));
    QElapsedTimer timer;
    timer.start();
    const std::string outcome = runBounded(10s, 512LL << 20, [&] {
        const std::optional<IcalReader::Result> result = IcalReader::read(text, s_from, s_to);
        return result && result->longLines == 2 && result->occurrences.size() == 1
            && result->occurrences.constFirst().details->title == u"Lunga"_qs
            && !result->occurrences.constFirst().details->notes;
    });
    EXPECT_EQ(outcome, "");
}

} // namespace
