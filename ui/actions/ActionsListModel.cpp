/*
 * Presents positions in the store's action list as the flat rows of a list view, with group
 * headers and meeting sub-headers between them. Each group keeps its item positions and the rows
 * laid out from them; a view's row number is turned into a group and a row in it, and the action
 * is read from the store at that moment. Positions therefore hold for one state of the store's
 * list, and remap carries them over to the next. A reset replaces or lengthens the rows, while
 * insert, remove and remap change them in place with the matching model signals. The running row
 * count has to move together with the rows, between the begin and end call of each change.
 */
#include "ui/actions/ActionsListModel.h"

#include "Core/store/MeetingStore.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ShortDate.h"

#include <algorithm>

namespace {

// These words are what the kind role hands out, and row() turns them back into a Kind, so both
// places must change together. A word row() does not know ends up as an action there.
QString kindName(ActionsListRow::Kind kind)
{
    switch (kind) {
    case ActionsListRow::Kind::bucket:
        return QStringLiteral("bucket");
    case ActionsListRow::Kind::project:
        return QStringLiteral("project");
    case ActionsListRow::Kind::meeting:
        return QStringLiteral("meeting");
    case ActionsListRow::Kind::action:
        break;
    }
    return QStringLiteral("action");
}

// Items of one meeting share its id's text.
bool sameMeeting(const ActionItem &a, const ActionItem &b)
{
    // The same character data with the same length proves equality without reading the text. Ids
    // built separately still compare equal by content.
    return (a.meetingID.constData() == b.meetingID.constData() && a.meetingID.size() == b.meetingID.size())
        || a.meetingID == b.meetingID;
}

} // namespace

// A sub-header's key holds the group's key and the id of its first action, so it changes when
// another action becomes the first of that meeting. Header keys depend on the group alone: bucket
// 2 gives "b:2".
QString ActionsListModel::keyOf(const Group &group, const Ref &ref) const
{
    const ActionItem *found = ref.at >= 0 ? item(ref.at) : nullptr;
    const QString id = found ? found->id() : QString();
    switch (ref.kind) {
    case ActionsListRow::Kind::bucket:
        return QStringLiteral("b:") + QString::number(group.bucket);
    case ActionsListRow::Kind::project:
        return QStringLiteral("p:") + group.key;
    case ActionsListRow::Kind::meeting:
        return QStringLiteral("m:") + group.key + u'|' + id;
    case ActionsListRow::Kind::action:
        break;
    }
    return QStringLiteral("a:") + id;
}

ActionsListModel::ActionsListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Swaps where positions are read from and nothing else: the groups and rows stay and no signal
// goes out, so positions laid out for another list need a reset.
void ActionsListModel::setStore(MeetingStore *store)
{
    m_store = store;
}

// The predicate is asked each time the selected role is read. Setting it, or a change in what it
// answers, reaches the views through refreshAll or refreshPosition.
void ActionsListModel::setSelected(std::function<bool(const QString &)> isSelected)
{
    m_isSelected = std::move(isSelected);
}

// Points at the store's own list, not at a copy, so the pointer is for immediate use and null
// without a store.
const QList<ActionItem> *ActionsListModel::source() const
{
    return m_store ? &m_store->actions() : nullptr;
}

// Null for the -1 of a header or of an item that went, and for a position past the end of the
// list. Callers test the result instead of the range.
const ActionItem *ActionsListModel::item(qint32 at) const
{
    const QList<ActionItem> *all = source();
    return all && at >= 0 && at < all->size() ? &all->at(at) : nullptr;
}

// The order must agree with the one the groups' items arrive in, because insert searches them by
// keys of this order.
ActionGrouping::Order ActionsListModel::order() const
{
    switch (m_layout) {
    case Layout::buckets:
        return ActionGrouping::Order::due;
    case Layout::projects:
        return ActionGrouping::Order::meeting;
    case Layout::completed:
        break;
    }
    return ActionGrouping::Order::completed;
}

// A position without an item gets empty keys, so a comparison does not read outside the list.
ActionGrouping::SortKey ActionsListModel::keyOf(qint32 at) const
{
    const ActionItem *found = item(at);
    return ActionGrouping::sortKey(order(), found ? found->sortKeys() : ActionItem::Keys{}, at);
}

int ActionsListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children, which Qt expects to be told as 0 for a valid parent.
    return parent.isValid() ? 0 : int(m_count);
}

// Walks the groups, taking off each one's row count. With groups of 3 and 4 rows, row 5 becomes 5
// - 3 = 2 and the result is {1, 2}; a row past the last group gives {-1, -1}.
std::pair<qsizetype, qsizetype> ActionsListModel::locate(qsizetype row) const
{
    for (qsizetype g = 0; g < qsizetype(m_groups.size()); ++g) {
        const qsizetype size = qsizetype(m_groups[size_t(g)].rows.size());
        if (row < size)
            return {g, row};
        row -= size;
    }
    return {-1, -1};
}

// The first row of a group in the whole list. Given the number of groups it returns the total of
// all rows, which insert uses to append a group at the end.
qsizetype ActionsListModel::offsetOf(qsizetype group) const
{
    qsizetype offset = 0;
    for (qsizetype g = 0; g < group; ++g)
        offset += qsizetype(m_groups[size_t(g)].rows.size());
    return offset;
}

QString ActionsListModel::titleOf(const Group &group) const
{
    return m_layout == Layout::projects ? ActionGrouping::projectTitle(group.key)
                                        : ActionGrouping::bucketTitle(group.bucket);
}

QVariant ActionsListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto [g, r] = locate(index.row());
    if (g < 0)
        return {};
    const Shown &shown = m_groups[size_t(g)];
    const Ref &ref = shown.rows[size_t(r)];
    // Stands in for the action of rows that have none, so the roles below can read its fields
    // without testing for null.
    static const ActionItem none;
    const ActionItem *found = ref.at >= 0 ? item(ref.at) : nullptr;
    const ActionItem &action = found ? *found : none;
    const bool header = ref.kind == ActionsListRow::Kind::bucket || ref.kind == ActionsListRow::Kind::project;
    // Project headers carry a folder and a colour, except the one that gathers actions without a
    // project.
    const bool named = ref.kind == ActionsListRow::Kind::project && shown.group.key != ActionGrouping::noProjectKey;
    switch (role) {
    case KindRole:
        return kindName(ref.kind);
    case KeyRole:
        return keyOf(shown.group, ref);
    case TitleRole:
        if (header)
            return titleOf(shown.group);
        return ref.kind == ActionsListRow::Kind::meeting ? action.meetingTitle : QString();
    case OverdueRole:
        // Bucket 0 is the overdue one; the flag goes to its header and not to its actions.
        return ref.kind == ActionsListRow::Kind::bucket && shown.group.bucket == 0;
    case FolderRole:
        return named ? shown.group.key : QString();
    case HasFolderRole:
        return named;
    case FolderColorRole:
        if (named && m_store) {
            if (const auto colour = folderColorFromRaw(m_store->folderColors().value(shown.group.key)))
                return QVariant(color(*colour));
        }
        return QVariant();
    case CountRole:
        // Hidden items count although they have no rows: 3 items laid out and 2 hidden show 5.
        return header ? int(qsizetype(shown.group.items.size()) + shown.group.hidden) : 0;
    case ActionRole:
        return QVariant::fromValue(action);
    case ActionIDRole:
        return action.id();
    case MeetingIDRole:
        return action.meetingID;
    case HandMadeRole:
        return action.note == ActionFile::myNotes;
    case DateTextRole:
        return ref.kind == ActionsListRow::Kind::meeting ? ShortDate::format(action.meetingDate) : QString();
    case ShowProvenanceRole:
        // Under a project the sub-header already gives the meeting's title and date, so the flag
        // is off there.
        return ref.kind == ActionsListRow::Kind::action && m_layout != Layout::projects;
    case SelectedRole:
        return ref.kind == ActionsListRow::Kind::action && m_isSelected && found && m_isSelected(action.id());
    default:
        return {};
    }
}

QHash<int, QByteArray> ActionsListModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {KeyRole, "key"},
        {TitleRole, "title"},
        {OverdueRole, "overdue"},
        {FolderRole, "folder"},
        {HasFolderRole, "hasFolder"},
        {FolderColorRole, "folderColor"},
        {CountRole, "count"},
        {ActionRole, "action"},
        {ActionIDRole, "actionID"},
        {MeetingIDRole, "meetingID"},
        {HandMadeRole, "handMade"},
        {DateTextRole, "dateText"},
        {ShowProvenanceRole, "showProvenance"},
        {SelectedRole, "selected"},
    };
}

// Reads through data(), so the result is what a view would get, selection included. An index out
// of range gives empty values and the kind action.
ActionsListRow ActionsListModel::row(qsizetype at) const
{
    ActionsListRow out;
    const QModelIndex i = index(int(at));
    const QString kind = data(i, KindRole).toString();
    out.kind = kind == QLatin1String("bucket") ? ActionsListRow::Kind::bucket
        : kind == QLatin1String("project")     ? ActionsListRow::Kind::project
        : kind == QLatin1String("meeting")     ? ActionsListRow::Kind::meeting
                                               : ActionsListRow::Kind::action;
    out.key = data(i, KeyRole).toString();
    out.title = data(i, TitleRole).toString();
    out.overdue = data(i, OverdueRole).toBool();
    // The folder is left unset for other rows, which keeps "no folder" apart from an empty name.
    if (data(i, HasFolderRole).toBool())
        out.folder = data(i, FolderRole).toString();
    out.folderColor = data(i, FolderColorRole).value<QColor>();
    out.count = data(i, CountRole).toInt();
    out.item = data(i, ActionRole).value<ActionItem>();
    out.dateText = data(i, DateTextRole).toString();
    out.showProvenance = data(i, ShowProvenanceRole).toBool();
    out.selected = data(i, SelectedRole).toBool();
    return out;
}

QList<ActionsListRow> ActionsListModel::rows() const
{
    QList<ActionsListRow> out;
    out.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        out.append(row(i));
    return out;
}

// Positions in the order they are shown, group after group. Hidden items are counted by shownCount
// but have no position here, so the list can be shorter than that count.
std::vector<qint32> ActionsListModel::shownPositions() const
{
    std::vector<qint32> out;
    out.reserve(size_t(shownCount()));
    for (const Shown &shown : m_groups)
        out.insert(out.end(), shown.group.items.cbegin(), shown.group.items.cend());
    return out;
}

qsizetype ActionsListModel::shownCount() const
{
    qsizetype count = 0;
    for (const Shown &shown : m_groups)
        count += qsizetype(shown.group.items.size()) + shown.group.hidden;
    return count;
}

// Uses its arguments and no member, so rows can be laid out for a layout not yet in force. In the
// projects layout, items 4, 7, 2 with 4 and 7 of one meeting give: project, meeting(4), action(4),
// action(7), meeting(2), action(2).
std::vector<ActionsListModel::Ref> ActionsListModel::rowsOf(Layout layout, const Group &group, const SameMeeting &same)
{
    std::vector<Ref> rows;
    rows.reserve(group.items.size() + 1);
    switch (layout) {
    case Layout::buckets:
        rows.push_back(Ref{ActionsListRow::Kind::bucket, -1});
        break;
    case Layout::projects:
        rows.push_back(Ref{ActionsListRow::Kind::project, -1});
        break;
    case Layout::completed:
        break;
    }
    // Positions start at 0, so -1 marks the first item, which gets its sub-header without a
    // comparison.
    qint32 previous = -1;
    for (const qint32 at : group.items) {
        // A project's actions stand under a sub-header at each change of meeting.
        if (layout == Layout::projects && (previous < 0 || !same(previous, at)))
            rows.push_back(Ref{ActionsListRow::Kind::meeting, at});
        previous = at;
        rows.push_back(Ref{ActionsListRow::Kind::action, at});
    }
    return rows;
}

// The items are looked up when the function is called, in the list as it is then. A position
// without an item matches nothing. The function holds this model and must not outlive it.
ActionsListModel::SameMeeting ActionsListModel::sameMeetingHere() const
{
    return [this](qint32 a, qint32 b) {
        const ActionItem *x = item(a);
        const ActionItem *y = item(b);
        return x && y && sameMeeting(*x, *y);
    };
}

std::vector<ActionsListModel::Ref> ActionsListModel::rowsOf(const Group &group) const
{
    return rowsOf(m_layout, group, sameMeetingHere());
}

// Called after the end of each change, when the rows and the count agree again, so a listener may
// read the model.
void ActionsListModel::announceCount(qsizetype before)
{
    if (before != m_count)
        Q_EMIT countChanged();
}

// Lays out the rows here, with the layout passed in because m_layout still holds the old one.
// Groups without items are dropped: each group kept has at least one row, which removeGroup relies
// on.
void ActionsListModel::reset(Layout layout, std::vector<Group> groups)
{
    std::vector<Shown> shown;
    shown.reserve(groups.size());
    const SameMeeting same = sameMeetingHere();
    for (Group &group : groups) {
        if (group.items.empty())
            continue;
        std::vector<Ref> rows = rowsOf(layout, group, same);
        shown.push_back(Shown{std::move(group), std::move(rows)});
    }
    replaceAll(layout, std::move(shown));
}

// Lengthens the list without a reset. Shown groups of 3 and 4 rows followed by new ones of 3, 6
// and 2 keep rows 0 to 6 and insert 7 to 10. On false nothing has changed and `groups` is still
// whole, so the caller can go on to replaceAll.
bool ActionsListModel::extend(Layout layout, std::vector<Shown> &groups)
{
    // The rows shown must begin the new list: group by group the same header and rows, all
    // groups but the last whole.
    if (layout != m_layout || m_groups.empty() || groups.size() < m_groups.size())
        return false;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const Shown &was = m_groups[g];
        const Shown &now = groups[g];
        // The rows already shown get no dataChanged, so a header's total must be equal too. A last
        // group going from 3 items and 2 hidden to 5 items and none hidden passes, as both make 5.
        if (was.group.bucket != now.group.bucket || was.group.key != now.group.key
            || qsizetype(was.group.items.size()) + was.group.hidden
                != qsizetype(now.group.items.size()) + now.group.hidden
            || was.rows.size() > now.rows.size() || (g + 1 < m_groups.size() && was.rows.size() != now.rows.size())
            || !std::equal(was.rows.cbegin(), was.rows.cend(), now.rows.cbegin()))
            return false;
    }
    qsizetype count = 0;
    for (const Shown &shown : groups)
        count += qsizetype(shown.rows.size());
    const qsizetype before = m_count;
    if (count > m_count)
        beginInsertRows({}, int(m_count), int(count - 1));
    // With no row to add, the groups are still taken over, without a signal.
    m_groups = std::move(groups);
    m_count = count;
    if (count > before)
        endInsertRows();
    announceCount(before);
    return true;
}

void ActionsListModel::reset(Layout layout, std::vector<Shown> groups)
{
    std::erase_if(groups, [](const Shown &shown) { return shown.group.items.empty(); });
    if (!extend(layout, groups))
        replaceAll(layout, std::move(groups));
}

// Layout, count and groups change together inside the reset. The rows are counted before the
// groups are moved away.
void ActionsListModel::replaceAll(Layout layout, std::vector<Shown> groups)
{
    const qsizetype before = m_count;
    beginResetModel();
    m_layout = layout;
    m_count = 0;
    for (const Shown &shown : groups)
        m_count += qsizetype(shown.rows.size());
    m_groups = std::move(groups);
    endResetModel();
    announceCount(before);
}

// Expects the group's items already changed and its rows still the old ones. Rows equal at the
// start and at the end stay, and the stretch between them is removed and inserted anew, so views
// keep the rest. Header, 4, 7, 9 without 7 keeps two rows in front and one behind, and removes
// one.
void ActionsListModel::relayout(qsizetype group)
{
    Shown &shown = m_groups[size_t(group)];
    std::vector<Ref> next = rowsOf(shown.group);
    std::vector<Ref> &rows = shown.rows;
    // A sub-header stands for its meeting: the same meeting under another first action is the
    // same row, told of its new first action.
    const auto same = [this](const Ref &a, const Ref &b) {
        if (a.kind != b.kind)
            return false;
        if (a.kind != ActionsListRow::Kind::meeting)
            return a.at == b.at;
        const ActionItem *x = item(a.at);
        const ActionItem *y = item(b.at);
        return x && y && sameMeeting(*x, *y);
    };
    const qsizetype offset = offsetOf(group);
    const qsizetype oldSize = qsizetype(rows.size());
    const qsizetype newSize = qsizetype(next.size());
    qsizetype head = 0;
    while (head < oldSize && head < newSize && same(rows[size_t(head)], next[size_t(head)]))
        ++head;
    qsizetype tail = 0;
    // Bounded by what the front left over, so no row is counted twice. When nothing changed the
    // front takes all rows, the tail stays 0 and no row is removed or inserted.
    while (tail < oldSize - head && tail < newSize - head
        && same(rows[size_t(oldSize - 1 - tail)], next[size_t(newSize - 1 - tail)]))
        ++tail;
    const auto changedHeads = [&](qsizetype from, qsizetype to, qsizetype shift) {
        for (qsizetype i = from; i < to; ++i) {
            // Rows matched as the same can differ in position just for sub-headers: when action 4
            // leaves a meeting that goes on with 7, meeting(4) becomes meeting(7) in place.
            if (rows[size_t(i)].at != next[size_t(i + shift)].at) {
                rows[size_t(i)] = next[size_t(i + shift)];
                Q_EMIT dataChanged(index(int(offset + i)), index(int(offset + i)));
            }
        }
    };
    changedHeads(0, head, 0);
    const qsizetype before = m_count;
    if (oldSize - head - tail > 0) {
        // Qt wants the first and last row inclusive, numbered over the whole list, hence the
        // offset and the -1.
        beginRemoveRows({}, int(offset + head), int(offset + oldSize - tail - 1));
        rows.erase(rows.begin() + head, rows.begin() + (oldSize - tail));
        m_count -= oldSize - head - tail;
        endRemoveRows();
    }
    if (newSize - head - tail > 0) {
        beginInsertRows({}, int(offset + head), int(offset + newSize - tail - 1));
        rows.insert(rows.begin() + head, next.begin() + head, next.begin() + (newSize - tail));
        m_count += newSize - head - tail;
        endInsertRows();
    }
    // The tail has to wait until here: after the removal and insertion the old rows have the new
    // length, and the same index means the same row in both.
    changedHeads(newSize - tail, newSize, 0);
    // The header's count.
    if (m_layout != Layout::completed && !rows.empty())
        Q_EMIT dataChanged(index(int(offset)), index(int(offset)), {CountRole});
    announceCount(before);
}

// The offset and size are taken before the group is erased, as they describe the rows that leave.
void ActionsListModel::removeGroup(qsizetype group)
{
    const qsizetype offset = offsetOf(group);
    const qsizetype size = qsizetype(m_groups[size_t(group)].rows.size());
    const qsizetype before = m_count;
    beginRemoveRows({}, int(offset), int(offset + size - 1));
    m_groups.erase(m_groups.begin() + group);
    m_count -= size;
    endRemoveRows();
    announceCount(before);
}

// Takes the item out of the first group that holds it; false when no group does. The other
// positions are not shifted, so a store list that got shorter calls for remap instead.
bool ActionsListModel::remove(qint32 at)
{
    for (qsizetype g = 0; g < qsizetype(m_groups.size()); ++g) {
        std::vector<qint32> &items = m_groups[size_t(g)].group.items;
        const auto found = std::find(items.begin(), items.end(), at);
        if (found == items.end())
            continue;
        items.erase(found);
        if (items.empty())
            removeGroup(g);
        else
            relayout(g);
        return true;
    }
    return false;
}

// The store's list must already hold the item at `at`, since its sort key and meeting are read
// from there. An item that is still shown would be listed twice.
void ActionsListModel::insert(qint32 at, int bucket, const QString &key)
{
    const auto matches = [&](const Group &group) {
        switch (m_layout) {
        case Layout::buckets:
            return group.bucket == bucket;
        case Layout::projects:
            return group.key == key;
        case Layout::completed:
            break;
        }
        // The completed layout has a single run of rows without headers, so an existing group
        // takes the item whatever its bucket or key.
        return true;
    };
    qsizetype g = 0;
    while (g < qsizetype(m_groups.size()) && !matches(m_groups[size_t(g)].group))
        ++g;
    if (g < qsizetype(m_groups.size())) {
        std::vector<qint32> &items = m_groups[size_t(g)].group.items;
        const ActionGrouping::SortKey key = keyOf(at);
        // A binary search, so the items must already be sorted by this key. The new one goes
        // before the first item whose key is not smaller: keys 10, 20, 30 and a new 25 give index
        // 2.
        const auto place
            = std::partition_point(items.begin(), items.end(), [&](qint32 other) { return keyOf(other) < key; });
        items.insert(place, at);
        relayout(g);
        return;
    }
    // A group of its own, at its place among the others.
    Group made{bucket, m_layout == Layout::projects ? key : QString(), {at}};
    qsizetype place = 0;
    if (m_layout == Layout::buckets) {
        // Buckets stand in rising order: a new bucket 1 among 0, 2 and 3 is placed at index 1.
        while (place < qsizetype(m_groups.size()) && m_groups[size_t(place)].group.bucket < bucket)
            ++place;
    } else if (m_layout == Layout::projects) {
        const QCollator collator = ActionGrouping::titleCollator();
        while (place < qsizetype(m_groups.size())
            && ActionGrouping::projectBefore(collator, m_groups[size_t(place)].group.key, key))
            ++place;
    }
    Shown shown{std::move(made), {}};
    // The rows are laid out before the insertion is announced, because Qt needs their number
    // first.
    shown.rows = rowsOf(shown.group);
    const qsizetype offset = offsetOf(place);
    const qsizetype size = qsizetype(shown.rows.size());
    const qsizetype before = m_count;
    beginInsertRows({}, int(offset), int(offset + size - 1));
    m_groups.insert(m_groups.begin() + place, std::move(shown));
    m_count += size;
    endInsertRows();
    announceCount(before);
}

// `to` gives each old position its new one, or -1 for an item that went: {0, -1, 1} drops item 1
// and moves item 2 to 1. The store's list must already be the new one. The remaining items keep
// their order; nothing is sorted again.
void ActionsListModel::remap(const std::vector<qint32> &to)
{
    // A position beyond the table counts as gone, and a header's -1 stays -1.
    const auto mapped = [&to](qint32 at) { return at >= 0 && size_t(at) < to.size() ? to[size_t(at)] : -1; };
    // Every position first, silently, so that the rows still to go never read another item;
    // then the rows of the items that went leave, group by group.
    std::vector<qsizetype> emptied;
    for (Shown &shown : m_groups) {
        for (Ref &ref : shown.rows)
            if (ref.at >= 0)
                ref.at = mapped(ref.at);
        for (qint32 &at : shown.group.items)
            at = mapped(at);
    }
    // From the last group to the first, so that removing a group leaves the indexes still to visit
    // unchanged.
    for (qsizetype g = qsizetype(m_groups.size()) - 1; g >= 0; --g) {
        std::vector<qint32> &items = m_groups[size_t(g)].group.items;
        const auto gone = std::remove(items.begin(), items.end(), -1);
        // A group that lost nothing needs no signal: its rows show the same items under new
        // positions.
        if (gone == items.end())
            continue;
        items.erase(gone, items.end());
        if (items.empty()) {
            removeGroup(g);
            continue;
        }
        // The rows of the items that went hold -1 until their group is laid out again.
        std::vector<Ref> &rows = m_groups[size_t(g)].rows;
        const qsizetype offset = offsetOf(g);
        // Backwards for the same reason, and each row is announced by itself, as the rows to go
        // need not be adjacent. The offset holds, since the groups before this one keep their
        // rows.
        for (qsizetype i = qsizetype(rows.size()) - 1; i >= 0; --i) {
            if (rows[size_t(i)].at >= 0 || rows[size_t(i)].kind == ActionsListRow::Kind::bucket
                || rows[size_t(i)].kind == ActionsListRow::Kind::project)
                continue;
            const qsizetype before = m_count;
            beginRemoveRows({}, int(offset + i), int(offset + i));
            rows.erase(rows.begin() + i);
            --m_count;
            endRemoveRows();
            announceCount(before);
        }
        // Puts back a sub-header that went with its first action: project, action(7) becomes
        // project, meeting(7), action(7). It also tells the header its new count.
        relayout(g);
    }
}

void ActionsListModel::refreshAll(const QList<int> &roles)
{
    // Without rows there is no valid index to announce. An empty list of roles means all roles to
    // Qt.
    if (m_count > 0)
        Q_EMIT dataChanged(index(0), index(int(m_count - 1)), roles);
}

// An action that opens its meeting's run stands in two rows, the sub-header and its own, and both
// are announced. Positions start at 0; -1 would match the group headers.
void ActionsListModel::refreshPosition(qint32 at, const QList<int> &roles)
{
    qsizetype offset = 0;
    for (const Shown &shown : m_groups) {
        for (qsizetype i = 0; i < qsizetype(shown.rows.size()); ++i)
            if (shown.rows[size_t(i)].at == at)
                Q_EMIT dataChanged(index(int(offset + i)), index(int(offset + i)), roles);
        offset += qsizetype(shown.rows.size());
    }
}
