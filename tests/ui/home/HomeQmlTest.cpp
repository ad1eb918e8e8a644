/*
 * Runs the home screen in a real view over a library on disk, a fake calendar with two calendars
 * and the loopback AI server. The page receives the store and the calendar as properties, and the
 * tests click its items by name and watch the signals it sends to its surroundings. The first test
 * walks from the sections through the calendar choice to a saved brief; the other two look at a
 * library not yet read and at one that is empty. Much of the page changes only after worker
 * results or transitions, so the checks poll for what should appear.
 */
#include "Core/base/Clock.h"
#include "Core/services/CalendarStore.h"
#include "tests/ai/LoopbackAI.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/home/HomeViewModel.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_HomePlugin)

namespace {

// The home screen over a fixture library and two calendars, the AI on the loopback server.
class HomeQmlTest : public QmlTest<LoopbackAITest>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        // This provider needs no stored key, so the brief can be generated with nothing but a
        // queued reply.
        AIManager::shared().setProvider(AIProvider::norvane);
        Clock::setShared(&m_clock);
        m_store.setClock([this] { return m_clock.now(); });
        // "lavoro" holds two events and "casa" none, so there are two rows to choose from in the
        // calendar list.
        for (const char *id : {"lavoro", "casa"}) {
            CalendarBackend::Calendar calendar{{QString::fromLatin1(id), QString::fromLatin1(id).toUpper()}, {}};
            if (QByteArray(id) == "lavoro") {
                // Half-hour events at 15:00 and 16:00 on the clock's day. Only ev-0 has a link;
                // ev-1 goes without, which is why the test works with the row at index 1.
                for (int i = 0; i < 2; ++i) {
                    auto details = std::make_shared<CalendarBackend::Details>();
                    details->identifier = QStringLiteral("ev-%1").arg(i);
                    details->title = QStringLiteral("Incontro %1").arg(i);
                    if (i == 0)
                        details->url = u"https://meet.google.com/abc-defg-hij"_qs;
                    const QDateTime start(QDate(2026, 12, 17), QTime(15 + i, 0));
                    calendar.occurrences.append({details, start, start.addSecs(1800), false});
                }
            }
            m_backend->content.append(calendar);
        }
        m_calendar = std::make_unique<CalendarStore>(m_backend, m_clock);
        m_calendar->loadIfAuthorized();
        // The action is due on the very day the clock shows, which is what puts it among today's
        // rows.
        meeting(u"2026-12-10_10-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Riunione"})"},
                {u"mynotes.md"_qs, "- [ ] **Anna**: mandare il verbale 📅 2026-12-17\n"}});
        m_store.reload();
    }
    void TearDown() override
    {
        // The calendar is released only after the base tear-down, because the page was given a
        // plain pointer to it.
        QmlTest::TearDown();
        m_calendar.reset();
        Clock::setShared(nullptr);
    }

    // Polls until the item at that index is there, and returns null once waitUntil gives up. The
    // index counts only visible items with some width, so hidden delegates do not shift it. The
    // list is fetched anew on each try, since delegates can be replaced in between.
    QQuickItem *visibleNamed(const char *name, int index = 0)
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            QList<QQuickItem *> all = itemsNamed(m_view->contentItem(), QString::fromLatin1(name));
            all.removeIf([](QQuickItem *i) { return !i->isVisible() || i->width() <= 0; });
            found = all.value(index);
            return found != nullptr;
        });
        return found;
    }
    // Looks once after settling, without polling. It suits checks that something is absent, where
    // visibleNamed would use up its whole waiting time.
    bool shownNow(const char *name)
    {
        settle();
        QList<QQuickItem *> all = itemsNamed(m_view->contentItem(), QString::fromLatin1(name));
        all.removeIf([](QQuickItem *i) { return !i->isVisible() || i->width() <= 0; });
        return !all.isEmpty();
    }
    void clickOn(const char *name, int index = 0)
    {
        QQuickItem *target = visibleNamed(name, index);
        ASSERT_TRUE(target) << name;
        click(m_view.get(), centre(target));
        settle();
    }

    // Local time, as are the events' starts, so that both fall on the same day in whatever zone
    // the test runs.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 17), QTime(9, 0))};
    std::shared_ptr<CalendarBackendFake> m_backend = std::make_shared<CalendarBackendFake>();
    std::unique_ptr<CalendarStore> m_calendar;
    MeetingStore m_store;
    // A second store over the same library, not read yet; it outlives the view.
    std::optional<MeetingStore> m_unread;
};

} // namespace

// Every section shows; the question goes on; the brief is prepared, copied and saved into a
// new note, which opens after the sheet closes.
TEST_F(HomeQmlTest, TheHomeScreenHandsOnAndTheBriefIsSaved)
{
    QQuickItem *page = showFile(u"Norvane/Home/HomeView.qml"_qs,
        QSize(1000, 1200),
        {{u"store"_qs, QVariant::fromValue(&m_store)}, {u"calendar"_qs, QVariant::fromValue(m_calendar.get())}},
        QQuickView::SizeRootObjectToView,
        true);
    ASSERT_TRUE(page);
    auto *home = page->property("model").value<HomeViewModel *>();
    ASSERT_TRUE(home);
    EXPECT_TRUE(visibleNamed("homeGreeting"));
    EXPECT_TRUE(visibleNamed("homeMemory"));
    EXPECT_EQ(visibleNamed("homeEventTitle", 1)->property("text").toString(), u"Incontro 1"_qs);
    EXPECT_TRUE(visibleNamed("homeTodayRow"));
    EXPECT_TRUE(visibleNamed("homeRecentCard"));

    // The signal is declared in QML and has no C++ member to point to, hence the string form.
    QSignalSpy asked(page, SIGNAL(askRequested(QString)));
    home->setAskText(u" Cosa ho promesso? "_qs);
    settle();
    clickOn("homeAskSend");
    ASSERT_EQ(asked.size(), 1);
    // The question is handed on without the spaces typed around it.
    EXPECT_EQ(asked.first().first().toString(), u"Cosa ho promesso?"_qs);

    QSignalSpy actions(page, SIGNAL(showActionsRequested()));
    clickOn("homeSeeAll");
    EXPECT_EQ(actions.size(), 1);

    // The calendars' popover stays open while rows are chosen.
    clickOn("homeCalendars");
    clickOn("homeCalendarRow", 1);
    EXPECT_TRUE(visibleNamed("homeAllCalendars"));
    clickOn("homeAllCalendars");
    EXPECT_TRUE(m_calendar->isShowingAllCalendars());
    // A second press on the same button closes the popover, which would otherwise lie over the
    // rows clicked next.
    clickOn("homeCalendars");

    // "Registra" on the event without a link, once the events of every calendar have been
    // worked out (on a worker) and the popover has gone.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !m_calendar->isLoading() && !visibleNamed("homeAllCalendars") && visibleNamed("homeCall", 1);
    }));
    QSignalSpy recorded(page, SIGNAL(recordRequested(QString, QString, QString)));
    clickOn("homeCall", 1);
    ASSERT_EQ(recorded.size(), 1);
    // The second argument carries the event's id, which shows that the press belonged to the right
    // row.
    EXPECT_EQ(recorded.first().at(1).toString(), u"ev-1"_qs);

    // Queued before the sheet opens, so that the reply is waiting when "Prepara senza" sends its
    // request.
    m_server.enqueue(norvane(u"## Agenda proposta\n- il verbale"_qs));
    QSignalSpy opened(page, SIGNAL(openMeetingRequested(QString)));
    clickOn("homeBrief", 1);
    clickOn("briefPrepareWithout");
    ASSERT_TRUE(visibleNamed("briefText"));
    clickOn("briefCopy");
    EXPECT_EQ(visibleNamed("briefCopy")->property("text").toString(), u"Copiato!"_qs);
    clickOn("briefSave");
    // If the note never opens, the failure prints the sheet's own save error, which tells a failed
    // write from a lost signal.
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }))
        << (shownNow("briefSaveError") ? visibleNamed("briefSaveError")->property("text").toString().toStdString()
                                       : std::string("no error shown"));
    const QString made = opened.first().first().toString();
    // The id handed on is that of the meeting the store now has for the event, so the new note is
    // linked and not merely created.
    EXPECT_EQ(m_store.meetings(u"ev-1"_qs).value(0).id, made);
    // Polled, because the sheet may still be on its way out when the note has already opened.
    EXPECT_TRUE(waitUntil([&] { return !shownNow("briefSave"); }));
    // The row now reads "Brief pronto" and "Apri nota".
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem *brief = visibleNamed("homeBrief", 1);
        return brief && brief->property("text").toString() == u"Brief pronto"_qs;
    }));
    EXPECT_EQ(visibleNamed("homeNote", 1)->property("text").toString(), u"Apri nota"_qs);
}

// A library not read yet is not said to hold no recordings: the page says it is loading, and
// the cards come with the reading.
TEST_F(HomeQmlTest, ALibraryNotReadYetIsLoadingNotEmpty)
{
    // Built without a reload, which is the state under test: it has not looked at the library,
    // although SetUp put a meeting there.
    m_unread.emplace();
    m_unread->setClock([this] { return m_clock.now(); });
    QQuickItem *page = showFile(u"Norvane/Home/HomeView.qml"_qs,
        QSize(1000, 900),
        {{u"store"_qs, QVariant::fromValue(&*m_unread)}, {u"calendar"_qs, QVariant::fromValue(m_calendar.get())}});
    ASSERT_TRUE(page);
    EXPECT_TRUE(visibleNamed("homeLoadingRecordings"));
    EXPECT_FALSE(shownNow("homeNoRecordings"));

    // The page is already up, so the card can only come from the store announcing its change.
    m_unread->reload();
    EXPECT_TRUE(visibleNamed("homeRecentCard"));
    EXPECT_FALSE(shownNow("homeLoadingRecordings"));
    EXPECT_FALSE(shownNow("homeNoRecordings"));
}

// Without access and in an empty library the cards say so.
TEST_F(HomeQmlTest, AnEmptyLibraryWithoutCalendarAccess)
{
    // Removes the meeting SetUp wrote. The reload is what tells this store's empty state from that
    // of a store not yet read.
    QDir(root()).removeRecursively();
    m_store.reload();
    m_backend->accessState = CalendarBackend::Access::notDetermined;
    // A new store, since the one from SetUp had already loaded its events with access granted. No
    // page exists yet that could hold the old pointer.
    m_calendar = std::make_unique<CalendarStore>(m_backend, m_clock);
    QQuickItem *page = showFile(u"Norvane/Home/HomeView.qml"_qs,
        QSize(1000, 900),
        {{u"store"_qs, QVariant::fromValue(&m_store)}, {u"calendar"_qs, QVariant::fromValue(m_calendar.get())}});
    ASSERT_TRUE(page);
    EXPECT_TRUE(visibleNamed("homePhrase"));
    EXPECT_TRUE(visibleNamed("homeNoRecordings"));
    EXPECT_FALSE(shownNow("homeTodayRow"));
    clickOn("homeCalendarAccess");
    // Exactly one request, and only after the click: showing the page must not ask for access by
    // itself.
    EXPECT_EQ(m_backend->accessRequests, 1);
}
