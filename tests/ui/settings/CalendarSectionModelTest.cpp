#include "ui/settings/CalendarSectionModel.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/services/CalendarStore.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QDir>

namespace {

class CalendarSectionModelTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        backend = std::make_shared<CalendarBackendFake>();
        for (const char *id : {"casa", "lavoro", "sport"})
            backend->content.append(
                CalendarBackend::Calendar{{QString::fromLatin1(id), QString::fromLatin1(id).toUpper()}, {}});
    }
    void TearDown() override
    {
        tester.reset();
        section.reset();
        store.reset();
        NorvaneTest::TearDown();
    }

    // The store over the backend as it stands, and the page shown.
    void open()
    {
        store = std::make_unique<CalendarStore>(backend, clock);
        section = std::make_unique<CalendarSectionModel>();
        section->setStore(store.get());
        tester = std::make_unique<QAbstractItemModelTester>(section->calendars(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        section->setShown(true);
    }
    // The switches, one letter per calendar in the list's order.
    QString switches() const
    {
        QString out;
        const CalendarChoicesModel &rows = *section->calendars();
        for (int row = 0; row < rows.rowCount(); ++row)
            out += rows.data(rows.index(row), CalendarChoicesModel::SelectedRole).toBool() ? u'1' : u'0';
        return out;
    }
    static QStringList storedSelection()
    {
        QStringList ids = Defaults::shared().stringArray(u"selectedCalendarIDs"_qs).value_or(QStringList());
        ids.sort();
        return ids;
    }
    static bool storedHidden() { return Defaults::shared().boolean(u"hidesAllCalendars"_qs).value_or(false); }

    ManualClock clock{QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC)};
    std::shared_ptr<CalendarBackendFake> backend;
    std::unique_ptr<CalendarStore> store;
    std::unique_ptr<CalendarSectionModel> section;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(CalendarSectionModelTest, TheSwitchesFollowTheStoresSelection)
{
    open();
    ASSERT_TRUE(section->authorized());
    ASSERT_TRUE(section->hasCalendars());
    EXPECT_EQ(section->calendars()->data(section->calendars()->index(1), CalendarChoicesModel::TitleRole),
        QVariant(u"LAVORO"_qs));
    EXPECT_EQ(switches(), u"111"_qs);
    EXPECT_TRUE(section->showingAllCalendars());

    // One off stores the other two.
    section->toggleCalendar(u"lavoro"_qs);
    EXPECT_EQ(switches(), u"101"_qs);
    EXPECT_EQ(storedSelection(), (QStringList{u"casa"_qs, u"sport"_qs}));
    EXPECT_FALSE(section->showingAllCalendars());
    // On again stores none: every calendar.
    section->toggleCalendar(u"lavoro"_qs);
    EXPECT_EQ(switches(), u"111"_qs);
    EXPECT_TRUE(storedSelection().isEmpty());
    EXPECT_TRUE(section->showingAllCalendars());

    // The last one off hides them all.
    for (const QString &id : {u"casa"_qs, u"lavoro"_qs, u"sport"_qs})
        section->toggleCalendar(id);
    EXPECT_EQ(switches(), u"000"_qs);
    EXPECT_TRUE(storedHidden());
    EXPECT_FALSE(section->showingAllCalendars());
    // "Mostra tutti i calendari" from hidden.
    section->showAllCalendars();
    EXPECT_EQ(switches(), u"111"_qs);
    EXPECT_FALSE(storedHidden());
    EXPECT_TRUE(storedSelection().isEmpty());
    EXPECT_TRUE(section->showingAllCalendars());
}

TEST_F(CalendarSectionModelTest, AStaleSelectionShowsEveryCalendarOn)
{
    (void)Defaults::shared().set(u"selectedCalendarIDs"_qs, QStringList{u"gone"_qs});
    open();
    EXPECT_EQ(switches(), u"111"_qs);
    EXPECT_TRUE(section->showingAllCalendars());
    // Turning one off starts from every calendar.
    section->toggleCalendar(u"sport"_qs);
    EXPECT_EQ(switches(), u"110"_qs);
    EXPECT_EQ(storedSelection(), (QStringList{u"casa"_qs, u"lavoro"_qs}));
}

TEST_F(CalendarSectionModelTest, TheAccessBlockFollowsTheBackend)
{
    backend->accessState = CalendarBackend::Access::notDetermined;
    open();
    EXPECT_FALSE(section->authorized());
    EXPECT_FALSE(section->accessDenied()) << "never asked: the request button";
    EXPECT_EQ(section->calendars()->rowCount(), 0);
    section->requestCalendarAccess();
    ASSERT_TRUE(waitUntil([&] { return section->authorized(); }));
    EXPECT_EQ(switches(), u"111"_qs);

    backend->accessState = CalendarBackend::Access::denied;
    section->setShown(false);
    section->setShown(true); // coming into view reads the access again
    EXPECT_FALSE(section->authorized());
    EXPECT_TRUE(section->accessDenied());
    section->openCalendarSettings();
    EXPECT_EQ(backend->settingsOpened, 1);
    EXPECT_TRUE(QDir(dataHome() + u"/Norvane/calendars"_qs).exists());
    // Shown with the home folder as "~".
    QString folder = dataHome() + u"/Norvane/calendars"_qs;
    if (folder.startsWith(QDir::homePath() + u'/'))
        folder.replace(0, QDir::homePath().size(), u"~"_qs);
    EXPECT_EQ(CalendarSectionModel::calendarsFolder(), folder);
}

TEST_F(CalendarSectionModelTest, NoCalendarsAndTheRemindersAccess)
{
    backend->content.clear();
    open();
    EXPECT_TRUE(section->authorized());
    EXPECT_FALSE(section->hasCalendars());
    // The reminders list is a folder of ours: granted.
    EXPECT_EQ(section->remindersState(), u"granted"_qs);

    auto other = std::make_unique<CalendarSectionModel>();
    other->setStore(store.get());
    PermissionState reminders = PermissionState::denied;
    QStringList panes;
    other->setProbes({.reminders = [&] { return reminders; },
        .openSystemSettings = [&](const QString &pane) { panes.append(pane); }});
    EXPECT_EQ(other->remindersState(), u"notDetermined"_qs) << "read when the page shows";
    other->setShown(true);
    EXPECT_EQ(other->remindersState(), u"denied"_qs);
    other->openRemindersSettings();
    EXPECT_EQ(panes, QStringList{u"Privacy_Reminders"_qs});
    reminders = PermissionState::granted;
    other->requestReminders();
    EXPECT_EQ(other->remindersState(), u"granted"_qs);
}

// "Aggiungi calendario": an https feed (or its webcal:// form) is kept once, in the setting the
// calendar reader takes its subscriptions from; anything else is refused with what is wanted.
TEST_F(CalendarSectionModelTest, SubscriptionsTakeAnHttpsFeedAndRefuseTheRest)
{
    open();
    const QString feed = u"https://calendar.example.com/ical/secret/basic.ics"_qs;
    EXPECT_TRUE(section->addSubscription(u"  webcal://calendar.example.com/ical/secret/basic.ics "_qs));
    EXPECT_TRUE(section->addSubscription(feed));
    EXPECT_EQ(section->subscriptions(), QStringList{feed});
    EXPECT_EQ(Defaults::shared().stringArray(u"calendarSubscriptions"_qs), QStringList{feed});
    EXPECT_TRUE(section->subscriptionError().isEmpty());

    for (const QString &refused : {u"calendario"_qs,
             u"ftp://example.com/a.ics"_qs,
             u"http://example.com/a.ics"_qs,
             u"https://anna:segreta@example.com/a.ics"_qs,
             QString()}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_FALSE(section->addSubscription(refused));
        EXPECT_TRUE(section->subscriptionError().startsWith(u"Serve l'indirizzo https di un calendario"_qs));
        EXPECT_EQ(section->subscriptions(), QStringList{feed});
    }

    section->removeSubscription(feed);
    EXPECT_TRUE(section->subscriptions().isEmpty());
    EXPECT_EQ(Defaults::shared().stringArray(u"calendarSubscriptions"_qs), QStringList());
}

} // namespace
