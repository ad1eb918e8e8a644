#pragma once

#include "Core/store/ActionItem.h"
#include "ui/actions/KeyedListModel.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One line of the actions page's list: a bucket header, a project header, the meeting
// sub-header of a run of actions in a project group, or an action row.
struct ActionsListRow {
    enum class Kind { bucket, project, meeting, action };

    Kind kind = Kind::action;
    QString key;
    QString title;
    bool overdue = false;
    std::optional<QString> folder;
    QColor folderColor; // invalid: the accent
    int count = 0;
    ActionItem item; // the action; for a sub-header, the first action under it
    QString dateText; // a sub-header's meeting date
    bool showProvenance = false;
    bool selected = false;

    friend bool operator==(const ActionsListRow &, const ActionsListRow &) = default;
};

// The page's rows as one flat list for a lazy ListView. A new list is applied by keys: rows
// that go are removed, new ones inserted, changed ones announced, so the view keeps its place.
class ActionsListModel : public KeyedListModel<ActionsListRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page's view model makes it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        OverdueRole,
        FolderRole,
        HasFolderRole,
        FolderColorRole,
        CountRole,
        ActionRole,
        ActionIDRole,
        MeetingIDRole,
        HandMadeRole,
        DateTextRole,
        ShowProvenanceRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit ActionsListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    void apply(QList<ActionsListRow> next);

Q_SIGNALS:
    void countChanged();
};
