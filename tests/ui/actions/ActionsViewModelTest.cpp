/*
 * Checks the view model of the actions page without any QML: notes are written to disk, a store
 * reads them, and a page made over that store is compared with the expected counts, texts and
 * rows. shape() gives the rows as strings, with "# " before a due bucket, "## " before a project
 * and "> " before a meeting's sub-header. The last test keeps one page through a chain of store
 * changes and compares it after each with a page built from nothing, so that patching and building
 * must agree.
 */
#include "tests/ui/ModelMirror.h"
#include "tests/ui/actions/ActionsFixture.h"

#include <QSignalSpy>

#include <functional>

namespace {

const QString budget = QStringLiteral("2026-03-01_09-00-00");
const QString review = QStringLiteral("2026-02-20_15-00-00");

class ActionsPageTest : public ActionsFixture
{
protected:
    // Two meetings: the newer of project Acme with the user's overdue action, Anna's waiting one
    // and a done one; the older without project, with an undated action, one due in three days
    // for "Mark" (one of the user's names), and one written by hand.
    void library()
    {
        // The due dates are read against the fixture's clock: three days before 5 March is 2 March
        // 2026, so 1 March is one day late. A change to a date or to the clock can move actions
        // between buckets and break the lists expected below.
        meeting(budget,
            QStringLiteral("Budget"),
            QStringLiteral("# Budget\n## Azioni\n- [ ] **Marco** — Mandare il verbale 📅 2026-03-01\n"
                           "- [ ] **Anna** — Preparare l'offerta ⏳\n- [x] Chiudere il ticket\n"),
            {},
            QStringLiteral("Acme"));
        meeting(review,
            QStringLiteral("Revisione"),
            QStringLiteral("# Revisione\n- [ ] Rivedere il contratto\n- [ ] **Mark** — Chiamare il fornitore 📅 "
                           "2026-03-05\n- [x] Archiviare le bozze\n"),
            QStringLiteral("- [ ] Comprare il caffè\n"));
        reload();
    }
};

TEST_F(ActionsPageTest, DerivesTheListsAndCountsInStoreOrder)
{
    library();
    ActionsViewModel &vm = makePage();
    // Five open: two in Budget, two in the note of Revisione and one by hand. The two ticked lines
    // count as done and appear in no bucket.
    EXPECT_EQ(vm.openCount(), 5);
    EXPECT_EQ(vm.doneCount(), 2);
    EXPECT_EQ(vm.openLabel(), QStringLiteral("Da fare (5)"));
    EXPECT_EQ(vm.doneLabel(), QStringLiteral("Fatte (2)"));
    // "Marco" by the name and "Mark" by an alias.
    EXPECT_EQ(vm.mineCount(), 2);
    EXPECT_TRUE(vm.statesInUse());
    EXPECT_TRUE(vm.showSelectButton());
    EXPECT_TRUE(vm.showFilterBar());
    EXPECT_FALSE(vm.showHint());
    EXPECT_EQ(vm.emptyText(), QString());
    // Within a bucket the store's order is kept, newest meeting first: under Senza data the action
    // of the 1 March meeting precedes those of 20 February. A bucket without actions gets no
    // header.
    EXPECT_EQ(shape(),
        (QStringList{QStringLiteral("# In ritardo"),
            QStringLiteral("Mandare il verbale"),
            QStringLiteral("# Questa settimana"),
            QStringLiteral("Chiamare il fornitore"),
            QStringLiteral("# Senza data"),
            QStringLiteral("Preparare l'offerta"),
            QStringLiteral("Rivedere il contratto"),
            QStringLiteral("Comprare il caffè")}));
}

TEST_F(ActionsPageTest, GroupsByProjectWithASubHeaderAtEachChangeOfMeeting)
{
    library();
    ActionsViewModel &vm = makePage();
    vm.setByProject(true);
    // Inside a meeting the undated actions come first and the dated ones after them, so Preparare
    // l'offerta precedes Mandare il verbale although the note has them the other way round. The
    // meeting without a project falls under a header of its own, at the end.
    EXPECT_EQ(shape(),
        (QStringList{QStringLiteral("## Acme"),
            QStringLiteral("> Budget"),
            QStringLiteral("Preparare l'offerta"),
            QStringLiteral("Mandare il verbale"),
            QStringLiteral("## Senza progetto"),
            QStringLiteral("> Revisione"),
            QStringLiteral("Rivedere il contratto"),
            QStringLiteral("Comprare il caffè"),
            QStringLiteral("Chiamare il fornitore")}));
    const ActionsListRow acme = vm.rows()->row(0);
    EXPECT_EQ(acme.folder, QStringLiteral("Acme"));
    EXPECT_EQ(acme.count, 2);
    const ActionsListRow sub = vm.rows()->row(1);
    EXPECT_EQ(sub.dateText, QStringLiteral("1 mar 2026"));
    // showProvenance is off in this layout: the actions already stand under a sub-header for their
    // meeting.
    for (const ActionsListRow &row : vm.rows()->rows()) {
        if (row.kind == ActionsListRow::Kind::action) {
            EXPECT_FALSE(row.showProvenance);
        }
    }
}

TEST_F(ActionsPageTest, TwoMeetingsOfOneDateInterleaveByDueWithASubHeaderEachTime)
{
    // Passed explicitly because the two ids differ by half an hour; with equal dates the meetings
    // have no order of their own and the due dates decide.
    const QDateTime same(QDate(2026, 2, 10), QTime(9, 0), Qt::LocalTime);
    meeting(QStringLiteral("2026-02-10_09-00-00"),
        QStringLiteral("Primo"),
        QStringLiteral("- [ ] Uno 📅 2026-03-10\n- [ ] Tre 📅 2026-03-04\n"),
        {},
        QStringLiteral("P"),
        same);
    meeting(QStringLiteral("2026-02-10_09-30-00"),
        QStringLiteral("Secondo"),
        QStringLiteral("- [ ] Due 📅 2026-03-06\n"),
        {},
        QStringLiteral("P"),
        same);
    reload();
    ActionsViewModel &vm = makePage();
    vm.setByProject(true);
    // The latest due date comes first: 10 March in Primo, 6 March in Secondo, 4 March in Primo.
    // The meeting changes twice, so Primo gets two sub-headers in one project, and code that
    // identified a sub-header by its meeting alone would take them for one row.
    EXPECT_EQ(shape(),
        (QStringList{QStringLiteral("## P"),
            QStringLiteral("> Primo"),
            QStringLiteral("Uno"),
            QStringLiteral("> Secondo"),
            QStringLiteral("Due"),
            QStringLiteral("> Primo"),
            QStringLiteral("Tre")}));
}

struct ContentCase {
    const char *name;
    std::function<void(ActionsViewModel &)> set;
    QString empty;
    bool hint;
    QStringList rows;
};

TEST_F(ActionsPageTest, ChoosesTheContentByTheFirstRuleThatHolds)
{
    library();
    const QString mineEmpty = QStringLiteral(
        "Niente in sospeso a tuo nome. Se non è vero, controlla come ti chiamano nelle note: Impostazioni → Profilo.");
    const QList<ContentCase> cases = {
        {"mine while the state filter hides the user's actions: the mine text, no hint",
            [](ActionsViewModel &vm) {
                // Both of the user's actions lack a state, so the waiting filter leaves none of
                // them. They still exist, with mineCount() at 2, which is why the hint stays off.
                vm.setQuick(ActionsViewModel::QuickFilter::mine);
                vm.setStateFilter(ActionState::waiting);
            },
            mineEmpty,
            false,
            {}},
        {"no owner under a state that hides everything: the filter text",
            [](ActionsViewModel &vm) {
                // Two open actions have no owner, yet none is delegated. With this scope set the
                // text speaks of the filter; the next case gets the state text because its scope
                // is left at all.
                vm.setQuick(ActionsViewModel::QuickFilter::noOwner);
                vm.setStateFilter(ActionState::delegated);
            },
            QStringLiteral("Nessuna azione con questo filtro."),
            false,
            {}},
        {"every scope under a state nobody has: the state text",
            [](ActionsViewModel &vm) { vm.setStateFilter(ActionState::delegated); },
            QStringLiteral("Nessuna azione con questo stato."),
            false,
            {}},
        {"the done list ignores both filters, newest meeting first",
            [](ActionsViewModel &vm) {
                // One done action per meeting is listed although neither is the user's nor
                // delegated, and the list is flat, without headers.
                vm.setQuick(ActionsViewModel::QuickFilter::mine);
                vm.setStateFilter(ActionState::delegated);
                vm.setShowDone(true);
            },
            QString(),
            false,
            {QStringLiteral("Chiudere il ticket"), QStringLiteral("Archiviare le bozze")}},
        {"no due date",
            [](ActionsViewModel &vm) { vm.setQuick(ActionsViewModel::QuickFilter::noDue); },
            QString(),
            false,
            {QStringLiteral("# Senza data"),
                QStringLiteral("Preparare l'offerta"),
                QStringLiteral("Rivedere il contratto"),
                QStringLiteral("Comprare il caffè")}},
        {"mine with the user's two names",
            [](ActionsViewModel &vm) { vm.setQuick(ActionsViewModel::QuickFilter::mine); },
            QString(),
            false,
            {QStringLiteral("# In ritardo"),
                QStringLiteral("Mandare il verbale"),
                QStringLiteral("# Questa settimana"),
                QStringLiteral("Chiamare il fornitore")}},
    };
    for (const ContentCase &c : cases) {
        ActionsViewModel &vm = makePage();
        c.set(vm);
        EXPECT_EQ(vm.emptyText(), c.empty) << c.name;
        EXPECT_EQ(vm.showHint(), c.hint) << c.name;
        EXPECT_EQ(shape(), c.rows) << c.name;
        // The count of "Le mie" ignores the state filter.
        EXPECT_EQ(vm.mineCount(), 2) << c.name;
    }
}

TEST_F(ActionsPageTest, AUserWhoseNameNoActionCarriesSeesTheHintAndTheMineText)
{
    library();
    // The aliases must go as well: with Mark still among them, the action for Mark would count as
    // the user's. Both are set before the page is made.
    profile->setName(QStringLiteral("Zoe"));
    profile->setAliases({});
    ActionsViewModel &vm = makePage();
    vm.setQuick(ActionsViewModel::QuickFilter::mine);
    EXPECT_EQ(vm.mineCount(), 0);
    EXPECT_TRUE(vm.showHint());
    EXPECT_TRUE(vm.emptyText().startsWith(QStringLiteral("Niente in sospeso a tuo nome.")));
    EXPECT_TRUE(vm.rows()->rows().isEmpty());
}

TEST_F(ActionsPageTest, AnEmptyOrAllDoneLibraryHasNoFilterBar)
{
    ActionsViewModel &empty = makePage();
    EXPECT_FALSE(empty.showSelectButton());
    EXPECT_FALSE(empty.showFilterBar());
    EXPECT_TRUE(empty.emptyText().startsWith(QStringLiteral("Nessuna azione aperta.")));

    meeting(budget, QStringLiteral("Budget"), QStringLiteral("- [x] Uno\n"));
    meeting(review, QStringLiteral("Revisione"), QStringLiteral("- [x] Due\n"));
    reload();
    ActionsViewModel &vm = makePage();
    EXPECT_EQ(vm.openLabel(), QStringLiteral("Da fare (0)"));
    // The two controls need different things: done actions are enough for the select button, while
    // the filter bar needs an open one.
    EXPECT_TRUE(vm.showSelectButton());
    EXPECT_FALSE(vm.showFilterBar());
    EXPECT_TRUE(vm.emptyText().startsWith(QStringLiteral("Nessuna azione aperta.")));
    vm.setShowDone(true);
    EXPECT_EQ(shape(), (QStringList{QStringLiteral("Uno"), QStringLiteral("Due")}));
    EXPECT_FALSE(vm.showFilterBar());
}

TEST_F(ActionsPageTest, ATickFollowsTheStoreWithoutAReset)
{
    library();
    ActionsViewModel &vm = makePage();
    QSignalSpy resets(vm.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(vm.rows(), &QAbstractItemModel::rowsRemoved);
    ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Rivedere il contratto"))));
    EXPECT_EQ(resets.count(), 0);
    // One row goes and no header: Senza data still holds the other two undated actions.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(vm.doneCount(), 3);
    EXPECT_FALSE(shape().contains(QStringLiteral("Rivedere il contratto")));

    // A due date moves the row to another bucket by a move, and the emptied bucket goes.
    ASSERT_TRUE(store->setDueDate(*action(QStringLiteral("Mandare il verbale")),
        QDateTime(QDate(2026, 3, 20), QTime(0, 0), Qt::LocalTime),
        false));
    EXPECT_EQ(resets.count(), 0);
    // Mandare il verbale was alone in In ritardo, so the list now starts at Questa settimana; 20
    // March lies past the week and opens Più avanti.
    EXPECT_EQ(shape().mid(0, 3),
        (QStringList{QStringLiteral("# Questa settimana"),
            QStringLiteral("Chiamare il fornitore"),
            QStringLiteral("# Più avanti")}));
}

TEST_F(ActionsPageTest, TheBucketsMoveWhenTheDayTurns)
{
    library();
    makePage();
    // The notes stay as they are and only the clock moves on; the reload has the store go over the
    // same actions again. Due on 5 March, Chiamare il fornitore goes from Questa settimana to
    // Oggi.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::LocalTime));
    store->reloadActions();
    EXPECT_EQ(shape().mid(0, 4),
        (QStringList{QStringLiteral("# In ritardo"),
            QStringLiteral("Mandare il verbale"),
            QStringLiteral("# Oggi"),
            QStringLiteral("Chiamare il fornitore")}));
}

TEST_F(ActionsPageTest, OpensOnlyMeetingsTheStoreStillLists)
{
    library();
    ActionsViewModel &vm = makePage();
    QSignalSpy opened(&vm, &ActionsViewModel::openMeetingRequested);
    vm.openMeeting(budget);
    // An id the store does not list is dropped without a signal, so the count below stays at 1.
    vm.openMeeting(QStringLiteral("2020-01-01_00-00-00"));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), budget);
}

} // namespace

namespace {

// set runs on the page under test and again on each fresh page it is compared with, so it must
// lead to the same view every time.
struct LayoutCase {
    const char *name;
    std::function<void(ActionsViewModel &)> set;
};

// The page follows the store's row signals and patches its rows in every layout and under every
// filter; after each kind of change they are the rows and counts a page made afresh would show,
// with no reset, and the model's own checks hold throughout.
TEST_F(ActionsPageTest, PatchedRowsMatchAFreshPageAfterEveryKindOfChange)
{
    const QList<LayoutCase> layouts = {
        {"buckets", [](ActionsViewModel &) {}},
        {"by project", [](ActionsViewModel &vm) { vm.setByProject(true); }},
        {"done", [](ActionsViewModel &vm) { vm.setShowDone(true); }},
        {"mine", [](ActionsViewModel &vm) { vm.setQuick(ActionsViewModel::QuickFilter::mine); }},
        {"waiting", [](ActionsViewModel &vm) { vm.setStateFilter(ActionState::waiting); }},
        {"no owner by project",
            [](ActionsViewModel &vm) {
                vm.setByProject(true);
                vm.setQuick(ActionsViewModel::QuickFilter::noOwner);
            }},
    };
    const QString third = QStringLiteral("2026-02-25_11-00-00");
    for (const LayoutCase &layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The changes below rewrite, trash and move meetings, so each layout starts from an
        // emptied folder and a newly written library.
        QDir(root).removeRecursively();
        library();
        // Dated between the other two and in a project of its own, with an action that is both the
        // user's and waiting, so the changes also touch the middle of the list and rows that
        // several filters share.
        meeting(third,
            QStringLiteral("Terza"),
            QStringLiteral("# Terza\n- [ ] **Marco** — Scrivere a Beta ⏳\n- [ ] Ordinare la carta 📅 2026-03-02\n"
                           "- [x] **Anna** — Prenotare la sala\n"),
            {},
            QStringLiteral("Beta"));
        reload();
        ActionsViewModel &vm = makePage();
        layout.set(vm);
        // Started after the layout is set: choosing a view is not one of the changes that must
        // come without a reset.
        QSignalSpy resets(vm.rows(), &QAbstractItemModel::modelReset);
        // What the signals told a view is what the model holds.
        ModelMirror keys(vm.rows(), ActionsListModel::KeyRole);
        // A header's count can change while no row comes or goes, which the keys alone would not
        // show.
        ModelMirror counts(vm.rows(), ActionsListModel::CountRole);
        ModelMirror texts(vm.rows(), ActionsListModel::ActionRole);
        // Builds a page from nothing over the same store and profile and sets the same view. The
        // tuple holds copies, so it outlives the page, which goes when the lambda returns.
        const auto fresh = [&] {
            ActionsViewModel other(store.get(), profile.get());
            layout.set(other);
            return std::tuple(other.rows()->rows(),
                other.openCount(),
                other.doneCount(),
                other.mineCount(),
                other.shownCount(),
                other.statesInUse(),
                other.emptyText());
        };
        const auto now = [&] {
            return std::tuple(vm.rows()->rows(),
                vm.openCount(),
                vm.doneCount(),
                vm.mineCount(),
                vm.shownCount(),
                vm.statesInUse(),
                vm.emptyText());
        };
        // Looks the meeting up at the moment of use and returns a copy. That matters once earlier
        // steps have renamed or moved it: the id still finds it, with its present title and
        // project. An unknown id gives an empty Meeting.
        const auto find = [&](const QString &id) {
            for (const Meeting &m : store->meetings())
                if (m.id == id)
                    return m;
            return Meeting();
        };
        ASSERT_EQ(now(), fresh());
        // The steps build on each other, so their order matters: untick undoes tick, delete
        // removes the line that edit put in, and restore needs what trash took away. A failed
        // assert leaves only its own lambda; the comparison after it still runs.
        const std::pair<const char *, std::function<void()>> changes[] = {
            {"tick", [&] { ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Rivedere il contratto")))); }},
            {"untick", [&] { ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Rivedere il contratto")))); }},
            {"tick a done one", [&] { ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Chiudere")))); }},
            {"due date",
                [&] {
                    ASSERT_TRUE(store->setDueDate(*action(QStringLiteral("Preparare l'offerta")),
                        QDateTime(QDate(2026, 3, 4), QTime(0, 0), Qt::LocalTime),
                        false));
                }},
            {"state",
                [&] { ASSERT_TRUE(store->setActionState(*action(QStringLiteral("Scrivere")), ActionState::none)); }},
            {"owner",
                [&] { ASSERT_TRUE(store->setOwner(*action(QStringLiteral("Ordinare")), QStringLiteral("Mark"))); }},
            {"edit",
                [&] {
                    // The new line on top shifts the actions after it down by one, so rows that
                    // look unchanged now stand at other positions in the note.
                    writeFile(root + QLatin1Char('/') + review + QStringLiteral("/notes.md"),
                        "# Revisione\n- [ ] Nuova riga in cima ⏳\n- [ ] Rivedere il contratto\n"
                        "- [ ] **Mark** — Chiamare il fornitore 📅 2026-03-05\n- [x] Archiviare le bozze\n");
                    store->reload();
                }},
            {"add by hand",
                [&] {
                    ASSERT_TRUE(store->addManualAction(QStringLiteral("Spedire il pacco"),
                        find(third),
                        std::nullopt,
                        std::nullopt,
                        false));
                }},
            {"delete", [&] { ASSERT_TRUE(store->deleteAction(*action(QStringLiteral("Nuova riga")))); }},
            {"rename", [&] { ASSERT_TRUE(store->rename(find(budget), QStringLiteral("Bilancio"))); }},
            {"move into a project", [&] { ASSERT_TRUE(store->assign(find(review), QStringLiteral("Acme"))); }},
            {"move to another", [&] { ASSERT_TRUE(store->assign(find(third), QStringLiteral("Acme"))); }},
            {"trash", [&] { ASSERT_TRUE(store->trash(find(budget))); }},
            {"restore",
                [&] {
                    const QList<Meeting> trashed = store->trashedMeetings();
                    // Only Budget has been trashed in this pass; the size is checked beforehand
                    // because first() needs a list that is not empty.
                    ASSERT_EQ(trashed.size(), 1);
                    ASSERT_TRUE(store->restore(trashed.first()));
                }},
        };
        for (const auto &[name, change] : changes) {
            SCOPED_TRACE(name);
            change();
            EXPECT_EQ(now(), fresh());
            // A mirror shows what the signals alone would tell a view, so a missing or misplaced
            // signal is caught here even when the model's own rows are right.
            for (const ModelMirror *mirror : {&keys, &counts, &texts})
                EXPECT_EQ(mirror->rows(), mirror->actual());
        }
        EXPECT_EQ(resets.count(), 0);
    }
}

} // namespace
