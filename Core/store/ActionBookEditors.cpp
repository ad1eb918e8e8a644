// The editors of action lines, manual actions, deleted actions and the reminders of a folder.
#include "Core/store/ActionBook.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/RemindersMirror.h"
#include "Core/store/StoreServices.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QMutex>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace {

const QString notesFile = QStringLiteral("notes.md");
const QString myNotesFile = QStringLiteral("mynotes.md");
const QString deletedTodosKey = SettingsKeys::deletedTodos.name();
const QString actionsHeading = QStringLiteral("## Azioni");
const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(MeetingStore)
};

StoreError showActionNotSaved()
{
    return StoreError::shown(Texts::tr("Norvane · Azione non salvata"),
        Texts::tr("Non sono riuscito a salvare l'azione (disco pieno o cartella non scrivibile)."));
}

QString notePath(const Meeting &meeting, const QString &file)
{
    return meeting.folder + u'/' + file;
}

// A note file as text. A leading byte-order mark is remembered so that a rewrite keeps it.
struct Note {
    FileIO::ReadStatus status = FileIO::ReadStatus::missing;
    QString text;
    bool byteOrderMark = false;
    qint64 mtimeNs = 0;
};

Note readNote(const QString &path)
{
    FileIO::DataRead raw = FileIO::readData(path);
    if (!raw.ok())
        return {raw.status, {}, false, 0};
    std::optional<QString> text = FileIO::decodeUtf8(raw.data);
    if (!text)
        return {FileIO::ReadStatus::unreadable, {}, false, 0};
    return {FileIO::ReadStatus::ok, std::move(*text), raw.data.startsWith(byteOrderMark), raw.mtimeNs};
}

QByteArray noteBytes(const QString &text, bool withByteOrderMark)
{
    return withByteOrderMark ? byteOrderMark + text.toUtf8() : text.toUtf8();
}

bool writeNote(const QString &path, const QString &text, bool withByteOrderMark)
{
    return FileIO::writeData(path, noteBytes(text, withByteOrderMark)).has_value();
}

// The empty text has no lines at all; any other text one per "\n" plus one.
QStringList linesOf(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool isSpacesAndTabs(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Line breaks of every kind become spaces, so one text stays one note line.
QString oneLine(const QString &text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar breakChar : {QChar(u'\n'),
             QChar(u'\r'),
             QChar(u'\v'),
             QChar(u'\f'),
             QChar(0x0085),
             QChar(QChar::LineSeparator),
             QChar(QChar::ParagraphSeparator)})
        line.replace(breakChar, u' ');
    return line;
}

// The trimmed owner when there is one worth writing.
std::optional<QString> ownerName(const std::optional<QString> &owner)
{
    if (!owner)
        return std::nullopt;
    const QString trimmed = TextKit::trimSpacesAndTabs(oneLine(*owner));
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString ownerPrefix(const QString &owner)
{
    return QStringLiteral("**") + owner + QStringLiteral("** \u2013 ");
}

// The action text with its owner replaced (or removed).
QString withOwner(const QString &text, const std::optional<QString> &owner)
{
    const QString core = ActionLine::coreText(text);
    const std::optional<QString> name = ownerName(owner);
    return name ? ownerPrefix(*name) + core : core;
}

struct FoundLine {
    int index = 0;
    ActionLine::Todo todo;
};

// The action at `line`; with an expected text, the action line that holds that text, at
// `line` when it still stands there, else the first one of the file.
std::optional<FoundLine> findActionLine(const QStringList &lines, int line, const std::optional<QString> &expectedText)
{
    const auto actionAt = [&lines](qsizetype index) -> std::optional<ActionLine::Todo> {
        if (index < 0 || index >= lines.size())
            return std::nullopt;
        return ActionLine::parseTodo(lines[index]);
    };
    if (!expectedText) {
        if (auto todo = actionAt(line))
            return FoundLine{line, std::move(*todo)};
        return std::nullopt;
    }
    const QString expected = TextKit::nfc(*expectedText);
    const auto holds = [&expected](const std::optional<ActionLine::Todo> &todo) {
        return todo && TextKit::nfc(todo->text) == expected;
    };
    if (auto todo = actionAt(line); holds(todo))
        return FoundLine{line, std::move(*todo)};
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (auto todo = actionAt(i); holds(todo))
            return FoundLine{int(i), std::move(*todo)};
    return std::nullopt;
}

const Meeting *meetingWithID(const QList<Meeting> &meetings, const QString &id)
{
    for (const Meeting &meeting : meetings)
        if (meeting.id == id)
            return &meeting;
    return nullptr;
}

} // namespace

// One editor's change of one action line.
struct ActionBook::LineEdit {
    // The line that takes the place of the action's line; none removes the line.
    std::function<std::optional<QString>(const QString &line, const ParsedTodo &todo)> rewrite;
    // Offer the old file to the note history first.
    bool snapshot = false;
    QString failureTitle;
    QString failureBody;
    // Before the write: an error leaves the line as it is (the callback has told the user).
    std::function<std::optional<StoreError>(const QString &oldLine, int index)> before;
    // When the write failed after `before` agreed.
    std::function<void()> undo;
    // After the write and the index update, before the list is rebuilt.
    std::function<void(const QString &oldLine, int index)> written;
    // After the list is rebuilt; only when there is a reminders mirror.
    std::function<void(RemindersMirror &reminders, const ParsedTodo &todo)> mirror;
};

// ---- Editors

ActionBook::Edited ActionBook::editActionLine(const Meeting &meeting,
    const QString &file,
    int line,
    const std::optional<QString> &expectedText,
    const LineEdit &edit)
{
    finishDeletions();
    const QString path = notePath(meeting, file);
    const Note note = readNote(path);
    if (note.status != FileIO::ReadStatus::ok)
        return std::unexpected(StoreError::notFound());
    QStringList lines = note.text.split(u'\n');
    const std::optional<FoundLine> found = findActionLine(lines, line, expectedText);
    if (!found)
        return std::unexpected(StoreError::notFound());

    const QString oldLine = lines[found->index];
    const std::optional<QString> newLine = edit.rewrite(oldLine, found->todo);
    if (newLine)
        lines[found->index] = *newLine;
    else
        lines.removeAt(found->index);

    if (edit.before) {
        if (std::optional<StoreError> refused = edit.before(oldLine, found->index))
            return std::unexpected(std::move(*refused));
    }
    if (edit.snapshot)
        NoteHistory::snapshotBeforeWriting(path, meeting.id, NoteHistory::Reason::edit, false);
    if (!writeNote(path, lines.join(u'\n'), note.byteOrderMark)) {
        if (edit.undo)
            edit.undo();
        if (edit.failureTitle.isEmpty())
            return std::unexpected(showActionNotSaved());
        return std::unexpected(StoreError::shown(edit.failureTitle, edit.failureBody));
    }

    m_indexNote(meeting);
    if (edit.written)
        edit.written(oldLine, found->index);
    RowChanges changes = refresh(meeting.id);
    if (edit.mirror && m_services.reminders)
        edit.mirror(*m_services.reminders, found->todo);
    return changes;
}

std::optional<Meeting> ActionBook::meetingOf(const QString &meetingID) const
{
    if (const Meeting *meeting = meetingWithID(m_meetings, meetingID))
        return *meeting; // a copy: the rebuild after the write replaces the list
    return std::nullopt;
}

ActionBook::Edited ActionBook::toggleTodoLine(
    const Meeting &meeting, const QString &file, int line, const std::optional<QString> &expectedText)
{
    LineEdit edit;
    edit.rewrite = [](const QString &line, const ParsedTodo &) -> std::optional<QString> {
        return MarkdownText::toggledTodo(line, 0);
    };
    edit.mirror = [id = meeting.id](RemindersMirror &reminders, const ParsedTodo &todo) {
        if (todo.due)
            reminders.setCompleted(ActionLine::actionKey(id, todo.text), !todo.done);
    };
    return editActionLine(meeting, file, line, expectedText, edit);
}

ActionBook::Edited ActionBook::setDueOnLine(const Meeting &meeting,
    const QString &file,
    int line,
    const std::optional<QDateTime> &date,
    bool hasTime,
    const std::optional<QString> &expectedText)
{
    const bool timed = date && hasTime;
    LineEdit edit;
    edit.rewrite = [&date, timed](const QString &line, const ParsedTodo &todo) -> std::optional<QString> {
        return ActionLine::standardLine(ActionLine::indentation(line), todo.done, todo.text, todo.state, date, timed);
    };
    edit.mirror = [&date, timed, id = meeting.id](RemindersMirror &reminders, const ParsedTodo &todo) {
        const QString key = ActionLine::actionKey(id, todo.text);
        if (date)
            reminders.upsert(key, ActionLine::reminderTitle(todo.text), *date, timed);
        else
            reminders.remove(key);
    };
    return editActionLine(meeting, file, line, expectedText, edit);
}

ActionBook::Edited ActionBook::setOwnerOnLine(const Meeting &meeting,
    const QString &file,
    int line,
    const std::optional<QString> &owner,
    const std::optional<QString> &expectedText)
{
    LineEdit edit;
    edit.rewrite = [&owner](const QString &line, const ParsedTodo &todo) -> std::optional<QString> {
        return ActionLine::standardLine(ActionLine::indentation(line),
            todo.done,
            withOwner(todo.text, owner),
            todo.state,
            todo.due,
            todo.hasTime);
    };
    edit.snapshot = true;
    edit.failureTitle = Texts::tr("Norvane · Modifica non salvata");
    edit.failureBody
        = Texts::tr("Non sono riuscito a salvare il responsabile (disco pieno o cartella non scrivibile).");
    edit.mirror = [&owner, id = meeting.id](RemindersMirror &reminders, const ParsedTodo &todo) {
        const QString newText = withOwner(todo.text, owner);
        if (todo.due && newText != todo.text)
            reminders.rekey(ActionLine::actionKey(id, todo.text),
                ActionLine::actionKey(id, newText),
                ActionLine::reminderTitle(newText));
    };
    return editActionLine(meeting, file, line, expectedText, edit);
}

ActionBook::Edited ActionBook::toggleAction(ActionItem item)
{
    if (const std::optional<Meeting> meeting = meetingOf(item.meetingID))
        return toggleTodoLine(*meeting, item.file(), item.line, item.text);
    return std::unexpected(StoreError::notFound());
}

ActionBook::Edited ActionBook::setDueDate(ActionItem item, const std::optional<QDateTime> &date, bool hasTime)
{
    if (const std::optional<Meeting> meeting = meetingOf(item.meetingID))
        return setDueOnLine(*meeting, item.file(), item.line, date, hasTime, item.text);
    return std::unexpected(StoreError::notFound());
}

ActionBook::Edited ActionBook::setOwner(ActionItem item, const std::optional<QString> &owner)
{
    if (const std::optional<Meeting> meeting = meetingOf(item.meetingID))
        return setOwnerOnLine(*meeting, item.file(), item.line, owner, item.text);
    return std::unexpected(StoreError::notFound());
}

ActionBook::Edited ActionBook::setActionState(ActionItem item, ActionState state)
{
    const std::optional<Meeting> meeting = meetingOf(item.meetingID);
    if (!meeting)
        return std::unexpected(StoreError::notFound());
    LineEdit edit;
    edit.rewrite = [state](const QString &line, const ParsedTodo &todo) -> std::optional<QString> {
        return ActionLine::standardLine(ActionLine::indentation(line),
            todo.done,
            todo.text,
            state,
            todo.due,
            todo.hasTime);
    };
    return editActionLine(*meeting, item.file(), item.line, item.text, edit);
}

QList<ActionBook::DatedTodo> ActionBook::datedTodos(const QString &folder, const QString &meetingID)
{
    QList<DatedTodo> dated;
    QSet<QString> seen;
    for (const QString &file : {notesFile, myNotesFile}) {
        const std::optional<QString> text = FileIO::textOrNone(folder + u'/' + file);
        if (!text)
            continue;
        for (const QString &line : text->split(u'\n')) {
            const std::optional<ParsedTodo> todo = ActionLine::parseTodo(line);
            if (!todo || !todo->due)
                continue;
            const QString key = ActionLine::actionKey(meetingID, todo->text);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            dated.append({key, ActionLine::reminderTitle(todo->text), *todo->due, todo->hasTime, todo->done});
        }
    }
    return dated;
}

void ActionBook::removeReminders(const QString &folder, const QString &meetingID)
{
    if (!m_services.reminders)
        return;
    for (const DatedTodo &todo : datedTodos(folder, meetingID))
        m_services.reminders->remove(todo.key);
}

void ActionBook::restoreReminders(const QString &folder, const QString &meetingID)
{
    if (!m_services.reminders)
        return;
    for (const DatedTodo &todo : datedTodos(folder, meetingID))
        if (!todo.done)
            m_services.reminders->upsert(todo.key, todo.title, todo.due, todo.hasTime);
}

// ---- Manual actions

ActionBook::Edited ActionBook::addManualAction(const QString &text,
    const Meeting &meeting,
    const std::optional<QString> &owner,
    const std::optional<QDateTime> &due,
    bool hasTime)
{
    const QString actionText = oneLine(TextKit::trimWhitespaceAndNewlines(text));
    if (TextKit::trimWhitespaceAndNewlines(actionText).isEmpty())
        return std::unexpected(StoreError::refused());
    finishDeletions();

    const std::optional<QString> name = ownerName(owner);
    const QString todoText = (name ? ownerPrefix(*name) : QString()) + actionText;
    QString actionLine = QStringLiteral("- [ ] ") + todoText;
    if (due)
        actionLine += QStringLiteral(" \U0001F4C5 ") + ActionLine::dueText(*due, hasTime);

    const QString path = notePath(meeting, myNotesFile);
    const Note note = readNote(path);
    // Notes that exist but cannot be read are never replaced by the new section alone.
    if (note.status == FileIO::ReadStatus::unreadable)
        return std::unexpected(showActionNotSaved());
    QStringList lines = linesOf(note.text);

    const auto trimmedAt = [&lines](qsizetype i) { return TextKit::trimSpacesAndTabs(lines[i]); };
    qsizetype heading = -1;
    for (qsizetype i = 0; i < lines.size() && heading < 0; ++i)
        if (trimmedAt(i) == actionsHeading)
            heading = i;

    if (heading >= 0) {
        qsizetype end = heading + 1;
        while (end < lines.size()) {
            const QString trimmed = trimmedAt(end);
            if (trimmed.startsWith(QStringLiteral("# ")) || trimmed.startsWith(QStringLiteral("## "))
                || trimmed.startsWith(QStringLiteral("### ")))
                break;
            ++end;
        }
        qsizetype at = end;
        while (at > heading + 1 && isSpacesAndTabs(lines[at - 1]))
            --at;
        lines.insert(at, actionLine);
    } else {
        while (!lines.isEmpty() && isSpacesAndTabs(lines.last()))
            lines.removeLast();
        if (!lines.isEmpty())
            lines.append(QString());
        lines << actionsHeading << QString() << actionLine;
    }

    NoteHistory::snapshotBeforeWriting(path, meeting.id, NoteHistory::Reason::edit, false);
    if (!writeNote(path, lines.join(u'\n'), note.byteOrderMark))
        return std::unexpected(showActionNotSaved());

    m_indexNote(meeting);
    if (due && m_services.reminders) {
        // Keyed as the editors will key the line later, when they read it back.
        const std::optional<ParsedTodo> written = ActionLine::parseTodo(actionLine);
        const QString keyText = written ? written->text : todoText;
        m_services.reminders->upsert(ActionLine::actionKey(meeting.id, keyText),
            ActionLine::reminderTitle(keyText),
            *due,
            hasTime);
    }
    return refresh(meeting.id);
}

// ---- Deleted actions

QList<DeletedTodo> ActionBook::deletedTodosAtLaunch()
{
    const std::optional<QByteArray> data = Defaults::shared().data(deletedTodosKey);
    if (!data)
        return {};
    const std::optional<QJsonArray> array = Json::parseArray(*data);
    if (!array)
        return {};
    QList<DeletedTodo> todos;
    todos.reserve(array->size());
    for (const QJsonValue &value : *array) {
        std::optional<DeletedTodo> todo = DeletedTodo::fromJson(value);
        if (!todo)
            return {}; // one bad entry and the list is not trusted
        todos.append(std::move(*todo));
    }
    return todos;
}

bool ActionBook::storeDeletedTodos(const QList<DeletedTodo> &todos)
{
    QJsonArray array;
    bool encodable = true;
    for (const DeletedTodo &todo : todos) {
        encodable = encodable && todo.deletedAt.isValid();
        array.append(todo.toJson());
    }
    if (encodable)
        return Defaults::shared().set(deletedTodosKey, Json::write(array));
    Defaults::shared().remove(deletedTodosKey);
    return true;
}

void ActionBook::assignDeletedTodos(QList<DeletedTodo> todos)
{
    if (todos == m_deletedTodos)
        return;
    m_deletedTodos = std::move(todos);
    ++m_deletedRevision;
}

bool ActionBook::setDeletedTodos(QList<DeletedTodo> todos)
{
    finishDeletions();
    assignDeletedTodos(std::move(todos));
    // Stored on every assignment, also one that changes nothing.
    return storeDeletedTodos(m_deletedTodos);
}

ActionBook::Edited ActionBook::deleteAction(ActionItem item)
{
    if (const std::optional<Meeting> meeting = meetingOf(item.meetingID))
        return deleteTodoLine(*meeting, item.file(), item.line, item.text);
    return std::unexpected(StoreError::notFound());
}

ActionBook::Edited ActionBook::deleteTodoLine(
    const Meeting &meeting, const QString &file, int line, const std::optional<QString> &expectedText)
{
    finishDeletions();
    LineEdit edit;
    edit.rewrite = [](const QString &, const ParsedTodo &) -> std::optional<QString> { return std::nullopt; };
    // The record is stored before the line goes: a line deleted without it could not be restored.
    const QList<DeletedTodo> previous = m_deletedTodos;
    edit.before = [this, &meeting, &file](const QString &oldLine, int index) {
        DeletedTodo todo;
        todo.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        todo.meetingID = meeting.id;
        todo.meetingTitle = meeting.title;
        todo.file = file;
        todo.rawLine = oldLine;
        todo.originalLine = index;
        todo.deletedAt = ::Clock::shared().now().toLocalTime();
        QList<DeletedTodo> todos = m_deletedTodos;
        todos.prepend(std::move(todo));
        if (!storeDeletedTodos(todos))
            return std::optional<StoreError>(showActionNotSaved());
        (void)setDeletedTodos(std::move(todos));
        return std::optional<StoreError>();
    };
    edit.undo = [this, previous] { (void)setDeletedTodos(previous); };
    const QString meetingID = meeting.id;
    edit.mirror = [meetingID](RemindersMirror &reminders, const ParsedTodo &todo) {
        if (todo.due)
            reminders.remove(ActionLine::actionKey(meetingID, todo.text));
    };
    return editActionLine(meeting, file, line, expectedText, edit);
}

ActionBook::Edited ActionBook::restoreTodo(const DeletedTodo &entry)
{
    // A copy: the entry may be one of the list, which the restore replaces.
    const DeletedTodo todo = entry;
    finishDeletions();
    const auto withoutEntry = [this, &todo] {
        QList<DeletedTodo> todos = m_deletedTodos;
        todos.removeIf([&todo](const DeletedTodo &entry) { return entry.id == todo.id; });
        return todos;
    };
    const Meeting *found = meetingWithID(m_meetings, todo.meetingID);
    if (!found) {
        // The meeting is gone (deleted or in the trash): so is the action.
        (void)setDeletedTodos(withoutEntry());
        return std::unexpected(StoreError::notFound());
    }
    const Meeting meeting = *found;

    // A missing file is created; one that cannot be read keeps the entry and is left alone.
    const QString path = notePath(meeting, todo.file);
    const Note note = readNote(path);
    if (note.status == FileIO::ReadStatus::unreadable) {
        return std::unexpected(showActionNotSaved());
    }
    QStringList lines = linesOf(note.text);
    lines.insert(std::clamp<qsizetype>(todo.originalLine, 0, lines.size()), todo.rawLine);
    if (!writeNote(path, lines.join(u'\n'), note.byteOrderMark)) {
        return std::unexpected(showActionNotSaved());
    }

    (void)setDeletedTodos(withoutEntry());
    m_indexNote(meeting);
    RowChanges changes = refresh(meeting.id);
    const std::optional<ParsedTodo> parsed = ActionLine::parseTodo(todo.rawLine);
    if (parsed && parsed->due && m_services.reminders)
        m_services.reminders->upsert(ActionLine::actionKey(meeting.id, parsed->text),
            ActionLine::reminderTitle(parsed->text),
            *parsed->due,
            parsed->hasTime);
    return changes;
}

StoreResult ActionBook::purgeTodo(const DeletedTodo &entry)
{
    const DeletedTodo todo = entry;
    finishDeletions();
    QList<DeletedTodo> todos = m_deletedTodos;
    todos.removeIf([&todo](const DeletedTodo &entry) { return entry.id == todo.id; });
    if (!setDeletedTodos(std::move(todos)))
        return std::unexpected(StoreError::notSaved());
    return {};
}

// ---- Many actions deleted at once

struct ActionBook::DeletionJob {
    struct Line {
        int line = 0;
        QString text;
    };
    // One note file and the actions to take out of it, the last line first: no deletion moves a
    // line still to go, and each line's index is the one it had.
    struct Note {
        qsizetype meeting = 0; // in `meetings`
        QString file;
        QList<Line> lines;
    };
    QList<Note> notes; // in the list's order
    QList<DeletedTodo> before; // the deleted actions as they stand
    QDateTime at;
    IndexNote indexNote; // called on the deletion's thread
    // The list and the meetings as they stand, shared: the notes written, the copy of the list
    // is brought up to date there, and taken back when the one here has not moved on meanwhile.
    std::optional<Cache> cache;
    QList<Meeting> meetings;
    quint64 cacheRevision = 0;
};

struct ActionBook::DeletionResult {
    // The deleted actions as stored now: those just deleted in the list's order, then the others.
    QList<DeletedTodo> stored;
    QSet<QString> meetings; // whose notes were written
    QStringList reminders; // the keys of the dated actions deleted
    int failed = 0;
    // The job's list, brought up to date with the notes written, and what changed in it.
    std::optional<Cache> cache;
    RowChanges changes;
    QList<Meeting> library;
    quint64 cacheRevision = 0;
};

struct ActionBook::DeletionSlot {
    QMutex mutex;
    std::optional<DeletionResult> result;
};

ActionBook::DeletionResult ActionBook::runDeletion(const DeletionJob &job)
{
    struct Edit {
        const DeletionJob::Note *note = nullptr;
        QList<DeletedTodo> todos; // in line order
        QStringList reminders;
    };
    QList<Edit> edits;
    QList<FileIO::Write> writes;
    for (const DeletionJob::Note &note : job.notes) {
        const Meeting &meeting = job.meetings.at(note.meeting);
        const QString path = notePath(meeting, note.file);
        const Note read = readNote(path);
        if (read.status != FileIO::ReadStatus::ok)
            continue; // gone or unreadable: left alone
        QStringList lines = read.text.split(u'\n');
        Edit edit{&note, {}, {}};
        for (const DeletionJob::Line &line : note.lines) {
            const std::optional<FoundLine> found = findActionLine(lines, line.line, line.text);
            if (!found)
                continue;
            DeletedTodo todo;
            todo.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            todo.meetingID = meeting.id;
            todo.meetingTitle = meeting.title;
            todo.file = note.file;
            todo.rawLine = lines.takeAt(found->index);
            todo.originalLine = found->index;
            todo.deletedAt = job.at;
            edit.todos.prepend(std::move(todo));
            if (found->todo.due)
                edit.reminders.append(ActionLine::actionKey(meeting.id, found->todo.text));
        }
        if (edit.todos.isEmpty())
            continue;
        writes.append({path, noteBytes(lines.join(u'\n'), read.byteOrderMark), read.mtimeNs});
        edits.append(std::move(edit));
    }
    DeletionResult result;
    result.stored = job.before;
    QList<DeletedTodo> added;
    for (const Edit &edit : std::as_const(edits))
        added.append(edit.todos);
    if (added.isEmpty())
        return result;
    // The record is stored before the lines go: a line deleted without it could not be restored.
    if (!storeDeletedTodos(added + job.before)) {
        // The defaults keep in memory what they could not write: the list as it was, again.
        (void)storeDeletedTodos(job.before);
        result.failed = int(added.size());
        return result;
    }
    const QList<std::expected<void, QString>> written = FileIO::writeTogether(writes);
    QList<DeletedTodo> kept;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const Edit &edit = edits.at(i);
        if (!written.at(i)) {
            Log::line(Log::Area::norvane,
                QStringLiteral("azioni non eliminate da %1: %2").arg(writes.at(i).path, written.at(i).error()));
            result.failed += int(edit.todos.size());
            continue;
        }
        kept.append(edit.todos);
        const Meeting &meeting = job.meetings.at(edit.note->meeting);
        result.meetings.insert(meeting.id);
        result.reminders.append(edit.reminders);
        job.indexNote(meeting);
    }
    result.stored = kept + job.before;
    // The lines that stayed in their notes leave the list again.
    if (result.failed > 0 && !storeDeletedTodos(result.stored))
        Log::line(Log::Area::norvane,
            QStringLiteral("azioni eliminate non salvate di nuovo dopo una scrittura fallita"));
    // The rows of the notes written, read here too: the owner only takes the list in.
    result.cache = job.cache;
    result.changes = result.cache->rebuild(job.meetings, &ActionBook::noteStamps, &result.meetings);
    result.library = job.meetings;
    result.cacheRevision = job.cacheRevision;
    return result;
}

void ActionBook::deleteActions(const QList<ActionItem> &items, QObject *context, DeletionDone done)
{
    m_deletion.context = context;
    m_deletion.done = std::move(done);
    if (m_deletion.running) {
        m_deletion.waiting.append(items);
        return;
    }
    startDeletion(items);
}

void ActionBook::startDeletion(const QList<ActionItem> &items)
{
    DeletionJob job;
    job.meetings = m_meetings;
    // Each action's meeting where the list lays it out, which is its place among the meetings
    // when the list is up to date with them; looked for among them otherwise.
    QHash<QString, qsizetype> lookedFor;
    const auto placeOf = [&](const QString &meetingID) -> qsizetype {
        const qsizetype at = m_cache.placeOf(meetingID);
        if (at >= 0 && at < m_meetings.size() && m_meetings.at(at).id == meetingID)
            return at;
        if (lookedFor.isEmpty())
            for (qsizetype i = m_meetings.size() - 1; i >= 0; --i)
                lookedFor.insert(m_meetings.at(i).id, i);
        return lookedFor.value(meetingID, -1);
    };
    // The actions grouped by note, each note's lines from the last up, the notes in the list's
    // order: the deleted actions keep the order the list gave them.
    QHash<std::pair<qsizetype, bool>, qsizetype> noteAt; // (meeting, personal notes) -> note
    noteAt.reserve(items.size());
    job.notes.reserve(items.size());
    for (const ActionItem &item : items) {
        const qsizetype meeting = placeOf(item.meetingID);
        if (meeting < 0)
            continue; // gone from the library: left alone
        const std::pair key(meeting, item.note == ActionFile::myNotes);
        auto at = noteAt.constFind(key);
        if (at == noteAt.cend()) {
            at = noteAt.insert(key, job.notes.size());
            job.notes.append({meeting, item.file(), {}});
        }
        job.notes[*at].lines.append({item.line, item.text});
    }
    for (DeletionJob::Note &note : job.notes)
        std::sort(note.lines.begin(), note.lines.end(), [](const auto &a, const auto &b) { return a.line > b.line; });
    std::sort(job.notes.begin(), job.notes.end(), [](const DeletionJob::Note &a, const DeletionJob::Note &b) {
        return std::pair(a.meeting, a.file == myNotesFile) < std::pair(b.meeting, b.file == myNotesFile);
    });
    job.before = m_deletedTodos;
    job.at = ::Clock::shared().now().toLocalTime();
    job.indexNote = m_indexNote;
    job.cache = m_cache;
    job.cacheRevision = m_cacheRevision;

    m_deletion.running = true;
    auto slot = std::make_shared<DeletionSlot>();
    m_deletion.slot = slot;
    m_writer.async([this, job = std::move(job), slot, context = m_deletion.context] {
        DeletionResult result = runDeletion(job);
        {
            const QMutexLocker lock(&slot->mutex);
            slot->result = std::move(result);
        }
        // Taken in on the owner's thread; finishDeletions() may have taken it first. The owner
        // outlives this thread, which it ends before it goes.
        QMetaObject::invokeMethod(
            context,
            [this] { takeDeletion(); },
            Qt::QueuedConnection);
    });
}

void ActionBook::takeDeletion()
{
    if (!m_deletion.running || !m_deletion.slot)
        return;
    std::optional<DeletionResult> result;
    {
        const QMutexLocker lock(&m_deletion.slot->mutex);
        result = std::exchange(m_deletion.slot->result, std::nullopt);
    }
    if (!result)
        return;
    m_deletion.running = false;
    m_deletion.slot.reset();
    assignDeletedTodos(std::move(result->stored));
    Deleted deleted;
    if (result->cache && result->cacheRevision == m_cacheRevision && result->library.size() == m_meetings.size()
        && result->library.constData() == m_meetings.constData()) {
        swapCache(*result->cache);
        deleted.changes = std::move(result->changes);
        // The list held until now is freed on the deletions' thread: a large one takes a while.
        m_writer.async([old = std::move(result->cache)] {});
    } else {
        deleted.changes = rebuild(&ActionBook::noteStamps, &result->meetings);
    }
    deleted.meetings = std::move(result->meetings);
    deleted.failed = result->failed;
    if (m_services.reminders)
        for (const QString &key : std::as_const(result->reminders))
            m_services.reminders->remove(key);
    if (deleted.failed > 0)
        (void)StoreError::shown(Texts::tr("Norvane · Azioni non eliminate"),
            Texts::tr("%n azioni sono rimaste nelle loro note: non sono riuscito a scriverle (disco pieno o cartella "
                      "non scrivibile) o sono cambiate nel frattempo. Riprova.",
                nullptr,
                deleted.failed));
    const DeletionDone done = m_deletion.done;
    if (done)
        done(deleted);
    if (!m_deletion.running && !m_deletion.waiting.isEmpty())
        startDeletion(std::exchange(m_deletion.waiting, {}));
}

void ActionBook::finishDeletions()
{
    while (m_deletion.running) {
        m_writer.waitForIdle();
        takeDeletion();
    }
}
