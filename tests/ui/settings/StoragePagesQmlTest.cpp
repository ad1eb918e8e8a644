/*
 * Presses the controls of the storage page, the sync page and the migrate sheet in an offscreen
 * window, then reads the effect back from the defaults, the disk, the view model and the fakes.
 * Each test first seeds the defaults and folders, then opens the settings at a section and drives
 * items by their object name. The pages act on process-wide objects such as the migrator, the sync
 * engine and the defaults, so the fixture installs its fakes before a page opens and puts neutral
 * values back afterwards. Work that goes on after a press, such as counting, compressing or
 * moving, is polled for before its result is read.
 */
#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "maintenance/MigrateFolderModel.h"
#include "maintenance/StorageMigrator.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/settings/SectionFixture.h"
#include "tests/ui/settings/StorageFixture.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/theme/ThemeManager.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <fcntl.h>
#include <sys/stat.h>

// A QML module linked in statically is known to the engine only if its plugin class is referenced
// somewhere. Without these lines the linker may drop the plugins, and the imports in the QML files
// would not resolve.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_MaintenancePlugin)

namespace {

using Kind = StorageMigrator::Phase::Kind;

// The storage and sync pages and the migrate sheet offscreen, over a recorder of the test's own,
// panels and a file manager answered by the test; any warning fails the test.
class StoragePagesQmlTest : public QmlTest<SectionFixture>
{
protected:
    // The fakes go in before a test can open a page, so that a press on an export or reveal button
    // is answered here and not by a real panel or file manager.
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        ThemeManager::shared().reloadFromDefaults();
        RecorderModel::setShared(&recorder());
        dialogs = std::make_shared<DialogsFake>();
        SettingsDialogs::setShared(dialogs);
        revealer = std::make_shared<RevealerFake>();
        StorageSectionModel::setRevealer(revealer);
        MigrateFolderModel::setRevealer(revealer);
    }
    // After the base class, the process-wide objects go back to null, idle or unset. Otherwise a
    // phase, a forced sync state or a fake from one test would still be in place when the next one
    // opens its page.
    void TearDown() override
    {
        QmlTest::TearDown();
        StorageMigrator::shared().setPhase(StorageMigrator::Phase::idle());
        // An empty optional is neither of the two forced answers, true or false.
        StorageSectionModel::setSyncAvailableForTesting(std::nullopt);
        StorageSectionModel::setRevealer(nullptr);
        MigrateFolderModel::setRevealer(nullptr);
        SettingsDialogs::setShared(nullptr);
        SyncEngine::shared().setStateForTesting({});
        RecorderModel::setShared(nullptr);
        ThemeManager::shared().reloadFromDefaults();
    }

    // Opens the settings window at the given section and returns its view model, or null if the
    // view did not load or has none. The wait inside is only an EXPECT, so callers must assert on
    // the result before using it. The tall default size leaves room for a long page, since clickOn
    // does no scrolling of its own.
    SettingsViewModel *open(const QString &section, QSize size = QSize(900, 1900))
    {
        QQuickItem *root = showFile(u"Norvane/Settings/SettingsView.qml"_qs,
            size,
            {{u"initialSection"_qs, section}},
            QQuickView::SizeRootObjectToView,
            true);
        // The page area is made after the first frame.
        EXPECT_TRUE(root && waitUntil([root] {
            // Looked up afresh at each poll, because the page area may not exist yet; its "item"
            // stays null until the page itself is made.
            auto *pages = root->findChild<QQuickItem *>(u"settingsPage"_qs);
            return pages && pages->property("item").value<QQuickItem *>();
        }));
        settle();
        return root ? root->property("settings").value<SettingsViewModel *>() : nullptr;
    }
    // Under the window's content item, so that the sheets and alerts on its overlay are found too.
    QQuickItem *anywhere(const char *name) const { return itemNamed(m_view->contentItem(), QString::fromLatin1(name)); }
    // Looks the item up again at each poll, since an overlay may create it late, and waits until
    // it has some width and opacity, as it may be fading in. Once the wait is over, visibility
    // alone decides between the item and null.
    QQuickItem *visibleNamed(const char *name)
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            found = anywhere(name);
            return found && found->isVisible() && found->width() > 0 && found->opacity() > 0;
        });
        return found && found->isVisible() ? found : nullptr;
    }
    // The ASSERT leaves only this helper, not the calling test, so a missing control is reported
    // by name and the test goes on to its next line.
    void clickOn(const char *name)
    {
        QQuickItem *target = visibleNamed(name);
        ASSERT_TRUE(target) << name;
        click(m_view.get(), centre(target));
        settle();
    }
    // Takes one look after settling and does not wait for the item to appear, which makes it fit
    // for checking an absence. A missing item and a hidden one both give false.
    bool isShown(const char *name)
    {
        settle();
        QQuickItem *found = anywhere(name);
        return found && found->isVisible();
    }
    // A folder whose last change lies that many days back.
    static void ageFolder(const QString &folder, int days)
    {
        // The cast comes before the product so that it is done in 64 bits: 120 days are 10,368,000
        // seconds, but an int would overflow past 24,855 days.
        const qint64 seconds = QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400;
        // The first entry is the access time, the second the modification time; both get the same
        // moment.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }

    // The same objects that SetUp hands to the dialogs and the models, so a test can change an
    // answer between two presses and read what was asked or revealed.
    std::shared_ptr<DialogsFake> dialogs;
    std::shared_ptr<RevealerFake> revealer;
};

// The order of the steps matters: the backup exported first is the file imported later, and the
// audio must still be there for the compression before the deletion takes it away.
TEST_F(StoragePagesQmlTest, TheStoragePagePressesEachOfItsControls)
{
    // Notes in a Dropbox folder, in a build with sync: the card, no notice.
    const QString source = home() + u"/Dropbox/Note"_qs;
    const QString old = makeMeetingFolder(source,
        u"2025-01-10_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Vecchia"})"}, {u"notes.md"_qs, "# Vecchia"}, {u"mixed_16k.wav"_qs, "wav"}});
    // Done after the files are written, since adding an entry would set the folder's date to now.
    // At 120 days its audio is old enough to be offered for compression and deletion below.
    ageFolder(old, 120);
    Defaults::shared().set(u"recordingsFolder"_qs, source);
    // The store must read the new folder before the page opens on it.
    MeetingStore::shared().reload();
    StorageSectionModel::setSyncAvailableForTesting(true);
    SettingsViewModel *settings = open(u"archivio"_qs);
    ASSERT_TRUE(settings);
    EXPECT_EQ(named("storagePath")->property("text").toString(), u"~/Dropbox/Note"_qs);
    EXPECT_TRUE(isShown("cloudFolderCard"));
    EXPECT_FALSE(isShown("migratedNotice"));

    // The switch speaks of keeping the audio and the stored value of deleting it, so the first
    // press makes deleteAudioAfter true, in the recorder and in the defaults alike.
    clickOn("keepAudioToggle");
    EXPECT_TRUE(recorder().deleteAudioAfter());
    EXPECT_EQ(Defaults::shared().boolean(u"deleteAudioAfter"_qs), true);

    clickOn("exportAllNotesButton"); // cancelled: nothing written, nothing shown
    EXPECT_EQ(dialogs->asked, 1);
    EXPECT_TRUE(revealer->revealed.isEmpty());

    // Set before the press, as the panel's answer is taken from here. The question is then
    // answered in its three ways: without keys, cancelled, with keys.
    dialogs->savePath = tempPath(u"backup.norvaneprefs"_qs);
    clickOn("exportPrefsButton");
    clickOn("exportPrefsQuestionWithoutKeys");
    EXPECT_TRUE(QFileInfo::exists(dialogs->savePath));
    EXPECT_FALSE(settings->property("showExportPrefs").toBool());
    clickOn("exportPrefsButton");
    clickOn("exportPrefsQuestionCancel");
    clickOn("exportPrefsButton");
    // The save path has not changed, so this answer goes to the same file as the first export, the
    // one the import below opens.
    clickOn("exportPrefsQuestionWithKeys");

    // Gives an empty text when there is no alert. A check that something is not contained would
    // pass on that too, so the check on the opening words comes before it.
    const auto alertMessage = [&] {
        const QObject *alert = m_view->rootObject()->findChild<QObject *>(u"importDoneAlert"_qs);
        return alert ? alert->property("message").toString() : QString();
    };
    dialogs->openPath = dialogs->savePath;
    clickOn("importPrefsButton");
    EXPECT_TRUE(settings->property("showImportDone").toBool());
    EXPECT_TRUE(alertMessage().startsWith(u"Riavvia Norvane"_qs));
    EXPECT_FALSE(alertMessage().contains(u"non è stata usata"_qs));
    clickOn("importDoneAlertCancel");
    EXPECT_FALSE(settings->property("showImportDone").toBool());
    // A notes folder the file names but this computer cannot take: the alert says it was skipped.
    writeFile(tempPath(u"relative.norvaneprefs"_qs), R"({"prefs":{"recordingsFolder":"."}})");
    dialogs->openPath = tempPath(u"relative.norvaneprefs"_qs);
    clickOn("importPrefsButton");
    EXPECT_TRUE(alertMessage().contains(
        u"La cartella delle note del file non è stata usata: «.» non è un percorso completo."_qs));
    // The skipped folder leaves the current one in force.
    EXPECT_EQ(Storage::recordingsDirectory(), home() + u"/Dropbox/Note"_qs);
    clickOn("importDoneAlertCancel");

    // The audio space: counted, then compressed (the junk WAV stays) and deleted.
    ASSERT_TRUE(visibleNamed("compressButton"));
    clickOn("compressButton");
    // Not working is also true before the run has begun, so the message is awaited as well: it
    // tells that the run has ended.
    ASSERT_TRUE(waitUntil([&] { return !settings->audio()->working() && !settings->audio()->message().isEmpty(); }));
    EXPECT_EQ(settings->audio()->message(), u"Niente da comprimere."_qs);
    clickOn("deleteAudioLink");
    clickOn("deleteAudioAlertCancel");
    EXPECT_TRUE(QFileInfo::exists(old + u"/mixed_16k.wav"_qs));
    clickOn("deleteAudioLink");
    clickOn("deleteAudioAlertAction");
    EXPECT_FALSE(QFileInfo::exists(old + u"/mixed_16k.wav"_qs));
    EXPECT_TRUE(QFileInfo::exists(old + u"/notes.md"_qs));

    // The card's button opens the migrate sheet with the plan; "Annulla" closes it.
    clickOn("migrateButton");
    EXPECT_TRUE(settings->property("showMigrate").toBool());
    // Waits for the sheet and stops the test if it does not come, so that the lookups below have
    // an item to read from.
    ASSERT_TRUE(visibleNamed("migrateSummary"));
    EXPECT_TRUE(anywhere("migrateSummary")->property("text").toString().startsWith(u"<b>1 registrazioni</b>"_qs));
    EXPECT_EQ(anywhere("migrateFrom")->property("text").toString(), u"~/Dropbox/Note"_qs);
    clickOn("migrateCancel");
    EXPECT_FALSE(settings->property("showMigrate").toBool());

    // A recording keeps the move from starting.
    recorder().setIsRecording(true);
    settle();
    EXPECT_FALSE(named("migrateButton")->isEnabled());
    recorder().setIsRecording(false);
}

// The state after a finished move: the old folder is remembered in migratedFromFolder, while
// recordingsFolder is not pointed at a cloud folder. The notice therefore shows where the card
// would have been.
TEST_F(StoragePagesQmlTest, AfterAMoveTheNoticeShowsTheOldFolder)
{
    const QString previous = home() + u"/Dropbox/Note"_qs;
    QDir().mkpath(previous);
    Defaults::shared().set(u"migratedFromFolder"_qs, previous);
    SettingsViewModel *settings = open(u"archivio"_qs);
    ASSERT_TRUE(settings);
    EXPECT_FALSE(isShown("cloudFolderCard"));
    EXPECT_TRUE(isShown("migratedNotice"));
    clickOn("showOldFolder");
    EXPECT_EQ(revealer->revealed, QStringList{previous});
    // No meetings: three zero figures, nothing to compress or delete.
    ASSERT_TRUE(waitUntil([&] { return settings->audio()->counted(); }));
    // Looked at only after the count has ended, so that the absences come from figures of zero and
    // not from a count still running.
    EXPECT_FALSE(isShown("compressButton"));
    EXPECT_FALSE(isShown("deleteAudioLink"));
    EXPECT_FALSE(isShown("lightestNote"));
}

TEST_F(StoragePagesQmlTest, TheSyncPageFollowsTheEngineAndPressesItsButtons)
{
    // A server set up (the form before set-up has its own test).
    Defaults::shared().set(u"syncServer"_qs, u"host=127.0.0.1 dbname=norvane user=io"_qs);
    SettingsViewModel *settings = open(u"sync"_qs, QSize(900, 1200));
    ASSERT_TRUE(settings);
    EXPECT_FALSE(isShown("cloudFolderCard"));
    EXPECT_EQ(named("syncStateRow")->findChild<QQuickItem *>(u"value"_qs)->property("text").toString(),
        u"Disattivata"_qs);
    EXPECT_FALSE(named("syncNowButton")->isEnabled());
    EXPECT_FALSE(named("audioSyncToggle")->isEnabled());

    // Sync goes on first, because the audio switch and the sync button are disabled while it is
    // off.
    clickOn("syncToggle");
    EXPECT_TRUE(SyncEngine::isEnabledByUser());
    EXPECT_TRUE(named("syncNowButton")->isEnabled());
    clickOn("audioSyncToggle");
    EXPECT_TRUE(SyncEngine::syncsAudio());
    // Turning audio on may start a backfill, which is left to end before the next presses.
    ASSERT_TRUE(waitUntil([&] { return !settings->syncPage()->backfilling(); }));
    clickOn("syncNowButton");
    clickOn("resyncButton");
    EXPECT_TRUE(settings->property("showResyncAlert").toBool());
    clickOn("resyncAlertAction");
    EXPECT_FALSE(settings->property("showResyncAlert").toBool());

    // Forced states show the page each condition without waiting for a server to bring it about.
    SyncEngine::shared().setStateForTesting({.status = SyncEngine::Status::syncing});
    settle();
    EXPECT_FALSE(named("syncNowButton")->isEnabled());
    EXPECT_FALSE(named("resyncButton")->isEnabled());
    SyncEngine::shared().setStateForTesting(
        {.status = SyncEngine::Status::failed, .failureMessage = u"Il server non risponde."_qs});
    EXPECT_TRUE(isShown("syncFailure"));
    // Each call replaces the whole state, and fields not named here take their defaults, so the
    // earlier failure message goes away with the failed status.
    SyncEngine::shared().setStateForTesting({.status = SyncEngine::Status::idle, .pendingCount = 2});
    EXPECT_FALSE(isShown("syncFailure"));
    EXPECT_EQ(named("syncStateRow")->property("tint").value<QColor>(), QColor(u"#34c759"_qs));
    EXPECT_EQ(named("pendingRow")->findChild<QQuickItem *>(u"value"_qs)->property("text").toString(),
        u"2 da inviare"_qs);

    clickOn("syncToggle");
    EXPECT_FALSE(SyncEngine::isEnabledByUser());
    EXPECT_FALSE(named("audioSyncToggle")->isEnabled());
    EXPECT_TRUE(named("audioSyncToggle")->property("checked").toBool()); // its stored value stays
}

TEST_F(StoragePagesQmlTest, TheSheetShowsEachPhaseAndRunsThePlan)
{
    const QString source = home() + u"/Dropbox/Note"_qs;
    makeMeetingFolder(source, u"2026-03-01_09-00-00"_qs, {{u"notes.md"_qs, "# a"}});
    makeMeetingFolder(source, u"2026-03-02_09-00-00"_qs, {{u"notes.md"_qs, "# b"}});
    Defaults::shared().set(u"recordingsFolder"_qs, source);
    // Made once, after the folder is set, and used by both halves of the test. value() throws if
    // there is no plan.
    const StorageMigrator::Plan plan = StorageMigrator::plan().value();

    // The pages and texts by phase, on a migrator of the model's own.
    {
        // Declared before the model that points to it, so that it is destroyed after the model.
        StorageMigrator migrator;
        MigrateFolderModel model;
        model.setMigrator(&migrator);
        model.setPlan(QVariant::fromValue(plan));
        struct Case {
            StorageMigrator::Phase phase;
            MigrateFolderModel::Page page;
            QString text;
            double progress;
        };
        // Progress is done divided by total, so 1 of 4 gives 0.25. Where there is no total to
        // divide by, as in 0/0 or while verifying, it is -1. A failure goes back to the summary
        // page, with its message told apart by failureMessage().
        const QList<Case> cases = {
            {{}, MigrateFolderModel::Page::summary, QString(), -1},
            {{.kind = Kind::downloading, .done = 1, .total = 4},
                MigrateFolderModel::Page::working,
                u"Scarico da Dropbox i file non ancora sul disco… 1/4"_qs,
                0.25},
            {{.kind = Kind::copying, .done = 0, .total = 0}, MigrateFolderModel::Page::working, u"Copio… 0/0"_qs, -1},
            {{.kind = Kind::verifying},
                MigrateFolderModel::Page::working,
                u"Verifico che la copia sia identica all'originale…"_qs,
                -1},
            {{.kind = Kind::failed, .message = u"Copia non riuscita."_qs},
                MigrateFolderModel::Page::summary,
                QString(),
                -1},
            {{.kind = Kind::done, .notes = 2}, MigrateFolderModel::Page::success, QString(), -1},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.phase.text().toStdString());
            migrator.setPhase(c.phase);
            EXPECT_EQ(model.page(), c.page);
            EXPECT_EQ(model.phaseText(), c.text);
            EXPECT_DOUBLE_EQ(model.progress(), c.progress);
            EXPECT_EQ(model.busy(), c.page == MigrateFolderModel::Page::working);
            EXPECT_EQ(model.failureMessage(), c.phase.kind == Kind::failed ? c.phase.message : QString());
        }
        EXPECT_EQ(model.successText(), u"2 note sono nella cartella di Norvane"_qs);
        model.finish();
        EXPECT_EQ(migrator.phase(), StorageMigrator::Phase::idle());
    }

    // The sheet in the settings window: the run to its end, then "Mostra…" and "Fine".
    SettingsViewModel *settings = open(u"archivio"_qs, QSize(900, 900));
    ASSERT_TRUE(settings);
    // The plan is set before the sheet is shown, so that the sheet has it when it opens. Setting
    // both properties directly takes the place of pressing the card's button.
    settings->setProperty("migratePlan", QVariant::fromValue(plan));
    settings->setProperty("showMigrate", true);
    clickOn("migrateStart");
    // This run is on the shared migrator and real files, unlike the one above, whose phases were
    // only set.
    ASSERT_TRUE(waitUntil([] { return StorageMigrator::shared().phase().kind == Kind::done; }));
    ASSERT_TRUE(visibleNamed("migrateSuccess"));
    EXPECT_EQ(anywhere("migrateSuccess")->property("text").toString(), u"2 note sono nella cartella di Norvane"_qs);
    clickOn("migrateShowOld");
    // The old folder shown is the plan's source.
    EXPECT_EQ(revealer->revealed, QStringList{source});
    clickOn("migrateDone");
    EXPECT_FALSE(settings->property("showMigrate").toBool());
    // "Fine" also takes the shared migrator back to idle, so the finished run does not linger
    // after the sheet has closed.
    EXPECT_EQ(StorageMigrator::shared().phase(), StorageMigrator::Phase::idle());
    // The page records the new root as soon as the sheet closes.
    EXPECT_EQ(settings->storagePath(),
        SettingsViewModel::homeAsTilde(Storage::appSupportDirectory() + u"/Recordings"_qs));
}

} // namespace
