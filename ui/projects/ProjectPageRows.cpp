#include "ui/projects/ProjectPageRows.h"

QStringList ProjectDecisionGroup::texts() const
{
    QStringList out;
    out.reserve(items.size());
    for (const DecisionItem &item : items)
        out.append(item.text);
    return out;
}

namespace {

QString kindName(ProjectPageRow::Kind kind)
{
    switch (kind) {
    case ProjectPageRow::Kind::meeting:
        return QStringLiteral("meeting");
    case ProjectPageRow::Kind::action:
        return QStringLiteral("action");
    case ProjectPageRow::Kind::decisions:
        return QStringLiteral("decisions");
    case ProjectPageRow::Kind::empty:
        break;
    }
    return QStringLiteral("empty");
}

ProjectPageRow emptyRow(ProjectPageRow::Section section)
{
    ProjectPageRow row;
    row.kind = ProjectPageRow::Kind::empty;
    row.section = section;
    row.key = QStringLiteral("e:") + ProjectPageRows::sectionName(section);
    return row;
}

} // namespace

ProjectPageRows::ProjectPageRows(QObject *parent)
    : KeyedListModel(parent)
{
    m_rows = {emptyRow(ProjectPageRow::Section::meetings),
        emptyRow(ProjectPageRow::Section::actions),
        emptyRow(ProjectPageRow::Section::decisions)};
}

QString ProjectPageRows::sectionName(ProjectPageRow::Section section)
{
    switch (section) {
    case ProjectPageRow::Section::meetings:
        return QStringLiteral("meetings");
    case ProjectPageRow::Section::actions:
        return QStringLiteral("actions");
    case ProjectPageRow::Section::decisions:
        break;
    }
    return QStringLiteral("decisions");
}

QVariant ProjectPageRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ProjectPageRow &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(row.kind);
    case SectionRole:
        return sectionName(row.section);
    case KeyRole:
        return row.key;
    case MeetingIDRole:
        return row.meetingID;
    case ActionRole:
        return row.kind == ProjectPageRow::Kind::action ? QVariant::fromValue(row.action) : QVariant();
    case GroupRole:
        return row.kind == ProjectPageRow::Kind::decisions ? QVariant::fromValue(row.group) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectPageRows::roleNames() const
{
    return {
        {KindRole, "kind"},
        {SectionRole, "section"},
        {KeyRole, "key"},
        {MeetingIDRole, "meetingID"},
        {ActionRole, "action"},
        {GroupRole, "group"},
    };
}

qsizetype ProjectPageRows::sectionStart(ProjectPageRow::Section section) const
{
    // Sections are few and in order; their rows are found from the ends of the list.
    const auto lower = std::partition_point(m_rows.cbegin(), m_rows.cend(), [section](const ProjectPageRow &row) {
        return row.section < section;
    });
    return lower - m_rows.cbegin();
}

qsizetype ProjectPageRows::sectionLength(ProjectPageRow::Section section) const
{
    const auto upper = std::partition_point(m_rows.cbegin(), m_rows.cend(), [section](const ProjectPageRow &row) {
        return row.section <= section;
    });
    return (upper - m_rows.cbegin()) - sectionStart(section);
}

void ProjectPageRows::setSection(ProjectPageRow::Section section, QList<ProjectPageRow> rows)
{
    if (rows.isEmpty())
        rows.append(emptyRow(section));
    applyRange(sectionStart(section), sectionLength(section), std::move(rows));
}
