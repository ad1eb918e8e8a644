#pragma once

#include "Core/store/ActionItem.h"
#include "ui/actions/ActionsListModel.h"

#include <QDate>
#include <QList>
#include <QObject>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class MeetingStore;

// The actions page as it opens (the open actions in due buckets: the top rows and each
// bucket's count), kept for a store's current list and worked out again on a worker after each
// change of it, so that opening the page over a large library takes its first rows at once
// instead of passing over the whole list before its first frame.
class ActionsOpening : public QObject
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
    // The one that follows `store` (made on first use; it goes with the store). Lists shorter
    // than `offThreadFrom` are not followed: the page's own pass over them is short.
    static ActionsOpening &of(MeetingStore &store, qsizetype offThreadFrom, qsizetype firstRows);

    // The rows for the store's list as it is now, when they have been worked out for `day`.
    [[nodiscard]] std::optional<Rows> current(const QDate &day) const;
    // Rows the page worked out itself for the list as it is now.
    void keep(const Rows &rows);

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

private:
    ActionsOpening(MeetingStore &store, qsizetype offThreadFrom, qsizetype firstRows);
    void changed();

    MeetingStore &m_store;
    qsizetype m_offThreadFrom;
    qsizetype m_firstRows;
    std::optional<Rows> m_rows;
    // Each change of the list; a worker's rows are kept only for the version they were made of.
    std::shared_ptr<quint64> m_version = std::make_shared<quint64>(0);
};
