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

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>
#include <fcntl.h>
#include <sys/stat.h>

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
struct RecordingStarts {
    const char *meetingID;
};
struct RecordingStops {
};
struct UserToggles {
};
using Event = std::variant<Width, RecordingStarts, RecordingStops, UserToggles>;

struct Expect {
    bool sidebar;
    bool focusCollapsed;
    bool narrow;
};

struct ColumnsCase {
    const char *name;
    QList<std::pair<Event, Expect>> steps;
};

TEST_F(ContentViewModelTest, ColumnsFollowTheWidthRuleAndTheRecordingCollapse)
{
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
        endSession();
        ContentViewModel fresh(MeetingStore::shared(), model);
        int step = 0;
        for (const auto &[event, expect] : test.steps) {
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
    view->routing()->openSection(Kind::actions);
    startRecording(id);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));
    EXPECT_EQ(ids(view->routing()->navHistory()), QStringLiteral("home actions"));
    endSession();
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id)); // not restored

    view->routing()->openSection(Kind::trash);
    startRecording({});
    EXPECT_EQ(view->routing()->sel(), Selection());
}

TEST_F(ContentViewModelTest, ARecorderAlreadyRecordingAtStartIsNoChange)
{
    startRecording(QStringLiteral("2026-03-02_15-30-00"));
    ContentViewModel late(MeetingStore::shared(), model);
    late.measureWidth(1000);
    EXPECT_TRUE(late.sidebarVisible());
    EXPECT_EQ(late.routing()->sel(), Selection());
    endSession();
    EXPECT_TRUE(late.sidebarVisible());
    EXPECT_FALSE(late.focusCollapsed());
}

TEST_F(ContentViewModelTest, AskingAcrossAllMeetingsHandsOnlyATextOn)
{
    view->askAcrossAll(QString());
    EXPECT_EQ(view->routing()->sel(), Selection::section(Kind::askAll));
    EXPECT_TRUE(view->askAllModel()->question().isEmpty());
    EXPECT_FALSE(view->askAllModel()->autorun());
    view->routing()->goHome();
    view->askAcrossAll(QStringLiteral("Chi segue la migrazione?"));
    EXPECT_EQ(view->routing()->sel(), Selection::section(Kind::askAll));
    EXPECT_EQ(view->askAllModel()->question(), QStringLiteral("Chi segue la migrazione?"));
    EXPECT_TRUE(view->askAllModel()->autorun());
}

// "Confronta con…" of a meeting opens the comparison with that meeting first; the same
// meeting as the second choice is let go, and a meeting the library does not list opens nothing.
TEST_F(ContentViewModelTest, CompareWithOpensTheComparisonWithTheMeetingFirst)
{
    CompareModel &compare = *view->compareModel();
    compare.setIdB(QStringLiteral("2026-03-01_09-00-00"));
    view->compareWith(QStringLiteral("2026-03-03_10-00-00"));
    EXPECT_EQ(view->routing()->sel(), Selection::section(Kind::compare));
    EXPECT_EQ(view->routing()->page(), ContentRouting::Page::compare);
    EXPECT_EQ(compare.idA(), QStringLiteral("2026-03-03_10-00-00"));
    EXPECT_EQ(compare.idB(), QStringLiteral("2026-03-01_09-00-00"));

    view->routing()->goHome();
    view->compareWith(QStringLiteral("2026-03-01_09-00-00"));
    EXPECT_EQ(compare.idA(), QStringLiteral("2026-03-01_09-00-00"));
    EXPECT_EQ(compare.idB(), std::nullopt);

    view->routing()->goHome();
    view->compareWith(QStringLiteral("2020-01-01_00-00-00"));
    EXPECT_EQ(view->routing()->sel(), Selection());
    EXPECT_EQ(compare.idA(), QStringLiteral("2026-03-01_09-00-00"));
}

TEST_F(ContentViewModelTest, RecordingAnEventSelectsItsMeetingEvenWhenTheRecorderIsBusy)
{
    model->setIsRecording(true); // busy: the start is refused
    view->recordEvent(QStringLiteral("Standup"), QStringLiteral("evt-1"), QStringLiteral("https://meet.example/x"));
    ASSERT_EQ(view->routing()->sel().kind(), Kind::meeting);
    EXPECT_EQ(view->routing()->page(), Page::meeting);
    EXPECT_EQ(view->routing()->pageMeetingTitle(), QStringLiteral("Standup"));
    EXPECT_TRUE(model->activeMeetingID().isEmpty());
}

// ---- Window events

TEST_F(ContentViewModelTest, AppearingOpensTheOpenNoteMeetingAndAsksForOnboardingOnce)
{
    struct AppearCase {
        const char *name;
        QString openNote; // empty: absent
        bool onboarded;
        Selection sel;
        bool onboarding;
    };
    const QList<AppearCase> cases = {
        {"first launch", {}, false, Selection(), true},
        {"a known meeting", QStringLiteral("2026-03-01_09-00-00"), true, meeting("2026-03-01_09-00-00"), false},
        {"an unknown meeting", QStringLiteral("2020-01-01_00-00-00"), true, Selection(), false},
    };
    for (const AppearCase &test : cases) {
        SCOPED_TRACE(test.name);
        Defaults &defaults = Defaults::shared();
        defaults.remove(QStringLiteral("openNote"));
        if (!test.openNote.isEmpty())
            (void)defaults.set(QStringLiteral("openNote"), test.openNote);
        (void)defaults.set(QStringLiteral("didCompleteOnboarding"), test.onboarded);
        ContentViewModel fresh(MeetingStore::shared(), model);
        fresh.appeared();
        EXPECT_EQ(fresh.routing()->sel(), test.sel);
        EXPECT_EQ(fresh.sheets()->showOnboarding(), test.onboarding);
        EXPECT_FALSE(fresh.sheets()->showWhatsNew());
        EXPECT_EQ(defaults.string(QStringLiteral("openNote")).value_or(QString()), test.openNote); // kept
    }
}

TEST_F(ContentViewModelTest, ProjectsAreExpandedUnlessTheUserCollapsedThem)
{
    (void)Defaults::shared().set(QStringLiteral("collapsedFolders"),
        QStringList{QStringLiteral("Beta"), QStringLiteral("Gone")});
    view->appeared();
    EXPECT_EQ(view->expandedFolders(), QStringList{QStringLiteral("Acme")});

    // A new project comes expanded at the next change of the projects; a deleted one goes.
    makeMeetingFolder(root,
        QStringLiteral("2026-03-04_10-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Kick-off","folder":"Gamma"})"}});
    QDir(root + QStringLiteral("/2026-03-03_10-00-00")).removeRecursively();
    MeetingStore::shared().reload();
    if (MeetingStore::shared().folders().contains(QStringLiteral("Gamma"))) {
        EXPECT_TRUE(view->isExpanded(QStringLiteral("Gamma")));
    }
    EXPECT_EQ(view->isExpanded(QStringLiteral("Acme")),
        MeetingStore::shared().folders().contains(QStringLiteral("Acme")));
    EXPECT_FALSE(view->isExpanded(QStringLiteral("Beta")));
}

TEST_F(ContentViewModelTest, EveryFinalisedSessionReloadsAndSelectsItsMeeting)
{
    const QString id = QStringLiteral("2026-03-05_11-00-00");
    makeMeetingFolder(root, id, {{QStringLiteral("meta.json"), R"({"title":"Nuova"})"}});
    model->setLastFinalizedID(id);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));
    EXPECT_EQ(view->routing()->page(), Page::meeting); // the reload found it

    // The same meeting finalised again (a regenerated note) is selected again.
    view->routing()->goHome();
    model->setLastFinalizedID(id);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));
}

// Every file of the library written a day ago: a load trusts what it read.
void backdate(const QString &root)
{
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    const timespec times[2] = {{dayAgo, 0}, {dayAgo, 0}};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), times, 0);
    ::utimensat(AT_FDCWD, QFile::encodeName(root).constData(), times, 0);
}

// Everything the activation started on other threads has come back.
void settleThreads()
{
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// An activation reloads the store only when the library changed on disk, and looks for
// interrupted recordings only in a storage root it has not looked through yet.
TEST_F(ContentViewModelTest, ActivationReloadsWhatChangedAndLooksForRecordingsInANewRoot)
{
    makeMeetingFolder(root, QStringLiteral("2026-03-06_08-00-00"), {{QStringLiteral("mic.wav"), "RIFF"}});
    backdate(root);
    MeetingStore::shared().reload();
    view->sheets()->refreshInterrupted();
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->recoverable().size() == 1; }));
    view->sheets()->setRecoverable({}); // a look in this root would offer it again
    // A reload on a worker that an earlier step started is done before the count begins.
    ASSERT_TRUE(waitUntil([] { return !MeetingStore::shared().isReloadingInBackground(); }));
    settleThreads();
    QSignalSpy reloads(&MeetingStore::shared(), &MeetingStore::meetingsReloaded);

    view->becameActive();
    settleThreads();
    EXPECT_EQ(reloads.count(), 0) << "nothing changed on disk";
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty()) << "the root was looked through at the appearance";

    // Edited by another program.
    writeFile(root + QStringLiteral("/2026-03-02_15-30-00/notes.md"), "# Cambiato fuori\n");
    view->becameActive();
    ASSERT_TRUE(waitUntil([&] { return reloads.count() == 1; }));
    settleThreads();
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty());
    backdate(root);
    MeetingStore::shared().reload();
    reloads.clear();

    // Another root: it is read, and its interrupted recordings are offered.
    const QString other = dataHome() + QStringLiteral("/Altrove");
    makeMeetingFolder(other, QStringLiteral("2026-04-01_08-00-00"), {{QStringLiteral("system.wav"), "RIFF"}});
    Defaults::shared().set(QStringLiteral("recordingsFolder"), other);
    view->becameActive();
    // The library is read on a worker: it is published after the look for recordings, or before.
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->recoverable().size() == 1 && reloads.count() >= 1; }));
    EXPECT_TRUE(view->sheets()->recoverable().first().endsWith(u"2026-04-01_08-00-00"));
    EXPECT_EQ(MeetingStore::shared().meetings().size(), 1);
}

TEST_F(ContentViewModelTest, FocusSearchIsAFieldOfTheWindow)
{
    view->focusSearch();
    EXPECT_TRUE(view->searchFocused());
}

} // namespace

namespace {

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
    ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(server.baseUrl()));
    AIManager::shared().setProvider(AIProvider::norvane);
    server.enqueue(HttpTestServer::Reply::json(R"({"ok":true,"testo":"Domani alle 10."})"));

    CalEvent event;
    event.id = QStringLiteral("cal:1");
    event.title = QStringLiteral("Revisione con il fornitore");
    event.start = Clock::shared().now().addSecs(3600);
    event.end = event.start.addSecs(1800);
    const FixedProfile profile;
    ContentViewModel::setQuestionSources([event] { return QList<CalEvent>{event}; }, &profile);
    ContentViewModel window(MeetingStore::shared(), model);
    ContentViewModel::setQuestionSources({}, nullptr);

    AskAllModel *question = window.askAllModel();
    question->setQuestion(QStringLiteral("Cosa ho in programma?"));
    question->ask(&MeetingStore::shared());
    ASSERT_TRUE(waitUntil([&] { return !question->asking(); }));
    (void)AIEndpoints::setBaseUrlForTests(std::nullopt);
    EXPECT_FALSE(question->error().has_value()) << question->errorText().toStdString();
    ASSERT_EQ(server.requestCount(), 1);
    const QString sent = QString::fromUtf8(server.requests().first().body);
    EXPECT_TRUE(sent.contains(QStringLiteral("Prossimi impegni dal calendario:"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("Revisione con il fornitore"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("Anna lavora in Acme come responsabile acquisti."))) << sent.toStdString();
}

// Right after the stop, the new meeting's folder (not yet in the store) shows as its page at
// once; the note that then arrives counts its decisions without a restart.
TEST_F(ContentViewModelTest, TheStoppedMeetingShowsAtOnceAndItsDecisionsCount)
{
    const QString id = QStringLiteral("2026-03-06_16-00-00");
    startRecording(id);
    view->routing()->openMeeting(id);
    EXPECT_EQ(view->routing()->page(), Page::live);
    makeMeetingFolder(root, id, {{QStringLiteral("mic.wav"), QByteArray(64, '\0')}});
    endSession();
    EXPECT_EQ(view->routing()->page(), Page::meeting);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));

    const qsizetype before = MeetingStore::shared().decisions().size();
    writeFile(root + u'/' + id + QStringLiteral("/notes.md"),
        "# Fornitore\n\n## Decisioni\n- Cambiare il corriere\n- Rivedere i costi\n");
    Q_EMIT model->sessionFinalized(id);
    EXPECT_EQ(MeetingStore::shared().decisions().size(), before + 2);
    view->routing()->openSection(Kind::decisions);
    EXPECT_EQ(view->counts()->sectionCount(), int(before + 2));
}
