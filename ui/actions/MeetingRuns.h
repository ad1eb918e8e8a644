#pragma once

#include "Core/store/RowChanges.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

// Where each meeting's items stand in one of the store's lists (actions, decisions), which run
// meeting by meeting. A page that holds positions into such a list, instead of copies, finds an
// item by its id here, and after a change that added or removed rows learns where each position
// it held went. Item ids begin with their meeting's id and a "|".
template <typename Item> class MeetingRuns
{
public:
    struct Run {
        QString meetingID;
        qsizetype start = 0;
        qsizetype count = 0;
    };

    // The meeting id a row id of the store begins with.
    static QStringView meetingOf(QStringView rowID)
    {
        const qsizetype bar = rowID.indexOf(u'|');
        return bar < 0 ? rowID : rowID.left(bar);
    }

    // The meetings a change named.
    static QSet<QString> meetingsOf(const RowChanges &changes)
    {
        QSet<QString> out;
        for (const QStringList *ids : {&changes.added, &changes.changed, &changes.removed})
            for (const QString &id : *ids)
                out.insert(meetingOf(id).toString());
        return out;
    }

    // The runs of the list as it is now.
    void build(const QList<Item> &items)
    {
        m_runs.clear();
        m_total = items.size();
        for (qsizetype i = 0; i < items.size();) {
            const QString &meeting = items.at(i).meetingID;
            qsizetype end = i + 1;
            while (end < items.size() && same(items.at(end).meetingID, meeting))
                ++end;
            m_runs.push_back(Run{meeting, i, end - i});
            i = end;
        }
    }

    [[nodiscard]] qsizetype total() const { return m_total; }

    // The position of the item with this id in the list the runs were built from (it must be
    // that list still, or one with the same rows), or -1.
    [[nodiscard]] qsizetype find(const QList<Item> &items, const QString &id) const
    {
        const QStringView meeting = meetingOf(id);
        for (const Run &run : m_runs) {
            if (QStringView(run.meetingID) != meeting)
                continue;
            for (qsizetype i = run.start; i < run.start + run.count && i < items.size(); ++i)
                if (items.at(i).id() == id)
                    return i;
            return -1;
        }
        return -1;
    }

    // The positions of one meeting's items, as [first, first + count).
    [[nodiscard]] std::pair<qsizetype, qsizetype> runOf(QStringView meeting) const
    {
        for (const Run &run : m_runs)
            if (QStringView(run.meetingID) == meeting)
                return {run.start, run.count};
        return {0, 0};
    }

    // Where the positions held before a change stand now.
    struct Remap {
        bool ok = false; // false: meetings no change named came or went; derive everything again
        std::vector<qint32> to; // old position → new; -1 when the item went or its meeting changed
        std::vector<qint32> fresh; // new positions of the changed meetings' items, in list order
    };

    // After the list changed: `items` is the new list and `touched` the meetings the change named.
    // The runs follow the new list.
    Remap update(const QList<Item> &items, const QSet<QString> &touched)
    {
        MeetingRuns next;
        next.build(items);
        Remap remap;
        remap.to.assign(size_t(m_total), -1);
        size_t i = 0;
        size_t j = 0;
        const auto isTouched = [&touched](const Run &run) { return touched.contains(run.meetingID); };
        const auto takeFresh = [&remap](const Run &run) {
            for (qsizetype k = 0; k < run.count; ++k)
                remap.fresh.push_back(qint32(run.start + k));
        };
        while (i < m_runs.size() || j < next.m_runs.size()) {
            if (i < m_runs.size() && j < next.m_runs.size() && same(m_runs[i].meetingID, next.m_runs[j].meetingID)) {
                const Run &was = m_runs[i];
                const Run &now = next.m_runs[j];
                if (was.count == now.count && !isTouched(was)) {
                    for (qsizetype k = 0; k < was.count; ++k)
                        remap.to[size_t(was.start + k)] = qint32(now.start + k);
                } else {
                    takeFresh(now);
                }
                ++i;
                ++j;
                continue;
            }
            // A changed meeting that left this place (gone, or moved further on, where it comes again).
            if (i < m_runs.size() && isTouched(m_runs[i])) {
                ++i;
                continue;
            }
            if (j < next.m_runs.size() && isTouched(next.m_runs[j])) {
                takeFresh(next.m_runs[j]);
                ++j;
                continue;
            }
            return Remap{};
        }
        *this = std::move(next);
        remap.ok = true;
        return remap;
    }

    [[nodiscard]] const std::vector<Run> &runs() const { return m_runs; }

private:
    // Items of one meeting share its id's text; other ids are compared.
    static bool same(const QString &a, const QString &b)
    {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }

    std::vector<Run> m_runs;
    qsizetype m_total = 0;
};
