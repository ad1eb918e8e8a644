#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QStringList>

// Which rows of a published list a change touched, by id, so that a list model can insert,
// update and remove rows instead of resetting. Positions are those of the new list. When the
// rows that stayed are no longer in their old order, `reordered` is set: a model resets then.
struct RowChanges {
    QStringList added;
    QStringList changed;
    QStringList removed;
    bool reordered = false;

    bool isEmpty() const { return added.isEmpty() && changed.isEmpty() && removed.isEmpty() && !reordered; }

    // The changes from one list (or span of a list) to another; ids are unique within each.
    template <typename Before, typename After, typename IdOf>
    static RowChanges between(const Before &before, const After &after, IdOf idOf)
    {
        RowChanges changes;
        QHash<QString, qsizetype> old;
        old.reserve(qsizetype(before.size()));
        for (qsizetype i = 0; i < qsizetype(before.size()); ++i)
            old.insert(idOf(before[i]), i);
        QSet<QString> seen;
        seen.reserve(qsizetype(after.size()));
        qsizetype lastKept = -1;
        for (const auto &item : after) {
            const QString id = idOf(item);
            seen.insert(id);
            const auto found = old.constFind(id);
            if (found == old.cend()) {
                changes.added.append(id);
                continue;
            }
            if (*found < lastKept)
                changes.reordered = true;
            lastKept = *found;
            if (!(before[*found] == item))
                changes.changed.append(id);
        }
        for (const auto &item : before) {
            const QString id = idOf(item);
            if (!seen.contains(id))
                changes.removed.append(id);
        }
        return changes;
    }

    void append(const RowChanges &other)
    {
        added += other.added;
        changed += other.changed;
        removed += other.removed;
        reordered = reordered || other.reordered;
    }

    friend bool operator==(const RowChanges &, const RowChanges &) = default;
};

Q_DECLARE_METATYPE(RowChanges)
