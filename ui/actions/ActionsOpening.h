#pragma once

#include "Core/store/ActionItem.h"
#include "ui/actions/ActionsListModel.h"

#include <QDate>
#include <QList>

#include <algorithm>
#include <vector>

// The actions page as it opens over a store's list: the open actions in due buckets, the top
// rows and each bucket's count, worked out ahead (ActionsAhead) so that opening the page over a
// large library takes its first rows at once instead of passing over the whole list before its
// first frame.
class ActionsOpening
{
public:
    struct Rows {
        QDate day; // the day the buckets are of
        std::vector<ActionsListModel::Group> groups; // positions in the store's list
        int open = 0;
        int done = 0;
        int withState = 0; // open actions that carry a state
    };

    // The rows of `all` on `day`, at most `firstRows` of them.
    [[nodiscard]] static Rows compute(const QList<ActionItem> &all, const QDate &day, qsizetype firstRows);

    // Keeps the `count` smallest entries seen in `top`, a max-heap.
    template <typename Entry> static void keepSmallest(std::vector<Entry> &top, const Entry &entry, qsizetype count)
    {
        if (qsizetype(top.size()) < count) {
            top.push_back(entry);
            std::push_heap(top.begin(), top.end());
        } else if (entry < top.front()) {
            std::pop_heap(top.begin(), top.end());
            top.back() = entry;
            std::push_heap(top.begin(), top.end());
        }
    }
};
