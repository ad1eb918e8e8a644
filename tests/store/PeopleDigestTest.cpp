/*
 * Checks how actions, decisions and meetings are gathered into one summary per person, and how
 * lists of summaries are ordered. The first tests call PeopleDigest directly with hand-built
 * items; the last one writes notes and _people.json to disk and follows them through MeetingStore
 * to the same kind of summary. Owners are matched whole and decisions by substring, both against
 * the person's variants, and the meetings of what matched give the last date seen. Two orders are
 * covered: the sorted one for a first display, and the one that keeps people where they are
 * already shown.
 */
#include "Core/store/PeopleDigest.h"

#include "Core/base/Json.h"
#include "Core/store/MeetingStore.h"
#include "tests/store/DigestFixtures.h"

using namespace DigestFixtures;

namespace {

class PeopleDigestTest : public DigestTest
{
};

// Lists of ids keep the order, so a comparison checks the sorting as well as the content.
QStringList ids(const QList<ActionItem> &items)
{
    QStringList out;
    for (const ActionItem &item : items)
        out.append(item.id());
    return out;
}

QStringList ids(const QList<Meeting> &items)
{
    QStringList out;
    for (const Meeting &item : items)
        out.append(item.id);
    return out;
}

QStringList names(const QList<PersonSummary> &summaries)
{
    QStringList out;
    for (const PersonSummary &s : summaries)
        out.append(s.name);
    return out;
}

// lastSeen is set directly and has no tie to the January meeting of the actions, so the count and
// the date can be varied apart from each other.
PersonSummary person(const QString &name, int open, const std::optional<QDateTime> &lastSeen)
{
    PersonSummary s;
    s.name = name;
    const Meeting m = meetingAt(u"m"_qs, local(2025, 1, 1));
    for (int i = 0; i < open; ++i)
        s.open.append(actionOf(m, {name}, false, std::nullopt, i));
    s.lastSeen = lastSeen;
    return s;
}

// Owners match as whole names with case and accents folded: "ÀNNA" is Anna, "Anna Rossi" is not.
// Decisions match on any part of the text, so "Giovanna" and "Annalisa" both count because they
// contain "anna".
TEST_F(PeopleDigestTest, SummaryMatchesWholeOwnersAndDecisionSubstrings)
{
    const Meeting march = meetingAt(u"march"_qs, local(2025, 3, 10));
    const Meeting april = meetingAt(u"april"_qs, local(2025, 4, 10));
    const Meeting may = meetingAt(u"may"_qs, local(2025, 5, 10));
    const Meeting june = meetingAt(u"june"_qs, local(2025, 6, 10));
    const QList<ActionItem> actions = {
        actionOf(march, {u"ÀNNA"_qs}, false, local(2025, 5, 3), 1),
        actionOf(march, {u"Anna Rossi"_qs}, false, std::nullopt, 2),
        actionOf(april, {u"Anna"_qs, u"Annina"_qs}, false, std::nullopt, 3), // two variants: listed once
        actionOf(april, {u"Bruno"_qs, u"anna"_qs}, false, local(2025, 5, 1), 4),
        actionOf(may, {u"Anna"_qs}, true, local(2025, 4, 1), 5), // done: only its meeting counts
    };
    const QList<DecisionItem> decisions = {
        decisionOf(june, u"Giovanna approva il budget"_qs, 1),
        decisionOf(march, u"Nulla da dire"_qs, 2),
        decisionOf(june, u"Annalisa segue il rilascio"_qs, 3),
    };
    // Deliberately out of order, since the result must come out newest first whatever order the
    // meetings are given in.
    const QList<Meeting> meetings = {march, june, may, april};

    const PersonSummary anna
        = PeopleDigest::summary(u"Anna"_qs, {u"Anna"_qs, u"Annina"_qs}, {u"Annina"_qs}, actions, decisions, meetings);
    EXPECT_EQ(anna.name, u"Anna");
    EXPECT_EQ(anna.id(), u"Anna");
    EXPECT_EQ(anna.aliases, QStringList({u"Annina"_qs}));
    // Due 1 May, due 3 May, then undated.
    EXPECT_EQ(ids(anna.open), QStringList({actions.at(3).id(), actions.at(0).id(), actions.at(2).id()}));
    ASSERT_EQ(anna.decisions.size(), 2);
    EXPECT_EQ(anna.decisions.at(0).line, 1);
    EXPECT_EQ(anna.decisions.at(1).line, 3);
    // June is here through its decisions alone and May through a done action; neither adds an open
    // one.
    EXPECT_EQ(ids(anna.meetings), QStringList({u"june"_qs, u"may"_qs, u"april"_qs, u"march"_qs}));
    // The newest of those meetings, so a decision is enough to move the date.
    EXPECT_EQ(anna.lastSeen, local(2025, 6, 10));

    // Aliases are reported, never matched.
    const PersonSummary reported
        = PeopleDigest::summary(u"Anna"_qs, {u"Anna"_qs}, {u"Annina"_qs, u"Bruno"_qs}, actions, {}, meetings);
    EXPECT_EQ(ids(reported.open), QStringList({actions.at(3).id(), actions.at(0).id(), actions.at(2).id()}));

    const PersonSummary nobody = PeopleDigest::summary(u"Dario"_qs, {u"Dario"_qs}, {}, actions, decisions, meetings);
    EXPECT_TRUE(nobody.open.isEmpty());
    EXPECT_TRUE(nobody.decisions.isEmpty());
    EXPECT_TRUE(nobody.meetings.isEmpty());
    // With nothing matched the date stays unset rather than taking some default.
    EXPECT_FALSE(nobody.lastSeen);

    const PersonSummary empty = PeopleDigest::summary(u"Anna"_qs, {u"Anna"_qs}, {}, {}, {}, {});
    EXPECT_TRUE(empty.meetings.isEmpty());
    EXPECT_FALSE(empty.lastSeen);
}

TEST_F(PeopleDigestTest, FoldedOwnersMatchAccentsAndCaseOnly)
{
    const Meeting m = meetingAt(u"m"_qs, local(2025, 3, 10));
    const QList<ActionItem> actions = {
        actionOf(m, {u"Élise"_qs}, false, std::nullopt, 1),
        actionOf(m, {u"Elisa"_qs}, false, std::nullopt, 2),
        actionOf(m, {u"ELISE"_qs}, false, std::nullopt, 3),
    };
    // The variant is passed already folded. "Élise" and "ELISE" both fold to "elise", while
    // "Elisa" becomes "elisa", a different name.
    const PersonSummary elise = PeopleDigest::summary(u"Elise"_qs, {u"elise"_qs}, {}, actions, {}, {m});
    EXPECT_EQ(ids(elise.open), QStringList({actions.at(0).id(), actions.at(2).id()}));
}

TEST_F(PeopleDigestTest, AllDoneStillCountsTheMeetings)
{
    const Meeting old = meetingAt(u"old"_qs, local(2025, 1, 10));
    const Meeting gone = meetingAt(u"gone"_qs, local(2025, 6, 10)); // not in the store's list
    const QList<ActionItem> actions
        = {actionOf(old, {u"Anna"_qs}, true, std::nullopt, 1), actionOf(gone, {u"Anna"_qs}, true, std::nullopt, 2)};
    // Only the January meeting is passed. The action from June still names Anna, but its meeting
    // is not in the list, so it adds neither a meeting nor a later date.
    const PersonSummary anna = PeopleDigest::summary(u"Anna"_qs, {u"Anna"_qs}, {}, actions, {}, {old});
    EXPECT_TRUE(anna.open.isEmpty());
    EXPECT_EQ(ids(anna.meetings), QStringList({u"old"_qs}));
    EXPECT_EQ(anna.lastSeen, local(2025, 1, 10));
}

TEST_F(PeopleDigestTest, DisplayOrderIsOpenCountThenLastSeen)
{
    const QList<PersonSummary> input = {
        person(u"Never"_qs, 2, std::nullopt),
        person(u"Old"_qs, 2, local(2025, 1, 1)),
        person(u"Busy"_qs, 3, std::nullopt),
        person(u"Recent"_qs, 2, local(2025, 6, 1)),
        person(u"Idle"_qs, 0, local(2025, 7, 1)),
        person(u"Never2"_qs, 2, std::nullopt),
    };
    // Busy leads with three open actions though it has no date, and Idle comes last with none
    // though its date is the latest. Among those with two, June precedes January, and the two
    // without a date follow in the order given.
    EXPECT_EQ(names(PeopleDigest::sorted(input)),
        QStringList({u"Busy"_qs, u"Recent"_qs, u"Old"_qs, u"Never"_qs, u"Never2"_qs, u"Idle"_qs}));
}

TEST_F(PeopleDigestTest, ReorderedKeepsTheShownOrderAndAppendsNewPeopleAlphabetically)
{
    // Carla is listed twice to show that a repeated name yields one entry, at its first place.
    const QList<PersonSummary> shown
        = {person(u"Carla"_qs, 0, {}), person(u"Anna"_qs, 0, {}), person(u"Carla"_qs, 0, {})};
    const QList<PersonSummary> fresh = {person(u"Dario"_qs, 0, {}),
        person(u"Anna"_qs, 0, {}),
        person(u"Bruno"_qs, 0, {}),
        person(u"Carla"_qs, 0, {})};
    // Carla and Anna keep their shown places; Bruno and Dario are new, so they follow by name
    // although Dario comes first in the input.
    EXPECT_EQ(names(PeopleDigest::reordered(fresh, shown)),
        QStringList({u"Carla"_qs, u"Anna"_qs, u"Bruno"_qs, u"Dario"_qs}));

    // A person who is shown but no longer among the fresh summaries is dropped, not carried over.
    const QList<PersonSummary> withoutCarla
        = {person(u"Dario"_qs, 0, {}), person(u"Anna"_qs, 0, {}), person(u"Bruno"_qs, 0, {})};
    EXPECT_EQ(names(PeopleDigest::reordered(withoutCarla, shown)), QStringList({u"Anna"_qs, u"Bruno"_qs, u"Dario"_qs}));

    // Case does not decide the order of new names.
    EXPECT_EQ(
        names(PeopleDigest::reordered<PersonSummary>({person(u"bruno"_qs, 0, {}), person(u"Aldo"_qs, 0, {})}, {})),
        QStringList({u"Aldo"_qs, u"bruno"_qs}));
}

// The store's side: owners from the notes, variants from "_people.json", the published lists.
TEST_F(PeopleDigestTest, TheStoreBuildsOneSummaryPerActionOwner)
{
    // March gives Didar a dated open action, Anna a done one, and a decision that names "Didar R."
    // in its text.
    meeting(u"2025-03-01_10-00-00"_qs,
        {{u"notes.md"_qs,
            "# Avvio\n\n## Azioni\n- [ ] **Didar** – Inviare il preventivo \xF0\x9F\x93\x85 2025-03-20\n"
            "- [x] **Anna** – Chiudere il verbale\n\n## Decisioni\n- Didar R. guida il rilascio\n"}});
    meeting(u"2025-04-01_10-00-00"_qs,
        {{u"notes.md"_qs,
            "# Seguito\n\n## Azioni\n- [ ] **Didar R.** – Fissare la demo\n- [ ] **Bruno** – Preparare i conti\n"
            "- [ ] **Bruno** – Rivedere il contratto\n"}});
    // No action here: this decision alone links Anna to May.
    meeting(u"2025-05-01_10-00-00"_qs, {{u"notes.md"_qs, "# Chiusura\n\n## Decisioni\n- Anna firma\n"}});
    // "Didar Rossi" appears in none of the notes, so that name can only come from this file, which
    // joins the two spellings used there.
    writeFile(root() + u"/_people.json"_qs,
        Json::write(QJsonObject{{u"Didar Rossi"_qs, QJsonArray{u"Didar"_qs, u"Didar R."_qs}}}));

    MeetingStore store;
    // The files are already on disk at this point. Decisions have a reload of their own, and the
    // summaries below need both.
    store.reload();
    store.reloadDecisions();
    // Owners come out under their canonical names, each once and in alphabetical order; Anna is
    // among them although her only action is done.
    ASSERT_EQ(store.actionOwners(), QStringList({u"Anna"_qs, u"Bruno"_qs, u"Didar Rossi"_qs}));

    const PersonSummary didar = store.personSummary(u"Didar Rossi"_qs);
    EXPECT_EQ(didar.aliases, QStringList({u"Didar"_qs, u"Didar R."_qs}));
    // One action was written for "Didar" and one for "Didar R.", and both reach the same person.
    ASSERT_EQ(didar.open.size(), 2);
    EXPECT_EQ(didar.open.at(0).meetingID, u"2025-03-01_10-00-00"); // dated first
    // The text contains both "Didar" and "Didar R.", yet the decision is listed once.
    ASSERT_EQ(didar.decisions.size(), 1);
    EXPECT_EQ(ids(didar.meetings), QStringList({u"2025-04-01_10-00-00"_qs, u"2025-03-01_10-00-00"_qs}));
    // The lookup of aliases is exact.
    EXPECT_TRUE(store.personSummary(u"didar rossi"_qs).aliases.isEmpty());

    const QList<PersonSummary> sorted = store.sortedPersonSummaries();
    // Bruno and Didar Rossi have two open actions each; Bruno and Didar were last seen in April,
    // so their alphabetical order holds. Anna has none.
    EXPECT_EQ(names(sorted), QStringList({u"Bruno"_qs, u"Didar Rossi"_qs, u"Anna"_qs}));
    // Anna's done action is from March, so this date comes from the decision in May. It is the
    // latest of the three, but with no open action she still sorts last.
    EXPECT_EQ(sorted.at(2).lastSeen, QDateTime(QDate(2025, 5, 1), QTime(10, 0)));

    // Anna is put before Bruno, against the sorted order, and Didar Rossi is left out: the refresh
    // must keep the first two as shown and append the third.
    const QList<PersonSummary> shown = {sorted.at(2), sorted.at(0)};
    EXPECT_EQ(names(store.refreshedPersonSummaries(shown)), QStringList({u"Anna"_qs, u"Bruno"_qs, u"Didar Rossi"_qs}));
    // The refreshed entry equals Bruno's full summary, not just his name.
    EXPECT_EQ(store.refreshedPersonSummaries(shown).at(1), store.personSummary(u"Bruno"_qs));
}

} // namespace
