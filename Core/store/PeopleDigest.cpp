#include "Core/store/PeopleDigest.h"

#include "Core/base/TextKit.h"
#include "Core/store/DigestText.h"
#include "Core/store/ProjectNames.h"
#include "Core/store/ReadingPool.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The folded form; plain ASCII text (most of it) needs only its letters lowered, which
// arithmetic does faster than the general case mapping.
QString foldedText(const QString &text)
{
    if (!std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return TextKit::fold(text);
    QString out(text.size(), Qt::Uninitialized);
    std::transform(text.cbegin(), text.cend(), out.begin(), [](QChar c) {
        const char16_t u = c.unicode();
        return QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    });
    return out;
}

QStringList folded(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString &name : names)
        out.append(TextKit::fold(name));
    return out;
}

} // namespace

namespace PeopleDigest {

Sources::Sources(QList<ActionItem> actions, QList<DecisionItem> decisions, QList<Meeting> meetings)
    : m_actions(std::move(actions))
    , m_decisions(std::move(decisions))
    , m_meetings(std::move(meetings))
{
    // Three independent passes over large lists: the decisions' texts and the meetings' ids
    // are read on other threads while this one folds the owners.
    QFuture<QStringList> foldedDecisions = QtConcurrent::run([decisions = m_decisions] {
        QStringList out;
        out.reserve(decisions.size());
        for (const DecisionItem &decision : decisions)
            out.append(foldedText(decision.text));
        return out;
    });
    QFuture<std::pair<MeetingPositions, std::vector<qint64>>> meetingPositions
        = QtConcurrent::run([meetings = m_meetings] {
              std::pair<MeetingPositions, std::vector<qint64>> out;
              out.first.reserve(meetings.size());
              out.second.reserve(size_t(meetings.size()));
              DigestText::EpochMSecs epoch;
              for (qsizetype m = 0; m < meetings.size(); ++m) {
                  out.first[meetings.at(m).id].append(m);
                  out.second.push_back(epoch(meetings.at(m).date));
              }
              return out;
          });
    // The same few owner lists stand on many actions: each is folded once, and its folded
    // list shared by all of them.
    QHash<QStringList, QStringList> foldedOwners;
    m_foldedOwners.reserve(m_actions.size());
    for (const ActionItem &action : std::as_const(m_actions)) {
        auto found = foldedOwners.constFind(action.owners);
        if (found == foldedOwners.constEnd())
            found = foldedOwners.insert(action.owners, folded(action.owners));
        m_foldedOwners.append(*found);
    }
    m_foldedDecisions = foldedDecisions.result();
    std::tie(m_meetingPositions, m_meetingInstants) = meetingPositions.result();
}

PersonSummary summary(const QString &person,
    const QStringList &variants,
    const QStringList &aliases,
    const QList<ActionItem> &actions,
    const QList<DecisionItem> &decisions,
    const QList<Meeting> &meetings)
{
    return summary(person, variants, aliases, Sources(actions, decisions, meetings));
}

PersonSummary summary(
    const QString &person, const QStringList &variants, const QStringList &aliases, const Sources &sources)
{
    return summaries({Person{person, variants, aliases}}, sources).constFirst();
}

qint64 openKey(const ActionItem &action)
{
    return action.due.isValid() ? action.sortKeys().dueMSecs : std::numeric_limits<qint64>::max();
}

QList<Positions> positions(const QList<Person> &people, const Sources &sources)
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

    // The decisions are scanned on another thread while this one matches the owners.
    QFuture<void> decisionsScanned = QtConcurrent::run([&] {
        // Decisions mention a variant anywhere in their folded text: one pass over each text,
        // trying only the variants that begin with the code unit at hand (a table for ASCII, a
        // hash beyond).
        using Keys = QList<QHash<QString, QList<qsizetype>>::const_iterator>;
        std::array<Keys, 128> asciiFirst;
        QHash<QChar, Keys> otherFirst;
        for (auto it = peopleOfKey.cbegin(); it != peopleOfKey.cend(); ++it) {
            const char16_t first = it.key().at(0).unicode();
            (first < asciiFirst.size() ? asciiFirst[first] : otherFirst[QChar(first)]).append(it);
        }
        for (qsizetype d = 0; d < sources.decisions().size(); ++d) {
            const QStringView text(sources.foldedDecisions().at(d));
            for (qsizetype at = 0; at < text.size(); ++at) {
                const char16_t c = text.at(at).unicode();
                const Keys *candidates = nullptr;
                if (c < asciiFirst.size()) {
                    candidates = &asciiFirst[c];
                } else if (const auto found = otherFirst.constFind(QChar(c)); found != otherFirst.constEnd()) {
                    candidates = &*found;
                }
                if (!candidates)
                    continue;
                for (const auto &key : *candidates)
                    if (text.sliced(at).startsWith(key.key()))
                        for (qsizetype p : key.value())
                            take(decisionsOf[p], d);
            }
        }
    });

    // Owners match a variant as a whole folded text.
    for (qsizetype i = 0; i < sources.actions().size(); ++i)
        for (const QString &owner : sources.foldedOwners().at(i))
            if (const auto found = peopleOfKey.constFind(owner); found != peopleOfKey.constEnd())
                for (qsizetype p : *found)
                    take(actionsOf[p], i);
    decisionsScanned.waitForFinished();

    const Sources::MeetingPositions &meetingsByID = sources.meetingPositions();
    // Each person apart, on as many threads as there are.
    QList<Positions> out(people.size());
    Positions *const outOf = out.data(); // no list is touched by two threads
    QList<qsizetype> persons(people.size());
    std::iota(persons.begin(), persons.end(), qsizetype(0));
    const std::vector<qint64> &instants = sources.meetingInstants();
    ReadingPool::blockingMap(persons, [&](qsizetype p) {
        Positions &found = outOf[p];
        // The meetings already taken: each position once, without a sort.
        std::vector<bool> taken(size_t(sources.meetings().size()));
        // The meetings of the person's actions and decisions, each position once, with its instant.
        QList<std::pair<qint64, qsizetype>> dated;
        const QString *lastID = nullptr;
        // The positions of the meetings with an id; an item of the same meeting as the one before
        // (items run meeting by meeting) adds none.
        const auto meetingsWithID = [&](const QString &id) {
            if (lastID && *lastID == id)
                return;
            lastID = &id;
            if (const auto hit = meetingsByID.constFind(id); hit != meetingsByID.constEnd())
                for (qsizetype m : *hit)
                    if (!taken[size_t(m)]) {
                        taken[size_t(m)] = true;
                        dated.append({instants[size_t(m)], m});
                    }
        };
        // Undated actions count as the far future.
        QList<std::pair<qint64, qsizetype>> open;
        for (qsizetype i : std::as_const(actionsOf.at(p))) {
            const ActionItem &action = sources.actions().at(i);
            meetingsWithID(action.meetingID);
            // The keys the store took when it read the action: no zone look-up per action.
            if (!action.done)
                open.append({openKey(action), i});
        }
        std::stable_sort(open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        found.open.reserve(open.size());
        for (const auto &entry : std::as_const(open))
            found.open.append(entry.second);

        found.decisions = decisionsOf.at(p);
        lastID = nullptr;
        for (qsizetype d : std::as_const(found.decisions))
            meetingsWithID(sources.decisions().at(d).meetingID);

        // Newest first, equal dates in the input order.
        std::sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        found.meetings.reserve(dated.size());
        for (const auto &entry : std::as_const(dated))
            found.meetings.append(entry.second);
    });
    return out;
}

QList<PersonSummary> summaries(const QList<Person> &people, const Sources &sources)
{
    const QList<Positions> found = positions(people, sources);
    QList<PersonSummary> out;
    out.reserve(people.size());
    for (qsizetype p = 0; p < people.size(); ++p) {
        PersonSummary summary;
        summary.name = people.at(p).name;
        summary.aliases = people.at(p).aliases;
        summary.open.reserve(found.at(p).open.size());
        for (qsizetype i : found.at(p).open)
            summary.open.append(sources.actions().at(i));
        summary.decisions.reserve(found.at(p).decisions.size());
        for (qsizetype d : found.at(p).decisions)
            summary.decisions.append(sources.decisions().at(d));
        summary.meetings.reserve(found.at(p).meetings.size());
        for (qsizetype m : found.at(p).meetings)
            summary.meetings.append(sources.meetings().at(m));
        if (!summary.meetings.isEmpty())
            summary.lastSeen = summary.meetings.constFirst().date;
        out.append(std::move(summary));
    }
    return out;
}

} // namespace PeopleDigest
