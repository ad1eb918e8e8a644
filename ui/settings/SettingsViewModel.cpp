#include "ui/settings/SettingsViewModel.h"

#include "Core/ai/AppVersion.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/sync/SyncEngine.h"
#include "maintenance/StorageMigrator.h"
#include "ui/settings/AppearancePageModel.h"
#include "ui/settings/ProfilePageModel.h"
#include "ui/settings/SharingPageModel.h"

#include <QDir>
#include <QVariantMap>

namespace {

std::function<void()> &relaunchHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

SettingsViewModel::SettingsViewModel(QObject *parent)
    : QObject(parent)
    , m_profile(new ProfilePageModel(this))
    , m_appearance(new AppearancePageModel(this))
    , m_sharing(new SharingPageModel(this))
    , m_ai(new AISectionModel(this))
    , m_recording(new RecordingSectionModel(this))
    , m_calendar(new CalendarSectionModel(this))
    , m_storage(new StorageSectionModel(this))
    , m_audio(new AudioSpaceModel(this))
    , m_syncPage(new SyncSectionModel(this))
    , m_storagePath(homeAsTilde(Storage::recordingsDirectory()))
{
    connect(m_appearance, &AppearancePageModel::languageChosen, this, [this] { setShowRestartAlert(true); });
    m_syncPage->setAudioSpace(m_audio);
    if (RecorderModel *recorder = RecorderModel::shared()) {
        for (auto changed : {&RecorderModel::isRecordingChanged,
                 &RecorderModel::isTranscribingChanged,
                 &RecorderModel::isGeneratingNotesChanged})
            connect(recorder, changed, this, &SettingsViewModel::migrationAllowedChanged);
    }
}

SettingsViewModel::~SettingsViewModel() = default;

void SettingsViewModel::setInitialSection(const QString &raw)
{
    if (!SettingsSections::fromRaw(raw) || raw == m_initialSection)
        return;
    m_initialSection = raw;
    Q_EMIT initialSectionChanged();
}

void SettingsViewModel::setSection(const QString &raw)
{
    if (!SettingsSections::fromRaw(raw) || raw == m_section)
        return;
    m_section = raw;
    Q_EMIT sectionChanged();
}

QString SettingsViewModel::sectionTitle() const
{
    return SettingsSections::title(SettingsSections::fromRaw(m_section).value_or(SettingsSection::profilo));
}

QList<SettingsSection> SettingsViewModel::visibleSections()
{
    QList<SettingsSection> sections;
    const bool syncRuns = SyncEngine::isAvailable();
    for (SettingsSection section : SettingsSections::allCases()) {
        if (section != SettingsSection::sync || syncRuns)
            sections.append(section);
    }
    return sections;
}

QVariantList SettingsViewModel::sidebarRows() const
{
    QVariantList rows;
    for (SettingsSection section : visibleSections()) {
        rows.append(QVariantMap{
            {u"section"_qs, SettingsSections::rawValue(section)},
            {u"title"_qs, SettingsSections::title(section)},
            {u"symbol"_qs, SettingsSections::symbol(section)},
        });
    }
    return rows;
}

QString SettingsViewModel::versionText() const
{
    return u"Norvane "_qs + AppVersion::current();
}

void SettingsViewModel::setShowRestartAlert(bool show)
{
    if (m_showRestartAlert == show)
        return;
    m_showRestartAlert = show;
    Q_EMIT showRestartAlertChanged();
}

void SettingsViewModel::appeared()
{
    setSection(m_initialSection);
}

void SettingsViewModel::relaunch()
{
    if (relaunchHandler())
        relaunchHandler()();
}

void SettingsViewModel::setRelaunchHandler(std::function<void()> handler)
{
    relaunchHandler() = std::move(handler);
}

QString SettingsViewModel::homeAsTilde(const QString &path)
{
    QString shown = path;
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != u"/")
        shown.replace(home, QStringLiteral("~"));
    return shown;
}

bool SettingsViewModel::migrationAllowed() const
{
    const RecorderModel *recorder = RecorderModel::shared();
    return !recorder || !(recorder->isRecording() || recorder->isTranscribing() || recorder->isGeneratingNotes());
}

void SettingsViewModel::offerMigration()
{
    if (!migrationAllowed())
        return;
    const std::optional<StorageMigrator::Plan> plan = StorageMigrator::plan();
    m_migratePlan = plan ? QVariant::fromValue(*plan) : QVariant();
    Q_EMIT migratePlanChanged();
    if (m_showMigrate != plan.has_value()) {
        m_showMigrate = plan.has_value();
        Q_EMIT showMigrateChanged();
    }
}

void SettingsViewModel::migrateSheetClosed()
{
    const QString path = homeAsTilde(Storage::recordingsDirectory());
    if (path != m_storagePath) {
        m_storagePath = path;
        Q_EMIT storagePathChanged();
    }
    m_storage->refresh();
}

void SettingsViewModel::resync()
{
    (void)m_syncPage->engine()->resyncFromScratch();
}
