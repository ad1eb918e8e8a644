/*
 * Loads the decisions page's QML offscreen over a real store and view model, then clicks and types
 * as a person would. Expectations look at both ends: the state of the view model and the items
 * found in the scene by name. The scene follows the model on later turns of the event loop, so a
 * test settles or waits after acting and before it counts cards.
 */
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/actions/DecisionsFixture.h"
#include "ui/actions/DecisionsViewModel.h"
#include "ui/theme/ThemeManager.h"

#include <QImage>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be imported by name, or the linker may drop it and the
// module would not be found. The macro declares a function by its global name, so these lines stay
// outside the namespace.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_ActionsPlugin)

namespace {

// The page offscreen over a library of three projects; any warning fails the test.
class DecisionsViewQmlTest : public QmlTest<DecisionsFixture>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        // Set before the page is loaded, so that warnings from loading count too.
        failOnWarnings();
        ThemeManager::shared().reloadFromDefaults();
        projects({u"Alfa"_qs, u"Beta"_qs, u"Café Milano"_qs});
        meeting(u"2025-06-20_10-00-00"_qs, {u"Si parte a luglio"_qs}, u"Alfa"_qs, u"Kickoff"_qs);
        meeting(u"2025-06-10_10-00-00"_qs, {u"Budget approvato"_qs, u"Fornitore scelto"_qs}, u"Beta"_qs);
        meeting(u"2025-05-02_10-00-00"_qs, {u"Nessun rinvio"_qs});
        meeting(u"2024-11-02_10-00-00"_qs, {u"Vecchia"_qs}, u"Alfa"_qs);
        // The meetings alone are read here; the decisions are built when the page appears. Three
        // meetings are recent for the fixture's clock, the one of November 2024 is older.
        store->reload();
        model = std::make_unique<DecisionsViewModel>(*store, clock);
    }
    void TearDown() override
    {
        QmlTest::TearDown();
        model.reset();
    }

    // The page receives a bare pointer, so the fixture has to keep the model alive for as long as
    // the view shows it. A list makes delegates only near its visible part, so the height matters
    // to the tests that count cards.
    QQuickItem *showPage()
    {
        return showFile(u"Norvane/Actions/DecisionsView.qml"_qs,
            QSize(900, 1000),
            {{u"model"_qs, QVariant::fromValue(model.get())}},
            QQuickView::SizeRootObjectToView,
            true);
    }
    // Counts the delegates that exist in the scene, not the model's rows, and so can lag behind
    // them.
    int cards() const { return static_cast<int>(itemsNamed(m_view->contentItem(), u"decisionCard"_qs).size()); }
    QQuickItem *cardOf(const QString &meetingID) const
    {
        for (QQuickItem *card : itemsNamed(m_view->contentItem(), u"decisionCard"_qs))
            if (card->property("meetingID").toString() == meetingID)
                return card;
        return nullptr;
    }
    // Null when fewer items bear the name than asked for.
    QQuickItem *named(const QString &name, int at = 0) const
    {
        const QList<QQuickItem *> items = itemsNamed(m_view->contentItem(), name);
        return at < items.size() ? items.at(at) : nullptr;
    }

    // With NORVANE_SHOTS set, the view as a person sees it goes there as a PNG.
    void shot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("NORVANE_SHOTS");
        if (!folder.isEmpty() && m_view)
            m_view->grabWindow().save(folder + u'/' + name + u".png"_qs);
    }

    std::unique_ptr<DecisionsViewModel> model;
};

TEST_F(DecisionsViewQmlTest, ChoosingAProjectNarrowsTheCardsAndACardOpensItsMeeting)
{
    QQuickItem *root = showPage();
    ASSERT_TRUE(root);
    // The decisions were rebuilt on appearance; the cards follow on a later turn.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return cards() == 3;
    })) << cards();
    shot(u"decisions-months"_qs);
    ASSERT_TRUE(named(u"showOlderButton"_qs));
    EXPECT_TRUE(named(u"showOlderButton"_qs)->isVisible());

    // The pill opens the popover; typing narrows it; a row chooses the project.
    click(m_view.get(), centre(named(u"projectFilterPill"_qs)));
    settle();
    // Checked first, since the search field is looked up next and typed into.
    ASSERT_TRUE(model->showPicker());
    QQuickItem *search = named(u"projectSearch"_qs);
    ASSERT_TRUE(search);
    // Puts the focus in the field explicitly, so the keys reach it whatever had the focus before.
    search->forceActiveFocus();
    type(m_view.get(), u"bet"_qs);
    settle();
    EXPECT_EQ(model->pickerQuery(), u"bet"_qs);
    shot(u"decisions-popover"_qs);
    const QList<QQuickItem *> rows = itemsNamed(m_view->contentItem(), u"projectRow"_qs);
    // The entry for all projects and "Beta", the only name containing "bet"; the row clicked is
    // therefore "Beta".
    ASSERT_EQ(rows.size(), 2);
    click(m_view.get(), centre(rows.at(1)));
    settle();
    EXPECT_EQ(model->folderText(), u"Beta"_qs);
    EXPECT_FALSE(model->showPicker());
    EXPECT_TRUE(waitUntil([&] { return cards() == 1; }));
    // One card, but two rows: the meeting in "Beta" took two decisions.
    EXPECT_EQ(itemsNamed(root, u"decisionRow"_qs).size(), 2);
    // The only older meeting is in "Alfa", so there is nothing more to offer here.
    EXPECT_FALSE(named(u"showOlderButton"_qs)->isVisible());

    // The clear button brings every card back; the older ones on request.
    click(m_view.get(), centre(named(u"clearFilterButton"_qs)));
    settle();
    EXPECT_TRUE(waitUntil([&] { return cards() == 3; }));
    click(m_view.get(), centre(named(u"showOlderButton"_qs)));
    settle();
    EXPECT_TRUE(model->showAll());
    // The rows come in where they belong; their delegates with the list's next layout.
    EXPECT_TRUE(waitUntil([&] { return cards() == 4; }));

    // Signals declared in QML have no C++ member to point to, so the spies name them by their
    // signature.
    QSignalSpy opened(root, SIGNAL(open(QString)));
    QSignalSpy openedFolder(root, SIGNAL(openFolder(QString)));
    QQuickItem *kickoff = cardOf(u"2025-06-20_10-00-00"_qs);
    ASSERT_TRUE(kickoff);
    click(m_view.get(), centre(itemNamed(kickoff, u"meetingButton"_qs)));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toString(), u"2025-06-20_10-00-00"_qs);
    click(m_view.get(), centre(itemNamed(kickoff, u"projectChip"_qs)));
    ASSERT_EQ(openedFolder.size(), 1);
    EXPECT_EQ(openedFolder.first().first().toString(), u"Alfa"_qs);
}

TEST_F(DecisionsViewQmlTest, AnEmptyLibraryShowsOnlyItsText)
{
    store = std::make_unique<MeetingStore>();
    // With the folder gone, the reload finds no meeting at all, and the model made after it starts
    // from an empty library.
    QDir(root).removeRecursively();
    store->reload();
    model = std::make_unique<DecisionsViewModel>(*store, clock);
    ASSERT_TRUE(showPage());
    settle();
    EXPECT_TRUE(named(u"noDecisionsText"_qs)->isVisible());
    EXPECT_FALSE(named(u"nothingRecentText"_qs)->isVisible());
    EXPECT_FALSE(named(u"projectFilterPill"_qs)->isVisible());
    EXPECT_EQ(cards(), 0);
    shot(u"decisions-empty"_qs);
}

} // namespace
