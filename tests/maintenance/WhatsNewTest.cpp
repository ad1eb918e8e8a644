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

TEST_F(WhatsNewTest, ShowsOncePerNewSeriesWhileItHasSomethingToSay)
{
    const QString key = SettingsKeys::lastSeenVersion.name();
    const struct {
        std::optional<QString> seen;
        QString running;
        bool shows;
        std::optional<QString> stored; // afterwards
        int lines;
    } cases[] = {
        {std::nullopt, u"1.51.0"_qs, false, u"1.51.0"_qs, 1}, // first launch: remembered, nothing shown
        {u""_qs, u"1.51.0"_qs, false, u"1.51.0"_qs, 1},
        {u"1.50.2"_qs, u"1.51.0"_qs, true, u"1.50.2"_qs, 1}, // the sheet's close records it
        {u"1.51.0"_qs, u"1.52.0"_qs, false, u"1.52.0"_qs, 0}, // nothing to say
        {u"1.52.0"_qs, u"1.52.3"_qs, false, u"1.52.3"_qs, 0},
        {u"1.50.0"_qs, u"1.50.9"_qs, false, u"1.50.9"_qs, 1}, // same series
        {u"1.50.0"_qs, u"1.49.0"_qs, false, u"1.50.0"_qs, 1}, // a downgrade writes nothing
        {u"2.0"_qs, u"1.60"_qs, false, u"1.60"_qs, 0},
    };
    for (const auto &c : cases) {
        QCoreApplication::setApplicationVersion(c.running);
        if (c.seen)
            Defaults::shared().set(key, *c.seen);
        else
            Defaults::shared().remove(key);
        EXPECT_EQ(WhatsNew::highlights().size(), c.lines) << c.running.toStdString();
        EXPECT_EQ(WhatsNew::shouldShow(), c.shows) << c.running.toStdString();
        EXPECT_EQ(Defaults::shared().string(key), c.stored) << c.running.toStdString();
    }
    WhatsNew::markSeen();
    EXPECT_EQ(Defaults::shared().string(key), u"1.60"_qs);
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
