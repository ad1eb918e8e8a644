/*
 * Tests the settings view as a whole: opening and switching sections, closing, the profile,
 * appearance and sharing pages, and the fixed points at which another test clicks. Each test loads
 * the view with open(), acts on items by object name, and compares the page with the defaults, the
 * profile, the token fake or the theme manager. SetUp puts the fixture's own token store, profile
 * and relaunch handler behind process-wide setters; TearDown takes them out again, so nothing
 * static keeps pointing into a finished test.
 */
#include "Core/base/Defaults.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/UserProfile.h"
#include "app/shell/PhotoConverterQImage.h"
#include "tests/app/SettingsClickPoints.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/settings/ProfilePageModel.h"
#include "ui/settings/SettingsSection.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/theme/ThemeManager.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

// These references keep the plugins in a static build, where the linker would otherwise drop them
// and the view could not resolve its imports.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)

namespace {

// Uses a real UserProfile over the test's defaults and data folder, so the profile checks reach
// down to stored values and files. Tokens and relaunches are faked.
class SettingsViewQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        ThemeManager::shared().reloadFromDefaults();
        // Held here as well as handed to ShareConfig, so a test can read the token that a save has
        // written.
        tokens = std::make_shared<FakeTokenStore>();
        ShareConfig::setTokenStore(tokens);
        // The folder is supplied by a callback that returns the test's own data home.
        profile = std::make_unique<UserProfile>(Defaults::shared(), [this] { return std::optional(dataHome()); });
        // Photos go through a converter based on QImage, so the photo test has to supply a file
        // that really decodes.
        profile->setPhotoConverter(std::make_shared<PhotoConverterQImage>());
        ProfilePageModel::setProfileForTesting(profile.get());
        // Counts the request where the application would restart, which would end the test
        // process.
        SettingsViewModel::setRelaunchHandler([this] { ++relaunches; });
    }
    // The handler and the image picker capture the fixture or a test's local variables, so both
    // are replaced with empty ones. The profile pointer is cleared before reset() destroys the
    // profile it points to.
    void TearDown() override
    {
        QmlTest::TearDown();
        SettingsViewModel::setRelaunchHandler({});
        ProfilePageModel::setImagePicker({});
        ProfilePageModel::setProfileForTesting(nullptr);
        profile.reset();
        ShareConfig::setTokenStore({});
        ThemeManager::shared().reloadFromDefaults();
    }

    // The view opened at that section; its model. A taller one shows a long page whole.
    SettingsViewModel *open(const QString &section, QSize size = QSize(900, 660))
    {
        // Null comes back when the view did not load, and callers assert on it. A test may call
        // this more than once, each time with another initial section.
        QQuickItem *root = showFile(u"Norvane/Settings/SettingsView.qml"_qs,
            size,
            {{u"initialSection"_qs, section}},
            QQuickView::SizeRootObjectToView,
            true);
        // The page area is made after the first frame.
        EXPECT_TRUE(root && waitUntil([this] { return page() != nullptr; }));
        settle();
        return root ? root->property("settings").value<SettingsViewModel *>() : nullptr;
    }
    // Popups (menus, alerts) live in the window's overlay, outside the root item.
    QQuickItem *anywhere(const char *name) const { return itemNamed(m_view->contentItem(), QString::fromLatin1(name)); }
    // The item has to exist already: it is looked up once, and the wait covers just its becoming
    // visible and getting a width. For something created by an earlier click, such as a menu
    // entry, the caller first waits for it to appear.
    void clickOn(const char *name)
    {
        QQuickItem *target = anywhere(name);
        ASSERT_TRUE(target) << name;
        ASSERT_TRUE(waitUntil([&] { return target->isVisible() && target->width() > 0; })) << name;
        click(m_view.get(), centre(target));
        settle();
    }
    // Clears nothing beforehand, so it suits empty fields; a caller that wants to replace text has
    // to select it first.
    void typeInto(const char *name, const QString &text)
    {
        clickOn(name);
        type(m_view.get(), text);
        settle();
    }
    QString pageTitle() const { return named("settingsPageTitle")->property("text").toString(); }
    // Null until the slot has been filled, which is what open() waits for.
    QQuickItem *page() const
    {
        auto *slot = named("settingsPage");
        return slot ? slot->property("item").value<QQuickItem *>() : nullptr;
    }

    std::shared_ptr<FakeTokenStore> tokens;
    std::unique_ptr<UserProfile> profile;
    int relaunches = 0;
};

TEST_F(SettingsViewQmlTest, EverySectionOpensAtItsTitleWithItsRowLitAndTheSidebarSwitchesPages)
{
    for (SettingsSection section : SettingsSections::allCases()) {
        const QString raw = SettingsSections::rawValue(section);
        // The view is loaded anew for each section, so each one is tested as the initial section;
        // switching by the sidebar is tested separately below.
        SettingsViewModel *settings = open(raw);
        ASSERT_TRUE(settings) << raw.toStdString();
        EXPECT_EQ(settings->section(), raw);
        EXPECT_EQ(pageTitle(), SettingsSections::title(section));
        // Sync has no row in this build, so none is lit.
        int lit = 0;
        // Goes through all rows instead of looking at the expected one, so a second row lit by
        // mistake is counted too.
        for (SettingsSection other : SettingsSections::allCases()) {
            const QByteArray name = QByteArray("settingsRow_") + SettingsSections::rawValue(other).toUtf8();
            QQuickItem *row = named(name.constData());
            EXPECT_EQ(row != nullptr, other != SettingsSection::sync) << name.constData();
            if (row && row->property("current").toBool())
                ++lit;
        }
        EXPECT_EQ(lit, section == SettingsSection::sync ? 0 : 1) << raw.toStdString();
        EXPECT_NE(page(), nullptr) << raw.toStdString(); // every section has its page
        EXPECT_TRUE(named("settingsVersion")->property("text").toString().startsWith(u"Norvane "_qs));
    }

    // Each row shows its section.
    SettingsViewModel *settings = open(u"info"_qs);
    ASSERT_TRUE(settings);
    // The rows come from the model, so this loop follows whatever the sidebar lists and needs no
    // list of its own.
    for (const QVariant &row : settings->sidebarRows()) {
        const QString raw = row.toMap().value(u"section"_qs).toString();
        // The temporary byte array lives until the whole call has ended, so the pointer stays
        // valid while clickOn() uses it.
        clickOn(QByteArray("settingsRow_" + raw.toUtf8()).constData());
        EXPECT_EQ(settings->section(), raw);
        EXPECT_EQ(pageTitle(), row.toMap().value(u"title"_qs).toString());
    }
}

TEST_F(SettingsViewQmlTest, TheCloseButtonAndEscapeCloseTheView)
{
    ASSERT_TRUE(open(u"profilo"_qs));
    // The spy takes the signal by its text form because it watches the root item of a QML file,
    // for which there is no C++ member pointer at hand.
    QSignalSpy closes(m_view->rootObject(), SIGNAL(closeRequested()));
    clickOn("settingsCloseButton");
    EXPECT_EQ(closes.count(), 1);
    press(m_view.get(), Qt::Key_Escape);
    // The view merely asks to be closed and stays loaded, so Escape still reaches it after the
    // button and the count goes from 1 to 2.
    EXPECT_EQ(closes.count(), 2);
}

TEST_F(SettingsViewQmlTest, TheProfilePageWritesEachFieldAndThePhoto)
{
    ASSERT_TRUE(open(u"profilo"_qs, QSize(900, 1000)));
    typeInto("nameField", u"Giulia"_qs);
    EXPECT_EQ(profile->name(), u"Giulia");
    // Typing is enough to store a field here; there is no save step as on the sharing page.
    EXPECT_EQ(Defaults::shared().string(UserProfile::nameKey), u"Giulia"_qs);
    typeInto("aliasesField", u"Ale, AB , ale"_qs);
    // The text is split at commas and the blanks around each part are dropped. "Ale" and "ale"
    // both stay, since aliases that differ in case are kept apart.
    EXPECT_EQ(profile->aliases(), QStringList({u"Ale"_qs, u"AB"_qs, u"ale"_qs}));
    typeInto("avoidWordsField", u"Ale, AB , ale"_qs);
    // The same text gives two words here, because a repeat that differs only in case is dropped
    // and the first spelling is kept.
    EXPECT_EQ(profile->avoidWords(), QStringList({u"Ale"_qs, u"AB"_qs}));
    typeInto("roleField", u"Titolare"_qs);
    typeInto("companyField", u"Studio"_qs);
    typeInto("bioEditor", u"Arredi"_qs);
    EXPECT_EQ(profile->role(), u"Titolare");
    EXPECT_EQ(profile->company(), u"Studio");
    EXPECT_EQ(profile->bio(), u"Arredi");
    // Once left, a field shows the list as stored.
    clickOn("nameField");
    EXPECT_EQ(named("avoidWordsField")->property("text").toString(), u"Ale, AB");

    // A cancelled panel, a file that is no image, then a photo; "Rimuovi" only with one.
    EXPECT_FALSE(named("removePhotoButton")->isVisible());
    // Empty at the first click, which is how a cancelled panel answers. The picker reads the
    // variable at each click, so assigning a path changes the next answer.
    QString chosen;
    ProfilePageModel::setImagePicker([&] { return chosen; });
    clickOn("choosePhotoButton");
    const QString notImage = tempPath(u"note.txt"_qs);
    writeFile(notImage, "not an image");
    chosen = notImage;
    clickOn("choosePhotoButton");
    // One check covers both clicks: neither the empty path nor the text file has left a photo.
    EXPECT_FALSE(profile->hasPhoto());
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString photo = tempPath(u"me.jpg"_qs);
    // Stops the test if no JPEG can be written, so that a missing image format is not mistaken for
    // a fault of the page.
    ASSERT_TRUE(image.save(photo, "JPG"));
    chosen = photo;
    clickOn("choosePhotoButton");
    EXPECT_TRUE(profile->hasPhoto());
    ASSERT_TRUE(profile->photoPath());
    EXPECT_TRUE(QFile::exists(*profile->photoPath()));
    EXPECT_TRUE(named("profilePhoto")->isVisible());
    clickOn("removePhotoButton");
    EXPECT_FALSE(profile->hasPhoto());
    // photoPath() tells where the photo belongs, not whether there is one, so it can still be read
    // after the removal to see that the file is gone.
    EXPECT_FALSE(QFile::exists(*profile->photoPath()));
    EXPECT_FALSE(named("removePhotoButton")->isVisible());
}

TEST_F(SettingsViewQmlTest, TheAppearancePageChangesTheThemeAndOffersTheRestartOnlyForANewLanguage)
{
    SettingsViewModel *settings = open(u"aspetto"_qs);
    ASSERT_TRUE(settings);
    EXPECT_EQ(named("themeGrid")->property("columns").toInt(), 4); // 612 wide

    // The entry is looked up inside the wait because the menu is still opening after the click. A
    // failed ASSERT leaves the lambda alone, and the test goes on.
    auto chooseLanguage = [&](const char *choice) {
        clickOn("languagePicker");
        QQuickItem *item = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            item = anywhere(choice);
            return item && item->isVisible() && item->width() > 0;
        })) << choice;
        click(m_view.get(), centre(item));
        settle();
    };
    // Searched for as a plain QObject because a Qt Quick popup is not an item. "opened" turns true
    // only when the popup is fully open, so callers wait for it before clicking a button in it.
    auto alertOpen = [&] {
        auto *alert = m_view->rootObject()->findChild<QObject *>(u"restartAlert"_qs);
        return alert && alert->property("opened").toBool();
    };

    chooseLanguage("choice_system"); // already chosen: nothing
    EXPECT_FALSE(settings->showRestartAlert());
    chooseLanguage("choice_en");
    ASSERT_TRUE(waitUntil(alertOpen));
    // The language is stored before the alert is answered, so cancelling puts off the restart and
    // nothing else.
    EXPECT_EQ(Defaults::shared().string(u"appLanguage"_qs), u"en"_qs);
    clickOn("restartAlertCancel");
    ASSERT_TRUE(waitUntil([&] { return !alertOpen(); }));
    EXPECT_FALSE(settings->showRestartAlert());
    EXPECT_EQ(relaunches, 0);
    // Another language is needed here: English is now the current choice, and picking the current
    // one brings no alert.
    chooseLanguage("choice_it");
    ASSERT_TRUE(waitUntil(alertOpen));
    clickOn("restartAlertAction");
    EXPECT_EQ(relaunches, 1);
    ASSERT_TRUE(waitUntil([&] { return !alertOpen(); }));

    // Appearance, theme and text size: stored at once, shown selected, no alert.
    QSignalSpy alerts(settings, &SettingsViewModel::showRestartAlertChanged);
    QQuickItem *pills = named("appearancePills");
    ASSERT_TRUE(pills);
    // Searches depth first by the label in each item's model data. It is a std::function because a
    // lambda held in an auto variable cannot call itself by name.
    std::function<QQuickItem *(QQuickItem *, const QString &)> pillIn = [&](QQuickItem *under, const QString &label) {
        for (QQuickItem *candidate : under->childItems()) {
            if (candidate->property("modelData").toMap().value(u"label"_qs) == label)
                return candidate;
            if (QQuickItem *deeper = pillIn(candidate, label))
                return deeper;
        }
        // The cast keeps the return type the same as in the other branches; a bare nullptr would
        // have its own type and the lambda's type could not be deduced.
        return static_cast<QQuickItem *>(nullptr);
    };
    auto pill = [&](const QString &label) { return pillIn(pills, label); };
    const QList<std::pair<QString, QString>> appearances
        = {{u"Scuro"_qs, u"dark"_qs}, {u"Chiaro"_qs, u"light"_qs}, {u"Sistema"_qs, u"system"_qs}};
    // "Sistema" comes after "Chiaro", so its click has a real change to make and is not a click on
    // the current choice.
    for (const auto &[label, raw] : appearances) {
        QQuickItem *button = pill(label);
        ASSERT_TRUE(button) << label.toStdString();
        click(m_view.get(), centre(button));
        settle();
        EXPECT_EQ(ThemeManager::shared().appearanceRaw(), raw);
        EXPECT_EQ(Defaults::shared().string(u"appearance"_qs), raw);
        EXPECT_TRUE(button->property("selected").toBool());
    }
    for (const char *id : {"swatch_uva", "swatch_mirtillo"}) {
        clickOn(id);
        // A swatch is named after its preset, so "swatch_uva" has to leave the preset "uva" in the
        // theme manager.
        EXPECT_EQ(u"swatch_"_qs + ThemeManager::shared().presetID(), QString::fromLatin1(id));
        EXPECT_TRUE(named(id)->property("selected").toBool());
    }
    // Covers the sizes 0 to 3 in an order where no click repeats the size set just before it.
    for (int size : {3, 0, 2, 1}) {
        clickOn(QByteArray("textSize_" + QByteArray::number(size)).constData());
        EXPECT_EQ(ThemeManager::shared().textSizeRaw(), size);
        EXPECT_EQ(Defaults::shared().value(u"textSize"_qs).toInt(), size);
    }
    // The spy was created after the language alerts had closed, so the count covers the
    // appearance, theme and text size clicks alone.
    EXPECT_EQ(alerts.count(), 0);
}

TEST_F(SettingsViewQmlTest, TheSharingPageSavesOnlyFromItsButton)
{
    ASSERT_TRUE(open(u"condivisione"_qs));
    QQuickItem *endpoint = named("endpointField");
    ASSERT_TRUE(endpoint);
    // No share service in this build: no address is offered that serves nothing.
    EXPECT_EQ(endpoint->property("text").toString(), QString());
    EXPECT_TRUE(named("sharingNote")->property("text").toString().startsWith(u"Questa versione di Norvane"));
    EXPECT_EQ(named("tokenField")->property("echoMode").toInt(), 2); // TextInput.Password
    clickOn("endpointField");
    press(m_view.get(), Qt::Key_End);
    // Selects the whole field, so the typed address replaces whatever it holds.
    press(m_view.get(), Qt::Key_A, Qt::ControlModifier);
    type(m_view.get(), u"  https://mine.example/api  "_qs);
    press(m_view.get(), Qt::Key_Return);
    typeInto("tokenField", u"tok"_qs);
    press(m_view.get(), Qt::Key_Return);
    // Return was pressed in both fields by now, and neither value has been stored.
    EXPECT_FALSE(Defaults::shared().contains(u"shareEndpoint"_qs));
    // An absent token is different from an empty one, so this would also catch a save of an empty
    // text.
    EXPECT_EQ(tokens->token, std::nullopt);

    clickOn("saveShareButton");
    // The two blanks at each end are gone from the stored address, while the field goes on showing
    // the text as it was typed.
    EXPECT_EQ(Defaults::shared().string(u"shareEndpoint"_qs), u"https://mine.example/api"_qs);
    EXPECT_EQ(tokens->token, u"tok"_qs);
    EXPECT_EQ(endpoint->property("text").toString(), u"  https://mine.example/api  ");
    // The page says what the save did.
    EXPECT_EQ(named("sharingSaved")->property("text").toString(), u"Salvato: i link web usano questo server."_qs);
}

} // namespace

namespace {

// The real binary's test drives the window by these points: each lands on its control.
TEST_F(SettingsViewQmlTest, ThePointsTheBinaryTestClicksLandOnTheirControls)
{
    ASSERT_TRUE(open(u"profilo"_qs));
    // Checks that the point lies on the named control and then clicks the point itself, not the
    // control's centre. The click matters, because each step opens what the next one needs.
    auto lands = [&](const char *name, QPoint at) {
        QQuickItem *control = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            control = anywhere(name);
            return control && control->isVisible() && control->width() > 0;
        })) << name;
        // The failure above does not stop the lambda, so it leaves here before using a null
        // control.
        if (!control)
            return;
        // Scene coordinates are those of the window's content, the same ones in which the click
        // points are given.
        const QRectF rect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        // The point must lie at least 4 pixels inside each edge, so a small shift in the layout
        // fails here while the click would still hit. A control from x 20 to 120 accepts 24 to
        // 116.
        EXPECT_TRUE(rect.adjusted(4, 4, -4, -4).contains(at)) << name;
        click(m_view.get(), at);
        settle();
    };
    // The order is a chain: the row opens the appearance page, the picker its menu, the English
    // entry the alert, and the alert's button asks for the relaunch. The points hold for the
    // default size of open(), which is used here.
    lands("settingsRow_aspetto", SettingsClickPoints::appearanceRow);
    lands("languagePicker", SettingsClickPoints::languagePicker);
    lands("choice_en", SettingsClickPoints::englishChoice);
    lands("restartAlertAction", SettingsClickPoints::restartNow);
    // A single relaunch shows that the last click reached its button, and with it that the whole
    // chain worked.
    EXPECT_EQ(relaunches, 1);
}

} // namespace
