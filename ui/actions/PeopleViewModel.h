#pragma once

#include "Core/store/MeetingStore.h"
#include "Core/store/PageNotesLook.h"
#include "ui/actions/MeetingRuns.h"
#include "ui/actions/PeopleCards.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

class PeopleViewModel;

// The open actions of one open card, for a lazy list: positions in the store's list.
class PersonActionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The people page's view model makes it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ActionRole = Qt::UserRole + 1 };

    PersonActionsModel(MeetingStore *store, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_positions.size()); }

    // The rows become these positions; only the rows that differ are announced.
    void setPositions(const std::vector<qint32> &positions);
    // Every row's action may read differently.
    void refresh();

Q_SIGNALS:
    void countChanged();

private:
    QPointer<MeetingStore> m_store;
    std::vector<qint32> m_positions;
};

// The cards of the people page: the people that pass the search, in the page's order.
class PeopleListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The people page's view model makes it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        AliasesRole,
        OpenCountRole,
        PendingTextRole,
        SeenTextRole,
        ExpandedRole,
        ActionsRole,
        DecisionsRole,
        MoreDecisionsRole,
        MeetingsRole,
        MoreMeetingsRole,
    };
    Q_ENUM(Role)

    explicit PeopleListModel(PeopleViewModel &page);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<PeopleCards::Card> &rows() const { return m_rows; }
    // The cards that went are removed, the new ones inserted and the changed ones announced, so
    // that the page keeps its place; cards in another order are made again (a reset).
    void apply(QList<PeopleCards::Card> rows);
    void expandedChanged(const QString &name);
    // After rows came or went in the store's list: every position held becomes `to[at]`, and
    // the actions that went (-1) leave. With no map, the open cards list nothing for now.
    void remap(const std::vector<qint32> &to);
    // The actions of the open cards may read differently.
    void refreshActions();

Q_SIGNALS:
    void countChanged();

private:
    // The in-place form of apply(); false, and nothing changed, when the order differs.
    bool applyByNames(QList<PeopleCards::Card> &rows);
    // The roles that read differently between two forms of one card: a card whose actions
    // moved keeps its decisions' and meetings' rows, and the pointer or focus on them.
    static QList<int> changedRoles(const PeopleCards::Card &was, const PeopleCards::Card &now);
    // The list of an open card's actions, made when the card opens.
    PersonActionsModel *actionsOf(const PeopleCards::Card &card) const;

    PeopleViewModel &m_page;
    QList<PeopleCards::Card> m_rows;
    mutable QHash<QString, PersonActionsModel *> m_actions;
};

// The people page: one card per action owner, the search over their names, which cards are
// open, and the refreshes that keep the cards in their places. The cards are made on a worker
// thread from the store's lists, again after every change the store announces; a result made
// from lists the store has changed since is dropped for the next one.
class PeopleViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PeopleListModel *cards READ cards CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool showClear READ showClear NOTIFY queryChanged)
    Q_PROPERTY(bool hasOwners READ hasOwners NOTIFY rowsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY rowsChanged)
    Q_PROPERTY(QStringList expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(QString unmergeFailedAlias READ unmergeFailedAlias NOTIFY unmergeFailedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The first cards have been made (and shown).
    Q_PROPERTY(bool loaded READ loaded NOTIFY rowsChanged)

public:
    explicit PeopleViewModel(QObject *parent = nullptr);
    explicit PeopleViewModel(MeetingStore *store, QObject *parent = nullptr);

    // "vista 3 giorni fa": ICU's relative text of the date from `now`.
    [[nodiscard]] static QString seen(const QDateTime &date, const QDateTime &now);
    // The cards whose canonical name holds the trimmed, folded query.
    [[nodiscard]] static QList<PeopleCards::Card> filtered(const QList<PeopleCards::Card> &rows, const QString &query);

    MeetingStore *store() const { return m_store; }
    PeopleListModel *cards() { return &m_cards; }
    const QList<PeopleCards::Card> &rows() const { return m_rows; }

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool showClear() const { return !m_query.isEmpty(); }
    bool hasOwners() const { return !m_rows.isEmpty(); }
    QString emptyText() const;
    QStringList expanded() const;
    bool isExpanded(const QString &name) const { return m_expanded.contains(name); }
    QString unmergeFailedAlias() const { return m_unmergeFailedAlias; }
    // While cards are being made.
    bool busy() const { return m_running || m_pending; }
    bool loaded() const { return m_loaded; }

    // The page came on screen: the cards are made and sort afresh.
    Q_INVOKABLE void appear();
    // While the page is made: the look at the notes starts, where it runs off the main thread.
    Q_INVOKABLE void lookAhead();
    // After the page's first frame with its cards: the store rereads actions and decisions; what changed
    // reaches the cards where they stand.
    Q_INVOKABLE void reloadNotes();
    Q_INVOKABLE void toggle(const QString &name);
    Q_INVOKABLE void openMeeting(const QString &meetingID);
    // The alias chip's button; on a write the store refused, the chip stays with the caption.
    Q_INVOKABLE bool unmerge(const QString &alias);
    // The cards again, the cards shown keeping their places.
    void refresh();

Q_SIGNALS:
    void queryChanged();
    void rowsChanged();
    void expandedChanged();
    void unmergeFailedChanged();
    void busyChanged();
    void openMeetingRequested(const QString &meetingID);

private:
    void onActionRows(const RowChanges &changes);
    // The rows that changed in place read afresh into the cards shown, when nothing else of the
    // cards can have changed; false when they must be made anew.
    bool patch(const QStringList &changed);
    // A new making of the cards; one at a time, the last asked for wins.
    void schedule();
    void run();
    void show(QList<PeopleCards::Card> rows);

    QPointer<MeetingStore> m_store;
    PageNotesLook m_look{true, true};
    PeopleListModel m_cards{*this};
    QList<PeopleCards::Card> m_rows;
    QString m_query;
    QSet<QString> m_expanded;
    QString m_unmergeFailedAlias;
    // The positions of the cards' actions follow the store's list between two makings.
    MeetingRuns<ActionItem> m_runs;
    // The owners of each action of the list the cards were made from, while positions hold.
    PeopleCards::OwnerLists m_owners;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_pending = false;
    bool m_sortAfresh = true;
    bool m_loaded = false;
};
