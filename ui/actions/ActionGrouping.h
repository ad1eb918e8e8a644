#pragma once

#include "Core/store/ActionItem.h"

#include <QCollator>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// How the actions page lays out its actions: the due buckets, the project groups and the
// completed list. Every sort is stable, so ties keep the order of the list handed in (the
// store's). Days are calendar days of the local time zone.
namespace ActionGrouping {

struct DueBucket {
    int index = 0; // 0 overdue, 1 today, 2 this week, 3 later, 4 no date
    QString title;
    bool overdue = false;
    QList<ActionItem> items;
};

struct ProjectGroup {
    QString key;
    QString title;
    std::optional<QString> folder;
    QList<ActionItem> items;
};

// The key of the group without a project: no project name can equal it.
inline const QString noProjectKey = QStringLiteral("\u0001senza");

// The orders of the page's lists: soonest due first then the newest meeting (the buckets), the
// newest meeting first then the latest due (a project's actions), the newest meeting first (the
// completed list). Ties keep the store's order, `at` being the position in the store's list.
enum class Order { due, meeting, completed };
struct SortKey {
    qint64 first = 0;
    qint64 second = 0;
    qint64 at = 0;

    friend auto operator<=>(const SortKey &, const SortKey &) = default;
};
[[nodiscard]] SortKey sortKey(Order order, qint64 due, qint64 meeting, qint64 at);
[[nodiscard]] inline SortKey sortKey(Order order, const ActionItem::Keys &keys, qint64 at)
{
    return sortKey(order, keys.dueMSecs, keys.meetingMSecs, at);
}
// Sorts keys made in the store's order. The store lists the newest meeting first, so keys whose
// first part follows the meetings need sorting only within each run of an equal first part.
void sortKeys(std::vector<SortKey> &keys);

// The project group of an action: its trimmed project name, or noProjectKey.
[[nodiscard]] QString projectKey(const ActionItem &item);
[[nodiscard]] QString projectTitle(const QString &key);
// Named projects first by title (case ignored, in the interface's language), then "Senza progetto".
[[nodiscard]] QCollator titleCollator();
[[nodiscard]] QCollator titleCollator(const QLocale &locale);
[[nodiscard]] bool projectBefore(const QCollator &collator, const QString &keyA, const QString &keyB);

[[nodiscard]] QString bucketTitle(int index);
// The bucket of one action, `today` being the current local day.
[[nodiscard]] int bucketIndex(const ActionItem &item, const QDate &today);
// The non-empty buckets in index order, each sorted by the due order.
[[nodiscard]] QList<DueBucket> openBuckets(const QList<ActionItem> &actions, const QDate &today);
// The groups, named projects first by title (case ignored), then "Senza progetto".
[[nodiscard]] QList<ProjectGroup> projectGroups(const QList<ActionItem> &actions);
// Newest meeting first.
[[nodiscard]] QList<ActionItem> completedOrder(QList<ActionItem> actions);

} // namespace ActionGrouping
