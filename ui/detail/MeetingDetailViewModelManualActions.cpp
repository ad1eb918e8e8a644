// The to-dos written by hand under the AI note, and the sheet that adds one.

#include "ui/detail/MeetingDetailViewModel.h"

#include "ui/detail/ManualActions.h"

namespace {

const QString s_personalFile = QStringLiteral("mynotes.md");

} // namespace

// ---- New actions and the hand-written to-dos under the AI note

void MeetingDetailViewModel::setShowNewAction(bool on)
{
    if (on == m_showNewAction)
        return;
    m_showNewAction = on;
    Q_EMIT showNewActionChanged();
}

bool MeetingDetailViewModel::openNewAction()
{
    if (!meeting())
        return false;
    // The sheet writes "mynotes.md" and the page then reads it back over its draft: what is not
    // on disk yet would be lost, so the sheet opens only once it is.
    m_drafts->flushSaves();
    if (m_drafts->personalDirty()) {
        m_notice->flash(
            tr("Le tue note non sono state salvate: riprova quando lo sono, così l'azione non le sostituisce."),
            true);
        return false;
    }
    setShowNewAction(true);
    return true;
}

void MeetingDetailViewModel::newActionCreated()
{
    refreshNoteText(s_personalFile);
}

QString MeetingDetailViewModel::manualActionsText() const
{
    return ManualActions::belowAINote(m_drafts->aiNotesDraft(), m_drafts->personalNotes()).text;
}

QList<int> MeetingDetailViewModel::manualLineMap() const
{
    return ManualActions::belowAINote(m_drafts->aiNotesDraft(), m_drafts->personalNotes()).lineMap;
}

bool MeetingDetailViewModel::manualEdit(int row, const std::function<bool(const QString &, int)> &edit)
{
    const QList<int> lines = manualLineMap();
    if (row < 0 || row >= lines.size())
        return false;
    return edit(s_personalFile, lines.at(row));
}

bool MeetingDetailViewModel::manualToggle(int row)
{
    return manualEdit(row, [this](const QString &file, int line) { return toggleTodo(file, line); });
}

bool MeetingDetailViewModel::manualSetDue(int row, const QDateTime &date, bool hasTime)
{
    return manualEdit(row,
        [&, this](const QString &file, int line) { return setDueOnLine(file, line, date, hasTime); });
}

bool MeetingDetailViewModel::manualClearDue(int row)
{
    return manualEdit(row, [this](const QString &file, int line) { return clearDueOnLine(file, line); });
}

bool MeetingDetailViewModel::manualDelete(int row)
{
    return manualEdit(row, [this](const QString &file, int line) { return deleteTodo(file, line); });
}

bool MeetingDetailViewModel::manualSetOwner(int row, const QString &owner)
{
    return manualEdit(row, [&, this](const QString &file, int line) { return setOwnerOnLine(file, line, owner); });
}
