/*
 * Checks how the user's settings become text and come back. Tests write keys into the shared
 * Defaults and compare the snapshot with literal JSON, so key order, spacing and left-out fields
 * are all part of what is pinned. Encode and decode are then tried without the store, on whole
 * structures and on malformed text. The last test ties both sides together: a record filled from
 * the local settings must give the same snapshot as the settings themselves.
 */
#include "Core/sync/SyncSettings.h"
#include "Core/base/Defaults.h"
#include "Core/sync/SyncBases.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

class SyncSettingsTest : public NorvaneTest
{
};

// Stands between the profile, theme and preferences parts, in that order. JSON text must escape
// control characters inside strings, so a raw U+0002 can't occur within a part.
const QChar kSep(0x0002);

} // namespace

TEST_F(SyncSettingsTest, SnapshotOfAComputerWithoutSettings)
{
    // The five profile fields are written even when nothing is stored, while unset theme and
    // preference fields are left out, which leaves {}.
    EXPECT_EQ(SyncSettings::snapshot(),
        u"{\"aliases\":[],\"bio\":\"\",\"company\":\"\",\"name\":\"\",\"role\":\"\"}"_qs + kSep + u"{}"_qs + kSep
            + u"{}"_qs);
}

TEST_F(SyncSettingsTest, SnapshotFollowsTheStoredKeys)
{
    Defaults &d = Defaults::shared();
    d.set(u"userName"_qs, u"Anna / Rossi"_qs);
    d.set(u"userRole"_qs, u"PM"_qs);
    d.set(u"userAliases"_qs, QStringList{u"Annina"_qs, u"AR"_qs});
    // An empty list that is stored differs from no list: it appears as "avoid":[], whereas the
    // snapshot without settings has no "avoid" at all.
    d.set(u"userAvoidWords"_qs, QStringList{});
    d.set(u"themePresetID"_qs, u"mirtillo"_qs);
    d.set(u"textSize"_qs, qint64(2));
    d.set(u"appearance"_qs, qint64(7)); // not a text: absent
    d.set(u"aiProvider"_qs, u"anthropic"_qs);
    // The model chosen for a provider stays out of the snapshot; only aiProvider shows up in the
    // third part.
    d.set(u"aiModel_anthropic"_qs, u"non viaggia"_qs);
    EXPECT_EQ(SyncSettings::snapshot(),
        u"{\"aliases\":[\"Annina\",\"AR\"],\"avoid\":[],\"bio\":\"\",\"company\":\"\",\"name\":\"Anna / Rossi\",\"role\":\"PM\"}"_qs
            + kSep + u"{\"presetID\":\"mirtillo\",\"textSize\":2}"_qs + kSep + u"{\"aiProvider\":\"anthropic\"}"_qs);

    d.set(u"textSize"_qs, u"grande"_qs);
    EXPECT_FALSE(SyncSettings::readTheme().textSize) << "a stored value that is not a number";
    // A double with a whole value is accepted and read as 3.
    d.set(u"textSize"_qs, 3.0);
    EXPECT_EQ(SyncSettings::readTheme().textSize, 3);
}

TEST_F(SyncSettingsTest, EncodeAndDecodeAgree)
{
    const SyncSettings::Profile profile{.name = u"Anna"_qs,
        .role = u"PM"_qs,
        .company = u"Acme"_qs,
        .bio = u"Fa cose"_qs,
        .aliases = {u"Annina"_qs},
        .avoid = QStringList{u"sinergia"_qs}};
    EXPECT_EQ(SyncSettings::decode<SyncSettings::Profile>(SyncSettings::encode(profile)), profile);
    // presetID stays unset here, so equality also requires an absent field to come back absent.
    const SyncSettings::ThemePrefs theme{.appearance = u"scuro"_qs, .textSize = 1};
    EXPECT_EQ(SyncSettings::decode<SyncSettings::ThemePrefs>(SyncSettings::encode(theme)), theme);
    const SyncSettings::Prefs prefs{.summaryDetail = u"sintetico"_qs};
    EXPECT_EQ(SyncSettings::decode<SyncSettings::Prefs>(SyncSettings::encode(prefs)), prefs);
}

TEST_F(SyncSettingsTest, DecodeRefusesWhatIsNotTheStructure)
{
    using SyncSettings::decode;
    // Each text is decoded as both types. Theme fields are optional and unknown keys are ignored,
    // so a profile text also passes as a theme, but {"presetID":null} lacks the profile's required
    // keys and passes only as a theme.
    const struct {
        const char *what;
        std::optional<QString> text;
        bool profile;
        bool theme;
    } cases[] = {
        {"absent", std::nullopt, false, false},
        {"empty", QString(), false, false},
        {"not JSON", u"{"_qs, false, false},
        {"an array", u"[]"_qs, false, false},
        {"profile without bio", u"{\"aliases\":[],\"company\":\"\",\"name\":\"\",\"role\":\"\"}"_qs, false, true},
        {"profile with aliases of numbers",
            u"{\"aliases\":[1],\"bio\":\"\",\"company\":\"\",\"name\":\"\",\"role\":\"\"}"_qs,
            false,
            true},
        {"profile whole, unknown key ignored",
            u"{\"aliases\":[],\"bio\":\"\",\"company\":\"\",\"name\":\"\",\"role\":\"\",\"x\":1}"_qs,
            true,
            true},
        {"theme with a text size in text", u"{\"textSize\":\"2\"}"_qs, false, false},
        {"theme with a fractional text size", u"{\"textSize\":2.5}"_qs, false, false},
        {"theme with nulls", u"{\"presetID\":null}"_qs, false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decode<SyncSettings::Profile>(c.text).has_value(), c.profile) << c.what;
        EXPECT_EQ(decode<SyncSettings::ThemePrefs>(c.text).has_value(), c.theme) << c.what;
    }
}

TEST_F(SyncSettingsTest, TheRecordSnapshotMatchesTheLocalOne)
{
    Defaults::shared().set(u"userName"_qs, u"Anna"_qs);
    SyncRecord record(SyncRecordType::settings, u"settings"_qs);
    record.setString(u"profile"_qs, SyncSettings::encode(SyncSettings::readProfile()));
    record.setString(u"theme"_qs, SyncSettings::encode(SyncSettings::readTheme()));
    record.setString(u"prefs"_qs, SyncSettings::encode(SyncSettings::readPrefs()));
    EXPECT_EQ(SyncBases::settingsSnapshot(record), SyncSettings::snapshot());
    // A missing field and one of the wrong type both give an empty part, yet the two separators
    // remain, so the parts keep their positions.
    record.remove(u"theme"_qs);
    record.setInt(u"prefs"_qs, 1);
    EXPECT_EQ(SyncBases::settingsSnapshot(record), record.string(u"profile"_qs).value() + kSep + kSep);
}
