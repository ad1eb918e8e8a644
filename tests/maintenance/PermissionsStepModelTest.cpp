/*
 * Checks the rows of the permissions page: the button or word each state gives, what a refresh
 * picks up, and when the calendar picker appears. The model reads its states through the functions
 * of a Source, which the fixture points at its own members, while calendars come from a store over
 * a fake backend. The notification state comes by callback, which the fixture keeps and the test
 * answers. A test therefore sets the members first, then calls model(), which refreshes and gives
 * that answer.
 */
#include "maintenance/PermissionsStepModel.h"

#include "Core/base/Clock.h"
#include "Core/services/CalendarStore.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>

namespace {

using State = PermissionsStepModel::State;

// The permissions page over states the test sets and a calendar it fills.
class PermissionsStepModelTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        backend = std::make_shared<CalendarBackendFake>();
        calendar = std::make_unique<CalendarStore>(backend, clock);
        // The functions read the members at every call, so a state changed after the model is
        // built shows at its next refresh.
        source.microphone = [this] { return mic; };
        source.screen = [this] { return screen; };
        source.reminders = [this] { return reminders; };
        source.speech = [this] { return speech; };
        // The answer is held back, not given at once; the test calls it later with the state it
        // wants.
        source.notifications = [this](QObject *, std::function<void(State)> done) { pending = std::move(done); };
        // Asking counts, grants and answers in one go. The test still hands the new state to the
        // model through the kept callback.
        source.requestNotifications = [this](QObject *, std::function<void()> answered) {
            ++notificationRequests;
            notif = State::granted;
            answered();
        };
        source.openSettings = [this](const QString &pane) { opened.append(pane); };
    }
    // Gives a model whose states have all arrived. A model tester watches it and aborts on a break
    // of the item model's rules; a second call moves the tester to the new model.
    std::unique_ptr<PermissionsStepModel> model()
    {
        auto m = std::make_unique<PermissionsStepModel>(source, *calendar);
        tester = std::make_unique<QAbstractItemModelTester>(m.get(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        m->refresh();
        // Without this answer the notifications row would still wait for its state.
        if (pending)
            pending(notif);
        return m;
    }
    void TearDown() override
    {
        // The models live in the test bodies and are gone by now, so the store they were given can
        // go too.
        tester.reset();
        calendar.reset();
        NorvaneTest::TearDown();
    }

    ManualClock clock;
    std::shared_ptr<CalendarBackendFake> backend;
    std::unique_ptr<CalendarStore> calendar;
    std::unique_ptr<QAbstractItemModelTester> tester;
    PermissionsStepModel::Source source;
    State mic = State::granted;
    State screen = State::granted;
    State reminders = State::granted;
    State notif = State::notDetermined;
    // Empty stands for no speech engine, which is not the same as a state: the page then has no
    // speech row.
    std::optional<State> speech;
    std::function<void(State)> pending;
    int notificationRequests = 0;
    QStringList opened;
};

TEST_F(PermissionsStepModelTest, EachRowShowsTheControlOfItsState)
{
    mic = State::denied;
    reminders = State::notDetermined;
    speech = State::granted;
    backend->accessState = CalendarBackend::Access::denied;
    auto m = model();
    EXPECT_EQ(m->keys(),
        QStringList(
            {u"microphone"_qs, u"screen"_qs, u"speech"_qs, u"calendar"_qs, u"notifications"_qs, u"reminders"_qs}));
    // Denied leads to the settings, granted is just told, and a state not yet determined offers to
    // ask.
    const struct {
        const char *key;
        const char *control;
    } rows[] = {
        {"microphone", "Apri Impostazioni"},
        {"screen", "Concesso"},
        {"speech", "Concesso"},
        {"calendar", "Apri Impostazioni"},
        {"notifications", "Consenti"},
        {"reminders", "Consenti"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(m->control(QString::fromLatin1(r.key)), QString::fromUtf8(r.control)) << r.key;

    m->openSettings(u"microphone"_qs);
    EXPECT_EQ(opened, QStringList({u"Privacy_Microphone"_qs}));
    m->grant(u"notifications"_qs);
    // The fixture's request has set the state to granted; this passes it on, and the row changes.
    pending(notif);
    EXPECT_EQ(notificationRequests, 1);
    EXPECT_EQ(m->control(u"notifications"_qs), u"Concesso"_qs);
}

TEST_F(PermissionsStepModelTest, ARefreshOnActivationPicksUpAChangeAndNoEngineMeansNoSpeechRow)
{
    mic = State::notDetermined;
    auto m = model();
    EXPECT_FALSE(m->keys().contains(u"speech"_qs));
    EXPECT_EQ(m->control(u"microphone"_qs), u"Consenti"_qs);
    mic = State::granted;
    // Stands for the user coming back from the system settings. The test calls no refresh itself,
    // so the change must come through this signal.
    Q_EMIT static_cast<QGuiApplication *>(QGuiApplication::instance())->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(m->control(u"microphone"_qs), u"Concesso"_qs);
}

TEST_F(PermissionsStepModelTest, ThePickerNeedsTwoCalendars)
{
    backend->content = {CalendarBackend::Calendar{{u"casa"_qs, u"Casa"_qs}, {}}};
    auto one = model();
    EXPECT_EQ(one->control(u"calendar"_qs), u"Concesso"_qs);
    EXPECT_FALSE(one->showCalendarPicker());

    // The backend is shared, so the first model's calendar is still there and the new model finds
    // two.
    backend->content.append(CalendarBackend::Calendar{{u"lavoro"_qs, u"Lavoro"_qs}, {}});
    auto two = model();
    ASSERT_TRUE(two->showCalendarPicker());
    ASSERT_EQ(two->calendars().size(), 2);
    // Nothing was chosen before, and a new calendar counts as selected.
    EXPECT_TRUE(two->isCalendarSelected(u"lavoro"_qs));
    two->toggleCalendar(u"lavoro"_qs);
    EXPECT_FALSE(two->isCalendarSelected(u"lavoro"_qs));
    EXPECT_EQ(two->calendars().at(1).toMap().value(u"selected"_qs), false);
}

} // namespace

namespace {

// Nothing to grant on this desktop: without a sound server or a notification service the rows
// say what is missing, offer no button that does nothing, and say what to start.
TEST_F(PermissionsStepModelTest, WhatThisDesktopLacksIsToldAndOffersNoButton)
{
    mic = State::unavailable;
    screen = State::unavailable;
    notif = State::unavailable;
    auto m = model();
    EXPECT_EQ(m->control(u"microphone"_qs), u"Nessun server audio"_qs);
    EXPECT_EQ(m->control(u"screen"_qs), u"Nessun server audio"_qs);
    EXPECT_EQ(m->control(u"notifications"_qs), u"Nessun servizio"_qs);
    // The order of the keys is the order of the rows, so a key's place gives its index.
    const auto row = [&](const QString &key) { return m->index(int(m->keys().indexOf(key))); };
    EXPECT_EQ(m->data(row(u"screen"_qs), PermissionsStepModel::StateRole).toString(), u"unavailable"_qs);
    EXPECT_TRUE(m->data(row(u"microphone"_qs), PermissionsStepModel::DetailRole).toString().contains(u"PipeWire"));
    EXPECT_EQ(m->data(row(u"screen"_qs), PermissionsStepModel::TitleRole).toString(), u"Audio del sistema"_qs);
    EXPECT_TRUE(m->data(row(u"calendar"_qs), PermissionsStepModel::DetailRole)
                    .toString()
                    .contains(u"~/.local/share/Norvane/calendars"));
    // "Consenti" on the screen's audio asks nothing and shows no restart hint.
    m->grant(u"screen"_qs);
    EXPECT_FALSE(m->data(row(u"screen"_qs), PermissionsStepModel::HintRole).toBool());
    EXPECT_EQ(m->control(u"screen"_qs), u"Nessun server audio"_qs);
}

} // namespace
