/*
 * Holds what one opening of the settings window shows and hands out the models of its pages, each
 * created when first asked for. Sections arrive as raw texts and are checked against the section
 * table before they are stored. The recorder's activity decides whether the notes may be moved:
 * its signals are forwarded as one, and offerMigration() checks again before it asks for a plan.
 * The relaunch handler is the one thing here shared by all instances.
 */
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

// A single slot for the whole process, returned by reference so that the setter and relaunch() use
// the same one.
std::function<void()> &relaunchHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

// The storage path is a copy taken now; migrateSheetClosed() is what renews it.
SettingsViewModel::SettingsViewModel(QObject *parent)
    : QObject(parent)
    , m_storagePath(homeAsTilde(Storage::recordingsDirectory()))
{
    if (RecorderModel *recorder = RecorderModel::shared()) {
        // Any of the three flags can change the answer of migrationAllowed(), so all three signals
        // lead to its one notification.
        for (auto changed : {&RecorderModel::isRecordingChanged,
                 &RecorderModel::isTranscribingChanged,
                 &RecorderModel::isGeneratingNotesChanged})
            connect(recorder, changed, this, &SettingsViewModel::migrationAllowedChanged);
    }
}

SettingsViewModel::~SettingsViewModel() = default;

// A page's model costs what its page reads (the library's audio, the calendars, the sync state):
// each is made when something first asks for it, so the window opens on its frame alone.
namespace {

// Takes the field by reference, so the first call fills it and later calls return the same object,
// as the CONSTANT properties promise.
template <typename Model> Model *made(Model *&field, SettingsViewModel *owner)
{
    if (!field)
        field = new Model(owner);
    return field;
}

} // namespace

ProfilePageModel *SettingsViewModel::profile()
{
    return made(m_profile, this);
}

AppearancePageModel *SettingsViewModel::appearance()
{
    // Tested here as well as in made(), because the connection must be set up once: without it
    // every read of the property would add another.
    if (!m_appearance) {
        connect(made(m_appearance, this), &AppearancePageModel::languageChosen, this, [this] {
            setShowRestartAlert(true);
        });
    }
    return m_appearance;
}

SharingPageModel *SettingsViewModel::sharing()
{
    return made(m_sharing, this);
}

AISectionModel *SettingsViewModel::ai()
{
    return made(m_ai, this);
}

RecordingSectionModel *SettingsViewModel::recording()
{
    return made(m_recording, this);
}

CalendarSectionModel *SettingsViewModel::calendar()
{
    return made(m_calendar, this);
}

StorageSectionModel *SettingsViewModel::storage()
{
    return made(m_storage, this);
}

AudioSpaceModel *SettingsViewModel::audio()
{
    return made(m_audio, this);
}

SyncSectionModel *SettingsViewModel::syncPage()
{
    // Calling audio() creates that model too if needed, so the sync page works on the same
    // instance that the audio property returns.
    if (!m_syncPage)
        made(m_syncPage, this)->setAudioSpace(audio());
    return m_syncPage;
}

void SettingsViewModel::setInitialSection(const QString &raw)
{
    if (!SettingsSections::fromRaw(raw) || raw == m_initialSection)
        return;
    m_initialSection = raw;
    Q_EMIT initialSectionChanged();
}

void SettingsViewModel::setSection(const QString &raw)
{
    // An unchanged value returns early, so the view is notified only of a real change of page.
    if (!SettingsSections::fromRaw(raw) || raw == m_section)
        return;
    m_section = raw;
    Q_EMIT sectionChanged();
}

QString SettingsViewModel::sectionTitle() const
{
    // setSection() stores only known raw values and the field starts at profilo's, so the fallback
    // merely gives the optional a value.
    return SettingsSections::title(SettingsSections::fromRaw(m_section).value_or(SettingsSection::profilo));
}

QList<SettingsSection> SettingsViewModel::visibleSections()
{
    QList<SettingsSection> sections;
    const bool syncRuns = SyncEngine::isAvailable();
    for (SettingsSection section : SettingsSections::allCases()) {
        // Sync is the only page that can be missing: the list has nine sections where the engine
        // is available and eight elsewhere.
        if (section != SettingsSection::sync || syncRuns)
            sections.append(section);
    }
    return sections;
}

QVariantList SettingsViewModel::sidebarRows() const
{
    // The rows are translated once, so their titles keep the language of the first read for as
    // long as this view model lives.
    if (!m_sidebarRows.isEmpty())
        return m_sidebarRows;
    QVariantList &rows = m_sidebarRows;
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
    // The first pair of parentheses fetches the stored handler, the second runs it.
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
    // With "/" as home, each separator would be replaced: "/data/notes" would read "~data~notes".
    if (!home.isEmpty() && home != u"/")
        shown.replace(home, QStringLiteral("~"));
    return shown;
}

bool SettingsViewModel::migrationAllowed() const
{
    const RecorderModel *recorder = RecorderModel::shared();
    // Without a recorder nothing can be in progress, so the move is allowed.
    return !recorder || !(recorder->isRecording() || recorder->isTranscribing() || recorder->isGeneratingNotes());
}

void SettingsViewModel::offerMigration()
{
    if (!migrationAllowed())
        return;
    const std::optional<StorageMigrator::Plan> plan = StorageMigrator::plan();
    // The plan is set and announced before the flag, so the sheet finds its plan when it opens.
    // Without a plan the variant is emptied and the flag goes to false.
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
    // Looks at the field instead of calling storage(), which would create the page's model merely
    // to refresh it.
    if (m_storage)
        m_storage->refresh();
}

// Goes through syncPage(), so the alert works even if the sync page's model has not been created
// yet.
void SettingsViewModel::resync()
{
    (void)syncPage()->engine()->resyncFromScratch();
}
