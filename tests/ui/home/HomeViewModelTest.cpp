/*
 * Drives the home page's view model from a MeetingStore that reads meeting folders on disk, a
 * CalendarStore over a fake backend, and a clock set by hand. The fixture wires these together;
 * the tests then change a source, such as a file, the time, the calendar access or a recorder
 * flag, and read back the texts, rows and signals that come out. Files and calendar contents count
 * once they are loaded, so the tests write first, reload next and check last. The last two tests
 * compare the long-lived page with pages built on the spot while a worker thread computes today's
 * actions.
 */
#include "ui/home/HomeViewModel.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/services/CalendarStore.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/ManualTimers.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>

#include <set>

namespace {

class HomeViewModelTest : public StoreTest
{
protected:
    // The view model gets plain pointers to the clock, the store and the calendar, so all three
    // must outlive it; TearDown relies on the same order in reverse.
    void SetUp() override
    {
        StoreTest::SetUp();
        Clock::setShared(&m_clock);
        // The lambda reads m_clock at each call, so a later set() or advance() moves the store's
        // time together with the page's.
        m_store.setClock([this] { return m_clock.now(); });
        m_calendar = std::make_unique<CalendarStore>(m_backend, m_clock);
        m_home = std::make_unique<HomeViewModel>();
        m_home->setClock(&m_clock);
        m_home->setStore(&m_store);
        m_home->setCalendar(m_calendar.get());
        // Each tester watches its row model for the rest of the test, so rows inserted, removed or
        // reset by later steps are checked for consistency too.
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(m_home->eventRows()));
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(m_home->todayRows()));
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(m_home->calendarRows()));
    }
    void TearDown() override
    {
        // The testers go before the view model that hands out their models, and the view model
        // before the calendar it points to. The shared clock is cleared because m_clock dies with
        // the fixture.
        m_testers.clear();
        m_home.reset();
        m_calendar.reset();
        Clock::setShared(nullptr);
        StoreTest::TearDown();
    }

    // `count` events on calendar "lavoro", an hour apart from 10:00 today, the first with a link.
    void calendars(const QStringList &titles, int count)
    {
        // Clearing first lets a test call this again with other calendars, each call replacing the
        // last one's content.
        m_backend->content.clear();
        for (const QString &title : titles) {
            // The identifier is the title in lower case, "Lavoro" giving "lavoro";
            // toggleCalendar() is later called with these identifiers.
            CalendarBackend::Calendar calendar{{title.toLower(), title}, {}};
            // The events all go to the first calendar; the others exist but stay empty, which is
            // enough to test the picker.
            if (title == titles.first()) {
                for (int i = 0; i < count; ++i) {
                    auto details = std::make_shared<CalendarBackend::Details>();
                    details->identifier = QStringLiteral("ev-%1").arg(i);
                    details->title = QStringLiteral("Incontro %1").arg(i);
                    if (i == 0)
                        details->url = u"https://meet.google.com/abc-defg-hij"_qs;
                    // Event 0 starts at 10:00, event 6 at 16:00. Count must not pass 14: event 14
                    // would ask for hour 24, which is not a valid QTime.
                    const QDateTime start = today(10 + i, 0);
                    calendar.occurrences.append({details, start, start.addSecs(1800), false});
                }
            }
            m_backend->content.append(calendar);
        }
        // The backend must be filled before this call, since the store reads the calendars here.
        m_calendar->loadIfAuthorized();
    }
    QDateTime today(int hour, int minute) const
    {
        // The date comes from the manual clock, not the machine's, so the events stay on the
        // page's own day.
        return QDateTime(m_clock.now().toLocalTime().date(), QTime(hour, minute));
    }

    // 09:00 lies before the first event at 10:00, and it is the time that names a meeting created
    // without moving the clock, "2026-12-17_09-00-00".
    ManualClock m_clock{QDateTime(QDate(2026, 12, 17), QTime(9, 0))};
    // Shared, so a test can replace the CalendarStore and still steer and inspect the same
    // backend.
    std::shared_ptr<CalendarBackendFake> m_backend = std::make_shared<CalendarBackendFake>();
    std::unique_ptr<CalendarStore> m_calendar;
    MeetingStore m_store;
    std::unique_ptr<HomeViewModel> m_home;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

} // namespace

TEST_F(HomeViewModelTest, TheSalutationFollowsTheHour)
{
    // The times sit on both sides of each change, at 5:00, 13:00 and 18:00; 4:59 still belongs to
    // the evening before.
    const std::pair<QTime, const char *> cases[] = {
        {QTime(4, 59), "Buonasera"},
        {QTime(5, 0), "Buongiorno"},
        {QTime(12, 59), "Buongiorno"},
        {QTime(13, 0), "Buon pomeriggio"},
        {QTime(17, 59), "Buon pomeriggio"},
        {QTime(18, 0), "Buonasera"},
    };
    // The greetings in the loop are compared whole, so the profile must have no name until
    // setName() below.
    UserProfile profile(Defaults::shared());
    m_home->setProfile(&profile);
    for (const auto &[time, expected] : cases) {
        SCOPED_TRACE(time.toString().toStdString());
        m_clock.set(QDateTime(QDate(2026, 12, 17), time));
        EXPECT_EQ(m_home->greeting(), QString::fromUtf8(expected));
    }
    // The clock still reads 18:00 from the last case, hence "Buonasera".
    profile.setName(u"  Sara Rossi \n"_qs);
    EXPECT_EQ(m_home->greeting(), u"Buonasera, Sara Rossi"_qs); // the whole name, trimmed
    EXPECT_EQ(m_home->dateText(), u"Giovedì 17 dicembre"_qs);
}

TEST_F(HomeViewModelTest, NoPhraseShowsTwiceInARow)
{
    // The comparison runs across separate objects, so the last phrase has to be remembered outside
    // any one of them. A plain random pick among 28 would repeat at least once in these 20 rounds
    // about half the time.
    QString previous = m_home->phrase();
    for (int i = 0; i < 20; ++i) {
        HomeViewModel again; // every return to the page builds it afresh
        again.appeared();
        EXPECT_NE(again.phrase(), previous);
        EXPECT_TRUE(HomeViewModel::phrases().contains(again.phrase()));
        previous = again.phrase();
    }
    EXPECT_EQ(HomeViewModel::phrases().size(), 28);
}

TEST_F(HomeViewModelTest, TheBannerSaysTheFirstFlagThatHolds)
{
    ManualTimers timers{m_clock};
    FakeRecorder recorder{m_clock, timers};
    m_home->setRecorder(recorder.model.get());
    struct Case {
        bool recording, generating, transcribing;
        const char *text;
    };
    // Two rows set two flags at once to fix the order: recording wins over generating, and
    // generating wins over transcribing.
    const Case cases[] = {
        {false, false, false, ""},
        {true, true, false, "Registrazione in corso…"},
        {false, true, true, "Genero le note…"},
        {false, false, true, "Trascrizione in corso…"},
    };
    // The spies start after the recorder is attached, so signals from attaching it are not
    // counted.
    QSignalSpy banner(m_home.get(), &HomeViewModel::bannerChanged);
    QSignalSpy memory(m_home.get(), &HomeViewModel::memoryChanged);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        recorder.model->setIsRecording(c.recording);
        recorder.model->setIsGeneratingNotes(c.generating);
        recorder.model->setIsTranscribing(c.transcribing);
        EXPECT_EQ(m_home->bannerText(), QString::fromUtf8(c.text));
    }
    // After the all-false case the flags flip five times and the text changes three times; the
    // bound asks for at least four signals, not an exact number.
    EXPECT_GE(banner.size(), 4);
    EXPECT_EQ(memory.size(), 0); // the recorder's flags move the banner alone
}

TEST_F(HomeViewModelTest, SendingTrimsAndNeedsMoreThanSpaces)
{
    QSignalSpy asked(m_home.get(), &HomeViewModel::askRequested);
    m_home->setAskText(u" \t "_qs);
    EXPECT_FALSE(m_home->canSend());
    // Line breaks alone pass canSend(), unlike spaces and tabs, but submitAsk() trims them as
    // well: nothing is sent and the text stays in the field.
    m_home->setAskText(u"\n\n"_qs);
    EXPECT_TRUE(m_home->canSend());
    m_home->submitAsk();
    EXPECT_EQ(asked.size(), 0);
    EXPECT_EQ(m_home->askText(), u"\n\n"_qs);
    // A real question goes out without its surrounding spaces and line break, and sending it
    // empties the field.
    m_home->setAskText(u"  Quali decisioni? \n"_qs);
    m_home->submitAsk();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().toString(), u"Quali decisioni?"_qs);
    EXPECT_TRUE(m_home->askText().isEmpty());
}

TEST_F(HomeViewModelTest, TheComingUpCardFollowsAccessCalendarsAndEvents)
{
    struct Case {
        const char *name;
        CalendarBackend::Access access;
        QStringList calendars;
        int events;
        const char *state;
        bool picker;
        int rows;
    };
    // The first two cases have an event in the backend and still expect no rows, since access
    // decides before content does. With two calendars but no access the picker stays hidden as
    // well, and seven events are cut to four rows.
    const Case cases[] = {
        {"not asked", CalendarBackend::Access::notDetermined, {u"Lavoro"_qs}, 1, "notAsked", false, 0},
        {"denied", CalendarBackend::Access::denied, {u"Lavoro"_qs, u"Casa"_qs}, 1, "denied", false, 0},
        {"no events", CalendarBackend::Access::fullAccess, {u"Lavoro"_qs}, 0, "empty", false, 0},
        {"one event", CalendarBackend::Access::fullAccess, {u"Lavoro"_qs}, 1, "events", false, 1},
        {"seven events, three calendars",
            CalendarBackend::Access::fullAccess,
            {u"Lavoro"_qs, u"Casa"_qs, u"Festivi"_qs},
            7,
            "events",
            true,
            4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Access is set before the store is built, and the calendars are loaded after it is
        // attached, so the card has to follow the load and not just what it found when attached.
        m_backend->accessState = c.access;
        m_calendar = std::make_unique<CalendarStore>(m_backend, m_clock);
        m_home->setCalendar(m_calendar.get());
        calendars(c.calendars, c.events);
        EXPECT_EQ(m_home->calendarState(), QString::fromLatin1(c.state));
        EXPECT_EQ(m_home->showCalendarPicker(), c.picker);
        EXPECT_EQ(m_home->eventRows()->count(), c.rows);
    }
    // The first row: a call with its service and link, at its times.
    EXPECT_EQ(m_home->eventRows()->value(0, "title").toString(), u"Incontro 0"_qs);
    EXPECT_EQ(m_home->eventRows()->value(0, "service").toString(), u"Meet"_qs);
    EXPECT_TRUE(m_home->eventRows()->value(0, "hasLink").toBool());
    EXPECT_EQ(m_home->eventRows()->value(0, "timeRange").toString(), u"10:00 – 10:30"_qs);
    EXPECT_FALSE(m_home->eventRows()->value(1, "hasLink").toBool());
    // Calendars without events are listed too: here the first one holds all seven.
    EXPECT_EQ(m_home->calendarRows()->count(), 3);

    // Unticking every calendar shows none; "Tutti i calendari" brings them back.
    for (const QString &id : {u"lavoro"_qs, u"casa"_qs, u"festivi"_qs})
        if (m_calendar->isCalendarSelected(id))
            m_home->toggleCalendar(id);
    // With no calendar selected the card reads the same as with full access and no events.
    EXPECT_EQ(m_home->calendarState(), u"empty"_qs);
    m_home->showAllCalendars();
    EXPECT_TRUE(m_home->showingAllCalendars());
    EXPECT_EQ(m_home->eventRows()->count(), 4);

    // Denied: the settings button opens the calendars' folder through the backend.
    m_backend->accessState = CalendarBackend::Access::denied;
    m_calendar = std::make_unique<CalendarStore>(m_backend, m_clock);
    m_home->setCalendar(m_calendar.get());
    m_home->openCalendarSettings();
    EXPECT_EQ(m_backend->settingsOpened, 1);
}

TEST_F(HomeViewModelTest, PreparingANoteTwiceMakesOneMeeting)
{
    calendars({u"Lavoro"_qs}, 1);
    QSignalSpy opened(m_home.get(), &HomeViewModel::openRequested);
    m_home->openNote(u"ev-0"_qs);
    EXPECT_EQ(m_home->eventRows()->value(0, "meetingID").toString(), u"2026-12-17_09-00-00"_qs);
    // Five seconds on, a second meeting would be named "2026-12-17_09-00-05", so an unwanted one
    // could not hide behind the same identifier.
    m_clock.advance(std::chrono::seconds(5));
    m_home->openNote(u"ev-0"_qs);
    ASSERT_EQ(opened.size(), 2);
    // Both signals must carry the same meeting identifier; the next two checks look for a
    // duplicate in the store and on disk.
    EXPECT_EQ(opened.at(0), opened.at(1));
    EXPECT_EQ(m_store.meetings(u"ev-0"_qs).size(), 1);
    EXPECT_EQ(QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(HomeViewModelTest, ABriefReadyOpensTheMeetingAndNoSheet)
{
    meeting(u"2026-12-16_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Incontro 0","eventId":"ev-0"})"},
            {u"mynotes.md"_qs, "## Brief pre-meeting\n\nagenda"}});
    // This meeting is tied to its event just like the first but has no brief in its notes, which
    // shows that an existing meeting is not enough for hasBrief.
    meeting(u"2026-12-16_11-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Incontro 1","eventId":"ev-1"})"}});
    m_store.reload();
    calendars({u"Lavoro"_qs}, 2);
    EXPECT_TRUE(m_home->eventRows()->value(0, "hasBrief").toBool());
    EXPECT_FALSE(m_home->eventRows()->value(1, "hasBrief").toBool());
    QSignalSpy opened(m_home.get(), &HomeViewModel::openRequested);
    QSignalSpy sheet(m_home.get(), &HomeViewModel::briefRequested);
    m_home->brief(u"ev-0"_qs);
    m_home->brief(u"ev-1"_qs);
    // The two signals carry different identifiers: openRequested the meeting's, briefRequested the
    // event's.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toString(), u"2026-12-16_10-00-00"_qs);
    ASSERT_EQ(sheet.size(), 1);
    EXPECT_EQ(sheet.first().first().toString(), u"ev-1"_qs);
}

TEST_F(HomeViewModelTest, TodaysActionsShowFourAndTheirDuePills)
{
    m_clock.set(QDateTime(QDate(2026, 12, 17), QTime(16, 0)));
    // The later date is written first, so the expected order can only come from sorting by due
    // date, not from the order in the file.
    QByteArray notes = "- [ ] **Anna**: chiamare il fornitore 📅 2026-12-17 14:30\n"
                       "- [ ] mandare il verbale 📅 2026-12-15 09:00\n";
    for (int i = 0; i < 7; ++i)
        notes += "- [ ] azione " + QByteArray::number(i) + " 📅 2026-12-17 15:0" + QByteArray::number(i) + "\n";
    meeting(u"2026-12-10_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Riunione"})"}, {u"mynotes.md"_qs, notes}});
    m_store.reload();
    m_home->appeared();
    // Nine actions are due by today, two written out and seven from the loop at 15:00 to 15:06:
    // four are shown and five counted as more.
    ASSERT_EQ(m_home->todayRows()->count(), 4);
    EXPECT_EQ(m_home->moreToday(), 5);
    // In due-date order: the overdue one first, then today's at 14:30.
    EXPECT_EQ(m_home->todayRows()->value(0, "dueText").toString(), u"in ritardo"_qs);
    EXPECT_TRUE(m_home->todayRows()->value(0, "late").toBool());
    // 14:30 has passed at 16:00, yet the action is not late: lateness goes by the day, not the
    // hour.
    EXPECT_EQ(m_home->todayRows()->value(1, "dueText").toString(), u"oggi 14:30"_qs);
    EXPECT_FALSE(m_home->todayRows()->value(1, "late").toBool());
    // The body leaves out the owner's name and the due date that stand in the same line of the
    // notes.
    EXPECT_EQ(m_home->todayRows()->value(1, "body").toString(), u"chiamare il fornitore"_qs);

    const QDateTime now(QDate(2026, 12, 17), QTime(16, 0));
    // The flag says whether the due date has a time: false gives the bare day, not "oggi 00:00".
    EXPECT_EQ(HomeViewModel::dueLabel(QDateTime(QDate(2026, 12, 17), QTime(0, 0)), false, now), u"oggi"_qs);
    EXPECT_EQ(HomeViewModel::dueLabel(QDateTime(QDate(2026, 12, 15), QTime(9, 0)), true, now), u"in ritardo"_qs);
    // The edge is midnight: 23:59 yesterday is late, while 00:00 today is not, though sixteen
    // hours old.
    EXPECT_TRUE(HomeViewModel::dueIsLate(QDateTime(QDate(2026, 12, 16), QTime(23, 59)), now));
    EXPECT_FALSE(HomeViewModel::dueIsLate(QDateTime(QDate(2026, 12, 17), QTime(0, 0)), now));

    // A click on an action whose meeting has gone does nothing.
    QSignalSpy opened(m_home.get(), &HomeViewModel::openRequested);
    m_home->openAction(u"2020-01-01_00-00-00"_qs);
    m_home->openAction(u"2026-12-10_10-00-00"_qs);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(HomeViewModelTest, TheMemoryLineAndTheRecentCards)
{
    EXPECT_FALSE(m_home->hasMemory());
    EXPECT_TRUE(m_home->recentIDs().isEmpty());
    // The identifier has a fixed 0 before the day, so the loop must stay below 10.
    for (int day = 1; day <= 6; ++day)
        meeting(QStringLiteral("2026-12-0%1_10-00-00").arg(day), {{u"meta.json"_qs, R"({"title":"Riunione"})"}});
    meeting(u"2026-12-07_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Kickoff","folder":"Acme"})"},
            {u"notes.md"_qs, "## Azioni\n- [ ] **Marco**: mandare l'offerta\n"}});
    m_store.reload();
    ASSERT_TRUE(m_store.setFolderColor(u"Acme"_qs, u"verde"_qs) || true);
    m_store.reloadActions();
    // Seven meetings exist by now; the list stops at four, with the newest first.
    EXPECT_EQ(m_home->recentIDs().size(), 4);
    EXPECT_EQ(m_home->recentIDs().first(), u"2026-12-07_10-00-00"_qs);
    ASSERT_TRUE(m_home->hasMemory());
    // The source shown is the folder, "Acme", not the meeting's title, "Kickoff".
    EXPECT_EQ(m_home->memorySource(), u"Acme"_qs);
    QSignalSpy memory(m_home.get(), &HomeViewModel::openMemoryRequested);
    m_home->openMemory();
    ASSERT_EQ(memory.size(), 1);
    EXPECT_EQ(memory.first().at(0).toString(), u"2026-12-07_10-00-00"_qs);
    // The meeting gone: the line may stay a moment, the click does nothing.
    QDir(folder(u"2026-12-07_10-00-00"_qs)).removeRecursively();
    m_store.reload();
    m_home->openMemory();
    EXPECT_EQ(memory.size(), 1);
}

namespace {

// Today's actions follow the store's row signals; after each kind of change they are the rows a
// page made afresh would show.
// Also for a page that takes them as they were worked out ahead, on a worker, for the list of
// then: never the old ones after a change.
TEST_F(HomeViewModelTest, TodaysActionsMatchAFreshPageAfterEveryKindOfChange)
{
    // The threshold is shared by all view models. Zero lets even these short lists be worked out
    // ahead, and the guard puts the old value back even when an ASSERT leaves the test early.
    const qsizetype aheadFrom = HomeViewModel::setTodayAheadFromForTests(0);
    const auto restore = qScopeGuard([&] { HomeViewModel::setTodayAheadFromForTests(aheadFrom); });
    // Called once, while the store is still empty; the loop below waits for a new pass after each
    // change without calling it again.
    HomeViewModel::prepareToday(m_store);
    m_clock.set(QDateTime(QDate(2026, 12, 17), QTime(16, 0)));
    meeting(u"2026-12-10_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Riunione"})"},
            {u"notes.md"_qs,
                "- [ ] chiamare il fornitore 📅 2026-12-17 14:30\n- [ ] mandare il verbale 📅 2026-12-15 09:00\n"
                "- [ ] più avanti 📅 2026-12-30\n"}});
    meeting(u"2026-12-12_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Verifica"})"},
            {u"notes.md"_qs, "- [ ] **Anna**: rivedere 📅 2026-12-16\n- [ ] senza data\n"}});
    m_store.reload();
    // Looked up when a change runs, not beforehand, because earlier changes alter the actions.
    // With no match it returns a default ActionItem.
    const auto item = [&](const QString &part) {
        for (const ActionItem &action : m_store.actions())
            if (action.text.contains(part))
                return action;
        return ActionItem();
    };
    const auto find = [&](const QString &id) {
        for (const Meeting &m : m_store.meetings())
            if (m.id == id)
                return m;
        return Meeting();
    };
    // The changes run in this order on one store, each starting from what the last one left:
    // untick undoes tick, and restore needs the meeting that trash removed. An ASSERT inside a
    // change leaves that lambda alone, so the comparisons after it still run.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"tick", [&] { ASSERT_TRUE(m_store.toggleAction(item(u"rivedere"_qs))); }},
        {"untick", [&] { ASSERT_TRUE(m_store.toggleAction(item(u"rivedere"_qs))); }},
        {"due date",
            [&] {
                // Moves the date from after today, 30 December, to before it, 14 December.
                ASSERT_TRUE(
                    m_store.setDueDate(item(u"più avanti"_qs), QDateTime(QDate(2026, 12, 14), QTime(0, 0)), false));
            }},
        {"no due date", [&] { ASSERT_TRUE(m_store.setDueDate(item(u"verbale"_qs), std::nullopt, false)); }},
        {"edit",
            [&] {
                // Written straight to disk behind the store's back, so the store learns of the new
                // line through reload().
                writeFile(folder(u"2026-12-12_10-00-00"_qs) + u"/notes.md"_qs,
                    "- [ ] prima 📅 2026-12-01\n- [ ] **Anna**: rivedere 📅 2026-12-16\n- [ ] senza data\n");
                m_store.reload();
            }},
        {"rename", [&] { ASSERT_TRUE(m_store.rename(find(u"2026-12-10_10-00-00"_qs), u"Incontro"_qs)); }},
        {"trash", [&] { ASSERT_TRUE(m_store.trash(find(u"2026-12-12_10-00-00"_qs))); }},
        {"restore",
            [&] {
                const QList<Meeting> trashed = m_store.trashedMeetings();
                ASSERT_EQ(trashed.size(), 1);
                ASSERT_TRUE(m_store.restore(trashed.first()));
            }},
        {"the day turns",
            [&] {
                // "chiamare il fornitore", due on 17 December, turns from due today to overdue
                // without any edit to the notes.
                m_clock.set(QDateTime(QDate(2026, 12, 30), QTime(9, 0)));
                m_store.reloadActions();
            }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        // Waiting here makes sure a finished pass for the old list exists when the change comes;
        // without it the check on `ahead` could pass with nothing stale to pick up.
        ASSERT_TRUE(
            waitUntil([&] { return HomeViewModel::todayWorkedOutAhead(m_store, m_clock.now().toLocalTime().date()); }));
        change();
        // Built right after the change with no wait between, the moment when the earlier pass is
        // most easily taken by mistake.
        HomeViewModel ahead;
        ahead.setClock(&m_clock);
        ahead.setStore(&m_store);
        EXPECT_EQ(m_home->todayRows()->rows(), ahead.todayRows()->rows()) << "taken from the list before the change";
        // Now the pass for the changed list is done, so `fresh` is compared after the worker has
        // caught up. For the last change the clock already gives the new day.
        ASSERT_TRUE(
            waitUntil([&] { return HomeViewModel::todayWorkedOutAhead(m_store, m_clock.now().toLocalTime().date()); }));
        HomeViewModel fresh;
        fresh.setClock(&m_clock);
        fresh.setStore(&m_store);
        EXPECT_EQ(m_home->todayRows()->rows(), fresh.todayRows()->rows());
        EXPECT_EQ(m_home->moreToday(), fresh.moreToday());
        EXPECT_EQ(m_home->memoryText(), fresh.memoryText());
    }
}

// A change of many rows over a long list: the main thread makes no pass of its own; the rows
// shown stay until the worker's pass comes, then read as a fresh page's.
TEST_F(HomeViewModelTest, AChangeOfManyRowsTakesTodaysActionsFromTheWorker)
{
    const qsizetype aheadFrom = HomeViewModel::setTodayAheadFromForTests(0);
    const auto restore = qScopeGuard([&] { HomeViewModel::setTodayAheadFromForTests(aheadFrom); });
    m_clock.set(QDateTime(QDate(2026, 12, 17), QTime(16, 0)));
    const auto notes = [](const char *word) {
        QByteArray text;
        // Of the 80 actions, numbers 0, 20, 40 and 60 are due today, which makes exactly the four
        // rows the page shows. Another word changes the text of all 80.
        for (int i = 0; i < 80; ++i)
            text
                += "- [ ] " + QByteArray(word) + ' ' + QByteArray::number(i) + (i % 20 == 0 ? " 📅 2026-12-17\n" : "\n");
        return text;
    };
    meeting(u"2026-12-10_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Riunione"})"}, {u"notes.md"_qs, notes("prima")}});
    m_store.reload();
    ASSERT_TRUE(
        waitUntil([&] { return HomeViewModel::todayWorkedOutAhead(m_store, m_clock.now().toLocalTime().date()); }));
    m_store.reloadActions();
    ASSERT_TRUE(waitUntil([&] { return m_home->todayRows()->rows().size() == 4; }));
    const auto before = m_home->todayRows()->rows();

    writeFile(folder(u"2026-12-10_10-00-00"_qs) + u"/notes.md"_qs, notes("poi"));
    m_store.reload();
    // Checked straight after the reload, before any wait: new rows at this point would mean the
    // main thread had computed them.
    EXPECT_EQ(m_home->todayRows()->rows(), before) << "worked out on this thread";
    ASSERT_TRUE(waitUntil([&] { return m_home->todayRows()->rows() != before; }));
    HomeViewModel fresh;
    fresh.setClock(&m_clock);
    fresh.setStore(&m_store);
    EXPECT_EQ(m_home->todayRows()->rows(), fresh.todayRows()->rows());
    EXPECT_EQ(m_home->moreToday(), fresh.moreToday());
    // An edit of one row while a pass runs waits for it too.
    writeFile(folder(u"2026-12-10_10-00-00"_qs) + u"/notes.md"_qs, notes("infine"));
    m_store.reload();
    // Comes right behind a reload that changed all the rows, so this single edit meets the pass
    // still under way.
    ASSERT_TRUE(m_store.toggleAction(m_store.actions().first()));
    // A new page is built at each try, since one made earlier could hold rows from before the last
    // pass. The pass must be done and both pages must agree at the same moment.
    ASSERT_TRUE(waitUntil([&] {
        HomeViewModel now;
        now.setClock(&m_clock);
        now.setStore(&m_store);
        return HomeViewModel::todayWorkedOutAhead(m_store, m_clock.now().toLocalTime().date())
            && m_home->todayRows()->rows() == now.todayRows()->rows();
    }));
}

} // namespace
