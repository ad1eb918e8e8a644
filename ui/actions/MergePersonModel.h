#pragma once

#include "Core/store/MeetingStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The merge control of a person card: the other owners that could be this person written
// another way, the search over them, their open actions, and the merge. The search text stays
// across merges and closings while the card is open.
class MergePersonModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString person READ person WRITE setPerson NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool hasOthers READ hasOthers NOTIFY changed)
    // {name, initials, count, countText} per candidate that matches the query.
    Q_PROPERTY(QVariantList results READ resultRows NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    explicit MergePersonModel(QObject *parent = nullptr);
    explicit MergePersonModel(MeetingStore *store, QObject *parent = nullptr);

    QString person() const { return m_person; }
    void setPerson(const QString &person);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString hovered() const { return m_hovered; }
    void setHovered(const QString &name);
    // Leaving a row clears the hovered name only when it is still that row's.
    Q_INVOKABLE void leave(const QString &name);

    // The owners but the card's own name (compared as written), in the store's order.
    QStringList others() const;
    bool hasOthers() const { return !others().isEmpty(); }
    QStringList results() const;
    QVariantList resultRows() const;
    // Open actions owned by the name or one of its variants, each counted once.
    int openActions(const QString &name) const;
    QString title() const;
    QString failure() const { return m_failure; }

    // Makes the name a variant of the card's person and closes the panel; when the store could
    // not save it, or refused it with a reason, the panel stays open with the caption.
    Q_INVOKABLE bool merge(const QString &name);

Q_SIGNALS:
    void changed();
    void openChanged();
    void hoveredChanged();
    void failureChanged();

private:
    void setFailure(const QString &failure);

    QPointer<MeetingStore> m_store;
    QString m_person;
    bool m_open = false;
    QString m_query;
    QString m_hovered;
    QString m_failure;
};
