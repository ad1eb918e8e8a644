/*
 * Presents the store's calendars as flat list rows without keeping a copy: rowCount() and data()
 * ask the store each time. A changed calendar list resets the model, while a changed selection
 * only announces SelectedRole, so views keep their rows. A null or destroyed store reads as an
 * empty list.
 */
#include "ui/settings/CalendarChoicesModel.h"

#include "Core/services/CalendarStore.h"

CalendarChoicesModel::CalendarChoicesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void CalendarChoicesModel::setStore(CalendarStore *store)
{
    // The reset spans the whole swap, since the row count changes as soon as m_store does.
    beginResetModel();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (m_store) {
        m_connections.append(connect(m_store, &CalendarStore::calendarsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        }));
        for (auto signal : {&CalendarStore::hidesAllCalendarsChanged,
                 &CalendarStore::selectedCalendarIDsChanged,
                 &CalendarStore::selectionIsStaleChanged})
            m_connections.append(connect(m_store, signal, this, &CalendarChoicesModel::selectionChanged));
    }
    endResetModel();
}

void CalendarChoicesModel::selectionChanged()
{
    // An empty list has no first or last index to announce.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

int CalendarChoicesModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent counts none.
    return parent.isValid() || !m_store ? 0 : int(m_store->calendars().size());
}

QVariant CalendarChoicesModel::data(const QModelIndex &index, int role) const
{
    if (!m_store || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QList<CalInfo> calendars = m_store->calendars();
    // The list is fetched afresh, so the row is checked against this very copy before at() is
    // used.
    if (index.row() >= calendars.size())
        return {};
    const CalInfo &info = calendars.at(index.row());
    switch (role) {
    case CalendarIDRole:
        return info.id;
    case TitleRole:
    case Qt::DisplayRole:
        return info.title;
    case SelectedRole:
        return m_store->isCalendarSelected(info.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> CalendarChoicesModel::roleNames() const
{
    return {{CalendarIDRole, "calendarID"}, {TitleRole, "title"}, {SelectedRole, "selected"}};
}
