#include "maintenance/WhatsNew.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>

namespace {

class WhatsNewTest : public NorvaneTest
{
protected:
    void TearDown() override
    {
        QCoreApplication::setApplicationVersion(QString());
        NorvaneTest::TearDown();
    }
};

// Neither of the sheet's lines applies on this system (no system speech engine, no older speech
// model ever shipped): the sheet never shows, and each start records the running version.
TEST_F(WhatsNewTest, NothingToSayHereSoTheSheetStaysAwayAndTheVersionIsRecorded)
{
    const QString key = SettingsKeys::lastSeenVersion.name();
    const struct {
        std::optional<QString> seen;
        QString running;
    } cases[] = {
        {std::nullopt, u"1.51.0"_qs}, // first launch
        {u""_qs, u"1.51.0"_qs},
        {u"0.1.0"_qs, u"0.2.0"_qs}, // a new series, from before 1.51.0
        {u"1.50.2"_qs, u"1.51.0"_qs},
        {u"1.52.0"_qs, u"1.52.3"_qs}, // same series
        {u"2.0"_qs, u"1.60"_qs}, // a downgrade
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.running.toStdString());
        QCoreApplication::setApplicationVersion(c.running);
        if (c.seen)
            Defaults::shared().set(key, *c.seen);
        else
            Defaults::shared().remove(key);
        EXPECT_TRUE(WhatsNew::highlights().isEmpty());
        EXPECT_FALSE(WhatsNew::shouldShow());
        EXPECT_EQ(Defaults::shared().string(key), c.running);
    }
    QCoreApplication::setApplicationVersion(u"1.70"_qs);
    WhatsNew::markSeen();
    EXPECT_EQ(Defaults::shared().string(key), u"1.70"_qs);
}

TEST_F(WhatsNewTest, SeriesAndChangelogPages)
{
    EXPECT_EQ(WhatsNew::series(u"1.52.3"_qs), u"1.52"_qs);
    EXPECT_EQ(WhatsNew::series(u"2"_qs), u"2"_qs);
    EXPECT_EQ(WhatsNew::series(u"1..52.3"_qs), u"1.52"_qs);
    Defaults::shared().set(SettingsKeys::updateWebsiteURL.name(), u"https://norvane.example/"_qs);
    EXPECT_EQ(WhatsNew::changelogURL(u"en"_qs), QUrl(u"https://norvane.example/en/changelog"_qs));
    EXPECT_EQ(WhatsNew::changelogURL(u"it"_qs), QUrl(u"https://norvane.example/changelog"_qs));
}

} // namespace
