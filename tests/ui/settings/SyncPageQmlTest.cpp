/*
 * Drives the sync section of the settings window offscreen with clicks and typed text, and checks
 * what it shows against the view model behind it. A fake runner answers the form's set-up: it
 * records the request and hands back a queued result. Damaged records are staged by writing the
 * defaults and the shared engine's state before the window opens, and later changes are announced
 * by emitting the engine's signal by hand. The runner, the engine's state and the shared recorder
 * outlive a single test, so TearDown empties them.
 */
#include "Core/base/Defaults.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncSetup.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/settings/SectionFixture.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/SyncDamagedModel.h"
#include "ui/theme/ThemeManager.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoro/QCoroSignal>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_MaintenancePlugin)

namespace {

const QString kID = u"2026-03-04_14-00-00"_qs;

// What the form hands to the set-up, and when it answers: at once, or once released.
class SetupFake : public QObject
{
    Q_OBJECT

public:
    // Filled before any wait, so a test can look at a request while its set-up is still held.
    QList<SyncSetup::Request> requests;
    // Taken from the front, one for each request. With none queued the request succeeds with
    // "Fatto".
    QList<SyncSetup::Result> answers;
    // Read once, when a request arrives. Clearing it later does not free a request that already
    // waits: only released() does.
    bool hold = false;

    // The returned function keeps a bare pointer to this object, so it must not be called once the
    // fake is gone.
    SyncSetup::Runner runner()
    {
        return [this](SyncSetup::Request request) { return answer(this, std::move(request)); };
    }
    // Static, with the object and the request passed as parameters, because a coroutine keeps its
    // parameters in its own frame. Captures would live in the lambda, which may be gone when the
    // wait ends.
    static QCoro::Task<SyncSetup::Result> answer(SetupFake *self, SyncSetup::Request request)
    {
        self->requests.append(request);
        if (self->hold)
            co_await qCoro(self, &SetupFake::released);
        // Chosen after the wait, so the answer to a held request can be queued while it is already
        // waiting.
        const SyncSetup::Result result
            = self->answers.isEmpty() ? SyncSetup::Result(u"Fatto"_qs) : self->answers.takeFirst();
        // As the real set-up does once it joined.
        if (result)
            Defaults::shared().set(u"syncServer"_qs, request.connection);
        co_return result;
    }

Q_SIGNALS:
    void released();
};

// The sync section offscreen over the shared engine, without a server; any warning fails.
class SyncPageQmlTest : public QmlTest<SectionFixture>
{
protected:
    // The runner has to be in place before the form is pressed, and the fake behind it is a
    // member, new for each test.
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        ThemeManager::shared().reloadFromDefaults();
        RecorderModel::setShared(&recorder());
        SyncSetup::setRunner(setup.runner());
    }
    // The base is torn down first, then the shared pieces are emptied. The runner points into this
    // fixture's fake, so it must not stay registered after the test.
    void TearDown() override
    {
        QmlTest::TearDown();
        SyncSetup::setRunner({});
        SyncEngine::shared().setStateForTesting({});
        RecorderModel::setShared(nullptr);
    }

    // Reads the view model from the root item's "settings" property. The result is null when no
    // root was made, which is why the tests assert on it before going on. Defaults that decide
    // what the page shows at first are written before this call.
    SettingsViewModel *open(QSize size = QSize(900, 1200))
    {
        QQuickItem *root = showFile(u"Norvane/Settings/SettingsView.qml"_qs,
            size,
            {{u"initialSection"_qs, u"sync"_qs}},
            QQuickView::SizeRootObjectToView,
            true);
        settle();
        return root ? root->property("settings").value<SettingsViewModel *>() : nullptr;
    }
    QQuickItem *anywhere(const char *name) const { return itemNamed(m_view->contentItem(), QString::fromLatin1(name)); }
    // False both for an item that does not exist and for one that is hidden, itself or through a
    // parent. It settles first, so it can serve directly as the condition of waitUntil.
    bool isShown(const char *name)
    {
        settle();
        QQuickItem *found = anywhere(name);
        return found && found->isVisible();
    }
    // A missing target fails the test, but the assertion leaves only this function: the caller's
    // next lines still run.
    void clickOn(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        click(m_view.get(), centre(target));
        settle();
    }
    void clickOn(const char *name) { clickOn(anywhere(name)); }
    // The keys go to the window and not to an item, so the click must first give the field the
    // focus.
    void typeInto(const char *name, const QString &text)
    {
        clickOn(name);
        type(m_view.get(), text);
        settle();
    }

    SetupFake setup;
};

} // namespace

// One form is refused, left and then joined. The text typed at the start serves all three presses,
// so each ending must leave the form ready for the next.
TEST_F(SyncPageQmlTest, BeforeSetUpTheFormJoinsTheServerAndSaysWhatWentWrong)
{
    SettingsViewModel *settings = open();
    ASSERT_TRUE(settings);
    // The section is there in a build with sync, and asks for the three answers.
    EXPECT_TRUE(isShown("syncSetupForm"));
    EXPECT_FALSE(isShown("syncToggle"));
    EXPECT_FALSE(anywhere("syncSetUpButton")->isEnabled());
    typeInto("syncConnectionField", u"host=127.0.0.1 dbname=norvane user=io"_qs);
    typeInto("syncPasswordField", u"segreta"_qs);
    EXPECT_FALSE(anywhere("syncSetUpButton")->isEnabled()) << "the passphrase is still missing";
    typeInto("syncPassphraseField", u"una frase lunga"_qs);
    ASSERT_TRUE(anywhere("syncSetUpButton")->isEnabled());

    // The set-up's own sentence, statements and all, shows where the user pressed.
    const QString refused = u"questo utente non è ammesso alla sincronizzazione in questo database.\n"
                            u"    GRANT norvane_client TO \"io\";"_qs;
    // Queued before the click, since the fake takes its answer while handling the press. A failure
    // leaves syncServer unwritten, so the form stays.
    setup.answers.append(std::unexpected(refused));
    clickOn("syncSetUpButton");
    ASSERT_EQ(setup.requests.size(), 1);
    EXPECT_EQ(setup.requests.first().connection, u"host=127.0.0.1 dbname=norvane user=io"_qs);
    EXPECT_EQ(setup.requests.first().password, u"segreta"_qs);
    EXPECT_EQ(setup.requests.first().passphrase, u"una frase lunga"_qs);
    ASSERT_TRUE(waitUntil([&] { return isShown("syncSetupError"); }));
    EXPECT_EQ(settings->syncPage()->setupError(), refused);

    // A set-up that takes long can be left: nothing of it shows when it ends.
    setup.hold = true;
    clickOn("syncSetUpButton");
    EXPECT_TRUE(settings->syncPage()->settingUp());
    EXPECT_FALSE(isShown("syncSetupError"));
    EXPECT_FALSE(anywhere("syncConnectionField")->isEnabled());
    clickOn("syncSetUpCancel");
    EXPECT_FALSE(settings->syncPage()->settingUp());
    // The held request takes this answer only after the cancel, so a late failure comes back to a
    // page that has stopped waiting. It also leaves the queue empty, and the next press gets
    // "Fatto" rather than "tardi".
    setup.answers.append(std::unexpected(u"tardi"_qs));
    Q_EMIT setup.released();
    settle();
    EXPECT_FALSE(isShown("syncSetupError"));
    EXPECT_TRUE(anywhere("syncSetUpButton")->isEnabled());

    // Joined: the form gives way to the state of sync, with the set-up's word.
    setup.hold = false;
    clickOn("syncSetUpButton");
    ASSERT_TRUE(waitUntil([&] { return isShown("syncToggle"); }));
    EXPECT_FALSE(isShown("syncSetupForm"));
    EXPECT_TRUE(isShown("syncSetupDone"));
    EXPECT_EQ(settings->syncPage()->setupDone(), u"Fatto"_qs);
}

TEST_F(SyncPageQmlTest, ADamagedRecordIsListedWithItsWayOut)
{
    // The key a successful set-up writes: with it the page opens on the state of sync instead of
    // the form.
    Defaults::shared().set(u"syncServer"_qs, u"host=127.0.0.1 dbname=norvane user=io"_qs);
    Defaults::shared().set(u"syncEnabled"_qs, true);
    const QString folder = Storage::recordingsDirectory() + u'/' + kID;
    writeFile(folder + u"/meta.json"_qs, R"({"title":"Revisione trimestrale"})");
    writeFile(folder + u"/notes.md"_qs, "# Revisione\nda tenere\n");
    // The store must know the meeting before the page opens, as its row is expected to show the
    // title from meta.json rather than the id.
    MeetingStore::shared().reload();
    // Keyed by record name: one meeting and the shared settings. That gives two rows and the text
    // for (1, 1); once the meeting's key is gone, one row and the text for (0, 1).
    Defaults::shared().set(u"syncDamagedRecords"_qs, QVariantMap{{kID, 7}, {u"settings"_qs, 9}});
    SyncEngine::shared().setStateForTesting(
        {.status = SyncEngine::Status::failed, .failureMessage = SyncEngine::damagedText(1, 1)});

    SettingsViewModel *settings = open();
    ASSERT_TRUE(settings);
    SyncDamagedModel *damaged = settings->syncPage()->damaged();
    // Stays attached to the end of the test, so the row removals below are checked too, and an
    // inconsistent model aborts the run.
    QAbstractItemModelTester tester(damaged, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(damaged->rowCount(), 2);
    EXPECT_EQ(damaged->data(damaged->index(0), SyncDamagedModel::TitleRole).toString(), u"Revisione trimestrale"_qs);
    EXPECT_EQ(damaged->data(damaged->index(1), SyncDamagedModel::TitleRole).toString(), u"Impostazioni condivise"_qs);
    EXPECT_TRUE(isShown("syncDamaged"));
    EXPECT_EQ(anywhere("syncDamagedText")->property("text").toString(), SyncEngine::damagedText(1, 1));
    EXPECT_FALSE(isShown("syncFailure")) << "the damaged rows say it in full";

    // The way out asks the engine, which replaces the server's copy once it runs (the hosts'
    // test); with no server to reach here it keeps the row held and touches nothing.
    const QList<QQuickItem *> buttons = itemsNamed(m_view->contentItem(), u"syncReplaceButton"_qs);
    ASSERT_EQ(buttons.size(), 2);
    clickOn(buttons.first());
    EXPECT_EQ(damaged->rowCount(), 2);
    EXPECT_TRUE(NoteHistory::versions(kID, u"notes.md"_qs).isEmpty());

    // A readable version arriving, or the row replaced, ends its hold: the list follows.
    Defaults::shared().set(u"syncDamagedRecords"_qs, QVariantMap{{u"settings"_qs, 9}});
    // The map was changed without the engine, so its signal is sent by hand, and after the write:
    // whoever reads the map on the signal must find the new one.
    Q_EMIT SyncEngine::shared().damagedChanged();
    ASSERT_TRUE(waitUntil([&] { return damaged->rowCount() == 1; }));
    EXPECT_EQ(damaged->data(damaged->index(0), SyncDamagedModel::RecordNameRole).toString(), u"settings"_qs);
    EXPECT_EQ(settings->syncPage()->damagedText(), SyncEngine::damagedText(0, 1));
    Defaults::shared().remove(u"syncDamagedRecords"_qs);
    Q_EMIT SyncEngine::shared().damagedChanged();
    ASSERT_TRUE(waitUntil([&] { return !isShown("syncDamaged"); }));
}

#include "SyncPageQmlTest.moc"
