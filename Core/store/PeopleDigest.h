#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/DigestText.h"
#include "Core/store/Meeting.h"
#include "Core/store/ProjectNames.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <limits>

#include <optional>
#include <tuple>
#include <vector>

// What the library holds about one person; identified by `name`.
struct PersonSummary {
    QString name; // canonical name
    QStringList aliases; // recorded name variants
    QList<ActionItem> open; // not done, soonest due first, undated last
    QList<DecisionItem> decisions; // those whose text mentions the person, in list order
    QList<Meeting> meetings; // with an action of the person or a decision naming them, newest first
    std::optional<QDateTime> lastSeen; // date of the first of `meetings`

    const QString &id() const { return name; }

    friend bool operator==(const PersonSummary &, const PersonSummary &) = default;
};

// One summary per person from the store's flat lists. Pure. Names are matched in their
// folded form (case and diacritics ignored): owners as whole texts, decisions as substrings.
namespace PeopleDigest {

// The lists a summary reads, with their folded texts made once so that many summaries over
// the same lists do not fold them again.
class Sources
{
public:
    Sources(QList<ActionItem> actions, QList<DecisionItem> decisions, QList<Meeting> meetings);

    const QList<ActionItem> &actions() const { return m_actions; }
    const QList<DecisionItem> &decisions() const { return m_decisions; }
    const QList<Meeting> &meetings() const { return m_meetings; }
    const QList<QStringList> &foldedOwners() const { return m_foldedOwners; }
    const QStringList &foldedDecisions() const { return m_foldedDecisions; }
    // Meeting id → its positions in `meetings()` (nearly always one, kept without an allocation).
    using MeetingPositions = QHash<QString, QVarLengthArray<qsizetype, 1>>;
    const MeetingPositions &meetingPositions() const { return m_meetingPositions; }
    // Each meeting's date as an instant, in the order of `meetings()`.
    const std::vector<qint64> &meetingInstants() const { return m_meetingInstants; }

private:
    QList<ActionItem> m_actions;
    QList<DecisionItem> m_decisions;
    QList<Meeting> m_meetings;
    QList<QStringList> m_foldedOwners; // per action
    QStringList m_foldedDecisions; // per decision
    MeetingPositions m_meetingPositions;
    std::vector<qint64> m_meetingInstants;
};

// `variants` are matched; `aliases` are only reported.
[[nodiscard]] PersonSummary summary(const QString &person,
    const QStringList &variants,
    const QStringList &aliases,
    const QList<ActionItem> &actions,
    const QList<DecisionItem> &decisions,
    const QList<Meeting> &meetings);
[[nodiscard]] PersonSummary summary(
    const QString &person, const QStringList &variants, const QStringList &aliases, const Sources &sources);

struct Person {
    QString name;
    QStringList variants;
    QStringList aliases;
};
// What the library holds about one person as positions in the lists of the sources, each in
// the order of the summary's lists.
struct Positions {
    QList<qsizetype> open; // soonest due first, undated last
    QList<qsizetype> decisions; // in list order
    QList<qsizetype> meetings; // newest first
};
// What orders a person's open actions: the due instant, undated last; equal keys in list order.
[[nodiscard]] qint64 openKey(const ActionItem &action);
// The positions of many people over the same lists in one pass, in the order given.
[[nodiscard]] QList<Positions> positions(const QList<Person> &people, const Sources &sources);

// The summaries of many people over the same lists in one pass, in the order given.
[[nodiscard]] QList<PersonSummary> summaries(const QList<Person> &people, const Sources &sources);

// More open actions first, then the one seen most recently (never seen last); stable. For any
// record of a person with `open` (a list) and `lastSeen` (an optional date): the summaries here,
// the people page's cards.
template <typename PersonRecord> [[nodiscard]] QList<PersonRecord> sorted(QList<PersonRecord> people)
{
    // Each key made once: a local date's conversion is costly, a comparison is not.
    DigestText::EpochMSecs epoch;
    QList<std::tuple<qsizetype, qint64, qsizetype>> keys; // open actions, last seen, position
    keys.reserve(people.size());
    for (qsizetype i = 0; i < people.size(); ++i) {
        const PersonRecord &person = people.at(i);
        keys.append({qsizetype(person.open.size()),
            person.lastSeen ? epoch(*person.lastSeen) : std::numeric_limits<qint64>::min(),
            i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) > std::get<0>(b);
        return std::get<1>(a) > std::get<1>(b);
    });
    QList<PersonRecord> out;
    out.reserve(people.size());
    for (const auto &key : std::as_const(keys))
        out.append(std::move(people[std::get<2>(key)]));
    return out;
}

// The fresh records in the order of the shown ones, by `name`; new people follow in collation
// order.
template <typename PersonRecord>
[[nodiscard]] QList<PersonRecord> reordered(QList<PersonRecord> fresh, const QList<PersonRecord> &keepingOrderOf)
{
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < keepingOrderOf.size(); ++i)
        if (!position.contains(keepingOrderOf.at(i).name))
            position.insert(keepingOrderOf.at(i).name, i);
    constexpr qsizetype unknown = std::numeric_limits<qsizetype>::max();
    std::stable_sort(fresh.begin(), fresh.end(), [&](const PersonRecord &a, const PersonRecord &b) {
        const qsizetype ka = position.value(a.name, unknown);
        const qsizetype kb = position.value(b.name, unknown);
        if (ka != kb)
            return ka < kb;
        return ProjectNames::looseLess(a.name, b.name);
    });
    return fresh;
}

} // namespace PeopleDigest
