/*
 * Checks the conversions between instants and their other forms: seconds counted from 2001-01-01
 * UTC, local-time texts for folders and days, and free patterns. The first two tests go both ways,
 * so what is written must be read back as the same instant. Parsing answers with an optional that
 * stays empty on a mismatch, while formatting an invalid date as a folder name gives an empty
 * text. Local results depend on the process running in the Europe/Rome zone, with its two clock
 * changes a year.
 */
#include "Core/base/Dates.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

static void PrintTo(const QDateTime &date, std::ostream *out)
{
    *out << date.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// The tests run in Europe/Rome (see TestMain).
TEST(DatesTest, ReferenceSecondsRoundTrip)
{
    EXPECT_EQ(Dates::toReferenceSeconds(utc(2001, 1, 1, 0, 0, 0)), 0.0);
    // 2001 through 2023 is 23 years with 5 leap days, 8400 days of 86400 seconds, which makes
    // 725760000.
    EXPECT_EQ(Dates::toReferenceSeconds(utc(2024, 1, 1, 0, 0, 0)), 725760000.0);
    EXPECT_EQ(Dates::toReferenceSeconds(utc(2000, 12, 31, 23, 59, 58, 500)), -1.5);
    EXPECT_EQ(Dates::toReferenceSeconds(utc(1970, 1, 1, 0, 0, 0)), -978307200.0);
    EXPECT_EQ(Dates::fromReferenceSeconds(0), utc(2001, 1, 1, 0, 0, 0));
    EXPECT_EQ(Dates::fromReferenceSeconds(725760000.25), utc(2024, 1, 1, 0, 0, 0, 250));
    EXPECT_EQ(Dates::fromReferenceSeconds(Dates::toReferenceSeconds(utc(2025, 12, 16, 9, 41, 7, 123))),
        utc(2025, 12, 16, 9, 41, 7, 123));
    // A local time is the same instant.
    EXPECT_EQ(Dates::toReferenceSeconds(utc(2024, 1, 1, 0, 0, 0).toLocalTime()), 725760000.0);

    EXPECT_TRUE(std::isnan(Dates::toReferenceSeconds(QDateTime())));
    EXPECT_FALSE(Dates::fromReferenceSeconds(std::nan("")).isValid());
    EXPECT_FALSE(Dates::fromReferenceSeconds(INFINITY).isValid());
    // Finite, yet far beyond what a 64-bit count of milliseconds can hold, so the range has to be
    // checked before the conversion to an integer, which would otherwise be undefined.
    EXPECT_FALSE(Dates::fromReferenceSeconds(1e300).isValid());
}

TEST(DatesTest, FixedFormsInLocalTime)
{
    struct Case {
        QDateTime date;
        const char *folder;
        const char *day;
    };
    const Case cases[] = {
        {utc(2025, 12, 16, 14, 5, 9), "2025-12-16_15-05-09", "2025-12-16"}, // CET
        {utc(2025, 7, 1, 10, 0, 0), "2025-07-01_12-00-00", "2025-07-01"}, // CEST
        {utc(2025, 12, 31, 23, 30, 0), "2026-01-01_00-30-00", "2026-01-01"}, // next day locally
        {utc(2000, 1, 1, 0, 0, 0), "2000-01-01_01-00-00", "2000-01-01"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Dates::folderID(c.date), QLatin1String(c.folder));
        EXPECT_EQ(Dates::day(c.date), QLatin1String(c.day));
        // The folder form stops at whole seconds, so the round trip is exact only because these
        // dates carry no milliseconds.
        const auto back = Dates::parseFolderID(QLatin1String(c.folder));
        ASSERT_TRUE(back.has_value()) << c.folder;
        EXPECT_EQ(back->toMSecsSinceEpoch(), c.date.toMSecsSinceEpoch()) << c.folder;
    }
    EXPECT_TRUE(Dates::folderID(QDateTime()).isEmpty());
    // Unlike in QDateTime::toString, quotes in the pattern are plain characters and come out as
    // written.
    EXPECT_EQ(Dates::posix(utc(2024, 2, 9, 7, 3, 1), QStringLiteral("dd/MM/yyyy HH:mm:ss 'T'")),
        QStringLiteral("09/02/2024 08:03:01 'T'"));
}

TEST(DatesTest, StrictParsing)
{
    // Shape and range both count: fixed digit widths, exact separators, nothing before or after,
    // and a date and time that exist. The sign in +024 fills the four-character year and would
    // pass an ordinary integer conversion, so the characters need their own check.
    const char *rejected[] = {
        "",
        "2024-02-30_10-00-00", // no such day
        "2023-02-29_10-00-00",
        "2024-13-01_10-00-00",
        "2024-00-10_10-00-00",
        "2024-01-01_24-00-00",
        "2024-01-01_10-60-00",
        "2024-01-01_10-00-60",
        "2024-1-01_10-00-00",
        "2024-01-01_10-00-00 ",
        " 2024-01-01_10-00-00",
        "2024-01-01_10-00-0",
        "2024-01-01-10-00-00",
        "2024-01-01_10:00:00",
        "+024-01-01_10-00-00",
        "2024-01-01",
        "_Cestino",
    };
    for (const char *text : rejected)
        EXPECT_FALSE(Dates::parseFolderID(QString::fromUtf8(text)).has_value()) << text;
    // Digits of other scripts do not count.
    EXPECT_FALSE(Dates::parseFolderID(QString::fromUtf8("٢٠٢٤-01-01_10-00-00")).has_value());

    EXPECT_EQ(Dates::parseDay(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    EXPECT_FALSE(Dates::parseDay(QStringLiteral("2024-02-30")).has_value());
    EXPECT_FALSE(Dates::parseDay(QStringLiteral("2024-02-3")).has_value());
    EXPECT_FALSE(Dates::parseDay(QStringLiteral("2024-02-03_10-00-00")).has_value());

    // The ambiguous autumn hour parses; the spring gap moves on to the first real time.
    EXPECT_TRUE(Dates::parseFolderID(QStringLiteral("2024-10-27_02-30-00")).has_value());
    // Clocks jump from 02:00 to 03:00 that night, so 02:30 does not exist. It is read with the
    // winter offset, giving 01:30 UTC, which local time shows as 03:30; a folder name from the gap
    // therefore does not come back as the same text.
    const auto gap = Dates::parseFolderID(QStringLiteral("2024-03-31_02-30-00"));
    ASSERT_TRUE(gap.has_value());
    EXPECT_EQ(gap->toUTC(), utc(2024, 3, 31, 1, 30, 0));
    EXPECT_EQ(Dates::folderID(*gap), QStringLiteral("2024-03-31_03-30-00"));
}

TEST(DatesTest, GenericPatterns)
{
    const auto withYear = Dates::parsePosix(QStringLiteral("29/02/2024 18:45"), QStringLiteral("dd/MM/yyyy HH:mm"));
    ASSERT_TRUE(withYear.has_value());
    EXPECT_EQ(withYear->date(), QDate(2024, 2, 29));
    EXPECT_EQ(withYear->time(), QTime(18, 45));
    // Missing fields take 2000-01-01 00:00:00, a leap year, so 29/02 parses.
    const auto dayMonth = Dates::parsePosix(QStringLiteral("29/02"), QStringLiteral("dd/MM"));
    ASSERT_TRUE(dayMonth.has_value());
    EXPECT_EQ(dayMonth->date(), QDate(2000, 2, 29));
    EXPECT_FALSE(Dates::parsePosix(QStringLiteral("30/02"), QStringLiteral("dd/MM")).has_value());
    // Literal characters must match exactly.
    EXPECT_FALSE(Dates::parsePosix(QStringLiteral("29-02"), QStringLiteral("dd/MM")).has_value());
    // Letters that Qt's patterns would treat as fields, such as a, t and a single h, are literals
    // here; only HH and mm are read.
    const auto literal = Dates::parsePosix(QStringLiteral("at 07h05"), QStringLiteral("at HHhmm"));
    ASSERT_TRUE(literal.has_value());
    EXPECT_EQ(literal->time(), QTime(7, 5));
}

// The instant a local time is placed at without the C library agrees with Qt's own, on
// ordinary days, both sides of each change of the clock (the ambiguous autumn hour included),
// the spring gap's first real time, and far from now; other time specs pass through.
TEST(DatesTest, EpochOfALocalTimeMatchesQt)
{
    // The pairs sit on either side of a change: 01:59:59 and 03:00 are consecutive seconds in
    // March, while 02:30 in October happens twice and the same one of the two as in Qt must be
    // chosen. The last two dates, in UTC and at a fixed offset of five hours, are not local times.
    const QList<QDateTime> local = {
        QDateTime(QDate(2024, 1, 15), QTime(9, 30), Qt::LocalTime),
        QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59, 999), Qt::LocalTime),
        QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59), Qt::LocalTime),
        QDateTime(QDate(2024, 3, 31), QTime(3, 0), Qt::LocalTime),
        *Dates::parseFolderID(QStringLiteral("2024-03-31_02-30-00")),
        QDateTime(QDate(2024, 10, 27), QTime(1, 59, 59), Qt::LocalTime),
        QDateTime(QDate(2024, 10, 27), QTime(2, 30), Qt::LocalTime),
        QDateTime(QDate(2024, 10, 27), QTime(3, 0), Qt::LocalTime),
        QDateTime(QDate(1975, 6, 1), QTime(12, 0), Qt::LocalTime),
        QDateTime(QDate(2061, 12, 31), QTime(18, 0), Qt::LocalTime),
        utc(2024, 10, 27, 0, 30, 0),
        QDateTime(QDate(2024, 5, 5), QTime(10, 0), QTimeZone(3600 * 5)),
    };
    for (const QDateTime &date : local)
        EXPECT_EQ(Dates::epochMSecs(date), date.toMSecsSinceEpoch()) << date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(Dates::epochMSecs(QDateTime()), QDateTime().toMSecsSinceEpoch());
}

} // namespace
