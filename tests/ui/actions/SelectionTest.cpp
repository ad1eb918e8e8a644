/*
 * Drives an ActionsViewModel over two small meetings on disk, covering the filter pills, selection
 * mode and the deletion of picked actions. Picks are made through ids looked up by an action's
 * text, then compared with what the view model reports and, after a deletion, with the text left
 * in notes.md. The notes have to be written and reloaded before the page is made, and selecting
 * has to start before actions are toggled. A deletion ends later than the call that starts it, so
 * the tests wait on the store's deletingActions before they look at the files or at deletedTodos.
 */
#include "tests/ui/actions/ActionsFixture.h"

#include <QSignalSpy>

namespace {

const QString first = QStringLiteral("2026-03-01_09-00-00");
const QString second = QStringLiteral("2026-02-20_15-00-00");

class SelectionTest : public ActionsFixture
{
protected:
    // The first meeting gets three open actions and a ticked one, the second an open one and a
    // ticked one. Among them are plain lines, owners in bold and one due date; withState adds the
    // ⏳ mark to Due, the single action that can carry a state here.
    void library(bool withState = true)
    {
        meeting(first,
            QStringLiteral("Budget"),
            QStringLiteral("# Budget\n- [ ] Uno\n- [ ] **Anna** — Due") + (withState ? QStringLiteral(" ⏳") : QString())
                + QStringLiteral("\n- [ ] Tre 📅 2026-03-04\n- [x] Quattro\n"));
        meeting(second, QStringLiteral("Revisione"), QStringLiteral("- [ ] **Marco** — Cinque\n- [x] Sei\n"));
        reload();
    }
    QString idOf(const QString &text) const
    {
        // An unknown text gives an empty id, so no null pointer is followed.
        const ActionItem *item = action(text);
        return item ? item->id() : QString();
    }
};

TEST_F(SelectionTest, ThePillsStartNeutralAndEachRowClosesItsPopover)
{
    library(false);
    profile->setName(QStringLiteral("Zoe"));
    // The owners in the notes are Anna and Marco, so Zoe without aliases matches neither, and
    // actions with no owner don't count as hers. That gives the 0 in "Le mie (0)".
    profile->setAliases({});
    ActionsViewModel &vm = makePage();
    EXPECT_FALSE(vm.scopeActive());
    EXPECT_FALSE(vm.stateActive());
    EXPECT_FALSE(vm.statesInUse()); // no state pill
    EXPECT_EQ(vm.groupLabel(), QStringLiteral("Scadenza"));
    EXPECT_EQ(vm.quickValueLabel(), QStringLiteral("Tutte"));
    EXPECT_EQ(vm.stateValueLabel(), QStringLiteral("Tutte"));
    EXPECT_EQ(vm.mineLabel(), QStringLiteral("Le mie (0)"));

    vm.setShowScopeMenu(true);
    // The menu is opened first, so that finding it closed afterwards shows that the pick itself
    // closed it.
    vm.pickQuick(int(ActionsViewModel::QuickFilter::mine));
    EXPECT_FALSE(vm.showScopeMenu());
    EXPECT_TRUE(vm.scopeActive());
    EXPECT_EQ(vm.quickValueLabel(), QStringLiteral("Le mie (0)"));
    vm.clearQuick();
    EXPECT_FALSE(vm.scopeActive());

    vm.setShowGroupMenu(true);
    vm.pickGrouping(true);
    EXPECT_FALSE(vm.showGroupMenu());
    EXPECT_EQ(vm.groupLabel(), QStringLiteral("Progetto"));

    vm.setShowStateMenu(true);
    vm.pickState(int(ActionState::delegated));
    EXPECT_FALSE(vm.showStateMenu());
    EXPECT_TRUE(vm.stateActive());
    EXPECT_EQ(vm.stateValueLabel(), QStringLiteral("Delegata"));
    EXPECT_EQ(ActionsViewModel::stateLabel(ActionState::none), QStringLiteral("Tutte"));
    EXPECT_EQ(ActionsViewModel::quickLabel(ActionsViewModel::QuickFilter::noDue, 3), QStringLiteral("Senza scadenza"));
}

TEST_F(SelectionTest, SelectAllTakesExactlyTheShownActions)
{
    library();
    ActionsViewModel &vm = makePage();
    vm.startSelecting();
    vm.toggleSelection(idOf(QStringLiteral("Cinque")));
    // Cinque is picked before the filter is set, so the shown actions are partly selected.
    // Select-all has to add Uno and Due and keep Cinque, not flip each one, which would drop it.
    vm.setQuick(ActionsViewModel::QuickFilter::noDue);
    EXPECT_EQ(vm.selectAllLabel(), QStringLiteral("Seleziona tutte"));
    vm.toggleSelectAll();
    QStringList shown{idOf(QStringLiteral("Uno")), idOf(QStringLiteral("Due")), idOf(QStringLiteral("Cinque"))};
    // selectedIDs is compared as an ordered list, so the expected ids are sorted to match.
    shown.sort();
    EXPECT_EQ(vm.selectedIDs(), shown);
    EXPECT_TRUE(vm.allShownSelected());
    EXPECT_EQ(vm.selectAllLabel(), QStringLiteral("Deseleziona tutte"));
    vm.toggleSelectAll();
    EXPECT_TRUE(vm.selectedIDs().isEmpty());

    // With nothing shown, select-all does nothing.
    vm.toggleSelection(idOf(QStringLiteral("Tre")));
    // No action is both delegated and without a due date, so the list is empty while Tre, picked
    // earlier, stays selected though hidden.
    vm.setStateFilter(ActionState::delegated);
    EXPECT_EQ(vm.shownCount(), 0);
    vm.toggleSelectAll();
    EXPECT_EQ(vm.selectedIDs(), QStringList{idOf(QStringLiteral("Tre"))});
    EXPECT_TRUE(vm.selectedCountText().startsWith(QStringLiteral("1 ")));

    // A new selection mode starts empty.
    vm.endSelecting();
    vm.startSelecting();
    EXPECT_TRUE(vm.selectedIDs().isEmpty());
}

TEST_F(SelectionTest, ActionsPickedUnderOpenAndDoneGoTogether)
{
    library();
    const QByteArray before = readFile(root + QLatin1Char('/') + first + u"/notes.md");
    ActionsViewModel &vm = makePage();
    vm.startSelecting();
    vm.toggleSelection(idOf(QStringLiteral("Uno")));
    vm.toggleSelection(idOf(QStringLiteral("Tre")));
    vm.setShowDone(true);
    // Uno and Tre were picked before done actions were shown. Changing the view has to keep them,
    // which makes three picks with Quattro.
    vm.toggleSelection(idOf(QStringLiteral("Quattro")));
    EXPECT_EQ(vm.selectedIDs().size(), 3);
    EXPECT_EQ(vm.deletePrompt(), QStringLiteral("Eliminare 3 azioni?"));
    vm.setConfirmDeleteSelected(true);
    vm.deleteSelected();
    ASSERT_TRUE(waitUntil([&] { return !store->deletingActions(); }));
    EXPECT_FALSE(vm.selecting());
    EXPECT_FALSE(vm.confirmDeleteSelected());
    EXPECT_TRUE(vm.selectedIDs().isEmpty());
    EXPECT_TRUE(vm.showSelectButton());
    // Of the four actions Due alone was not picked, so it stays with its owner and ⏳ mark, under
    // the untouched heading.
    EXPECT_EQ(noteOf(first), QStringLiteral("# Budget\n- [ ] **Anna** — Due ⏳\n"));
    EXPECT_NE(readFile(root + QLatin1Char('/') + first + u"/notes.md"), before);
    EXPECT_EQ(noteOf(second), QStringLiteral("- [ ] **Marco** — Cinque\n- [x] Sei\n"));
    ASSERT_EQ(store->deletedTodos().size(), 3);
}

TEST_F(SelectionTest, ANoteRewrittenBeforeTheConfirmationLosesOnlyThePickedActions)
{
    library();
    ActionsViewModel &vm = makePage();
    vm.startSelecting();
    vm.toggleSelection(idOf(QStringLiteral("Uno")));
    vm.toggleSelection(idOf(QStringLiteral("Tre")));
    // Sync brings a version with a new action above: the picked ids now name other lines.
    writeFile(root + QLatin1Char('/') + first + u"/notes.md",
        "# Budget\n- [ ] Nuova\n- [ ] Uno\n- [ ] **Anna** — Due ⏳\n- [ ] Tre 📅 2026-03-04\n- [x] Quattro\n");
    reload();
    // Uno was the first action and Tre the third; after the reload those places hold Nuova and
    // Due. Deleting by the old positions would remove these two, so the picks have to be found
    // again by their content.
    vm.deleteSelected();
    ASSERT_TRUE(waitUntil([&] { return !store->deletingActions(); }));
    EXPECT_EQ(readFile(root + QLatin1Char('/') + first + u"/notes.md"),
        QByteArray("# Budget\n- [ ] Nuova\n- [ ] **Anna** — Due ⏳\n- [x] Quattro\n"));
    ASSERT_EQ(store->deletedTodos().size(), 2);
    for (const DeletedTodo &todo : store->deletedTodos())
        EXPECT_TRUE(todo.rawLine.contains(QStringLiteral("Uno")) || todo.rawLine.contains(QStringLiteral("Tre")))
            << todo.rawLine.toStdString();
}

TEST_F(SelectionTest, ManyPicksAllGoAfterAReloadAndOtherMeetingsKeepTheirs)
{
    // More picks than are looked up one by one: the page finds them in one walk of the list.
    QString notes = QStringLiteral("# Budget\n");
    for (int k = 0; k < 70; ++k)
        notes += QStringLiteral("- [ ] Azione %1\n").arg(k);
    meeting(first, QStringLiteral("Budget"), notes);
    meeting(second, QStringLiteral("Revisione"), QStringLiteral("- [ ] Resta\n"));
    reload();
    ActionsViewModel &vm = makePage();
    vm.startSelecting();
    for (int k = 0; k < 70; ++k)
        vm.toggleSelection(idOf(QStringLiteral("Azione %1").arg(k)));
    // Sync ticks one of them off on its own line before the confirmation: its line goes too.
    notes.replace(QStringLiteral("- [ ] Azione 5\n"), QStringLiteral("- [x] Azione 5\n"));
    // The newline in the replaced text limits the tick to Azione 5. Without it, Azione 50 to
    // Azione 59 would match as well.
    writeFile(root + QLatin1Char('/') + first + u"/notes.md", notes.toUtf8());
    reload();
    vm.deleteSelected();
    ASSERT_TRUE(waitUntil([&] { return !store->deletingActions(); }));
    EXPECT_EQ(readFile(root + QLatin1Char('/') + first + u"/notes.md"), QByteArray("# Budget\n"));
    EXPECT_EQ(readFile(root + QLatin1Char('/') + second + u"/notes.md"), QByteArray("- [ ] Resta\n"));
    // The count is still 70, so the action ticked in between is recorded as deleted along with the
    // 69 open ones.
    EXPECT_EQ(store->deletedTodos().size(), 70);
}

} // namespace
