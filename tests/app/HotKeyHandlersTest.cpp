#include "app/shell/AppDelegate.h"

#include "Core/audio/AudioRecorder.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/MeetingStore.h"
#include "app/shell/DiagnosticModes.h"
#include "app/shell/QuickNote.h"
#include "app/shell/StatusItem.h"
#include "app/shell/StatusMenu.h"
#include "app/shell/SyncStart.h"
#include "app/shell/UpdateChecks.h"
#include "platform/hotkeys/HotKeys.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/SystemSpeechFake.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Every key registers; the test presses them by calling what the delegate handed over.
class PressedHotKeys final : public HotKeys
{
public:
    QStringList registerAll(Handlers h) override
    {
        handlers = std::move(h);
        return {};
    }
    Handlers handlers;
};

// The parts of the shell the keys never reach: they take every call and do nothing.
class IdleUpdates final : public UpdateChecks
{
public:
    void checkInBackground() override { }
    void checkManually() override { }
    void installOnQuit() override { }
    void installAndRelaunch() override { }
    std::optional<QString> readyVersion() const override { return std::nullopt; }
};

class IdleSync final : public SyncStart
{
public:
    void setBusyProvider(std::function<bool()>) override { }
    void start() override { }
};

class IdleDiagnostics final : public DiagnosticModes
{
public:
    void start(const LaunchOptions &) override { }
};

// The panel as far as the keys reach it: shown or not.
class PanelStandIn final : public QuickNote
{
public:
    void toggle() override
    {
        open = !open;
        ++toggles;
    }
    bool open = false;
    int toggles = 0;
};

// The delegate's own key handlers over the real recording controller (on the capture's double),
// the real stores, and a manual clock with timers that move only when the test says.
class HotKeyHandlersTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        backend = std::make_shared<CalendarBackendFake>();
        calendar = std::make_unique<CalendarStore>(backend, clock);
        auto fake = std::make_unique<CaptureFake>();
        capture = fake->control();
        audio = std::make_unique<AudioRecorder>(std::move(fake));
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = audio.get();
        services.notifier = &notifier;
        services.speech = &speech;
        services.clock = &clock;
        services.timers = &timers;
        model = std::make_unique<RecorderModel>(services);

        AppDelegate::Parts parts;
        parts.model = model.get();
        parts.store = &MeetingStore::shared();
        parts.calendar = calendar.get();
        parts.updates = &updates;
        parts.sync = &sync;
        parts.hotKeys = &hotKeys;
        parts.diagnostics = &diagnostics;
        parts.quickNote = &panel;
        parts.clock = &clock;
        parts.timers = &timers;
        parts.showMainWindow = [] {};
        parts.openUrl = [](const QUrl &) {};
        parts.quit = [] {};
        parts.panelInk = [] { return QColor(Qt::black); };
        delegate = std::make_unique<AppDelegate>(std::move(parts));
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(hotKeys.handlers.record && hotKeys.handlers.mark && hotKeys.handlers.quickNote);
    }
    void TearDown() override
    {
        delegate.reset();
        model.reset();
        audio.reset();
        calendar.reset();
        NorvaneTest::TearDown();
    }

    // A recording under way, as the start leaves it once the capture runs.
    void recording(double elapsed)
    {
        model->setStartDate(clock.now());
        model->setIsRecording(true);
        model->setElapsed(elapsed);
    }
    // Whether the status item shows the bookmark, or the dot, with the recording's clock.
    bool shows(bool bookmark) const
    {
        StatusMenu::PictureState state;
        state.flashing = bookmark;
        state.isRecording = true;
        state.elapsed = model->elapsed();
        const QImage expected = StatusMenu::picture(state, QColor(Qt::black));
        return delegate->statusItem()->picture().convertToFormat(QImage::Format_ARGB32)
            == expected.convertToFormat(QImage::Format_ARGB32)
            && delegate->statusItem()->iconName() == StatusMenu::iconName(state);
    }
    void advance(std::chrono::milliseconds by)
    {
        timers.advance(by);
        QCoreApplication::sendPostedEvents();
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    ManualTimers timers{clock};
    RecorderNotifierFake notifier;
    SystemSpeechFake speech;
    IdleUpdates updates;
    IdleSync sync;
    IdleDiagnostics diagnostics;
    PressedHotKeys hotKeys;
    PanelStandIn panel;
    std::shared_ptr<CalendarBackendFake> backend;
    std::unique_ptr<CalendarStore> calendar;
    std::shared_ptr<CaptureFake::Control> capture;
    std::unique_ptr<AudioRecorder> audio;
    std::unique_ptr<RecorderModel> model;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(HotKeyHandlersTest, MWithNothingRecordingTogglesThePanelAsNDoes)
{
    const HotKeys::Handlers &press = hotKeys.handlers;
    press.mark();
    EXPECT_TRUE(panel.open);
    press.mark();
    EXPECT_FALSE(panel.open);
    press.quickNote();
    EXPECT_TRUE(panel.open);
    press.quickNote();
    EXPECT_FALSE(panel.open);
    EXPECT_EQ(panel.toggles, 4);
    EXPECT_TRUE(model->moments().isEmpty());
    EXPECT_FALSE(delegate->pictureState().flashing);
}

TEST_F(HotKeyHandlersTest, MWhileRecordingMarksAMomentAndFlashesWithoutThePanel)
{
    recording(65);
    const HotKeys::Handlers &press = hotKeys.handlers;
    press.mark();
    ASSERT_EQ(model->moments().size(), 1);
    EXPECT_TRUE(shows(true));
    EXPECT_EQ(panel.toggles, 0);

    // Again within five seconds: the recorder keeps one moment, the bookmark shows all the same.
    advance(2s);
    ASSERT_TRUE(shows(false));
    press.mark();
    EXPECT_EQ(model->moments().size(), 1);
    EXPECT_TRUE(shows(true));
    EXPECT_EQ(panel.toggles, 0);

    // N still opens the panel while recording.
    press.quickNote();
    EXPECT_TRUE(panel.open);
}

TEST_F(HotKeyHandlersTest, TheBookmarkShowsForNineTenthsAndTheResetRefreshesAtOneSecond)
{
    recording(65);
    hotKeys.handlers.mark();
    EXPECT_EQ(timers.lastDelay(), 1000ms);
    advance(899ms);
    model->setElapsed(66); // the clock's own refresh
    EXPECT_TRUE(shows(true));

    // Past 0.9 s the feedback is off, but nothing has drawn the item since.
    advance(51ms);
    EXPECT_FALSE(delegate->pictureState().flashing);
    EXPECT_TRUE(shows(true));
    advance(50ms);
    EXPECT_TRUE(shows(false));
    EXPECT_EQ(timers.pending(), 0);

    // A refresh after 0.9 s already draws the dot; the reset then keeps it.
    hotKeys.handlers.mark();
    advance(950ms);
    model->setElapsed(67);
    EXPECT_TRUE(shows(false));
    advance(50ms);
    EXPECT_TRUE(shows(false));
}

TEST_F(HotKeyHandlersTest, EachMarkHasItsOwnResetAndTheFirstEndsTheBookmark)
{
    recording(65);
    hotKeys.handlers.mark();
    advance(500ms);
    delegate->flashMomentMarked(); // the menu's "Segna questo momento"
    EXPECT_EQ(timers.pending(), 2);
    advance(500ms);
    EXPECT_TRUE(shows(false));
    EXPECT_EQ(timers.pending(), 1);
    advance(500ms);
    EXPECT_TRUE(shows(false));
    EXPECT_EQ(timers.pending(), 0);

    // A reset still due when the delegate goes does nothing.
    hotKeys.handlers.mark();
    delegate.reset();
    advance(1s);
    EXPECT_EQ(timers.pending(), 0);
}

TEST_F(HotKeyHandlersTest, RStartsAndStopsTheRecordingAndIsIgnoredWhileItStarts)
{
    const HotKeys::Handlers &press = hotKeys.handlers;
    press.record();
    EXPECT_TRUE(model->isStarting());
    press.record(); // still starting
    ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    EXPECT_EQ(capture->starts, 1);
    EXPECT_EQ(notifier.started, 1);
    EXPECT_EQ(panel.toggles, 0);

    press.record();
    ASSERT_TRUE(waitUntil([&] { return !model->isRecording() && !model->isStopping(); }));
    EXPECT_EQ(capture->stops, 1);
}
