#include "ui/actions/DecisionRowsModel.h"

int DecisionRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DecisionRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.isMonth ? QStringLiteral("month") : QStringLiteral("card");
    case MonthRole:
        return row.month;
    case MeetingIDRole:
        return row.meetingID;
    case TitleRole:
        return row.title;
    case DateTextRole:
        return row.dateText;
    case FolderNameRole:
        return row.folderName;
    case HasFolderColorRole:
        return row.hasFolderColor;
    case FolderColorRole:
        return row.folderColor;
    case DecisionsRole:
        return row.decisions;
    default:
        return {};
    }
}

QHash<int, QByteArray> DecisionRowsModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {MonthRole, "month"},
        {MeetingIDRole, "meetingID"},
        {TitleRole, "title"},
        {DateTextRole, "dateText"},
        {FolderNameRole, "folderName"},
        {HasFolderColorRole, "hasFolderColor"},
        {FolderColorRole, "folderColor"},
        {DecisionsRole, "decisions"},
    };
}

void DecisionRowsModel::setRows(QList<Row> rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}
