/*
 * Checks how meetings, actions and decisions are gathered into a period and turned into labelled
 * bars and slices. A period and an anchor date give a range, the range selects entries, and these
 * become a histogram or totals per project and person, which capped() can shorten. The language
 * set by italian() or english() is shared state: it decides the first weekday and the labels, so
 * it has to be set before a range is built. The last tests compare a shortcut from local dates to
 * epoch milliseconds with Qt's own answer.
 */
#include "Core/store/AnalyticsDigest.h"

#include "Core/store/DigestText.h"

#include "Core/base/Json.h"
#include "Core/store/MeetingStore.h"
#include "tests/store/DigestFixtures.h"

#include <QScopeGuard>
#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <limits>

using namespace DigestFixtures;

namespace {

// Adds nothing to DigestTest; it gives these tests a suite name of their own.
class AnalyticsDigestTest : public DigestTest
{
};

QStringList labels(const QList<AnalyticsBin> &bins)
{
    QStringList out;
    for (const AnalyticsBin &bin : bins)
        out.append(bin.label);
    return out;
}

// The lists are later compared with exact equality, so the durations in those tests are chosen
// among seconds that give exact binary fractions of an hour, such as 900 for 0.25.
QList<double> values(const QList<AnalyticsBin> &bins)
{
    QList<double> out;
    for (const AnalyticsBin &bin : bins)
        out.append(bin.value);
    return out;
}

QStringList sliceLabels(const QList<AnalyticsSlice> &slices)
{
    QStringList out;
    for (const AnalyticsSlice &slice : slices)
        out.append(slice.label);
    return out;
}

TEST_F(AnalyticsDigestTest, HoursLabels)
{
    // Hours are rounded to whole minutes before they are split. 0.999 h is 59.94 minutes, so it
    // becomes 60 and prints as "1h", not "60m"; 2.01 h is 120.6 minutes, so 121 and "2h 1m". 0.005
    // h is 0.3 minutes and rounds to none, but "<1m" keeps it apart from a true zero. Hours are
    // not folded into days.
    const struct {
        double hours;
        const char *expected;
    } cases[] = {
        {0, "0m"},
        {0.005, "<1m"},
        {0.75, "45m"},
        {0.99, "59m"},
        {0.999, "1h"},
        {1.0, "1h"},
        {2.5, "2h 30m"},
        {2.005, "2h"},
        {2.01, "2h 1m"},
        {1.0 / 120.0, "1m"}, // half a minute rounds away from zero
        {26.25, "26h 15m"},
        {std::numeric_limits<double>::quiet_NaN(), "0m"},
        {std::numeric_limits<double>::infinity(), "0m"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnalyticsDigest::hoursLabel(c.hours), QString::fromUtf8(c.expected)) << c.hours;
    // Out of any integer range: some text, no failure.
    EXPECT_FALSE(AnalyticsDigest::hoursLabel(1e300).isEmpty());
}

TEST_F(AnalyticsDigestTest, RangesAndTitlesInBothLanguages)
{
    struct Case {
        bool english;
        AnalyticsPeriod period;
        QDateTime anchor;
        QDateTime start;
        QDateTime end;
        QString label;
    };
    // The end is the first instant after the period, while a week's label names its last day: a
    // range ending on 10 March reads "9 mar". The anchor may fall anywhere in the period. 9 March
    // 2025 is a Sunday, so it closes the Italian week that began on the 3rd and opens an American
    // one.
    const Case cases[] = {
        {false,
            AnalyticsPeriod::day,
            local(2025, 3, 3, 15),
            local(2025, 3, 3),
            local(2025, 3, 4),
            u"Lunedì 3 Marzo"_qs},
        {true, AnalyticsPeriod::day, local(2025, 3, 3, 15), local(2025, 3, 3), local(2025, 3, 4), u"Monday 3 March"_qs},
        // Weeks start on Monday in Italian, on Sunday in American English.
        {false,
            AnalyticsPeriod::week,
            local(2025, 3, 5, 12),
            local(2025, 3, 3),
            local(2025, 3, 10),
            u"3 mar – 9 mar"_qs},
        {true, AnalyticsPeriod::week, local(2025, 3, 5, 12), local(2025, 3, 2), local(2025, 3, 9), u"2 Mar – 8 Mar"_qs},
        {false,
            AnalyticsPeriod::week,
            local(2025, 3, 9, 23),
            local(2025, 3, 3),
            local(2025, 3, 10),
            u"3 mar – 9 mar"_qs},
        {true,
            AnalyticsPeriod::week,
            local(2025, 3, 9, 1),
            local(2025, 3, 9),
            local(2025, 3, 16),
            u"9 Mar – 15 Mar"_qs},
        // The week in which the clocks go forward is still seven calendar days.
        {false,
            AnalyticsPeriod::week,
            local(2025, 3, 30, 12),
            local(2025, 3, 24),
            local(2025, 3, 31),
            u"24 mar – 30 mar"_qs},
        {false,
            AnalyticsPeriod::week,
            local(2024, 12, 31),
            local(2024, 12, 30),
            local(2025, 1, 6),
            u"30 dic – 5 gen"_qs},
        {false,
            AnalyticsPeriod::month,
            local(2025, 3, 31, 23, 59),
            local(2025, 3, 1),
            local(2025, 4, 1),
            u"Marzo 2025"_qs},
        {true, AnalyticsPeriod::month, local(2025, 3, 1), local(2025, 3, 1), local(2025, 4, 1), u"March 2025"_qs},
        {false,
            AnalyticsPeriod::month,
            local(2025, 12, 15),
            local(2025, 12, 1),
            local(2026, 1, 1),
            u"Dicembre 2025"_qs},
    };
    for (const Case &c : cases) {
        // The language must be set before range() is called, as both the first weekday and the
        // label come from it.
        c.english ? english() : italian();
        const AnalyticsRange range = AnalyticsDigest::range(c.period, c.anchor);
        EXPECT_EQ(range.start, c.start) << c.label.toStdString();
        EXPECT_EQ(range.end, c.end) << c.label.toStdString();
        EXPECT_EQ(range.label, c.label);
    }
}

TEST_F(AnalyticsDigestTest, EntriesBelongToTheRangeFromItsStartUpToItsEnd)
{
    const AnalyticsRange range = AnalyticsDigest::range(AnalyticsPeriod::day, local(2025, 3, 3, 12));
    const Meeting atStart = meetingAt(u"a"_qs, local(2025, 3, 3), std::nullopt, 3600);
    const Meeting before = meetingAt(u"b"_qs, local(2025, 3, 2, 23, 59, 59), std::nullopt, 3600);
    const Meeting inside = meetingAt(u"c"_qs, local(2025, 3, 3, 18), std::nullopt, 1800);
    const Meeting atEnd = meetingAt(u"d"_qs, local(2025, 3, 4), std::nullopt, 3600);
    const Meeting untimed = meetingAt(u"e"_qs, local(2025, 3, 3, 9));

    // The input is deliberately out of time order: the result keeps the order given and does not
    // sort. The meeting at midnight on the 3rd is in; the one a second earlier and the one at the
    // next midnight are out.
    const QList<Meeting> in = AnalyticsDigest::meetings({atEnd, inside, before, untimed, atStart}, range);
    ASSERT_EQ(in.size(), 3);
    EXPECT_EQ(in.at(0).id, u"c");
    EXPECT_EQ(in.at(1).id, u"e");
    EXPECT_EQ(in.at(2).id, u"a");
    // 1800 s and 3600 s make 1.5 hours; the meeting without a duration is listed but adds nothing.
    EXPECT_DOUBLE_EQ(AnalyticsDigest::hours(in), 1.5);
    EXPECT_DOUBLE_EQ(AnalyticsDigest::hours({}), 0.0);

    const QList<ActionItem> actions
        = AnalyticsDigest::actions({actionOf(atEnd, {}), actionOf(atStart, {}), actionOf(before, {})}, range);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.at(0).meetingID, u"a");

    const QList<DecisionItem> decisions = AnalyticsDigest::decisions(
        {decisionOf(inside, u"x"_qs), decisionOf(atEnd, u"y"_qs), decisionOf(atStart, u"z"_qs)},
        range);
    ASSERT_EQ(decisions.size(), 2);
    EXPECT_EQ(decisions.at(0).meetingID, u"c");
    EXPECT_EQ(decisions.at(1).meetingID, u"a");

    // The next day's range takes the meeting at midnight.
    const AnalyticsRange next = AnalyticsDigest::range(AnalyticsPeriod::day, local(2025, 3, 4, 8));
    EXPECT_EQ(AnalyticsDigest::meetings({atEnd, inside}, next).size(), 1);
}

TEST_F(AnalyticsDigestTest, DayBarsOneMeetingEachInTimeOrder)
{
    // Given out of order, since the histogram has to sort a day's meetings by start itself. The
    // one without a duration still gets a bar, of height 0.
    const QList<Meeting> day = {
        meetingAt(u"late"_qs, local(2025, 3, 3, 15, 5), std::nullopt, 5400),
        meetingAt(u"early"_qs, local(2025, 3, 3, 9, 30), std::nullopt, 1800),
        meetingAt(u"untimed"_qs, local(2025, 3, 3, 11)),
    };
    const AnalyticsRange range = AnalyticsDigest::range(AnalyticsPeriod::day, local(2025, 3, 3));
    const QList<AnalyticsBin> bins = AnalyticsDigest::histogram(day, AnalyticsPeriod::day, range);
    EXPECT_EQ(labels(bins), QStringList({u"09:30"_qs, u"11:00"_qs, u"15:05"_qs}));
    EXPECT_EQ(values(bins), QList<double>({0.5, 0.0, 1.5}));
    // Ids follow the sorted position, not the input: the meeting listed first ends up last, with
    // id 2.
    EXPECT_EQ(bins.at(2).id, 2);
}

TEST_F(AnalyticsDigestTest, WeekBarsAreSevenDaysFromTheLocalesFirstWeekday)
{
    // The list holds both Sundays, 2 and 9 March, and is not filtered first, so the histogram has
    // to leave out what lies outside its range. The Italian week, 3 to 9 March, takes only the
    // later Sunday (900 s, 0.25); the American one, 2 to 8 March, only the earlier (3600 s, 1).
    const QList<Meeting> meetings = {
        meetingAt(u"sun-early"_qs, local(2025, 3, 2, 10), std::nullopt, 3600),
        meetingAt(u"mon"_qs, local(2025, 3, 3, 0), std::nullopt, 1800),
        meetingAt(u"wed"_qs, local(2025, 3, 5, 23, 59), std::nullopt, 7200),
        meetingAt(u"sun-late"_qs, local(2025, 3, 9, 22), std::nullopt, 900),
    };
    struct Case {
        bool english;
        QStringList labels;
        QList<double> values;
    };
    const Case cases[] = {
        {false,
            {u"lun"_qs, u"mar"_qs, u"mer"_qs, u"gio"_qs, u"ven"_qs, u"sab"_qs, u"dom"_qs},
            {0.5, 0, 2, 0, 0, 0, 0.25}},
        {true, {u"Sun"_qs, u"Mon"_qs, u"Tue"_qs, u"Wed"_qs, u"Thu"_qs, u"Fri"_qs, u"Sat"_qs}, {1, 0.5, 0, 2, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        c.english ? english() : italian();
        const AnalyticsRange range = AnalyticsDigest::range(AnalyticsPeriod::week, local(2025, 3, 5));
        const QList<AnalyticsBin> bins = AnalyticsDigest::histogram(meetings, AnalyticsPeriod::week, range);
        ASSERT_EQ(bins.size(), 7);
        EXPECT_EQ(labels(bins), c.labels);
        EXPECT_EQ(values(bins), c.values);
        EXPECT_EQ(bins.at(6).id, 6);
    }

    // The week of the clock change: the last day still ends at the next local midnight.
    italian();
    // The clocks go forward on 30 March 2025, so that Sunday has 23 hours. A meeting at 23:30 must
    // still fall in the seventh bar.
    const AnalyticsRange dst = AnalyticsDigest::range(AnalyticsPeriod::week, local(2025, 3, 26));
    const QList<AnalyticsBin> bins
        = AnalyticsDigest::histogram({meetingAt(u"x"_qs, local(2025, 3, 30, 23, 30), std::nullopt, 3600)},
            AnalyticsPeriod::week,
            dst);
    EXPECT_EQ(values(bins), QList<double>({0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(AnalyticsDigestTest, MonthBarsAreSevenDaysWithAShortLastOne)
{
    const QList<Meeting> meetings = {
        meetingAt(u"1"_qs, local(2025, 3, 7, 23), std::nullopt, 3600),
        meetingAt(u"2"_qs, local(2025, 3, 8, 0), std::nullopt, 1800),
        meetingAt(u"3"_qs, local(2025, 3, 31, 20), std::nullopt, 900),
        meetingAt(u"4"_qs, local(2025, 4, 1, 0), std::nullopt, 3600),
    };
    // Bars start on the 1st, 8th, 15th, 22nd and 29th, the last covering three days. 7 March at
    // 23:00 belongs to the first bar and 8 March at midnight to the second; 1 April at midnight is
    // past the end and counts nowhere.
    AnalyticsRange march = AnalyticsDigest::range(AnalyticsPeriod::month, local(2025, 3, 15));
    QList<AnalyticsBin> bins = AnalyticsDigest::histogram(meetings, AnalyticsPeriod::month, march);
    EXPECT_EQ(labels(bins), QStringList({u"1 mar"_qs, u"8 mar"_qs, u"15 mar"_qs, u"22 mar"_qs, u"29 mar"_qs}));
    EXPECT_EQ(values(bins), QList<double>({1, 0.5, 0, 0, 0.25}));

    english();
    march = AnalyticsDigest::range(AnalyticsPeriod::month, local(2025, 3, 15));
    bins = AnalyticsDigest::histogram(meetings, AnalyticsPeriod::month, march);
    EXPECT_EQ(labels(bins), QStringList({u"1 Mar"_qs, u"8 Mar"_qs, u"15 Mar"_qs, u"22 Mar"_qs, u"29 Mar"_qs}));

    // 28 days fill exactly four bars, while the 29th day of a leap year opens a fifth. The bars
    // exist even with no meetings.
    const AnalyticsRange february = AnalyticsDigest::range(AnalyticsPeriod::month, local(2025, 2, 10));
    EXPECT_EQ(AnalyticsDigest::histogram({}, AnalyticsPeriod::month, february).size(), 4);
    const AnalyticsRange leap = AnalyticsDigest::range(AnalyticsPeriod::month, local(2024, 2, 10));
    EXPECT_EQ(AnalyticsDigest::histogram({}, AnalyticsPeriod::month, leap).size(), 5);

    // A range that is empty or runs backwards gives no bars at all, even when meetings are passed
    // in.
    const AnalyticsRange empty{local(2025, 3, 1), local(2025, 3, 1), QString()};
    EXPECT_TRUE(AnalyticsDigest::histogram(meetings, AnalyticsPeriod::month, empty).isEmpty());
    const AnalyticsRange backwards{local(2025, 4, 1), local(2025, 3, 1), QString()};
    EXPECT_TRUE(AnalyticsDigest::histogram(meetings, AnalyticsPeriod::month, backwards).isEmpty());
}

TEST_F(AnalyticsDigestTest, HoursPerProject)
{
    // A missing project and an empty one share a single slice: 1800 s twice makes 1 hour over 2
    // meetings. Names are not trimmed, so "Alfa " with its space stays apart from "Alfa", which
    // gets 3600 + 3600 + 1800 s, or 2.5 hours over 3 meetings. Slices come with the most hours
    // first.
    const QList<Meeting> meetings = {
        meetingAt(u"1"_qs, local(2025, 3, 3), std::nullopt, 1800),
        meetingAt(u"2"_qs, local(2025, 3, 3), u""_qs, 1800),
        meetingAt(u"3"_qs, local(2025, 3, 3), u"Alfa"_qs, 3600),
        meetingAt(u"4"_qs, local(2025, 3, 3), u"Alfa "_qs, 60),
        meetingAt(u"5"_qs, local(2025, 3, 3), u"Alfa"_qs, 3600),
        meetingAt(u"6"_qs, local(2025, 3, 3), u"Alfa"_qs, 1800),
        meetingAt(u"7"_qs, local(2025, 3, 3), u"Beta"_qs),
    };
    const QList<AnalyticsSlice> slices = AnalyticsDigest::byClient(meetings);
    ASSERT_EQ(slices.size(), 4);
    EXPECT_EQ(slices.at(0), (AnalyticsSlice{u"Alfa"_qs, 2.5, u"2h 30m · 3"_qs}));
    EXPECT_EQ(slices.at(1), (AnalyticsSlice{u"Senza progetto"_qs, 1.0, u"1h · 2"_qs}));
    // 60 s is 1/60 of an hour, which has no exact binary form, so the check goes by label and
    // rounded text.
    EXPECT_EQ(slices.at(2).label, u"Alfa ");
    EXPECT_EQ(slices.at(2).text, u"1m · 1");
    EXPECT_EQ(slices.at(3), (AnalyticsSlice{u"Beta"_qs, 0.0, u"0m · 1"_qs}));
    EXPECT_TRUE(AnalyticsDigest::byClient({}).isEmpty());
}

TEST_F(AnalyticsDigestTest, OpenActionsPerPerson)
{
    const Meeting m = meetingAt(u"m"_qs, local(2025, 3, 3));
    // An action with two owners counts once for each. Finished actions are left out, so a person
    // who has only those gets no slice, and neither does an absent or blank owner.
    const QList<ActionItem> actions = {
        actionOf(m, {u"Bruno"_qs}),
        actionOf(m, {u"Anna"_qs, u"Bruno"_qs}),
        actionOf(m, {u"Anna"_qs}, true),
        actionOf(m, {u"anna"_qs}),
        actionOf(m, {}),
        actionOf(m, {u"  "_qs}),
        actionOf(m, {u"Carla"_qs}, true),
    };
    // Canonical names are trimmed before counting.
    const auto canonical = [](const QString &owner) { return owner == u"anna" ? u"Anna\t"_qs : owner; };
    const QList<AnalyticsSlice> slices = AnalyticsDigest::byPerson(actions, canonical);
    ASSERT_EQ(slices.size(), 2);
    // Both people have 2 open actions; the one met first in the list comes first.
    EXPECT_EQ(slices.at(0), (AnalyticsSlice{u"Bruno"_qs, 2, u"2"_qs}));
    EXPECT_EQ(slices.at(1), (AnalyticsSlice{u"Anna"_qs, 2, u"2"_qs}));
}

TEST_F(AnalyticsDigestTest, TheStoreCountsOwnersUnderTheirCanonicalNames)
{
    // The file maps a canonical name to its aliases and must be in place before the store reloads.
    writeFile(root() + u"/_people.json"_qs,
        Json::write(QJsonObject{{u"Elisabetta"_qs, QJsonArray{u"Elise"_qs, u"Betta"_qs}}}));
    MeetingStore store;
    store.reload();
    const Meeting m = meetingAt(u"m"_qs, local(2025, 3, 3));
    // Aliases match whatever their case or accents, so the first two actions count for one person.
    // The third is done and adds nothing; a name not in the file stands for itself.
    const QList<AnalyticsSlice> slices = store.actionsByPerson({
        actionOf(m, {u"élise"_qs}),
        actionOf(m, {u"BETTA"_qs}),
        actionOf(m, {u"Elisabetta"_qs}, true),
        actionOf(m, {u"Marco"_qs}),
    });
    ASSERT_EQ(slices.size(), 2);
    EXPECT_EQ(slices.at(0), (AnalyticsSlice{u"Elisabetta"_qs, 2, u"2"_qs}));
    EXPECT_EQ(slices.at(1), (AnalyticsSlice{u"Marco"_qs, 1, u"1"_qs}));
}

TEST_F(AnalyticsDigestTest, CappedFoldsOnlyWhenTwoOrMoreWouldBeHidden)
{
    QList<AnalyticsSlice> slices;
    for (int i = 0; i < 8; ++i)
        slices.append({QStringLiteral("P%1").arg(i), 8.0 - i, QString()});
    // With a limit of 5, six slices stay as they are: folding a single one would only replace it
    // with "Altri" and save no row.
    for (int n = 0; n <= 6; ++n)
        EXPECT_EQ(AnalyticsDigest::capped(slices.first(n), 5), slices.first(n)) << n;

    // The values run 8, 7, 6 and so on, so the sixth and seventh slices hold 3 and 2 hours. Both
    // go into "Altri", which comes after the five kept.
    const QList<AnalyticsSlice> seven = AnalyticsDigest::capped(slices.first(7), 5);
    ASSERT_EQ(seven.size(), 6);
    EXPECT_EQ(sliceLabels(seven.first(5)), sliceLabels(slices.first(5)));
    EXPECT_EQ(seven.at(5), (AnalyticsSlice{u"Altri"_qs, 5.0, u"5h"_qs})); // 3 + 2

    const QList<AnalyticsSlice> eight = AnalyticsDigest::capped(slices, 5);
    EXPECT_EQ(eight.at(5).value, 6.0); // 3 + 2 + 1
    EXPECT_EQ(eight.at(5).text, u"6h");
}

// The shortcut for local dates must give the system's own answer, clock changes included.
TEST_F(AnalyticsDigestTest, EpochOfLocalDatesMatchesTheTimeZone)
{
    DigestText::EpochMSecs epoch;
    // The dates stand on both sides of the skipped hour in March and in and around the repeated
    // one in October. The same instant is given in local time and in UTC, and year 1 lies far
    // before the epoch, where the result is negative.
    const QDateTime dates[] = {
        local(2025, 3, 30, 1, 59),
        local(2025, 3, 30, 3, 0),
        local(2025, 3, 30, 23, 59),
        local(2025, 10, 26, 2, 30), // the repeated hour
        local(2025, 10, 26, 1, 0),
        local(2025, 10, 26, 4, 0),
        local(2025, 6, 1, 12, 0, 1),
        local(2025, 6, 1, 12, 0, 1).toUTC(),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()),
    };
    for (const QDateTime &date : dates)
        EXPECT_EQ(epoch(date), date.toMSecsSinceEpoch()) << date.toString(Qt::ISODateWithMs).toStdString();
    // An invalid date gives the smallest value, which sorts before any real date.
    EXPECT_EQ(epoch(QDateTime()), std::numeric_limits<qint64>::min());

    // The rest of each word is put in lower case, double spaces stay, and an apostrophe does not
    // start a new word.
    EXPECT_EQ(DigestText::capitalizedWords(u"lunedì 3 MARZO  dell'anno"_qs), u"Lunedì 3 Marzo  Dell'anno");
}

// Every day's shortcut against the system, in a zone with summer time and in one whose clock
// once jumped at midnight (São Paulo, 4 November 2018, 00:00 → 01:00), and on days outside
// the years the shortcut covers.
TEST_F(AnalyticsDigestTest, EpochOfEveryLocalDayMatchesTheTimeZone)
{
    const QByteArray zone = qgetenv("TZ");
    // TZ belongs to the whole process, so it must be put back for the tests that follow, however
    // this one ends. tzset() makes the C library read it again.
    const auto restore = qScopeGuard([&zone] {
        qputenv("TZ", zone);
        tzset();
    });
    const QList<QDate> outside = {QDate(1969, 12, 31), QDate(1970, 1, 1), QDate(1970, 7, 1), QDate(2040, 7, 1)};
    for (const char *tz : {"Europe/Rome", "America/Sao_Paulo"}) {
        qputenv("TZ", tz);
        tzset();
        // Made anew for each zone, after the switch, so that nothing worked out under the previous
        // zone can be reused.
        DigestText::EpochMSecs epoch;
        QList<QDate> days = outside;
        for (QDate day(2018, 1, 1); day < QDate(2019, 1, 1); day = day.addDays(1))
            days.append(day);
        for (const QDate &day : std::as_const(days)) {
            // 02:30 falls in the hour Rome skips in March and in the one it repeats in October,
            // 00:00 and 00:30 in São Paulo's jump at midnight. The last time is the final
            // millisecond of the day, next to the following day's start.
            for (const QTime &time :
                {QTime(0, 0), QTime(0, 30), QTime(2, 30), QTime(12, 0, 1), QTime(23, 30), QTime(23, 59, 59, 999)}) {
                const QDateTime date(day, time);
                if (!date.isValid()) // inside the jump: no such local time
                    continue;
                EXPECT_EQ(epoch(date), date.toMSecsSinceEpoch())
                    << tz << " " << date.toString(Qt::ISODateWithMs).toStdString();
            }
        }
    }
}

} // namespace
