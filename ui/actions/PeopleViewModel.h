#pragma once

#include "Core/store/MeetingStore.h"
#include "Core/store/PeopleDigest.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PeopleViewModel;

// The cards of the people page: the summaries that pass the search, in the page's order.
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
    const QList<PersonSummary> &rows() const { return m_rows; }
    // Same names in the same order: the changed cards are announced; otherwise a reset.
    void apply(QList<PersonSummary> rows);
    void expandedChanged(const QString &name);

Q_SIGNALS:
    void countChanged();

private:
    PeopleViewModel &m_page;
    QList<PersonSummary> m_rows;
};

// The people page: the summaries of every action owner, the search over their names, which
// cards are open, and the refreshes that keep the cards in their places.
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

public:
    explicit PeopleViewModel(QObject *parent = nullptr);
    explicit PeopleViewModel(MeetingStore *store, QObject *parent = nullptr);

    // "vista 3 giorni fa": ICU's relative text of the date from `now`.
    [[nodiscard]] static QString seen(const QDateTime &date, const QDateTime &now);
    // The summaries whose canonical name holds the trimmed, folded query.
    [[nodiscard]] static QList<PersonSummary> filtered(const QList<PersonSummary> &rows, const QString &query);

    MeetingStore *store() const { return m_store; }
    PeopleListModel *cards() { return &m_cards; }
    const QList<PersonSummary> &rows() const { return m_rows; }

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool showClear() const { return !m_query.isEmpty(); }
    bool hasOwners() const;
    QString emptyText() const;
    QStringList expanded() const;
    bool isExpanded(const QString &name) const { return m_expanded.contains(name); }
    QString unmergeFailedAlias() const { return m_unmergeFailedAlias; }

    // The page came on screen: the cards sort afresh from what the store holds.
    Q_INVOKABLE void appear();
    // After the page's first frame: the store rereads actions and decisions; what changed is
    // patched into the cards where they stand.
    Q_INVOKABLE void reloadNotes();
    Q_INVOKABLE void toggle(const QString &name);
    Q_INVOKABLE void openMeeting(const QString &meetingID);
    // The alias chip's button; on a write the store refused, the chip stays with the caption.
    Q_INVOKABLE bool unmerge(const QString &alias);
    // The summaries again, the cards shown keeping their places.
    void refresh();

Q_SIGNALS:
    void queryChanged();
    void rowsChanged();
    void expandedChanged();
    void unmergeFailedChanged();
    void openMeetingRequested(const QString &meetingID);

private:
    void show(QList<PersonSummary> rows);

    QPointer<MeetingStore> m_store;
    PeopleListModel m_cards{*this};
    QList<PersonSummary> m_rows;
    QString m_query;
    QSet<QString> m_expanded;
    QString m_unmergeFailedAlias;
};
