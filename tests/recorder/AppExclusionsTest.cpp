/*
 * Tests the stored list of excluded applications: adding, removing, reading damaged values and
 * matching against running applications. The tests work on the shared Defaults under one key,
 * excludedAppIDs, which holds a map from identifier to display name, while a fake supplies the
 * running identifiers.
 */
#include "Core/recorder/AppExclusions.h"

#include "Core/base/Defaults.h"
#include "tests/support/RunningAppsFake.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

class AppExclusionsTest : public NorvaneTest
{
protected:
    // Reads the stored map directly and not through AppExclusions::entries, so add and remove are
    // checked against what was really saved. A missing map reads as empty.
    QMap<QString, QString> stored() const
    {
        QMap<QString, QString> out;
        const auto map = Defaults::shared().dictionary(QStringLiteral("excludedAppIDs"));
        if (map) {
            for (auto it = map->cbegin(); it != map->cend(); ++it)
                out.insert(it.key(), it.value().toString());
        }
        return out;
    }
    Defaults &defaults = Defaults::shared();
    RunningAppsFake apps;
};

TEST_F(AppExclusionsTest, AddReplacesAndRemoveLeavesTheOthers)
{
    AppExclusions::add(defaults, QStringLiteral("zoom"), QStringLiteral("Zoom"));
    AppExclusions::add(defaults, QStringLiteral("obs"), QStringLiteral("OBS"));
    AppExclusions::add(defaults, QStringLiteral("zoom"), QStringLiteral("Zoom Workplace"));
    EXPECT_EQ(stored(),
        (QMap<QString, QString>{{QStringLiteral("obs"), QStringLiteral("OBS")},
            {QStringLiteral("zoom"), QStringLiteral("Zoom Workplace")}}));

    // Removing an identifier that is not there leaves the two entries alone.
    AppExclusions::remove(defaults, QStringLiteral("teams"));
    EXPECT_EQ(stored().size(), 2);
    AppExclusions::remove(defaults, QStringLiteral("obs"));
    EXPECT_EQ(stored(), (QMap<QString, QString>{{QStringLiteral("zoom"), QStringLiteral("Zoom Workplace")}}));
}

TEST_F(AppExclusionsTest, MalformedValuesReadAsEmptyAndAreReplaced)
{
    // Three kinds of damage: a list in place of a map, a bare number, and a map whose value is a
    // number and not text.
    const QVariant wrong[]
        = {QVariantList{QStringLiteral("zoom")}, QVariant(qint64(3)), QVariantMap{{QStringLiteral("zoom"), qint64(1)}}};
    for (const QVariant &value : wrong) {
        defaults.set(QStringLiteral("excludedAppIDs"), value);
        EXPECT_TRUE(AppExclusions::entries(defaults).isEmpty());
        apps.running = {QStringLiteral("zoom")};
        EXPECT_FALSE(AppExclusions::isAnyRunning(defaults, apps));
        // The identifier is not in the list, yet remove still replaces the damaged value with an
        // empty map.
        AppExclusions::remove(defaults, QStringLiteral("other"));
        EXPECT_EQ(defaults.value(QStringLiteral("excludedAppIDs")), QVariant(QVariantMap{}));
    }
}

TEST_F(AppExclusionsTest, MatchesRunningIdentifiersExactly)
{
    apps.running = {QStringLiteral("zoom")};
    EXPECT_FALSE(AppExclusions::isAnyRunning(defaults, apps));
    EXPECT_EQ(apps.asked, 0); // no exclusions: the running applications are not asked

    AppExclusions::add(defaults, QStringLiteral("obs"), QStringLiteral("OBS"));
    // Whole identifiers are compared, case included: with obs excluded, neither OBS nor obs-studio
    // counts, while obs beside firefox does.
    const struct {
        QStringList running;
        bool expected;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("firefox"), QStringLiteral("obs")}, true},
        {{QStringLiteral("OBS")}, false},
        {{QStringLiteral("obs-studio")}, false},
        {{QString(), QStringLiteral("pipewire")}, false},
    };
    for (const auto &c : cases) {
        apps.running = c.running;
        EXPECT_EQ(AppExclusions::isAnyRunning(defaults, apps), c.expected) << c.running.join(u',').toStdString();
    }
}

} // namespace
