#include "ui/actions/ActionsListModel.h"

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

} // namespace

ActionsListModel::ActionsListModel(QObject *parent)
    : KeyedListModel(parent)
{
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
    KeyedListModel::apply(std::move(next));
    if (count() != before)
        Q_EMIT countChanged();
}
