/*
 * Backs the recording page of the settings. Values owned elsewhere (the language, the update
 * switch, the excluded applications) are written to their owner and read back from it, while
 * permissions and the login state are cached here and announced when a fresh reading differs.
 * Those readings are taken when the page comes into view and when the application becomes active
 * with the page shown. A process-wide picker slot can stand in for the file dialog.
 */
#include "ui/settings/RecordingSectionModel.h"

#include "maintenance/UpdateChecker.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/TranscriptionLanguage.h"
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/recorder/AppExclusions.h"
#include "Core/recorder/RecorderModel.h"
#include "platform/autostart/LoginItem.h"
#include "ui/settings/DesktopAppEntry.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>

namespace {

RecordingSectionModel::AppPicker &appPicker()
{
    static RecordingSectionModel::AppPicker picker;
    return picker;
}

QString pickApp()
{
    QFileDialog dialog(nullptr, RecordingSectionModel::tr("Scegli un'app da ignorare per la registrazione automatica"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(
        {RecordingSectionModel::tr("Applicazioni (*.desktop)"), RecordingSectionModel::tr("Tutti i file (*)")});
    dialog.setLabelText(QFileDialog::Accept, RecordingSectionModel::tr("Aggiungi"));
    dialog.setDirectory(RecordingSectionModel::applicationsFolder().toLocalFile());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

RecordingSectionModel::RecordingSectionModel(QObject *parent)
    : QObject(parent)
    , m_recorder(RecorderModel::shared())
    , m_manager(&AIManager::shared())
    , m_loginOn(LoginItem::isEnabled())
{
    // The constructor sets m_manager directly, without setManager, so the language signal has to
    // be connected here.
    connectManager();
    reloadExcludedApps();
    // Defaults announces changes of any key, so the name is compared before the signal is passed
    // on. This also covers setAutoInstallUpdates, which emits nothing itself.
    const QString updatesKey = SettingsKeys::autoInstallUpdates.name();
    connect(&Defaults::shared(), &Defaults::changed, this, [this, updatesKey](const QString &key) {
        if (key == updatesKey)
            Q_EMIT autoInstallUpdatesChanged();
    });
    // The status menu changes the same entry.
    connect(&LoginItem::shared(), &LoginItem::changed, this, [this] { refreshLoginOn(); });
    // The cast gives null when the process runs on a plain QCoreApplication; activation then
    // triggers no refresh.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Permissions and the autostart entry can change in another program while this one is
            // inactive, so they are read again on return, but only for a visible page.
            if (m_shown && state == Qt::ApplicationActive) {
                refreshPermissions();
                refreshLoginOn();
            }
        });
    }
}

RecordingSectionModel::~RecordingSectionModel() = default;

void RecordingSectionModel::setRecorder(RecorderModel *recorder)
{
    if (recorder == m_recorder)
        return;
    m_recorder = recorder;
    Q_EMIT recorderChanged();
}

void RecordingSectionModel::setManager(AIManager *manager)
{
    if (manager == m_manager)
        return;
    m_manager = manager;
    connectManager();
    Q_EMIT managerChanged();
    // Another manager may hold another language, so the index is announced as well, although no
    // language was edited.
    Q_EMIT languageChanged();
}

void RecordingSectionModel::connectManager()
{
    // Without this the previous manager would go on triggering languageChanged. Disconnecting an
    // empty or already released connection does nothing, so the first call and a null manager need
    // no special case.
    disconnect(m_languageChanged);
    if (m_manager)
        m_languageChanged = connect(m_manager,
            &AIManager::transcriptionLanguageChanged,
            this,
            &RecordingSectionModel::languageChanged);
}

void RecordingSectionModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    if (m_shown) {
        refreshPermissions();
        refreshLoginOn();
    }
}

// The hint needs both a request made through grantScreen and a screen state other than granted.
// The request flag is not cleared, so the hint goes away once a refresh reads granted.
bool RecordingSectionModel::showsRestartHint() const
{
    return m_screenState != PermissionState::granted && m_screenRequested;
}

// Labels follow the order of allCases, the same order languageIndex and setLanguageIndex count in,
// so a row number means the same language in all three.
QStringList RecordingSectionModel::languageLabels()
{
    QStringList labels;
    for (TranscriptionLanguage language : TranscriptionLanguages::allCases())
        labels.append(TranscriptionLanguages::label(language));
    return labels;
}

int RecordingSectionModel::languageIndex() const
{
    // Gives -1, no selection, without a manager; the QPointer also turns null when the manager is
    // destroyed.
    return m_manager ? int(TranscriptionLanguages::allCases().indexOf(m_manager->transcriptionLanguage())) : -1;
}

void RecordingSectionModel::setLanguageIndex(int index)
{
    const QList<TranscriptionLanguage> all = TranscriptionLanguages::allCases();
    // A view without a selection can hand in -1; that and any index past the last language are
    // ignored.
    if (!m_manager || index < 0 || index >= all.size())
        return;
    m_manager->setTranscriptionLanguage(all.at(index));
}

void RecordingSectionModel::setLoginOn(bool on)
{
    // A failure is logged there and shows as the state read back.
    (void)LoginItem::setEnabled(on);
    m_loginOn = LoginItem::isEnabled();
    // Announced also when unchanged: a switch the user moved returns to the actual state.
    Q_EMIT loginOnChanged();
}

// Unlike setLoginOn this stays silent when nothing changed, since no switch was moved that would
// have to be set back.
void RecordingSectionModel::refreshLoginOn()
{
    const bool on = LoginItem::isEnabled();
    if (on == m_loginOn)
        return;
    m_loginOn = on;
    Q_EMIT loginOnChanged();
}

bool RecordingSectionModel::selfUpdating()
{
    return !UpdateChecker::publicKey().isEmpty();
}

bool RecordingSectionModel::autoInstallUpdates() const
{
    return SettingsKeys::flag(SettingsKeys::autoInstallUpdates);
}

void RecordingSectionModel::setAutoInstallUpdates(bool on)
{
    (void)Defaults::shared().set(SettingsKeys::autoInstallUpdates.name(), on);
}

QUrl RecordingSectionModel::applicationsFolder()
{
    // The system's folders hold most entries; the user's own comes last.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // standardLocations puts the writable folder first, so it is taken out and appended again.
    // With ~/.local/share/applications, /usr/local/share/applications and /usr/share/applications,
    // the two under /usr are tried first, and the home folder is the answer when none exists.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    folders.removeAll(own);
    folders.append(own);
    for (const QString &folder : folders)
        if (QDir(folder).exists())
            return QUrl::fromLocalFile(folder);
    return QUrl::fromLocalFile(QDir::homePath());
}

void RecordingSectionModel::refreshPermissions()
{
    // A probe may be an empty function, and calling one would throw; it counts as notDetermined
    // instead.
    const PermissionState mic = m_probes.microphone ? m_probes.microphone() : PermissionState::notDetermined;
    // Granted, not there at all (no sound server), else not determined: the screen check
    // answers yes or no.
    const PermissionState asked = m_probes.screenCapture ? m_probes.screenCapture() : PermissionState::notDetermined;
    // A denied answer is turned into notDetermined here, so screenState never reads "denied".
    const PermissionState screen = asked == PermissionState::granted || asked == PermissionState::unavailable
        ? asked
        : PermissionState::notDetermined;
    // Both states share one signal, which goes out once even when both changed and not at all when
    // neither did.
    if (mic == m_micState && screen == m_screenState)
        return;
    m_micState = mic;
    m_screenState = screen;
    Q_EMIT permissionsChanged();
}

void RecordingSectionModel::grantMicrophone()
{
    // The desktop asks nothing before a program records: the answer is the state read again.
    refreshPermissions();
}

void RecordingSectionModel::openMicrophoneSettings()
{
    if (m_probes.openSystemSettings)
        m_probes.openSystemSettings(QStringLiteral("Privacy_Microphone"));
}

void RecordingSectionModel::grantScreen()
{
    // The flag has its own signal because refreshPermissions stays silent when the states are
    // unchanged, and screenRequested and showsRestartHint would then keep their old values in the
    // view. Later calls only read the states again.
    if (!m_screenRequested) {
        m_screenRequested = true;
        Q_EMIT permissionsChanged();
    }
    refreshPermissions();
}

void RecordingSectionModel::openScreenSettings()
{
    if (m_probes.openSystemSettings)
        m_probes.openSystemSettings(QStringLiteral("Privacy_ScreenCapture"));
}

void RecordingSectionModel::setAppPicker(AppPicker picker)
{
    appPicker() = std::move(picker);
}

void RecordingSectionModel::chooseExcludedApp()
{
    // The path is turned into a file URL so that a picked file passes through the same checks as
    // one handed straight to addExcludedApp.
    const QString path = appPicker() ? appPicker()() : pickApp();
    if (!path.isEmpty())
        addExcludedApp(QUrl::fromLocalFile(path));
}

void RecordingSectionModel::addExcludedApp(const QUrl &file)
{
    // Only local files can be read as an entry; a web address or an empty URL is dropped without a
    // message.
    if (!file.isValid() || !file.isLocalFile() || file.toLocalFile().isEmpty())
        return;
    const DesktopAppEntry entry = DesktopAppEntry::read(file.toLocalFile());
    if (entry.id.isEmpty())
        return;
    AppExclusions::add(Defaults::shared(), entry.id, entry.name);
    reloadExcludedApps();
}

void RecordingSectionModel::removeExcludedApp(const QString &id)
{
    AppExclusions::remove(Defaults::shared(), id);
    reloadExcludedApps();
}

// The list is rebuilt from the stored entries after each addition or removal, so the rows show
// what was stored and not what was asked for.
void RecordingSectionModel::reloadExcludedApps()
{
    m_excludedApps.setEntries(AppExclusions::entries(Defaults::shared()));
}
