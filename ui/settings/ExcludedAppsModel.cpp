/*
 * Serves the excluded applications to a view as a flat list sorted by name. setEntries replaces
 * the whole list under a model reset, and QML delegates then reach the two fields of a row as
 * "appID" and "name".
 */
#include "ui/settings/ExcludedAppsModel.h"

#include <QCollator>

#include <algorithm>

ExcludedAppsModel::ExcludedAppsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ExcludedAppsModel::setEntries(const QMap<QString, QString> &entries)
{
    QList<Entry> sorted;
    sorted.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        sorted.append({it.key(), it.value()});
    // The locale is read only here, so one set later orders the names from the next setEntries on.
    QCollator collator(m_locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The map yields its entries by identifier, so with a stable sort names that compare equal,
    // such as "Notes" and "notes", stay in identifier order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry &a, const Entry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    beginResetModel();
    m_entries = std::move(sorted);
    endResetModel();
}

int ExcludedAppsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ExcludedAppsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case AppIDRole:
        return entry.id;
    case NameRole:
    case Qt::DisplayRole:
        return entry.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> ExcludedAppsModel::roleNames() const
{
    return {{AppIDRole, "appID"}, {NameRole, "name"}};
}
