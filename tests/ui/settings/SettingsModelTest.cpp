#include "Core/base/Defaults.h"
#include "Core/services/ShareConfig.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/support/TestEnv.h"
#include "ui/settings/AppearancePageModel.h"
#include "ui/settings/CachedIcon.h"
#include "ui/settings/SettingsSection.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/SharingPageModel.h"
#include "ui/theme/IconTable.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(SettingsSectionTest, TheSectionsInSidebarOrderWithTheirRawValuesTitlesAndSymbols)
{
    struct Row {
        SettingsSection section;
        QString raw;
        QString title;
        QString symbol;
    };
    const QList<Row> rows = {
        {SettingsSection::profilo, u"profilo"_qs, u"Profilo"_qs, u"person.crop.circle"_qs},
        {SettingsSection::aspetto, u"aspetto"_qs, u"Aspetto"_qs, u"paintbrush"_qs},
        {SettingsSection::registrazione, u"registrazione"_qs, u"Registrazione"_qs, u"record.circle"_qs},
        {SettingsSection::calendario, u"calendario"_qs, u"Calendario e Promemoria"_qs, u"calendar"_qs},
        {SettingsSection::ai, u"ai"_qs, u"Intelligenza Artificiale"_qs, u"sparkles"_qs},
        {SettingsSection::sync, u"sync"_qs, u"Sincronizzazione"_qs, u"icloud"_qs},
        {SettingsSection::archivio, u"archivio"_qs, u"Archivio"_qs, u"folder"_qs},
        {SettingsSection::condivisione, u"condivisione"_qs, u"Condivisione"_qs, u"square.and.arrow.up"_qs},
        {SettingsSection::info, u"info"_qs, u"Informazioni"_qs, u"info.circle"_qs},
    };
    ASSERT_EQ(SettingsSections::allCases().size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        EXPECT_EQ(SettingsSections::allCases().at(i), row.section) << i;
        EXPECT_EQ(SettingsSections::rawValue(row.section), row.raw);
        EXPECT_EQ(SettingsSections::fromRaw(row.raw), row.section);
        EXPECT_EQ(SettingsSections::title(row.section), row.title);
        EXPECT_EQ(SettingsSections::symbol(row.section), row.symbol);
        EXPECT_TRUE(IconTable::table().contains(row.symbol)) << row.symbol.toStdString();
    }
    for (const QString &other : {u""_qs, u"Profilo"_qs, u"profilo "_qs, u"settings"_qs})
        EXPECT_EQ(SettingsSections::fromRaw(other), std::nullopt) << other.toStdString();
}

class SettingsModelTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        tokens = std::make_shared<FakeTokenStore>();
        ShareConfig::setTokenStore(tokens);
    }
    void TearDown() override
    {
        ShareConfig::setTokenStore({});
        NorvaneTest::TearDown();
    }

    std::shared_ptr<FakeTokenStore> tokens;
};

TEST_F(SettingsModelTest, EightRowsWithoutSyncAndEachOpeningShowsItsOwnSection)
{
    SettingsViewModel settings;
    const QVariantList rows = settings.sidebarRows();
    ASSERT_EQ(rows.size(), 8);
    QStringList raws;
    for (const QVariant &row : rows)
        raws.append(row.toMap().value(u"section"_qs).toString());
    EXPECT_EQ(raws,
        QStringList({u"profilo"_qs,
            u"aspetto"_qs,
            u"registrazione"_qs,
            u"calendario"_qs,
            u"ai"_qs,
            u"archivio"_qs,
            u"condivisione"_qs,
            u"info"_qs}));
    EXPECT_EQ(rows.first().toMap().value(u"title"_qs), u"Profilo"_qs);
    EXPECT_TRUE(settings.versionText().startsWith(u"Norvane "_qs));

    // Opened at sync in a build without it: the page is still sync's.
    settings.setInitialSection(u"sync"_qs);
    settings.appeared();
    EXPECT_EQ(settings.section(), u"sync");
    EXPECT_EQ(settings.sectionTitle(), u"Sincronizzazione");

    // The user moves on; the next presentation opens where it is asked to, not where the last was.
    settings.setSection(u"info"_qs);
    settings.setSection(u"nowhere"_qs);
    EXPECT_EQ(settings.section(), u"info");
    SettingsViewModel next;
    next.setInitialSection(u"archivio"_qs);
    next.appeared();
    EXPECT_EQ(next.section(), u"archivio");
    EXPECT_FALSE(next.showRestartAlert());
}

TEST_F(SettingsModelTest, OnlyAnActualChangeOfLanguageStoresItAndAsksForTheRestart)
{
    SettingsViewModel settings;
    AppearancePageModel &page = *settings.appearance();
    EXPECT_EQ(page.language(), u"system"); // nothing stored
    QSignalSpy alert(&settings, &SettingsViewModel::showRestartAlertChanged);

    page.chooseLanguage(u"system"_qs);
    page.chooseLanguage(u"klingon"_qs);
    EXPECT_FALSE(settings.showRestartAlert());
    EXPECT_FALSE(Defaults::shared().contains(u"appLanguage"_qs));

    page.chooseLanguage(u"en"_qs);
    EXPECT_TRUE(settings.showRestartAlert());
    EXPECT_EQ(Defaults::shared().string(u"appLanguage"_qs), u"en"_qs);
    EXPECT_EQ(Defaults::shared().value(u"AppleLanguages"_qs).toStringList(), QStringList{u"en"_qs});

    // "Più tardi", then the same language again: no alert.
    settings.setShowRestartAlert(false);
    page.chooseLanguage(u"en"_qs);
    EXPECT_FALSE(settings.showRestartAlert());
    EXPECT_EQ(alert.count(), 2);

    // A window opened later starts from the stored choice.
    SettingsViewModel later;
    EXPECT_EQ(later.appearance()->language(), u"en");
    later.appearance()->chooseLanguage(u"system"_qs);
    EXPECT_TRUE(later.showRestartAlert());
    EXPECT_EQ(Defaults::shared().string(u"appLanguage"_qs), u"system"_qs);
    EXPECT_FALSE(Defaults::shared().contains(u"AppleLanguages"_qs));
}

TEST(AppearancePageModelTest, TheThemeGridHasAsManyColumnsOfAtLeast120AsFit)
{
    struct Case {
        double width;
        int columns;
    };
    const Case cases[] = {
        {0, 1},
        {-5, 1},
        {NAN, 1},
        {119, 1},
        {120, 1},
        {251, 1},
        {252, 2},
        {383, 2},
        {384, 3},
        {612, 4},
        {660, 5},
        {1200, 9},
    };
    for (const Case &c : cases) {
        const int columns = AppearancePageModel::themeColumns(c.width);
        EXPECT_EQ(columns, c.columns) << c.width;
        if (c.width >= 120) {
            EXPECT_GE((c.width - (columns - 1) * 12) / columns, 120) << c.width;
        }
    }
}

TEST_F(SettingsModelTest, SharingSavesOnlyOnTheButtonTrimmingSpacesAndTabs)
{
    // Typing without saving changes nothing.
    {
        // This build has no share service of its own: the field shows no address that serves
        // nothing, and the page says what to set.
        SettingsViewModel settings;
        EXPECT_EQ(settings.sharing()->endpoint(), QString());
        EXPECT_EQ(settings.sharing()->token(), QString());
        EXPECT_TRUE(settings.sharing()->note().startsWith(u"Questa versione di Norvane non include un servizio"))
            << settings.sharing()->note().toStdString();
        settings.sharing()->setEndpoint(u"https://typed.example/api"_qs);
        settings.sharing()->setToken(u"typed"_qs);
    }
    EXPECT_FALSE(Defaults::shared().contains(u"shareEndpoint"_qs));
    EXPECT_EQ(tokens->token, std::nullopt);

    SettingsViewModel settings;
    settings.sharing()->setEndpoint(u" \thttps://mine.example/api\t "_qs);
    settings.sharing()->setToken(u"\t tok-1 "_qs);
    settings.sharing()->save();
    EXPECT_EQ(Defaults::shared().string(u"shareEndpoint"_qs), u"https://mine.example/api"_qs);
    EXPECT_EQ(tokens->token, u"tok-1"_qs);
    EXPECT_EQ(settings.sharing()->endpoint(), u" \thttps://mine.example/api\t "); // the field keeps its text
    EXPECT_EQ(settings.sharing()->savedText(), u"Salvato: i link web usano questo server."_qs);
    EXPECT_EQ(settings.sharing()->note(),
        u"I link web delle note vengono pubblicati sul tuo server, indicato qui sotto."_qs);

    // Reopened: the saved values; a custom host that only begins with the bare domain stays.
    (void)Defaults::shared().set(u"shareEndpoint"_qs, u"https://norvane.app.example.com/api"_qs);
    SettingsViewModel reopened;
    EXPECT_EQ(reopened.sharing()->endpoint(), u"https://norvane.app.example.com/api");
    EXPECT_EQ(reopened.sharing()->token(), u"tok-1");
    (void)Defaults::shared().set(u"shareEndpoint"_qs, u"https://norvane.app/api"_qs);
    EXPECT_EQ(SettingsViewModel().sharing()->endpoint(), u"https://share.norvane.app/api");

    // Both cleared: empty texts stored, the defaults used again.
    reopened.sharing()->setEndpoint(QString());
    reopened.sharing()->setToken(QString());
    reopened.sharing()->save();
    EXPECT_EQ(Defaults::shared().string(u"shareEndpoint"_qs), QString());
    EXPECT_EQ(tokens->token, std::nullopt);
    EXPECT_EQ(SettingsViewModel().sharing()->endpoint(), QString());
    EXPECT_EQ(reopened.sharing()->savedText(),
        u"Salvato. Senza endpoint e token la condivisione con link web resta spenta."_qs);
}

// The sidebar's icons: the theme's raster at the size asked, every drawn pixel in the tint, and
// one raster for a name, size and colour however often a window asks.
TEST(CachedIconTest, ThemeIconsComeTintedAtTheirSizeOnceForEachNameSizeAndColour)
{
    for (SettingsSection section : SettingsSections::allCases()) {
        const QString name = IconTable::name(SettingsSections::symbol(section));
        const QImage red = CachedIcon::raster(name, QSize(16, 16), QColor(200, 30, 40));
        ASSERT_FALSE(red.isNull()) << name.toStdString();
        EXPECT_EQ(red.size(), QSize(16, 16));
        const QImage plain = red.convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QColor pixel = plain.pixelColor(x, y);
                if (pixel.alpha() < 64)
                    continue;
                ++drawn;
                EXPECT_NEAR(pixel.red(), 200, 4) << name.toStdString();
                EXPECT_NEAR(pixel.green(), 30, 4) << name.toStdString();
                EXPECT_NEAR(pixel.blue(), 40, 4) << name.toStdString();
            }
        }
        EXPECT_GT(drawn, 8) << name.toStdString();

        EXPECT_EQ(CachedIcon::raster(name, QSize(16, 16), QColor(200, 30, 40)).cacheKey(), red.cacheKey());
        const QImage blue = CachedIcon::raster(name, QSize(16, 16), QColor(Qt::blue));
        EXPECT_NE(blue.cacheKey(), red.cacheKey());
        EXPECT_EQ(blue.convertToFormat(QImage::Format_Alpha8), red.convertToFormat(QImage::Format_Alpha8));
        EXPECT_EQ(CachedIcon::raster(name, QSize(32, 32), QColor(Qt::blue)).size(), QSize(32, 32));
    }
    EXPECT_TRUE(CachedIcon::raster(u"norvane-no-such-icon"_qs, QSize(16, 16), QColor(Qt::red)).isNull());
    EXPECT_TRUE(CachedIcon::raster(QString(), QSize(16, 16), QColor(Qt::red)).isNull());
    EXPECT_TRUE(CachedIcon::raster(IconTable::name(u"xmark"_qs), QSize(0, 0), QColor(Qt::red)).isNull());
}

} // namespace
