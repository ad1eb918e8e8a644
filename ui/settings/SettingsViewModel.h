#pragma once

#include "ui/settings/AISectionModel.h"
#include "ui/settings/AppearancePageModel.h"
#include "ui/settings/AudioSpaceModel.h"
#include "ui/settings/CalendarSectionModel.h"
#include "ui/settings/ProfilePageModel.h"
#include "ui/settings/RecordingSectionModel.h"
#include "ui/settings/SettingsSection.h"
#include "ui/settings/SharingPageModel.h"
#include "ui/settings/StorageSectionModel.h"
#include "ui/settings/SyncSectionModel.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The state of one presentation of the settings window: the section shown, the flags of the
// window's alerts and sheets, and the pages' own state. Each presentation makes a new one, so
// everything starts afresh at every opening. Sections travel as their raw values.
class SettingsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initialSection READ initialSection WRITE setInitialSection NOTIFY initialSectionChanged)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sectionChanged)
    Q_PROPERTY(QVariantList sidebarRows READ sidebarRows CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

    // The window's alerts and sheets, each shown while its flag is set.
    Q_PROPERTY(bool showRestartAlert MEMBER m_showRestartAlert NOTIFY showRestartAlertChanged)
    Q_PROPERTY(bool showResyncAlert MEMBER m_showResyncAlert NOTIFY showResyncAlertChanged)
    Q_PROPERTY(bool showMigrate MEMBER m_showMigrate NOTIFY showMigrateChanged)
    Q_PROPERTY(QVariant migratePlan MEMBER m_migratePlan NOTIFY migratePlanChanged)
    Q_PROPERTY(bool showReport MEMBER m_showReport NOTIFY showReportChanged)
    Q_PROPERTY(bool showExportPrefs MEMBER m_showExportPrefs NOTIFY showExportPrefsChanged)
    Q_PROPERTY(bool showImportDone MEMBER m_showImportDone NOTIFY showImportDoneChanged)

    // The pages' own state, each made the first time its page (or an alert) reads it, then kept
    // with the window's.
    Q_PROPERTY(ProfilePageModel *profile READ profile CONSTANT)
    Q_PROPERTY(AppearancePageModel *appearance READ appearance CONSTANT)
    Q_PROPERTY(SharingPageModel *sharing READ sharing CONSTANT)
    Q_PROPERTY(AISectionModel *ai READ ai CONSTANT)
    Q_PROPERTY(RecordingSectionModel *recording READ recording CONSTANT)
    Q_PROPERTY(CalendarSectionModel *calendar READ calendar CONSTANT)
    Q_PROPERTY(StorageSectionModel *storage READ storage CONSTANT)
    Q_PROPERTY(AudioSpaceModel *audio READ audio CONSTANT)
    Q_PROPERTY(SyncSectionModel *syncPage READ syncPage CONSTANT)

    // The storage root as recorded at the opening and after the migrate sheet, home as "~".
    Q_PROPERTY(QString storagePath READ storagePath NOTIFY storagePathChanged)
    // The move of the notes waits while the recorder records, transcribes or writes notes.
    Q_PROPERTY(bool migrationAllowed READ migrationAllowed NOTIFY migrationAllowedChanged)

public:
    explicit SettingsViewModel(QObject *parent = nullptr);
    ~SettingsViewModel() override;

    [[nodiscard]] QString initialSection() const { return m_initialSection; }
    void setInitialSection(const QString &raw);
    [[nodiscard]] QString section() const { return m_section; }
    // Unknown raw values are ignored.
    void setSection(const QString &raw);
    [[nodiscard]] QString sectionTitle() const;

    // One row per visible section in order ({ section, title, symbol }); sync only where it can run.
    [[nodiscard]] QVariantList sidebarRows() const;
    [[nodiscard]] static QList<SettingsSection> visibleSections();
    [[nodiscard]] QString versionText() const;

    [[nodiscard]] bool showRestartAlert() const { return m_showRestartAlert; }
    void setShowRestartAlert(bool show);

    [[nodiscard]] ProfilePageModel *profile();
    [[nodiscard]] AppearancePageModel *appearance();
    [[nodiscard]] SharingPageModel *sharing();
    [[nodiscard]] AISectionModel *ai();
    [[nodiscard]] RecordingSectionModel *recording();
    [[nodiscard]] CalendarSectionModel *calendar();
    [[nodiscard]] StorageSectionModel *storage();
    [[nodiscard]] AudioSpaceModel *audio();
    [[nodiscard]] SyncSectionModel *syncPage();

    [[nodiscard]] QString storagePath() const { return m_storagePath; }
    [[nodiscard]] static QString homeAsTilde(const QString &path);
    [[nodiscard]] bool migrationAllowed() const;
    // The cloud-folder card's button: asks for a plan and opens the migrate sheet with it.
    Q_INVOKABLE void offerMigration();
    // The migrate sheet closed: the storage root is recorded again.
    Q_INVOKABLE void migrateSheetClosed();
    // A text for a StyledText run, with its markup characters escaped.
    Q_INVOKABLE static QString escaped(const QString &text) { return text.toHtmlEscaped(); }
    // The resync alert's "Risincronizza".
    Q_INVOKABLE void resync();

    // Each time the view appears it shows the section it was opened at.
    Q_INVOKABLE void appeared();

    // Restarts the application through the handler the application installed; without one
    // (tests, previews) nothing happens.
    Q_INVOKABLE static void relaunch();
    static void setRelaunchHandler(std::function<void()> handler);

Q_SIGNALS:
    void initialSectionChanged();
    void sectionChanged();
    void showRestartAlertChanged();
    void showResyncAlertChanged();
    void showMigrateChanged();
    void migratePlanChanged();
    void showReportChanged();
    void showExportPrefsChanged();
    void showImportDoneChanged();
    void storagePathChanged();
    void migrationAllowedChanged();

private:
    QString m_initialSection = SettingsSections::rawValue(SettingsSection::profilo);
    QString m_section = SettingsSections::rawValue(SettingsSection::profilo);
    bool m_showRestartAlert = false;
    bool m_showResyncAlert = false;
    bool m_showMigrate = false;
    QVariant m_migratePlan;
    bool m_showReport = false;
    bool m_showExportPrefs = false;
    bool m_showImportDone = false;

    // Made on first use by the getters; the view reads them as constants.
    ProfilePageModel *m_profile = nullptr;
    AppearancePageModel *m_appearance = nullptr;
    SharingPageModel *m_sharing = nullptr;
    AISectionModel *m_ai = nullptr;
    RecordingSectionModel *m_recording = nullptr;
    CalendarSectionModel *m_calendar = nullptr;
    StorageSectionModel *m_storage = nullptr;
    AudioSpaceModel *m_audio = nullptr;
    SyncSectionModel *m_syncPage = nullptr;
    QString m_storagePath;
    // Made on the first read: the sidebar and its highlight read the rows more than once.
    mutable QVariantList m_sidebarRows;
};
