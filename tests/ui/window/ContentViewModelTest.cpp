/*
 * Checks the window's model as a whole: sidebar visibility under width, recording and user
 * toggles, the page a recording selects, the expanded projects, and what a question across
 * meetings sends to the provider. Recordings are simulated on the fixture's shared recorder model,
 * and the view models react to its changes, so it matters whether one was built before or after a
 * recording began. The last test swaps process-wide settings, the provider's address and the
 * question sources, and sets them back once they have been used.
 */
#include "ui/window/ContentViewModel.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/HttpTestServer.h"
#include "tests/ui/window/ContentFixture.h"

#include <QSignalSpy>

#include <variant>

namespace {

using Kind = Selection::Kind;
using Page = ContentRouting::Page;
using Columns = ContentViewModel::ColumnVisibility;

class ContentViewModelTest : public ContentFixture
{
};

// ---- Columns

// One event of the collapse machine.
struct Width {
    double points;
};
// An empty meetingID stands for a recording that is attached to no meeting.
struct RecordingStarts {
    const char *meetingID;
};
struct RecordingStops {
};
struct UserToggles {
};
using Event = std::variant<Width, RecordingStarts, RecordingStops, UserToggles>;

// The state after one event. focusCollapsed says that a recording took the sidebar away, not that
// it is hidden now: when the user shows it during the recording, sidebar and focusCollapsed are
// both true.
struct Expect {
    bool sidebar;
    bool focusCollapsed;
    bool narrow;
};

// The steps build on each other: an expectation holds for all the events up to that point, not for
// its own event alone.
struct ColumnsCase {
    const char *name;
    QList<std::pair<Event, Expect>> steps;
};

TEST_F(ContentViewModelTest, ColumnsFollowTheWidthRuleAndTheRecordingCollapse)
{
    // Narrow begins below 700: 699 hides the sidebar, 700 shows it. A recording gives back only
    // what it took. Started at 1000 it sets focusCollapsed, and its end shows the sidebar again if
    // the window is still wide. Started at 600 the sidebar was already hidden, so focusCollapsed
    // stays false and widening to 1000 during the recording shows nothing, nor does the stop; it
    // takes the next pass from 600 to 1000, or the user's toggle.
    const QList<ColumnsCase> cases = {
        {"first measured at 699", {{Width{699}, {false, false, true}}}},
        {"first measured at 700", {{Width{700}, {true, false, false}}}},
        {"narrowed and widened without recording",
            {{Width{1000}, {true, false, false}},
                {Width{600}, {false, false, true}},
                {Width{900}, {true, false, false}}}},
        {"a recording hides the sidebar and gives it back",
            {{Width{1000}, {true, false, false}},
                {RecordingStarts{"A"}, {false, true, false}},
                {RecordingStops{}, {true, false, false}}}},
        {"narrowed and widened during a recording that hid the sidebar",
            {{Width{1000}, {true, false, false}},
                {RecordingStarts{"A"}, {false, true, false}},
                {Width{600}, {false, true, true}},
                {Width{1000}, {false, true, false}},
                {RecordingStops{}, {true, false, false}}}},
        {"stopped while narrow: the sidebar stays hidden",
            {{Width{1000}, {true, false, false}},
                {RecordingStarts{"A"}, {false, true, false}},
                {Width{600}, {false, true, true}},
                {RecordingStops{}, {false, false, true}}}},
        {"a recording started while narrow, widened during it",
            {{Width{600}, {false, false, true}},
                {RecordingStarts{"A"}, {false, false, true}},
                {Width{1000}, {false, false, false}},
                {RecordingStops{}, {false, false, false}},
                {Width{600}, {false, false, true}},
                {Width{1000}, {true, false, false}}}},
        {"the user hid the sidebar before the recording",
            {{Width{1000}, {true, false, false}},
                {UserToggles{}, {false, false, false}},
                {RecordingStarts{""}, {false, false, false}},
                {RecordingStops{}, {false, false, false}}}},
        {"the user shows the sidebar during a recording",
            {{Width{1000}, {true, false, false}},
                {RecordingStarts{"A"}, {false, true, false}},
                {UserToggles{}, {true, true, false}},
                {RecordingStops{}, {true, false, false}}}},
        {"widened after a narrow start, then the user shows it",
            {{Width{600}, {false, false, true}},
                {RecordingStarts{"A"}, {false, false, true}},
                {Width{1000}, {false, false, false}},
                {RecordingStops{}, {false, false, false}},
                {UserToggles{}, {true, false, false}}}},
    };
    for (const ColumnsCase &test : cases) {
        SCOPED_TRACE(test.name);
        // The recorder is shared by the rows and must be idle before the model is built, since a
        // recording already running then would not count as a start.
        endSession();
        // A new model for each row: the collapse state and the last measured width must not carry
        // over.
        ContentViewModel fresh(MeetingStore::shared(), model);
        int step = 0;
        for (const auto &[event, expect] : test.steps) {
            // Adds the step's index to the row's name in a failure message, since the same event
            // can occur twice in a row.
            SCOPED_TRACE(step++);
            if (const auto *width = std::get_if<Width>(&event))
                fresh.measureWidth(width->points);
            else if (const auto *start = std::get_if<RecordingStarts>(&event))
                startRecording(QString::fromLatin1(start->meetingID));
            else if (std::holds_alternative<RecordingStops>(event))
                endSession();
            else
                fresh.toggleSidebar();
            EXPECT_EQ(fresh.sidebarVisible(), expect.sidebar);
            EXPECT_EQ(fresh.focusCollapsed(), expect.focusCollapsed);
            EXPECT_EQ(fresh.windowNarrow(), expect.narrow);
        }
    }
}

TEST_F(ContentViewModelTest, ARecordingSelectsItsMeetingOrHomeAndKeepsItAfterwards)
{
    const QString id = QStringLiteral("2026-03-02_15-30-00");
    // Leaves home first, so that the history checked below shows both the page before and the page
    // the recording replaced.
    view->routing()->openSection(Kind::actions);
    startRecording(id);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));
    // The history holds the pages left behind, oldest first. The meeting now selected is not in
    // it.
    EXPECT_EQ(ids(view->routing()->navHistory()), QStringLiteral("home actions"));
    endSession();
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id)); // not restored

    view->routing()->openSection(Kind::trash);
    // With no meeting to open, the recording goes to home, which is what a default Selection
    // stands for.
    startRecording({});
    EXPECT_EQ(view->routing()->sel(), Selection());
}

TEST_F(ContentViewModelTest, ARecorderAlreadyRecordingAtStartIsNoChange)
{
    // The order is the point here: the recording starts before the second model exists, so that
    // model never sees it begin. It neither hides its sidebar nor selects the meeting, and the end
    // of the recording finds nothing to give back.
    startRecording(QStringLiteral("2026-03-02_15-30-00"));
    ContentViewModel late(MeetingStore::shared(), model);
    late.measureWidth(1000);
    EXPECT_TRUE(late.sidebarVisible());
    EXPECT_EQ(late.routing()->sel(), Selection());
    endSession();
    EXPECT_TRUE(late.sidebarVisible());
    EXPECT_FALSE(late.focusCollapsed());
}

// ---- The sidebar's fields

TEST_F(ContentViewModelTest, ProjectsAreExpandedUnlessTheUserCollapsedThem)
{
    (void)Defaults::shared().set(QStringLiteral("collapsedFolders"),
        QStringList{QStringLiteral("Beta"), QStringLiteral("Gone")});
    // The saved list names the collapsed projects and is written before the window appears.
    // Neither of its names may turn up as expanded.
    view->commands()->appeared();
    EXPECT_EQ(view->expandedFolders(), QStringList{QStringLiteral("Acme")});

    // A new project comes expanded at the next change of the projects; a deleted one goes.
    makeMeetingFolder(root,
        QStringLiteral("2026-03-04_10-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Kick-off","folder":"Gamma"})"}});
    QDir(root + QStringLiteral("/2026-03-03_10-00-00")).removeRecursively();
    // The changes on disk reach the window through this reload; nothing is called on the view
    // itself.
    MeetingStore::shared().reload();
    if (MeetingStore::shared().folders().contains(QStringLiteral("Gamma"))) {
        EXPECT_TRUE(view->isExpanded(QStringLiteral("Gamma")));
    }
    // The expected value is read from the store, so the check holds whether or not Acme outlives
    // the deleted meeting.
    EXPECT_EQ(view->isExpanded(QStringLiteral("Acme")),
        MeetingStore::shared().folders().contains(QStringLiteral("Acme")));
    // The user's choice to collapse Beta has to survive a change in the list of projects.
    EXPECT_FALSE(view->isExpanded(QStringLiteral("Beta")));
}

TEST_F(ContentViewModelTest, FocusSearchIsAFieldOfTheWindow)
{
    view->focusSearch();
    EXPECT_TRUE(view->searchFocused());
}

} // namespace

namespace {

// Ignores its argument and returns one fixed sentence, which the test can then look for word for
// word in the request body.
class FixedProfile final : public ProfileContext
{
public:
    QString aiContext(bool) const override { return QStringLiteral("Anna lavora in Acme come responsabile acquisti."); }
};

} // namespace

// The window's question across meetings is told what the process's sources hold: the
// upcoming commitments ahead of the notes and the profile in the system prompt, as sent to a
// provider on loopback.
TEST_F(ContentViewModelTest, TheQuestionAcrossMeetingsTellsTheCalendarAndTheProfile)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // The provider's address is redirected before anything is asked, so the request ends at the
    // local server.
    ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(server.baseUrl()));
    AIManager::shared().setProvider(AIProvider::norvane);
    // Queued before the question is asked, so that the reply is ready when the request arrives.
    server.enqueue(HttpTestServer::Reply::json(R"({"ok":true,"testo":"Domani alle 10."})"));

    CalEvent event;
    event.id = QStringLiteral("cal:1");
    event.title = QStringLiteral("Revisione con il fornitore");
    // Set relative to the shared clock, from one hour ahead to an hour and a half, so the event is
    // upcoming whenever the test runs.
    event.start = Clock::shared().now().addSecs(3600);
    event.end = event.start.addSecs(1800);
    const FixedProfile profile;
    // The sources are static and the window takes them as it is built. They are set just before
    // and cleared just after, so the question still has them while windows built later get neither
    // the event nor a pointer to this local profile.
    ContentViewModel::setQuestionSources([event] { return QList<CalEvent>{event}; }, &profile);
    ContentViewModel window(MeetingStore::shared(), model);
    ContentViewModel::setQuestionSources({}, nullptr);

    AskAllModel *question = window.askAllModel();
    question->setQuestion(QStringLiteral("Cosa ho in programma?"));
    question->ask(&MeetingStore::shared());
    // The call to ask returns before the reply is in; the error and the recorded request are read
    // only once asking has ended.
    ASSERT_TRUE(waitUntil([&] { return !question->asking(); }));
    (void)AIEndpoints::setBaseUrlForTests(std::nullopt);
    EXPECT_FALSE(question->error().has_value()) << question->errorText().toStdString();
    // One request exactly, which makes the first one recorded the question itself.
    ASSERT_EQ(server.requestCount(), 1);
    const QString sent = QString::fromUtf8(server.requests().first().body);
    EXPECT_TRUE(sent.contains(QStringLiteral("Prossimi impegni dal calendario:"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("Revisione con il fornitore"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("Anna lavora in Acme come responsabile acquisti."))) << sent.toStdString();
}
