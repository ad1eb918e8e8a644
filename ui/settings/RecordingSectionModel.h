#pragma once

#include "Core/ai/AIManager.h"
#include "Core/recorder/RecorderModel.h"
#include "ui/settings/ExcludedAppsModel.h"
#include "ui/settings/PermissionProbes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The recording page of the settings: the two capture permissions, the transcription language,
// starting at login, automatic updates and the excluded applications. The recorder's switches
// are bound by the view straight to RecorderModel. Main thread only.
class RecordingSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RecorderModel *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    Q_PROPERTY(AIManager *manager READ manager WRITE setManager NOTIFY managerChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(QString micState READ micState NOTIFY permissionsChanged)
    Q_PROPERTY(QString screenState READ screenState NOTIFY permissionsChanged)
    Q_PROPERTY(bool screenRequested READ screenRequested NOTIFY permissionsChanged)
    Q_PROPERTY(bool showsRestartHint READ showsRestartHint NOTIFY permissionsChanged)

    Q_PROPERTY(QStringList languageLabels READ languageLabels CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex WRITE setLanguageIndex NOTIFY languageChanged)
    Q_PROPERTY(bool loginOn READ loginOn WRITE setLoginOn NOTIFY loginOnChanged)
    Q_PROPERTY(bool selfUpdating READ selfUpdating CONSTANT)
    Q_PROPERTY(
        bool autoInstallUpdates READ autoInstallUpdates WRITE setAutoInstallUpdates NOTIFY autoInstallUpdatesChanged)

    Q_PROPERTY(ExcludedAppsModel *excludedApps READ excludedApps CONSTANT)
    Q_PROPERTY(QUrl applicationsFolder READ applicationsFolder CONSTANT)

public:
    // Over the shared recorder and AI settings until others are handed in. The login state and
    // the excluded applications are read now, the login state again when the page is shown or
    // the entry is changed elsewhere; the permissions when the page is shown.
    explicit RecordingSectionModel(QObject *parent = nullptr);
    ~RecordingSectionModel() override;

    RecorderModel *recorder() const { return m_recorder; }
    void setRecorder(RecorderModel *recorder);
    AIManager *manager() const { return m_manager; }
    void setManager(AIManager *manager);
    void setProbes(PermissionProbes probes) { m_probes = std::move(probes); }

    // Coming into view, and every activation of the application while shown, reads the
    // permissions and the autostart entry again.
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    QString micState() const { return PermissionProbes::name(m_micState); }
    QString screenState() const { return PermissionProbes::name(m_screenState); }
    bool screenRequested() const { return m_screenRequested; }
    bool showsRestartHint() const;

    static QStringList languageLabels();
    int languageIndex() const;
    void setLanguageIndex(int index);

    bool loginOn() const { return m_loginOn; }
    // Writes or removes the autostart entry, then shows what the desktop now has.
    void setLoginOn(bool on);
    bool autoInstallUpdates() const;
    // The build installs its own updates (it carries the key they are signed with): only then
    // is there an automatic update to switch.
    [[nodiscard]] static bool selfUpdating();
    void setAutoInstallUpdates(bool on);

    ExcludedAppsModel *excludedApps() { return &m_excludedApps; }
    // The first of the desktop's application folders that exists, where the picker opens.
    static QUrl applicationsFolder();

    Q_INVOKABLE void refreshPermissions();
    Q_INVOKABLE void grantMicrophone();
    Q_INVOKABLE void openMicrophoneSettings();
    Q_INVOKABLE void grantScreen();
    Q_INVOKABLE void openScreenSettings();

    // Asks for an application (a desktop entry, or any file) in a modal picker and adds it;
    // cancelling changes nothing.
    Q_INVOKABLE void chooseExcludedApp();
    // Tests answer the picker themselves: the chosen path, or empty for a cancel.
    using AppPicker = std::function<QString()>;
    static void setAppPicker(AppPicker picker);
    // The file the user picked; an empty choice changes nothing.
    Q_INVOKABLE void addExcludedApp(const QUrl &file);
    Q_INVOKABLE void removeExcludedApp(const QString &id);
    void reloadExcludedApps();

Q_SIGNALS:
    void recorderChanged();
    void managerChanged();
    void shownChanged();
    void permissionsChanged();
    void languageChanged();
    void loginOnChanged();
    void autoInstallUpdatesChanged();

private:
    void connectManager();
    void refreshLoginOn();

    QPointer<RecorderModel> m_recorder;
    QPointer<AIManager> m_manager;
    QMetaObject::Connection m_languageChanged;
    PermissionProbes m_probes;
    bool m_shown = false;
    PermissionState m_micState = PermissionState::notDetermined;
    PermissionState m_screenState = PermissionState::notDetermined;
    bool m_screenRequested = false;
    bool m_loginOn = false;
    ExcludedAppsModel m_excludedApps;
};
