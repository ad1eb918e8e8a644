#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Defaults;

// The few settings that follow the user from computer to computer: the profile, the theme and
// four preferences, read from the user defaults as their owners store them and never
// interpreted here. Each travels as compact JSON with sorted keys; absent values are left out.
namespace SyncSettings {

struct Profile {
    QString name; // "userName"
    QString role; // "userRole"
    QString company; // "userCompany"
    QString bio; // "userCompanyDescription"
    QStringList aliases; // "userAliases"
    std::optional<QStringList> avoid; // "userAvoidWords"

    friend bool operator==(const Profile &, const Profile &) = default;
};

struct ThemePrefs {
    std::optional<QString> presetID; // "themePresetID"
    std::optional<QString> appearance; // "appearance"
    std::optional<qint64> textSize; // "textSize"

    friend bool operator==(const ThemePrefs &, const ThemePrefs &) = default;
};

struct Prefs {
    std::optional<QString> noteTemplate; // "noteTemplate"
    std::optional<QString> summaryDetail; // "summaryDetail"
    std::optional<QString> transcriptionLanguage; // "transcriptionLanguage"
    std::optional<QString> aiProvider; // "aiProvider"

    friend bool operator==(const Prefs &, const Prefs &) = default;
};

// Separates the three parts of a snapshot text.
inline constexpr QChar separator = QChar(0x0002);

[[nodiscard]] Profile readProfile(const Defaults &defaults);
[[nodiscard]] Profile readProfile();
[[nodiscard]] ThemePrefs readTheme(const Defaults &defaults);
[[nodiscard]] ThemePrefs readTheme();
[[nodiscard]] Prefs readPrefs(const Defaults &defaults);
[[nodiscard]] Prefs readPrefs();

[[nodiscard]] QString encode(const Profile &profile);
[[nodiscard]] QString encode(const ThemePrefs &theme);
[[nodiscard]] QString encode(const Prefs &prefs);

// None for an absent or empty text and for one that does not parse. A profile needs all five
// required keys; theme and preferences may lack any. A key of the wrong type spoils the text.
template <typename T> [[nodiscard]] std::optional<T> decode(const std::optional<QString> &text);
template <> std::optional<Profile> decode<Profile>(const std::optional<QString> &text);
template <> std::optional<ThemePrefs> decode<ThemePrefs>(const std::optional<QString> &text);
template <> std::optional<Prefs> decode<Prefs>(const std::optional<QString> &text);

// Profile, theme and preferences joined by the separator: the merge base of the settings
// record and the yardstick of the outbound scan.
[[nodiscard]] QString snapshot(const Defaults &defaults);
[[nodiscard]] QString snapshot();

// The merge base: the snapshot of the last settings record applied or confirmed, each part
// none when its text is missing or unusable.
struct Base {
    std::optional<Profile> profile;
    std::optional<ThemePrefs> theme;
    std::optional<Prefs> prefs;

    friend bool operator==(const Base &, const Base &) = default;
};
[[nodiscard]] Base base(const QString &fromShadow);

// What merging one arrived part into the user defaults did: whether this computer kept
// something the record lacks (it sends its settings again), and whether a write of the
// defaults failed.
struct Merged {
    bool needsUpload = false;
    bool writeFailed = false;
};
// Field by field against the base part, the newer side winning where both changed; an empty
// text or an absent value never replaces one that is there. `mineIsNewer`: this computer's
// settings were edited after the record's.
[[nodiscard]] Merged applyProfile(
    Defaults &defaults, const Profile &theirs, const std::optional<Profile> &base, bool mineIsNewer);
[[nodiscard]] Merged applyTheme(
    Defaults &defaults, const ThemePrefs &theirs, const std::optional<ThemePrefs> &base, bool mineIsNewer);
[[nodiscard]] Merged applyPrefs(
    Defaults &defaults, const Prefs &theirs, const std::optional<Prefs> &base, bool mineIsNewer);

} // namespace SyncSettings
