#include "ui/projects/TrashViewModel.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/store/MeetingStore.h"

TrashViewModel::TrashViewModel(QObject *parent)
    : TrashViewModel(MeetingStore::shared(), parent)
{
}

TrashViewModel::TrashViewModel(MeetingStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    connect(&m_store, &MeetingStore::meetingsChanged, this, &TrashViewModel::rebuild);
    connect(&m_store, &MeetingStore::deletedTodosChanged, this, &TrashViewModel::rebuild);
    rebuild();
}

int TrashViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TrashViewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind;
    case KeyRole:
        return row.key;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    default:
        return {};
    }
}

QHash<int, QByteArray> TrashViewModel::roleNames() const
{
    return {{KindRole, "kind"}, {KeyRole, "key"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}};
}

QString TrashViewModel::actionText(const QString &rawLine)
{
    const auto todo = MeetingStore::parseTodo(rawLine);
    QString text = todo ? todo->text : rawLine;
    static const std::optional<IcuRegex> ownerPrefix
        = IcuRegex::make(QStringLiteral("^\\s*\\*\\*.+?\\*\\*\\s*[–\\-—:]\\s*"));
    if (ownerPrefix) {
        if (const auto match = ownerPrefix->firstMatch(text))
            text = TextKit::trimSpacesAndTabs(text.mid(match->start + match->length));
    }
    const QString plain = MarkdownText::plain(text);
    return plain.isEmpty() ? rawLine : plain;
}

void TrashViewModel::rebuild()
{
    beginResetModel();
    m_notes = m_store.trashedMeetings();
    m_todos = m_store.deletedTodos();
    m_rows.clear();
    if (!m_notes.isEmpty() && !m_todos.isEmpty())
        m_rows.append({QStringLiteral("header"), QStringLiteral("#notes"), tr("Note eliminate"), {}, -1});
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        const Meeting &note = m_notes[i];
        m_rows.append({QStringLiteral("note"), note.id, note.title, MeetingStore::dateFormatter(note.date), i});
    }
    if (!m_todos.isEmpty())
        m_rows.append({QStringLiteral("header"), QStringLiteral("#todos"), tr("Attività eliminate"), {}, -1});
    for (qsizetype i = 0; i < m_todos.size(); ++i) {
        const DeletedTodo &todo = m_todos[i];
        m_rows.append({QStringLiteral("todo"), todo.id, actionText(todo.rawLine), todo.meetingTitle, i});
    }
    endResetModel();
    Q_EMIT contentChanged();
}

void TrashViewModel::raiseRefresh()
{
    ++m_refresh;
    Q_EMIT refreshChanged();
    rebuild();
}

void TrashViewModel::setShowEmptyConfirm(bool show)
{
    if (show == m_showEmptyConfirm)
        return;
    m_showEmptyConfirm = show;
    Q_EMIT confirmChanged();
}

void TrashViewModel::restore(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const Row entry = m_rows.at(row);
    // Copies: the store's signals rebuild these lists while it still reads what it was given.
    if (entry.kind == QLatin1StringView("note")) {
        const Meeting note = m_notes.at(entry.index);
        (void)m_store.restore(note);
    } else if (entry.kind == QLatin1StringView("todo")) {
        const DeletedTodo todo = m_todos.at(entry.index);
        (void)m_store.restoreTodo(todo);
    } else {
        return;
    }
    raiseRefresh();
}

void TrashViewModel::askPurge(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const Row &entry = m_rows.at(row);
    if (entry.kind == QLatin1StringView("note"))
        m_noteToPurge = m_notes.at(entry.index);
    else if (entry.kind == QLatin1StringView("todo"))
        m_todoToPurge = m_todos.at(entry.index);
    else
        return;
    Q_EMIT confirmChanged();
}

void TrashViewModel::purgeNote()
{
    if (!m_noteToPurge)
        return;
    const Meeting note = *m_noteToPurge;
    closeNoteConfirm();
    (void)m_store.deleteForever(note);
    raiseRefresh();
}

void TrashViewModel::purgeTodo()
{
    if (!m_todoToPurge)
        return;
    const DeletedTodo todo = *m_todoToPurge;
    closeTodoConfirm();
    (void)m_store.purgeTodo(todo);
    raiseRefresh();
}

void TrashViewModel::emptyTrash()
{
    setShowEmptyConfirm(false);
    (void)m_store.emptyTrash();
    m_store.setDeletedTodos({});
    raiseRefresh();
}

void TrashViewModel::closeNoteConfirm()
{
    if (!m_noteToPurge)
        return;
    m_noteToPurge.reset();
    Q_EMIT confirmChanged();
}

void TrashViewModel::closeTodoConfirm()
{
    if (!m_todoToPurge)
        return;
    m_todoToPurge.reset();
    Q_EMIT confirmChanged();
}
