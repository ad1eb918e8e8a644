#include "ui/actions/PeopleCards.h"

#include "Core/base/TextKit.h"
#include "Core/store/PeopleDigest.h"
#include "Core/store/ProjectNames.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace PeopleCards {

namespace {

// Every distinct owner under its canonical name, sorted: the same few spellings stand on many
// actions, each resolved and folded once.
QStringList owners(const Sources &sources)
{
    QHash<QString, qsizetype> byFolded;
    QStringList names;
    QSet<QString> spellings;
    for (const ActionItem &item : sources.actions) {
        for (const QString &owner : item.owners) {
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

} // namespace

QList<Card> build(const Sources &sources)
{
    const QStringList names = owners(sources);
    QList<PeopleDigest::Person> people;
    people.reserve(names.size());
    for (const QString &name : names) {
        const QStringList aliases = sources.groups.value(name);
        people.append({name, QStringList{name} + aliases, aliases});
    }
    const PeopleDigest::Sources lists(sources.actions, sources.decisions, sources.meetings);
    const QList<PeopleDigest::Positions> found = PeopleDigest::positions(people, lists);
    QList<Card> cards;
    cards.reserve(people.size());
    for (qsizetype p = 0; p < people.size(); ++p) {
        const PeopleDigest::Positions &at = found.at(p);
        Card card;
        card.name = people.at(p).name;
        card.aliases = people.at(p).aliases;
        card.open.reserve(size_t(at.open.size()));
        for (const qsizetype i : at.open)
            card.open.push_back(qint32(i));
        card.decisionCount = at.decisions.size();
        for (qsizetype i = 0; i < at.decisions.size() && i < shown; ++i) {
            const DecisionItem &decision = sources.decisions.at(at.decisions.at(i));
            card.decisions.append({decision.id, decision.text, decision.meetingID});
        }
        card.meetingCount = at.meetings.size();
        for (qsizetype i = 0; i < at.meetings.size() && i < shown; ++i) {
            const Meeting &meeting = sources.meetings.at(at.meetings.at(i));
            card.meetings.append({meeting.id, meeting.title, meeting.date});
        }
        if (!card.meetings.isEmpty())
            card.lastSeen = card.meetings.constFirst().date;
        cards.append(std::move(card));
    }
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
