#include "ui/settings/SettingsViewModel.h"

#include "Core/ai/AppVersion.h"
#include "Core/sync/SyncEngine.h"
#include "ui/settings/AppearancePageModel.h"
#include "ui/settings/ProfilePageModel.h"
#include "ui/settings/SharingPageModel.h"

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
{
    connect(m_appearance, &AppearancePageModel::languageChosen, this, [this] { setShowRestartAlert(true); });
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
