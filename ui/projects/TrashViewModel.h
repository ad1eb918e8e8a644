#pragma once

#include "Core/store/DeletedTodo.h"
#include "Core/store/Meeting.h"
#include "Core/store/RowChanges.h"
#include "ui/actions/KeyedListModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MeetingStore;

// One line of the trash page's list as it is kept: its texts are made when a delegate asks.
struct TrashLine {
    QString kind; // "header", "note" or "todo"
    QString key;
    qsizetype index = -1; // into the notes or the actions
    QString source; // what the texts are made from: a note's title, a deleted action's line

    friend bool operator==(const TrashLine &, const TrashLine &) = default;
};

// The trash page: the trashed notes (newest first by their own date) and the deleted actions
// (the store's order) as one list with its section headers, the pending confirmations, and
// the restores and deletions, all through the store. Made again when meetings come into the
// library or leave it, when the deleted actions change, and after every change made here (the
// `refresh` counter); applied by keys, so that only the rows that changed move. A big trash is
// read on a worker, the rows shown kept until it has been.
class TrashViewModel : public KeyedListModel<TrashLine>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int refresh READ refresh NOTIFY refreshChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY contentChanged)
    Q_PROPERTY(bool showEmptyConfirm READ showEmptyConfirm WRITE setShowEmptyConfirm NOTIFY confirmChanged)
    Q_PROPERTY(bool hasNoteToPurge READ hasNoteToPurge NOTIFY confirmChanged)
    Q_PROPERTY(bool hasTodoToPurge READ hasTodoToPurge NOTIFY confirmChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, KeyRole, TitleRole, SubtitleRole };
    Q_ENUM(Role)

    struct Row {
        QString kind; // "header", "note" or "todo"
        QString key;
        QString title;
        QString subtitle;
        qsizetype index = -1; // into the notes or the actions

        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit TrashViewModel(QObject *parent = nullptr);
    explicit TrashViewModel(MeetingStore &store, QObject *parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int refresh() const { return m_refresh; }
    [[nodiscard]] bool empty() const { return m_notes.isEmpty() && m_todos.isEmpty(); }
    // The trash has been read once (a big one is read on a worker as the page opens).
    [[nodiscard]] bool loaded() const { return m_loaded; }
    // A worker reads the trash; the rows shown are of the last reading.
    [[nodiscard]] bool busy() const { return m_pending; }
    // From how many trashed meetings the trash is read on a worker; the old value.
    static qsizetype setOffThreadFromForTests(qsizetype meetings);
    // The rows as the delegates read them (for tests).
    [[nodiscard]] QList<Row> rows() const;
    [[nodiscard]] const QList<Meeting> &notes() const { return m_notes; }
    [[nodiscard]] const QList<DeletedTodo> &todos() const { return m_todos; }

    [[nodiscard]] bool showEmptyConfirm() const { return m_showEmptyConfirm; }
    void setShowEmptyConfirm(bool show);
    [[nodiscard]] bool hasNoteToPurge() const { return m_noteToPurge.has_value(); }
    [[nodiscard]] bool hasTodoToPurge() const { return m_todoToPurge.has_value(); }

    // "Ripristina" of a row.
    Q_INVOKABLE void restore(int row);
    // "Elimina per sempre" of a row: only asks.
    Q_INVOKABLE void askPurge(int row);
    // The confirmations' destructive buttons.
    Q_INVOKABLE void purgeNote();
    Q_INVOKABLE void purgeTodo();
    Q_INVOKABLE void emptyTrash();
    // An alert closed, by either button.
    Q_INVOKABLE void closeNoteConfirm();
    Q_INVOKABLE void closeTodoConfirm();

    // The text shown for a deleted action: the parsed text without its bold owner prefix (the
    // owner goes under it, with the meeting) and its time labels, as plain text; the raw line
    // when nothing is left.
    [[nodiscard]] static QString actionText(const QString &rawLine);
    // The owners of the bold prefix, as written ("Anna, Marco"); empty without one.
    [[nodiscard]] static QString actionOwner(const QString &rawLine);

Q_SIGNALS:
    void refreshChanged();
    void contentChanged();
    void confirmChanged();

private:
    void rebuild();
    // The rows of the notes and actions held.
    void layout();
    void onMeetingRows(const RowChanges &changes);
    void raiseRefresh();

    MeetingStore &m_store;
    int m_refresh = 0;
    QList<Meeting> m_notes;
    QList<DeletedTodo> m_todos;
    bool m_showEmptyConfirm = false;
    std::optional<Meeting> m_noteToPurge;
    std::optional<DeletedTodo> m_todoToPurge;
    quint64 m_asked = 0;
    bool m_pending = false;
    bool m_loaded = false;
};
