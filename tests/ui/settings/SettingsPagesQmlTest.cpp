/*
 * Drives the AI, recording and calendar pages of the settings view with simulated clicks and keys,
 * and checks both what the page shows and what ends up in the stores behind it. open() loads the
 * view at one section, waits for its page and hands the AI model the test's manager; the other
 * helpers find items by object name, click them and let the view settle. The recorder and the
 * calendar store reach the pages through process-wide pointers, so SetUp installs them before a
 * view is opened and TearDown clears them. Tests replace the system probes and the app picker with
 * lambdas over local variables, so an answer can change between two clicks.
 */
#include "Core/base/Defaults.h"
#include "Core/recorder/AppExclusions.h"
#include "Core/services/CalendarStore.h"
#include "platform/autostart/LoginItem.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/settings/SectionFixture.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/theme/ThemeManager.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// In a static build a QML plugin is linked in only when something refers to it, and the view's
// imports fail without it. The macro stays outside the anonymous namespace because it declares a
// plugin function of global scope.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)

namespace {

// The settings view at one of the three pages, their models over the test's AI settings,
// recorder and calendar store; any warning fails the test.
class SettingsPagesQmlTest : public QmlTest<SectionFixture>
{
protected:
    // The base class goes first, since recorder() and m_clock used below come from it. The store
    // must exist before a test calls open(), as the calendar page works on the shared one.
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        // The theme manager is a single object for the whole process, so it is reloaded at both
        // ends of a test; otherwise a theme set by one test would carry over into the next.
        ThemeManager::shared().reloadFromDefaults();
        RecorderModel::setShared(&recorder());
        backend = std::make_shared<CalendarBackendFake>();
        // Gives the calendars casa/CASA, lavoro/LAVORO and sport/SPORT. Their order matters: the
        // page numbers its switches from 0, so "calendarToggle1" is lavoro.
        for (const char *id : {"casa", "lavoro", "sport"})
            backend->content.append(
                CalendarBackend::Calendar{{QString::fromLatin1(id), QString::fromLatin1(id).toUpper()}, {}});
        // Store and fixture work on the same fake, which lets a test change its content or access
        // state later and have the store read it again.
        store = std::make_unique<CalendarStore>(backend, *m_clock);
        CalendarStore::setShared(store.get());
    }
    // The shared pointer is cleared before reset() destroys the store, or it would be left
    // pointing at a dead object.
    void TearDown() override
    {
        QmlTest::TearDown();
        CalendarStore::setShared(nullptr);
        store.reset();
        RecorderModel::setShared(nullptr);
        ThemeManager::shared().reloadFromDefaults();
    }

    // Returns null when the view did not load or carries no settings model, so callers assert on
    // the result before using it. The AI model gets its manager and opener after the page has been
    // built, and the final settle() lets the page catch up with them.
    SettingsViewModel *open(const QString &section, QSize size)
    {
        QQuickItem *root = showFile(u"Norvane/Settings/SettingsView.qml"_qs,
            size,
            {{u"initialSection"_qs, section}},
            QQuickView::SizeRootObjectToView,
            true);
        SettingsViewModel *settings = root ? root->property("settings").value<SettingsViewModel *>() : nullptr;
        // The page area is made after the first frame.
        EXPECT_TRUE(root && waitUntil([root] {
            // The slot can exist before its page does, so the wait asks for both: the named item
            // and a non-null "item" property.
            auto *pages = root->findChild<QQuickItem *>(u"settingsPage"_qs);
            return pages && pages->property("item").value<QQuickItem *>();
        }));
        if (settings) {
            settings->ai()->setManager(&manager());
            // Links are recorded in the fixture instead of being opened, so a test can compare the
            // exact address.
            settings->ai()->setOpener([this](const QUrl &url) { opened.append(url); });
            settle();
        }
        return settings;
    }
    // Looks the item up anew at each poll, since it may be created while waiting, and asks for a
    // width because an item not yet laid out has no useful centre to click. Gives null if the item
    // is missing or still hidden after the wait.
    QQuickItem *visibleNamed(const char *name)
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            found = named(name);
            return found && found->isVisible() && found->width() > 0;
        });
        return found && found->isVisible() ? found : nullptr;
    }
    // A failed ASSERT leaves just this helper, not the calling test, which goes on to its next
    // check. Settling after the click lets bindings update before the caller looks.
    void clickOn(const char *name)
    {
        QQuickItem *target = visibleNamed(name);
        ASSERT_TRUE(target) << name;
        click(m_view.get(), centre(target));
        settle();
    }
    // A choice of a picker's menu, which opens in the window's overlay.
    void choose(const char *picker, int index)
    {
        clickOn(picker);
        // Menu entries are named by position, counted from 0: index 4 looks for "choice_4".
        const QString name = u"choice_"_qs + QString::number(index);
        QQuickItem *item = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The search starts at the window's content item because the menu is not a child of
            // the loaded root.
            item = itemNamed(m_view->contentItem(), name);
            return item && item->isVisible() && item->width() > 0;
        })) << name.toStdString();
        click(m_view.get(), centre(item));
        settle();
    }
    // Looks once after settling and does not poll, which suits the many checks that something is
    // absent: visibleNamed() would wait out its whole time limit for each of them.
    bool isShown(const char *name)
    {
        settle();
        QQuickItem *found = named(name);
        return found && found->isVisible();
    }
    // The pills of the provider picker, in order.
    QList<QQuickItem *> pills()
    {
        QList<QQuickItem *> out;
        // A missing picker puts a null in the queue; the check below drops it and the list comes
        // back empty, which the caller's size assertion catches.
        QList<QQuickItem *> pending{named("aiProviderPicker")};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item)
                continue;
            // Testing by class name needs no private Qt header, where this button class is
            // declared.
            if (item->inherits("QQuickAbstractButton"))
                out.append(item);
            pending.append(item->childItems());
        }
        // The walk goes level by level and promises no visual order. x() is relative to the
        // parent, so this sorts from left to right as long as the pills share one parent.
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        return out;
    }

    std::shared_ptr<CalendarBackendFake> backend;
    std::unique_ptr<CalendarStore> store;
    QList<QUrl> opened;
};

// One full round of a key: hosted provider, then OpenAI without a key, with a saved key, with the
// key removed, and back to the hosted provider. The steps build on each other and cannot be
// reordered.
TEST_F(SettingsPagesQmlTest, TheAIPageStoresAKeyListsTheModelsAndRemovesIt)
{
    // The route is in place before the key is saved further down, because the model list is then
    // fetched from it.
    m_server.route("GET",
        u"/v1/models"_qs,
        HttpTestServer::Reply::json(R"({"data":[{"id":"gpt-5"},{"id":"gpt-4o-mini"}]})"));
    SettingsViewModel *settings = open(u"ai"_qs, QSize(900, 900));
    ASSERT_TRUE(settings);
    // The hosted provider: neither the model row nor the key block.
    EXPECT_FALSE(isShown("aiModelRow"));
    EXPECT_FALSE(isShown("aiKeyBlock"));
    choose("aiTemplatePicker", 4);
    EXPECT_EQ(manager().templateID(), u"intervista"_qs);
    choose("aiDetailPicker", 0);
    EXPECT_EQ(Defaults::shared().string(u"summaryDetail"_qs), u"sintetico"_qs);

    // Taken once and used again at the end, so the test relies on the pills surviving a change of
    // provider. Index 0 is the hosted provider, index 2 is OpenAI.
    const QList<QQuickItem *> providers = pills();
    ASSERT_EQ(providers.size(), 4);
    click(m_view.get(), centre(providers.at(2)));
    settle();
    EXPECT_EQ(manager().provider(), AIProvider::openai);
    EXPECT_FALSE(recorder().apiKeyConfigured());
    EXPECT_TRUE(isShown("aiModelRow"));
    EXPECT_FALSE(isShown("aiModelPicker")) << "no key: the note instead";
    EXPECT_FALSE(isShown("aiRemoveKey"));
    EXPECT_FALSE(named("aiSaveKey")->isEnabled());

    clickOn("aiKeyField");
    type(m_view.get(), u" sk-typed "_qs);
    settle();
    EXPECT_TRUE(named("aiSaveKey")->isEnabled());
    QmlKit::press(m_view.get(), Qt::Key_Return);
    EXPECT_FALSE(manager().hasKey(AIProvider::openai)) << "Return saves nothing";
    clickOn("aiSaveKey");
    EXPECT_TRUE(manager().hasKey(AIProvider::openai));
    EXPECT_TRUE(recorder().apiKeyConfigured());
    EXPECT_TRUE(isShown("aiKeyConfigured"));
    EXPECT_TRUE(isShown("aiRemoveKey"));
    // The list arrives over HTTP, so the test waits until no provider is marked as loading. The
    // ids keep the server's order, which makes index 1 below gpt-4o-mini.
    ASSERT_TRUE(waitUntil([&] { return manager().loadingModels().isEmpty(); }));
    EXPECT_EQ(settings->ai()->modelIDs(), (QStringList{u"gpt-5"_qs, u"gpt-4o-mini"_qs}));
    choose("aiModelPicker", 1);
    // The defaults key ends in the provider's name, so this choice belongs to OpenAI alone.
    EXPECT_EQ(Defaults::shared().string(u"aiModel_openai"_qs), u"gpt-4o-mini"_qs);

    clickOn("aiKeyLink");
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://platform.openai.com/api-keys"_qs)});
    clickOn("aiRemoveKey");
    EXPECT_FALSE(manager().hasKey(AIProvider::openai));
    EXPECT_FALSE(recorder().apiKeyConfigured());
    EXPECT_FALSE(isShown("aiRemoveKey"));
    EXPECT_FALSE(isShown("aiModelPicker"));

    click(m_view.get(), centre(providers.at(0)));
    settle();
    // The OpenAI key was removed just above, so this shows that the hosted provider counts as
    // configured without one.
    EXPECT_TRUE(recorder().apiKeyConfigured());
    EXPECT_FALSE(isShown("aiKeyBlock"));
}

TEST_F(SettingsPagesQmlTest, TheRecordingPageSwitchesPermissionsLoginAndIgnoredApps)
{
    // A build that updates itself, so that its switch shows.
    (void)Defaults::shared().set(u"updatePublicKey"_qs, u"a2V5"_qs);
    // The window is 1800 high so that the long page fits: clicks go to an item's centre, and one
    // below the window's edge would not be hit.
    SettingsViewModel *settings = open(u"registrazione"_qs, QSize(900, 1800));
    ASSERT_TRUE(settings);
    RecordingSectionModel *model = settings->recording();
    // Granted on this desktop: no button, no hint.
    EXPECT_FALSE(isShown("micPermissionButton"));
    EXPECT_FALSE(isShown("screenPermissionButton"));

    // The probe captures this variable by reference, so assigning to it changes what the next read
    // reports.
    PermissionState mic = PermissionState::notDetermined;
    QStringList panes;
    model->setProbes({.microphone = [&] { return mic; },
        .screenCapture = [] { return PermissionState::notDetermined; },
        .reminders = [] { return PermissionState::granted; },
        .openSystemSettings = [&](const QString &pane) { panes.append(pane); }});
    // Read while the microphone is still undecided, which brings up the request button. The state
    // turns to denied afterwards, and it is the click that picks up the new answer.
    model->refreshPermissions();
    mic = PermissionState::denied;
    clickOn("micPermissionButton"); // "Consenti": read again, now refused
    EXPECT_EQ(model->micState(), u"denied"_qs);
    clickOn("micPermissionButton"); // "Apri Impostazioni"
    EXPECT_FALSE(isShown("screenRestartHint"));
    clickOn("screenPermissionButton");
    EXPECT_TRUE(isShown("screenRestartHint"));
    clickOn("screenPermissionButton");
    // Each of the two buttons was clicked twice, yet each pane is opened once: the other click of
    // each pair is the request.
    EXPECT_EQ(panes, (QStringList{u"Privacy_Microphone"_qs, u"Privacy_ScreenCapture"_qs}));

    // Automatic recording off greys "ask first" and keeps its value.
    clickOn("askBeforeToggle");
    EXPECT_TRUE(recorder().askBeforeRecording());
    // "Ask first" was switched on beforehand, so the check after this click can tell a kept value
    // from one that was reset to off.
    clickOn("autoRecordToggle");
    EXPECT_FALSE(recorder().autoRecordEnabled());
    EXPECT_EQ(Defaults::shared().boolean(u"autoRecord"_qs), false);
    EXPECT_FALSE(named("askBeforeToggle")->isEnabled());
    EXPECT_DOUBLE_EQ(named("askBeforeToggle")->opacity(), 0.5);
    EXPECT_TRUE(recorder().askBeforeRecording());
    // A change made elsewhere still shows after a flip here.
    recorder().setAutoRecordEnabled(true);
    settle();
    // A switch that assigned its own state on the click would have lost its binding and would
    // still show off here.
    EXPECT_TRUE(named("autoRecordToggle")->property("isOn").toBool());
    EXPECT_TRUE(named("askBeforeToggle")->isEnabled());

    for (const char *name : {"preCallToggle", "openNoteToggle", "speakersToggle"})
        clickOn(name);
    // All three start on, so the single click on each turns it off.
    EXPECT_FALSE(recorder().preCallReminder());
    EXPECT_FALSE(recorder().openNoteAfterCall());
    EXPECT_FALSE(recorder().distinguishSpeakers());
    // No system speech engine here: live transcription is not offered at all.
    EXPECT_FALSE(recorder().liveTranscriptionAvailable());
    EXPECT_FALSE(isShown("liveTranscriptionToggle"));
    choose("transcriptionLanguagePicker", 1);
    EXPECT_EQ(Defaults::shared().string(u"transcriptionLanguage"_qs), u"it"_qs);
    clickOn("autoUpdateToggle");
    EXPECT_EQ(Defaults::shared().boolean(u"autoInstallUpdates"_qs), false);

    clickOn("loginToggle");
    EXPECT_TRUE(QFile::exists(LoginItem::entryPath()));
    clickOn("loginToggle");
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
    // Where the entry cannot be written the switch returns to off.
    ASSERT_TRUE(QDir(configHome() + u"/autostart"_qs).removeRecursively());
    // A plain file now stands where the autostart folder belongs, so no entry can be created
    // inside it. Unlike removed write permission, this also holds when the tests run as root.
    writeFile(configHome() + u"/autostart"_qs, "a file");
    clickOn("loginToggle");
    EXPECT_FALSE(named("loginToggle")->property("isOn").toBool());

    // A pick in the picker lands in the list, whose row removes it again; a cancel adds nothing.
    const QString entry = dataHome() + u"/applications/obs.desktop"_qs;
    writeFile(entry, "[Desktop Entry]\nName=OBS Studio\nExec=obs %U\n");
    // Still empty at the first click, which stands for a cancelled picker; the lambda reads it
    // anew each time.
    QString picked;
    RecordingSectionModel::setAppPicker([&] { return picked; });
    clickOn("addExcludedApp");
    EXPECT_TRUE(AppExclusions::entries(Defaults::shared()).isEmpty());
    picked = entry;
    clickOn("addExcludedApp");
    // The picker is static and refers to a local variable of this test, so it is taken out as soon
    // as the last pick is done.
    RecordingSectionModel::setAppPicker({});
    EXPECT_EQ(AppExclusions::entries(Defaults::shared()), (QMap<QString, QString>{{u"obs"_qs, u"OBS Studio"_qs}}));
    clickOn("removeExcludedApp0");
    EXPECT_TRUE(AppExclusions::entries(Defaults::shared()).isEmpty());
    EXPECT_FALSE(isShown("removeExcludedApp0"));
}

// The page is kept while the window is open: the autostart entry is read each time the section
// comes back into view, so an entry removed or made by hand meanwhile shows as it is.
TEST_F(SettingsPagesQmlTest, TheLoginSwitchReadsTheEntryEachTimeTheSectionShows)
{
    SettingsViewModel *settings = open(u"registrazione"_qs, QSize(900, 1800));
    ASSERT_TRUE(settings);
    clickOn("loginToggle");
    ASSERT_TRUE(QFile::exists(LoginItem::entryPath()));
    // Polls rather than looking once, because the page has to come back into view and read the
    // entry before the switch is right.
    const auto switchShows = [&](bool on) {
        return waitUntil([&] {
            QQuickItem *toggle = named("loginToggle");
            return toggle && toggle->isVisible() && toggle->property("isOn").toBool() == on;
        });
    };
    // Removal comes first because the click above left an entry in place; starting with "on" would
    // change nothing the switch could show.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "made by hand" : "removed by hand");
        // The section is left before the file changes, so that coming back to it is what makes the
        // page read the entry again.
        settings->setSection(u"profilo"_qs);
        settle();
        if (on)
            writeFile(LoginItem::entryPath(), LoginItem::entryText(u"/usr/bin/norvane"_qs).toUtf8());
        else
            ASSERT_TRUE(QFile::remove(LoginItem::entryPath()));
        settings->setSection(u"registrazione"_qs);
        EXPECT_TRUE(switchShows(on));
    }
}

TEST_F(SettingsPagesQmlTest, TheCalendarPageChoosesCalendarsAndShowsTheAccessForms)
{
    SettingsViewModel *settings = open(u"calendario"_qs, QSize(900, 900));
    ASSERT_TRUE(settings);
    // An empty selection means that all calendars are shown, so there is nothing for this button
    // to restore yet.
    EXPECT_FALSE(named("showAllCalendars")->isEnabled());
    clickOn("calendarToggle1");
    // Switching one off turns the empty set into an explicit one: all three without lavoro leaves
    // casa and sport. Showing all again empties the set instead of listing three ids.
    EXPECT_EQ(store->selectedCalendarIDs(), (QSet<QString>{u"casa"_qs, u"sport"_qs}));
    EXPECT_FALSE(named("calendarToggle1")->property("isOn").toBool());
    EXPECT_TRUE(named("showAllCalendars")->isEnabled());
    clickOn("showAllCalendars");
    EXPECT_TRUE(store->selectedCalendarIDs().isEmpty());
    EXPECT_TRUE(named("calendarToggle1")->property("isOn").toBool());
    EXPECT_FALSE(named("showAllCalendars")->isEnabled());
    EXPECT_TRUE(isShown("remindersGranted"));

    // Reminders not yet granted, then refused: the request, then the settings.
    CalendarSectionModel *model = settings->calendar();
    PermissionState reminders = PermissionState::notDetermined;
    QStringList panes;
    model->setProbes({.reminders = [&] { return reminders; },
        .openSystemSettings = [&](const QString &pane) { panes.append(pane); }});
    // The page reads "not determined" here and offers the request; the answer changes to denied
    // before the click, after which the settings button takes its place.
    model->refreshReminders();
    reminders = PermissionState::denied;
    clickOn("requestReminders");
    clickOn("openRemindersSettings");
    EXPECT_EQ(panes, QStringList{u"Privacy_Reminders"_qs});

    // No calendar: where they come from, and the folder opened.
    backend->content.clear();
    // The store does not notice a change in the fake by itself, so each new state is followed by a
    // reload.
    store->loadIfAuthorized();
    EXPECT_TRUE(isShown("noCalendars"));
    clickOn("openCalendarsFolder");
    EXPECT_EQ(backend->settingsOpened, 1);

    // Access refused, then never asked.
    backend->accessState = CalendarBackend::Access::denied;
    store->loadIfAuthorized();
    clickOn("openCalendarSettings");
    // The fake has one counter for both ways out, the calendar folder and the access settings, so
    // it goes from 1 to 2.
    EXPECT_EQ(backend->settingsOpened, 2);
    backend->accessState = CalendarBackend::Access::notDetermined;
    // The content was cleared above; without this calendar there would be no switch to find once
    // access is granted.
    backend->content.append(CalendarBackend::Calendar{{u"casa"_qs, u"Casa"_qs}, {}});
    store->loadIfAuthorized();
    clickOn("requestCalendarAccess");
    // The answer to the request may come after the click has returned, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return store->authorized(); }));
    EXPECT_TRUE(isShown("calendarToggle0"));
}

} // namespace
