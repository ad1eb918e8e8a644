/*
 * Makes the page's first rows in one pass over the store's list: it tallies the actions, keeps the
 * smallest entries in a bounded heap, then sorts those few and cuts them into bucket groups.
 */
#include "ui/actions/ActionsOpening.h"

#include "ui/actions/ActionGrouping.h"

ActionsOpening::Rows ActionsOpening::compute(const QList<ActionItem> &all, const QDate &day, qsizetype firstRows)
{
    Rows made;
    made.day = day;
    qsizetype totals[5] = {};
    std::vector<std::pair<qint32, ActionGrouping::SortKey>> top;
    top.reserve(size_t(firstRows) + 1);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const ActionItem &item = all.at(i);
        if (item.done) {
            ++made.done;
            continue;
        }
        ++made.open;
        if (item.state != ActionState::none)
            ++made.withState;
        const int bucket = ActionGrouping::bucketIndex(item, day);
        ++totals[bucket];
        // The bucket leads the pair, so entries of an earlier bucket outrank later ones whatever
        // their dates.
        const std::pair entry{qint32(bucket), ActionGrouping::sortKey(ActionGrouping::Order::due, item.sortKeys(), i)};
        keepSmallest(top, entry, firstRows);
    }
    std::sort_heap(top.begin(), top.end());
    for (const auto &[bucket, key] : top) {
        // `hidden` starts at the bucket's total and drops with each row placed: 60 actions, 48
        // placed, leaves 12.
        if (made.groups.empty() || made.groups.back().bucket != bucket)
            made.groups.push_back(ActionsListModel::Group{bucket, {}, {}, totals[bucket]});
        made.groups.back().items.push_back(qint32(key.at));
        --made.groups.back().hidden;
    }
    return made;
}
