#include "app/shell/AppDelegate.h"
#include "Core/audio/AudioRecorder.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/CallAlert.h"
#include "Core/services/NotificationCenter.h"
#include "Core/services/Notifier.h"
#include "Core/services/NotifierActions.h"
#include "Core/services/PreCallQTimer.h"
#include "Core/store/MeetingStore.h"
#include "app/AppCommands.h"
#include "app/SettingsOpener.h"
#include "app/SheetPlacement.h"
#include "app/quicknote/QuickCapture.h"
#include "app/shell/DiagnosticModes.h"
#include "app/shell/OpenRouter.h"
#include "app/shell/PreCallEvents.h"
#include "app/shell/QuickNote.h"
#include "app/shell/StatusImages.h"
#include "app/shell/StatusItem.h"
#include "app/shell/SyncStart.h"
#include "app/shell/UpdateChecks.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/portal/ColorSchemeSource.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/RecorderControlsFake.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/RecorderShellFake.h"
#include "tests/support/SystemSpeechFake.h"
#include "tests/support/TestEnv.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/theme/ThemeManager.h"
#include "ui/window/ContentViewModel.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The QML modules are linked in as static plugins. Without these imports the linker may drop them,
// and loading Main.qml or importing Norvane.App would not find their types.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_AppPlugin)

namespace {

using namespace std::chrono_literals;

// Every call the start-up makes into a stand-in lands in one log, beside the step names.
using Journal = QStringList;

// Logs the update calls instead of making them. It reports no ready version, yet the quit test
// still expects installOnQuit, so the delegate makes that call without needing a version from
// here. skipInstallOnQuit is not overridden and comes from the base class.
class JournalUpdates final : public UpdateChecks
{
public:
    explicit JournalUpdates(Journal &journal)
        : m_journal(journal)
    {
    }
    void checkInBackground() override { m_journal.append(u"updates.checkInBackground"_qs); }
    void checkManually() override { m_journal.append(u"updates.checkManually"_qs); }
    void installOnQuit() override { m_journal.append(u"updates.installOnQuit"_qs); }
    void installAndRelaunch() override { m_journal.append(u"updates.installAndRelaunch"_qs); }
    std::optional<QString> readyVersion() const override { return std::nullopt; }

private:
    Journal &m_journal;
};

// Keeps the busy provider so that tests can call it, and gives them a hook that runs at the very
// moment the engine is started.
class JournalSync final : public SyncStart
{
public:
    explicit JournalSync(Journal &journal)
        : m_journal(journal)
    {
    }
    void setBusyProvider(std::function<bool()> p) override
    {
        // Kept for the tests, which call it later to see whether the delegate reports the recorder
        // as busy.
        provider = std::move(p);
        m_journal.append(u"sync.setBusyProvider"_qs);
    }
    void start() override
    {
        m_journal.append(u"sync.start"_qs);
        // The hook is unset in most tests, and calling an empty std::function throws. The journal
        // entry is written first, so the hook already finds sync.start in it.
        if (onStart)
            onStart();
    }
    std::function<bool()> provider;
    std::function<void()> onStart; // what a test looks at when the engine starts

private:
    Journal &m_journal;
};

// M is held by another program.
class JournalHotKeys final : public HotKeys
{
public:
    explicit JournalHotKeys(Journal &journal)
        : m_journal(journal)
    {
    }
    QStringList registerAll(Handlers h) override
    {
        // Tests press a key by calling the stored handler, so no real key grab is involved.
        handlers = std::move(h);
        m_journal.append(u"hotKeys.registerAll"_qs);
        // The returned list holds the combinations that could not be taken. The start-up test
        // expects this one to turn up in the log.
        return {u"Ctrl+Alt+Super+M"_qs};
    }
    Handlers handlers;

private:
    Journal &m_journal;
};

class JournalDiagnostics final : public DiagnosticModes
{
public:
    explicit JournalDiagnostics(Journal &journal)
        : m_journal(journal)
    {
    }
    void start(const LaunchOptions &options) override
    {
        // The option's value is part of the entry, so the journal also proves that the launch
        // options reached this step. A dash stands for an absent option, as in the fixture that
        // passes none.
        m_journal.append(u"diagnostics.start noteDump="_qs + options.string(u"noteDump"_qs).value_or(u"-"_qs));
    }

private:
    Journal &m_journal;
};

class JournalQuickNote final : public QuickNote
{
public:
    explicit JournalQuickNote(Journal &journal)
        : m_journal(journal)
    {
    }
    void toggle() override { m_journal.append(u"quickNote.toggle"_qs); }

private:
    Journal &m_journal;
};

// Logs just the two calls whose timing the tests check. Adding or removing single notices is
// silent, so such calls cannot disturb the exact comparison of the start-up journal.
class JournalCenter final : public NotificationCenter
{
public:
    explicit JournalCenter(Journal &journal)
        : m_journal(journal)
    {
    }
    void setCategories(const QList<NotificationCategory> &) override { m_journal.append(u"center.setCategories"_qs); }
    void add(const NotificationRequest &) override { }
    void removeDelivered(const QString &) override { }
    void removeAllDelivered() override { m_journal.append(u"center.removeAllDelivered"_qs); }
    // Answers inside the call, so whoever asks has its status before queryStatus returns and no
    // test has to wait for it.
    void queryStatus(QObject *, std::function<void(Status)> done) override { done({true, true}); }
    void setResponseHandler(std::function<void(const NotificationResponse &)>) override { }

private:
    Journal &m_journal;
};

// Fills the notifier's actions slot, with every action doing nothing.
class NoActions final : public NotifierActions
{
public:
    void endRecording() override { }
    void autoBegin() override { }
    void startRecording(const Meeting &) override { }
    void openMeeting(const QString &) override { }
    void copyToClipboard(const QString &) override { }
};

class NoAlert final : public CallAlert
{
public:
    // Declines at once, so a question never stays open and no dialog can block a test.
    void ask(const Texts &, std::function<void(bool)> answered) override { answered(false); }
};

// The delegate over the real meeting store, calendar store and notifier, and a recording
// controller over the capture's test double; stand-ins only for the pieces still to come.
// The desktop's light/dark preference, as the portal would answer it.
class DesktopScheme : public ColorSchemeSource
{
public:
    bool dark = false;
    bool prefersDark() const override { return dark; }
    void set(bool value)
    {
        // Stored before the signal goes out: a slot that calls prefersDark() while handling it
        // must already read the new value.
        dark = value;
        Q_EMIT prefersDarkChanged();
    }
};

// Builds the objects from the bottom up, because they are handed to one another as raw pointers,
// and takes them down in the opposite direction. Start-up is left to the test, which can first
// prepare files, calendar content or hooks.
class AppDelegateTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // The sink is global and captures this fixture, so TearDown has to remove it before the
        // fixture goes away.
        Log::setSinkForTests([this](Log::Area area, const QString &text) { logged.append(Log::prefix(area) + text); });
        // Shared with the calendar store, so a test can still fill in content before the start and
        // count loads after it.
        backend = std::make_shared<CalendarBackendFake>();
        calendar = std::make_unique<CalendarStore>(backend, Clock::shared());
        // Made before the notifier, which takes a pointer to it, and therefore before the recorder
        // model exists. The model is attached further down.
        events = std::make_unique<PreCallEvents>(*calendar);
        Notifier::Parts notifierParts;
        notifierParts.center = &center;
        notifierParts.store = &MeetingStore::shared();
        notifierParts.actions = &actions;
        notifierParts.alert = &alert;
        notifierParts.events = events.get();
        notifierParts.timer = &timer;
        notifierParts.clock = &Clock::shared();
        notifierParts.defaults = &Defaults::shared();
        notifier = std::make_unique<Notifier>(notifierParts);

        // The recorder owns the fake capture, so no real audio device is opened.
        audio = std::make_unique<AudioRecorder>(std::make_unique<CaptureFake>());
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = audio.get();
        services.notifier = &recorderNotifier;
        services.speech = &speech;
        services.shell = &shell;
        model = std::make_unique<RecorderModel>(services);
        // Closes the loop left open above: the events object learns of the recorder only now. From
        // here on it points at the model, which is why TearDown detaches it first.
        events->setRecorder(model.get());

        AppDelegate::Parts parts;
        parts.model = model.get();
        parts.store = &MeetingStore::shared();
        parts.calendar = calendar.get();
        parts.notifier = notifier.get();
        parts.updates = &updates;
        parts.sync = &sync;
        parts.hotKeys = &hotKeys;
        parts.diagnostics = &diagnostics;
        parts.quickNote = &quickNote;
        parts.options = LaunchOptions({u"norvane"_qs, u"-noteDump"_qs, u"2026-03-02_10-00-00"_qs});
        // The window, the browser and quitting are replaced by journal entries, so a command can
        // be checked without ending the test process.
        parts.showMainWindow = [this] { journal.append(u"showMainWindow"_qs); };
        parts.openUrl = [this](const QUrl &url) { journal.append(u"openUrl "_qs + url.toString()); };
        parts.quit = [this] { journal.append(u"quit"_qs); };
        // A fixed ink makes the status pictures reproducible: tests draw the expected image with
        // the same black and compare pixels.
        parts.panelInk = [] { return QColor(Qt::black); };
        parts.colorScheme = &scheme;
        delegate = std::make_unique<AppDelegate>(std::move(parts));
        delegate->setStepObserver([this](const QString &step) { journal.append(step); });
    }
    void TearDown() override
    {
        // First to go, since it holds raw pointers to nearly everything below.
        delegate.reset();
        // Detached before the model is destroyed, otherwise the events object would be left
        // pointing at a dead recorder.
        events->setRecorder(nullptr);
        model.reset();
        // After the model, which was given a raw pointer to it. The notifier likewise goes before
        // the events and the store it was built on.
        audio.reset();
        notifier.reset();
        events.reset();
        calendar.reset();
        // The router is shared by the process; a pending meeting left in it would be seen by the
        // next test.
        OpenRouter::shared().clear();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // The calls of the journal that are not step names, or the step names only.
    QStringList steps() const
    {
        // Order and repeats are kept, so comparing the result with startupSteps() also fails when
        // a step ran twice or out of turn.
        QStringList out;
        for (const QString &entry : journal)
            if (AppDelegate::startupSteps().contains(entry))
                out.append(entry);
        return out;
    }

    Journal journal;
    QStringList logged;
    JournalCenter center{journal};
    NoActions actions;
    NoAlert alert;
    PreCallQTimer timer;
    JournalUpdates updates{journal};
    JournalSync sync{journal};
    JournalHotKeys hotKeys{journal};
    JournalDiagnostics diagnostics{journal};
    JournalQuickNote quickNote{journal};
    RecorderNotifierFake recorderNotifier;
    RecorderShellFake shell;
    SystemSpeechFake speech;
    std::shared_ptr<CalendarBackendFake> backend;
    std::unique_ptr<CalendarStore> calendar;
    std::unique_ptr<PreCallEvents> events;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<AudioRecorder> audio;
    std::unique_ptr<RecorderModel> model;
    // Declared before the delegate, which holds its address.
    DesktopScheme scheme;
    std::unique_ptr<AppDelegate> delegate;
};

// The first time, the heading migration reads every note: not on the main thread during the
// start, but on a worker once the library is shown. The sync engine starts after it and finds the
// notes as it left them.
TEST_F(AppDelegateTest, TheHeadingMigrationRunsOffTheStartAndTheSyncEngineStartsAfterIt)
{
    // The migration turns the heading "## Azioni / To-do" into "## Azioni" and must leave the
    // title and the open task as they are.
    const QByteArray before = "# Riunione\n\n## Azioni / To-do\n- [ ] Chiamare Zore\n";
    // Written before the start, so the migration has a note to change.
    const QString notes
        = makeMeetingFolder(Storage::recordingsDirectory(), u"2026-03-05_10-00-00"_qs, {{u"notes.md"_qs, before}})
        + u"/notes.md"_qs;
    std::optional<QByteArray> atSyncStart;
    // Reads the note at the instant the engine starts. If the engine came before the migration,
    // this copy would still hold the old heading.
    sync.onStart = [&] { atSyncStart = readFile(notes); };
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(readFile(notes), before) << "read and written during the start";
    // The flag is already true when the start returns, while the note still has its old text. It
    // therefore says that the migration was taken in hand, not that the files are done.
    EXPECT_TRUE(Defaults::shared().boolean(u"didRenameActionsHeading"_qs).value_or(false));
    ASSERT_TRUE(waitUntil([&] { return atSyncStart.has_value(); }));
    EXPECT_EQ(*atSyncStart, QByteArray("# Riunione\n\n## Azioni\n- [ ] Chiamare Zore\n"));
    // The file still matches what the engine saw, so the migration wrote nothing after handing
    // over.
    EXPECT_EQ(readFile(notes), *atSyncStart);
}

TEST_F(AppDelegateTest, TheStartUpRunsEveryStepOnceInItsOrder)
{
    // A precondition: the migration must still be due, or the test would pass on a flag left from
    // earlier.
    ASSERT_FALSE(Defaults::shared().boolean(u"didRenameActionsHeading"_qs).value_or(false));
    delegate->applicationDidFinishLaunching();
    // A copy taken at the return. The live journal keeps growing once the event loop runs, and
    // sync.start has to be absent from this one.
    const Journal atReturn = journal;
    // Steps and the calls they cause are listed together. The step syncStart only arranges the
    // start; the engine's own entry, sync.start, has a different name and comes later.
    EXPECT_EQ(atReturn,
        (QStringList{u"statusItem"_qs,
            u"notifications"_qs,
            u"center.setCategories"_qs,
            u"updateCheck"_qs,
            u"updates.checkInBackground"_qs,
            u"speechModel"_qs,
            u"diagnosticModes"_qs,
            u"diagnostics.start noteDump=2026-03-02_10-00-00"_qs,
            u"headingMigration"_qs,
            u"busyProvider"_qs,
            u"sync.setBusyProvider"_qs,
            u"syncStart"_qs,
            u"updateTimer"_qs,
            u"microphoneWatcher"_qs,
            u"calendar"_qs,
            u"hotKeys"_qs,
            u"hotKeys.registerAll"_qs,
            u"delayedRefreshes"_qs,
            u"dayChange"_qs,
            u"statusRefresh"_qs,
            u"windowObservers"_qs,
            u"keyWindow"_qs}));
    EXPECT_EQ(steps(), AppDelegate::startupSteps());

    // What the real steps did.
    EXPECT_TRUE(Defaults::shared().boolean(u"didRenameActionsHeading"_qs).value_or(false));
    // A lower bound, because the calendar may be loaded more than once during the start.
    EXPECT_GE(backend->loads, 1);
    ASSERT_NE(delegate->statusItem(), nullptr);
    ASSERT_NE(delegate->updateTimer(), nullptr);
    // 7200 seconds in milliseconds: 7,200,000, or two hours between checks.
    EXPECT_EQ(delegate->updateTimer()->interval(), 7200 * 1000);
    EXPECT_TRUE(delegate->updateTimer()->isActive());
    EXPECT_TRUE(logged.contains(
        u"[Norvane] scorciatoia Ctrl+Alt+Super+M NON registrata: probabilmente è già di un'altra app."_qs));

    // The sync engine starts only once the sequence has returned, and the sequence runs once.
    EXPECT_FALSE(atReturn.contains(u"sync.start"_qs));
    ASSERT_TRUE(waitUntil([&] { return journal.contains(u"sync.start"_qs); }));
    // A second call must be ignored, so the journal still holds a single statusItem.
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(journal.count(u"statusItem"_qs), 1);

    // Quitting withdraws our notices and installs a staged update; the quit of a relaunch does not install.
    delegate->applicationWillTerminate();
    // Being last also fixes the order: delivered notices are withdrawn before the update is
    // installed.
    EXPECT_EQ(journal.last(), u"updates.installOnQuit");
    EXPECT_EQ(journal.count(u"center.removeAllDelivered"_qs), 1);
    // The count so far is the baseline; after skipInstallOnQuit a further termination must leave
    // it unchanged.
    const qsizetype before = journal.count(u"updates.installOnQuit"_qs);
    updates.skipInstallOnQuit();
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal.count(u"updates.installOnQuit"_qs), before);
}

TEST_F(AppDelegateTest, TheStatusItemFollowsTheRecorder)
{
    delegate->applicationDidFinishLaunching();
    StatusItem &item = *delegate->statusItem();
    // Reads the rows afresh at each call, so a check made after a model change sees the current
    // menu. Separators carry no title and are left out.
    auto titles = [&] {
        QStringList out;
        for (const StatusMenu::Row &row : item.rows())
            if (!row.separator)
                out.append(row.title);
        return out;
    };
    const QColor ink(Qt::black);
    // QImage's comparison also looks at the pixel format, so two pictures that look alike could
    // differ by format alone. Both sides are brought to ARGB32 first.
    auto same = [](const QImage &a, const QImage &b) {
        return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(titles().first(), u"Apri Norvane");
    EXPECT_TRUE(same(item.picture(), StatusImages::brandTemplateImage(ink)));
    EXPECT_EQ(item.iconName(), u"norvane-symbolic");

    // The state is set directly on the real model, so no capture has to run. The 65 seconds show
    // as 1:05, one minute and five seconds.
    model->setIsRecording(true);
    model->setElapsed(65);
    EXPECT_TRUE(titles().contains(u"Ferma registrazione"_qs));
    EXPECT_TRUE(titles().contains(u"Registrazione in corso"_qs));
    EXPECT_TRUE(
        same(item.picture(), StatusImages::composeStatusImage(StatusImages::dotImage(9, ink), u"1:05"_qs, ink)));
    EXPECT_EQ(item.iconName(), u"norvane-recording-symbolic");
    // A desktop in dark mode has a dark panel: the picture turns light at once.
    scheme.set(true);
    // The ink expected on a dark desktop, in place of the black from panelInk. No wait is needed,
    // because the scheme's signal reaches the picture within set().
    const QColor light(0xee, 0xee, 0xec);
    EXPECT_TRUE(
        same(item.picture(), StatusImages::composeStatusImage(StatusImages::dotImage(9, light), u"1:05"_qs, light)));
    // Back to light, so the pictures below are again drawn in black ink.
    scheme.set(false);

    model->setIsPaused(true);
    EXPECT_TRUE(titles().contains(u"Riprendi la registrazione"_qs));
    // Pausing swaps the dot for the pause sign; the time stays at 1:05 because the elapsed seconds
    // did not change.
    EXPECT_TRUE(
        same(item.picture(), StatusImages::composeStatusImage(StatusImages::pauseImage(10, ink), u"1:05"_qs, ink)));
    EXPECT_EQ(item.iconName(), u"norvane-paused-symbolic");

    model->setIsPaused(false);
    model->setIsRecording(false);
    model->setIsTranscribing(true);
    // While transcribing, a text takes the place of the time and the brand picture that of the
    // dot.
    EXPECT_TRUE(same(item.picture(),
        StatusImages::composeStatusImage(StatusImages::brandTemplateImage(ink), u"Elaboro…"_qs, ink)));
    EXPECT_EQ(item.iconName(), u"norvane-working-symbolic");
    // Nothing records at this point, so it is the transcription alone that makes the app busy for
    // the sync engine. It is free again as soon as that ends.
    EXPECT_TRUE(sync.provider && sync.provider());
    model->setIsTranscribing(false);
    EXPECT_FALSE(sync.provider());

    // The automatic-recording toggle acts and the menu shows it at once.
    const bool before = model->autoRecordEnabled();
    delegate->perform(StatusMenu::Action::toggleAutoRecord);
    EXPECT_EQ(model->autoRecordEnabled(), !before);
    // The rows are read again after the command. The new check mark must be there without a
    // refresh from the test.
    for (const StatusMenu::Row &row : item.rows()) {
        if (row.action == StatusMenu::Action::toggleAutoRecord) {
            EXPECT_EQ(row.checked, !before);
        }
    }

    delegate->perform(StatusMenu::Action::openQuickNote);
    delegate->perform(StatusMenu::Action::checkUpdates);
    delegate->perform(StatusMenu::Action::quit);
    // Only the last three entries are compared, since the start-up has already filled the journal.
    EXPECT_EQ(journal.mid(journal.size() - 3),
        (QStringList{u"quickNote.toggle"_qs, u"updates.checkManually"_qs, u"quit"_qs}));
}

TEST_F(AppDelegateTest, PreparingTheNextCallsNoteTwiceOpensTheSameNote)
{
    CalendarBackend::Calendar work;
    work.info.id = u"work"_qs;
    work.info.title = u"Lavoro"_qs;
    auto details = std::make_shared<CalendarBackend::Details>();
    details->identifier = u"standup"_qs;
    details->title = u"Stand-up & piano"_qs;
    details->url = u"https://meet.google.com/abc-defg-hij"_qs;
    // One hour ahead and 15 minutes long, so the call is still to come however long the test takes
    // to get here.
    const QDateTime start = QDateTime::currentDateTime().addSecs(3600);
    work.occurrences.append({details, start, start.addSecs(900), false});
    // Set before the start, whose calendar step then finds the event.
    backend->content = {work};
    MeetingStore::shared().reload();
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(delegate->menuEvent().has_value());
    EXPECT_EQ(delegate->menuEvent()->title, u"Stand-up & piano");
    bool joinShown = false;
    // The row for joining has to be in the menu; the event above carries a meeting link for it to
    // open.
    for (const StatusMenu::Row &row : delegate->statusItem()->rows())
        joinShown = joinShown || row.action == StatusMenu::Action::joinMenuCall;
    EXPECT_TRUE(joinShown);

    delegate->perform(StatusMenu::Action::prepareMenuNote);
    const QString first = OpenRouter::shared().pendingMeetingID();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(journal.contains(u"showMainWindow"_qs));
    // Emptied in between, so an identifier found afterwards can only come from the second command.
    OpenRouter::shared().clear();
    delegate->perform(StatusMenu::Action::prepareMenuNote);
    EXPECT_EQ(OpenRouter::shared().pendingMeetingID(), first);
    // One meeting is tied to the event, so the second command found the existing note and did not
    // create another.
    EXPECT_EQ(MeetingStore::shared().meetings(delegate->menuEvent()->id).size(), 1);

    delegate->perform(StatusMenu::Action::joinMenuCall);
    EXPECT_TRUE(journal.contains(u"openUrl https://meet.google.com/abc-defg-hij"_qs));

    // While recording the next-call block is gone, and with it the event the commands act on.
    model->setIsRecording(true);
    EXPECT_FALSE(delegate->menuEvent().has_value());
    // Emptied first, so that any reaction to the command would show. With no event left, joining
    // must do nothing at all.
    journal.clear();
    delegate->perform(StatusMenu::Action::joinMenuCall);
    EXPECT_TRUE(journal.isEmpty());
}

// The menu, the hot keys and quick capture over a recorder that only notes what it is asked.
class RecorderEntryPointsTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // The calendar backend is empty, so no upcoming event adds its block to the menu.
        calendar = std::make_unique<CalendarStore>(std::make_shared<CalendarBackendFake>(), Clock::shared());
        // The notifier, launch options, colour scheme and the window, browser and quit callbacks
        // are left unset. The start-up and the commands used by these tests have to work without
        // them.
        AppDelegate::Parts parts;
        parts.model = &recorder;
        parts.store = &MeetingStore::shared();
        parts.calendar = calendar.get();
        parts.updates = &updates;
        parts.sync = &sync;
        parts.hotKeys = &hotKeys;
        parts.diagnostics = &diagnostics;
        parts.quickNote = &quickNote;
        parts.panelInk = [] { return QColor(Qt::black); };
        delegate = std::make_unique<AppDelegate>(std::move(parts));
        // Started here, so the menu exists and the hot key handlers and the busy provider are in
        // place before a test body begins.
        delegate->applicationDidFinishLaunching();
    }
    void TearDown() override
    {
        // The delegate goes first because it points at the calendar store.
        delegate.reset();
        calendar.reset();
        NorvaneTest::TearDown();
    }

    QStringList titles() const
    {
        QStringList out;
        for (const StatusMenu::Row &row : delegate->statusItem()->rows())
            if (!row.separator)
                out.append(row.title);
        return out;
    }

    Journal journal;
    JournalUpdates updates{journal};
    JournalSync sync{journal};
    JournalHotKeys hotKeys{journal};
    JournalDiagnostics diagnostics{journal};
    JournalQuickNote quickNote{journal};
    RecorderControlsFake recorder;
    std::unique_ptr<CalendarStore> calendar;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(RecorderEntryPointsTest, TheMenuAndTheKeysCallTheRecordersEntryPoints)
{
    EXPECT_TRUE(titles().contains(u"Avvia registrazione"_qs)) << titles().join(u", ").toStdString();
    EXPECT_FALSE(sync.provider());

    // The recorder's change reaches the menu and the picture.
    recorder.recording = true;
    recorder.seconds = 65;
    recorder.changed();
    EXPECT_TRUE(titles().contains(u"Ferma registrazione"_qs));
    // The expected picture is drawn from a plain state value, independent of the recorder:
    // recording, 65 seconds, black ink.
    const QImage recordingPicture = StatusMenu::picture({.isRecording = true, .elapsed = 65}, QColor(Qt::black));
    EXPECT_EQ(delegate->statusItem()->picture().convertToFormat(QImage::Format_ARGB32),
        recordingPicture.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(sync.provider());

    // Each row gives the recorder's state, the command and the exact calls that must follow. The
    // same pause command becomes pauseRecording or resumeRecording depending on paused, and
    // nothing when no recording runs. The automatic toggle sends the opposite of the current
    // value: false leads to "setAutoRecordEnabled true". Opening the window must not touch the
    // recorder.
    const struct {
        const char *name;
        bool recording;
        bool paused;
        bool autoRecord;
        StatusMenu::Action action;
        QStringList calls;
    } cases[] = {
        {"record", false, false, false, StatusMenu::Action::toggleRecording, {u"toggle"_qs}},
        {"stop", true, false, false, StatusMenu::Action::toggleRecording, {u"toggle"_qs}},
        {"mark", true, false, false, StatusMenu::Action::markMoment, {u"markMoment"_qs}},
        {"pause", true, false, false, StatusMenu::Action::togglePause, {u"pauseRecording"_qs}},
        {"resume", true, true, false, StatusMenu::Action::togglePause, {u"resumeRecording"_qs}},
        {"pause without a recording", false, false, false, StatusMenu::Action::togglePause, {}},
        {"automatic on", false, false, false, StatusMenu::Action::toggleAutoRecord, {u"setAutoRecordEnabled true"_qs}},
        {"automatic off", false, false, true, StatusMenu::Action::toggleAutoRecord, {u"setAutoRecordEnabled false"_qs}},
        {"open window", false, false, false, StatusMenu::Action::openWindow, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set without changed(), so the command has to read the recorder at the time it is
        // performed. For the resume row, a remembered state would still say not paused.
        recorder.recording = c.recording;
        recorder.paused = c.paused;
        recorder.autoRecord = c.autoRecord;
        recorder.calls.clear();
        delegate->perform(c.action);
        EXPECT_EQ(recorder.calls, c.calls);
    }

    // The keys: record toggles; mark marks a moment, or opens the quick note when nothing records.
    recorder.calls.clear();
    recorder.recording = true;
    hotKeys.handlers.record();
    hotKeys.handlers.mark();
    EXPECT_EQ(recorder.calls, (QStringList{u"toggle"_qs, u"markMoment"_qs}));
    // During a recording the mark key goes to the recorder only; the quick note must not open as
    // well.
    EXPECT_FALSE(journal.contains(u"quickNote.toggle"_qs));
    recorder.recording = false;
    hotKeys.handlers.mark();
    EXPECT_EQ(journal.last(), u"quickNote.toggle"_qs);
}

TEST_F(RecorderEntryPointsTest, QuickCaptureWritesIntoTheRunningRecordingsLiveNotes)
{
    recorder.recording = true;
    recorder.notes = u"Prima riga"_qs;
    // With true the text is saved as an open task. It is joined to the existing notes by a blank
    // line: "Prima riga", then "- [ ] Chiamare Anna".
    QuickCapture::save(u"Chiamare Anna"_qs, true, {.recorder = &recorder});
    // Exactly one write: the joined text is set in a single step and nothing else is asked of the
    // recorder.
    EXPECT_EQ(recorder.calls, QStringList{u"setLiveNotes"_qs});
    EXPECT_EQ(recorder.notes, u"Prima riga\n\n- [ ] Chiamare Anna"_qs);

    // Nothing records: the note goes to today's scratch meeting, not to the recorder.
    recorder.recording = false;
    recorder.calls.clear();
    QuickCapture::save(u"Più tardi"_qs, false, {.recorder = &recorder});
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(AppDelegateTest, OnlyTheFirstMainWindowToBecomeActiveIsClamped)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();

    // A panel neither uses the clamp up nor moves.
    QWindow panel;
    // The tool flag is what tells this window from a main one.
    panel.setFlags(Qt::Tool);
    // It sticks out of the screen by 250 pixels, as 300 wide with only 50 left, so there would be
    // something to clamp if it counted.
    panel.setGeometry(area.x() + area.width() - 50, area.y(), 300, 200);
    delegate->clampMainWindowToScreen(&panel);
    EXPECT_FALSE(delegate->didClampWindow());

    QWindow main;
    // Larger than the usable area by 600 and 300 pixels. Moving alone cannot make it fit; it has
    // to shrink too.
    main.setGeometry(area.x() + 40, area.y() + 30, area.width() + 600, area.height() + 300);
    delegate->clampMainWindowToScreen(&main);
    EXPECT_TRUE(delegate->didClampWindow());
    // The frame is measured, not the content, so the title bar and borders must fit as well.
    EXPECT_TRUE(area.contains(main.frameGeometry())) << main.frameGeometry().width();

    QWindow later;
    later.setGeometry(area.x() - 100, area.y(), 300, 200);
    delegate->clampMainWindowToScreen(&later);
    // It starts 100 pixels left of the area and stays there, because the one clamp was spent on
    // the window before it.
    EXPECT_EQ(later.geometry().x(), area.x() - 100);
}

// The guide opens where the build names a site that exists; a build without one (this one, by
// default) shows the window's help instead of opening an address that leads nowhere.
TEST(AppCommandsTest, TheGuideOpensOnlyOnASiteThatExists)
{
    const QUrl site(u"https://norvane.example/"_qs);
    // English has its own path; Italian and an empty language both lead to the Italian guide.
    EXPECT_EQ(AppCommands::guideUrl(u"en"_qs, site), QUrl(u"https://norvane.example/en/guide"_qs));
    EXPECT_EQ(AppCommands::guideUrl(u"it"_qs, site), QUrl(u"https://norvane.example/guida"_qs));
    EXPECT_EQ(AppCommands::guideUrl(QString(), site), QUrl(u"https://norvane.example/guida"_qs));
    // The .invalid ending is reserved and never resolves, so such an address counts as no site,
    // just like an empty one.
    EXPECT_EQ(AppCommands::guideUrl(u"it"_qs, QUrl(u"https://norvane.invalid/"_qs)), std::nullopt);
    EXPECT_EQ(AppCommands::guideUrl(u"it"_qs, QUrl()), std::nullopt);

    AppCommands &commands = AppCommands::shared();
    QSignalSpy focus(&commands, &AppCommands::focusSearchRequested);
    QSignalSpy help(&commands, &AppCommands::helpRequested);
    QList<QUrl> opened;
    int toggles = 0;
    int settings = 0;
    // The handlers are given by position: the first toggles recording, the third opens the
    // settings, the fourth opens a URL. The empty ones are not used here.
    commands.setHandlers(
        {[&] { ++toggles; }, {}, [&] { ++settings; }, [&](const QUrl &url) { opened.append(url); }, {}});
    commands.focusSearch();
    commands.toggleRecording();
    commands.openSettings();
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(settings, 1);

    const QString websiteKey = SettingsKeys::updateWebsiteURL.name();
    (void)Defaults::shared().remove(websiteKey);
    // With no site stored, the help signal is sent and no address is opened.
    commands.openHelp();
    EXPECT_EQ(help.count(), 1);
    EXPECT_TRUE(opened.isEmpty()) << qPrintable(opened.value(0).toString());
    (void)Defaults::shared().set(websiteKey, site.toString());
    commands.openHelp();
    // Still one: with a site stored, the guide replaces the window's help and does not come on top
    // of it.
    EXPECT_EQ(help.count(), 1);
    ASSERT_EQ(opened.size(), 1);
    // Either path will do, because the one chosen depends on the language in use.
    EXPECT_TRUE(opened.first().path() == u"/guida" || opened.first().path() == u"/en/guide");
    (void)Defaults::shared().remove(websiteKey);
    // The shared commands outlive this test, while the handlers refer to its local variables, so
    // they are removed here.
    commands.setHandlers({});
}

// A sheet goes over the middle of its window, pulled onto the screen: near the bottom right
// corner it moves up and left, and one taller than the screen keeps its title bar on it.
TEST(SheetPlacementTest, TheSheetLandsOverItsWindowAndOnTheScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // Centred: (400 - 200) / 2 and (300 - 100) / 2 both give 100, added to the host's corner at
    // 100. Near the corner: centring puts the top at bottom - 99 - 50, so the lower edge would end
    // 150 pixels below the screen, and moving up by that gives bottom - 299. QRect's right() and
    // bottom() are the last pixel inside, hence 299 for a size of 300. A sheet larger than the
    // screen starts at its top left.
    const struct {
        const char *name;
        QRect host;
        QSize sheet;
        QPoint expected;
    } cases[] = {
        {"centred",
            QRect(area.x() + 100, area.y() + 100, 400, 300),
            QSize(200, 100),
            QPoint(area.x() + 200, area.y() + 200)},
        {"near the corner",
            QRect(area.right() - 299, area.bottom() - 99, 300, 200),
            QSize(300, 300),
            QPoint(area.right() - 299, area.bottom() - 299)},
        {"taller and wider than the screen",
            QRect(area.x() + 50, area.y() + 260, 300, 200),
            area.size() + QSize(100, 60),
            area.topLeft()},
    };
    for (const auto &c : cases) {
        QWindow host;
        host.setGeometry(c.host);
        QWindow sheet;
        sheet.resize(c.sheet);
        SheetPlacement::centreOver(&sheet, &host);
        // The frame's corner is compared, since the title bar is what must stay within reach.
        EXPECT_EQ(sheet.framePosition(), c.expected) << c.name;
    }
}

} // namespace

namespace {

class MainWindowQmlTest : public QmlTest<>
{
protected:
    void TearDown() override
    {
        // The handlers installed by the tests refer to their local variables, which are gone by
        // now.
        AppCommands::shared().setHandlers({});
        QmlTest::TearDown();
    }
    // The main window past the first run, whose guide would take the window's one modal place
    // before the sheets; none when it did not load.
    static QQuickWindow *loadMain(QQmlApplicationEngine &engine)
    {
        (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        engine.load(QUrl(u"qrc:/qt/qml/Norvane/App/Main.qml"_qs));
        const QList<QObject *> roots = engine.rootObjects();
        // An engine that fails to load a file adds no root object, so the count tells success from
        // failure. The engine keeps ownership of the window.
        return roots.size() == 1 ? qobject_cast<QQuickWindow *>(roots.first()) : nullptr;
    }
};

TEST_F(MainWindowQmlTest, TheWindowsLoadCleanlyAndTheShortcutsReachTheCommands)
{
    int toggles = 0;
    int settings = 0;
    AppCommands::shared().setHandlers({[&] { ++toggles; }, {}, [&] { ++settings; }, {}, {}});
    QSignalSpy focus(&AppCommands::shared(), &AppCommands::focusSearchRequested);
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMain(engine);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), u"Norvane");
    EXPECT_EQ(window->minimumSize(), QSize(560, 440));
    EXPECT_EQ(window->size(), QSize(820, 700));
    EXPECT_EQ(window->color(), ThemeManager::shared().background());
    // The window must be on screen before it can be made active and receive keys.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The menu commands' keys, each on the window, then pressed.
    QHash<QString, QObject *> shortcuts;
    for (QObject *child : window->findChildren<QObject *>()) {
        // The shortcut type is not part of Qt's public C++ interface, so its objects are
        // recognised by class name.
        if (QByteArray(child->metaObject()->className()) != "QQuickShortcut")
            continue;
        for (const QVariant &sequence : child->property("sequences").toList()) {
            // A sequence is written in QML either as text or as a standard key, which arrives as a
            // number. For the latter the platform's first binding is taken, or an empty sequence
            // when it has none.
            const QKeySequence key = sequence.typeId() == QMetaType::QString
                ? QKeySequence(sequence.toString())
                : QKeySequence::keyBindings(QKeySequence::StandardKey(sequence.toInt())).value(0);
            shortcuts.insert(key.toString(), child);
        }
    }
    // Looked up before anything is pressed, so a missing shortcut is named together with those
    // found. Ctrl+Q is only looked up here, not pressed.
    for (const char *key : {"Ctrl+N", "Ctrl+F", "F1", "Ctrl+,", "Ctrl+Q"})
        ASSERT_TRUE(shortcuts.contains(QString::fromLatin1(key))) << key << qPrintable(shortcuts.keys().join(u' '));
    // Shortcuts act in the active window, so key presses sent before this could be lost.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(settings, 1);

    // F1 in a build without an online guide: the window's help.
    QObject *help = window->findChild<QObject *>(u"helpAlert"_qs);
    ASSERT_NE(help, nullptr);
    QTest::keyClick(window, Qt::Key_F1);
    // Waited for, since the alert need not be open the moment the key is handled. Its closing is
    // awaited too, so it is out of the way before the next window loads.
    ASSERT_TRUE(waitUntil([&] { return help->property("opened").toBool(); }));
    QMetaObject::invokeMethod(help, "close");
    ASSERT_TRUE(waitUntil([&] { return !help->property("visible").toBool(); }));

    // The second load adds to the same engine, so the settings window is the last of two root
    // objects. It must load hidden and wait to be shown.
    engine.load(QUrl(u"qrc:/qt/qml/Norvane/App/SettingsWindow.qml"_qs));
    ASSERT_EQ(engine.rootObjects().size(), 2);
    auto *settingsWindow = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
    ASSERT_NE(settingsWindow, nullptr);
    EXPECT_FALSE(settingsWindow->isVisible());
    EXPECT_EQ(settingsWindow->color(), ThemeManager::shared().background());
    EXPECT_EQ(settingsWindow->size(), QSize(900, 660));

    // The settings window shows its view at the profile; its close button closes it.
    auto settingsView
        = [&](QQuickWindow *in) { return in ? itemNamed(in->contentItem(), u"settingsView"_qs) : nullptr; };
    settingsWindow->show();
    // The view is looked up repeatedly because it may appear only some time after the window is
    // shown.
    ASSERT_TRUE(waitUntil([&] { return settingsView(settingsWindow) != nullptr; }));
    auto *first = settingsView(settingsWindow)->property("settings").value<QObject *>();
    EXPECT_EQ(first->property("section").toString(), u"profilo");
    // Sends the signal of the view's close button, without needing to know where the button is.
    ASSERT_TRUE(QMetaObject::invokeMethod(settingsView(settingsWindow), "closeRequested"));
    ASSERT_TRUE(waitUntil([&] { return !settingsWindow->isVisible() || !settingsView(settingsWindow); }))
        << settingsWindow->isVisible();

    // The main window's sheet: a modal window over it while its state names a section.
    auto *content = window->findChild<ContentViewModel *>();
    ASSERT_NE(content, nullptr);
    // The sheet is a window of its own, so it is searched among the application's top-level
    // windows. It is looked up anew each time because every opening may create another.
    auto sheet = [&] {
        for (QWindow *each : QGuiApplication::topLevelWindows())
            if (each->objectName() == u"settingsSheet" && each->isVisible())
                return qobject_cast<QQuickWindow *>(each);
        return static_cast<QQuickWindow *>(nullptr);
    };
    EXPECT_EQ(sheet(), nullptr);
    // Two sections in turn show that the sheet opens at the one named, and that it can open again
    // after closing.
    for (const QString &section : {u"aspetto"_qs, u"sync"_qs}) {
        content->sheets()->setSettingsSheet(section);
        ASSERT_TRUE(waitUntil([&] { return sheet() && settingsView(sheet()); })) << section.toStdString();
        EXPECT_EQ(sheet()->transientParent(), window);
        EXPECT_EQ(sheet()->modality(), Qt::WindowModal);
        EXPECT_EQ(sheet()->size(), QSize(900, 660));
        EXPECT_EQ(settingsView(sheet())->property("settings").value<QObject *>()->property("section"), section);
        ASSERT_TRUE(QMetaObject::invokeMethod(settingsView(sheet()), "closeRequested"));
        // Closing must also empty the state; if it kept the section's name, the sheet would still
        // be asked for.
        EXPECT_EQ(content->sheets()->settingsSheet(), QString());
        ASSERT_TRUE(waitUntil([&] {
            // Plain event processing can leave objects marked with deleteLater() waiting for an
            // outer loop, so their deletion is forced here.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the sheet's window goes
            return sheet() == nullptr;
        }));
    }

    EXPECT_TRUE(warnings().isEmpty()) << qPrintable(warnings().join(u'\n'));
}

// The settings command gives one settings window however often it comes: on the main window's
// screen, in front and active, at the profile anew each time it opens. While the main window's
// sheet is open, that sheet and its window come forward instead, and no settings window opens.
TEST_F(MainWindowQmlTest, TheSettingsCommandOpensOneSettingsSurface)
{
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMain(engine);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *content = window->findChild<ContentViewModel *>();
    ASSERT_NE(content, nullptr);

    int loads = 0;
    int mainShown = 0;
    // The opener reaches the windows only through these three callbacks, so counting the calls
    // shows when it loads a window and when it asks for the main one.
    SettingsOpener opener({
        .load = [&]() -> QWindow * {
            ++loads;
            engine.load(QUrl(u"qrc:/qt/qml/Norvane/App/SettingsWindow.qml"_qs));
            // The newest root object is the window just loaded, the main window being the first.
            return qobject_cast<QWindow *>(engine.rootObjects().last());
        },
        .mainWindow = [&]() -> QWindow * { return window; },
        .showMainWindow =
            [&] {
                ++mainShown;
                window->show();
                window->raise();
            },
    });
    AppCommands::shared().setHandlers({{}, {}, [&] { opener.open(); }, {}, {}});
    // Counts by title, and an open settings sheet carries the same title. That is how the last
    // part can find one surface while the opener's own window is hidden.
    const auto shownSettings = [] {
        int shown = 0;
        for (QWindow *each : QGuiApplication::topLevelWindows())
            shown += each->isVisible() && each->title() == u"Impostazioni" ? 1 : 0;
        return shown;
    };
    // Gives an empty text when the window, the view or its settings are not there yet, so it can
    // be polled while the view is being built.
    const auto section = [](QWindow *in) {
        auto *quick = qobject_cast<QQuickWindow *>(in);
        QQuickItem *view = quick ? itemNamed(quick->contentItem(), u"settingsView"_qs) : nullptr;
        QObject *settings = view ? view->property("settings").value<QObject *>() : nullptr;
        return settings ? settings->property("section").toString() : QString();
    };
    const QRect area = window->screen()->availableGeometry();

    // Ctrl+, twice from the main window: one window, active both times.
    for (int press = 0; press < 2; ++press) {
        // The main window is made active again each time, so the second Ctrl+, also comes from
        // there while the settings window is already open.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << press;
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_NE(opener.window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(opener.window())) << press;
        // Still one after the second press: the loaded window is used again.
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(shownSettings(), 1);
        EXPECT_TRUE(area.contains(opener.window()->framePosition())) << press;
    }
    ASSERT_TRUE(waitUntil([&] { return section(opener.window()) == u"profilo"; }));

    // Brought forward as it is: a maximised window stays maximised, a minimised one comes back.
    opener.window()->setWindowStates(Qt::WindowMaximized);
    AppCommands::shared().openSettings();
    EXPECT_EQ(opener.window()->windowStates(), Qt::WindowMaximized);
    // Both states are set together, and only the minimised one may be removed, which leaves the
    // window maximised as before.
    opener.window()->setWindowStates(Qt::WindowMinimized | Qt::WindowMaximized);
    AppCommands::shared().openSettings();
    EXPECT_EQ(opener.window()->windowStates(), Qt::WindowMaximized);
    opener.window()->setWindowStates(Qt::WindowNoState);
    EXPECT_EQ(loads, 1);

    // Closed at another section, it opens again at the profile.
    auto *quick = qobject_cast<QQuickWindow *>(opener.window());
    QQuickItem *view = itemNamed(quick->contentItem(), u"settingsView"_qs);
    // Moves away from the profile, so that finding the profile after reopening proves a reset and
    // not just an untouched value.
    view->property("settings").value<QObject *>()->setProperty("section", u"aspetto"_qs);
    ASSERT_EQ(section(opener.window()), u"aspetto");
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "closeRequested"));
    ASSERT_TRUE(waitUntil([&] { return !opener.window()->isVisible(); }));
    AppCommands::shared().openSettings();
    ASSERT_TRUE(waitUntil([&] { return section(opener.window()) == u"profilo"; }))
        << qPrintable(section(opener.window()));
    // The window was only hidden by closing; it is shown again, not loaded a second time.
    EXPECT_EQ(loads, 1);
    opener.window()->close();
    ASSERT_TRUE(waitUntil([&] { return !opener.window()->isVisible(); }));

    // The gear's sheet is open: the command brings it and the main window forward.
    content->sheets()->setSettingsSheet(u"sync"_qs);
    QWindow *sheet = nullptr;
    // The assignment inside the condition is meant: it keeps the sheet found by the last attempt
    // for the checks below.
    ASSERT_TRUE(waitUntil([&] { return (sheet = SettingsOpener::openSheet(window)) != nullptr; }));
    AppCommands::shared().openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // The callback had not been used before this: the earlier openings left the main window alone.
    EXPECT_EQ(mainShown, 1);
    EXPECT_FALSE(opener.window()->isVisible());
    EXPECT_EQ(shownSettings(), 1);
    // The sheet comes forward at the section it already shows, and is not sent to the profile.
    EXPECT_EQ(content->sheets()->settingsSheet(), u"sync");
    content->sheets()->setSettingsSheet(QString());
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return SettingsOpener::openSheet(window) == nullptr;
    }));
    // The offscreen platform stacks no windows, and says so at each raise.
    QStringList problems = warnings();
    problems.removeAll(u"This plugin does not support raise()"_qs);
    EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(u'\n'));
}

// The menu bar as a person uses it: a title clicked opens its menu, as wide as its longest
// entry; Escape closes it, and the next title clicked, or the same one again, opens its own.
TEST_F(MainWindowQmlTest, EachMenuTitleClickedOpensItsMenuAfterOneClosedWithEscape)
{
    importModule("Norvane.App");
    View view = show("AppMenuBar { width: 520 }", QSize(520, 300));
    ASSERT_TRUE(view->rootObject());
    view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QObject *bar = view->rootObject();
    // The bar's type is reached only through its QML interface, so itemAt is invoked by name. The
    // result stays null if the call fails.
    const auto title = [&](int index) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    };
    const auto menu = [&](int index) { return QQmlProperty::read(title(index), u"menu"_qs).value<QObject *>(); };
    // The pointer is moved first and the view left to settle, so hovering is handled before the
    // press, as with a real mouse.
    const auto clickTitle = [&](int index) {
        const QPoint at = centre(title(index)).toPoint();
        QTest::mouseMove(view.get(), at);
        settle();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
        settle();
    };
    const auto open = [&](int index) { return menu(index)->property("opened").toBool(); };
    // Waits until the first three menus are closed, so that the next click meets a bar with
    // nothing open.
    const auto escape = [&] {
        QTest::keyClick(view.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !open(0) && !open(1) && !open(2); }));
    };

    clickTitle(0);
    // Asserted, not just expected, because the entry measured next has its laid-out width only
    // once the menu is open.
    ASSERT_TRUE(waitUntil([&] { return open(0); }));
    // Its first entry, "Avvia / ferma registrazione" and its key, is not cut.
    QQuickItem *first = nullptr;
    QMetaObject::invokeMethod(menu(0), "itemAt", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    ASSERT_TRUE(first);
    // The half pixel allows for rounding. An entry narrower than its implicit width would have its
    // text or key cut off.
    EXPECT_GE(first->width() + 0.5, first->implicitWidth());
    escape();
    clickTitle(1);
    EXPECT_TRUE(waitUntil([&] { return open(1); })) << "«Modifica» opens nothing after «File» closed";
    escape();
    // The same title again right after Escape: the bar must not take the click as closing a menu
    // that is already closed.
    clickTitle(1);
    EXPECT_TRUE(waitUntil([&] { return open(1); })) << "«Modifica» opens nothing a second time";
    escape();
    clickTitle(0);
    EXPECT_TRUE(waitUntil([&] { return open(0); })) << "«File» opens nothing after «Modifica» closed";
    escape();
    EXPECT_TRUE(warnings().isEmpty()) << qPrintable(warnings().join(u'\n'));
}

} // namespace
