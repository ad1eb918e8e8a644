#include "ui/actions/ActionsListModel.h"

#include <QSet>

#include <algorithm>

namespace {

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

// Past this many rows out of their order, a reset is cheaper than the moves.
constexpr qsizetype s_maxMoves = 64;

} // namespace

bool ActionsListModel::needsReset(const QList<ActionsListRow> &next) const
{
    QHash<QString, qsizetype> old;
    old.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        old.insert(m_rows.at(i).key, i);
    // The rows that stay in order are the longest rising run of their old positions; every
    // other kept row needs a move.
    QList<qsizetype> tails;
    qsizetype kept = 0;
    for (const ActionsListRow &row : next) {
        const auto found = old.constFind(row.key);
        if (found == old.cend())
            continue;
        ++kept;
        const auto at = std::lower_bound(tails.begin(), tails.end(), *found);
        if (at == tails.end())
            tails.append(*found);
        else
            *at = *found;
    }
    return kept - tails.size() > s_maxMoves;
}

ActionsListModel::ActionsListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ActionsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ActionsListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActionsListRow &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(row.kind);
    case KeyRole:
        return row.key;
    case TitleRole:
        return row.title;
    case OverdueRole:
        return row.overdue;
    case FolderRole:
        return row.folder.value_or(QString());
    case HasFolderRole:
        return row.folder.has_value();
    case FolderColorRole:
        return row.folderColor.isValid() ? QVariant(row.folderColor) : QVariant();
    case CountRole:
        return row.count;
    case ActionRole:
        return QVariant::fromValue(row.item);
    case ActionIDRole:
        return row.item.id;
    case MeetingIDRole:
        return row.item.meetingID;
    case HandMadeRole:
        return row.item.file == QLatin1String("mynotes.md");
    case DateTextRole:
        return row.dateText;
    case ShowProvenanceRole:
        return row.showProvenance;
    case SelectedRole:
        return row.selected;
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

void ActionsListModel::apply(QList<ActionsListRow> next)
{
    const int before = count();
    if (needsReset(next)) {
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
        if (count() != before)
            Q_EMIT countChanged();
        return;
    }
    QSet<QString> wanted;
    wanted.reserve(next.size());
    for (const ActionsListRow &row : std::as_const(next))
        wanted.insert(row.key);

    // Rows that go, in runs, from the bottom up.
    for (qsizetype i = m_rows.size() - 1; i >= 0;) {
        if (wanted.contains(m_rows.at(i).key)) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).key))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    QHash<QString, qsizetype> present;
    present.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        present.insert(m_rows.at(i).key, i);

    qsizetype changedFirst = -1;
    qsizetype changedLast = -1;
    const auto flush = [&] {
        if (changedFirst >= 0)
            Q_EMIT dataChanged(index(int(changedFirst)), index(int(changedLast)));
        changedFirst = changedLast = -1;
    };

    for (qsizetype i = 0; i < next.size();) {
        const QString &key = next.at(i).key;
        if (i < m_rows.size() && m_rows.at(i).key == key) {
            if (!(m_rows.at(i) == next.at(i))) {
                m_rows[i] = std::move(next[i]);
                if (changedFirst >= 0 && changedLast == i - 1) {
                    changedLast = i;
                } else {
                    flush();
                    changedFirst = changedLast = i;
                }
            }
            ++i;
            continue;
        }
        flush();
        if (!present.contains(key)) {
            qsizetype count = 1;
            while (i + count < next.size() && !present.contains(next.at(i + count).key))
                ++count;
            beginInsertRows({}, int(i), int(i + count - 1));
            m_rows.insert(i, count, ActionsListRow());
            for (qsizetype k = 0; k < count; ++k)
                m_rows[i + k] = std::move(next[i + k]);
            endInsertRows();
            i += count;
            continue;
        }
        // Further down: bring up the run that follows it there as it does here.
        qsizetype from = i + 1;
        while (m_rows.at(from).key != key)
            ++from;
        qsizetype length = 1;
        while (i + length < next.size() && from + length < m_rows.size()
            && m_rows.at(from + length).key == next.at(i + length).key)
            ++length;
        beginMoveRows({}, int(from), int(from + length - 1), {}, int(i));
        std::rotate(m_rows.begin() + i, m_rows.begin() + from, m_rows.begin() + from + length);
        endMoveRows();
    }
    flush();
    if (count() != before)
        Q_EMIT countChanged();
}
