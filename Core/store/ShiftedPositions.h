#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

// Each item's position in a long ordered list, by id. An item that goes or comes shifts every one
// after it: the shifts are kept aside and applied as a position is read, and folded into the
// table only once a few have gathered, so one item trashed or restored in a large library does
// not rewrite the whole table. The positions lie side by side in one array, each id holding its
// slot there, so that a fold is one pass over a block of numbers, not a walk of a hash table.
class ShiftedPositions
{
public:
    // Folded in after this many shifts.
    static constexpr qsizetype pendingMost = 16;

    // The positions of a freshly laid-out list.
    void reset(QHash<QString, qsizetype> positions = {})
    {
        // The table taken as it is, its values turned into slots.
        m_slotOf = std::move(positions);
        m_at.clear();
        m_at.reserve(size_t(m_slotOf.size()));
        for (auto it = m_slotOf.begin(); it != m_slotOf.end(); ++it) {
            m_at.push_back(*it);
            *it = qsizetype(m_at.size()) - 1;
        }
        m_free = 0;
        m_late.clear();
        m_shifts.clear();
    }
    void reserve(qsizetype size)
    {
        m_slotOf.reserve(size);
        m_at.reserve(size_t(size));
    }
    // Laying out a list: no shift may be pending.
    void put(const QString &id, qsizetype at)
    {
        if (const auto slot = m_slotOf.constFind(id); slot != m_slotOf.cend()) {
            m_at[size_t(*slot)] = at;
            return;
        }
        m_slotOf.insert(id, qsizetype(m_at.size()));
        m_at.push_back(at);
    }
    [[nodiscard]] qsizetype value(const QString &id, qsizetype missing = -1) const
    {
        if (const auto late = m_late.constFind(id); late != m_late.cend())
            return shifted(late->first, late->second);
        const auto slot = m_slotOf.constFind(id);
        return slot == m_slotOf.cend() ? missing : shifted(m_at[size_t(*slot)], 0);
    }
    [[nodiscard]] bool contains(const QString &id) const { return m_late.contains(id) || m_slotOf.contains(id); }
    [[nodiscard]] qsizetype size() const { return m_slotOf.size() + m_late.size(); }

    // The item `id`, at `at`, leaves: those after it move up one.
    void removeAt(const QString &id, qsizetype at)
    {
        if (m_late.remove(id) == 0) {
            if (const auto slot = m_slotOf.constFind(id); slot != m_slotOf.cend()) {
                m_at[size_t(*slot)] = gone;
                m_slotOf.erase(slot);
                ++m_free;
            }
        }
        shift(at, -1);
    }
    // The item `id` joins at `at`: those from there on move down one.
    void insertAt(const QString &id, qsizetype at)
    {
        shift(at, +1);
        m_late.insert(id, {at, m_shifts.size()});
    }

private:
    static constexpr qsizetype gone = -1;

    // `at` as it stood after the first `since` pending shifts, moved by the rest.
    [[nodiscard]] qsizetype shifted(qsizetype at, qsizetype since) const
    {
        for (qsizetype k = since; k < m_shifts.size(); ++k) {
            const auto [where, by] = m_shifts.at(k);
            if (by < 0 ? at > where : at >= where)
                at += by;
        }
        return at;
    }
    void shift(qsizetype at, int by)
    {
        m_shifts.append({at, by});
        if (m_shifts.size() < pendingMost)
            return;
        // Slots of items gone are taken back once they are as many as the living ones.
        if (m_free > 0 && m_free >= m_slotOf.size()) {
            std::vector<qsizetype> kept;
            kept.reserve(size_t(m_slotOf.size()));
            for (auto it = m_slotOf.begin(); it != m_slotOf.end(); ++it) {
                kept.push_back(m_at[size_t(*it)]);
                *it = qsizetype(kept.size()) - 1;
            }
            m_at = std::move(kept);
            m_free = 0;
        }
        for (const auto &[where, by] : std::as_const(m_shifts)) {
            for (qsizetype &position : m_at) {
                // An item gone keeps its mark: none of the shifts below reaches -1.
                if (position != gone && (by < 0 ? position > where : position >= where))
                    position += by;
            }
        }
        for (auto it = m_late.cbegin(); it != m_late.cend(); ++it)
            put(it.key(), shifted(it->first, it->second));
        m_late.clear();
        m_shifts.clear();
    }

    QHash<QString, qsizetype> m_slotOf; // each id's slot in m_at
    std::vector<qsizetype> m_at; // positions as they stood before the pending shifts; -1: gone
    qsizetype m_free = 0; // slots of items gone
    QHash<QString, std::pair<qsizetype, qsizetype>> m_late; // come since: where, and after which shift
    QList<std::pair<qsizetype, int>> m_shifts;
};
