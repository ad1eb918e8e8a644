/*
 * Serves a list of choices to QML as a flat, read-only model. setChoices replaces the list as a
 * whole, and views then read it again through rowCount and data.
 */
#include "ui/actions/ProjectChoicesModel.h"

int ProjectChoicesModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_choices.size());
}

QVariant ProjectChoicesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Choice &choice = m_choices.at(index.row());
    switch (role) {
    case ProjectRole:
        return choice.project;
    case LabelRole:
        return choice.label;
    case HasColorRole:
        return choice.hasColor;
    case ColorRole:
        return choice.color;
    case SelectedRole:
        return choice.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectChoicesModel::roleNames() const
{
    return {
        {ProjectRole, "project"},
        {LabelRole, "label"},
        {HasColorRole, "hasColor"},
        {ColorRole, "projectColor"},
        {SelectedRole, "selected"},
    };
}

void ProjectChoicesModel::setChoices(QList<Choice> choices)
{
    // An equal list causes no reset, which would make views rebuild their delegates.
    if (choices == m_choices)
        return;
    beginResetModel();
    m_choices = std::move(choices);
    endResetModel();
}
