/*
 * Arranges actions into the lists of the actions page: by due date, by project and completed.
 * Sorting goes through small keys: sortKey turns an item's times into numbers that sort ascending,
 * sortKeys orders them by the cheapest route the input allows, and sortByKeys moves the items into
 * that order. openBuckets and projectGroups first split the items in input order, then sort within
 * each part.
 */
#include "ui/actions/ActionGrouping.h"

#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace ActionGrouping {

namespace {

// The sorts read the keys the store took when it parsed each item (an absent due date is the
// distant future), sort those, and place the items after.
void sortByKeys(QList<ActionItem> &items, Order order)
{
    std::vector<SortKey> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.push_back(sortKey(order, items.at(i).sortKeys(), i));
    sortKeys(keys);
    QList<ActionItem> sorted;
    sorted.reserve(items.size());
    for (const SortKey &key : keys)
        sorted.append(std::move(items[key.at]));
    items = std::move(sorted);
}

} // namespace

SortKey sortKey(Order order, qint64 due, qint64 meeting, qint64 at)
{
    // A later instant sorts first through its complement, which keeps every value apart.
    switch (order) {
    case Order::due:
        // ~x equals -x - 1, so the order reverses without overflow: meetings at 100 and 200 become
        // -101 and -201, and 200 comes first.
        return SortKey{due, ~meeting, at};
    case Order::meeting:
        return SortKey{~meeting, ~due, at};
    case Order::completed:
        break;
    }
    return SortKey{~meeting, 0, at};
}

void sortKeys(std::vector<SortKey> &keys)
{
    const auto firstBefore = [](const SortKey &a, const SortKey &b) { return a.first < b.first; };
    if (!std::is_sorted(keys.begin(), keys.end(), firstBefore)) {
        // Few distinct first parts (due dates), the rest following the store's order within
        // each: ordered by the first part alone, each run keeping its order, they are sorted.
        QHash<qint64, qsizetype> runs;
        for (const SortKey &key : keys) {
            // Counting is given up once there are too many distinct values: 800 keys allow 800 / 8
            // + 16 = 116. The counts are then incomplete, and the same test below keeps them from
            // being used.
            if (runs.size() > qsizetype(keys.size() / 8) + 16)
                break;
            ++runs[key.first];
        }
        if (runs.size() <= qsizetype(keys.size() / 8) + 16) {
            std::vector<qint64> firsts;
            firsts.reserve(size_t(runs.size()));
            for (auto it = runs.cbegin(); it != runs.cend(); ++it)
                firsts.push_back(it.key());
            std::sort(firsts.begin(), firsts.end());
            qsizetype offset = 0;
            // Turns each count into the start of its run. With first parts 5, 3, 5 the counts are
            // 3:1 and 5:2, so 3 starts at 0 and 5 at 1; the keys then land in slots 1, 0 and 2.
            for (const qint64 first : firsts)
                offset += std::exchange(runs[first], offset);
            std::vector<SortKey> scattered(keys.size());
            for (const SortKey &key : keys)
                scattered[size_t(runs[key.first]++)] = key;
            // Scattering orders by the first part only, so this full comparison checks the rest.
            // If it fails, keys is still untouched and gets the general sort.
            if (std::is_sorted(scattered.begin(), scattered.end())) {
                keys = std::move(scattered);
                return;
            }
        }
        // std::sort is not stable, but the distinct position in each key leaves no ties to
        // reorder.
        std::sort(keys.begin(), keys.end());
        return;
    }
    // First parts already ascend here, so equal ones are adjacent and only a run that is out of
    // order inside needs work.
    for (auto run = keys.begin(); run != keys.end();) {
        const auto end = std::find_if(run, keys.end(), [&](const SortKey &key) { return key.first != run->first; });
        if (!std::is_sorted(run, end))
            std::sort(run, end);
        run = end;
    }
}

QString projectKey(const ActionItem &item)
{
    QString key = item.folderName ? TextKit::trimSpacesAndTabs(*item.folderName) : QString();
    return key.isEmpty() ? noProjectKey : key;
}

QString projectTitle(const QString &key)
{
    return key == noProjectKey ? QCoreApplication::translate("ActionsViewModel", "Senza progetto") : key;
}

QCollator titleCollator()
{
    return titleCollator(QLocale(DateText::localeName()));
}

QCollator titleCollator(const QLocale &locale)
{
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool projectBefore(const QCollator &collator, const QString &keyA, const QString &keyB)
{
    const bool namedA = keyA != noProjectKey;
    const bool namedB = keyB != noProjectKey;
    if (namedA != namedB)
        return namedA;
    // Two keys without a project are equal; answering true here would break the strict ordering
    // std::stable_sort requires.
    if (!namedA)
        return false;
    return collator.compare(keyA, keyB) < 0;
}

QString bucketTitle(int index)
{
    switch (index) {
    case 0:
        return QCoreApplication::translate("ActionsViewModel", "In ritardo");
    case 1:
        return QCoreApplication::translate("ActionsViewModel", "Oggi");
    case 2:
        return QCoreApplication::translate("ActionsViewModel", "Questa settimana");
    case 3:
        return QCoreApplication::translate("ActionsViewModel", "Più avanti");
    default:
        return QCoreApplication::translate("ActionsViewModel", "Senza data");
    }
}

int bucketIndex(const ActionItem &item, const QDate &today)
{
    if (!item.due.isValid())
        return 4;
    const qint64 days = item.sortKeys().dueDay - today.toJulianDay();
    if (days < 0)
        return 0;
    if (days == 0)
        return 1;
    // Seven days counted from today, not a calendar week: 6 days ahead gives 2, 7 gives 3.
    return days < 7 ? 2 : 3;
}

QList<DueBucket> openBuckets(const QList<ActionItem> &actions, const QDate &today)
{
    QList<ActionItem> buckets[5];
    for (const ActionItem &item : actions)
        buckets[bucketIndex(item, today)].append(item);
    QList<DueBucket> out;
    for (int index = 0; index < 5; ++index) {
        if (buckets[index].isEmpty())
            continue;
        sortByKeys(buckets[index], Order::due);
        out.append(DueBucket{index, bucketTitle(index), index == 0, std::move(buckets[index])});
    }
    return out;
}

QList<ProjectGroup> projectGroups(const QList<ActionItem> &actions)
{
    QList<ProjectGroup> groups;
    QHash<QString, qsizetype> byKey;
    for (const ActionItem &item : actions) {
        const QString key = projectKey(item);
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            ProjectGroup group;
            group.key = key;
            group.title = projectTitle(key);
            if (key != noProjectKey)
                group.folder = key;
            // Holds an index, not a pointer, because appending may move the groups in memory. It
            // is taken before the append, when size() is the new group's place.
            found = byKey.insert(key, groups.size());
            groups.append(std::move(group));
        }
        groups[*found].items.append(item);
    }
    for (ProjectGroup &group : groups)
        sortByKeys(group.items, Order::meeting);
    const QCollator collator = titleCollator();
    // Keys are matched with case but compared without it: "Alfa" and "alfa" are two groups that
    // tie, and the stable sort keeps them in order of first appearance.
    std::stable_sort(groups.begin(), groups.end(), [&collator](const ProjectGroup &a, const ProjectGroup &b) {
        return projectBefore(collator, a.key, b.key);
    });
    return groups;
}

QList<ActionItem> completedOrder(QList<ActionItem> actions)
{
    sortByKeys(actions, Order::completed);
    return actions;
}

} // namespace ActionGrouping
