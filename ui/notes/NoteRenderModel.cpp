/*
 * Turns note text into list rows through NoteRow::build() and serves their fields by role. A text
 * change goes to rebuild(), which patches rows in place when their line numbers match and resets
 * the model otherwise; a highlight change only re-marks the styled text. Hover, open popovers and
 * the pending delete are kept apart from the rows, as line numbers that setLine() changes and
 * announces. Nothing here edits the note: a confirmed delete leaves as a signal.
 */
#include "ui/notes/NoteRenderModel.h"

#include "Core/base/Clock.h"
#include "Core/files/Timecode.h"
#include "ui/notes/DueChipText.h"

#include <QDateTime>

namespace {

QString kindName(NoteBlock::Kind kind)
{
    switch (kind) {
    case NoteBlock::Kind::title:
        return QStringLiteral("title");
    case NoteBlock::Kind::heading:
        return QStringLiteral("heading");
    case NoteBlock::Kind::subheading:
        return QStringLiteral("subheading");
    case NoteBlock::Kind::bullet:
        return QStringLiteral("bullet");
    case NoteBlock::Kind::todo:
        return QStringLiteral("todo");
    case NoteBlock::Kind::paragraph:
        return QStringLiteral("paragraph");
    }
    // Reached only by a value outside the enumerators above; with no default case, a compiler can
    // warn when a new kind is left out.
    return QStringLiteral("paragraph");
}

// Rows that stand for the same lines; only their contents may differ.
bool sameLines(const QList<NoteRow> &a, const QList<NoteRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].line != b[i].line)
            return false;
    }
    return true;
}

} // namespace

NoteRenderModel::NoteRenderModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void NoteRenderModel::classBegin()
{
    // Until componentComplete() the setters only store and signal, so text and highlight set in
    // either order cost one build.
    m_building = true;
}

void NoteRenderModel::componentComplete()
{
    m_building = false;
    rebuild();
}

void NoteRenderModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // The rows are rebuilt before textChanged goes out, so its handlers read rows that match the
    // new text.
    if (!m_building)
        rebuild();
    Q_EMIT textChanged();
}

void NoteRenderModel::setHighlight(const QStringList &terms)
{
    if (m_highlight == terms)
        return;
    m_highlight = terms;
    if (m_building) {
        Q_EMIT highlightChanged();
        return;
    }
    // Only the marks change: the rows keep their parsed runs, and only those whose marks moved
    // are announced.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        StyledLine styled = m_rows[i].styled.marked(m_highlight);
        if (styled == m_rows[i].styled)
            continue;
        m_rows[i].styled = std::move(styled);
        Q_EMIT dataChanged(index(int(i)), index(int(i)), {StyledRole});
    }
    Q_EMIT highlightChanged();
}

void NoteRenderModel::rebuild()
{
    QList<NoteRow> rows = NoteRow::build(m_text, m_highlight);
    // A rewritten line (a ticked to-do, a new date) keeps every row in place: rows are
    // updated where they changed, so the view keeps its delegates, popovers and hover.
    if (sameLines(rows, m_rows)) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = std::move(rows[i]);
            // No role list means every role may have changed, since a rewritten line can alter
            // kind, date, owner and text at once.
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    // Taken before the swap: a reset can leave the number of rows unchanged, for instance when a
    // blank line is inserted above, and then countChanged isn't sent.
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != count())
        Q_EMIT countChanged();
}

int NoteRenderModel::rowOfLine(int line) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].line == line)
            return int(i);
    }
    return -1;
}

// The field is set before its signal goes out, so handlers read the new value, and an equal value
// sends nothing. Each caller must pass the signal that belongs to its field.
void NoteRenderModel::setLine(int &field, int line, void (NoteRenderModel::*changed)(), NoteRenderModel *self)
{
    if (field == line)
        return;
    field = line;
    Q_EMIT(self->*changed)();
}

void NoteRenderModel::enterRow(int line)
{
    setLine(m_hoveredLine, line, &NoteRenderModel::hoveredLineChanged, this);
}

void NoteRenderModel::leaveRow(int line)
{
    if (m_hoveredLine == line)
        setLine(m_hoveredLine, -1, &NoteRenderModel::hoveredLineChanged, this);
}

void NoteRenderModel::openOwnerPicker(int line)
{
    setLine(m_ownerPickerLine, line, &NoteRenderModel::ownerPickerLineChanged, this);
}

void NoteRenderModel::closeOwnerPicker()
{
    setLine(m_ownerPickerLine, -1, &NoteRenderModel::ownerPickerLineChanged, this);
}

void NoteRenderModel::openDatePicker(int line)
{
    setLine(m_dateLine, line, &NoteRenderModel::dateLineChanged, this);
}

void NoteRenderModel::closeDatePicker()
{
    setLine(m_dateLine, -1, &NoteRenderModel::dateLineChanged, this);
}

void NoteRenderModel::askDelete(int line)
{
    setLine(m_deleteConfirmLine, line, &NoteRenderModel::deleteConfirmLineChanged, this);
}

void NoteRenderModel::confirmDelete()
{
    const int line = m_deleteConfirmLine;
    if (line < 0)
        return;
    Q_EMIT deleteRequested(line);
    setLine(m_deleteConfirmLine, -1, &NoteRenderModel::deleteConfirmLineChanged, this);
}

void NoteRenderModel::cancelDelete()
{
    setLine(m_deleteConfirmLine, -1, &NoteRenderModel::deleteConfirmLineChanged, this);
}

QString NoteRenderModel::timeLabel(double seconds)
{
    return Timecode::label(seconds).mid(1).chopped(1);
}

QString NoteRenderModel::stateSymbol(ActionState state)
{
    switch (state) {
    case ActionState::waiting:
        return QStringLiteral("hourglass");
    case ActionState::delegated:
        return QStringLiteral("arrowshape.turn.up.right");
    case ActionState::none:
        break;
    }
    return {};
}

int NoteRenderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NoteRenderModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index that is invalid, out of range or has a parent, so the row lookup below
    // stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NoteRow &row = m_rows[index.row()];
    // Null for a row without an action, so the roles below test it before they read a field.
    const NoteTodo *todo = row.todo ? &*row.todo : nullptr;
    switch (role) {
    case LineRole:
        return row.line;
    case KindRole:
        return kindName(row.block.kind);
    case DoneRole:
        return row.block.done;
    case StyledRole:
        return QVariant::fromValue(row.styled);
    case HasTimeRole:
        return row.time.has_value();
    case TimeRole:
        // 0.0 stands both for no time and for a time at the very start; HasTimeRole tells them
        // apart.
        return row.time.value_or(0.0);
    case TimeLabelRole:
        return row.time ? timeLabel(*row.time) : QString();
    case IsActionRole:
        return todo != nullptr;
    case HasDueRole:
        return todo && todo->due;
    case DueRole:
        return todo && todo->due ? QVariant(*todo->due) : QVariant();
    case DueHasTimeRole:
        return todo && todo->hasTime;
    case DueLabelRole:
        return todo && todo->due ? DueChipText::label(*todo->due, todo->hasTime) : QString();
    case OverdueRole:
        // Judged against the clock at each read; the row itself stores no overdue flag.
        return todo && todo->due && DueChipText::isOverdue(*todo->due, todo->hasTime, Clock::shared().now());
    case StateRole:
        return ActionStates::rawValue(todo ? todo->state : ActionState::none);
    case StateLabelRole:
        return todo && todo->state != ActionState::none ? ActionStates::label(todo->state) : QString();
    case StateSymbolRole:
        return stateSymbol(todo ? todo->state : ActionState::none);
    case OwnerRole:
        return todo ? todo->owner() : QString();
    case HasOwnerRole:
        return todo && !todo->owner().isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteRenderModel::roleNames() const
{
    return {
        {LineRole, "line"},
        {KindRole, "kind"},
        {DoneRole, "done"},
        {StyledRole, "styled"},
        {HasTimeRole, "hasTime"},
        {TimeRole, "time"},
        {TimeLabelRole, "timeLabel"},
        {IsActionRole, "isAction"},
        {HasDueRole, "hasDue"},
        {DueRole, "due"},
        {DueHasTimeRole, "dueHasTime"},
        {DueLabelRole, "dueLabel"},
        {OverdueRole, "overdue"},
        {StateRole, "state"},
        {StateLabelRole, "stateLabel"},
        {StateSymbolRole, "stateSymbol"},
        {OwnerRole, "owner"},
        {HasOwnerRole, "hasOwner"},
    };
}
