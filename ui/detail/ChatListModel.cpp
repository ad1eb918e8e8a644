/*
 * Keeps the question and answer pairs and, for each row, a flag telling whether the notes hold its
 * question. m_pairs and m_saved run in parallel: whatever adds, removes or replaces rows in one
 * does the same in the other. setPairs() compares the new list with the held one by id and turns
 * the difference into row signals; setNotes() recomputes the flags. Both test a question through
 * savedIn(), against the notes held in m_notes.
 */
#include "ui/detail/ChatListModel.h"

ChatListModel::ChatListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pairs.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    // Guards the at() below, which needs a row in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QAPair &pair = m_pairs.at(index.row());
    switch (role) {
    case pairIdRole:
        return pair.id.toString(QUuid::WithoutBraces);
    case questionRole:
    case Qt::DisplayRole:
        return pair.question;
    case answerRole:
        return pair.answer;
    case pendingRole:
        // An answer that is still empty is what makes a pair pending; there is no separate flag.
        return pair.answer.isEmpty();
    case savedRole:
        return m_saved.value(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatListModel::roleNames() const
{
    return {{pairIdRole, "pairId"},
        {questionRole, "question"},
        {answerRole, "answer"},
        {pendingRole, "pending"},
        {savedRole, "saved"}};
}

bool ChatListModel::savedIn(const QString &notes, const QString &question)
{
    return notes.contains(u"### " + question);
}

bool ChatListModel::saved(int row) const
{
    // value() gives false for a row outside the list.
    return m_saved.value(row);
}

void ChatListModel::setPairs(const QList<QAPair> &pairs)
{
    const qsizetype before = m_pairs.size();
    const QString lastAnswer = m_pairs.isEmpty() ? QString() : m_pairs.constLast().answer;
    qsizetype common = 0;
    // Counts the leading rows whose ids agree. Held A B and new A B C D give 2, so rows 2 to 3 are
    // inserted; held A B C and new A B also give 2, so row 2 is removed; held A B C and new A X C
    // give 1 with rows left on both sides, which is a reset.
    while (common < before && common < pairs.size() && m_pairs.at(common).id == pairs.at(common).id)
        ++common;
    if (common < before && common < pairs.size()) {
        // Another conversation (a reload from disk gives new ids): all rows anew.
        beginResetModel();
        m_pairs = pairs;
        m_saved.clear();
        for (const QAPair &pair : std::as_const(m_pairs))
            m_saved.append(savedIn(m_notes, pair.question));
        endResetModel();
    } else {
        for (qsizetype row = 0; row < common; ++row) {
            if (m_pairs.at(row) == pairs.at(row))
                continue;
            m_pairs[row] = pairs.at(row);
            const bool saved = savedIn(m_notes, m_pairs.at(row).question);
            // The question may have changed with the pair, so the flag is set again before the row
            // is announced.
            m_saved[row] = saved;
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
        }
        if (before > common) {
            // The range is inclusive and must be announced before the lists shrink.
            beginRemoveRows({}, int(common), int(before - 1));
            m_pairs.resize(common);
            m_saved.resize(common);
            endRemoveRows();
        } else if (pairs.size() > common) {
            beginInsertRows({}, int(common), int(pairs.size() - 1));
            for (qsizetype row = common; row < pairs.size(); ++row) {
                m_pairs.append(pairs.at(row));
                m_saved.append(savedIn(m_notes, pairs.at(row).question));
            }
            endInsertRows();
        }
    }
    if (m_pairs.size() != before)
        Q_EMIT countChanged();
    const QString newLast = m_pairs.isEmpty() ? QString() : m_pairs.constLast().answer;
    // An answer growing in the last row asks for a scroll too; a change in an earlier row does
    // not.
    if (m_pairs.size() != before || newLast != lastAnswer)
        Q_EMIT scrollRequested();
}

void ChatListModel::setNotes(const QString &notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    for (qsizetype row = 0; row < m_pairs.size(); ++row) {
        const bool saved = savedIn(m_notes, m_pairs.at(row).question);
        // Views hear only of flags that turned, and only for savedRole.
        if (saved == m_saved.at(row))
            continue;
        m_saved[row] = saved;
        Q_EMIT dataChanged(index(int(row)), index(int(row)), {savedRole});
    }
}
