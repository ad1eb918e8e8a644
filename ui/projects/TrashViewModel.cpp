/*
 * Shows deleted notes and deleted to-dos in one list, and restores them or removes them for good.
 * rebuild() fetches both lists, directly or, for a big trash, with the notes read on a worker, and
 * layout() turns them into lines that point back by position. The lists and the lines must
 * therefore be replaced together. A counter numbers the rebuilds, so a late worker's result is
 * dropped. Actions copy their entry before calling the store, since its signals can start a
 * rebuild in the middle of the call.
 */
#include "ui/projects/TrashViewModel.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/Timecode.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/MeetingStore.h"
#include "ui/actions/OffThread.h"

#include <QFile>

#include <sys/stat.h>

#include <memory>
#include <utility>

namespace {

// From this many meetings on, the trash is read on a worker. One value for all instances, and not
// constant, because the tests replace it.
qsizetype s_offThreadFrom = 512;

// Whether the trash holds at least `count` meetings, without reading it: a directory's link
// count is two plus its subdirectories on most file systems; where it is not, the names are read.
bool holdsAtLeast(const QString &directory, qsizetype count)
{
    struct stat info {
    };
    // A directory that cannot be examined counts as small, so rebuild() takes the direct way.
    if (::stat(QFile::encodeName(directory).constData(), &info) != 0)
        return false;
    // With the default threshold of 512, a link count of 514 gives 514 - 2 = 512 and is just
    // enough.
    if (info.st_nlink >= 2)
        return qsizetype(info.st_nlink) - 2 >= count;
    return MeetingLibrary::meetingNames(directory).size() >= count;
}

} // namespace

// Returns the former value, so a test can put it back.
qsizetype TrashViewModel::setOffThreadFromForTests(qsizetype meetings)
{
    return std::exchange(s_offThreadFrom, meetings);
}

TrashViewModel::TrashViewModel(QObject *parent)
    : TrashViewModel(MeetingStore::shared(), parent)
{
}

TrashViewModel::TrashViewModel(MeetingStore &store, QObject *parent)
    : KeyedListModel(parent)
    , m_store(store)
{
    // A meeting that left the library may be in the trash now, one that came may have left it.
    connect(&m_store, &MeetingStore::meetingRowsChanged, this, &TrashViewModel::onMeetingRows);
    connect(&m_store, &MeetingStore::deletedTodosChanged, this, &TrashViewModel::rebuild);
    rebuild();
}

// Changes that neither add nor remove a meeting are passed over and cost no reading of the trash.
void TrashViewModel::onMeetingRows(const RowChanges &changes)
{
    if (!changes.added.isEmpty() || !changes.removed.isEmpty())
        rebuild();
}

QVariant TrashViewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TrashLine &line = m_rows.at(index.row());
    const bool note = line.kind == QLatin1StringView("note");
    const bool todo = line.kind == QLatin1StringView("todo");
    switch (role) {
    case KindRole:
        return line.kind;
    case KeyRole:
        return line.key;
    case TitleRole:
        return todo ? actionText(line.source) : line.source;
    case SubtitleRole:
        // The lists are replaced before the lines, so for a moment a line can point past the end
        // of a shorter list. It then has no subtitle.
        if (note && line.index < m_notes.size())
            return MeetingStore::dateFormatter(m_notes.at(line.index).date);
        if (todo && line.index < m_todos.size()) {
            // The owner goes with the action, before the meeting it came from.
            const QString owner = actionOwner(line.source);
            const QString &meeting = m_todos.at(line.index).meetingTitle;
            return owner.isEmpty() ? meeting : owner + QStringLiteral(" · ") + meeting;
        }
        return QString();
    default:
        return {};
    }
}

// Goes through data(), so the texts are the very ones a view gets.
QList<TrashViewModel::Row> TrashViewModel::rows() const
{
    QList<Row> out;
    out.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QModelIndex at = index(int(i));
        out.append({m_rows.at(i).kind,
            m_rows.at(i).key,
            data(at, TitleRole).toString(),
            data(at, SubtitleRole).toString(),
            m_rows.at(i).index});
    }
    return out;
}

QHash<int, QByteArray> TrashViewModel::roleNames() const
{
    return {{KindRole, "kind"}, {KeyRole, "key"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}};
}

namespace {

// Matches a bold name at the start followed by a dash or a colon: in "**Anna**: call back" group 1
// is "Anna" and the match ends before "call". A bold start without such a sign is ordinary text.
// Built once, at first use; if the pattern could not be made, both callers do without owners.
const std::optional<IcuRegex> &ownerPrefix()
{
    static const std::optional<IcuRegex> prefix
        = IcuRegex::make(QStringLiteral("^\\s*\\*\\*(.+?)\\*\\*\\s*[–\\-—:]\\s*"));
    return prefix;
}

} // namespace

// Strips in order: the to-do markup, the owner, the times, then the Markdown. The owner must go
// before the Markdown, because the pattern needs the asterisks.
QString TrashViewModel::actionText(const QString &rawLine)
{
    const auto todo = MeetingStore::parseTodo(rawLine);
    QString text = todo ? todo->text : rawLine;
    if (ownerPrefix()) {
        if (const auto match = ownerPrefix()->firstMatch(text))
            text = TextKit::trimSpacesAndTabs(text.mid(match->start + match->length));
    }
    // The times of the recording mean nothing here, where nothing plays.
    for (Timecode::Split split = Timecode::split(text); split.at; split = Timecode::split(text))
        text = split.text;
    const QString plain = MarkdownText::plain(text);
    // A line made up of nothing but such parts would leave a blank title, so the raw line is shown
    // instead.
    return plain.isEmpty() ? rawLine : plain;
}

// Empty when the line does not parse as a to-do or names no owner; the subtitle then shows the
// meeting alone.
QString TrashViewModel::actionOwner(const QString &rawLine)
{
    const auto todo = MeetingStore::parseTodo(rawLine);
    if (!todo || !ownerPrefix())
        return {};
    const auto match = ownerPrefix()->firstMatch(todo->text);
    return match ? TextKit::trimSpacesAndTabs(match->group(1)) : QString();
}

void TrashViewModel::rebuild()
{
    // Whatever a worker reads now may be of the trash before this change.
    const quint64 asked = ++m_asked;
    const std::optional<QString> trash = LibraryFolders::trashDir();
    // The direct way also clears the pending flag: the raised counter has just made any worker
    // still reading irrelevant.
    if (!trash || !holdsAtLeast(*trash, s_offThreadFrom)) {
        m_pending = false;
        m_notes = m_store.trashedMeetings();
        m_todos = m_store.deletedTodos();
        layout();
        return;
    }
    // A big trash is read on a worker; the rows shown, and the lists their positions are
    // into, stay until it is.
    m_pending = true;
    // The worker gets its own copy of the path and touches neither this object nor the store. Only
    // the second function, which takes the result, changes members.
    offThread(
        this,
        [directory = *trash] {
            auto notes = std::make_shared<QList<Meeting>>(MeetingLibrary::list(directory));
            MeetingLibrary::sortNewestFirst(*notes);
            return notes;
        },
        [this, asked](const std::shared_ptr<QList<Meeting>> &notes) {
            // If one rebuild is number 4 and another makes it 5, the result of 4 is dropped here.
            // The pending flag is left alone, since it belongs to the newer rebuild.
            if (asked != m_asked)
                return;
            m_pending = false;
            m_notes = std::move(*notes);
            m_todos = m_store.deletedTodos();
            layout();
        });
}

// The notes get a header only when there are to-dos as well, while to-dos always have theirs. Two
// notes and one to-do make five lines: header, note 0, note 1, header, to-do 0. Two notes alone
// make two lines. Headers carry position -1, as they stand for no entry.
void TrashViewModel::layout()
{
    QList<TrashLine> lines;
    lines.reserve(m_notes.size() + m_todos.size() + 2);
    if (!m_notes.isEmpty() && !m_todos.isEmpty())
        lines.append({QStringLiteral("header"), QStringLiteral("#notes"), -1, tr("Note eliminate")});
    for (qsizetype i = 0; i < m_notes.size(); ++i)
        lines.append({QStringLiteral("note"), m_notes.at(i).id, i, m_notes.at(i).title});
    if (!m_todos.isEmpty())
        lines.append({QStringLiteral("header"), QStringLiteral("#todos"), -1, tr("Attività eliminate")});
    for (qsizetype i = 0; i < m_todos.size(); ++i)
        lines.append({QStringLiteral("todo"), m_todos.at(i).id, i, m_todos.at(i).rawLine});
    // Set before the signals go out, so that whoever reacts to them already finds the page loaded.
    m_loaded = true;
    apply(std::move(lines));
    Q_EMIT contentChanged();
}

// Called after each action here, whatever the store answered. The rebuild also outdates a worker
// that began reading before the action.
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
    // The line is copied too, as the rebuild replaces m_rows as well. Its position is good even
    // while a worker reads, because the old lists stay as long as the old lines do.
    const TrashLine entry = m_rows.at(row);
    // Copies: the store's signals during the restore make this page's lists again.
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

// Keeps a copy of the entry and not its row, so the question still means the same entry after a
// rebuild. A header asks nothing.
void TrashViewModel::askPurge(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const TrashLine &entry = m_rows.at(row);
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
    // Taken before closeNoteConfirm(), which empties the optional. The dialog's state is cleared
    // first, so the rebuild that follows finds no open question.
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
    // The to-dos are a list of the store's own, cleared by a separate call after the one that
    // empties the trash.
    m_store.setDeletedTodos({});
    raiseRefresh();
}

// Also reached from purgeNote(). With nothing asked it stays silent, so closing twice sends one
// signal.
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
