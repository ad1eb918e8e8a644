#include "Core/store/DigestText.h"

#include "Core/base/DateText.h"

#include <QTimeZone>

#include <ctime>

namespace DigestText {

QString capitalizedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool atWordStart = true;
    qsizetype i = 0;
    while (i < text.size()) {
        // Whole code points, so letters outside the BMP change case too.
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString piece = text.mid(i, width);
        const char32_t code = piece.toUcs4().value(0);
        if (QChar::isSpace(code)) {
            atWordStart = true;
            out += piece;
        } else {
            out += atWordStart ? piece.toUpper() : piece.toLower();
            atWordStart = false;
        }
        i += width;
    }
    return out;
}

QDate localDay(const QDateTime &moment)
{
    return moment.isValid() ? moment.toLocalTime().date() : QDate();
}

QDateTime startOf(const QDate &day)
{
    // A day that begins inside a clock change still has a first instant.
    return day.isValid() ? day.startOfDay().toUTC() : QDateTime();
}

QDateTime addCalendarDays(const QDateTime &moment, int days)
{
    if (!moment.isValid())
        return QDateTime();
    return moment.toLocalTime().addDays(days).toUTC();
}

int firstDayOfWeek()
{
    // ICU counts 1 = Sunday … 7 = Saturday.
    const int icu = DateText::firstWeekday();
    return icu == 1 ? 7 : icu - 1;
}

namespace {

constexpr qint64 unixEpochJulianDay = 2440588;
constexpr qint64 secsPerDay = 86400;

// Seconds east of UTC in force at an instant, from the C library. Qt has the library reload
// the zone before each of its conversions (a file look-up when TZ is unset) and turns a local
// time into an instant by repeated guesses; an instant into a local time is one cheap call.
std::optional<qint64> offsetAt(qint64 secs)
{
    const time_t instant = time_t(secs);
    tm local{};
    if (!localtime_r(&instant, &local))
        return std::nullopt;
    return qint64(local.tm_gmtoff);
}

// The one offset from UTC of a local day from its first instant to its last, in ms; none when
// the clock changes in it or its midnight does not exist.
std::optional<qint64> dayOffset(qint64 julian)
{
    const qint64 midnight = (julian - unixEpochJulianDay) * secsPerDay; // the wall clock, read as UTC
    const std::optional<qint64> guess = offsetAt(midnight);
    if (!guess)
        return std::nullopt;
    const std::optional<qint64> offset = offsetAt(midnight - *guess);
    if (!offset)
        return std::nullopt;
    const qint64 start = midnight - *offset;
    // Local midnight falls on `start`, and the last second of the day has the same offset.
    if (offsetAt(start) != offset || offsetAt(start + secsPerDay - 1) != offset)
        return std::nullopt;
    return *offset * 1000;
}

// The years in which Qt's local time is plainly the C library's, on any time_t; other days
// keep Qt's own conversion.
bool withinLibraryRange(const QDate &day)
{
    return day.year() > 1970 && day.year() < 2038;
}

} // namespace

qint64 EpochMSecs::operator()(const QDateTime &date)
{
    if (!date.isValid())
        return std::numeric_limits<qint64>::min();
    if (date.timeSpec() != Qt::LocalTime)
        return date.toMSecsSinceEpoch();
    // date() and time() of a local date are its stored wall-clock time: no zone look-up.
    const QDate day = date.date();
    const qint64 julian = day.toJulianDay();
    auto found = m_offsetOfDay.constFind(julian);
    if (found == m_offsetOfDay.constEnd()) {
        std::optional<qint64> offset;
        if (withinLibraryRange(day)) {
            // The zone is read again once per set of dates, as Qt would for each conversion.
            if (!m_zoneLoaded) {
                tzset();
                m_zoneLoaded = true;
            }
            offset = dayOffset(julian);
        } else {
            const QDateTime first(day, QTime(0, 0));
            const QDateTime last(day, QTime(23, 59, 59, 999));
            if (first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc()
                && first.time() == QTime(0, 0))
                offset = qint64(first.offsetFromUtc()) * 1000;
        }
        found = m_offsetOfDay.insert(julian, offset);
    }
    if (!*found)
        return date.toMSecsSinceEpoch();
    const qint64 wallClock = (julian - unixEpochJulianDay) * 86400000 + date.time().msecsSinceStartOfDay();
    return wallClock - **found;
}

} // namespace DigestText
