#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>

// A list model whose rows carry a key (`Row::key`). A new list is applied by keys, the whole
// list or one range of it: rows that go are removed, new ones inserted, changed ones announced,
// moved ones moved, so a view keeps its place and its delegates. Single rows can be patched too.
template <typename Row> class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }

    // The whole list becomes `next`.
    void apply(QList<Row> next) { applyRange(0, m_rows.size(), std::move(next)); }

    // Rows [first, first + length) become `next`; the rows around them stay as they are.
    void applyRange(qsizetype first, qsizetype length, QList<Row> next)
    {
        // Rows where there were none, or none where there were some: nothing to compare.
        if (length == 0 || next.isEmpty()) {
            if (length > 0) {
                this->beginRemoveRows({}, int(first), int(first + length - 1));
                m_rows.remove(first, length);
                this->endRemoveRows();
            }
            if (!next.isEmpty()) {
                this->beginInsertRows({}, int(first), int(first + next.size() - 1));
                m_rows.insert(first, next.size(), Row());
                for (qsizetype i = 0; i < next.size(); ++i)
                    m_rows[first + i] = std::move(next[i]);
                this->endInsertRows();
            }
            return;
        }
        if (first == 0 && length == m_rows.size() && needsReset(next)) {
            beginResetModel();
            m_rows = std::move(next);
            endResetModel();
            return;
        }
        // What both lists begin and end with is left alone: a change of one row costs that row.
        qsizetype head = 0;
        while (head < length && head < next.size() && m_rows.at(first + head).key == next.at(head).key) {
            if (!(m_rows.at(first + head) == next.at(head))) {
                m_rows[first + head] = std::move(next[head]);
                Q_EMIT this->dataChanged(this->index(int(first + head)), this->index(int(first + head)));
            }
            ++head;
        }
        qsizetype tail = 0;
        while (tail < length - head && tail < next.size() - head
            && m_rows.at(first + length - 1 - tail).key == next.at(next.size() - 1 - tail).key) {
            const qsizetype at = first + length - 1 - tail;
            if (!(m_rows.at(at) == next.at(next.size() - 1 - tail))) {
                m_rows[at] = std::move(next[next.size() - 1 - tail]);
                Q_EMIT this->dataChanged(this->index(int(at)), this->index(int(at)));
            }
            ++tail;
        }
        next = next.mid(head, next.size() - head - tail);
        applyKeyed(first + head, length - head - tail, std::move(next));
    }

    void insertRow(qsizetype at, Row row)
    {
        this->beginInsertRows({}, int(at), int(at));
        m_rows.insert(at, std::move(row));
        this->endInsertRows();
    }
    void removeRowAt(qsizetype at)
    {
        this->beginRemoveRows({}, int(at), int(at));
        m_rows.remove(at);
        this->endRemoveRows();
    }
    void replaceRow(qsizetype at, Row row)
    {
        if (m_rows.at(at) == row)
            return;
        if (m_rows.at(at).key != row.key) {
            removeRowAt(at);
            insertRow(at, std::move(row));
            return;
        }
        m_rows[at] = std::move(row);
        Q_EMIT this->dataChanged(this->index(int(at)), this->index(int(at)));
    }

protected:
    QList<Row> m_rows;

private:
    // Past this many rows out of their order, a reset is cheaper than the moves.
    static constexpr qsizetype s_maxMoves = 64;

    bool needsReset(const QList<Row> &next) const
    {
        QHash<QString, qsizetype> old;
        old.reserve(m_rows.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            old.insert(m_rows.at(i).key, i);
        // The rows that stay in order are the longest rising run of their old positions; every
        // other kept row needs a move.
        QList<qsizetype> tails;
        qsizetype kept = 0;
        for (const Row &row : next) {
            const auto found = old.constFind(row.key);
            if (found == old.cend())
                continue;
            ++kept;
            const auto at = std::lower_bound(tails.begin(), tails.end(), *found);
            if (at == tails.end())
                tails.append(*found);
            else
                *at = *found;
        }
        return kept - tails.size() > s_maxMoves;
    }

    void applyKeyed(qsizetype first, qsizetype length, QList<Row> next)
    {
        if (length == 0 && next.isEmpty())
            return;
        QSet<QString> wanted;
        wanted.reserve(next.size());
        for (const Row &row : std::as_const(next))
            wanted.insert(row.key);

        // Rows that go, in runs, from the bottom up.
        for (qsizetype i = first + length - 1; i >= first;) {
            if (wanted.contains(m_rows.at(i).key)) {
                --i;
                continue;
            }
            qsizetype from = i;
            while (from > first && !wanted.contains(m_rows.at(from - 1).key))
                --from;
            this->beginRemoveRows({}, int(from), int(i));
            m_rows.remove(from, i - from + 1);
            this->endRemoveRows();
            length -= i - from + 1;
            i = from - 1;
        }

        QSet<QString> present;
        present.reserve(length);
        for (qsizetype i = first; i < first + length; ++i)
            present.insert(m_rows.at(i).key);

        qsizetype changedFirst = -1;
        qsizetype changedLast = -1;
        const auto flush = [&] {
            if (changedFirst >= 0)
                Q_EMIT this->dataChanged(this->index(int(changedFirst)), this->index(int(changedLast)));
            changedFirst = changedLast = -1;
        };

        for (qsizetype k = 0; k < next.size();) {
            const qsizetype i = first + k;
            const QString &key = next.at(k).key;
            if (k < length && m_rows.at(i).key == key) {
                if (!(m_rows.at(i) == next.at(k))) {
                    m_rows[i] = std::move(next[k]);
                    if (changedFirst >= 0 && changedLast == i - 1) {
                        changedLast = i;
                    } else {
                        flush();
                        changedFirst = changedLast = i;
                    }
                }
                ++k;
                continue;
            }
            flush();
            if (!present.contains(key)) {
                qsizetype count = 1;
                while (k + count < next.size() && !present.contains(next.at(k + count).key))
                    ++count;
                this->beginInsertRows({}, int(i), int(i + count - 1));
                m_rows.insert(i, count, Row());
                for (qsizetype n = 0; n < count; ++n)
                    m_rows[i + n] = std::move(next[k + n]);
                this->endInsertRows();
                length += count;
                k += count;
                continue;
            }
            // Further down: bring up the run that follows it there as it does here.
            qsizetype from = i + 1;
            while (m_rows.at(from).key != key)
                ++from;
            qsizetype run = 1;
            while (k + run < next.size() && from + run < first + length
                && m_rows.at(from + run).key == next.at(k + run).key)
                ++run;
            this->beginMoveRows({}, int(from), int(from + run - 1), {}, int(i));
            std::rotate(m_rows.begin() + i, m_rows.begin() + from, m_rows.begin() + from + run);
            this->endMoveRows();
        }
        flush();
    }
};
