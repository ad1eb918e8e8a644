/*
 * Serves a small table of variants to QML delegates, with a role number standing for a column.
 * roleNames numbers the columns from Qt::UserRole + 1 and data turns the number back into a
 * column, so the two must keep the same offset. setRows compares the new table with the old one
 * and stays silent when nothing differs.
 */
#include "ui/home/HomeRows.h"

HomeRows::HomeRows(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{
}

QVariant HomeRows::value(int row, const QByteArray &role) const
{
    const qsizetype column = m_roles.indexOf(role);
    if (row < 0 || row >= count() || column < 0)
        return {};
    return m_rows.at(row).value(column);
}

void HomeRows::setRows(const QList<Row> &rows)
{
    if (rows == m_rows)
        return;
    if (rows.size() == m_rows.size()) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at);
        }
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
    Q_EMIT countChanged();
}

int HomeRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant HomeRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Qt::UserRole + 3 gives column 2; Qt::DisplayRole gives a negative column and so an empty
    // variant.
    const int column = role - Qt::UserRole - 1;
    const Row &row = m_rows.at(index.row());
    return column >= 0 && column < row.size() ? row.at(column) : QVariant();
}

QHash<int, QByteArray> HomeRows::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + static_cast<int>(i), m_roles.at(i));
    return names;
}
