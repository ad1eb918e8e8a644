#include "ui/actions/ActionsOpening.h"

#include "Core/base/Clock.h"
#include "Core/store/MeetingStore.h"
#include "ui/actions/ActionGrouping.h"
#include "ui/actions/OffThread.h"

#include <QHash>
#include <QPointer>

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
        const std::pair entry{qint32(bucket), ActionGrouping::sortKey(ActionGrouping::Order::due, item.sortKeys(), i)};
        keepSmallest(top, entry, firstRows);
    }
    std::sort_heap(top.begin(), top.end());
    for (const auto &[bucket, key] : top) {
        if (made.groups.empty() || made.groups.back().bucket != bucket)
            made.groups.push_back(ActionsListModel::Group{bucket, {}, {}, totals[bucket]});
        made.groups.back().items.push_back(qint32(key.at));
        --made.groups.back().hidden;
    }
    return made;
}

ActionsOpening &ActionsOpening::of(MeetingStore &store, qsizetype offThreadFrom, qsizetype firstRows)
{
    static QHash<MeetingStore *, QPointer<ActionsOpening>> followed;
    QPointer<ActionsOpening> &found = followed[&store];
    if (!found)
        found = new ActionsOpening(store, offThreadFrom, firstRows);
    return *found;
}

ActionsOpening::ActionsOpening(MeetingStore &store, qsizetype offThreadFrom, qsizetype firstRows)
    : QObject(&store)
    , m_store(store)
    , m_offThreadFrom(offThreadFrom)
    , m_firstRows(firstRows)
{
    // Every change of the list is published with this signal.
    connect(&store, &MeetingStore::actionsChanged, this, &ActionsOpening::changed);
    changed();
}

std::optional<ActionsOpening::Rows> ActionsOpening::current(const QDate &day) const
{
    if (m_rows && m_rows->day == day)
        return m_rows;
    return std::nullopt;
}

void ActionsOpening::keep(const Rows &rows)
{
    m_rows = rows;
}

void ActionsOpening::changed()
{
    const quint64 version = ++*m_version;
    m_rows.reset();
    const QList<ActionItem> all = m_store.actions();
    if (all.size() < m_offThreadFrom)
        return;
    offThread(
        this,
        [all, day = Clock::shared().now().toLocalTime().date(), first = m_firstRows] {
            return compute(all, day, first);
        },
        [this, version](const Rows &rows) {
            if (*m_version == version)
                m_rows = rows;
        });
}
