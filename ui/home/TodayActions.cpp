/*
 * Picks the day's open actions in one pass and sorts them; the positions it returns index the list
 * passed in and hold only while that list is unchanged.
 */
#include "ui/home/TodayActions.h"

#include <algorithm>

bool TodayActions::isToday(const ActionItem &item, qint64 tomorrow)
{
    return !item.done && item.due.isValid() && item.sortKeys().dueMSecs < tomorrow;
}

qint64 TodayActions::tomorrowOf(const QDate &day)
{
    return day.addDays(1).startOfDay().toMSecsSinceEpoch();
}

std::pair<qint64, qint64> TodayActions::key(const QList<ActionItem> &all, qint32 at)
{
    // The position makes every key distinct, so std::sort, which is not stable, still gives equal
    // due times one fixed order.
    return {all.at(at).sortKeys().dueMSecs, at};
}

TodayActions TodayActions::compute(const QList<ActionItem> &all, const QDate &day)
{
    TodayActions made;
    made.day = day;
    auto runs = std::make_shared<MeetingRuns<ActionItem>>();
    runs->build(all);
    made.runs = std::move(runs);
    const qint64 tomorrow = tomorrowOf(day);
    std::vector<std::pair<qint64, qint64>> keys;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (isToday(all.at(i), tomorrow))
            keys.push_back(key(all, qint32(i)));
    std::sort(keys.begin(), keys.end());
    made.positions.reserve(keys.size());
    for (const auto &[due, at] : keys)
        made.positions.push_back(qint32(at));
    return made;
}
