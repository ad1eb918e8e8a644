#pragma once

#include <QApplication>
#include <QPointer>

#include <chrono>
#include <memory>

class AppDelegate;
class ColorSchemePortal;
class CompositionRoot;
class DiagnosticModes;
class HotKeys;
class QQmlApplicationEngine;
class QTranslator;
class QWindow;
class QuickNote;
class PageProbe;
class QuickPanelProbe;
class SettingsOpener;
class SingleInstance;
class StartupProbe;
class SyncStart;
class UpdateChecks;
class Updater;
class WindowPlace;

// The application: one per process. It makes the shared state (the recording controller, the
// theme, the AI settings) before any window loads, owns the main and settings windows and the
// menu commands, and hands the start-up sequence to its delegate once the event loop runs.
class NorvaneApp : public QApplication
{
    Q_OBJECT

public:
    // `version` is the executable's own: the one "--version" answers.
    NorvaneApp(int &argc, char **argv, const QString &version);
    ~NorvaneApp() override;

    // The whole life of the process; its exit status.
    int run();

    // Shows and raises the main window, loading a new one when the last was destroyed.
    void showMainWindow();
    // The settings command: the one settings window, or the main window's open settings sheet.
    void showSettingsWindow();
    // Starts the relaunch script and quits shortly after; when it cannot start, nothing happens.
    void relaunch();
    // A quit the user or the session asked for (Esci, Ctrl+Q, SIGTERM, a restart): a recording
    // under way is ended and saved first, within the time a desktop gives a quitting application.
    void requestQuit();
    [[nodiscard]] QWindow *mainWindow() const;

private:
    [[nodiscard]] QWindow *loadWindow(const QString &file);
    [[nodiscard]] bool loadMainWindow();

    std::unique_ptr<QTranslator> m_translation;
    std::unique_ptr<QTranslator> m_qtTexts; // Qt's own dialogs in the interface language
    std::unique_ptr<ColorSchemePortal> m_portal;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<CompositionRoot> m_root;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<UpdateChecks> m_updates;
    std::unique_ptr<SyncStart> m_sync;
    std::unique_ptr<HotKeys> m_hotKeys;
    std::unique_ptr<DiagnosticModes> m_diagnostics;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<QuickNote> m_quickNote; // its window belongs to the engine: goes first
    std::unique_ptr<QuickPanelProbe> m_panelProbe; // looks at the panel: goes before it
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<StartupProbe> m_probe; // the start-up benchmark's, when asked for
    std::unique_ptr<PageProbe> m_pageProbe; // the real-window benchmark's, when asked for
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<WindowPlace> m_windowPlace; // of m_mainWindow
    std::unique_ptr<SettingsOpener> m_settings;
    bool m_quitRequested = false;
};
