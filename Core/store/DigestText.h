#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

// Small text and calendar helpers shared by the digests. Calendar arithmetic is in local time,
// weeks start on the first weekday of the interface's locale.
namespace DigestText {

// The first letter of every space-separated word in upper case, the rest in lower case
// ("lunedì 3 marzo" → "Lunedì 3 Marzo").
[[nodiscard]] QString capitalizedWords(const QString &text);

// The local calendar day that holds the moment.
[[nodiscard]] QDate localDay(const QDateTime &moment);
// The first instant of a local calendar day, in UTC.
[[nodiscard]] QDateTime startOf(const QDate &day);
// The moment plus whole calendar days in local time (the same wall-clock time); invalid stays invalid.
[[nodiscard]] QDateTime addCalendarDays(const QDateTime &moment, int days);
// The first day of the week (Qt numbering, 1 = Monday) of the interface's locale.
[[nodiscard]] int firstDayOfWeek();

// Milliseconds since 1970 of many dates. Meeting dates are kept in local time, and each plain
// conversion asks the system's time zone again; here a local day with one UTC offset from its
// start to its end converts by arithmetic, that offset read once, and only the days of a clock
// change ask every time.
class EpochMSecs
{
public:
    // An invalid date gives the smallest value.
    qint64 operator()(const QDateTime &date);

private:
    QHash<qint64, std::optional<qint64>> m_offsetOfDay; // julian day -> offset in ms, none when it changes
    bool m_zoneLoaded = false;
};

// Sorts stably by a date of each entry, each date converted once.
template <typename T, typename DateOf>
void stableSortByDate(QList<T> &list, DateOf dateOf, bool newestFirst, EpochMSecs &epoch)
{
    if (list.size() < 2)
        return;
    QList<std::pair<qint64, qsizetype>> keys;
    keys.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        keys.append({epoch(dateOf(list.at(i))), i});
    std::stable_sort(keys.begin(), keys.end(), [newestFirst](const auto &a, const auto &b) {
        return newestFirst ? a.first > b.first : a.first < b.first;
    });
    QList<T> sorted;
    sorted.reserve(list.size());
    for (const auto &key : keys)
        sorted.append(list.at(key.second));
    list = std::move(sorted);
}

template <typename T, typename DateOf> void stableSortByDate(QList<T> &list, DateOf dateOf, bool newestFirst)
{
    EpochMSecs epoch;
    stableSortByDate(list, dateOf, newestFirst, epoch);
}

} // namespace DigestText
