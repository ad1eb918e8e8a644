#pragma once

#include <QString>
#include <QStringView>

#include <array>

// How a user default is stored (Defaults' own types).
enum class SettingType { text, flag, data, textList, list, dictionary };

// One user default: its key, the type it is stored as, and what an absent value reads as.
struct SettingKey {
    QStringView key;
    SettingType type = SettingType::text;
    QStringView defaultText{}; // text keys
    bool defaultFlag = false; // flag keys
    bool perItem = false; // the key is a prefix, followed by a meeting's, provider's or project's id

    [[nodiscard]] QString name() const { return key.toString(); }
    [[nodiscard]] QString name(const QString &id) const { return key.toString() + id; }
};

// Every key the core keeps in the user defaults, in one table.
namespace SettingsKeys {

// AI: providers, models, notes.
inline constexpr SettingKey aiProvider{.key = u"aiProvider"}; // absent: inferred from the stored keys
inline constexpr SettingKey aiModel{.key = u"aiModel_", .perItem = true}; // + the provider's raw value
inline constexpr SettingKey noteTemplate{.key = u"noteTemplate", .defaultText = u"generale"};
inline constexpr SettingKey summaryDetail{.key = u"summaryDetail", .defaultText = u"standard"};
inline constexpr SettingKey transcriptionLanguage{.key = u"transcriptionLanguage", .defaultText = u"auto"};
// Interface language.
inline constexpr SettingKey appLanguage{.key = u"appLanguage", .defaultText = u"system"};
inline constexpr SettingKey appleLanguages{.key = u"AppleLanguages", .type = SettingType::textList};
// Storage.
inline constexpr SettingKey recordingsFolder{.key = u"recordingsFolder"};
inline constexpr SettingKey migratedFromFolder{.key = u"migratedFromFolder"};
inline constexpr SettingKey didRenameActionsHeading{.key = u"didRenameActionsHeading", .type = SettingType::flag};
// Web share.
inline constexpr SettingKey shareEndpoint{.key = u"shareEndpoint"};
inline constexpr SettingKey shareToken{.key = u"shareToken"}; // left by older versions; moved to the secrets
inline constexpr SettingKey shareTranscript{.key = u"share.transcript.", .type = SettingType::flag, .perItem = true};
inline constexpr SettingKey pendingUnpublish{.key = u"pendingUnpublish", .type = SettingType::textList};
inline constexpr SettingKey pendingUnpublishKeys{.key = u"pendingUnpublishKeys", .type = SettingType::dictionary};
// Library: projects, deletions, drafts.
inline constexpr SettingKey folders{.key = u"folders", .type = SettingType::textList};
inline constexpr SettingKey folderColors{.key = u"folderColors", .type = SettingType::dictionary};
inline constexpr SettingKey projectRenamedAt{.key = u"projectRenamedAt", .type = SettingType::dictionary};
inline constexpr SettingKey projectColoredAt{.key = u"projectColoredAt", .type = SettingType::dictionary};
inline constexpr SettingKey synthesisSyncedOnce{.key = u"synthesisSyncedOnce", .type = SettingType::flag};
inline constexpr SettingKey noteDeletedAt{.key = u"noteDeletedAt", .type = SettingType::dictionary};
inline constexpr SettingKey deletedTodos{.key = u"deletedTodos", .type = SettingType::data};
inline constexpr SettingKey ignoredInterrupted{.key = u"ignoredInterrupted", .type = SettingType::list};
// Main window: the projects whose meetings the sidebar hides; its size, place and maximised
// state ("x", "y", "width", "height", "maximized").
inline constexpr SettingKey collapsedFolders{.key = u"collapsedFolders", .type = SettingType::textList};
inline constexpr SettingKey mainWindowFrame{.key = u"mainWindowFrame", .type = SettingType::dictionary};
// Updates: a newer version is fetched and installed without asking.
inline constexpr SettingKey autoInstallUpdates{
    .key = u"autoInstallUpdates", .type = SettingType::flag, .defaultFlag = true};
// The last version a background check offered or fetched.
inline constexpr SettingKey lastPromptedVersion{.key = u"lastPromptedVersion"};
// Where the signed manifest lives and the key it is signed with (absent: the built-in ones), and
// the maker's site for a manifest without a package.
inline constexpr SettingKey updateManifestURL{.key = u"updateManifestURL"};
inline constexpr SettingKey updatePublicKey{.key = u"updatePublicKey"};
inline constexpr SettingKey updateWebsiteURL{.key = u"updateWebsiteURL"};
// The version whose news the user last saw, or was spared.
inline constexpr SettingKey lastSeenVersion{.key = u"lastSeenVersion"};

// The feedback question: the meetings that got an AI note, and whether the user answered or declined.
inline constexpr SettingKey notesGeneratedIDs{.key = u"notesGeneratedIDs", .type = SettingType::textList};
inline constexpr SettingKey howsItGoingAsked{.key = u"howsItGoingAsked", .type = SettingType::flag};

inline constexpr std::array all{aiProvider,
    aiModel,
    noteTemplate,
    summaryDetail,
    transcriptionLanguage,
    appLanguage,
    appleLanguages,
    recordingsFolder,
    migratedFromFolder,
    didRenameActionsHeading,
    shareEndpoint,
    shareToken,
    shareTranscript,
    pendingUnpublish,
    pendingUnpublishKeys,
    folders,
    folderColors,
    projectRenamedAt,
    projectColoredAt,
    synthesisSyncedOnce,
    noteDeletedAt,
    deletedTodos,
    ignoredInterrupted,
    collapsedFolders,
    mainWindowFrame,
    autoInstallUpdates,
    lastPromptedVersion,
    updateManifestURL,
    updatePublicKey,
    updateWebsiteURL,
    lastSeenVersion,
    notesGeneratedIDs,
    howsItGoingAsked};

// A text key's stored text, or its default when absent or not a text.
[[nodiscard]] QString text(const SettingKey &key);
// A flag key's stored value, or its default when absent or not a flag.
[[nodiscard]] bool flag(const SettingKey &key);

} // namespace SettingsKeys
