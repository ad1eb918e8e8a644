/*
 * Drives a meeting page's transcript tab over folders written to disk and checks what the tab then
 * shows, offers and refuses. A test writes the meeting's files, opens the page and reads the tab;
 * whatever changes on disk later reaches it through a store reload and a page refresh. Two further
 * fixtures add the moving parts: one a fake recorder for transcribing, the other a real formatter
 * talking to a local HTTP server. Both kinds of run go on after the call that starts them, so the
 * tests wait for the run to end before they check its outcome.
 */
#include "tests/ai/LoopbackAI.h"
#include "tests/ui/detail/PageFixture.h"

#include "tests/support/FakeRecorder.h"

#include "Core/ai/AIManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace {

using View = TranscriptTab::TranscriptView;
using Above = TranscriptTab::AboveCard;

// The id is also the name of the meeting's folder, so the paths expected below are built from it.
const QString kId = QStringLiteral("2026-03-02_09-00-00");
// Two segments that meet at 4; the second has no speaker, so the file also covers a segment
// without that field.
const QByteArray kSegments
    = R"([{"start":0,"end":4,"text":"Ciao","speaker":"me"},{"start":4,"end":9,"text":"Buongiorno"}])";

class TranscriptTabTest : public PageTest
{
};

} // namespace

// One row for each mix of files. The view, the card above it, the button and the no-audio text are
// checked together because they depend on the same files in different ways.
TEST_F(TranscriptTabTest, TheTabShowsTheStateItsFilesGive)
{
    struct Case {
        const char *name;
        Files files;
        View view;
        Above above;
        bool transcribe; // the button is offered
        bool noAudioText;
    };
    // Only the last row writes this. It changes the card above to heldElsewhere, while the text
    // about missing audio still shows.
    const QByteArray held = R"({"title":"Call","audioHeld":true})";
    // Synced needs both segments and audio: the two raw plain rows each lack one of them and fall
    // back to plain. Formatted prose wins even where the synced view would be possible. The two
    // single-track rows are opposites: system.wav can be transcribed but gives no player bar,
    // audio.m4a gives the bar but no transcribe button.
    const QList<Case> cases{
        {"synced",
            {{"mixed_16k.wav", "RIFF"}, {"transcript.txt", "Ciao"}, {"transcript.json", kSegments}},
            View::synced,
            Above::playerBar,
            true,
            false},
        {"raw plain: no segments",
            {{"audio.m4a", "m4a"}, {"transcript.txt", "Ciao"}},
            View::plain,
            Above::playerBar,
            false,
            false},
        {"raw plain: no audio",
            {{"transcript.txt", "Ciao"}, {"transcript.json", kSegments}},
            View::plain,
            Above::nothing,
            false,
            true},
        {"formatted",
            {{"mixed_16k.wav", "RIFF"},
                {"transcript.txt", "Ciao"},
                {"transcript.json", kSegments},
                {"transcript-formatted.txt", "Ciao a tutti."}},
            View::formatted,
            Above::playerBar,
            true,
            false},
        {"only system.wav", {{"system.wav", "RIFF"}, {"notes.md", "# Nota"}}, View::none, Above::nothing, true, false},
        {"only audio.m4a", {{"audio.m4a", "m4a"}}, View::none, Above::playerBar, false, false},
        {"nothing", {{"notes.md", "# Nota"}}, View::none, Above::nothing, false, true},
        {"nothing, audio held",
            {{"notes.md", "# Nota"}, {"meta.json", held}},
            View::none,
            Above::heldElsewhere,
            false,
            true},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each row gets a folder of its own, so no files carry over from the row before. The eight
        // rows give the days 01 to 08; the literal zero leaves room for one digit only, so a tenth
        // row would need another pattern.
        const QString id = u"2026-03-0%1_09-00-00"_qs.arg(++n);
        meeting(id, c.files);
        auto page = open(id);
        EXPECT_EQ(page->transcript()->transcriptView(), c.view) << c.name;
        EXPECT_EQ(page->transcript()->aboveCard(), c.above) << c.name;
        EXPECT_EQ(page->recoverableAudio(), c.transcribe) << c.name;
        EXPECT_EQ(page->transcript()->showsNoAudioText(), c.noAudioText) << c.name;
        // Not a column of the table: the picker is expected exactly where the view is formatted,
        // so a new row gets this check for free.
        EXPECT_EQ(page->transcript()->offersFormatPicker(), c.view == View::formatted) << c.name;
    }
}

TEST_F(TranscriptTabTest, ThePickerSwitchesBetweenTheSyncedPlayerAndTheProseAndANewSegmentsFileIsRead)
{
    // Starts without transcript.json, so leaving the prose can only lead to the plain view
    // although the audio is there.
    meeting(kId,
        {{"mixed_16k.wav", "RIFF"}, {"transcript.txt", "Ciao"}, {"transcript-formatted.txt", "Ciao a tutti."}});
    auto page = open(kId);
    EXPECT_EQ(page->transcript()->transcriptView(), View::formatted);
    EXPECT_EQ(page->shownTranscript(), u"Ciao a tutti."_qs);
    page->transcript()->setShowFormatted(false);
    EXPECT_EQ(page->transcript()->transcriptView(), View::plain); // no segments yet
    EXPECT_EQ(page->shownTranscript(), u"Ciao"_qs);

    // The page is already open when the segments arrive. The file has to be written first, then
    // the store reloaded, then the page refreshed, as each step reads what the one before left.
    // The formatted choice is still off, so the view goes from plain to synced and not back to the
    // prose.
    writeFile(folder(kId) + u"/transcript.json"_qs, kSegments);
    store.reload();
    page->refreshDerived();
    EXPECT_TRUE(page->transcript()->hasSegments());
    EXPECT_EQ(page->transcript()->transcriptView(), View::synced);
    EXPECT_EQ(page->transcript()->playerAudioPath(), folder(kId) + u"/mixed_16k.wav"_qs);
}

// The tab reads the meeting from the page's context: a page turned to another meeting counts
// that meeting's segments and plays from its folder.
TEST_F(TranscriptTabTest, TheTabFollowsThePageToAnotherMeeting)
{
    const QString other = u"2026-03-03_09-00-00"_qs;
    meeting(kId, {{"mixed_16k.wav", "RIFF"}, {"transcript.txt", "Ciao"}, {"transcript.json", kSegments}});
    // Differs from the first meeting in each thing checked below: no segments, no audio in the
    // folder, another text, and audio marked as held.
    meeting(other, {{"transcript.txt", "Altro"}, {"meta.json", R"({"title":"Call","audioHeld":true})"}});
    auto page = open(kId);
    TranscriptTab *tab = page->transcript();
    ASSERT_EQ(tab->transcriptView(), View::synced);

    // Attached after the page has opened, so the signals of opening are not counted and the one
    // required below comes from the change of meeting.
    QSignalSpy changed(tab, &TranscriptTab::changed);
    page->setMeetingID(other);
    EXPECT_GE(changed.size(), 1);
    // Segments and folder must already belong to the new meeting before appear() runs; the view,
    // the card and the text are checked after it.
    EXPECT_FALSE(tab->hasSegments());
    EXPECT_EQ(tab->meetingFolder(), folder(other));
    page->appear();
    EXPECT_EQ(tab->transcriptView(), View::plain);
    EXPECT_EQ(tab->aboveCard(), Above::heldElsewhere);
    // This file does not exist in the second folder. The path is expected all the same, which
    // shows that it is built from the current meeting's folder and not kept from the first.
    EXPECT_EQ(tab->playerAudioPath(), folder(other) + u"/mixed_16k.wav"_qs);
    EXPECT_EQ(page->shownTranscript(), u"Altro"_qs);
}

TEST_F(TranscriptTabTest, TheFormatButtonCountsPiecesWithoutGoingPastTheTotal)
{
    struct Case {
        bool formatting;
        int done;
        int total;
        bool hasFormatted;
        QString label;
    };
    // The label names the piece in work, done + 1, held at the total: 0 of 7 reads 1/7, 6 of 7
    // reads 7/7, and 7 of 7 stays 7/7 instead of 8/7. With a total of 0 or 1 there is no counter.
    // When nothing is running the counts are ignored and only an existing formatted text changes
    // the wording.
    for (const Case &c : {Case{true, 0, 1, false, u"Formatto…"_qs},
             Case{true, 0, 0, false, u"Formatto…"_qs},
             Case{true, 0, 7, false, u"Formatto… 1/7"_qs},
             Case{true, 6, 7, true, u"Formatto… 7/7"_qs},
             Case{true, 7, 7, true, u"Formatto… 7/7"_qs},
             Case{false, 3, 7, false, u"Formatta con AI"_qs},
             Case{false, 0, 0, true, u"Riformatta"_qs}})
        EXPECT_EQ(TranscriptTab::formatButtonLabel(c.formatting, c.done, c.total, c.hasFormatted), c.label)
            << c.done << "/" << c.total;
}

TEST_F(TranscriptTabTest, WithoutAKeyTheFormatterRefusesAndTheTabSaysWhy)
{
    // The provider is chosen on the shared manager and no key is stored for it, which is the one
    // thing that makes the run below refuse.
    AIManager::shared().setProvider(AIProvider::openai);
    meeting(kId, {{"transcript.txt", "Ciao a tutti"}});
    auto page = open(kId);
    // Before the attempt the tab gives no warning: the button is enabled and the reason appears
    // only after formatTranscript() has been called.
    EXPECT_EQ(page->transcript()->formatHint(), QString());
    EXPECT_TRUE(page->transcript()->formatEnabled());
    page->transcript()->formatTranscript();
    // Nothing is waited for here: the refusal is complete when the call returns, with no active
    // run and the error already set.
    EXPECT_FALSE(formatter.activeMeetingID());
    EXPECT_EQ(page->transcript()->formatError(),
        u"Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale."_qs);
    EXPECT_FALSE(page->transcript()->offersFormat()); // no recorder with a usable provider: no button at all
}

// ---- Transcribing a recording from the tab

namespace {

// Adds a recorder to the page fixture, which the transcribe button needs in order to start a run.
class TranscribeFromTabTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Built after the base SetUp because it works on the base's clock, timers and store. The
        // inherited pointer is set here, before a test opens its page.
        m_recorder.emplace(clock, timers, FakeRecorder::Options{.store = &store});
        recorder = m_recorder->model.get();
    }
    void TearDown() override
    {
        // Undone in reverse: the pointer is cleared before the recorder it points to is destroyed,
        // and the recorder goes while the store, clock and timers it uses still exist.
        recorder = nullptr;
        m_recorder.reset();
        PageTest::TearDown();
    }

    // Optional so that its life runs from SetUp to TearDown, inside that of the base's objects,
    // and not from the fixture's construction.
    std::optional<FakeRecorder> m_recorder;
};

} // namespace

TEST_F(TranscribeFromTabTest, ARunIsRefusedWhileOneGoesAndTheButtonComesBackAfterAFailure)
{
    // A system track that cannot be mixed: the recorder fails, and says so itself.
    meeting(kId, {{"system.wav", "not a wave file"}, {"notes.md", "# Nota"}});
    auto page = open(kId);
    EXPECT_EQ(page->transcript()->transcriptView(), View::none);
    // The button is offered although the track holds no wave data; the bad content only comes to
    // light when the run tries to mix it.
    EXPECT_TRUE(page->recoverableAudio());
    EXPECT_TRUE(page->transcript()->transcribeEnabled());

    // The mix may fail before the call returns: what the page said while it ran is noted then.
    bool ran = false;
    bool disabled = false;
    bool refused = false;
    // The page is the connection's context object, so the connection ends with it and the lambda
    // cannot be called for a page that is gone.
    QObject::connect(page->transcript(), &TranscriptTab::changed, page.get(), [&] {
        // Only the first change seen during the run is noted. The flag is set before
        // runTranscribe() is tried again, so a signal sent from inside that second call returns
        // here instead of recursing.
        if (!page->transcript()->recovering() || ran)
            return;
        ran = true;
        disabled = !page->transcript()->transcribeEnabled();
        refused = !page->transcript()->runTranscribe();
    });
    // True means that the run was accepted, not that it succeeded; the failure is read from the
    // recorder afterwards.
    ASSERT_TRUE(page->transcript()->runTranscribe());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(refused);
    ASSERT_TRUE(waitUntil([&] { return !page->transcript()->recovering(); }));
    EXPECT_FALSE(recorder->isLiveSession());
    // Only the start of the message is compared, since what follows is detail of the failure; the
    // full text is printed if the check fails.
    EXPECT_TRUE(recorder->recoverError().startsWith(u"Recupero non riuscito"_qs))
        << recorder->recoverError().toStdString();
    EXPECT_EQ(page->transcript()->transcriptView(), View::none);
    EXPECT_TRUE(page->transcript()->transcribeEnabled());
}

// The run outlives the page that started it. With the page gone the end can only be seen on the
// recorder, and the test passes if the run finishes without touching the destroyed tab.
TEST_F(TranscribeFromTabTest, APageThatGoesDuringTheRunIsLeftAlone)
{
    meeting(kId, {{"system.wav", "not a wave file"}, {"notes.md", "# Nota"}});
    auto page = open(kId);
    ASSERT_TRUE(page->transcript()->runTranscribe());
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return !recorder->isLiveSession(); }));
}

// ---- A real formatting run on the loopback provider

namespace {

// Builds its own page, because its base is the loopback provider's fixture and not PageTest. The
// page gets a store, a formatter and drafts but no recorder, which decides some of the hints
// below.
class FormatFromTabTest : public LoopbackAITest
{
protected:
    void SetUp() override
    {
        LoopbackAITest::SetUp();
        // The base SetUp must come first, as it provides the manager handed over here. The stored
        // key keeps the formatter from refusing the run, as it does in the test without a key.
        m_formatter = std::make_unique<TranscriptFormatter>(shortTimeouts());
        m_formatter->setManager(m_manager.get());
        storeKey(AIProvider::norvane, u"nv-key"_qs);
    }
    void TearDown() override
    {
        // The page holds a plain pointer to the formatter, and the formatter one to the base's
        // manager, so they are taken down in that order before the base.
        m_page.reset();
        m_formatter.reset();
        LoopbackAITest::TearDown();
    }

    // Reloads first so that folders the test has just written are known to the store. The fixture
    // owns the page: a second call replaces it and leaves earlier references dangling.
    MeetingDetailViewModel &open(const QString &id)
    {
        m_store.reload();
        MeetingDetailViewModel::Services services;
        services.store = &m_store;
        services.formatter = m_formatter.get();
        services.drafts = &m_drafts;
        m_page = std::make_unique<MeetingDetailViewModel>(services);
        m_page->setMeetingID(id);
        m_page->appear();
        return *m_page;
    }

    MeetingStore m_store;
    DraftCache m_drafts;
    std::unique_ptr<TranscriptFormatter> m_formatter;
    std::unique_ptr<MeetingDetailViewModel> m_page;
};

} // namespace

TEST_F(FormatFromTabTest, ACleanRunSwitchesToTheProseAndARunWithAnErrorDoesNot)
{
    const QString folder = meeting(kId, {{u"transcript.txt"_qs, "ciao a tutti oggi parliamo del budget"}});
    MeetingDetailViewModel &page = open(kId);
    // Turned off beforehand, so that finding it on after the run shows that the run itself
    // switched it.
    page.transcript()->setShowFormatted(false);
    m_server.setHandler(
        [](const HttpTestServer::Request &) { return norvane(u"Ciao a tutti. Oggi parliamo del budget."_qs); });

    page.transcript()->formatTranscript();
    // These checks come before the wait, while the run is still going: the button is disabled, the
    // hint says one may leave, and the label has no counter.
    EXPECT_TRUE(page.transcript()->formattingThis());
    EXPECT_EQ(page.transcript()->formatLabel(), u"Formatto…"_qs);
    EXPECT_EQ(page.transcript()->formatHint(),
        u"Puoi navigare nell'app: la formattazione continua e verrà salvata da sola."_qs);
    EXPECT_FALSE(page.transcript()->formatEnabled());
    ASSERT_TRUE(waitUntil([&] { return !m_formatter->activeMeetingID(); }));
    EXPECT_TRUE(page.transcript()->showFormatted());
    EXPECT_EQ(page.transcript()->transcriptView(), View::formatted);
    EXPECT_EQ(page.shownTranscript(), u"Ciao a tutti. Oggi parliamo del budget."_qs);
    EXPECT_EQ(page.transcript()->formatError(), QString());
    EXPECT_EQ(page.transcript()->formatLabel(), u"Riformatta"_qs);

    // A second run whose save fails: the earlier prose stays, the form is not switched, the error shows.
    page.transcript()->setShowFormatted(false);
    // A different reply from the first, so that prose from the second run would be noticed on
    // screen or on disk.
    m_server.setHandler([](const HttpTestServer::Request &) { return norvane(u"Di nuovo."_qs); });
    const QString target = folder + u"/transcript-formatted.txt"_qs;
    // Refuses only paths ending in the formatted file's name, so the run gets its reply and fails
    // at the save. The gate is lifted as soon as the run has ended.
    FileIO::setWriteGate([](const QString &file) { return !file.endsWith(u"/transcript-formatted.txt"_qs); });
    page.transcript()->formatTranscript();
    ASSERT_TRUE(waitUntil([&] { return !m_formatter->activeMeetingID(); }));
    FileIO::setWriteGate(nullptr);
    EXPECT_FALSE(page.transcript()->showFormatted());
    EXPECT_TRUE(page.transcript()->formatError().startsWith(u"Trascrizione formattata non salvata"_qs))
        << page.transcript()->formatError().toStdString();
    // Plain and not synced, because this folder has neither segments nor audio.
    EXPECT_EQ(page.transcript()->transcriptView(), View::plain);
    EXPECT_EQ(readFile(target), "Ciao a tutti. Oggi parliamo del budget.");
}

TEST_F(FormatFromTabTest, AnotherMeetingsRunDisablesTheButtonAndSaysSo)
{
    meeting(kId, {{u"transcript.txt"_qs, "uno due tre"}});
    meeting(u"2026-03-03_09-00-00"_qs, {{u"transcript.txt"_qs, "quattro cinque"}});
    m_server.setHandler([](const HttpTestServer::Request &) { return norvane(u"Testo."_qs); });
    MeetingDetailViewModel &page = open(kId);
    m_store.reload();
    const Meeting *other = find(m_store, u"2026-03-03_09-00-00"_qs);
    ASSERT_TRUE(other);
    // Started on the formatter directly, since the open page shows the first meeting and could
    // only format that one.
    m_formatter->format(*other, &m_store);
    // Without a run in progress the checks below would prove nothing, so the test stops here if it
    // did not start.
    ASSERT_TRUE(m_formatter->activeMeetingID());
    EXPECT_FALSE(page.transcript()->formattingThis());
    EXPECT_FALSE(page.transcript()->formatEnabled());
    EXPECT_EQ(page.transcript()->formatLabel(), u"Formatta con AI"_qs);
    // No hint without a usable provider on the recorder; the page has none here.
    EXPECT_EQ(page.transcript()->formatHint(), QString());
    ASSERT_TRUE(waitUntil([&] { return !m_formatter->activeMeetingID(); }));
    EXPECT_TRUE(page.transcript()->formatEnabled());
    EXPECT_EQ(page.transcript()->formattedTranscript(), QString()); // another meeting's text never arrives here
}
