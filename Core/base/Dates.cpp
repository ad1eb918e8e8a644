/*
 * Converts dates between Qt values, seconds counted from a reference epoch, and fixed-width text
 * such as "2024-03-05_14-07-09". Writing and parsing walk the same small pattern language, in
 * which a token stands for a padded number and any other character for itself. The text carries no
 * zone: it is written from local time and read back as local time, through a cache kept by each
 * thread. In the text and reference-seconds functions, bad input comes out as an empty string,
 * NaN, an invalid date or no value.
 */
#include "Core/base/Dates.h"

#include <QHash>
#include <QTimeZone>

#include <cmath>

namespace {

enum class Field { year, month, day, hour, minute, second };

struct Token {
    Field field;
    // Pattern letters consumed, least digits written, and exact digits read.
    int width;
};

// The pattern token at `i`, if any: "yyyy", "MM", "dd", "HH", "mm" or "ss".
std::optional<Token> tokenAt(const QString &pattern, qsizetype i)
{
    // Case decides between "MM" for months and "mm" for minutes. A shorter run, such as a single
    // "M", is no token and counts as literal text.
    const QStringView rest = QStringView(pattern).mid(i);
    if (rest.startsWith(u"yyyy"))
        return Token{Field::year, 4};
    if (rest.startsWith(u"MM"))
        return Token{Field::month, 2};
    if (rest.startsWith(u"dd"))
        return Token{Field::day, 2};
    if (rest.startsWith(u"HH"))
        return Token{Field::hour, 2};
    if (rest.startsWith(u"mm"))
        return Token{Field::minute, 2};
    if (rest.startsWith(u"ss"))
        return Token{Field::second, 2};
    return std::nullopt;
}

QString padded(int value, int width)
{
    // The sign is not part of the width: -5 at width 4 gives "-0005". Widening to qint64 first
    // keeps the negation of the smallest int from overflowing.
    if (value < 0)
        return QLatin1Char('-') + QString::number(-qint64(value)).rightJustified(width, QLatin1Char('0'));
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// ASCII digits only: other scripts' digits never count.
std::optional<int> asciiNumber(QStringView text)
{
    // No overflow check is needed, as the tokens pass two or four digits, at most 9999.
    int value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + (u - u'0');
    }
    return value;
}

// A local time inside a daylight-saving gap does not exist (Qt makes it invalid): read it
// with the offset in force before the gap, which moves it forward by the gap (02:30 → 03:30).
QDateTime placeLocal(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    // The same time a day earlier supplies the offset before the gap. With a change from +1 to +2
    // hours, 02:30 read as UTC less 3600 seconds is 01:30 UTC, which is 03:30 local.
    const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetBefore).toLocalTime();
}

// The same local times come back often (the due dates of a library's actions): each thread
// keeps the last few it placed, as placing one takes a lock that every thread shares.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    constexpr qsizetype kept = 4096;
    thread_local QHash<qint64, QDateTime> placed;
    // The time of day stays below 86400000 ms, the length of one day, so no two pairs of date and
    // time share a key.
    const qint64 key = date.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
    if (const auto found = placed.constFind(key); found != placed.cend())
        return *found;
    QDateTime result = placeLocal(date, time);
    // Emptied whole before the insert, so the table never holds more than 4096 entries.
    if (placed.size() >= kept)
        placed.clear();
    placed.insert(key, result);
    return result;
}

} // namespace

namespace Dates {

double toReferenceSeconds(const QDateTime &date)
{
    if (!date.isValid())
        return std::nan("");
    // The offset is taken off in whole milliseconds, so the fraction comes only from the final
    // division.
    return double(date.toMSecsSinceEpoch() - referenceEpochOffset * 1000) / 1000.0;
}

// Works out a local time through one QTimeZone kept for the whole process. It hands over to Qt's
// own conversion for other time specs, an unusable zone, a time the zone cannot place, or a clock
// change close by.
qint64 epochMSecs(const QDateTime &date)
{
    if (!date.isValid() || date.timeSpec() != Qt::LocalTime)
        return date.toMSecsSinceEpoch();
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return date.toMSecsSinceEpoch();
    const QDateTime zoned(date.date(), date.time(), zone);
    if (!zoned.isValid())
        return date.toMSecsSinceEpoch();
    // Near a change of the clock the two may pick different sides of a repeated hour: Qt's answer
    // there, a few hours a year.
    const qint64 at = zoned.toMSecsSinceEpoch();
    constexpr qint64 margin = 3 * 3600 * 1000;
    const QTimeZone utc = QTimeZone::utc();
    // Compares the offsets three hours before and after. With a change at 01:00 UTC, a moment at
    // 23:00 is probed at 20:00 and 02:00, which differ, so Qt decides; one at 21:00 is probed at
    // 18:00 and 00:00, which agree.
    if (zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(at - margin, utc))
        != zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(at + margin, utc)))
        return date.toMSecsSinceEpoch();
    return at;
}

QDateTime fromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return QDateTime();
    // Rounded because a double may sit a hair below a whole millisecond, which the cast would then
    // cut off.
    const double msecs = std::round((seconds + double(referenceEpochOffset)) * 1000.0);
    // Up to this size a double holds every whole number exactly and the cast to qint64 stays in
    // range.
    if (std::fabs(msecs) > 9.0e15)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), QTimeZone::utc());
}

QString folderID(const QDateTime &date)
{
    return posix(date, QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString day(const QDateTime &date)
{
    return posix(date, QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDateTime> parseFolderID(const QString &text)
{
    return parsePosix(text, QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

std::optional<QDate> parseDay(const QString &text)
{
    const auto parsed = parsePosix(text, QStringLiteral("yyyy-MM-dd"));
    if (!parsed)
        return std::nullopt;
    // The time defaults to midnight. Where a one-hour gap starts at midnight the moment becomes
    // 01:00, still on the same date.
    return parsed->date();
}

QString posix(const QDateTime &date, const QString &pattern)
{
    if (!date.isValid())
        return QString();
    // The fields are local ones, so the same moment gives different text in different time zones.
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    QString out;
    out.reserve(pattern.size() + 4);
    for (qsizetype i = 0; i < pattern.size();) {
        const auto token = tokenAt(pattern, i);
        if (!token) {
            out.append(pattern.at(i));
            ++i;
            continue;
        }
        int value = 0;
        switch (token->field) {
        case Field::year:
            value = d.year();
            break;
        case Field::month:
            value = d.month();
            break;
        case Field::day:
            value = d.day();
            break;
        case Field::hour:
            value = t.hour();
            break;
        case Field::minute:
            value = t.minute();
            break;
        case Field::second:
            value = t.second();
            break;
        }
        out.append(padded(value, token->width));
        i += token->width;
    }
    return out;
}

std::optional<QDateTime> parsePosix(const QString &text, const QString &pattern)
{
    // Fields the pattern lacks default to 2000-01-01 00:00:00.
    int year = 2000, month = 1, dayOfMonth = 1, hour = 0, minute = 0, second = 0;
    // Position in the text, while i is the position in the pattern. Digits are read at full width:
    // "2024-3-5" fails against "yyyy-MM-dd" because the month would be "3-".
    qsizetype at = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        const auto token = tokenAt(pattern, i);
        if (!token) {
            if (at >= text.size() || text.at(at) != pattern.at(i))
                return std::nullopt;
            ++at;
            ++i;
            continue;
        }
        if (at + token->width > text.size())
            return std::nullopt;
        const auto value = asciiNumber(QStringView(text).mid(at, token->width));
        if (!value)
            return std::nullopt;
        switch (token->field) {
        case Field::year:
            year = *value;
            break;
        case Field::month:
            month = *value;
            break;
        case Field::day:
            dayOfMonth = *value;
            break;
        case Field::hour:
            hour = *value;
            break;
        case Field::minute:
            minute = *value;
            break;
        case Field::second:
            second = *value;
            break;
        }
        at += token->width;
        i += token->width;
    }
    // Text left over after the pattern is refused, so "2024-03-05x" is not a day.
    if (at != text.size())
        return std::nullopt;
    const QDate date(year, month, dayOfMonth);
    // QDate refuses days such as 30 February. The time needs upper bounds only, since asciiNumber
    // cannot return a negative value.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // A time inside a daylight-saving gap is accepted but moved forward, so writing the result
    // again gives different text from what was read.
    const QDateTime result = localDateTime(date, QTime(hour, minute, second));
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace Dates
