#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"
#include "ui/actions/KeyedListModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One meeting's decisions on the project page.
class ProjectDecisionGroup
{
    Q_GADGET
    QML_VALUE_TYPE(decisionGroup)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString dateText READ dateText)
    Q_PROPERTY(QStringList texts READ texts)

public:
    Meeting meeting;
    QList<DecisionItem> items;

    [[nodiscard]] QString id() const { return meeting.id; }
    [[nodiscard]] QString title() const { return meeting.title; }
    // Formatted when a shown card asks for it.
    [[nodiscard]] QString dateText() const;
    [[nodiscard]] QStringList texts() const;

    friend bool operator==(const ProjectDecisionGroup &, const ProjectDecisionGroup &) = default;
};

Q_DECLARE_METATYPE(ProjectDecisionGroup)

// One row of the project page's list below its header: a meeting card, an open action, one
// meeting's decisions, or the line of a section that has none. The section names the heading
// the row stands under.
struct ProjectPageRow {
    enum class Kind { meeting, action, decisions, empty };
    enum class Section { meetings, actions, decisions };

    Kind kind = Kind::empty;
    Section section = Section::meetings;
    QString key;
    QString meetingID;
    ActionItem action;
    ProjectDecisionGroup group;

    friend bool operator==(const ProjectPageRow &, const ProjectPageRow &) = default;
};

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

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first row of a section and how many it has.
    [[nodiscard]] qsizetype sectionStart(ProjectPageRow::Section section) const;
    [[nodiscard]] qsizetype sectionLength(ProjectPageRow::Section section) const;
    // A section's rows become `rows`; an empty section shows its empty line.
    void setSection(ProjectPageRow::Section section, QList<ProjectPageRow> rows);

    [[nodiscard]] static QString sectionName(ProjectPageRow::Section section);
};
