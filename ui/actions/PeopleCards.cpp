#include "ui/actions/PeopleCards.h"

#include "Core/base/TextKit.h"
#include "Core/store/DigestText.h"
#include "Core/store/PeopleDigest.h"
#include "Core/store/ProjectNames.h"
#include "Core/store/ReadingPool.h"

#include <QCollator>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace PeopleCards {

namespace {

// Every distinct owner under its canonical name, sorted: each distinct spelling (taken in the
// order it first stands on an action) resolved and folded once.
QStringList owners(const Sources &sources, const QList<QStringList> &lists)
{
    QHash<QString, qsizetype> byFolded;
    QStringList names;
    QSet<QString> spellings;
    for (const QStringList &list : lists) {
        for (const QString &owner : list) {
            if (spellings.contains(owner))
                continue;
            spellings.insert(owner);
            const QString name = sources.aliasMap.value(TextKit::fold(owner), owner);
            const QString folded = TextKit::fold(name);
            if (byFolded.contains(folded))
                continue;
            byFolded.insert(folded, names.size());
            names.append(name);
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        return collator(a, b);
    });
    return names;
}

QStringList foldedAll(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString &name : names)
        out.append(TextKit::fold(name));
    return out;
}

// What one walk of the action list keeps of each action, in small arrays: its distinct owner
// list, whether it is done, the key that orders it, and the run of its meeting (the list holds a
// meeting's actions side by side; a meeting split over two runs is found twice, and counted once).
struct ActionFacts {
    OwnerLists owners;
    std::vector<qint64> openKey; // the due instant, undated as the distant future
    std::vector<quint8> done; // bytes: parts of the list are walked on several threads
    std::vector<qint32> run;
    std::vector<qsizetype> runStart; // the first action of each run
};

// The actions of [from, to): their facts in place, their owner lists and runs numbered from 0
// within the part.
struct WalkedPart {
    QList<QStringList> lists;
    std::vector<qsizetype> runStart;
};

WalkedPart walkPart(const QList<ActionItem> &actions, qsizetype from, qsizetype to, ActionFacts &facts)
{
    WalkedPart part;
    QHash<QStringList, qint32> listOf;
    qint32 previousList = -1;
    for (qsizetype i = from; i < to; ++i) {
        const ActionItem &action = actions.at(i);
        // Neighbours nearly always share their owners: compared before any hash.
        if (previousList < 0 || action.owners != part.lists.at(previousList)) {
            auto found = listOf.constFind(action.owners);
            if (found == listOf.constEnd()) {
                found = listOf.insert(action.owners, qint32(part.lists.size()));
                part.lists.append(action.owners);
            }
            previousList = *found;
        }
        facts.owners.of[size_t(i)] = previousList;
        facts.done[size_t(i)] = action.done ? 1 : 0;
        facts.openKey[size_t(i)] = PeopleDigest::openKey(action);
        if (i == from || action.meetingID != actions.at(i - 1).meetingID)
            part.runStart.push_back(i);
        facts.run[size_t(i)] = qint32(part.runStart.size() - 1);
    }
    return part;
}

// Parts of the list are walked on as many threads as there are, then their numbers joined: the
// owner lists keep the order in which they first stand on an action.
ActionFacts walk(const QList<ActionItem> &actions)
{
    ActionFacts facts;
    const size_t count = size_t(actions.size());
    facts.owners.of.resize(count);
    facts.openKey.resize(count);
    facts.done.resize(count);
    facts.run.resize(count);
    constexpr qsizetype partSize = 16384;
    QList<qsizetype> starts;
    for (qsizetype from = 0; from < actions.size(); from += partSize)
        starts.append(from);
    const QList<WalkedPart> parts = ReadingPool::blockingMapped(starts,
        [&](qsizetype from) { return walkPart(actions, from, std::min(from + partSize, actions.size()), facts); });
    QHash<QStringList, qint32> listOf;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const WalkedPart &part = parts.at(k);
        std::vector<qint32> global(size_t(part.lists.size()));
        for (qsizetype l = 0; l < part.lists.size(); ++l) {
            auto found = listOf.constFind(part.lists.at(l));
            if (found == listOf.constEnd()) {
                found = listOf.insert(part.lists.at(l), qint32(facts.owners.lists.size()));
                facts.owners.lists.append(part.lists.at(l));
            }
            global[size_t(l)] = *found;
        }
        const qint32 runs = qint32(facts.runStart.size());
        facts.runStart.insert(facts.runStart.end(), part.runStart.begin(), part.runStart.end());
        const size_t to = size_t(std::min(starts.at(k) + partSize, actions.size()));
        for (size_t i = size_t(starts.at(k)); i < to; ++i) {
            facts.owners.of[i] = global[size_t(facts.owners.of[i])];
            facts.run[i] += runs;
        }
    }
    return facts;
}

// Meeting id → its positions in the meetings' list (nearly always one), and each meeting's date
// as an instant: an open-addressed table of first positions, the ids read where the list holds
// them (a node per meeting cost more than the rest of the making).
class MeetingIndex
{
public:
    explicit MeetingIndex(const QList<Meeting> &meetings)
        : m_meetings(meetings)
    {
        size_t capacity = 16;
        while (capacity < size_t(meetings.size()) * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, -1);
        m_instants.reserve(size_t(meetings.size()));
        DigestText::EpochMSecs epoch;
        for (qsizetype m = 0; m < meetings.size(); ++m) {
            qint32 &slot = m_slots[probe(meetings.at(m).id)];
            if (slot < 0)
                slot = qint32(m);
            else
                m_more[slot].append(qint32(m));
            m_instants.push_back(epoch(meetings.at(m).date));
        }
    }
    // The first position of the id, or -1.
    qint32 first(QStringView id) const { return m_slots[probe(id)]; }
    // Every position of the meeting whose first position is `first`.
    template <typename Take> void each(qint32 first, Take take) const
    {
        if (first < 0)
            return;
        take(first);
        if (!m_more.isEmpty())
            if (const auto more = m_more.constFind(first); more != m_more.constEnd())
                for (const qint32 m : *more)
                    take(m);
    }
    qint64 instant(qint32 m) const { return m_instants[size_t(m)]; }

private:
    // The slot of the id: the one that holds it, or the empty one where it would go.
    size_t probe(QStringView id) const
    {
        size_t at = qHash(id) & m_mask;
        while (m_slots[at] >= 0 && QStringView(m_meetings.at(m_slots[at]).id) != id)
            at = (at + 1) & m_mask;
        return at;
    }

    const QList<Meeting> &m_meetings;
    size_t m_mask = 0;
    std::vector<qint32> m_slots;
    QHash<qint32, QList<qint32>> m_more;
    std::vector<qint64> m_instants;
};

// The decisions of [from, to) that mention each variant anywhere in their folded text (plain
// ASCII lowered as it is read, other text folded), per person, in list order and each once.
QList<QList<qsizetype>> decisionsOf(const QList<DecisionItem> &decisions,
    qsizetype from,
    qsizetype to,
    const QHash<QString, QList<qsizetype>> &peopleOfKey,
    qsizetype peopleCount)
{
    QList<QList<qsizetype>> out(peopleCount);
    // Only the variants that begin with the code unit at hand are tried (a table for ASCII, a
    // hash beyond), and of those with two ASCII units only where the next unit is theirs too.
    using Keys = QList<QHash<QString, QList<qsizetype>>::const_iterator>;
    std::array<Keys, 128> asciiFirst;
    QHash<QChar, Keys> otherFirst;
    std::array<std::array<bool, 128>, 128> asciiPair{};
    std::array<bool, 128> anyNext{}; // an ASCII first unit whose variants are not all told by a pair
    for (auto it = peopleOfKey.cbegin(); it != peopleOfKey.cend(); ++it) {
        const char16_t first = it.key().at(0).unicode();
        (first < asciiFirst.size() ? asciiFirst[first] : otherFirst[QChar(first)]).append(it);
        if (first < 128) {
            if (it.key().size() > 1 && it.key().at(1).unicode() < 128)
                asciiPair[first][it.key().at(1).unicode()] = true;
            else
                anyNext[first] = true;
        }
    }
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype d = from; d < to; ++d) {
        const QString &raw = decisions.at(d).text;
        const bool ascii = std::all_of(raw.cbegin(), raw.cend(), [](QChar c) { return c.unicode() < 0x80; });
        const QString folded = ascii ? QString() : TextKit::fold(raw);
        const QStringView text = ascii ? QStringView(raw) : QStringView(folded);
        // A unit of the text as its folded form has it.
        const auto unit = [&](qsizetype at) { return ascii ? lower(text[at].unicode()) : text[at].unicode(); };
        for (qsizetype at = 0; at < text.size(); ++at) {
            const char16_t c = unit(at);
            const Keys *candidates = nullptr;
            if (c < asciiFirst.size()) {
                if (asciiFirst[c].isEmpty())
                    continue;
                if (!anyNext[c]) {
                    const char16_t next = at + 1 < text.size() ? unit(at + 1) : u'\0';
                    if (next >= 128 || !asciiPair[c][next])
                        continue;
                }
                candidates = &asciiFirst[c];
            } else if (const auto found = otherFirst.constFind(QChar(c)); found != otherFirst.constEnd()) {
                candidates = &*found;
            }
            if (!candidates)
                continue;
            for (const auto &key : *candidates) {
                const QString &variant = key.key();
                if (variant.size() > text.size() - at)
                    continue;
                qsizetype k = 1;
                while (k < variant.size() && unit(at + k) == variant[k].unicode())
                    ++k;
                if (k < variant.size())
                    continue;
                for (const qsizetype p : key.value())
                    if (out[p].isEmpty() || out[p].constLast() != d)
                        out[p].append(d);
            }
        }
    }
    return out;
}

// The same over the whole list, in parts on as many threads as there are.
QList<QList<qsizetype>> decisionsOf(
    const QList<DecisionItem> &decisions, const QHash<QString, QList<qsizetype>> &peopleOfKey, qsizetype peopleCount)
{
    constexpr qsizetype part = 4096;
    QList<qsizetype> starts;
    for (qsizetype from = 0; from < decisions.size(); from += part)
        starts.append(from);
    const QList<QList<QList<qsizetype>>> parts = ReadingPool::blockingMapped(starts, [&](qsizetype from) {
        return decisionsOf(decisions, from, std::min(from + part, decisions.size()), peopleOfKey, peopleCount);
    });
    QList<QList<qsizetype>> out(peopleCount);
    for (qsizetype p = 0; p < peopleCount; ++p)
        for (const QList<QList<qsizetype>> &of : parts)
            out[p].append(of.at(p));
    return out;
}

} // namespace

bool OwnerLists::unchanged(const QList<ActionItem> &actions, qsizetype at) const
{
    return at >= 0 && size_t(at) < of.size() && at < actions.size()
        && actions.at(at).owners == lists.at(of[size_t(at)]);
}

QList<Card> build(const Sources &sources, OwnerLists *ownerLists)
{
    // The meetings' index and the action walk are independent passes over large lists: one runs
    // on another thread.
    QFuture<MeetingIndex> indexed = QtConcurrent::run([&sources] { return MeetingIndex(sources.meetings); });
    ActionFacts facts = walk(sources.actions);

    const QStringList names = owners(sources, facts.owners.lists);
    QList<PeopleDigest::Person> people;
    people.reserve(names.size());
    for (const QString &name : names) {
        const QStringList aliases = sources.groups.value(name);
        people.append({name, QStringList{name} + aliases, aliases});
    }
    // Each folded variant, with the people it stands for.
    QHash<QString, QList<qsizetype>> peopleOfKey;
    for (qsizetype p = 0; p < people.size(); ++p) {
        for (const QString &key : foldedAll(people.at(p).variants)) {
            // An empty variant would be a substring of every decision.
            if (key.isEmpty())
                continue;
            QList<qsizetype> &of = peopleOfKey[key];
            if (!of.contains(p))
                of.append(p);
        }
    }

    // Owners match a variant as a whole folded text: each distinct list matched once.
    QList<QList<qsizetype>> peopleOfList(facts.owners.lists.size());
    for (qsizetype l = 0; l < facts.owners.lists.size(); ++l)
        for (const QString &owner : foldedAll(facts.owners.lists.at(l)))
            if (const auto found = peopleOfKey.constFind(owner); found != peopleOfKey.constEnd())
                for (const qsizetype p : *found)
                    if (!peopleOfList[l].contains(p))
                        peopleOfList[l].append(p);
    QList<std::vector<qint32>> actionsOf(people.size());
    for (size_t i = 0; i < facts.owners.of.size(); ++i)
        for (const qsizetype p : std::as_const(peopleOfList.at(facts.owners.of[i])))
            actionsOf[p].push_back(qint32(i));

    const MeetingIndex index = indexed.takeResult();
    // Each run's meeting, in parts on as many threads as there are.
    std::vector<qint32> runMeeting(facts.runStart.size());
    constexpr size_t runPart = 8192;
    QList<size_t> runStarts;
    for (size_t from = 0; from < runMeeting.size(); from += runPart)
        runStarts.append(from);
    ReadingPool::blockingMap(runStarts, [&](size_t from) {
        for (size_t r = from; r < std::min(from + runPart, runMeeting.size()); ++r)
            runMeeting[r] = index.first(sources.actions.at(facts.runStart[r]).meetingID);
    });
    // In parts on the pool's threads, from this one: a pool task waiting there for them could hold
    // the thread they need.
    const QList<QList<qsizetype>> decisionsOfPerson = decisionsOf(sources.decisions, peopleOfKey, people.size());

    // Each card apart, on as many threads as there are.
    QList<Card> cards(people.size());
    Card *const cardOf = cards.data(); // no card is touched by two threads
    QList<qsizetype> persons(people.size());
    std::iota(persons.begin(), persons.end(), qsizetype(0));
    ReadingPool::blockingMap(persons, [&](qsizetype p) {
        Card &card = cardOf[p];
        card.name = people.at(p).name;
        card.aliases = people.at(p).aliases;
        // The meetings of the person's actions and decisions, each position once, with its instant.
        std::vector<bool> taken(size_t(sources.meetings.size()));
        std::vector<std::pair<qint64, qint32>> dated;
        const auto take = [&](qint32 m) {
            if (!taken[size_t(m)]) {
                taken[size_t(m)] = true;
                dated.push_back({index.instant(m), m});
            }
        };
        std::vector<std::pair<qint64, qint32>> open;
        qint32 lastRun = -1;
        for (const qint32 i : actionsOf.at(p)) {
            if (const qint32 run = facts.run[size_t(i)]; run != lastRun) {
                lastRun = run;
                index.each(runMeeting[size_t(run)], take);
            }
            if (!facts.done[size_t(i)])
                open.push_back({facts.openKey[size_t(i)], i});
        }
        // Equal keys in list order.
        std::stable_sort(open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        card.open.reserve(open.size());
        for (const auto &entry : open)
            card.open.push_back(entry.second);

        const QList<qsizetype> &decisions = decisionsOfPerson.at(p);
        card.decisionCount = decisions.size();
        const QString *lastID = nullptr;
        for (qsizetype k = 0; k < decisions.size(); ++k) {
            const DecisionItem &decision = sources.decisions.at(decisions.at(k));
            if (k < shown)
                card.decisions.append({decision.id(), decision.text, decision.meetingID});
            // A decision of the same meeting as the one before adds none.
            if (lastID && *lastID == decision.meetingID)
                continue;
            lastID = &decision.meetingID;
            index.each(index.first(decision.meetingID), take);
        }

        // Newest first, equal dates in list order: only the first few are listed.
        card.meetingCount = qsizetype(dated.size());
        const auto newer
            = [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; };
        const auto listed = dated.begin() + std::min<qsizetype>(shown, qsizetype(dated.size()));
        std::partial_sort(dated.begin(), listed, dated.end(), newer);
        for (auto it = dated.begin(); it != listed; ++it) {
            const Meeting &meeting = sources.meetings.at(it->second);
            card.meetings.append({meeting.id, meeting.title, meeting.date});
        }
        if (!card.meetings.isEmpty())
            card.lastSeen = card.meetings.constFirst().date;
    });
    if (ownerLists)
        *ownerLists = std::move(facts.owners);
    return cards;
}

bool patch(QList<Card> &built, const QList<ActionItem> &actions, qint32 at)
{
    const ActionItem &action = actions.at(at);
    QSet<QString> owners;
    for (const QString &owner : action.owners)
        owners.insert(TextKit::fold(owner));
    // An empty variant matches nothing.
    owners.remove(QString());
    // Ordered as the making orders them: by their key, equal keys in list order.
    const auto before = [&actions](qint32 a, qint32 b) {
        const qint64 ka = PeopleDigest::openKey(actions.at(a));
        const qint64 kb = PeopleDigest::openKey(actions.at(b));
        return ka != kb ? ka < kb : a < b;
    };
    bool changed = false;
    for (Card &card : built) {
        // A card holds the actions of an owner that is one of its variants, as the making matches them.
        bool owned = owners.contains(TextKit::fold(card.name));
        for (qsizetype i = 0; !owned && i < card.aliases.size(); ++i)
            owned = owners.contains(TextKit::fold(card.aliases.at(i)));
        if (!owned)
            continue;
        std::vector<qint32> open = card.open;
        std::erase(open, at);
        if (!action.done)
            open.insert(std::lower_bound(open.begin(), open.end(), at, before), at);
        if (open != card.open) {
            card.open = std::move(open);
            changed = true;
        }
    }
    return changed;
}

} // namespace PeopleCards
