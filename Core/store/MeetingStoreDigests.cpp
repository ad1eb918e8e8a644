// The store's side of the digests: its published lists handed to the pure functions.
#include "Core/store/MeetingStore.h"

#include "Core/store/AnalyticsDigest.h"
#include "Core/store/PeopleDigest.h"

namespace {

// Each name goes in with its variants and its group as the store knows them. The three lists are
// handed over once, as one Sources for all the people, not gathered again for each.
QList<PersonSummary> summariesOf(const MeetingStore &store, const QStringList &names)
{
    QList<PeopleDigest::Person> people;
    people.reserve(names.size());
    for (const QString &name : names)
        people.append({name, store.personVariants(name), store.personGroups().value(name)});
    return PeopleDigest::summaries(people, PeopleDigest::Sources(store.actions(), store.decisions(), store.meetings()));
}

} // namespace

// Owners pass through canonicalPersonName before they are counted, so variants that resolve to one
// name share a slice.
QList<AnalyticsSlice> MeetingStore::actionsByPerson(const QList<ActionItem> &actions) const
{
    return AnalyticsDigest::byPerson(actions, [this](const QString &owner) { return canonicalPersonName(owner); });
}

PersonSummary MeetingStore::personSummary(const QString &name) const
{
    return PeopleDigest::summary(name,
        personVariants(name),
        personGroups().value(name),
        actions(),
        decisions(),
        m_meetings);
}

QList<PersonSummary> MeetingStore::sortedPersonSummaries() const
{
    return PeopleDigest::sorted(summariesOf(*this, actionOwners()));
}

// The figures are made anew, as in sortedPersonSummaries, but the order comes from the list given
// instead of a fresh sort.
QList<PersonSummary> MeetingStore::refreshedPersonSummaries(const QList<PersonSummary> &keepingOrderOf) const
{
    return PeopleDigest::reordered(summariesOf(*this, actionOwners()), keepingOrderOf);
}
