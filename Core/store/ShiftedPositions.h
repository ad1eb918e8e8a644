#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// Each item's position in a long ordered list, by id. An item that goes or comes shifts every one
// after it: the shifts are kept aside and applied as a position is read, and folded into the
// table only once a few have gathered, so one item trashed or restored in a large library does
// not rewrite the whole table.
class ShiftedPositions
{
public:
    // Folded in after this many shifts.
    static constexpr qsizetype pendingMost = 16;

    // The positions of a freshly laid-out list.
    void reset(QHash<QString, qsizetype> positions = {})
    {
        m_table = std::move(positions);
        m_late.clear();
        m_shifts.clear();
    }
    void reserve(qsizetype size) { m_table.reserve(size); }
    // Laying out a list: no shift may be pending.
    void put(const QString &id, qsizetype at) { m_table.insert(id, at); }
    [[nodiscard]] qsizetype value(const QString &id, qsizetype missing = -1) const
    {
        if (const auto late = m_late.constFind(id); late != m_late.cend())
            return shifted(late->first, late->second);
        const auto found = m_table.constFind(id);
        return found == m_table.cend() ? missing : shifted(*found, 0);
    }
    [[nodiscard]] bool contains(const QString &id) const { return m_late.contains(id) || m_table.contains(id); }
    [[nodiscard]] qsizetype size() const { return m_table.size() + m_late.size(); }

    // The item `id`, at `at`, leaves: those after it move up one.
    void removeAt(const QString &id, qsizetype at)
    {
        if (m_late.remove(id) == 0)
            m_table.remove(id);
        shift(at, -1);
    }
    // The item `id` joins at `at`: those from there on move down one.
    void insertAt(const QString &id, qsizetype at)
    {
        shift(at, +1);
        m_late.insert(id, {at, m_shifts.size()});
    }

private:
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
        for (auto it = m_table.begin(); it != m_table.end(); ++it)
            *it = shifted(*it, 0);
        for (auto it = m_late.cbegin(); it != m_late.cend(); ++it)
            m_table.insert(it.key(), shifted(it->first, it->second));
        m_late.clear();
        m_shifts.clear();
    }

    QHash<QString, qsizetype> m_table; // as they stood before the pending shifts
    QHash<QString, std::pair<qsizetype, qsizetype>> m_late; // come since: where, and after which shift
    QList<std::pair<qsizetype, int>> m_shifts;
};
