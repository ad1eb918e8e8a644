#include "Core/store/DigestText.h"

#include "Core/files/DateText.h"

#include <QTimeZone>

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
        const QDateTime first(day, QTime(0, 0));
        const QDateTime last(day, QTime(23, 59, 59, 999));
        std::optional<qint64> offset;
        if (first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc()
            && first.time() == QTime(0, 0))
            offset = qint64(first.offsetFromUtc()) * 1000;
        found = m_offsetOfDay.insert(julian, offset);
    }
    if (!*found)
        return date.toMSecsSinceEpoch();
    constexpr qint64 unixEpochJulianDay = 2440588;
    const qint64 wallClock = (julian - unixEpochJulianDay) * 86400000 + date.time().msecsSinceStartOfDay();
    return wallClock - **found;
}

} // namespace DigestText
