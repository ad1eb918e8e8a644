/*
 * Declares a flat list model whose rows are plain values, compared as a whole to tell whether a
 * new list differs from the current one.
 */
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The rows of the decisions page's project popover: "all projects" first, then the projects
// that match the search.
class ProjectChoicesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by DecisionsViewModel")

public:
    // Starts above Qt::UserRole, clear of Qt's own roles; data answers those with an empty
    // QVariant.
    enum Role {
        ProjectRole = Qt::UserRole + 1, // empty for "all projects"
        LabelRole,
        HasColorRole,
        ColorRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    struct Choice {
        QString project;
        QString label;
        bool hasColor = false;
        QColor color;
        bool selected = false;

        // Compares every field, so a change of selected alone is enough for setChoices to reset
        // the model.
        friend bool operator==(const Choice &, const Choice &) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Choice> &choices() const { return m_choices; }
    void setChoices(QList<Choice> choices);

private:
    QList<Choice> m_choices;
};
