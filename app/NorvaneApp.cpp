#include "app/NorvaneApp.h"

#include "Core/ai/AIManager.h"
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/Notifier.h"
#include "Core/store/MeetingStore.h"
#include "app/AppCommands.h"
#include "app/CompositionRoot.h"
#include "app/PageProbe.h"
#include "app/ProblemReportSources.h"
#include "app/SettingsOpener.h"
#include "app/StartupProbe.h"
#include "app/SyncWiring.h"
#include "app/WindowForward.h"
#include "app/diagnostics/CommandLineModes.h"
#include "app/diagnostics/QuickPanelProbeApp.h"
#include "app/quicknote/QuickNotePanel.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DesktopEntry.h"
#include "app/shell/DiagnosticModes.h"
#include "app/shell/LaunchOptions.h"
#include "app/shell/QuickNote.h"
#include "app/shell/Relaunch.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/SyncStart.h"
#include "app/shell/UpdateChecks.h"
#include "app/shell/UpdateChecksUpdater.h"
#include "app/shell/WindowPlace.h"
#include "maintenance/ReportProblemModel.h"
#include "maintenance/StorageMigrator.h"
#include "maintenance/Updater.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/hotkeys/XcbHotKeys.h"
#include "platform/portal/ColorSchemePortal.h"
#include "platform/session/QuitSignals.h"
#include "ui/actions/ActionsViewModel.h"
#include "ui/home/HomeViewModel.h"
#include "ui/settings/InfoSectionModel.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/theme/IconTable.h"
#include "ui/theme/ThemeManager.h"
#include "ui/window/ContentViewModel.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>

namespace {

// The request a launch carries: the first argument that is an address of the application's
// scheme, else none (a plain launch).
QString launchRequest(const LaunchOptions &options)
{
    for (const QString &argument : options.positional()) {
        if (argument.startsWith(u"norvane:", Qt::CaseInsensitive))
            return argument;
    }
    return {};
}

} // namespace

NorvaneApp::NorvaneApp(int &argc, char **argv, const QString &version)
    : QApplication(argc, argv)
{
    StartupProbe::mark(u"application"_qs);
    setApplicationName(u"Norvane"_qs);
    setApplicationVersion(version);
    setDesktopFileName(u"norvane"_qs);
    setWindowIcon(QIcon(u":/norvane/norvane.svg"_qs));
    // The application lives on in the status bar when its last window closes.
    setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

NorvaneApp::~NorvaneApp()
{
    // Windows and the delegate go before the models they show.
    m_pageProbe.reset();
    m_probe.reset();
    m_delegate.reset();
    m_engine.reset();
    m_root.reset();
}

int NorvaneApp::run()
{
    // Options come from this process's arguments only: a stored default never acts as one.
    const LaunchOptions options(arguments());
    const QString request = launchRequest(options);

    m_instance = std::make_unique<SingleInstance>(QDBusConnection::sessionBus());
    switch (m_instance->claim(request)) {
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::failed:
        return 1;
    case SingleInstance::Role::first:
        break;
    }
    // A "-key value" pair on the command line reads as that default for this run, unstored:
    // "-openNote ID" opens that meeting.
    Defaults::shared().setArguments(arguments());

    // A move of the notes folder that a kill interrupted is undone or finished before the library is read.
    (void)StorageMigrator::recoverInterrupted();

    // Standard output belongs to the diagnostic modes' reports: the launch's own lines go to the log.
    const QByteArray text
        = (u"Norvane "_qs + applicationVersion() + u"\nstorage root: "_qs + Storage::recordingsDirectory() + u'\n')
              .toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);

    // The sources are Italian; English comes from the translation when the interface is English.
    // An Italian interface loads the Italian file, which holds the singulars of the counted texts.
    // The dates are decided by the same language, here, once: a language chosen later speaks at
    // the next start, texts and dates alike.
    StartupProbe::mark(u"translations"_qs);
    const QString language = DateText::languageCode();
    m_translation = std::make_unique<QTranslator>();
    if (m_translation->load(u":/i18n/norvane_"_qs + language + u".qm"_qs))
        installTranslator(m_translation.get());

    // Qt's own dialogs (print, files) speak the interface language too.
    m_qtTexts = std::make_unique<QTranslator>();
    if (m_qtTexts->load(u"qt_"_qs + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(m_qtTexts.get());

    IconTable::installThemeFallback();
    QQuickStyle::setStyle(u"Basic"_qs);
    m_portal = std::make_unique<ColorSchemePortal>(QDBusConnection::sessionBus());
    ThemeManager::shared().setColorSchemeSource(m_portal.get());
    (void)AIManager::shared();

    // The shared models exist before any view asks for them.
    StartupProbe::mark(u"compositionRoot"_qs);
    m_root = std::make_unique<CompositionRoot>([this] { showMainWindow(); });
    // The library is read on a worker thread while the window is made; the views fill in when
    // it is published. Its reading fans out over the shared pool, which leaves a core to this
    // thread and the QML engine's loader.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    MeetingStore::shared().reloadInBackground(true);
    // The actions page's first rows and the home page's actions of the day are worked out
    // ahead, on a worker, from the first list on.
    ActionsViewModel::prepareOpening(MeetingStore::shared());
    HomeViewModel::prepareToday(MeetingStore::shared());
    // The question across meetings hears of the calendar and the profile, as the page's does.
    ContentViewModel::setQuestionSources([this] { return m_root->calendar().events(); }, &m_root->profile());

    StartupProbe::mark(u"updater"_qs);
    Updater::Environment updaterEnv = Updater::defaultEnvironment();
    // An unpacked package points the user's desktop entry at itself.
    if (!updaterEnv.installation.isEmpty())
        (void)DesktopEntry::pointAt(updaterEnv.installation);
    updaterEnv.notify = [this](const QString &title, const QString &body) { m_root->notifier().notify(title, body); };
    updaterEnv.reveal
        = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); };
    m_updater = std::make_unique<Updater>(std::move(updaterEnv));
    Updater::setShared(m_updater.get());
    m_updates = std::make_unique<UpdateChecksUpdater>(*m_updater);
    // The settings' update row says what the updater could not install.
    connect(m_updater.get(), &Updater::problemChanged, this, [this] {
        InfoSectionModel::setUpdateProblem(m_updater->problem());
    });
    m_sync = std::make_unique<EngineSyncStart>();
    m_hotKeys = std::make_unique<XcbHotKeys>();

    AppCommands::shared().setHandlers({
        [this] { m_root->recorder().toggle(); },
        [this] { m_updates->checkManually(); },
        [this] { showSettingsWindow(); },
        [](const QUrl &url) { QDesktopServices::openUrl(url); },
        [this] { requestQuit(); },
    });
    SettingsViewModel::setRelaunchHandler([this] { relaunch(); });
    InfoSectionModel::setUpdateCheckHandler([this] { m_updates->checkManually(); });
    ReportProblemModel::setSources(problemReportSources(&m_root->notificationCenter()));

    StartupProbe::mark(u"engine"_qs);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Qt 6.4 does not yet look for modules under the resource prefix of its own tools.
    m_engine->addImportPath(u"qrc:/qt/qml"_qs);
    auto panel = std::make_unique<QuickNotePanel>(*m_engine);
    m_panelProbe = std::make_unique<QuickPanelProbeApp>(*panel);
    m_quickNote = std::move(panel);
    m_diagnostics = std::make_unique<CommandLineModes>(CommandLineModes::Services{
        .events = [this] { return m_root->calendar().events(); },
        .transcription = &m_root->transcription(),
        .whisperAvailable = m_root->recorder().whisperAvailable(),
        .profile = &m_root->profile(),
        .panel = m_panelProbe.get(),
    });
    StartupProbe::mark(u"mainWindow"_qs);
    if (!loadMainWindow())
        return 1;
    StartupProbe::mark(u"delegate"_qs);
    // The start-up benchmark reads what this reports.
    if (auto *quick = qobject_cast<QQuickWindow *>(m_mainWindow.data()); quick && StartupProbe::asked())
        m_probe = std::make_unique<StartupProbe>(*quick, MeetingStore::shared());
    if (auto *quick = qobject_cast<QQuickWindow *>(m_mainWindow.data()); quick && PageProbe::asked())
        m_pageProbe = std::make_unique<PageProbe>(*quick, MeetingStore::shared());

    AppDelegate::Parts parts;
    parts.model = &m_root->recorder();
    parts.store = &MeetingStore::shared();
    parts.calendar = &m_root->calendar();
    parts.notifier = &m_root->notifier();
    parts.updates = m_updates.get();
    parts.sync = m_sync.get();
    parts.hotKeys = m_hotKeys.get();
    parts.diagnostics = m_diagnostics.get();
    parts.quickNote = m_quickNote.get();
    parts.autoRecorder = &m_root->autoRecorder();
    parts.speech = &m_root->transcription();
    parts.options = options;
    parts.showMainWindow = [this] { showMainWindow(); };
    parts.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    parts.quit = [this] { requestQuit(); };
    // The panel draws its symbols in the desktop theme's text colour.
    parts.panelInk = [] { return QGuiApplication::palette().color(QPalette::WindowText); };
    parts.colorScheme = m_portal.get();
    m_delegate = std::make_unique<AppDelegate>(std::move(parts));

    connect(m_instance.get(), &SingleInstance::openRequested, m_delegate.get(), &AppDelegate::openWindow);
    connect(this, &QCoreApplication::aboutToQuit, m_delegate.get(), &AppDelegate::applicationWillTerminate);
    // A logout's SIGTERM and a lost terminal's SIGHUP take the same way out as Quit.
    QuitSignals::install([this] { requestQuit(); });
    // Launching has finished once the event loop runs.
    if (StartupProbe::asked()) {
        m_delegate->setStepObserver([](const QString &step) { StartupProbe::mark(step); });
        StartupProbe::mark(u"event loop"_qs);
    }
    QTimer::singleShot(0, m_delegate.get(), &AppDelegate::applicationDidFinishLaunching);
    if (StartupProbe::asked())
        QTimer::singleShot(0, m_delegate.get(), [] { StartupProbe::mark(u"launched"_qs); });
    const int status = exec();
    // What the store still has to write (a title typed just before quitting) reaches the disk.
    MeetingStore::shared().waitForWrites();
    return status;
}

QWindow *NorvaneApp::loadWindow(const QString &file)
{
    const qsizetype before = m_engine->rootObjects().size();
    m_engine->load(QUrl(u"qrc:/qt/qml/Norvane/App/"_qs + file));
    const QList<QObject *> roots = m_engine->rootObjects();
    if (roots.size() <= before) {
        std::fprintf(stderr, "Norvane: %s did not load\n", qPrintable(file));
        return nullptr;
    }
    return qobject_cast<QWindow *>(roots.last());
}

void NorvaneApp::relaunch()
{
    const std::optional<QString> folder = Relaunch::runtimeFolder();
    if (!folder || !Relaunch::start(*folder, applicationPid(), applicationFilePath()))
        return;
    // The normal quit, so that open pages and the draft cache keep what was typed; only the
    // staged update stays for a quit of the user's own.
    m_updates->skipInstallOnQuit();
    QTimer::singleShot(200, this, [this] { requestQuit(); });
}

void NorvaneApp::requestQuit()
{
    // A session gives a quitting application well over this before it ends it for good.
    constexpr std::chrono::seconds grace{20};
    if (m_quitRequested)
        return;
    m_quitRequested = true;
    RecorderModel &recorder = m_root->recorder();
    if (!recorder.quitWouldInterrupt()) {
        QCoreApplication::quit();
        return;
    }
    Log::line(Log::Area::norvane, u"uscita durante una registrazione: prima la salvo"_qs);
    recorder.finishForQuit(grace).then([] { QCoreApplication::quit(); });
}

QWindow *NorvaneApp::mainWindow() const
{
    return m_mainWindow;
}

bool NorvaneApp::loadMainWindow()
{
    // Loaded hidden, so that it first shows with the size, place and state it had last time.
    m_engine->setInitialProperties({{u"visible"_qs, false}});
    m_mainWindow = loadWindow(u"Main.qml"_qs);
    m_engine->setInitialProperties({});
    if (!m_mainWindow)
        return false;
    m_windowPlace = std::make_unique<WindowPlace>(*m_mainWindow, Defaults::shared());
    (void)m_windowPlace->restore();
    m_mainWindow->setVisible(true);
    return true;
}

void NorvaneApp::showMainWindow()
{
    if (!m_mainWindow && m_engine)
        (void)loadMainWindow();
    if (m_mainWindow)
        WindowForward::bring(*m_mainWindow);
}

void NorvaneApp::showSettingsWindow()
{
    if (!m_settings) {
        m_settings = std::make_unique<SettingsOpener>(SettingsOpener::Parts{
            .load = [this] { return m_engine ? loadWindow(u"SettingsWindow.qml"_qs) : nullptr; },
            .mainWindow = [this] { return m_mainWindow.data(); },
            .showMainWindow = [this] { showMainWindow(); },
        });
    }
    m_settings->open();
}
