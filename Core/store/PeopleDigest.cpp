#include "Core/store/PeopleDigest.h"

#include "Core/files/TextKit.h"
#include "Core/store/DigestText.h"
#include "Core/store/ProjectNames.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

QStringList folded(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString &name : names)
        out.append(TextKit::fold(name));
    return out;
}

qint64 seenKey(const PersonSummary &summary)
{
    // Never seen counts as the distant past.
    return summary.lastSeen && summary.lastSeen->isValid() ? summary.lastSeen->toMSecsSinceEpoch()
                                                           : std::numeric_limits<qint64>::min();
}

} // namespace

namespace PeopleDigest {

Sources::Sources(QList<ActionItem> actions, QList<Decision> decisions, QList<Meeting> meetings)
    : m_actions(std::move(actions))
    , m_decisions(std::move(decisions))
    , m_meetings(std::move(meetings))
{
    m_foldedOwners.reserve(m_actions.size());
    for (const ActionItem &action : m_actions)
        m_foldedOwners.append(folded(action.owners));
    m_foldedDecisions.reserve(m_decisions.size());
    for (const Decision &decision : m_decisions)
        m_foldedDecisions.append(TextKit::fold(decision.text));
}

PersonSummary summary(const QString &person,
    const QStringList &variants,
    const QStringList &aliases,
    const QList<ActionItem> &actions,
    const QList<Decision> &decisions,
    const QList<Meeting> &meetings)
{
    return summary(person, variants, aliases, Sources(actions, decisions, meetings));
}

PersonSummary summary(
    const QString &person, const QStringList &variants, const QStringList &aliases, const Sources &sources)
{
    QStringList keys = folded(variants);
    // An empty variant would be a substring of every decision.
    keys.removeAll(QString());
    const QSet<QString> keySet(keys.cbegin(), keys.cend());

    PersonSummary out;
    out.name = person;
    out.aliases = aliases;

    QSet<QString> meetingIDs;
    const QList<ActionItem> &actions = sources.actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QStringList &owners = sources.foldedOwners().at(i);
        const bool mine
            = std::any_of(owners.cbegin(), owners.cend(), [&](const QString &o) { return keySet.contains(o); });
        if (!mine)
            continue;
        meetingIDs.insert(actions.at(i).meetingID);
        if (!actions.at(i).done)
            out.open.append(actions.at(i));
    }
    // Undated actions count as the far future.
    if (out.open.size() > 1) {
        DigestText::EpochMSecs epoch;
        QList<std::pair<qint64, ActionItem>> keyed;
        keyed.reserve(out.open.size());
        for (const ActionItem &action : std::as_const(out.open))
            keyed.append({action.due && action.due->isValid() ? epoch(*action.due) : std::numeric_limits<qint64>::max(),
                action});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        out.open.clear();
        for (const auto &entry : std::as_const(keyed))
            out.open.append(entry.second);
    }

    const QList<Decision> &decisions = sources.decisions();
    for (qsizetype i = 0; i < decisions.size(); ++i) {
        const QString &text = sources.foldedDecisions().at(i);
        const bool mentions
            = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &key) { return text.contains(key); });
        if (!mentions)
            continue;
        out.decisions.append(decisions.at(i));
        meetingIDs.insert(decisions.at(i).meetingID);
    }

    if (!meetingIDs.isEmpty()) {
        for (const Meeting &meeting : sources.meetings())
            if (meetingIDs.contains(meeting.id))
                out.meetings.append(meeting);
        DigestText::stableSortByDate(
            out.meetings,
            [](const Meeting &m) -> const QDateTime & { return m.date; },
            true);
    }
    if (!out.meetings.isEmpty())
        out.lastSeen = out.meetings.constFirst().date;
    return out;
}

QList<PersonSummary> sorted(QList<PersonSummary> summaries)
{
    std::stable_sort(summaries.begin(), summaries.end(), [](const PersonSummary &a, const PersonSummary &b) {
        if (a.open.size() != b.open.size())
            return a.open.size() > b.open.size();
        return seenKey(a) > seenKey(b);
    });
    return summaries;
}

QList<PersonSummary> reordered(QList<PersonSummary> fresh, const QList<PersonSummary> &keepingOrderOf)
{
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < keepingOrderOf.size(); ++i)
        if (!position.contains(keepingOrderOf.at(i).name))
            position.insert(keepingOrderOf.at(i).name, i);
    constexpr qsizetype unknown = std::numeric_limits<qsizetype>::max();
    std::stable_sort(fresh.begin(), fresh.end(), [&](const PersonSummary &a, const PersonSummary &b) {
        const qsizetype ka = position.value(a.name, unknown);
        const qsizetype kb = position.value(b.name, unknown);
        if (ka != kb)
            return ka < kb;
        return ProjectNames::looseLess(a.name, b.name);
    });
    return fresh;
}

} // namespace PeopleDigest
