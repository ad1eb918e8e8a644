#pragma once

#include "Core/store/ActionItem.h"
#include "ui/actions/ActionGrouping.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class MeetingStore;

// One line of the actions page's list as the delegates read it: a bucket header, a project
// header, the meeting sub-header of a run of actions in a project group, or an action row.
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

// The page's rows as one flat list for a lazy ListView: groups (the due buckets, the projects, or
// the one group of the completed list), each a header and its actions, which are positions into
// the store's list rather than copies. A row's texts are made when a delegate asks for them.
// The view model patches the groups item by item; each patch announces only the rows it moved.
class ActionsListModel : public QAbstractListModel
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

    enum class Layout { buckets, projects, completed };

    struct Group {
        int bucket = 0; // the buckets' index
        QString key; // a project's key (ActionGrouping::projectKey)
        std::vector<qint32> items; // positions in the store's list, in the layout's order
        // Actions of the group left out of `items` by a first look at the list, which shows only
        // the top rows until the whole list is sorted: the header counts them.
        qsizetype hidden = 0;
    };
    struct Ref {
        ActionsListRow::Kind kind = ActionsListRow::Kind::action;
        qint32 at = -1; // the action; a sub-header's first action; -1 for a header

        friend bool operator==(const Ref &, const Ref &) = default;
    };
    // A group and its rows, as a worker lays them out.
    struct Shown {
        Group group;
        std::vector<Ref> rows;
    };
    // Whether two positions hold actions of one meeting.
    using SameMeeting = std::function<bool(qint32, qint32)>;
    // The rows of a group: its header, then its actions, a project's under a sub-header at each
    // change of meeting.
    [[nodiscard]] static std::vector<Ref> rowsOf(Layout layout, const Group &group, const SameMeeting &same);

    explicit ActionsListModel(QObject *parent = nullptr);

    // The store whose actions the positions point into, and which actions are picked.
    void setStore(MeetingStore *store);
    void setSelected(std::function<bool(const QString &id)> isSelected);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex &parent = {}) const override;

    int count() const { return int(m_count); }
    [[nodiscard]] Layout layout() const { return m_layout; }
    // A row as the delegates read it, and every row (for tests).
    [[nodiscard]] ActionsListRow row(qsizetype at) const;
    [[nodiscard]] QList<ActionsListRow> rows() const;
    // The positions shown, group after group.
    [[nodiscard]] std::vector<qint32> shownPositions() const;
    [[nodiscard]] qsizetype shownCount() const;

    // Everything anew (a reset). Empty groups are left out.
    void reset(Layout layout, std::vector<Group> groups);
    // The same from groups laid out already; when the rows shown are the first of them (the top
    // rows of a long list, then the whole of it), the others are inserted after them.
    void reset(Layout layout, std::vector<Shown> groups);
    // The position goes from the group that shows it; false when none does.
    bool remove(qint32 at);
    // The position joins its group (made when missing) at its place in the layout's order.
    void insert(qint32 at, int bucket, const QString &key);
    // After rows came or went in the store's list: `to` maps each position held to its new one,
    // or -1 for an item that went; those leave the list.
    void remap(const std::vector<qint32> &to);
    // Rows whose look does not depend on the position: the headers' colours, the picks.
    void refreshAll(const QList<int> &roles);
    void refreshPosition(qint32 at, const QList<int> &roles);

Q_SIGNALS:
    void countChanged();

private:
    [[nodiscard]] const QList<ActionItem> *source() const;
    [[nodiscard]] const ActionItem *item(qint32 at) const;
    [[nodiscard]] ActionGrouping::SortKey keyOf(qint32 at) const;
    [[nodiscard]] ActionGrouping::Order order() const;
    [[nodiscard]] std::vector<Ref> rowsOf(const Group &group) const;
    // Whether two positions of the store's list hold actions of one meeting.
    [[nodiscard]] SameMeeting sameMeetingHere() const;
    // The groups, none of them empty, in place of every row.
    void replaceAll(Layout layout, std::vector<Shown> groups);
    [[nodiscard]] qsizetype offsetOf(qsizetype group) const;
    // The group and the row in it of a row of the list.
    [[nodiscard]] std::pair<qsizetype, qsizetype> locate(qsizetype row) const;
    // The group's rows made again from its items; only the rows that differ are announced.
    void relayout(qsizetype group);
    // Appends what follows the rows shown when they begin `groups`; false when they do not.
    bool extend(Layout layout, std::vector<Shown> &groups);
    void removeGroup(qsizetype group);
    void announceCount(qsizetype before);
    [[nodiscard]] QString titleOf(const Group &group) const;
    [[nodiscard]] QString keyOf(const Group &group, const Ref &ref) const;

    QPointer<MeetingStore> m_store;
    std::function<bool(const QString &)> m_isSelected;
    Layout m_layout = Layout::buckets;
    std::vector<Shown> m_groups;
    qsizetype m_count = 0;
};
