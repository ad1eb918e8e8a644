/*
 * Lists the kept versions of a note as rows and caches the text of the selected one. Setting the
 * meeting, file or current text only stores and signals it; appear() does the listing, so meeting
 * and file must be set before it. Both appear() and select() refresh the cache through
 * readSelected(), and identical() compares that cache with the current text. restore() reads from
 * disk again and hands the text out by signal.
 */
#include "ui/notes/NoteHistoryModel.h"

#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"

NoteHistoryModel::NoteHistoryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int NoteHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_versions.size());
}

QVariant NoteHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NoteHistory::Version &version = m_versions.at(index.row());
    const NoteHistory::Reason made = maker(index.row());
    const bool ai = made == NoteHistory::Reason::ai;
    switch (role) {
    case StampRole:
        return stamp(version.date);
    case ReasonLabelRole:
        return NoteHistory::label(made);
    case AiRole:
        return ai;
    case SymbolRole:
        return ai ? QStringLiteral("sparkles") : QStringLiteral("pencil");
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

// With three versions, row 0 takes the reason of row 1, row 1 that of row 2, and row 2, which has
// no older neighbour, is decided by the file name.
NoteHistory::Reason NoteHistoryModel::maker(int row) const
{
    // A version is kept just before a write replaces it, so its reason tells what came next,
    // not what made it: the text was made by the write the older version was kept for. The
    // oldest one holds the file's first text, which the note writer makes for the AI note and
    // the user for the personal notes.
    if (row + 1 < m_versions.size())
        return m_versions.at(row + 1).reason;
    return m_file == u"notes.md" ? NoteHistory::Reason::ai : NoteHistory::Reason::edit;
}

QHash<int, QByteArray> NoteHistoryModel::roleNames() const
{
    return {
        {StampRole, "stamp"},
        {ReasonLabelRole, "reasonLabel"},
        {AiRole, "ai"},
        {SymbolRole, "symbol"},
        {SelectedRole, "selected"},
    };
}

void NoteHistoryModel::setMeetingID(const QString &id)
{
    if (id == m_meetingID)
        return;
    m_meetingID = id;
    Q_EMIT meetingIDChanged();
}

void NoteHistoryModel::setFile(const QString &file)
{
    if (file == m_file)
        return;
    m_file = file;
    Q_EMIT fileChanged();
}

void NoteHistoryModel::setCurrent(const QString &text)
{
    if (text == m_current)
        return;
    m_current = text;
    Q_EMIT currentChanged();
    // identical() depends on the current text but is notified by selectionChanged, so a binding on
    // it would go stale without this second signal.
    Q_EMIT selectionChanged();
}

void NoteHistoryModel::appear()
{
    // Handlers connected directly run inside this emit, so a version kept by their save is there
    // when the list is read below. Listing first would miss it.
    Q_EMIT flushRequested();
    beginResetModel();
    m_versions = NoteHistory::versions(m_meetingID, m_file);
    m_selected = m_versions.isEmpty() ? -1 : 0;
    endResetModel();
    readSelected();
    setUnreadable(false);
    Q_EMIT countChanged();
    Q_EMIT selectionChanged();
}

void NoteHistoryModel::select(int index)
{
    // Choosing the row already selected does nothing, so its text isn't read again.
    if (index < 0 || index >= m_versions.size() || index == m_selected)
        return;
    const int previous = m_selected;
    m_selected = index;
    readSelected();
    setUnreadable(false);
    if (previous >= 0)
        Q_EMIT dataChanged(this->index(previous), this->index(previous), {SelectedRole});
    Q_EMIT dataChanged(this->index(index), this->index(index), {SelectedRole});
    Q_EMIT selectionChanged();
}

void NoteHistoryModel::restore()
{
    if (m_selected < 0 || identical())
        return;
    // The cached preview can't tell whether its read succeeded, as readSelected() drops the
    // status; this fresh read is checked before anything is sent.
    const FileIO::TextRead read = FileIO::readText(m_versions.at(m_selected).url);
    if (!read.ok()) {
        setUnreadable(true);
        return;
    }
    Q_EMIT restoreRequested(read.text);
    Q_EMIT closeRequested();
}

QString NoteHistoryModel::stamp(const QDateTime &date)
{
    return DateText::format(date, QStringLiteral("d MMM, HH:mm"));
}

void NoteHistoryModel::readSelected()
{
    m_selectedText = m_selected >= 0 ? FileIO::readText(m_versions.at(m_selected).url).text : QString();
}

void NoteHistoryModel::setUnreadable(bool unreadable)
{
    if (unreadable == m_unreadable)
        return;
    m_unreadable = unreadable;
    Q_EMIT unreadableChanged();
}
