#include "Core/store/PeopleDigest.h"

#include "Core/files/TextKit.h"
#include "Core/store/DigestText.h"
#include "Core/store/ProjectNames.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// The folded form; plain ASCII text (most of it) needs only its letters lowered.
QString foldedText(const QString &text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? text.toLower() : TextKit::fold(text);
}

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
    // The same few owners stand on many actions: fold each spelling once.
    QHash<QString, QString> foldedOwner;
    m_foldedOwners.reserve(m_actions.size());
    for (const ActionItem &action : std::as_const(m_actions)) {
        QStringList owners;
        owners.reserve(action.owners.size());
        for (const QString &owner : action.owners) {
            auto found = foldedOwner.constFind(owner);
            if (found == foldedOwner.constEnd())
                found = foldedOwner.insert(owner, TextKit::fold(owner));
            owners.append(*found);
        }
        m_foldedOwners.append(owners);
    }
    m_foldedDecisions.reserve(m_decisions.size());
    for (const Decision &decision : m_decisions)
        m_foldedDecisions.append(foldedText(decision.text));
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
    return summaries({Person{person, variants, aliases}}, sources).constFirst();
}

QList<PersonSummary> summaries(const QList<Person> &people, const Sources &sources)
{
    // Each folded variant, with the people it stands for.
    QHash<QString, QList<qsizetype>> peopleOfKey;
    for (qsizetype p = 0; p < people.size(); ++p) {
        for (const QString &key : folded(people.at(p).variants)) {
            // An empty variant would be a substring of every decision.
            if (key.isEmpty())
                continue;
            QList<qsizetype> &of = peopleOfKey[key];
            if (!of.contains(p))
                of.append(p);
        }
    }

    // Positions in the input lists, per person, in input order and each taken once.
    QList<QList<qsizetype>> actionsOf(people.size());
    QList<QList<qsizetype>> decisionsOf(people.size());
    const auto take = [](QList<qsizetype> &list, qsizetype index) {
        if (list.isEmpty() || list.constLast() != index)
            list.append(index);
    };

    // Owners match a variant as a whole folded text.
    for (qsizetype i = 0; i < sources.actions().size(); ++i)
        for (const QString &owner : sources.foldedOwners().at(i))
            if (const auto found = peopleOfKey.constFind(owner); found != peopleOfKey.constEnd())
                for (qsizetype p : *found)
                    take(actionsOf[p], i);

    // Decisions mention a variant anywhere in their folded text: one pass over each text,
    // trying only the variants that begin with the character at hand.
    QHash<QChar, QList<QString>> keysByFirst;
    for (auto it = peopleOfKey.cbegin(); it != peopleOfKey.cend(); ++it)
        keysByFirst[it.key().at(0)].append(it.key());
    for (qsizetype d = 0; d < sources.decisions().size(); ++d) {
        const QStringView text(sources.foldedDecisions().at(d));
        for (qsizetype at = 0; at < text.size(); ++at) {
            const auto candidates = keysByFirst.constFind(text.at(at));
            if (candidates == keysByFirst.constEnd())
                continue;
            for (const QString &key : *candidates)
                if (text.sliced(at).startsWith(key))
                    for (qsizetype p : peopleOfKey.value(key))
                        take(decisionsOf[p], d);
        }
    }

    QHash<QString, QList<qsizetype>> meetingsByID;
    if (!people.isEmpty())
        for (qsizetype m = 0; m < sources.meetings().size(); ++m)
            meetingsByID[sources.meetings().at(m).id].append(m);

    QList<PersonSummary> out;
    out.reserve(people.size());
    DigestText::EpochMSecs epoch;
    for (qsizetype p = 0; p < people.size(); ++p) {
        PersonSummary summary;
        summary.name = people.at(p).name;
        summary.aliases = people.at(p).aliases;

        QSet<QString> meetingIDs;
        // Undated actions count as the far future.
        QList<std::pair<qint64, qsizetype>> open;
        for (qsizetype i : std::as_const(actionsOf.at(p))) {
            const ActionItem &action = sources.actions().at(i);
            meetingIDs.insert(action.meetingID);
            if (!action.done)
                open.append(
                    {action.due && action.due->isValid() ? epoch(*action.due) : std::numeric_limits<qint64>::max(), i});
        }
        std::stable_sort(open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        summary.open.reserve(open.size());
        for (const auto &entry : std::as_const(open))
            summary.open.append(sources.actions().at(entry.second));

        const QList<qsizetype> &mentioned = decisionsOf.at(p);
        summary.decisions.reserve(mentioned.size());
        for (qsizetype d : mentioned) {
            summary.decisions.append(sources.decisions().at(d));
            meetingIDs.insert(sources.decisions().at(d).meetingID);
        }

        QList<qsizetype> positions;
        for (const QString &id : std::as_const(meetingIDs))
            positions.append(meetingsByID.value(id));
        std::sort(positions.begin(), positions.end()); // the input order
        for (qsizetype m : std::as_const(positions))
            summary.meetings.append(sources.meetings().at(m));
        DigestText::stableSortByDate(
            summary.meetings,
            [](const Meeting &m) -> const QDateTime & { return m.date; },
            true,
            epoch);
        if (!summary.meetings.isEmpty())
            summary.lastSeen = summary.meetings.constFirst().date;
        out.append(std::move(summary));
    }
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
