#include "app/shell/AppDelegate.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/Log.h"
#include "Core/files/HeadingMigration.h"
#include "Core/files/MeetingRef.h"
#include "Core/files/SpotlightIndex.h"
#include "Core/recorder/MicAutoRecorder.h"
#include "Core/recorder/RecorderControls.h"
#include "Core/recorder/TranscriptionEngineChoice.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/Notifier.h"
#include "Core/store/MeetingStore.h"
#include "app/shell/DayChange.h"
#include "app/shell/DiagnosticModes.h"
#include "app/shell/OpenRouter.h"
#include "app/shell/QuickNote.h"
#include "app/shell/StatusItem.h"
#include "app/shell/SyncStart.h"
#include "app/shell/UpdateChecks.h"
#include "app/shell/WindowClamp.h"
#include "platform/autostart/LoginItem.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/portal/ColorSchemeSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QUrl>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using namespace std::chrono_literals;

constexpr auto kMenuRefresh = 30s;

const QStringList kSteps = {
    u"statusItem"_qs,
    u"notifications"_qs,
    u"updateCheck"_qs,
    u"speechModel"_qs,
    u"diagnosticModes"_qs,
    u"headingMigration"_qs,
    u"busyProvider"_qs,
    u"syncStart"_qs,
    u"updateTimer"_qs,
    u"microphoneWatcher"_qs,
    u"calendar"_qs,
    u"hotKeys"_qs,
    u"delayedRefreshes"_qs,
    u"dayChange"_qs,
    u"statusRefresh"_qs,
    u"windowObservers"_qs,
    u"keyWindow"_qs,
};

} // namespace

AppDelegate::AppDelegate(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    Q_ASSERT(m_parts.model && m_parts.store && m_parts.calendar && m_parts.updates && m_parts.sync && m_parts.hotKeys
        && m_parts.diagnostics && m_parts.quickNote);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
    }
}

AppDelegate::~AppDelegate() = default;

QStringList AppDelegate::startupSteps()
{
    return kSteps;
}

const Clock &AppDelegate::clock() const
{
    return m_parts.clock ? *m_parts.clock : Clock::shared();
}

void AppDelegate::run(const QString &step, const std::function<void()> &body)
{
    Q_ASSERT(kSteps.contains(step));
    if (m_stepObserver)
        m_stepObserver(step);
    body();
}

void AppDelegate::migrateHeadingsAfterFirstLoad(MeetingStore *store)
{
    m_migratingHeadings = true;
    const auto rewrite = [this, store] {
        QtConcurrent::run(&HeadingMigration::rewriteNotes).then(this, [this, store](int changed) {
            m_migratingHeadings = false;
            // The notes it rewrote are read again, their actions with them.
            if (changed > 0)
                store->reloadInBackground();
            if (std::exchange(m_syncAfterMigration, false))
                m_parts.sync->start();
        });
    };
    if (store->isFirstLoadRunning())
        connect(store, &MeetingStore::meetingsReloaded, this, rewrite, Qt::SingleShotConnection);
    else
        QTimer::singleShot(0, this, rewrite);
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;
    RecorderControls *model = m_parts.model;
    MeetingStore *store = m_parts.store;

    run(u"statusItem"_qs, [this] { setupMenuBar(); });
    run(u"notifications"_qs, [this] {
        if (m_parts.notifier)
            m_parts.notifier->setup();
    });
    m_parts.updates->setChangeHandler([this] { rebuildMenu(); });
    run(u"updateCheck"_qs, [this] { m_parts.updates->checkInBackground(); });
    run(u"speechModel"_qs, [this] {
        if (m_parts.speech)
            m_parts.speech->installAppleModelInBackground();
    });
    run(u"diagnosticModes"_qs, [this] { m_parts.diagnostics->start(m_parts.options); });
    run(u"headingMigration"_qs, [this, store] {
        // The first time it reads every note: on a worker, once the library is shown.
        if (HeadingMigration::claim())
            migrateHeadingsAfterFirstLoad(store);
    });
    run(u"busyProvider"_qs, [this] {
        // The recorder outlives the delegate: while the delegate lives, so does the recorder.
        const QPointer<AppDelegate> weak(this);
        m_parts.sync->setBusyProvider([weak] { return weak && weak->recorderIsBusy(); });
    });
    run(u"syncStart"_qs, [this] {
        // A task of its own: it begins once the sequence has returned, and after the heading
        // migration, whose rewritten notes it then finds as they are.
        QTimer::singleShot(0, this, [this] {
            if (m_migratingHeadings)
                m_syncAfterMigration = true;
            else
                m_parts.sync->start();
        });
    });
    run(u"updateTimer"_qs, [this] {
        m_updateTimer = std::make_unique<QTimer>();
        m_updateTimer->setInterval(updateInterval);
        connect(m_updateTimer.get(), &QTimer::timeout, this, [this] { m_parts.updates->checkInBackground(); });
        m_updateTimer->start();
    });
    run(u"microphoneWatcher"_qs, [this] {
        if (m_parts.autoRecorder)
            m_parts.autoRecorder->start();
    });
    run(u"calendar"_qs, [this] {
        // The menu's next call follows the events, from the first load on.
        connect(m_parts.calendar, &CalendarStore::eventsChanged, this, &AppDelegate::rebuildMenu);
        m_parts.calendar->loadIfAuthorized();
        // The reminders of the list current now; the notifier follows every later change itself.
        if (m_parts.notifier)
            QTimer::singleShot(0, m_parts.notifier, &Notifier::reschedulePreCall);
    });
    run(u"hotKeys"_qs, [this, model] {
        const QPointer<AppDelegate> weak(this);
        HotKeys::Handlers handlers;
        handlers.record = [model] { model->toggle(); };
        handlers.mark = [weak, model] {
            if (!weak)
                return;
            if (model->markMoment())
                weak->flashMomentMarked();
            else
                weak->m_parts.quickNote->toggle();
        };
        handlers.quickNote = [weak] {
            if (weak)
                weak->m_parts.quickNote->toggle();
        };
        for (const QString &label : m_parts.hotKeys->registerAll(std::move(handlers)))
            Log::line(Log::Area::norvane,
                u"scorciatoia "_qs + label + u" NON registrata: probabilmente è già di un'altra app."_qs);
    });
    run(u"delayedRefreshes"_qs, [this, store] {
        const auto refresh = [store](bool actions) {
            // Both read every meeting's notes: on worker threads, the results handed back here.
            // A library's worth of references is made there too, from the store's shared list.
            QThreadPool::globalInstance()->start([meetings = store->meetings()] {
                QList<MeetingRef> refs;
                refs.reserve(meetings.size());
                for (const Meeting &meeting : meetings)
                    refs.append(
                        {meeting.id, meeting.title, meeting.date, meeting.folder, meeting.eventId.value_or(QString())});
                SpotlightIndex::reindexAll(refs);
            });
            if (actions)
                store->reloadInBackground();
        };
        QTimer::singleShot(1s, this, [this, store, refresh] {
            // A large library may still be on its way in: the items are made once it is there,
            // in a turn after the one that publishes it, and its actions, just made from the same
            // reading, are not read again.
            if (store->isReloadingInBackground())
                connect(
                    store,
                    &MeetingStore::meetingsReloaded,
                    this,
                    [refresh] { refresh(false); },
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            else
                refresh(true);
        });
        QTimer::singleShot(3s, this, [store] { store->updateDockBadge(); });
        QTimer::singleShot(6s, this, [store] { store->updateDockBadge(); });
    });
    run(u"dayChange"_qs, [this, store] {
        m_dayChange = std::make_unique<DayChange>(clock());
        connect(m_dayChange.get(), &DayChange::dayChanged, this, [this, store] {
            Q_EMIT store->objectWillChange();
            store->updateDockBadge();
            rebuildMenu();
        });
    });
    run(u"statusRefresh"_qs, [this, model] {
        // The menu's rows follow the recorder too: it cannot be rebuilt as it opens.
        model->observe(
            this,
            [this] { refreshMenuBar(); },
            [this] { rebuildMenu(); });
        refreshMenuBar();
    });
    run(u"windowObservers"_qs, [this] {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            connect(app, &QGuiApplication::focusWindowChanged, this, &AppDelegate::clampMainWindowToScreen);
    });
    run(u"keyWindow"_qs, [this] {
        if (QWindow *window = QGuiApplication::focusWindow())
            clampMainWindowToScreen(window);
    });
}

void AppDelegate::setupMenuBar()
{
    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::triggered, this, [this](StatusMenu::Action action, bool checked) {
        perform(action, checked);
    });
    // The login tick reads the entry when the menu shows and whenever the entry is changed.
    connect(m_statusItem.get(), &StatusItem::aboutToShow, this, &AppDelegate::rebuildMenu);
    connect(&LoginItem::shared(), &LoginItem::changed, this, &AppDelegate::rebuildMenu);
    if (m_parts.colorScheme)
        connect(m_parts.colorScheme, &ColorSchemeSource::prefersDarkChanged, this, &AppDelegate::refreshMenuBar);
    m_menuTimer = std::make_unique<QTimer>();
    m_menuTimer->setInterval(kMenuRefresh);
    connect(m_menuTimer.get(), &QTimer::timeout, this, &AppDelegate::rebuildMenu);
    m_menuTimer->start();
    refreshMenuBar();
    rebuildMenu();
}

void AppDelegate::applicationDidBecomeActive()
{
    m_parts.store->updateDockBadge();
}

void AppDelegate::applicationWillTerminate()
{
    // A notice left on the desktop after the process has gone could no longer be answered: the
    // next start offers what a recording left.
    if (m_parts.notifier)
        m_parts.notifier->withdrawAll();
    if (!m_parts.updates->installSkippedOnQuit())
        m_parts.updates->installOnQuit();
}

bool AppDelegate::recorderIsBusy() const
{
    return m_parts.model->isBusy();
}

StatusMenu::PictureState AppDelegate::pictureState() const
{
    const RecorderControls &model = *m_parts.model;
    StatusMenu::PictureState state;
    state.flashing = m_flashUntil && *m_flashUntil > clock().now();
    state.isRecording = model.isRecording();
    state.isPaused = model.isPaused();
    state.isTranscribing = model.isTranscribing();
    state.isGeneratingNotes = model.isGeneratingNotes();
    state.elapsed = model.elapsed();
    return state;
}

StatusMenu::State AppDelegate::menuState() const
{
    const RecorderControls &model = *m_parts.model;
    StatusMenu::State state;
    state.isRecording = model.isRecording();
    state.isPaused = model.isPaused();
    if (!state.isRecording)
        state.nextEvent = m_parts.calendar->nextUpcoming();
    state.autoRecordEnabled = model.autoRecordEnabled();
    state.loginEnabled = LoginItem::isEnabled();
    state.readyUpdateVersion = m_parts.updates->readyVersion();
    state.updateProblem = m_parts.updates->problem();
    state.interfaceLanguage = DateText::languageCode();
    return state;
}

void AppDelegate::refreshMenuBar()
{
    if (!m_statusItem)
        return;
    const StatusMenu::PictureState state = pictureState();
    m_statusItem->setPicture(StatusMenu::picture(state, panelInk()),
        StatusMenu::toolTip(state),
        StatusMenu::iconName(state));
}

QColor AppDelegate::panelInk() const
{
    // A desktop in dark mode has a dark panel, whatever the application's own palette says.
    if (m_parts.colorScheme && m_parts.colorScheme->prefersDark())
        return QColor(0xee, 0xee, 0xec);
    return m_parts.panelInk ? m_parts.panelInk() : QColor(Qt::white);
}

void AppDelegate::rebuildMenu()
{
    if (!m_statusItem)
        return;
    const StatusMenu::State state = menuState();
    m_menuEvent = state.nextEvent;
    m_statusItem->setRows(StatusMenu::rows(state));
}

void AppDelegate::flashMomentMarked()
{
    m_flashUntil = clock().now().addMSecs(flashDuration.count());
    refreshMenuBar();
    // Each mark schedules its own reset; the first one to run ends the bookmark for good.
    TimerSource &timers = m_parts.timers ? *m_parts.timers : TimerSource::system();
    m_flashResets.push_back(timers.after(flashReset, this, [this] {
        m_flashUntil.reset();
        refreshMenuBar();
        // Dropped on a later turn: this call runs inside the handle's own timer.
        QMetaObject::invokeMethod(
            this,
            [this] { m_flashResets.pop_front(); },
            Qt::QueuedConnection);
    }));
}

void AppDelegate::perform(StatusMenu::Action action, std::optional<bool> checked)
{
    RecorderControls &model = *m_parts.model;
    switch (action) {
    case StatusMenu::Action::none:
        break;
    case StatusMenu::Action::joinMenuCall:
        joinMenuCall();
        break;
    case StatusMenu::Action::prepareMenuNote:
        prepareMenuNote();
        break;
    case StatusMenu::Action::openWindow:
        openWindow();
        break;
    case StatusMenu::Action::toggleRecording:
        model.toggle();
        break;
    case StatusMenu::Action::markMoment:
        if (model.markMoment())
            flashMomentMarked();
        break;
    case StatusMenu::Action::togglePause:
        if (model.isRecording()) {
            if (model.isPaused())
                model.resumeRecording();
            else
                model.pauseRecording();
        }
        break;
    case StatusMenu::Action::openQuickNote:
        m_parts.quickNote->toggle();
        break;
    case StatusMenu::Action::toggleAutoRecord:
        model.setAutoRecordEnabled(!model.autoRecordEnabled());
        break;
    case StatusMenu::Action::toggleLogin:
        // The tick the user set, not a flip of the entry: a menu shown before an outside change
        // must not undo what the user sees.
        (void)LoginItem::setEnabled(checked.value_or(!LoginItem::isEnabled()));
        rebuildMenu();
        break;
    case StatusMenu::Action::installUpdateNow:
        m_parts.updates->installAndRelaunch();
        break;
    case StatusMenu::Action::checkUpdates:
        m_parts.updates->checkManually();
        break;
    case StatusMenu::Action::quit:
        if (m_parts.quit)
            m_parts.quit();
        break;
    }
}

void AppDelegate::joinMenuCall()
{
    if (m_menuEvent && m_menuEvent->meetingURL && m_parts.openUrl)
        m_parts.openUrl(*m_menuEvent->meetingURL);
}

void AppDelegate::prepareMenuNote()
{
    if (!m_menuEvent)
        return;
    const CalEvent event = *m_menuEvent;
    MeetingStore &store = *m_parts.store;
    QList<Meeting> found = store.meetings(event.id);
    if (found.isEmpty()) {
        const std::optional<QString> link
            = event.meetingURL ? std::optional(event.meetingURL->toString(QUrl::FullyEncoded)) : std::nullopt;
        found = store.meetings(event.id);
        if (found.isEmpty()) {
            const auto draft = store.newDraft(event.title, event.id, link);
            if (!draft) {
                Log::line(Log::Area::norvane, u"la nota della call non si crea: "_qs + draft.error().body);
                return;
            }
            found.append(*draft);
        }
    }
    OpenRouter::shared().setPendingMeetingID(found.first().id);
    openWindow();
}

void AppDelegate::openWindow()
{
    if (m_parts.showMainWindow)
        m_parts.showMainWindow();
    // A second pass on the next turn brings forward a window made by the first.
    QTimer::singleShot(0, this, [this] {
        if (m_parts.showMainWindow)
            m_parts.showMainWindow();
    });
}

bool AppDelegate::canBecomeMain(const QWindow *window)
{
    if (!window || !window->isTopLevel())
        return false;
    // Dialogs, tool panels, popups and tooltips keep their own place.
    return window->type() == Qt::Window;
}

void AppDelegate::clampMainWindowToScreen(QWindow *window)
{
    if (m_didClampWindow || !canBecomeMain(window))
        return;
    m_didClampWindow = true;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const std::optional<QRect> target = WindowClamp::clamped(frame, screen->availableGeometry());
    if (!target)
        return;
    const QMargins margins = window->frameMargins();
    window->setGeometry(target->marginsRemoved(margins));
}
