/*
 * Checks the people page's view models directly, with no QML loaded: card contents and order, the
 * name filter, the merge panel and the page's reaction to store changes. Most tests follow one
 * path: write meeting notes (and sometimes the people file) to disk, reload the store, create a
 * page, wait for its worker thread, then compare rows and roles. The two tests on following
 * changes keep one page alive while the store changes and compare it with a page made afresh. The
 * last part leaves the store out and compares PeopleCards::build with a slower reference over
 * seeded random libraries.
 */
#include "Core/store/PeopleDigest.h"
#include "tests/ui/ModelMirror.h"
#include "tests/ui/actions/ActionsFixture.h"
#include "ui/actions/MergePersonModel.h"
#include "ui/actions/PeopleViewModel.h"
#include "ui/actions/PersonAvatar.h"

#include "Core/base/TextKit.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

// Holds at most one page together with a model tester that aborts on the first breach of the item
// model rules. Tests that need a second page at the same time create it as a local over the same
// store.
class PeopleTest : public ActionsFixture
{
protected:
    // Releases in order of dependence: the tester watches a model owned by the page, and the page
    // was built on the store that the base fixture tears down.
    void TearDown() override
    {
        cardsTester.reset();
        people.reset();
        ActionsFixture::TearDown();
    }
    // Replaces the current page, so a reference from an earlier call dangles as soon as this is
    // called again. Call it after reload(), once the files the test needs are on disk.
    PeopleViewModel &makePeople()
    {
        // The assignment below destroys the old page and its cards model, so the tester watching
        // that model has to go first.
        cardsTester.reset();
        people = std::make_unique<PeopleViewModel>(store.get());
        // Attached before appear(), so that the first filling of the cards is checked too.
        cardsTester = std::make_unique<QAbstractItemModelTester>(people->cards(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        people->appear();
        // What the page asks for after its first frame.
        people->reloadNotes();
        // One wait covers both requests, because the page stays busy until its cards are made.
        settled();
        return *people;
    }
    // The cards are made on a worker thread: the page is waited for after each change.
    void settled() const
    {
        // An EXPECT inside a helper: a timeout is recorded as a failure but the calling test runs
        // on, so later mismatches may only be a consequence of it.
        EXPECT_TRUE(waitUntil([this] { return !people->busy(); }));
    }
    // Gives the names in row order, which lets tests on sorting compare the list directly. Tests
    // that don't care about order sort it first.
    QStringList names() const
    {
        QStringList out;
        for (const PeopleCards::Card &p : people->cards()->rows())
            out.append(p.name);
        return out;
    }
    // Reads through data() as a view would, from the first card whose name matches exactly, with
    // case and accents counting. With no such card it records a failure and returns an invalid
    // QVariant, which converts to 0, false or an empty string.
    QVariant role(const QString &name, PeopleListModel::Role role) const
    {
        const QList<PeopleCards::Card> &rows = people->cards()->rows();
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows.at(i).name == name)
                return people->cards()->data(people->cards()->index(int(i)), role);
        ADD_FAILURE() << "no card for " << name.toStdString();
        return {};
    }
    // Takes raw bytes rather than a JSON object so that a test can also store a damaged file. The
    // valid form maps each canonical name to the list of its variants. The tests here write it
    // before reload().
    void writePeople(const QByteArray &json) { writeFile(root + QStringLiteral("/_people.json"), json); }

    // Declared before the tester, so that even without TearDown the members' reverse destruction
    // would drop the tester first.
    std::unique_ptr<PeopleViewModel> people;
    std::unique_ptr<QAbstractItemModelTester> cardsTester;
};

TEST(PersonInitialsTest, TakesTheFirstCharacterOfTheFirstTwoSpaceSeparatedWords)
{
    // Only a space separates words: the tab in "Anna\tRossi" leaves one word and one initial. The
    // third word of "anna maria rossi" is ignored, runs of spaces give no empty initials, and
    // upper-casing keeps the accent of "é".
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("anna maria rossi"), QStringLiteral("AM")},
        {QStringLiteral("élise"), QStringLiteral("É")},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("Anna\tRossi"), QStringLiteral("A")},
        {QStringLiteral("  Bo  "), QStringLiteral("B")},
        {QString(), QString()},
    };
    for (const auto &[name, initials] : cases)
        EXPECT_EQ(personInitials(name), initials) << name.toStdString();
}

TEST_F(PeopleTest, FiltersCanonicalNamesFoldedAndTrimmed)
{
    // Bobby owns an action only under this variant, so the card is headed Roberto and the query
    // "bobby" finds nothing.
    writePeople(R"({"Roberto":["Bobby"]})");
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Élise** — Uno\n- [ ] **marco** — Due\n- [ ] **Bobby** — Tre\n"));
    reload();
    PeopleViewModel &vm = makePeople();
    // Each case is the query, the names left and whether the clear button shows. Three spaces
    // filter nothing, yet the button shows because the field isn't empty.
    const QList<std::tuple<QString, QStringList, bool>> cases = {
        {QStringLiteral("elise"), {QStringLiteral("Élise")}, true},
        {QStringLiteral("MARCO"), {QStringLiteral("marco")}, true},
        {QStringLiteral("bobby"), {}, true}, // an alias is not searched
        {QStringLiteral("   "), {QStringLiteral("Élise"), QStringLiteral("Roberto"), QStringLiteral("marco")}, true},
        {QString(), {QStringLiteral("Élise"), QStringLiteral("Roberto"), QStringLiteral("marco")}, false},
    };
    for (const auto &[query, expected, clear] : cases) {
        vm.setQuery(query);
        QStringList shown = names();
        // Both sides are sorted the same way because this test is about which cards remain, not
        // about their order.
        shown.sort(Qt::CaseInsensitive);
        QStringList want = expected;
        want.sort(Qt::CaseInsensitive);
        EXPECT_EQ(shown, want) << query.toStdString();
        EXPECT_EQ(vm.showClear(), clear) << query.toStdString();
    }
    // People exist here but none match, so the text speaks of the name. A library without any
    // owners gets a different text, checked in the next test.
    vm.setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(vm.emptyText(), QStringLiteral("Nessuno con questo nome."));
}

TEST_F(PeopleTest, AnEmptyLibraryShowsTheNoPeopleText)
{
    PeopleViewModel &vm = makePeople();
    EXPECT_FALSE(vm.hasOwners());
    EXPECT_TRUE(vm.emptyText().startsWith(QStringLiteral("Ancora nessuno.")));
}

TEST_F(PeopleTest, ShowsFiveDecisionsAndMeetingsAndCountsTheRest)
{
    // The single open action gives Anna a card and her "1 in sospeso"; the seven decisions that
    // name her exceed the five shown by two.
    QString decisions = QStringLiteral("# Piano\n- [ ] **Anna** — Uno\n## Decisioni\n");
    for (int i = 1; i <= 7; ++i)
        decisions += QStringLiteral("- Anna guida il punto %1\n").arg(i);
    meeting(QStringLiteral("2026-03-01_09-00-00"), QStringLiteral("Piano"), decisions);
    // Six earlier meetings, 1 to 6 February, plus the one of 1 March make seven: five are listed
    // and two counted. Their actions are ticked, so they add meetings without adding to the
    // pending count.
    for (int d = 1; d <= 6; ++d)
        meeting(QStringLiteral("2026-02-0%1_09-00-00").arg(d),
            QStringLiteral("Giro %1").arg(d),
            QStringLiteral("- [x] **Anna** — Fatto %1\n").arg(d));
    reload();
    makePeople();
    EXPECT_EQ(role(QStringLiteral("Anna"), PeopleListModel::DecisionsRole).toList().size(), 5);
    EXPECT_EQ(role(QStringLiteral("Anna"), PeopleListModel::MoreDecisionsRole).toString(), QStringLiteral("+ 2 altre"));
    const QVariantList meetings = role(QStringLiteral("Anna"), PeopleListModel::MeetingsRole).toList();
    ASSERT_EQ(meetings.size(), 5);
    // The newest meeting comes first, so the March one leads although it was written to disk
    // before the others.
    EXPECT_EQ(meetings.first().toMap().value(QStringLiteral("date")).toString(), QStringLiteral("1 mar 2026"));
    EXPECT_EQ(role(QStringLiteral("Anna"), PeopleListModel::MoreMeetingsRole).toString(), QStringLiteral("+ 2 altre"));
    EXPECT_EQ(role(QStringLiteral("Anna"), PeopleListModel::PendingTextRole).toString(),
        QStringLiteral("1 in sospeso"));
    EXPECT_TRUE(role(QStringLiteral("Anna"), PeopleListModel::SeenTextRole).toString().startsWith(u"vista "));

    // A summary without a last-seen date has no label.
    PeopleCards::Card unseen;
    unseen.name = QStringLiteral("Zoe");
    // Applies a hand-made card straight to the model, bypassing the worker. With no open actions
    // its pending label is empty as well.
    people->cards()->apply({unseen});
    EXPECT_EQ(role(QStringLiteral("Zoe"), PeopleListModel::SeenTextRole).toString(), QString());
    EXPECT_EQ(role(QStringLiteral("Zoe"), PeopleListModel::PendingTextRole).toString(), QString());
}

TEST_F(PeopleTest, ATickKeepsTheCardsInPlaceAndReturningSortsAfresh)
{
    // Anna starts ahead of Bruno with two open actions against one. Ticking both of hers leaves 0
    // against 1, which would reverse the order if the cards were sorted again.
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Anna** — Uno\n- [ ] **Anna** — Due\n- [ ] **Bruno** — Tre\n"));
    reload();
    PeopleViewModel &vm = makePeople();
    vm.toggle(QStringLiteral("Anna"));
    ASSERT_EQ(names(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bruno")}));
    // A reset would make a view rebuild its delegates and lose its place, so the changes must
    // arrive as finer signals.
    QSignalSpy resets(vm.cards(), &QAbstractItemModel::modelReset);
    // action() is called for each tick rather than once, so the store is handed the item as it
    // stands after the previous change.
    ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Uno"))));
    ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Due"))));
    settled();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bruno")}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(role(QStringLiteral("Anna"), PeopleListModel::OpenCountRole).toInt(), 0);
    EXPECT_TRUE(role(QStringLiteral("Anna"), PeopleListModel::ExpandedRole).toBool());

    // This destroys the page behind vm. The new page sorts by the current counts, Bruno's 1 before
    // Anna's 0, and starts with no card open.
    PeopleViewModel &again = makePeople();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Anna")}));
    EXPECT_TRUE(again.expanded().isEmpty());
}

// A page that comes back before any of the lists changed shows the last cards at once; after a
// change it makes them anew.
TEST_F(PeopleTest, APageThatComesBackBeforeAnyChangeShowsTheLastCardsAtOnce)
{
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Anna** — Uno\n- [ ] **Anna** — Due\n- [ ] **Bruno** — Tre\n"));
    reload();
    // Copied out of the page, which is destroyed at the end of the block. What the next page shows
    // at once therefore can't come from a page still alive.
    QList<PeopleCards::Card> first;
    {
        PeopleViewModel page(store.get());
        page.appear();
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
        first = page.cards()->rows();
    }
    ASSERT_EQ(first.size(), 2);
    PeopleViewModel again(store.get());
    again.appear();
    // Checked right after appear() with no wait in between: the rows must already be there, not
    // arrive from a worker.
    EXPECT_FALSE(again.busy());
    EXPECT_EQ(again.cards()->rows(), first);

    ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Uno"))));
    PeopleViewModel after(store.get());
    after.appear();
    // The tick outdated the remembered cards, so this page has to make its own and is busy first.
    EXPECT_TRUE(after.busy());
    ASSERT_TRUE(waitUntil([&] { return !after.busy(); }));
    // Both pages agree on order as well as content: after the tick Anna and Bruno have one open
    // action each, and Anna stays first either way.
    EXPECT_EQ(after.cards()->rows(), again.cards()->rows()) << "the page that stayed follows the tick";
    EXPECT_NE(after.cards()->rows(), first);
}

TEST_F(PeopleTest, MergeOffersOtherOwnersWithTheirOpenActions)
{
    // Two kinds of variant are covered: Bobby appears without Bob, while Carla and Carlotta stand
    // together on one action and must count it once.
    writePeople(R"({"Bob":["Bobby"],"Carla":["Carlotta"]})");
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Robert** — Uno\n- [ ] **Bobby** — Due\n- [ ] **Carla / Carlotta** — Tre\n"
                       "- [x] **Dario** — Quattro\n- [ ] **Élodie** — Cinque\n"));
    reload();
    MergePersonModel merge(store.get());
    merge.setPerson(QStringLiteral("Robert"));
    QStringList others = merge.others();
    // The plain sort compares code units, which puts "Élodie" after every ASCII name; the expected
    // list is written in that order.
    others.sort();
    EXPECT_EQ(others,
        (QStringList{QStringLiteral("Bob"),
            QStringLiteral("Carla"),
            QStringLiteral("Dario"),
            QStringLiteral("Élodie")}));
    EXPECT_EQ(merge.openActions(QStringLiteral("Bob")), 1); // only under its alias
    EXPECT_EQ(merge.openActions(QStringLiteral("Carla")), 1); // name and alias on one action
    // Dario's one action is ticked, so he is offered for merging but with a count of zero.
    EXPECT_EQ(merge.openActions(QStringLiteral("Dario")), 0);
    // The search is trimmed and folded like the page's filter, so "  elo " finds "Élodie".
    merge.setQuery(QStringLiteral("  elo "));
    EXPECT_EQ(merge.results(), QStringList{QStringLiteral("Élodie")});
    merge.setQuery(QStringLiteral("nessuno"));
    EXPECT_TRUE(merge.results().isEmpty());
}

TEST_F(PeopleTest, MergingMovesTheNameAndItsVariantsUnderThePersonAtOnce)
{
    // Bob already has a variant, so merging him into Robert has to bring Bobby along instead of
    // leaving him under a name that is itself a variant.
    writePeople(R"({"Bob":["Bobby"]})");
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral(
            "- [ ] **Robert** — Uno\n- [ ] **Bob** — Due\n- [ ] **Bobby** — Tre\n- [ ] **Anna** — Quattro\n"));
    reload();
    PeopleViewModel &vm = makePeople();
    MergePersonModel merge(store.get());
    merge.setPerson(QStringLiteral("Robert"));
    merge.setQuery(QStringLiteral("b"));
    merge.setOpen(true);
    // merge() takes the name to absorb; the person set on the panel is the one that remains.
    // Success closes the panel.
    ASSERT_TRUE(merge.merge(QStringLiteral("Bob")));
    EXPECT_FALSE(merge.isOpen());
    settled();
    EXPECT_FALSE(names().contains(QStringLiteral("Bob")));
    // Uno, Due and Tre now all count for Robert, whichever of the three names the note uses.
    // Anna's Quattro does not.
    EXPECT_EQ(role(QStringLiteral("Robert"), PeopleListModel::OpenCountRole).toInt(), 3);
    QStringList aliases = role(QStringLiteral("Robert"), PeopleListModel::AliasesRole).toStringList();
    aliases.sort();
    EXPECT_EQ(aliases, (QStringList{QStringLiteral("Bob"), QStringLiteral("Bobby")}));
    // The panel opens again on the previous search, without the merged name.
    merge.setOpen(true);
    EXPECT_EQ(merge.query(), QStringLiteral("b"));
    EXPECT_FALSE(merge.results().contains(QStringLiteral("Bob")));

    // Separating Bobby gives that name a card of its own, although it was Bob's variant before the
    // merge and not one added to Robert directly.
    ASSERT_TRUE(vm.unmerge(QStringLiteral("Bobby")));
    settled();
    EXPECT_TRUE(names().contains(QStringLiteral("Bobby")));
}

TEST_F(PeopleTest, AMergeThatCouldNotBeSavedKeepsThePanelWithTheCaption)
{
    // The file is not valid JSON. Saving a merge over it would lose whatever it held, so the merge
    // is refused and the bytes must stay exactly as they were.
    writePeople("{ damaged");
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Robert** — Uno\n- [ ] **Bob** — Due\n"));
    reload();
    PeopleViewModel &vm = makePeople();
    MergePersonModel merge(store.get());
    merge.setPerson(QStringLiteral("Robert"));
    merge.setOpen(true);
    EXPECT_FALSE(merge.merge(QStringLiteral("Bob")));
    // On failure the panel stays open to show the reason, and closing it clears the message, so
    // the next opening starts without it.
    EXPECT_TRUE(merge.isOpen());
    EXPECT_EQ(merge.failure(), QStringLiteral("Modifica non salvata: il file delle persone non si può scrivere."));
    EXPECT_EQ(readFile(root + QStringLiteral("/_people.json")), QByteArray("{ damaged"));
    settled();
    EXPECT_TRUE(names().contains(QStringLiteral("Bob")));
    merge.setOpen(false);
    EXPECT_TRUE(merge.failure().isEmpty());

    // Separating a name reports false as well while the people file is damaged.
    EXPECT_FALSE(vm.unmerge(QStringLiteral("Bob")));
}

TEST_F(PeopleTest, ANameThatIsAnotherPersonsStaysThereAndThePanelSaysWhy)
{
    writePeople(R"({"Bob":["Bobby"]})");
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Robert** — Uno\n- [ ] **Bob** — Due\n"));
    reload();
    makePeople();
    MergePersonModel merge(store.get());
    merge.setPerson(QStringLiteral("Robert"));
    merge.setOpen(true);
    // "bobby" differs in case from the stored variant and is still recognised as Bob's. The
    // message names Bob, the person who holds it, and neither the file nor the cards change.
    EXPECT_FALSE(merge.merge(QStringLiteral("bobby")));
    EXPECT_TRUE(merge.isOpen());
    EXPECT_TRUE(merge.failure().contains(QStringLiteral("«Bob»"))) << merge.failure().toStdString();
    EXPECT_EQ(readFile(root + QStringLiteral("/_people.json")), QByteArray(R"({"Bob":["Bobby"]})"));
    EXPECT_TRUE(names().contains(QStringLiteral("Bob")));
}

TEST_F(PeopleTest, OpensOnlyMeetingsTheStoreStillLists)
{
    meeting(QStringLiteral("2026-03-01_09-00-00"), QStringLiteral("Budget"), QStringLiteral("- [ ] **Anna** — Uno\n"));
    reload();
    PeopleViewModel &vm = makePeople();
    QSignalSpy opened(&vm, &PeopleViewModel::openMeetingRequested);
    // The first id is listed and the second isn't, so of the two calls only one may emit the
    // signal.
    vm.openMeeting(QStringLiteral("2026-03-01_09-00-00"));
    vm.openMeeting(QStringLiteral("2020-01-01_00-00-00"));
    EXPECT_EQ(opened.count(), 1);
}

// The cards follow the store's changes; after each kind of change they hold what cards made
// afresh would (in the order they stood), and what the signals told a view is what they hold.
TEST_F(PeopleTest, ATickPatchesItsOwnersCardInPlaceAsAFreshMakingWould)
{
    // Annetta's action belongs on Anna's card, so a tick has to find the card through the variant
    // and not by the owner's spelling.
    writePeople(R"({"Anna":["Annetta"]})");
    // Due and Cinque share 4 March across two meetings, Uno is due later, Tre has no date and Sei
    // starts ticked. Together they exercise ties, undated actions and an action that returns to
    // the open list.
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Anna** — Uno 📅 2026-03-09\n- [ ] **Annetta** — Due 📅 2026-03-04\n"
                       "- [ ] **Anna** — Tre\n- [ ] **Bruno** — Quattro 📅 2026-03-04\n"));
    meeting(QStringLiteral("2026-02-20_15-00-00"),
        QStringLiteral("Revisione"),
        QStringLiteral("- [ ] **Anna** — Cinque 📅 2026-03-04\n- [x] **Anna** — Sei 📅 2026-03-06\n"));
    reload();
    PeopleViewModel &vm = makePeople();
    vm.toggle(QStringLiteral("Anna"));
    auto *list = role(QStringLiteral("Anna"), PeopleListModel::ActionsRole).value<PersonActionsModel *>();
    ASSERT_TRUE(list);
    // Both mirrors are attached before the first toggle. Each keeps its own copy built from the
    // model's signals, so a missing or wrong signal shows up as a difference from the model.
    ModelMirror listed(list, PersonActionsModel::ActionRole);
    ModelMirror counts(vm.cards(), PeopleListModel::OpenCountRole);
    // Each ticked or unticked in turn: equal due dates keep the list's order, undated go last.
    const char *toggled[] = {"Due", "Sei", "Tre", "Due", "Quattro", "Cinque", "Tre", "Cinque", "Uno"};
    // Anna's open count starts at 4 and goes 3, 4, 3, 4, 4, 3, 4, 5, 4. Quattro is Bruno's and
    // takes him to none; at the end Due, Cinque, Sei and Tre are open on Anna's card.
    for (const char *text : toggled) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(store->toggleAction(*action(QString::fromUtf8(text))));
        // Patched where it stands: no cards are being made.
        EXPECT_FALSE(vm.busy());
        PeopleViewModel fresh(store.get());
        fresh.appear();
        ASSERT_TRUE(waitUntil([&] { return !fresh.busy(); }));
        // A fresh page sorts by its own counts while the old one keeps its places, so the fresh
        // cards are first put in the old page's order. Only content can then differ.
        QList<PeopleCards::Card> want = PeopleDigest::reordered(fresh.cards()->rows(), vm.cards()->rows());
        EXPECT_EQ(vm.cards()->rows(), want);
        EXPECT_EQ(counts.rows(), counts.actual());
        // A card stores positions into the store's action list, not the actions themselves, so
        // they are looked up in the list as it is after the toggle.
        QList<QVariant> expected;
        for (const PeopleCards::Card &card : want)
            if (card.name == QStringLiteral("Anna"))
                for (const qint32 at : card.open)
                    expected.append(QVariant::fromValue(store->actions().at(at)));
        // actual() is what the model holds now and rows() is what its signals led a view to
        // believe. Checking both tells wrong content apart from a wrong announcement.
        EXPECT_EQ(listed.actual(), expected);
        EXPECT_EQ(listed.rows(), expected);
    }
}

TEST_F(PeopleTest, FollowedCardsMatchFreshOnesAfterEveryKindOfChange)
{
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral("Budget"),
        QStringLiteral("# Budget\n- [ ] **Anna** — Uno 📅 2026-03-04\n- [ ] **Bruno** — Due\n## Decisioni\n"
                       "- Anna guida il rilascio\n"),
        {},
        QStringLiteral("Acme"));
    meeting(QStringLiteral("2026-02-20_15-00-00"),
        QStringLiteral("Revisione"),
        QStringLiteral("# Revisione\n- [ ] **Anna** — Tre\n- [x] **Carla** — Quattro\n"));
    reload();
    PeopleViewModel &vm = makePeople();
    vm.toggle(QStringLiteral("Anna"));
    // This local hides the fixture's names(), which is why the code below writes this->names().
    ModelMirror names(vm.cards(), PeopleListModel::NameRole);
    ModelMirror counts(vm.cards(), PeopleListModel::OpenCountRole);
    // Every role a card shows follows the roles its changes announce.
    std::vector<std::unique_ptr<ModelMirror>> shown;
    for (const PeopleListModel::Role r : {PeopleListModel::AliasesRole,
             PeopleListModel::PendingTextRole,
             PeopleListModel::SeenTextRole,
             PeopleListModel::DecisionsRole,
             PeopleListModel::MoreDecisionsRole,
             PeopleListModel::MeetingsRole,
             PeopleListModel::MoreMeetingsRole})
        shown.push_back(std::make_unique<ModelMirror>(vm.cards(), r));
    // The decisions' rows are made again only when the decisions read differently.
    int decisionsAnnounced = 0;
    QObject::connect(vm.cards(),
        &QAbstractItemModel::dataChanged,
        vm.cards(),
        [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            // In Qt an empty role list means that any role may have changed, so it counts as an
            // announcement of the decisions too.
            if (!roles.isEmpty() && !roles.contains(PeopleListModel::DecisionsRole))
                return;
            // A change may span several rows; only Anna's row is counted, because only her
            // decisions are compared before and after each step.
            for (int row = from.row(); row <= to.row(); ++row)
                decisionsAnnounced += vm.cards()->rows().at(row).name == QStringLiteral("Anna") ? 1 : 0;
        });
    // Keyed by name so that two pages can be compared whatever order their cards stand in. Order
    // is checked separately further down.
    const auto byName = [](const QList<PeopleCards::Card> &cards) {
        std::map<QString, PeopleCards::Card> out;
        for (const PeopleCards::Card &card : cards)
            out.emplace(card.name, card);
        return out;
    };
    // Looks the meeting up when a change runs, since earlier changes may have altered it. An id
    // the store doesn't list gives an empty Meeting.
    const auto find = [&](const QString &id) {
        for (const Meeting &m : store->meetings())
            if (m.id == id)
                return m;
        return Meeting();
    };
    // The steps run in order on one page and each builds on the one before, so they can't be
    // reordered freely: restore needs the meeting that trash removed. An ASSERT inside a step ends
    // only that step's function, and the checks after it still run.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"tick", [&] { ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Uno")))); }},
        {"owner", [&] { ASSERT_TRUE(store->setOwner(*action(QStringLiteral("Due")), QStringLiteral("Anna"))); }},
        {"edit",
            [&] {
                // The new line for Dario comes first and moves Anna's and Carla's actions down, so
                // positions held by cards shift even where the actions themselves are the same.
                writeFile(root + QStringLiteral("/2026-02-20_15-00-00/notes.md"),
                    "# Revisione\n- [ ] **Dario** — Nuova\n- [ ] **Anna** — Tre\n- [x] **Carla** — Quattro\n");
                store->reload();
            }},
        {"decisions",
            [&] {
                // The text repeats what the tick and owner steps did, Uno ticked and Due moved to
                // Anna, so that only the decisions differ from the previous state.
                writeFile(root + QStringLiteral("/2026-03-01_09-00-00/notes.md"),
                    "# Budget\n- [x] **Anna** — Uno 📅 2026-03-04\n- [ ] **Anna** — Due\n## Decisioni\n"
                    "- Bruno e Anna scelgono il fornitore\n");
                store->reload();
                // The decisions are taken from the notes, which the page reads again on this
                // request.
                vm.reloadNotes();
            }},
        {"rename", [&] { ASSERT_TRUE(store->rename(find(QStringLiteral("2026-03-01_09-00-00")), u"Bilancio"_qs)); }},
        {"move", [&] { ASSERT_TRUE(store->assign(find(QStringLiteral("2026-02-20_15-00-00")), u"Acme"_qs)); }},
        {"trash", [&] { ASSERT_TRUE(store->trash(find(QStringLiteral("2026-02-20_15-00-00")))); }},
        {"restore",
            [&] {
                const QList<Meeting> trashed = store->trashedMeetings();
                ASSERT_EQ(trashed.size(), 1);
                ASSERT_TRUE(store->restore(trashed.first()));
            }},
    };
    QStringList order = this->names();
    auto *list = role(QStringLiteral("Anna"), PeopleListModel::ActionsRole).value<PersonActionsModel *>();
    // Anna's card stays open throughout, and every step must leave the same list model in place,
    // or a view bound to it would lose its rows.
    ASSERT_TRUE(list);
    ModelMirror listed(list, PersonActionsModel::ActionRole);
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        const QVariant decisionsBefore = role(QStringLiteral("Anna"), PeopleListModel::DecisionsRole);
        decisionsAnnounced = 0;
        change();
        settled();
        // Checked one way only: equal decisions must not be announced. When they do change, the
        // mirrors below catch a missing announcement.
        if (role(QStringLiteral("Anna"), PeopleListModel::DecisionsRole) == decisionsBefore) {
            EXPECT_EQ(decisionsAnnounced, 0);
        }
        PeopleViewModel fresh(store.get());
        fresh.appear();
        ASSERT_TRUE(waitUntil([&] { return !fresh.busy(); }));
        EXPECT_EQ(byName(vm.cards()->rows()), byName(fresh.cards()->rows()));
        // The cards shown before keep their places; new people follow.
        const QStringList now = this->names();
        // Compares only the people present both before and after the step, in their relative
        // order. Dario arriving with the edit, or leaving when his meeting is trashed, doesn't
        // disturb the check.
        QStringList kept;
        for (const QString &person : now)
            if (order.contains(person))
                kept.append(person);
        QStringList before;
        for (const QString &person : order)
            if (now.contains(person))
                before.append(person);
        EXPECT_EQ(kept, before);
        order = now;
        for (const ModelMirror *mirror : {&names, &counts})
            EXPECT_EQ(mirror->rows(), mirror->actual());
        for (const auto &mirror : shown)
            EXPECT_EQ(mirror->rows(), mirror->actual());
        // The open card lists the actions its card holds, as the store has them now.
        ASSERT_EQ(role(QStringLiteral("Anna"), PeopleListModel::ActionsRole).value<PersonActionsModel *>(), list);
        // The expected list comes from the fresh page's card, so the open list is checked against
        // an independent making and not against its own card.
        QList<QVariant> expected;
        for (const PeopleCards::Card &card : fresh.cards()->rows())
            if (card.name == QStringLiteral("Anna"))
                for (const qint32 at : card.open)
                    expected.append(QVariant::fromValue(store->actions().at(at)));
        EXPECT_EQ(listed.actual(), expected);
        EXPECT_EQ(listed.rows(), expected);
    }
}

// The cards as the store's summaries of each person would make them: the positions of the
// person's actions, decisions and meetings over the same lists, the people under their canonical
// names in collation order.
QList<PeopleCards::Card> summarisedCards(const PeopleCards::Sources &sources)
{
    // Each owner is mapped to the canonical name through the folded spelling, or kept as written
    // when it is nobody's variant. The first spelling met names the person: with "anna" before
    // "ÁNNA" there is one entry, "anna".
    QStringList names;
    QSet<QString> folded;
    for (const ActionItem &action : sources.actions)
        for (const QString &owner : action.owners) {
            const QString name = sources.aliasMap.value(TextKit::fold(owner), owner);
            if (!folded.contains(TextKit::fold(name))) {
                folded.insert(TextKit::fold(name));
                names.append(name);
            }
        }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator compares without regard to case, and the stable sort leaves names it finds
    // equal in the order they were met.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return collator(a, b); });
    QList<PeopleDigest::Person> people;
    // The second field lists every name to match, the canonical one and its variants; the third
    // holds the variants alone, as shown on the card.
    for (const QString &name : names)
        people.append({name, QStringList{name} + sources.groups.value(name), sources.groups.value(name)});
    // The result has one entry per person at the same index, which the loop below relies on.
    const QList<PeopleDigest::Positions> found
        = PeopleDigest::positions(people, PeopleDigest::Sources(sources.actions, sources.decisions, sources.meetings));
    QList<PeopleCards::Card> cards;
    for (qsizetype p = 0; p < people.size(); ++p) {
        PeopleCards::Card card;
        card.name = people.at(p).name;
        card.aliases = people.at(p).aliases;
        for (const qsizetype at : found.at(p).open)
            card.open.push_back(qint32(at));
        card.decisionCount = found.at(p).decisions.size();
        // The card keeps the full count but only the first five entries. The minimum also keeps
        // first() within the list when there are fewer.
        for (const qsizetype d : found.at(p).decisions.first(std::min<qsizetype>(5, card.decisionCount))) {
            const DecisionItem &decision = sources.decisions.at(d);
            card.decisions.append({decision.id(), decision.text, decision.meetingID});
        }
        card.meetingCount = found.at(p).meetings.size();
        for (const qsizetype m : found.at(p).meetings.first(std::min<qsizetype>(5, card.meetingCount))) {
            const Meeting &meeting = sources.meetings.at(m);
            card.meetings.append({meeting.id, meeting.title, meeting.date});
        }
        // The meetings come newest first, so the first one gives the last-seen date. Without
        // meetings it stays unset and the card has no label for it.
        if (!card.meetings.isEmpty())
            card.lastSeen = card.meetings.constFirst().date;
        cards.append(std::move(card));
    }
    return cards;
}

// A library with what makes the matching hard: spellings that fold together, a variant under
// its canonical name, several owners on one action, none, equal and missing due dates, meetings
// on the same instant, an id listed twice, actions and decisions of a meeting that is not
// listed, a meeting's actions in two runs, and decisions naming people in any case, with
// diacritics, at the end of the text or within a word.
PeopleCards::Sources mixedLibrary(quint32 seed, int meetingCount = 40)
{
    // The seed fixes the whole library, so a failing seed can be run again alone. Adding or moving
    // a single draw changes everything generated after it.
    QRandomGenerator random(seed);
    PeopleCards::Sources sources;
    // The two tables must agree: groups go from the canonical name to its variants, and aliasMap
    // from the folded variant back to the canonical name.
    sources.groups.insert(u"Anna"_qs, {u"Annetta"_qs});
    sources.groups.insert(u"Élise"_qs, {u"Eli"_qs});
    sources.aliasMap.insert(u"annetta"_qs, u"Anna"_qs);
    sources.aliasMap.insert(u"eli"_qs, u"Élise"_qs);
    const QStringList spellings = {u"Anna"_qs,
        u"anna"_qs,
        u"ÁNNA"_qs,
        u"Annetta"_qs,
        u"Bruno"_qs,
        u"Élise"_qs,
        u"elise"_qs,
        u"Eli"_qs,
        u"Carla Rossi"_qs,
        u"Dario"_qs,
        u"Zoë"_qs};
    const QDateTime base(QDate(2026, 3, 1), QTime(9, 0));
    for (int m = 0; m < meetingCount; ++m) {
        Meeting meeting;
        // The eighth meeting reuses the id of the fourth, which makes "m3" the id listed twice.
        meeting.id = m == 7 ? u"m3"_qs : u"m%1"_qs.arg(m);
        meeting.title = u"Riunione %1"_qs.arg(m);
        // Every fifth on the instant of the one before.
        meeting.date = base.addSecs(-3600 * (m - (m % 5 == 4 ? 1 : 0)));
        sources.meetings.append(meeting);
    }
    const QStringList words = {u"il"_qs, u"rilascio"_qs, u"fornitore"_qs, u"budget"_qs, u"è"_qs, u"deciso"_qs};
    const auto addActions = [&](const QString &meetingID, int count) {
        for (int k = 0; k < count; ++k) {
            ActionItem action;
            action.meetingID = meetingID;
            action.note = ActionFile::notes;
            action.line = int(sources.actions.size());
            action.text = u"Azione %1"_qs.arg(sources.actions.size());
            // The draw gives -1, 0, 1 or 2, so half the actions have no owner. Two owners may be
            // spellings of the same person, who must then get the action once.
            const int owners = int(random.bounded(4)) - 1; // none, one or two
            for (int o = 0; o < std::max(owners, 0); ++o)
                action.owners.append(spellings.at(random.bounded(int(spellings.size()))));
            action.done = random.bounded(4) == 0;
            // About a third have no due date, and the rest fall on six days, which makes equal
            // dates frequent.
            if (random.bounded(3) != 0)
                action.due = base.addDays(random.bounded(6));
            // Called after the fields above are filled in, just before the action joins the list.
            action.stampKeys();
            sources.actions.append(action);
        }
    };
    const auto addDecision = [&](const QString &meetingID) {
        QStringList text;
        for (int w = 0; w < 4; ++w)
            text.append(words.at(random.bounded(int(words.size()))));
        // A name, or a spelling within a word, anywhere; sometimes none.
        if (random.bounded(4) != 0)
            text.insert(random.bounded(int(text.size()) + 1), spellings.at(random.bounded(int(spellings.size()))));
        // "Brunotti" begins with Bruno but is another word, so on its own it must not count as
        // naming him.
        if (random.bounded(6) == 0)
            text.append(u"Brunotti"_qs);
        DecisionItem decision;
        decision.meetingID = meetingID;
        decision.line = int(sources.decisions.size());
        decision.text = random.bounded(3) == 0 ? text.join(u' ').toUpper() : text.join(u' ');
        sources.decisions.append(decision);
    };
    for (int m = 0; m < meetingCount; ++m) {
        const QString id = sources.meetings.at(m).id;
        addActions(id, int(random.bounded(4)));
        // Actions of a meeting that isn't listed land in the middle of the list, between those of
        // listed meetings.
        if (m == 10)
            addActions(u"unlisted"_qs, 2);
        // By now m12's own actions are in, so this one gives m11 a second run, separate from its
        // first whenever either meeting has actions between them.
        if (m == 12)
            addActions(u"m11"_qs, 1);
        for (int d = int(random.bounded(3)); d > 0; --d)
            addDecision(id);
    }
    addDecision(u"unlisted"_qs);
    return sources;
}

TEST(PeopleCardsTest, EveryCardIsWhatThePersonsSummaryHolds)
{
    // The last is large enough to be walked and scanned in several parts.
    for (quint32 seed = 1; seed <= 41; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds 1 to 40 use 40 meetings each for variety; seed 41 uses 15000, which gives about
        // 22,500 actions.
        const PeopleCards::Sources sources = mixedLibrary(seed, seed <= 40 ? 40 : 15000);
        PeopleCards::OwnerLists owners;
        const QList<PeopleCards::Card> cards = PeopleCards::build(sources, &owners);
        const QList<PeopleCards::Card> want = summarisedCards(sources);
        // Fatal on purpose: the loop below indexes both lists with the same position.
        ASSERT_EQ(cards.size(), want.size());
        for (qsizetype p = 0; p < cards.size(); ++p)
            EXPECT_EQ(cards.at(p), want.at(p)) << want.at(p).name.toStdString();
        // The owners each action had, for telling later whether an edit moved it.
        ASSERT_EQ(owners.of.size(), size_t(sources.actions.size()));
        // Nothing has been edited yet, so every action must be reported as having the owners it
        // was built with.
        for (qsizetype i = 0; i < sources.actions.size(); ++i)
            EXPECT_TRUE(owners.unchanged(sources.actions, i));
        QList<ActionItem> edited = sources.actions;
        if (!edited.isEmpty()) {
            // Adding an owner must be noticed at the last position. The position just past the
            // end, where an appended action would stand, must also count as changed instead of
            // being read.
            edited.last().owners.append(u"Nuovo"_qs);
            EXPECT_FALSE(owners.unchanged(edited, edited.size() - 1));
            EXPECT_FALSE(owners.unchanged(edited, edited.size()));
        }
    }
}

} // namespace
