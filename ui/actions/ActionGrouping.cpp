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
struct Keys {
    qint64 due = 0;
    qint64 meeting = 0;
    qsizetype at = 0;
};

template <typename Before> void sortByKeys(QList<ActionItem> &items, Before before)
{
    std::vector<Keys> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ActionItem::Keys stamped = items.at(i).sortKeys();
        keys.push_back(Keys{stamped.dueMSecs, stamped.meetingMSecs, i});
    }
    std::stable_sort(keys.begin(), keys.end(), before);
    QList<ActionItem> sorted;
    sorted.reserve(items.size());
    for (const Keys &key : keys)
        sorted.append(std::move(items[key.at]));
    items = std::move(sorted);
}

// Soonest due first, then the newest meeting.
bool dueFirst(const Keys &a, const Keys &b)
{
    if (a.due != b.due)
        return a.due < b.due;
    return b.meeting < a.meeting;
}

// Newest meeting first, then the latest due.
bool meetingFirst(const Keys &a, const Keys &b)
{
    if (a.meeting != b.meeting)
        return a.meeting > b.meeting;
    return a.due > b.due;
}

} // namespace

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
    if (!item.due)
        return 4;
    const qint64 days = item.sortKeys().dueDay - today.toJulianDay();
    if (days < 0)
        return 0;
    if (days == 0)
        return 1;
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
        sortByKeys(buckets[index], dueFirst);
        out.append(DueBucket{index, bucketTitle(index), index == 0, std::move(buckets[index])});
    }
    return out;
}

QList<ProjectGroup> projectGroups(const QList<ActionItem> &actions)
{
    QList<ProjectGroup> groups;
    QHash<QString, qsizetype> byKey;
    for (const ActionItem &item : actions) {
        QString key = item.folderName ? TextKit::trimSpacesAndTabs(*item.folderName) : QString();
        if (key.isEmpty())
            key = noProjectKey;
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            ProjectGroup group;
            group.key = key;
            if (key == noProjectKey) {
                group.title = QCoreApplication::translate("ActionsViewModel", "Senza progetto");
            } else {
                group.title = key;
                group.folder = key;
            }
            found = byKey.insert(key, groups.size());
            groups.append(std::move(group));
        }
        groups[*found].items.append(item);
    }
    for (ProjectGroup &group : groups)
        sortByKeys(group.items, meetingFirst);

    QCollator collator{QLocale(DateText::localeName())};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(groups.begin(), groups.end(), [&](const ProjectGroup &a, const ProjectGroup &b) {
        if (a.folder.has_value() != b.folder.has_value())
            return a.folder.has_value();
        if (!a.folder)
            return false;
        return collator.compare(a.title, b.title) < 0;
    });
    return groups;
}

QList<ActionItem> completedOrder(QList<ActionItem> actions)
{
    sortByKeys(actions, [](const Keys &a, const Keys &b) { return a.meeting > b.meeting; });
    return actions;
}

} // namespace ActionGrouping
