#include "ui/theme/OwnerPickerModel.h"

#include "Core/base/TextKit.h"
#include "Core/services/UserProfile.h"

OwnerPickerModel::OwnerPickerModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_matchesMe([](const QString &name) { return UserProfile::shared().matchesMe(name); })
{
}

void OwnerPickerModel::setNames(const QStringList &names)
{
    if (names == m_names)
        return;
    beginResetModel();
    m_names = names;
    endResetModel();
    Q_EMIT namesChanged();
}

void OwnerPickerModel::setCurrent(const QString &current)
{
    if (current == m_current)
        return;
    m_current = current;
    refreshRows();
    Q_EMIT currentChanged();
}

void OwnerPickerModel::setHasCurrent(bool hasCurrent)
{
    if (hasCurrent == m_hasCurrent)
        return;
    m_hasCurrent = hasCurrent;
    refreshRows();
    Q_EMIT currentChanged();
}

void OwnerPickerModel::setMatcher(Matcher matchesMe)
{
    m_matchesMe = std::move(matchesMe);
    refreshRows();
}

void OwnerPickerModel::refreshRows()
{
    if (!m_names.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_names.size()) - 1));
}

int OwnerPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant OwnerPickerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &name = m_names.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return name;
    case LetterRole:
        return avatarLetter(name);
    case IsMeRole:
        return m_matchesMe && m_matchesMe(name);
    case IsCurrentRole:
        return m_hasCurrent && isSameOwner(name, m_current);
    default:
        return {};
    }
}

QHash<int, QByteArray> OwnerPickerModel::roleNames() const
{
    return {{NameRole, "name"}, {LetterRole, "letter"}, {IsMeRole, "isMe"}, {IsCurrentRole, "isCurrent"}};
}

QString OwnerPickerModel::avatarLetter(const QString &name)
{
    return TextKit::graphemePrefix(TextKit::trimSpacesAndTabs(name), 1).toUpper();
}

bool OwnerPickerModel::isSameOwner(const QString &name, const QString &current)
{
    return TextKit::foldedEquals(name, current);
}
