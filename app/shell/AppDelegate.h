#pragma once

#include "Core/audio/speech/TimerSource.h"
#include "Core/store/CalEvent.h"
#include "app/shell/LaunchOptions.h"
#include "app/shell/StatusMenu.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class CalendarStore;
class Clock;
class ColorSchemeSource;
class DayChange;
class DiagnosticModes;
class HotKeys;
class MeetingStore;
class MicAutoRecorder;
class Notifier;
class QUrl;
class QWindow;
class QuickNote;
class RecorderControls;
class StatusItem;
class SyncStart;
class TranscriptionEngineChoice;
class UpdateChecks;

// The application's delegate: it runs the start-up sequence once, keeps the status item and its
// menu, brings the main window forward, answers the lifecycle, and pulls the first main window
// into its screen. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // What the delegate works with; none is owned, all outlive it.
    struct Parts {
        RecorderControls *model = nullptr; // the recorder's entry points
        MeetingStore *store = nullptr;
        CalendarStore *calendar = nullptr;
        Notifier *notifier = nullptr; // none: no notices
        UpdateChecks *updates = nullptr;
        SyncStart *sync = nullptr;
        HotKeys *hotKeys = nullptr;
        DiagnosticModes *diagnostics = nullptr;
        QuickNote *quickNote = nullptr;
        MicAutoRecorder *autoRecorder = nullptr; // none: no automatic recording
        TranscriptionEngineChoice *speech = nullptr; // none: no speech model to install
        const Clock *clock = nullptr; // null: the shared clock
        TimerSource *timers = nullptr; // null: Qt's timers
        LaunchOptions options;
        // Shows and raises the main window, making a new one when it is gone.
        std::function<void()> showMainWindow;
        // Hands an address to the desktop (the browser, the call's application).
        std::function<void(const QUrl &)> openUrl;
        std::function<void()> quit;
        // The ink of the status pictures: the colour the panel draws its symbols in, unless
        // the desktop prefers dark (then its panel is dark).
        std::function<QColor()> panelInk;
        ColorSchemeSource *colorScheme = nullptr; // none: panelInk alone
    };

    static constexpr std::chrono::seconds updateInterval{7200};
    static constexpr std::chrono::milliseconds flashDuration{900};
    // The reset that ends the feedback for good, a little after the bookmark stops showing.
    static constexpr std::chrono::milliseconds flashReset{1000};

    explicit AppDelegate(Parts parts, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence, once; later calls do nothing.
    void applicationDidFinishLaunching();
    // Tests: each step's name, just before it runs.
    void setStepObserver(std::function<void(const QString &step)> observer) { m_stepObserver = std::move(observer); }
    [[nodiscard]] static QStringList startupSteps();

    void applicationDidBecomeActive();
    void applicationWillTerminate();
    // The application stays in the status bar with no window.
    [[nodiscard]] static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // The one way to bring the main window forward.
    void openWindow();
    // The status item's menu action; `checked`, for a toggle, the state its tick asks for.
    void perform(StatusMenu::Action action, std::optional<bool> checked = std::nullopt);
    // A moment was marked: the bookmark shows for a short while.
    void flashMomentMarked();

    void refreshMenuBar();
    void rebuildMenu();
    [[nodiscard]] StatusMenu::State menuState() const;
    [[nodiscard]] StatusMenu::PictureState pictureState() const;
    [[nodiscard]] StatusItem *statusItem() const { return m_statusItem.get(); }
    [[nodiscard]] std::optional<CalEvent> menuEvent() const { return m_menuEvent; }
    [[nodiscard]] bool didClampWindow() const { return m_didClampWindow; }
    [[nodiscard]] QTimer *updateTimer() const { return m_updateTimer.get(); }
    // Whether the recorder is busy as the sync engine asks it.
    [[nodiscard]] bool recorderIsBusy() const;

    // The first main window that becomes active is pulled into its screen, once per process.
    void clampMainWindowToScreen(QWindow *window);
    // A window that can be the main window: a plain top-level window, not a dialog, panel or popup.
    [[nodiscard]] static bool canBecomeMain(const QWindow *window);

private:
    void setupMenuBar();
    void prepareMenuNote();
    void joinMenuCall();
    void run(const QString &step, const std::function<void()> &body);
    // The heading migration's notes, read and rewritten on a worker once the library is shown.
    void migrateHeadingsAfterFirstLoad(MeetingStore *store);
    [[nodiscard]] const Clock &clock() const;
    [[nodiscard]] QColor panelInk() const;

    Parts m_parts;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<QTimer> m_updateTimer;
    std::unique_ptr<DayChange> m_dayChange;
    std::unique_ptr<QTimer> m_menuTimer; // the next call moves on as time passes
    std::optional<CalEvent> m_menuEvent;
    std::optional<QDateTime> m_flashUntil;
    std::list<std::unique_ptr<TimerSource::Pending>> m_flashResets; // one per mark, oldest first
    bool m_didClampWindow = false;
    bool m_launched = false;
    bool m_migratingHeadings = false;
    bool m_syncAfterMigration = false; // the sync engine's start waits for the migration
    std::function<void(const QString &)> m_stepObserver;
};
