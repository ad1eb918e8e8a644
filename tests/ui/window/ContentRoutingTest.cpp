/*
 * Checks how navigation turns a selection into a page, and what it remembers of the way there. The
 * history cases each run on a routing object of their own, since every step adds to or takes from
 * its list. The other tests use the one in the fixture's view model, whose page also depends on
 * the store's meetings and on the recorder's live session. Those tests therefore change the store
 * or the recorder first and then ask the routing again.
 */
#include "ui/window/ContentRouting.h"
#include "ui/window/ContentContext.h"

#include "tests/ui/window/ContentFixture.h"

#include <QDir>
#include <QSignalSpy>

#include <variant>

namespace {

using Kind = Selection::Kind;
using Page = ContentRouting::Page;

class ContentRoutingTest : public ContentFixture
{
protected:
    ContentRouting &routing() { return *view->routing(); }
};

// One step of a navigation: select something, or press back.
struct Back {
};
using Step = std::variant<Selection, Back>;

// The history lists the pages left, oldest first, without the current one. A start at home
// followed by A and B ends on B with home and A behind it.
struct HistoryCase {
    const char *name;
    QList<Step> steps;
    Selection sel;
    QList<Selection> history;
};

// ---- History

TEST_F(ContentRoutingTest, HistoryRecordsEachPageLeftAndNothingWhileGoingBack)
{
    // None of these is in the library: history records selections whether or not their meeting
    // exists.
    const Selection a = meeting("A"), b = meeting("B"), c = meeting("C");
    // A new selection adds the page being left, selecting the current one again adds nothing, and
    // Back takes the last entry without adding any. For "back then C": A leaves [home], B leaves
    // [home, A], Back returns to A with [home], and C leaves [home, A]. In "back to the start" the
    // second Back finds an empty list and stays at home.
    const QList<HistoryCase> cases = {
        {"a first page", {a}, a, {Selection()}},
        {"A then B", {a, b}, b, {Selection(), a}},
        {"back from B", {a, b, Back{}}, a, {Selection()}},
        {"back then C", {a, b, Back{}, c}, c, {Selection(), a}},
        {"the same meeting twice", {a, a}, a, {Selection()}},
        {"a project and a meeting of that name differ",
            {Selection::folder(QStringLiteral("A")), a},
            a,
            {Selection(), Selection::folder(QStringLiteral("A"))}},
        {"ids compare exactly", {a, meeting("a")}, meeting("a"), {Selection(), a}},
        {"one entry per visit", {a, b, a, b}, b, {Selection(), a, b, a}},
        {"back to the start", {a, Back{}, Back{}}, Selection(), {}},
        {"home is a page like the others",
            {a, Selection(), Selection::section(Kind::trash)},
            Selection::section(Kind::trash),
            {Selection(), a, Selection()}},
    };
    for (const HistoryCase &test : cases) {
        SCOPED_TRACE(test.name);
        // New for each case, so that every sequence starts at home with an empty history.
        ContentContext context(MeetingStore::shared());
        ContentRouting fresh(context);
        for (const Step &step : test.steps) {
            if (std::holds_alternative<Back>(step))
                fresh.goBack();
            else
                fresh.setSel(std::get<Selection>(step));
        }
        EXPECT_EQ(fresh.sel().debugText(), test.sel.debugText());
        EXPECT_EQ(ids(fresh.navHistory()), ids(test.history));
        // Must be off again after every sequence, including those that end with Back.
        EXPECT_FALSE(fresh.suppressHistory());
    }
}

// Going home puts the meeting in the history before its folder is deleted. Back restores the
// selection without checking it, and the missing meeting shows only in the page, which is looked
// up in the reloaded store.
TEST_F(ContentRoutingTest, BackOpensAnEntryWhoseMeetingIsGoneAndShowsTheEmptyState)
{
    routing().openMeeting(QStringLiteral("2026-03-02_15-30-00"));
    routing().goHome();
    QDir(root + QStringLiteral("/2026-03-02_15-30-00")).removeRecursively();
    MeetingStore::shared().reload();
    ASSERT_TRUE(routing().canGoBack());
    routing().goBack();
    EXPECT_EQ(routing().sel(), Selection::meeting(QStringLiteral("2026-03-02_15-30-00")));
    EXPECT_EQ(routing().page(), Page::empty);
}

// A place is a file and a line inside one meeting. Opening the same meeting again keeps it;
// opening another drops it and sets the line back to -1.
TEST_F(ContentRoutingTest, MemoryFocusStaysOnlyWithItsMeeting)
{
    const QString id = QStringLiteral("2026-03-03_10-00-00");
    routing().openAtPlace(id, QStringLiteral("notes.md"), 12);
    ASSERT_TRUE(routing().hasMemoryFocus());
    EXPECT_EQ(routing().focusFile(), QStringLiteral("notes.md"));
    EXPECT_EQ(routing().focusLine(), 12);
    routing().openMeeting(id); // the same meeting again
    EXPECT_TRUE(routing().hasMemoryFocus());
    routing().openMeeting(QStringLiteral("2026-03-01_09-00-00"));
    EXPECT_FALSE(routing().hasMemoryFocus());
    EXPECT_EQ(routing().focusLine(), -1);

    // A file without a line opens the meeting without a place, and clears an older one.
    routing().openAtPlace(id, QStringLiteral("notes.md"), 3);
    routing().openAtPlace(id, QStringLiteral("mynotes.md"), -1);
    EXPECT_FALSE(routing().hasMemoryFocus());
    EXPECT_TRUE(routing().focusFile().isEmpty());
    EXPECT_EQ(routing().sel(), Selection::meeting(id));
    EXPECT_EQ(ContentRouting::rawValue(ContentRouting::ViewMode::transcript), QStringLiteral("Trascrizione"));
}

// ---- The page shown

TEST_F(ContentRoutingTest, RouterShowsOnePagePerSelection)
{
    const QString a = QStringLiteral("2026-03-02_15-30-00");
    const QString b = QStringLiteral("2026-03-03_10-00-00");
    struct RouteCase {
        const char *name;
        Selection sel;
        QString liveOn; // the meeting recorded into; "-" for none, empty: no live session
        Page page;
    };
    // Needed because an empty liveOn already means no session. The loop turns it into an empty
    // active meeting id with the live flag on.
    const QString none = QStringLiteral("-");
    // The live page shows for the meeting being recorded, or for home when the recording has no
    // meeting; otherwise the selection alone decides. A meeting must be listed under exactly that
    // id, so a trailing space gives the empty page, while a project opens even if nothing belongs
    // to it.
    const QList<RouteCase> cases = {
        {"home", Selection(), {}, Page::home},
        {"a meeting", Selection::meeting(a), {}, Page::meeting},
        {"an unknown meeting", meeting("2020-01-01_00-00-00"), {}, Page::empty},
        {"an id that only nearly matches", Selection::meeting(a + u' '), {}, Page::empty},
        {"a project that does not exist", Selection::folder(QStringLiteral("Nessuno")), {}, Page::folder},
        {"ask all", Selection::section(Kind::askAll), {}, Page::askAll},
        {"notebook", Selection::section(Kind::taccuino), {}, Page::taccuino},
        {"actions", Selection::section(Kind::actions), {}, Page::actions},
        {"decisions", Selection::section(Kind::decisions), {}, Page::decisions},
        {"people", Selection::section(Kind::people), {}, Page::people},
        {"analytics", Selection::section(Kind::analytics), {}, Page::analytics},
        {"compare", Selection::section(Kind::compare), {}, Page::compare},
        {"shared", Selection::section(Kind::shared), {}, Page::shared},
        {"trash", Selection::section(Kind::trash), {}, Page::trash},
        {"the meeting being recorded", Selection::meeting(a), a, Page::live},
        {"another meeting while recording", Selection::meeting(b), a, Page::meeting},
        {"home while recording into a meeting", Selection(), a, Page::home},
        {"home while recording into none", Selection(), none, Page::live},
        {"a meeting while recording into none", Selection::meeting(a), none, Page::meeting},
    };
    for (const RouteCase &test : cases) {
        SCOPED_TRACE(test.name);
        // The recorder and the routing are shared by all cases, so the session of the previous one
        // has to end first.
        endSession();
        if (!test.liveOn.isEmpty()) {
            // Set before the live flag: the other way round, the session would for a moment count
            // as one without a meeting, which changes the page of home.
            model->setActiveMeetingID(test.liveOn == none ? QString() : test.liveOn);
            model->setIsLiveSession(true);
        }
        routing().setSel(test.sel);
        EXPECT_EQ(routing().page(), test.page);
        if (test.page == Page::meeting) {
            EXPECT_EQ(routing().pageMeetingID(), test.sel.payload());
        }
    }
}

// The page alone cannot tell two meetings apart, so the key has to differ as well. In the second
// half the selection stays on the same meeting, and only the end of the session changes page and
// key.
TEST_F(ContentRoutingTest, RouterBuildsANewPageForEachSelectionAndWhenTheLiveSessionEnds)
{
    const QString a = QStringLiteral("2026-03-02_15-30-00");
    const QString b = QStringLiteral("2026-03-03_10-00-00");
    routing().openMeeting(a);
    const QString pageA = routing().pageKey();
    routing().openMeeting(b);
    EXPECT_NE(routing().pageKey(), pageA); // same kind of page, a new one
    routing().openMeeting(a);
    model->setActiveMeetingID(a);
    model->setIsLiveSession(true);
    EXPECT_EQ(routing().page(), Page::live);
    const QString live = routing().pageKey();
    endSession();
    EXPECT_EQ(routing().page(), Page::meeting);
    EXPECT_NE(routing().pageKey(), live);
    EXPECT_EQ(routing().pageMeetingTitle(), QStringLiteral("Sincronizzazione settimanale"));
}

TEST_F(ContentRoutingTest, AnOpenRequestOpensItsMeetingOnceAndIsClearedOnTheNextTurn)
{
    // Both spies are attached before the request, because the raise is signalled inside the setter
    // itself.
    QSignalSpy raised(&routing(), &ContentRouting::raiseRequested);
    QSignalSpy consumed(&routing(), &ContentRouting::openRequestConsumed);
    routing().setOpenRequest(QStringLiteral("2099-01-01_00-00-00")); // not checked against the store
    EXPECT_EQ(routing().sel(), meeting("2099-01-01_00-00-00"));
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(routing().openRequest(), QStringLiteral("2099-01-01_00-00-00"));
    // Clearing waits for the event loop, so the request can still be read right after it was set.
    ASSERT_TRUE(waitUntil([&] { return consumed.count() == 1; }));
    EXPECT_TRUE(routing().openRequest().isEmpty());

    // An empty value opens nothing.
    routing().goHome();
    routing().setOpenRequest(QString());
    // The earlier goHome stays in effect and the raise count remains 1, the one from the first
    // request.
    EXPECT_EQ(routing().sel(), Selection());
    EXPECT_EQ(raised.count(), 1);
}

} // namespace
