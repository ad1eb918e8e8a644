#pragma once

#include "Core/store/ActionItem.h"
#include "ui/actions/KeyedListModel.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

class MeetingStore;

// One meeting's decisions on the project page, as its card reads them.
class ProjectDecisionGroup
{
    Q_GADGET
    QML_VALUE_TYPE(decisionGroup)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString dateText READ dateText)
    Q_PROPERTY(QStringList texts MEMBER texts)

public:
    QString id; // the meeting's
    QString title;
    QDateTime date;
    QStringList texts; // in note order

    // Formatted when a shown card asks for it.
    [[nodiscard]] QString dateText() const;

    friend bool operator==(const ProjectDecisionGroup &, const ProjectDecisionGroup &) = default;
};

Q_DECLARE_METATYPE(ProjectDecisionGroup)
// Qt values all: a list of them shifts by memmove.
Q_DECLARE_TYPEINFO(ProjectDecisionGroup, Q_RELOCATABLE_TYPE);

// One row of the project page's list below its header: a meeting card, an open action, one
// meeting's decisions, or the line of a section that has none. The section names the heading
// the row stands under. An action is a position in the store's list, not a copy; the ids are the
// store's own texts, shared.
struct ProjectPageRow {
    enum class Kind { meeting, action, decisions, empty };
    enum class Section { meetings, actions, decisions };

    Kind kind = Kind::empty;
    Section section = Section::meetings;
    QString key; // the meeting's id, the action's id, or the empty line's name
    qint32 at = -1; // an action's position in the store's list
    ProjectDecisionGroup group; // a meeting's decisions

    friend bool operator==(const ProjectPageRow &, const ProjectPageRow &) = default;
};

// A row that comes or goes in a list of thousands moves the rest as bytes.
Q_DECLARE_TYPEINFO(ProjectPageRow, Q_RELOCATABLE_TYPE);

// The project page's rows for one lazy ListView, its sections in the page's order: meetings,
// open actions, decisions. Each section is patched on its own.
class ProjectPageRows : public KeyedListModel<ProjectPageRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The project page's view model makes it")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        SectionRole,
        KeyRole,
        MeetingIDRole,
        ActionRole,
        GroupRole,
    };

    explicit ProjectPageRows(QObject *parent = nullptr);

    // The store whose actions the rows' positions point into.
    void setStore(MeetingStore *store);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first row of a section and how many it has.
    [[nodiscard]] qsizetype sectionStart(ProjectPageRow::Section section) const;
    [[nodiscard]] qsizetype sectionLength(ProjectPageRow::Section section) const;
    // A section's rows become `rows`; an empty section shows its empty line.
    void setSection(ProjectPageRow::Section section, QList<ProjectPageRow> rows);
    // Every section anew, in one reset.
    void reset(QList<ProjectPageRow> meetings, QList<ProjectPageRow> actions, QList<ProjectPageRow> decisions);
    // After rows came or went in the store's list: each action's position becomes `to[at]`;
    // the rows of actions that went (-1) leave. The section's empty line comes when none is left.
    void remapActions(const std::vector<qint32> &to);
    // The row's look changed while it stayed the same row.
    void refreshRow(qsizetype row);

    [[nodiscard]] static QString sectionName(ProjectPageRow::Section section);
    [[nodiscard]] static ProjectPageRow emptyRow(ProjectPageRow::Section section);

private:
    QPointer<MeetingStore> m_store;
};
