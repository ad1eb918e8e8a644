/*
 * Shows the meeting page's QML in a view, clicks its items as a user would and checks both the
 * visible items and the view model behind them. A test writes a meeting folder, reloads the store,
 * shows the page and then finds items by name. Input is followed by settle(), since items appear
 * and go only after the view has caught up. The recorder model, the store, the conflict marks and
 * the date locale are shared by the whole process, so the fixture sets up what it needs before the
 * page is made.
 */
#include "Core/ai/AIManager.h"
#include "Core/base/DateText.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncConflicts.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/TestNeeds.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/detail/MeetingDetailViewModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <optional>

// The QML modules are static plugins: without these references the linker could leave them out and
// the page's imports would fail.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)

namespace {

const QString kId = QStringLiteral("2026-03-09_10-00-00");

// The page's player reaches a sound server through Qt Multimedia, which looks for one once per
// process: the test's own server (scripts/pulse-test-server, or a private one started here) is
// named before any test runs.
std::optional<QString> s_soundServer;
// Filled with the reason when no server is found; the skip message prints it.
QString s_noSoundServer;

class SoundServer : public testing::Environment
{
public:
    // GoogleTest runs this once, ahead of the first test.
    void SetUp() override { s_soundServer = PulseTestServer::address(&s_noSoundServer); }
};
// The variable exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest owns the environment and deletes it, so nothing here may.
const testing::Environment *const s_soundServerEnvironment = testing::AddGlobalTestEnvironment(new SoundServer);

// The meeting page of a recording with timed segments and a formatted transcript.
class TranscriptTabQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        if (!s_soundServer) {
            NORVANE_SKIP_WITHOUT("no sound server for the page's player: " << s_noSoundServer.toStdString());
        }
        failOnWarnings();
        // A fixed locale keeps dates in the page the same on every machine.
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        // The two segments run from 0 to 4 and from 4 to 9, so the moment at 5 falls in the
        // second. The audio file is just the four bytes "RIFF": it has to exist, not to play.
        makeMeetingFolder(Storage::recordingsDirectory(),
            kId,
            {{u"meta.json"_qs, R"({"title":"Budget"})"},
                {u"mixed_16k.wav"_qs, "RIFF"},
                {u"notes.md"_qs, "# Nota\n"},
                {u"transcript.txt"_qs, "Ciao a tutti.\nParliamo del budget.\n"},
                {u"transcript.json"_qs,
                    R"([{"start":0,"end":4,"text":"Ciao a tutti.","speaker":"me"},)"
                    R"({"start":4,"end":9,"text":"Parliamo del budget.","speaker":"other"}])"},
                {u"moments.json"_qs, R"([{"at":5}])"},
                {u"transcript-formatted.txt"_qs, "Ciao a tutti. Parliamo del budget."}});
        MeetingStore::shared().reload();
        // Remembered before the fake takes its place, so that TearDown can put it back.
        m_previous = RecorderModel::shared();
        m_recorder.model->setApiKeyConfigured(true);
        AIManager::shared().setProvider(AIProvider::openai); // a provider that needs a key, and has none
        RecorderModel::setShared(m_recorder.model.get());
    }
    void TearDown() override
    {
        // The view goes first, while the recorder its page may use is still alive; the shared
        // pointer is then restored before m_recorder is destroyed with the fixture.
        m_view.reset();
        RecorderModel::setShared(m_previous);
        // Marks left behind would put banners on the page of the next test, which uses the same
        // id.
        SyncConflicts::shared().clearConflict(kId);
        SyncConflicts::shared().clearAttachmentConflict(kId);
        m_view.reset();
        DateText::setLocaleForTests(QString());
        QmlTest::TearDown();
    }

    MeetingDetailViewModel *show()
    {
        // The search text occurs in the transcript, and that makes the page open on the transcript
        // tab.
        QQuickItem *page = showFile(u"Norvane/Detail/MeetingDetailView.qml"_qs,
            QSize(900, 700),
            {{u"meetingID"_qs, kId}, {u"searchText"_qs, u"budget"_qs}});
        // Null when the page could not be loaded. A function that returns a value cannot use
        // ASSERT, so the failure is only recorded here and callers assert on the result.
        auto *model = page ? page->property("model").value<MeetingDetailViewModel *>() : nullptr;
        // What follows the note is made after the first frame.
        EXPECT_TRUE(model && waitUntil([&] { return model->shown(); }));
        settle();
        return model;
    }
    void press(QQuickItem *item)
    {
        // A null item fails the test, but ASSERT leaves only this function: the caller goes on
        // with its next line.
        ASSERT_TRUE(item);
        click(m_view.get(), centre(item));
        settle();
    }
    // Hidden items are not found, so a null result covers both an item never made and one not
    // shown.
    QQuickItem *named(const QString &name) const { return visibleChild(m_view->rootObject(), name); }
    // The buttons inside an item, in their order.
    static QList<QQuickItem *> buttonsIn(QQuickItem *item)
    {
        QList<QQuickItem *> found;
        for (QQuickItem *child : item->childItems()) {
            // Matched by class name because the C++ type of Qt's buttons is not part of its public
            // headers.
            if (child->inherits("QQuickAbstractButton") && child->isVisible())
                found.append(child);
            found += buttonsIn(child);
        }
        return found;
    }

    // The declaration order counts: the timers take the clock, and the recorder takes both, so
    // each must be built after what it refers to.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(12, 0), Qt::UTC)};
    ManualTimers m_timers{m_clock};
    FakeRecorder m_recorder{m_clock, m_timers};
    RecorderModel *m_previous = nullptr;
};

} // namespace

TEST_F(TranscriptTabQmlTest, TheFormsSwitchBetweenProseUnderTheBarAndTheSyncedPlayer)
{
    MeetingDetailViewModel *model = show();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->tab(), MeetingDetailViewModel::Tab::transcript); // chosen by the search
    settle();
    EXPECT_TRUE(named(u"playerBar"_qs));
    EXPECT_TRUE(named(u"transcriptCard"_qs));
    EXPECT_FALSE(named(u"syncedTranscript"_qs));
    QQuickItem *text = named(u"transcriptText"_qs);
    ASSERT_TRUE(text);
    // This is the content of "transcript-formatted.txt"; the raw file has the same sentences on
    // two lines.
    EXPECT_EQ(text->property("text").toString(), u"Ciao a tutti. Parliamo del budget."_qs);

    // "Grezza": the timed segments under the player, with their moment and speakers.
    QQuickItem *picker = named(u"formatPicker"_qs);
    ASSERT_TRUE(picker);
    const QList<QQuickItem *> pills = buttonsIn(picker);
    // Following the order in the picker, pills[0] is the formatted text and pills[1] the raw one.
    ASSERT_EQ(pills.size(), 2);
    press(pills[1]);
    EXPECT_FALSE(model->transcript()->showFormatted());
    QQuickItem *list = named(u"syncedTranscript"_qs);
    ASSERT_TRUE(list);
    EXPECT_FALSE(named(u"transcriptCard"_qs));
    // One row for each segment in "transcript.json".
    EXPECT_EQ(list->property("count").toInt(), 2);
    const QList<QQuickItem *> labels = itemsNamed(list, u"speakerLabel"_qs);
    ASSERT_FALSE(labels.isEmpty());
    // The speaker "me" is shown as "Tu".
    EXPECT_EQ(labels[0]->property("text").toString(), u"Tu"_qs);
    EXPECT_EQ(itemsNamed(m_view->rootObject(), u"transcriptMomentChip"_qs).size(), 1);
    // On an empty list value(0) gives null, which press() reports. The clicks on the line and the
    // chip have no expectation of their own; they must go through without a QML warning.
    press(itemsNamed(list, u"segmentLine"_qs).value(0));
    press(itemsNamed(m_view->rootObject(), u"transcriptMomentChip"_qs).value(0));
    press(pills[0]);
    EXPECT_TRUE(model->transcript()->showFormatted());
    EXPECT_TRUE(named(u"transcriptCard"_qs));

    // Without a key for the provider the formatter refuses; the tab says why, in red.
    QQuickItem *format = named(u"formatButton"_qs);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->property("text").toString(), u"Riformatta"_qs);
    press(format);
    QQuickItem *error = named(u"formatError"_qs);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->property("text").toString(),
        u"Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale."_qs);
}

TEST_F(TranscriptTabQmlTest, ARecordingWithoutTranscriptOffersToTranscribeIt)
{
    const QString id = u"2026-03-10_10-00-00"_qs;
    // The sound file is not a valid wave, but its presence is enough for the page to offer
    // transcription instead of saying that there is no audio.
    makeMeetingFolder(Storage::recordingsDirectory(),
        id,
        {{u"system.wav"_qs, "not a wave file"}, {u"notes.md"_qs, "# Nota"}});
    MeetingStore::shared().reload();
    QQuickItem *page = showFile(u"Norvane/Detail/MeetingDetailView.qml"_qs, QSize(900, 700), {{u"meetingID"_qs, id}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    // No search text is passed here, so the tab has to be chosen by hand.
    model->setTab(MeetingDetailViewModel::Tab::transcript);
    settle();
    EXPECT_TRUE(named(u"noTranscriptText"_qs));
    EXPECT_FALSE(named(u"noAudioText"_qs));
    EXPECT_FALSE(named(u"formatButton"_qs));
    QQuickItem *button = named(u"transcribeButton"_qs);
    ASSERT_TRUE(button);
    // The run may end within the press: what the button showed while it ran is noted then.
    bool ran = false;
    bool disabledWhileRunning = false;
    bool spinnerWhileRunning = false;
    // Connected before the press, as the run may be over when press() returns. Only changes during
    // the run are noted; the last one, when recovering() is false again, must not overwrite the
    // flags.
    QObject::connect(model->transcript(), &TranscriptTab::changed, model, [&] {
        if (!model->transcript()->recovering())
            return;
        ran = true;
        disabledWhileRunning = !button->isEnabled();
        spinnerWhileRunning = named(u"transcribeSpinner"_qs) != nullptr;
    });
    press(button);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(spinnerWhileRunning);
    ASSERT_TRUE(waitUntil([&] { return !model->transcript()->recovering(); }));
    settle();
    // However the run ended, the button can be pressed again.
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(TranscriptTabQmlTest, BothConflictBannersShowAndEachAcknowledgesItsOwn)
{
    // Marked before the page is shown, so both banners are there from the start.
    SyncConflicts::shared().markConflict(kId);
    SyncConflicts::shared().markAttachmentConflict(kId);
    MeetingDetailViewModel *model = show();
    ASSERT_TRUE(model);
    settle();
    // A banner is made while it shows and goes with its acknowledgement.
    QPointer<QQuickItem> note = visibleChild(m_view->rootObject(), u"conflictBanner"_qs);
    QPointer<QQuickItem> attachment = visibleChild(m_view->rootObject(), u"attachmentConflictBanner"_qs);
    ASSERT_TRUE(note);
    ASSERT_TRUE(attachment);
    // Scene y grows downwards: the note's banner sits above the one for attachments.
    EXPECT_LT(note->mapToScene({}).y(), attachment->mapToScene({}).y());

    // Both banners have a button of this name, so the search starts inside the one meant.
    click(m_view.get(), centre(itemNamed(note, u"acknowledgeButton"_qs)));
    settle();
    EXPECT_FALSE(model->banners()->showsConflict());
    EXPECT_FALSE(visibleChild(m_view->rootObject(), u"conflictBanner"_qs));
    // The pointer clears itself if the item is destroyed, so this also shows that the first
    // acknowledgement left the second banner standing.
    ASSERT_TRUE(attachment);
    EXPECT_TRUE(attachment->isVisible());
    click(m_view.get(), centre(itemNamed(attachment, u"acknowledgeButton"_qs)));
    settle();
    EXPECT_FALSE(visibleChild(m_view->rootObject(), u"attachmentConflictBanner"_qs));
    // The shared mark has to go too; a banner merely hidden would return when the page is next
    // opened.
    EXPECT_TRUE(SyncConflicts::shared().attachmentConflicted().isEmpty());
}

TEST_F(TranscriptTabQmlTest, ThePopoverShowsTheLinkAndTheBarItsFiles)
{
    const QString id = u"2026-03-11_10-00-00"_qs;
    // The link is stored complete, and the popover must show it as it stands. No service runs in
    // this test, so nothing below may really withdraw the page.
    makeMeetingFolder(Storage::recordingsDirectory(),
        id,
        {{u"meta.json"_qs,
             R"({"title":"Delta","publishedId":"p1","publishedKey":"k","publishedURL":"https://x.example/p/p1#k"})"},
            {u"notes.md"_qs, "# Delta\n"},
            {u"attachments/Offerta.pdf"_qs, "x"},
            {u"attachments/Schema.png"_qs, "x"}});
    MeetingStore::shared().reload();
    QQuickItem *page = showFile(u"Norvane/Detail/MeetingDetailView.qml"_qs, QSize(900, 700), {{u"meetingID"_qs, id}});
    ASSERT_TRUE(page);
    auto *model = page->property("model").value<MeetingDetailViewModel *>();
    settle();

    // The bar lists the files; removing both hides it.
    ASSERT_TRUE(named(u"attachmentsBar"_qs));
    EXPECT_EQ(itemsNamed(m_view->rootObject(), u"attachmentChip"_qs).size(), 2);

    model->sharing()->setShowShare(true);
    settle();
    QQuickItem *link = named(u"publishedLink"_qs);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->property("text").toString(), u"https://x.example/p/p1#k"_qs);
    EXPECT_FALSE(named(u"createLinkButton"_qs));
    press(named(u"copyLinkButton"_qs));
    // This press only asks for confirmation.
    press(named(u"disableShareButton"_qs));
    EXPECT_TRUE(model->sharing()->confirmDisableShare());
    settle();
    // Searched from the window's content item and not from the page, because the dialog does not
    // sit under the page's root object.
    QQuickItem *cancel = itemNamed(m_view->contentItem(), u"cancelDisableShare"_qs);
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisible());
    press(cancel);
    EXPECT_FALSE(model->sharing()->confirmDisableShare());
    EXPECT_TRUE(model->sharing()->published());
    // Not working after the cancel means that no withdrawal was started.
    EXPECT_FALSE(model->sharing()->working());

    // Every chip's map carries the path of its file, and that path is what remove() takes.
    for (const QVariant &chip : model->attachments()->chips())
        model->attachments()->remove(chip.toMap().value(u"path"_qs).toString());
    settle();
    EXPECT_FALSE(named(u"attachmentsBar"_qs));
}
