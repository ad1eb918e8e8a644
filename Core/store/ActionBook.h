#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/ActionLine.h"
#include "Core/store/DeletedTodo.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingItemCache.h"
#include "Core/store/RowChanges.h"
#include "Core/store/StoreError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <limits>
#include <optional>

struct StoreServices;

// The actions of the notes: the list (every action line, newest meeting first, "notes.md"
// before "mynotes.md", a meeting's repeats left out), the editors of one action line, manual
// actions, the deleted actions and their restore, the reminders of a folder's dated actions and
// the done marks carried into regenerated notes. The list is kept per meeting, so that an edit
// of one note parses that note alone. It reads the meetings and services of the store that owns
// it, and tells nobody: the store publishes what an edit returns. Main thread only.
class ActionBook
{
public:
    using Cache = MeetingItemCache<ActionItem>;
    using StampsOf = Cache::StampsOf;
    using ParsedTodo = ActionLine::Todo;
    // The rows an edit changed, or why nothing was written.
    using Edited = std::expected<RowChanges, StoreError>;
    // Hands a meeting whose notes were just written to the full-text index.
    using IndexNote = std::function<void(const Meeting &)>;
    // Resolves a written owner to the person it stands for.
    using CanonicalName = std::function<QString(const QString &)>;

    // A dated action of a meeting folder, with the key its reminder is mirrored under.
    struct DatedTodo {
        QString key;
        QString title;
        QDateTime due;
        bool hasTime = false;
        bool done = false;

        friend bool operator==(const DatedTodo &, const DatedTodo &) = default;
    };

    // `meetings` and `services` belong to the owner and outlive the book.
    ActionBook(const QList<Meeting> &meetings, const StoreServices &services, IndexNote indexNote);

    // ---- The list

    // Up to date with the meetings; `stampsOf` says what their notes look like now. With
    // `changed`, the notes of no other meeting changed since the last rebuild.
    RowChanges rebuild(const StampsOf &stampsOf, const QSet<QString> *changed = nullptr);
    // The same, stat-ing every note.
    RowChanges rebuild();
    // After one meeting left the meetings, or joined them; no other note changed.
    RowChanges meetingRemoved(const QString &meetingID);
    RowChanges meetingAdded(const QString &meetingID);
    // After the project of these meetings changed in place, and nothing else of them.
    RowChanges respell(const QHash<QString, QString> &projects) { return m_cache.respell(projects); }
    // After the fields of one meeting changed (title, date, project); no note of another did.
    RowChanges meetingChanged(const QString &meetingID);
    // The same when only its "meta.json" changed: its rows take the new fields, no note is read.
    RowChanges meetingFieldsChanged(const QString &meetingID);
    // Lets go of its copy of the meeting list until meetingChanged() takes the new one.
    void releaseMeetings() { m_cache.releaseMeetings(); }
    const QList<ActionItem> &items() const { return m_cache.items(); }
    // Where one meeting's rows stand in items(): the first and how many.
    std::pair<qsizetype, qsizetype> rangeOf(const QString &meetingID) { return m_cache.rangeOf(meetingID); }
    // The list as kept per meeting: a copy is rebuilt on a worker thread, then taken back.
    const Cache &cache() const { return m_cache; }
    // The list held until now comes back in `cache`.
    void swapCache(Cache &cache) { std::swap(m_cache, cache); }
    // Every distinct owner under its canonical name, sorted.
    QStringList owners(const CanonicalName &canonical) const;
    // Open actions due before tomorrow, earliest first; with `most`, only the first so many are
    // copied, and `count` (when given) gets how many there are in all.
    QList<ActionItem> todayActions(qsizetype most = std::numeric_limits<qsizetype>::max(),
        qsizetype *count = nullptr) const;
    // The count of todayActions() as of the last recount.
    int badgeCount() const { return m_badgeCount; }
    // The open actions as of the last recount.
    int openCount() const { return m_openCount; }
    // Moves on at every recount that may have changed the owners the actions name (a full
    // one always), so that a count of owners is made again only then.
    quint64 ownersRevision() const { return m_ownersRevision; }
    void recountBadge();
    // The same only when the day changed since the last count: every change of the list
    // recounts what it changed.
    void recountBadgeIfNewDay();
    // One meeting's part of the counts.
    struct Share {
        int today = 0;
        int open = 0;
        // A sum of the hashes of every owner its actions name: an edit that leaves it as it was
        // left the owners as they were.
        size_t owners = 0;

        [[nodiscard]] bool isEmpty() const { return today == 0 && open == 0 && owners == 0; }
    };
    // A count made elsewhere (on a worker thread, from a copy of the list), taken as it is.
    struct Badge {
        int count = 0;
        int open = 0;
        qint64 limit = 0; // the start of tomorrow, in milliseconds since 1970
        QHash<QString, Share> byMeeting;
    };
    static Badge countBadge(const QList<ActionItem> &items);
    void adoptBadge(Badge badge);
    // After an edit of these meetings' notes alone: only their rows are counted again, unless
    // the day changed since the last full count.
    void recountBadge(const QSet<QString> &meetingIDs);

    // The actions of one meeting's notes, as they stand on disk.
    static QList<ActionItem> parse(const Meeting &meeting);
    // An item parsed on the thread pool made the list's own (see MeetingItemCache::Keep).
    static void keep(ActionItem &item, const Meeting &meeting);
    // Stats both note files of a meeting.
    static MeetingFolder::NoteStamps noteStamps(const Meeting &meeting);

    // ---- Editors of one line; the other bytes of the file stay as they are

    // With an expected text, the line must still hold that action, or it is looked for again.
    [[nodiscard]] Edited toggleTodoLine(const Meeting &meeting,
        const QString &file,
        int line,
        const std::optional<QString> &expectedText = std::nullopt);
    [[nodiscard]] Edited setDueOnLine(const Meeting &meeting,
        const QString &file,
        int line,
        const std::optional<QDateTime> &date,
        bool hasTime,
        const std::optional<QString> &expectedText = std::nullopt);
    [[nodiscard]] Edited setOwnerOnLine(const Meeting &meeting,
        const QString &file,
        int line,
        const std::optional<QString> &owner,
        const std::optional<QString> &expectedText = std::nullopt);
    [[nodiscard]] Edited deleteTodoLine(const Meeting &meeting,
        const QString &file,
        int line,
        const std::optional<QString> &expectedText = std::nullopt);
    // The same through an item of the list: notFound when its meeting is gone.
    [[nodiscard]] Edited toggleAction(const ActionItem &item);
    [[nodiscard]] Edited setDueDate(const ActionItem &item, const std::optional<QDateTime> &date, bool hasTime);
    [[nodiscard]] Edited setOwner(const ActionItem &item, const std::optional<QString> &owner);
    [[nodiscard]] Edited deleteAction(const ActionItem &item);
    [[nodiscard]] Edited setActionState(const ActionItem &item, ActionState state);

    // An open action under "## Azioni" of "mynotes.md"; refused when the text is empty.
    [[nodiscard]] Edited addManualAction(const QString &text,
        const Meeting &meeting,
        const std::optional<QString> &owner,
        const std::optional<QDateTime> &due,
        bool hasTime);

    // ---- Deleted actions, newest first, kept in the user defaults

    const QList<DeletedTodo> &deletedTodos() const { return m_deletedTodos; }
    // Counts every change of the list, so the owner can tell whether an edit changed it.
    quint64 deletedTodosRevision() const { return m_deletedRevision; }
    // Stored on every assignment, also one that changes nothing; false when that failed.
    bool setDeletedTodos(QList<DeletedTodo> todos);
    // notFound when the meeting is gone, and the entry with it.
    [[nodiscard]] Edited restoreTodo(const DeletedTodo &todo);
    [[nodiscard]] StoreResult purgeTodo(const DeletedTodo &todo);

    // ---- Reminders of a folder's dated actions, around trash and restore

    static QList<DatedTodo> datedTodos(const QString &folder, const QString &meetingID);
    void removeReminders(const QString &folder, const QString &meetingID);
    void restoreReminders(const QString &folder, const QString &meetingID);

    // ---- Done marks

    // Plain bullets of the "Azioni" sections become open to-do lines.
    static QString normalizeActionCheckboxes(const QString &text);
    // The new note with the done marks of the previous note file: each done action ticks its
    // best match, the unmatched ones are carried into the "Azioni" section.
    static QString mergeDoneState(const QString &newText, const QString &oldFile);

private:
    struct LineEdit;
    [[nodiscard]] Edited editActionLine(const Meeting &meeting,
        const QString &file,
        int line,
        const std::optional<QString> &expectedText,
        const LineEdit &edit);
    // After an edit of the notes of this meeting alone.
    RowChanges refresh(const QString &meetingID);
    std::optional<Meeting> meetingOf(const QString &meetingID) const;
    // Sets the list in memory only.
    void assignDeletedTodos(QList<DeletedTodo> todos);
    static QList<DeletedTodo> deletedTodosAtLaunch();
    [[nodiscard]] static bool storeDeletedTodos(const QList<DeletedTodo> &todos);

    const QList<Meeting> &m_meetings;
    const StoreServices &m_services;
    IndexNote m_indexNote;
    MeetingItemCache<ActionItem> m_cache;
    QList<DeletedTodo> m_deletedTodos;
    quint64 m_deletedRevision = 0;
    int m_badgeCount = 0;
    int m_openCount = 0;
    quint64 m_ownersRevision = 0;
    qint64 m_badgeLimit = 0; // the start of tomorrow the count was made for, in ms since 1970
    QHash<QString, Share> m_badgeByMeeting; // the meetings that count, with their share
};
