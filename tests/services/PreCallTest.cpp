#include "Core/services/Notifier.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/store/MeetingStore.h"
#include "tests/services/NotifierTestKit.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QDateTime s_now(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

PreCallEvent callAt(
    const QString &id, const QDateTime &start, const QString &link = QStringLiteral("https://meet.example/abc"))
{
    return {id, QStringLiteral("Riunione ") + id, start, link, link.isEmpty() ? QString() : QStringLiteral("Meet")};
}

class PreCallTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        makeNotifier();
    }

    void makeNotifier()
    {
        m_notifier.reset();
        m_notifier = std::make_unique<Notifier>(Notifier::Parts{&m_center,
            &m_store,
            &m_actions,
            &m_alert,
            &m_events,
            &m_timer,
            &m_clock,
            &Defaults::shared()});
    }

    QStringList stored() const
    {
        return Defaults::shared()
            .stringArray(QStringLiteral("scheduledPreCallIDs"))
            .value_or(QStringList{u"<none>"_qs});
    }
    QStringList postedIds() const
    {
        QStringList ids;
        for (const NotificationRequest &r : m_center.added)
            ids.append(r.identifier);
        return ids;
    }
    std::optional<QDateTime> due(const QString &eventId) const
    {
        return m_notifier->preCallQueue().dueTime(QStringLiteral("norvane.precall.") + eventId);
    }

    ManualClock m_clock{s_now};
    RecordingCenter m_center;
    MeetingStore m_store;
    RecordingActions m_actions;
    ScriptedAlert m_alert;
    ListedEvents m_events;
    HandTimer m_timer;
    std::unique_ptr<Notifier> m_notifier;
};

TEST_F(PreCallTest, ARemindersIsDueTwoMinutesAheadOrThreeSecondsFromNow)
{
    struct Case {
        const char *what;
        PreCallEvent event;
        std::optional<QDateTime> due;
    };
    const QList<Case> cases{
        {"ten minutes ahead", callAt(u"a"_qs, s_now.addSecs(600)), s_now.addSecs(480)},
        {"ninety seconds ahead", callAt(u"b"_qs, s_now.addSecs(90)), s_now.addSecs(3)},
        {"one second ahead", callAt(u"c"_qs, s_now.addSecs(1)), s_now.addSecs(3)},
        {"starting now", callAt(u"d"_qs, s_now), std::nullopt},
        {"started a minute ago", callAt(u"e"_qs, s_now.addSecs(-60)), std::nullopt},
        {"no call link", callAt(u"f"_qs, s_now.addSecs(600), QString()), std::nullopt},
    };
    QList<PreCallEvent> events;
    for (const Case &c : cases)
        events.append(c.event);
    m_events.set(events);

    QStringList expected;
    for (const Case &c : cases) {
        EXPECT_EQ(due(c.event.id), c.due) << c.what;
        if (c.due)
            expected.append(QStringLiteral("norvane.precall.") + c.event.id);
    }
    expected.sort();
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(m_timer.armed, 3s);

    // Nothing goes out before its time; at its time the reminder carries the event.
    m_clock.advance(2s);
    m_timer.fire();
    EXPECT_TRUE(m_center.added.isEmpty());
    m_clock.advance(1s);
    m_timer.fire();
    ASSERT_EQ(postedIds(), (QStringList{u"norvane.precall.b"_qs, u"norvane.precall.c"_qs}));
    const NotificationRequest &reminder = m_center.added.at(0);
    EXPECT_EQ(reminder.title, u"Norvane · Sta per iniziare");
    EXPECT_EQ(reminder.body, u"«Riunione b» · Meet. Vuoi registrarla?");
    EXPECT_EQ(reminder.categoryIdentifier, u"PRE_CALL");
    EXPECT_EQ(reminder.userInfo,
        (QVariantMap{{u"eventID"_qs, u"b"_qs},
            {u"eventTitle"_qs, u"Riunione b"_qs},
            {u"meetingURL"_qs, u"https://meet.example/abc"_qs}}));

    m_clock.set(s_now.addSecs(480));
    m_timer.fire();
    EXPECT_EQ(postedIds().last(), u"norvane.precall.a");
    EXPECT_EQ(m_center.added.size(), 3);
    EXPECT_FALSE(m_timer.armed); // nothing left to wait for
}

TEST_F(PreCallTest, EveryChangeWithdrawsThePendingRemindersAndPlansAfresh)
{
    m_events.set({callAt(u"a"_qs, s_now.addSecs(600)), callAt(u"b"_qs, s_now.addSecs(1200))});
    ASSERT_EQ(m_notifier->preCallQueue().pendingIdentifiers().size(), 2);

    // "a" moves later, "b" is gone, "c" comes; two entries with one id give one reminder, the later.
    m_events.set({callAt(u"a"_qs, s_now.addSecs(1800)),
        callAt(u"c"_qs, s_now.addSecs(900)),
        callAt(u"c"_qs, s_now.addSecs(2400))});
    EXPECT_EQ(due(u"a"_qs), s_now.addSecs(1680));
    EXPECT_FALSE(due(u"b"_qs));
    EXPECT_EQ(due(u"c"_qs), s_now.addSecs(2280));
    EXPECT_EQ(stored(), (QStringList{u"norvane.precall.a"_qs, u"norvane.precall.c"_qs}));

    // Off: nothing pending and an empty list kept; on again: planned at once.
    m_events.setEnabled(false);
    EXPECT_TRUE(m_notifier->preCallQueue().pendingIdentifiers().isEmpty());
    EXPECT_FALSE(m_timer.armed);
    EXPECT_EQ(stored(), QStringList());
    m_clock.advance(1750s);
    m_timer.fire();
    EXPECT_TRUE(m_center.added.isEmpty());
    m_events.setEnabled(true);
    EXPECT_EQ(due(u"a"_qs), s_now.addSecs(1750 + 3)); // now within two minutes of its start
    EXPECT_EQ(due(u"c"_qs), s_now.addSecs(2280));
}

TEST_F(PreCallTest, TheFirstPassAfterALaunchReplacesWhatThePreviousRunKept)
{
    Defaults::shared().set(QStringLiteral("scheduledPreCallIDs"), QStringList{u"norvane.precall.old"_qs});
    makeNotifier();
    EXPECT_EQ(m_notifier->scheduledPreCallIDs(), QSet<QString>{u"norvane.precall.old"_qs});
    m_events.list = {callAt(u"new"_qs, s_now.addSecs(600))};
    m_notifier->setup();
    EXPECT_EQ(stored(), QStringList{u"norvane.precall.new"_qs});
    EXPECT_EQ(m_center.categories, Notifier::categories());

    // At quit the notifier goes first; a timer that still fires reaches nothing.
    m_notifier.reset();
    m_clock.advance(1h);
    m_timer.fire();
    EXPECT_TRUE(m_center.added.isEmpty());
}

TEST_F(PreCallTest, AfterTheMachineSleptEachDueReminderGoesOutOnce)
{
    m_events.set({callAt(u"a"_qs, s_now.addSecs(600)), callAt(u"b"_qs, s_now.addSecs(1200))});
    // The monotonic timer stops during sleep: the wall clock is looked at at least this often.
    ASSERT_TRUE(m_timer.armed);
    EXPECT_LE(*m_timer.armed, PreCallQueue::longestWait);

    // Two hours of sleep; the timer fires once, late.
    m_clock.advance(2h);
    m_timer.fire();
    EXPECT_EQ(postedIds(), (QStringList{u"norvane.precall.a"_qs, u"norvane.precall.b"_qs}));
    EXPECT_FALSE(m_timer.armed);
    m_timer.fire();
    EXPECT_EQ(m_center.added.size(), 2);
}

TEST_F(PreCallTest, AReminderAlreadyShownStaysAndIsNotPlannedAgainThatDay)
{
    m_events.set({callAt(u"a"_qs, s_now.addSecs(90))});
    m_clock.advance(3s);
    m_timer.fire();
    ASSERT_EQ(m_center.added.size(), 1);

    m_clock.advance(27s); // 60 s before the start
    m_events.set({callAt(u"a"_qs, s_now.addSecs(90))});
    EXPECT_TRUE(m_center.removed.isEmpty()); // the shown notice is not taken away
    EXPECT_FALSE(due(u"a"_qs)); // one reminder per event and day
    m_clock.advance(60s);
    m_timer.fire();
    EXPECT_EQ(m_center.added.size(), 1);
}

// A call-link event that repeats every second: one reminder per series and day, only the next
// few waiting, a short list kept in the defaults, and every pass quick.
TEST_F(PreCallTest, ASeriesEverySecondGivesOneReminderADayAndTheListStaysShort)
{
    QList<PreCallEvent> events;
    const QDateTime first = s_now.addSecs(60);
    for (int i = 0; i < 50000; ++i) {
        const QDateTime start = first.addSecs(i);
        events.append(callAt(u"tick#"_qs + QString::number(start.toSecsSinceEpoch()), start));
    }
    // 30 ordinary calls later in the week.
    for (int i = 0; i < 30; ++i)
        events.append(callAt(u"call"_qs + QString::number(i), s_now.addDays(1).addSecs(600 * i)));
    std::stable_sort(events.begin(), events.end(), [](const PreCallEvent &a, const PreCallEvent &b) {
        return a.start < b.start;
    });
    QElapsedTimer timer;
    timer.start();
    for (int pass = 0; pass < 20; ++pass)
        m_events.set(events);
    EXPECT_LT(timer.elapsed(), 10000) << "twenty passes over 50,030 events";

    const QStringList pending = m_notifier->preCallQueue().pendingIdentifiers();
    EXPECT_EQ(pending.size(), PreCallQueue::maxPending);
    // Today's tick once (its first occurrence; its 50,000 seconds end today), then the calls of
    // tomorrow in order.
    EXPECT_EQ(pending.constFirst(), u"norvane.precall.tick#"_qs + QString::number(first.toSecsSinceEpoch()));
    EXPECT_EQ(pending.filter(u"tick"_qs).size(), 1);
    EXPECT_EQ(pending.at(1), u"norvane.precall.call0"_qs);
    EXPECT_LE(stored().size(), PreCallQueue::maxPending);
    EXPECT_LT(QFileInfo(configHome() + u"/Norvane/defaults.json"_qs).size(), 64 * 1024);

    // An hour of the clock: the tick is announced once, and the places it leaves go to the
    // next calls.
    for (int second = 0; second < 3600; second += 30) {
        m_clock.advance(30s);
        m_timer.fire();
    }
    EXPECT_EQ(postedIds().filter(u"tick"_qs).size(), 1);
    EXPECT_EQ(m_notifier->preCallQueue().pendingIdentifiers().size(), PreCallQueue::maxPending);
    EXPECT_TRUE(m_notifier->preCallQueue().pendingIdentifiers().contains(u"norvane.precall.call19"_qs));
}

} // namespace
