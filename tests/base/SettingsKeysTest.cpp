/*
 * Checks the table of settings for consistency, then reads settings through it. The readers take a
 * table entry, look for its name in the shared Defaults and fall back to the default held in the
 * entry when the stored value is absent or has another type.
 */
#include "Core/base/SettingsKeys.h"

#include "Core/base/Defaults.h"
#include "tests/support/TestEnv.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

class SettingsKeysTest : public NorvaneTest
{
};

TEST_F(SettingsKeysTest, EveryKeyIsListedOnceAndDefaultsMatchTheirType)
{
    // Collects the names seen so far, so that two entries sharing a name, and therefore a stored
    // value, are caught.
    QSet<QString> names;
    for (const SettingKey &key : SettingsKeys::all) {
        EXPECT_FALSE(key.key.isEmpty());
        EXPECT_FALSE(names.contains(key.name())) << key.name().toStdString();
        names.insert(key.name());
        // An entry has a default field for both text and flag, so the one that does not fit its
        // type must stay empty or false.
        if (key.type != SettingType::text) {
            EXPECT_TRUE(key.defaultText.isEmpty()) << key.name().toStdString();
        }
        if (key.type != SettingType::flag) {
            EXPECT_FALSE(key.defaultFlag) << key.name().toStdString();
        }
    }
}

TEST_F(SettingsKeysTest, ReadersFallBackToTheTableDefault)
{
    // The table defaults are read before the first set(), because the later steps overwrite these
    // same two keys.
    Defaults &defaults = Defaults::shared();
    EXPECT_EQ(SettingsKeys::text(SettingsKeys::noteTemplate), QStringLiteral("generale"));
    EXPECT_EQ(SettingsKeys::text(SettingsKeys::summaryDetail), QStringLiteral("standard"));
    EXPECT_FALSE(SettingsKeys::flag(SettingsKeys::didRenameActionsHeading));

    // A value of another type reads as absent.
    defaults.set(SettingsKeys::noteTemplate.name(), 3);
    defaults.set(SettingsKeys::didRenameActionsHeading.name(), QStringLiteral("yes"));
    EXPECT_EQ(SettingsKeys::text(SettingsKeys::noteTemplate), QStringLiteral("generale"));
    EXPECT_FALSE(SettingsKeys::flag(SettingsKeys::didRenameActionsHeading));

    defaults.set(SettingsKeys::noteTemplate.name(), QStringLiteral("lezione"));
    defaults.set(SettingsKeys::didRenameActionsHeading.name(), true);
    EXPECT_EQ(SettingsKeys::text(SettingsKeys::noteTemplate), QStringLiteral("lezione"));
    EXPECT_TRUE(SettingsKeys::flag(SettingsKeys::didRenameActionsHeading));

    // The argument ends up at the end of the stored name, so one table entry can serve many names.
    EXPECT_EQ(SettingsKeys::shareTranscript.name(QStringLiteral("m1")), QStringLiteral("share.transcript.m1"));
}

} // namespace
