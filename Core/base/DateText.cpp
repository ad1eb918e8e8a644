/*
 * Turns moments into text for the user through ICU, in one locale that the process settles on
 * first use. Settling it also makes ICU read the host time zone again and raises a generation
 * number, which tells each thread's formatter cache to empty itself. The pattern and style calls
 * therefore settle the locale before they touch the cache. Relative text and the first weekday
 * build their ICU objects on each call instead. An invalid date or a formatter that cannot be made
 * ends as an empty string.
 */
#include "Core/base/DateText.h"

#include "Core/base/Dates.h"
#include "Core/base/IcuStrings.h"
#include "Core/base/UiLanguage.h"

#include <QMutex>
#include <QMutexLocker>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>

namespace {

// Guards s_locale, including the moment it is decided, so two threads cannot both decide it.
QMutex s_mutex;
QString s_locale; // empty until decided
// Atomic because cachedFormat compares it without taking s_mutex.
std::atomic<int> s_generation{0};

// ICU caches its default zone on first use; read it again from TZ so it follows the process.
void adoptHostTimeZone()
{
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    ++s_generation;
}

icu::Locale icuLocale(const QString &name)
{
    return icu::Locale(name.toLatin1().constData());
}

// Formatters are costly to make and not meant for concurrent use: one cache per thread,
// emptied when the locale or time zone changes.
icu::DateFormat *cachedFormat(const QString &key, const std::function<icu::DateFormat *()> &make)
{
    struct Cache {
        // The shared counter starts at 0, so -1 cannot match and a thread's first call adopts the
        // current generation.
        int generation = -1;
        std::unordered_map<QString, std::unique_ptr<icu::DateFormat>> formats;
    };
    thread_local Cache cache;
    const int generation = s_generation.load();
    // The size is tested before the lookup: a cache holding 65 formatters is emptied by the next
    // call, even one whose key is present. This bounds the memory used by callers with many
    // patterns.
    if (cache.generation != generation || cache.formats.size() > 64) {
        cache.formats.clear();
        cache.generation = generation;
    }
    auto found = cache.formats.find(key);
    if (found != cache.formats.end())
        return found->second.get();
    // A failed creation is not stored, so a later call with the same key tries again.
    std::unique_ptr<icu::DateFormat> made(make());
    if (!made)
        return nullptr;
    // The cache keeps ownership. The pointer is good only until a later call on this thread
    // empties the map, so use it at once and do not store it or pass it to another thread.
    return cache.formats.emplace(key, std::move(made)).first->second.get();
}

QString formatWith(const icu::DateFormat *formatter, const QDateTime &date)
{
    if (!formatter || !date.isValid())
        return QString();
    icu::UnicodeString out;
    formatter->format(UDate(Dates::epochMSecs(date)), out);
    return IcuStrings::toQString(out);
}

icu::DateFormat::EStyle icuStyle(DateText::Style style)
{
    switch (style) {
    case DateText::Style::none:
        return icu::DateFormat::kNone;
    case DateText::Style::short_:
        return icu::DateFormat::kShort;
    case DateText::Style::medium:
        return icu::DateFormat::kMedium;
    case DateText::Style::long_:
        return icu::DateFormat::kLong;
    case DateText::Style::full:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

} // namespace

namespace DateText {

QString localeName()
{
    QMutexLocker lock(&s_mutex);
    if (s_locale.isEmpty()) {
        s_locale
            = UiLanguage::resolvedCode() == QLatin1String("en") ? QStringLiteral("en_US") : QStringLiteral("it_IT");
        // Formatters take ICU's default zone when they are made, so the zone has to be in place
        // before the first one is built.
        adoptHostTimeZone();
    }
    return s_locale;
}

QString languageCode()
{
    // Any locale other than "en_US" reads as Italian here, so one forced to "fr_FR" gives "it".
    return localeName() == QLatin1String("en_US") ? QStringLiteral("en") : QStringLiteral("it");
}

QString format(const QDateTime &date, const QString &icuPattern)
{
    return format(date, icuPattern, localeName());
}

QString format(const QDateTime &date, const QString &icuPattern, const QString &locale)
{
    if (!date.isValid())
        return QString();
    (void)localeName(); // the time zone is read when the locale is first decided
    const QString key = locale + QLatin1Char('\n') + icuPattern;
    icu::DateFormat *formatter = cachedFormat(key, [&]() -> icu::DateFormat * {
        UErrorCode status = U_ZERO_ERROR;
        // The constructor reports a bad pattern or locale through status. The object is released
        // to the cache only on success; otherwise it is deleted here and the caller gets an empty
        // string.
        auto made = std::make_unique<icu::SimpleDateFormat>(IcuStrings::copy(icuPattern), icuLocale(locale), status);
        return U_SUCCESS(status) ? made.release() : nullptr;
    });
    return formatWith(formatter, date);
}

QString formatStyle(const QDateTime &date, Style dateStyle, Style timeStyle)
{
    return formatStyle(date, dateStyle, timeStyle, localeName());
}

QString formatStyle(const QDateTime &date, Style dateStyle, Style timeStyle, const QString &locale)
{
    if (!date.isValid() || (dateStyle == Style::none && timeStyle == Style::none))
        return QString();
    (void)localeName();
    // Built from the enum's numeric values: a long date with a short time in Italian gives
    // "it_IT", a line break, then "3/1".
    const QString key = locale + QLatin1Char('\n') + QString::number(int(dateStyle)) + QLatin1Char('/')
        + QString::number(int(timeStyle));
    icu::DateFormat *formatter = cachedFormat(key, [&]() -> icu::DateFormat * {
        return icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icuLocale(locale));
    });
    return formatWith(formatter, date);
}

// Like the platform's relative formatter: the largest calendar unit (year, month, week, day,
// hour, minute, second) in which the distance from `now` is not zero, counted in whole units
// ("10 giorni" is "1 settimana fa"); under a second reads "tra 0 secondi" / "in 0 seconds".
QString relative(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid() || !now.isValid())
        return QString();
    const icu::Locale locale = icuLocale(localeName());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status) || !calendar)
        return QString();
    // An error here stays in status and is caught by the check after the first fieldDifference.
    calendar->setTime(UDate(now.toMSecsSinceEpoch()), status);
    const UDate when = UDate(Dates::epochMSecs(date));
    struct Unit {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    // The order matters, largest unit first, because the loop stops at the first non-zero
    // difference. For a date 90 minutes before now, year, month, week and day give 0 and the hour
    // gives -1, so the text is "1 hour ago".
    static constexpr Unit units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
        {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
        {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
        {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    int32_t amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit &candidate : units) {
        // fieldDifference moves the calendar on by the whole units it counts.
        const int32_t difference = calendar->fieldDifference(when, candidate.field, status);
        if (U_FAILURE(status))
            return QString();
        if (difference != 0) {
            amount = difference;
            unit = candidate.unit;
            break;
        }
    }
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return QString();
    icu::UnicodeString out;
    // The sign picks past or future, and the numeric form keeps "1 day ago" where ICU could also
    // say "yesterday".
    formatter.formatNumeric(double(amount), unit, out, status);
    return U_SUCCESS(status) ? IcuStrings::toQString(out) : QString();
}

int firstWeekday()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale(localeName()), status));
    // Without a usable calendar the week starts on 2, Monday in ICU's numbering.
    if (U_FAILURE(status) || !calendar)
        return 2;
    const UCalendarDaysOfWeek first = calendar->getFirstDayOfWeek(status);
    return U_SUCCESS(status) ? int(first) : 2;
}

void setLocaleForTests(const QString &locale)
{
    QMutexLocker lock(&s_mutex);
    s_locale = locale;
    // Raising the generation makes every thread drop its formatters at its next lookup, so none
    // keeps the former zone. After an empty text, localeName decides the locale afresh.
    adoptHostTimeZone();
}

} // namespace DateText
