/*
 * Keeps the project page's list as one flat run of rows, cut into three sections that stand in the
 * order of the Section enum. Every section has at least one row: where there is nothing to show,
 * an empty line holds its place, so a section can be found by searching the list. Callers replace
 * the whole list, one section, or only the action positions, and each change is announced to the
 * view. Action rows hold a position in the store's list and data() looks the action up when asked.
 */
#include "ui/projects/ProjectPageRows.h"

#include "Core/store/MeetingStore.h"
#include "ui/projects/FolderSummaryViewModel.h"

QString ProjectDecisionGroup::dateText() const
{
    return FolderSummaryViewModel::dateText(date);
}

namespace {

// The view reads these strings. The switch has no default, so a compiler that checks enum switches
// can point out a kind added later.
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

} // namespace

// The "e:" prefix and the section's name give each empty line its own key, "e:actions" for
// example.
ProjectPageRow ProjectPageRows::emptyRow(ProjectPageRow::Section section)
{
    ProjectPageRow row;
    row.kind = ProjectPageRow::Kind::empty;
    row.section = section;
    row.key = QStringLiteral("e:") + sectionName(section);
    return row;
}

// Starts with one empty line per section, so the rule of at least one row holds before any data
// comes.
ProjectPageRows::ProjectPageRows(QObject *parent)
    : KeyedListModel(parent)
{
    m_rows = {emptyRow(ProjectPageRow::Section::meetings),
        emptyRow(ProjectPageRow::Section::actions),
        emptyRow(ProjectPageRow::Section::decisions)};
}

// Announces nothing, so rows already shown are not read again because of this call.
void ProjectPageRows::setStore(MeetingStore *store)
{
    m_store = store;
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
    // Stays null when the store is gone or the position is out of range; the action roles then
    // answer with empty values instead of reading past the list.
    const ActionItem *action = nullptr;
    if (row.kind == ProjectPageRow::Kind::action && m_store && row.at >= 0 && row.at < m_store->actions().size())
        action = &m_store->actions().at(row.at);
    switch (role) {
    case KindRole:
        return kindName(row.kind);
    case SectionRole:
        return sectionName(row.section);
    case KeyRole:
        return row.key;
    case MeetingIDRole:
        if (row.kind == ProjectPageRow::Kind::action)
            return action ? action->meetingID : QString();
        // For meeting and decisions rows the key is the meeting's id itself.
        return row.kind == ProjectPageRow::Kind::empty ? QString() : row.key;
    case ActionRole:
        return action ? QVariant::fromValue(*action) : QVariant();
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

// Works only while the rows are sorted by section. With three meetings, one empty action line and
// two decisions, the actions start at 3, and sectionLength() gets 4 - 3 = 1.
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

// The rows passed in must already carry this section, since the searches above go by each row's
// own field.
void ProjectPageRows::setSection(ProjectPageRow::Section section, QList<ProjectPageRow> rows)
{
    if (rows.isEmpty())
        rows.append(emptyRow(section));
    const qsizetype start = sectionStart(section);
    const qsizetype length = sectionLength(section);
    // An empty line that gives way to many rows, or the other way round, needs no comparison.
    if (length == 1 && m_rows.at(start).kind == ProjectPageRow::Kind::empty
        && rows.first().kind != ProjectPageRow::Kind::empty) {
        // The new rows go in after the empty line, which leaves last, so the section is never
        // without a row. With start 3 and five rows, they enter at 4 to 8 and end at 3 to 7.
        beginInsertRows({}, int(start + 1), int(start + rows.size()));
        // Opens the gap once, then fills it. The blank rows carry the default section until
        // filled, so no section search may run in between.
        m_rows.insert(start + 1, rows.size(), ProjectPageRow());
        for (qsizetype i = 0; i < rows.size(); ++i)
            m_rows[start + 1 + i] = std::move(rows[i]);
        endInsertRows();
        removeRowAt(start);
        return;
    }
    applyRange(start, length, std::move(rows));
}

void ProjectPageRows::reset(
    QList<ProjectPageRow> meetings, QList<ProjectPageRow> actions, QList<ProjectPageRow> decisions)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(meetings.size() + actions.size() + decisions.size() + 3);
    // Pointers, so that the lists can be moved out; the order here is the order the searches rely
    // on.
    const std::pair<ProjectPageRow::Section, QList<ProjectPageRow> *> sections[] = {
        {ProjectPageRow::Section::meetings, &meetings},
        {ProjectPageRow::Section::actions, &actions},
        {ProjectPageRow::Section::decisions, &decisions},
    };
    for (const auto &[section, rows] : sections) {
        if (rows->isEmpty())
            m_rows.append(emptyRow(section));
        else
            m_rows.append(std::move(*rows));
    }
    endResetModel();
}

void ProjectPageRows::remapActions(const std::vector<qint32> &to)
{
    const qsizetype start = sectionStart(ProjectPageRow::Section::actions);
    const qsizetype length = sectionLength(ProjectPageRow::Section::actions);
    // Every position first, silently: a row still to go never reads another action.
    for (qsizetype i = start; i < start + length; ++i) {
        // With `to` as {0, -1, 1}, positions 0, 1, 2 become 0, -1, 1. A position outside `to`
        // counts as gone.
        ProjectPageRow &row = m_rows[i];
        if (row.kind == ProjectPageRow::Kind::action)
            row.at = row.at >= 0 && size_t(row.at) < to.size() ? to[size_t(row.at)] : -1;
    }
    // Backwards, so that a removal does not shift the rows still to be visited.
    for (qsizetype i = start + length - 1; i >= start; --i) {
        if (m_rows.at(i).kind != ProjectPageRow::Kind::action || m_rows.at(i).at >= 0)
            continue;
        if (sectionLength(ProjectPageRow::Section::actions) == 1) {
            replaceRow(i, emptyRow(ProjectPageRow::Section::actions));
            continue;
        }
        removeRowAt(i);
    }
}

// No roles are named, so the view reads all of them again.
void ProjectPageRows::refreshRow(qsizetype row)
{
    Q_EMIT dataChanged(index(int(row)), index(int(row)));
}
