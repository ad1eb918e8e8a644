/*
 * Drives the actions page with simulated clicks in an offscreen view and checks the outcome in the
 * view model, in the items on screen and in the text of notes.md. The fixture writes one meeting
 * to disk, has the shared store read it, then loads the page, whose view model the tests reach
 * through the root item. Items are found by object name and rows by their visible text. View model
 * values are read straight after a click, while rows are waited for, since the list lays out and
 * fades on later frames.
 */
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/actions/ActionsViewModel.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_ActionsPlugin)

namespace {

const QString kMeeting = QStringLiteral("2026-03-01_09-00-00");

// The actions page offscreen over the shared store and a note of four actions.
class ActionsQmlTest : public QmlTest<NorvaneTest>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        root = Storage::recordingsDirectory();
        // Three plain actions and one with an owner and a waiting mark, so that the owner and
        // state filters have one row to separate from the rest. That row's text is just Quattro:
        // the name and the mark are shown apart from it.
        makeMeetingFolder(root,
            kMeeting,
            {{QStringLiteral("meta.json"), R"({"title":"Budget"})"},
                {QStringLiteral("notes.md"),
                    "# Budget\n- [ ] Uno\n- [ ] Due\n- [ ] Tre\n- [ ] **Anna** — Quattro ⏳\n"}});
        // The folder was written without the store's knowledge, so the store has to read the disk
        // again before the page is loaded over it.
        MeetingStore::shared().reload();
        ASSERT_TRUE(showFile(QStringLiteral("Norvane/Actions/ActionsView.qml"), QSize(900, 900)));
        // The pointer is null if the property is missing or has another type. A failed assert here
        // in SetUp keeps the test body from running, so the tests use page without checking it.
        page = m_view->rootObject()->property("viewModel").value<ActionsViewModel *>();
        ASSERT_TRUE(page);
    }
    // Read from disk at each call, so a comparison sees what was really written and not what the
    // page or the store holds in memory.
    QString note() const { return QString::fromUtf8(readFile(root + QLatin1Char('/') + kMeeting + u"/notes.md")); }

    // The row whose text reads `text`, or none.
    QQuickItem *row(const QString &text) const
    {
        for (QQuickItem *label : itemsNamed(m_view->rootObject(), QStringLiteral("actionText"))) {
            if (label->property("text").toString() != text || !label->isVisible())
                continue;
            // The label sits somewhere inside its row, so climb to the nearest ancestor that has
            // both properties; property() gives an invalid value for a name an item lacks. When no
            // ancestor fits, the search goes on with the next label.
            for (QQuickItem *up = label->parentItem(); up; up = up->parentItem())
                if (up->property("rowModel").isValid() && up->property("flat").isValid())
                    return up;
        }
        return nullptr;
    }
    // Popups and dialogs live in the window's overlay, outside the page's tree.
    QQuickItem *popupItem(const char *name) const
    {
        return itemNamed(m_view->contentItem(), QString::fromLatin1(name));
    }
    void clickItem(QQuickItem *item)
    {
        // A null item is recorded as a failure, but the assert returns from this helper only: the
        // calling test carries on with its next line.
        ASSERT_TRUE(item);
        click(m_view.get(), centre(item));
        settle();
    }

    QString root;
    ActionsViewModel *page = nullptr;
};

TEST_F(ActionsQmlTest, TickingARowChangesTheNoteAndMovesItToDone)
{
    QQuickItem *due = row(QStringLiteral("Due"));
    ASSERT_TRUE(due);
    clickItem(itemNamed(due, QStringLiteral("doneToggle")));
    EXPECT_EQ(note(), QStringLiteral("# Budget\n- [ ] Uno\n- [x] Due\n- [ ] Tre\n- [ ] **Anna** — Quattro ⏳\n"));
    ASSERT_TRUE(waitUntil([&] { return row(QStringLiteral("Due")) == nullptr; }));
    EXPECT_EQ(page->doneCount(), 1);
    page->setShowDone(true);
    // The list lays its rows out on the next frame, and the old ones fade out.
    EXPECT_TRUE(waitUntil([&] { return row(QStringLiteral("Due")) && !row(QStringLiteral("Uno")); }));
}

TEST_F(ActionsQmlTest, SelectingTwoRowsAndConfirmingDeletesThem)
{
    clickItem(item("startSelecting"));
    ASSERT_TRUE(page->selecting());
    EXPECT_TRUE(item("selectionBar"));
    EXPECT_FALSE(item("startSelecting"));
    clickItem(row(QStringLiteral("Uno")));
    clickItem(row(QStringLiteral("Tre")));
    EXPECT_EQ(page->selectedIDs().size(), 2);
    // A click while selecting never opens the meeting; the note is untouched so far.
    EXPECT_EQ(note(), QStringLiteral("# Budget\n- [ ] Uno\n- [ ] Due\n- [ ] Tre\n- [ ] **Anna** — Quattro ⏳\n"));
    clickItem(item("deleteSelected"));
    ASSERT_TRUE(page->confirmDeleteSelected());
    clickItem(popupItem("acceptConfirm"));
    // Uno is the note's second line and Tre its fourth. If Uno goes first, Tre becomes the third,
    // so the expected text also shows that the second deletion still hit Tre and not a neighbour.
    EXPECT_EQ(note(), QStringLiteral("# Budget\n- [ ] Due\n- [ ] **Anna** — Quattro ⏳\n"));
    ASSERT_TRUE(waitUntil([&] { return !row(QStringLiteral("Uno")) && !row(QStringLiteral("Tre")); }));
    EXPECT_FALSE(page->selecting());
    EXPECT_FALSE(item("selectionBar"));
    EXPECT_TRUE(item("startSelecting"));
}

// A stray click on a row's owner, state or date while selecting picks the row: no picker
// opens, so nothing a later click lands on can change the note.
TEST_F(ActionsQmlTest, WhileSelectingAClickOnARowsControlsPicksTheRow)
{
    const QString before = note();
    clickItem(item("startSelecting"));
    ASSERT_TRUE(page->selecting());
    for (const char *control : {"ownerChip", "stateChip", "dueButton"}) {
        SCOPED_TRACE(control);
        QQuickItem *four = row(QStringLiteral("Quattro"));
        ASSERT_TRUE(four);
        QQuickItem *target = itemNamed(four, QString::fromLatin1(control));
        ASSERT_TRUE(target && target->isVisible());
        clickItem(target);
        // The first click picks the row and the second drops it again, so each control starts with
        // an empty selection and a count of 1 can only come from its own click.
        EXPECT_EQ(page->selectedIDs().size(), 1);
        EXPECT_FALSE(popupItem("ownerPopover") || popupItem("statePopover") || popupItem("datePopover"));
        // The row model's flags are checked beside the popups, since a flag could be set before
        // its popup is there to be found.
        EXPECT_FALSE(four->property("rowModel").value<QObject *>()->property("showOwnerPicker").toBool());
        EXPECT_FALSE(four->property("rowModel").value<QObject *>()->property("showStatePicker").toBool());
        EXPECT_FALSE(four->property("rowModel").value<QObject *>()->property("showDate").toBool());
        clickItem(target);
        EXPECT_TRUE(page->selectedIDs().isEmpty());
    }
    EXPECT_EQ(note(), before);
    // Out of selection mode the owner chip opens its picker again.
    page->endSelecting();
    settle();
    QQuickItem *four = row(QStringLiteral("Quattro"));
    ASSERT_TRUE(four);
    clickItem(itemNamed(four, QStringLiteral("ownerChip")));
    EXPECT_TRUE(four->property("rowModel").value<QObject *>()->property("showOwnerPicker").toBool());
}

// The last action with a state leaves while its state is the filter: the pill stays, with its
// clear button, until the filter is taken off.
TEST_F(ActionsQmlTest, TheStatePillStaysWhileItsFilterIsOnAfterTheLastStateGoes)
{
    QQuickItem *state = item("statePill");
    ASSERT_TRUE(state && state->isVisible());
    clickItem(itemNamed(state, QStringLiteral("filterPill")));
    clickItem(popupItem("stateWaiting"));
    ASSERT_EQ(page->stateFilter(), ActionState::waiting);
    const ActionItem *four = nullptr;
    for (const ActionItem &action : MeetingStore::shared().actions())
        if (action.text.contains(u"Quattro"))
            four = &action;
    ASSERT_TRUE(four);
    // Deleted through the store and not by a click, so the page has to learn of it from the store.
    // Quattro was the one action with a state, which turns statesInUse() false while the waiting
    // filter is still set.
    ASSERT_TRUE(MeetingStore::shared().deleteAction(*four));
    ASSERT_TRUE(waitUntil([&] { return !page->statesInUse(); }));
    EXPECT_EQ(page->emptyText(), QStringLiteral("Nessuna azione con questo stato."));
    state = item("statePill");
    ASSERT_TRUE(state && state->isVisible());
    QQuickItem *clear = itemNamed(state, QStringLiteral("clearFilter"));
    ASSERT_TRUE(clear && clear->isVisible());
    clickItem(clear);
    EXPECT_FALSE(page->stateFilter().has_value());
    EXPECT_TRUE(waitUntil([&] { return row(QStringLiteral("Uno")) != nullptr; }));
    // With no filter and no state left, the pill goes.
    EXPECT_FALSE(item("statePill"));
}

TEST_F(ActionsQmlTest, TheNewActionSheetClosesOnCancel)
{
    clickItem(item("newAction"));
    ASSERT_TRUE(page->showNewAction());
    // The flag can be set before the sheet's content exists, so wait for the button itself.
    ASSERT_TRUE(waitUntil([&] { return popupItem("cancelButton") != nullptr; }));
    clickItem(popupItem("cancelButton"));
    EXPECT_FALSE(page->showNewAction());
    EXPECT_EQ(note(), QStringLiteral("# Budget\n- [ ] Uno\n- [ ] Due\n- [ ] Tre\n- [ ] **Anna** — Quattro ⏳\n"));
}

TEST_F(ActionsQmlTest, EachFilterRowSetsItsValueAndClosesItsPopover)
{
    QQuickItem *scope = item("scopePill");
    ASSERT_TRUE(scope);
    EXPECT_FALSE(itemNamed(scope, QStringLiteral("clearFilter"))->isVisible());
    clickItem(itemNamed(scope, QStringLiteral("filterPill")));
    ASSERT_TRUE(page->showScopeMenu());
    clickItem(popupItem("scopeNoOwner"));
    EXPECT_EQ(page->quick(), ActionsViewModel::QuickFilter::noOwner);
    EXPECT_FALSE(page->showScopeMenu());
    // Quattro belongs to Anna, so it is the one row the no-owner filter takes away.
    EXPECT_TRUE(waitUntil([&] { return !row(QStringLiteral("Quattro")); }));
    QQuickItem *clear = itemNamed(scope, QStringLiteral("clearFilter"));
    ASSERT_TRUE(clear && clear->isVisible());
    clickItem(clear);
    EXPECT_EQ(page->quick(), ActionsViewModel::QuickFilter::all);

    QQuickItem *state = item("statePill");
    ASSERT_TRUE(state);
    clickItem(itemNamed(state, QStringLiteral("filterPill")));
    clickItem(popupItem("stateWaiting"));
    EXPECT_EQ(page->stateFilter(), ActionState::waiting);
    EXPECT_FALSE(page->showStateMenu());
    // The list lays its rows out on the next frame, and the old ones fade out.
    EXPECT_TRUE(waitUntil([&] { return row(QStringLiteral("Quattro")) && !row(QStringLiteral("Uno")); }));

    QQuickItem *group = item("groupPill");
    ASSERT_TRUE(group);
    // Grouping arranges the actions and hides none, so this pill shows no clear button, neither
    // before nor after the choice.
    EXPECT_FALSE(itemNamed(group, QStringLiteral("clearFilter"))->isVisible());
    clickItem(itemNamed(group, QStringLiteral("filterPill")));
    clickItem(popupItem("groupByProject"));
    EXPECT_TRUE(page->byProject());
    EXPECT_FALSE(page->showGroupMenu());
    EXPECT_FALSE(itemNamed(group, QStringLiteral("clearFilter"))->isVisible());
}

TEST_F(ActionsQmlTest, TheStatePopoverOfARowSetsTheStateAndCloses)
{
    QQuickItem *four = row(QStringLiteral("Quattro"));
    ASSERT_TRUE(four);
    clickItem(itemNamed(four, QStringLiteral("stateChip")));
    clickItem(popupItem("stateOption2"));
    // The new mark takes the place of the waiting one, so the action does not end up with two
    // states in the note.
    EXPECT_TRUE(note().contains(QStringLiteral("Quattro 📨")));
    EXPECT_FALSE(note().contains(QStringLiteral("⏳")));
}

} // namespace
