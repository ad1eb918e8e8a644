/*
 * Opens detail pages over meeting folders written to disk and checks what the note tabs show for
 * each mix of audio, transcript, notes and recorder state. A test writes the files, opens a page,
 * then changes the recorder or the files and reads the page's answers. The fixture's recorder
 * model is shared by every page a test opens, so a change made for one meeting is also a check
 * that the others stay as they were. File changes are mostly picked up by opening the page again,
 * while recorder changes must reach pages already open.
 */
#include "tests/ui/detail/PageFixture.h"

#include "Core/ai/NoteTemplate.h"
#include "Core/audio/speech/WhisperTranscriber.h"
#include "Core/recorder/RecorderModel.h"
#include "tests/support/FakeRecorder.h"
#include "ui/notes/AudioJump.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace {

using AIContent = MeetingDetailViewModel::AIContent;
using AIBanner = MeetingDetailViewModel::AIBanner;
using AIEmptyArea = MeetingDetailViewModel::AIEmptyArea;

const QString kId = QStringLiteral("2026-03-02_09-00-00");
const QString kOther = QStringLiteral("2026-03-02_11-00-00");
// Enough bytes to count as a recording.
const QByteArray kWav = QByteArray("RIFF") + QByteArray(40, '\0');

// Joins numbered words with single spaces, so the transcript has exactly the asked count: words(3)
// gives "parola0 parola1 parola2". The tests lean on this exactness around the limit of twenty.
QByteArray words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("parola%1").arg(i));
    return list.join(u' ').toUtf8();
}

// The note tabs over real meeting folders and a recording controller whose state the test sets.
class NoteTabsTest : public PageTest
{
protected:
    // The base goes first because the fake recorder is built on the fixture's clock, timers and
    // store. The recorder pointer must be set before a test opens a page or touches the recorder.
    void SetUp() override
    {
        PageTest::SetUp();
        m_recorder.emplace(clock, timers, FakeRecorder::Options{.store = &store});
        recorder = m_recorder->model.get();
    }
    // Undoes SetUp backwards: the shared pointer is cleared before the model it points to is
    // destroyed, and the base, whose clock, timers and store the recorder was given, is torn down
    // last.
    void TearDown() override
    {
        recorder = nullptr;
        m_recorder.reset();
        PageTest::TearDown();
    }

    // The page gets a pointer to the fixture's jump, so the test can read the requests the page
    // makes. The page must not outlive the fixture; a local in the test body meets that.
    std::unique_ptr<MeetingDetailViewModel> openWithJump(const QString &id, const QString &focusFile = {})
    {
        auto page = open(id, focusFile);
        page->setAudioJump(&jump);
        return page;
    }

    AudioJump jump;
    // Optional so that it can be built in SetUp, after the base is ready, and destroyed in
    // TearDown before the base goes.
    std::optional<FakeRecorder> m_recorder;
};

} // namespace

TEST_F(NoteTabsTest, WordsAreCountedAtAnyRunOfWhiteSpace)
{
    // Runs of mixed white space separate words once, and white space alone gives 0 rather than one
    // empty word. The no-break space also separates: "a", "b" and "c" make 3.
    const std::vector<std::pair<QString, int>> cases{
        {QStringLiteral("uno   due\n\ntre"), 3},
        {QStringLiteral(" \t\n  "), 0},
        {QString(), 0},
        {QStringLiteral("a\tb\u00a0c"), 3},
    };
    for (const auto &[text, count] : cases)
        EXPECT_EQ(MeetingDetailViewModel::wordCount(text), count) << text.toStdString();
}

TEST_F(NoteTabsTest, TheTooShortPanelTakesTheTabBelowTwentyWordsWithoutANote)
{
    struct Case {
        const char *name;
        Files files;
        AIContent shown;
    };
    // The limit lies between 19 and 20 words: 19 brings the panel, 20 does not. A note with text
    // wins over a transcript of 3 words, but a note of line breaks alone does not. With neither
    // audio nor transcript there is nothing to call too short, so the prepared meeting keeps the
    // note view.
    const std::vector<Case> cases{
        {"19 words", {{"mixed_16k.wav", kWav}, {"transcript.txt", words(19)}}, AIContent::insufficient},
        {"20 words", {{"mixed_16k.wav", kWav}, {"transcript.txt", words(20)}}, AIContent::note},
        {"a note is never hidden",
            {{"mixed_16k.wav", kWav}, {"transcript.txt", words(3)}, {"notes.md", "# Nota\n"}},
            AIContent::note},
        {"a note of line breaks only is blank",
            {{"mixed_16k.wav", kWav}, {"transcript.txt", words(3)}, {"notes.md", "\n\n"}},
            AIContent::insufficient},
        {"a transcript without audio is a recording", {{"transcript.txt", words(2)}}, AIContent::insufficient},
        {"a prepared meeting", {{"mynotes.md", "Da chiedere"}}, AIContent::note},
    };
    for (const Case &c : cases) {
        // The case's position in the vector gives each case its own folder: the first is
        // 2026-04-01, the sixth 2026-04-06. The loop variable must stay a reference, since the
        // subtraction needs the element's own address, and the pattern gives a valid day for up to
        // nine cases.
        const QString id = QStringLiteral("2026-04-0%1_09-00-00").arg(&c - cases.data() + 1);
        meeting(id, c.files);
        const auto page = open(id);
        EXPECT_EQ(page->aiContent(), c.shown) << c.name;
    }

    // While notes are being written the tab shows its progress instead of the panel.
    meeting(kId, {{"mixed_16k.wav", kWav}, {"transcript.txt", words(19)}});
    const auto page = open(kId);
    EXPECT_EQ(page->aiContent(), AIContent::insufficient);
    // Another meeting's note being written leaves this page as it is.
    ASSERT_TRUE(recorder->beginNotes(kOther));
    EXPECT_EQ(page->aiContent(), AIContent::insufficient);
    EXPECT_EQ(page->aiBanner(), AIBanner::none);
    // Succeeds while the other meeting's request is still open: the limit is one request per
    // meeting, not one in all.
    ASSERT_TRUE(recorder->beginNotes(kId));
    EXPECT_FALSE(recorder->beginNotes(kId)) << "one request per meeting";
    EXPECT_EQ(page->aiContent(), AIContent::note);
    EXPECT_EQ(page->aiBanner(), AIBanner::generating);
    recorder->endNotes(kId);
    recorder->endNotes(kOther);
}

TEST_F(NoteTabsTest, TranscribingThisMeetingComesFirstAndOtherMeetingsLeaveThePageAlone)
{
    meeting(kId, {{"mixed_16k.wav", kWav}, {"transcript.txt", words(5)}});
    meeting(kOther, {{"mixed_16k.wav", kWav}});
    const auto page = open(kId);
    // Created before the recorder changes, so it catches the signal that tells an open page to
    // work out its content again.
    QSignalSpy changed(page.get(), &MeetingDetailViewModel::aiTabChanged);

    recorder->setIsTranscribing(true);
    // The transcribing flag alone does not say whose audio is being worked on. With the other
    // meeting active, this page's 5 words still give the too short panel.
    recorder->setActiveMeetingID(kOther);
    EXPECT_EQ(page->aiContent(), AIContent::insufficient);

    recorder->setActiveMeetingID(kId);
    EXPECT_EQ(page->aiContent(), AIContent::transcribing);
    EXPECT_GT(changed.count(), 0);

    // Without a session, the last output's folder names the meeting.
    recorder->setActiveMeetingID(QString());
    recorder->setLastOutput(folder(kOther) + QStringLiteral("/mixed_16k.wav"));
    EXPECT_EQ(page->aiContent(), AIContent::insufficient);
    // Only the folder in the path differs from the previous output; the file name is the same for
    // both meetings.
    recorder->setLastOutput(folder(kId) + QStringLiteral("/mixed_16k.wav"));
    EXPECT_EQ(page->aiContent(), AIContent::transcribing);

    recorder->setIsTranscribing(false);
    EXPECT_EQ(page->aiContent(), AIContent::insufficient);
}

// A recording that was never transcribed is no short recording: the page says why there is no
// transcript and offers a new try, never the deletion.
TEST_F(NoteTabsTest, AFailedTranscriptionIsToldAsSuchAndARealShortTranscriptKeepsItsPanel)
{
    const QString resources = tempPath(QStringLiteral("resources"));
    ASSERT_TRUE(QDir().mkpath(resources));
    // Its only resource folder is still empty, so the engine starts without program or model. It
    // is a local that the fixture points to, so that pointer has to be cleared before the test
    // ends.
    const WhisperTranscriber engine({resources});
    whisper = &engine;
    // PATH is changed for the whole process and put back at the end. Pointing it at a missing
    // folder keeps a whisper-cli installed on the machine from spoiling the check for the missing
    // program.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");

    const QString noTranscript = QStringLiteral("2026-04-01_09-00-00");
    const QString failed = QStringLiteral("2026-04-02_09-00-00");
    const QString shortOne = QStringLiteral("2026-04-03_09-00-00");
    // Three ways to have under twenty words: audio with no transcript at all, a transcript of 3
    // words with a failure recorded below, and one of 12 words with no failure. Only the last is
    // truly a short recording.
    meeting(noTranscript, {{"mixed_16k.wav", kWav}});
    meeting(failed, {{"mixed_16k.wav", kWav}, {"transcript.txt", words(3)}});
    meeting(shortOne, {{"mixed_16k.wav", kWav}, {"transcript.txt", words(12)}});
    const QString message = QStringLiteral("Trascrizione non riuscita. (Whisper terminato con errore (codice 3).)");
    recorder->setTranscribeFailure(RecorderModel::TranscribeFailure{failed, message});

    const auto first = open(noTranscript);
    const auto second = open(failed);
    const auto third = open(shortOne);
    EXPECT_EQ(first->aiContent(), AIContent::transcriptionFailed);
    EXPECT_EQ(second->aiContent(), AIContent::transcriptionFailed);
    EXPECT_EQ(third->aiContent(), AIContent::insufficient);

    // The pipeline's message where it has one; else what is missing and the command that fixes it.
    EXPECT_EQ(second->transcriptionFailureText(), message);
    // Words a user of the package can act on: no project folder, no script.
    EXPECT_TRUE(first->transcriptionFailureText().contains(u"whisper-cli non c'è"));
    EXPECT_FALSE(first->transcriptionFailureText().contains(u"scripts/"));
    // The same open page is asked after each step, so the text has to be worked out from the
    // folder at that time: first the program is missing, then only the model, then nothing.
    const QString cli = resources + QStringLiteral("/whisper-cli");
    writeFile(cli, QByteArrayLiteral("#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(cli, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(first->transcriptionFailureText().contains(u"«ggml-large-v3-turbo-q5_0.bin» non c'è"));
    EXPECT_TRUE(first->transcriptionFailureText().contains(u"~/.local/share/Norvane/models"))
        << first->transcriptionFailureText().toStdString();
    EXPECT_FALSE(first->transcriptionFailureText().contains(u"scripts/"));
    // The content is a dummy; the file's presence is enough to move the text on to the plain
    // message.
    writeFile(resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"), QByteArrayLiteral("model"));
    EXPECT_EQ(first->transcriptionFailureText(), u"L'audio della registrazione è salvato, ma non è stato trascritto.");

    // The failure of another meeting, or a recording still going into this one, changes nothing.
    QSignalSpy changed(second.get(), &MeetingDetailViewModel::aiTabChanged);
    // The recorder holds one failure at a time. Naming the third meeting takes it from the second,
    // whose 3 words then count as a short transcript again.
    recorder->setTranscribeFailure(RecorderModel::TranscribeFailure{shortOne, message});
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(second->aiContent(), AIContent::insufficient);
    EXPECT_EQ(third->aiContent(), AIContent::transcriptionFailed);
    recorder->setTranscribeFailure(std::nullopt);
    EXPECT_EQ(third->aiContent(), AIContent::insufficient);
    // A live session in the meeting explains the missing transcript, so the page must not call it
    // failed. Once the session belongs to another meeting, the failure is back, but a new try has
    // to wait.
    recorder->setIsLiveSession(true);
    recorder->setActiveMeetingID(noTranscript);
    EXPECT_NE(first->aiContent(), AIContent::transcriptionFailed);
    recorder->setActiveMeetingID(kOther);
    EXPECT_EQ(first->aiContent(), AIContent::transcriptionFailed);
    // The recorder is busy: no new try now.
    EXPECT_FALSE(first->mayTranscribeAgain());
    recorder->setActiveMeetingID(QString());
    recorder->setIsLiveSession(false);
    EXPECT_TRUE(first->mayTranscribeAgain());

    // Raw tracks alone are a recording too; a saved note is never hidden.
    const QString tracks = QStringLiteral("2026-04-04_09-00-00");
    const QString noted = QStringLiteral("2026-04-05_09-00-00");
    meeting(tracks, {{"system.wav", kWav}, {"mic.wav", kWav}});
    meeting(noted, {{"mixed_16k.wav", kWav}, {"notes.md", "# Nota\n"}});
    EXPECT_EQ(open(tracks)->aiContent(), AIContent::transcriptionFailed);
    EXPECT_EQ(open(noted)->aiContent(), AIContent::note);

    // The new try is the completion of an interrupted session.
    first->transcribeAgain();
    // The session runs on the timers and events that the wait keeps moving. Afterwards the last
    // output must be this meeting's existing audio, not a new folder.
    ASSERT_TRUE(waitUntil([&] { return !recorder->isLiveSession(); }));
    EXPECT_EQ(recorder->lastOutput(), folder(noTranscript) + QStringLiteral("/mixed_16k.wav"));
    // The engine is destroyed when the test returns, so the fixture must let go of it here.
    whisper = nullptr;
    qputenv("PATH", savedPath);
}

TEST_F(NoteTabsTest, TheEmptyNoteAreaSaysWhatIsMissingAndOnlyOneBannerShows)
{
    // A transcript of white space counts as none. Both the key and the transcript are missing, and
    // the key is named first; setting it uncovers the second reason.
    meeting(kId, {{"mixed_16k.wav", kWav}, {"transcript.txt", " \n "}});
    auto page = open(kId);
    EXPECT_EQ(page->aiEmptyArea(), AIEmptyArea::noKey);
    recorder->setApiKeyConfigured(true);
    EXPECT_EQ(page->aiEmptyArea(), AIEmptyArea::noTranscript);

    meeting(kOther,
        {{"mixed_16k.wav", kWav},
            {"transcript.txt", words(30)},
            {"notes.md", "\n\n"},
            {"meta.json", R"({"summaryTruncated":true})"}});
    page = open(kOther);
    // Line breaks alone are a note: the renderer shows, not "Note non ancora generate.".
    EXPECT_EQ(page->aiEmptyArea(), AIEmptyArea::note);
    EXPECT_EQ(page->aiBanner(), AIBanner::truncated);
    // Never published: no stale-copy banner.
    EXPECT_FALSE(page->meeting()->publishedId);

    writeFile(folder(kOther) + QStringLiteral("/notes.md"), "# Nota\n");
    writeFile(folder(kOther) + QStringLiteral("/mynotes-synced.md"), "vecchie");
    writeFile(folder(kOther) + QStringLiteral("/mynotes.md"), "nuove");
    page = open(kOther);
    // The truncated mark is still in meta.json, but personal notes that differ from their synced
    // copy outrank it. A note being written outranks both, as the next lines check.
    EXPECT_EQ(page->aiBanner(), AIBanner::notesChanged);
    ASSERT_TRUE(recorder->beginNotes(kOther));
    EXPECT_EQ(page->aiBanner(), AIBanner::generating);
    // The editor of the AI note takes no typing while the note is rewritten.
    EXPECT_TRUE(page->property("aiReadOnly").toBool());
    recorder->endNotes(kOther);
    EXPECT_FALSE(page->property("aiReadOnly").toBool());

    // Emptied personal notes no longer count as changed, although the synced copy still holds
    // text, so the truncated banner comes back.
    writeFile(folder(kOther) + QStringLiteral("/mynotes.md"), QByteArray());
    page = open(kOther);
    EXPECT_EQ(page->aiEmptyArea(), AIEmptyArea::note);
    EXPECT_EQ(page->aiBanner(), AIBanner::truncated);

    const QString empty = QStringLiteral("2026-04-09_09-00-00");
    meeting(empty, {{"mixed_16k.wav", kWav}, {"transcript.txt", words(30)}});
    page = open(empty);
    EXPECT_EQ(page->aiEmptyArea(), AIEmptyArea::notGenerated);
    EXPECT_TRUE(page->offersGenerateAnyway());
}

TEST_F(NoteTabsTest, TheMenusStoreANewChoiceAndIgnoreTheCurrentOne)
{
    meeting(kId, {{"meta.json", R"({"title":"Budget"})"}});
    const auto page = open(kId);
    const QByteArray before = readFile(folder(kId) + QStringLiteral("/meta.json"));
    QSignalSpy settings(page.get(), &MeetingDetailViewModel::settingsChanged);

    // Choosing what is already chosen must neither rewrite meta.json, compared byte by byte, nor
    // emit the signal.
    const int current = page->templateIndex();
    ASSERT_GE(current, 0);
    page->chooseTemplate(current);
    page->chooseDetail(page->detailIndex());
    EXPECT_EQ(readFile(folder(kId) + QStringLiteral("/meta.json")), before);
    EXPECT_EQ(settings.count(), 0);

    // Wraps round so the index stays in range: from the last template it goes to the first. It
    // differs from the current one as long as there are at least two templates.
    const int other = (current + 1) % int(NoteTemplate::all().size());
    page->chooseTemplate(other);
    page->chooseDetail(2);
    EXPECT_EQ(settings.count(), 2);
    EXPECT_EQ(page->templateName(), NoteTemplate::all().at(other).name);
    EXPECT_EQ(store.templateID(*page->meeting()), NoteTemplate::all().at(other).id);
    EXPECT_EQ(store.detail(*page->meeting()), SummaryDetail::dettagliato);
    // Out of range: nothing.
    page->chooseTemplate(99);
    EXPECT_EQ(settings.count(), 2);
}

TEST_F(NoteTabsTest, MomentsReplayFromFortySecondsBeforeAndTimesInTheNoteExactly)
{
    // Stored out of order on purpose: the page must list 25 before 100.
    meeting(kId, {{"mixed_16k.wav", kWav}, {"notes.md", "# Nota\n"}, {"moments.json", R"([{"at":100},{"at":25}])"}});
    const auto page = openWithJump(kId);
    const QVariantList moments = page->moments();
    ASSERT_EQ(moments.size(), 2);
    EXPECT_EQ(moments.at(0).toMap().value(QStringLiteral("at")).toDouble(), 25);

    // Each pair is the moment and the expected start, 40 seconds earlier but never below zero: 100
    // gives 60, while 25 would give -15 and becomes 0.
    const std::vector<std::pair<double, double>> cases{{25, 0}, {100, 60}};
    for (const auto &[at, from] : cases) {
        // Goes back to the AI tab on each pass, so the switch to the transcript is tested both
        // times.
        page->setTab(MeetingDetailViewModel::Tab::ai);
        page->playMoment(at);
        EXPECT_EQ(page->tab(), MeetingDetailViewModel::Tab::transcript);
        ASSERT_TRUE(jump.request());
        EXPECT_EQ(jump.request()->meeting, kId);
        EXPECT_EQ(jump.request()->at, from) << at;
    }
    // The same moment twice is two requests.
    page->playMoment(100);
    // The number is what tells two requests for the same meeting and time apart; without it the
    // second click would look like no change.
    const int first = jump.request()->n;
    page->playMoment(100);
    EXPECT_EQ(jump.request()->n, first + 1);

    page->playAt(100);
    EXPECT_EQ(jump.request()->at, 100);

    // This meeting has a moment but no audio to replay, so the list is empty.
    meeting(kOther, {{"moments.json", R"([{"at":100}])"}});
    EXPECT_TRUE(open(kOther)->moments().isEmpty());
    // A damaged file hides the row.
    writeFile(folder(kId) + QStringLiteral("/moments.json"), "[{");
    EXPECT_TRUE(open(kId)->moments().isEmpty());
}

TEST_F(NoteTabsTest, PersonalNotesBlankRulesAndTheFocusLineGoToTheirOwnNote)
{
    const std::vector<std::tuple<QString, bool, bool>> cases{
        // text, blank for the preparation, nothing to show in the preview
        {QStringLiteral("\n\n"), true, false},
        {QStringLiteral("   \t"), true, true},
        {QString(), true, true},
        {QStringLiteral(" x "), false, false},
    };
    // The two rules part only on line breaks alone: blank for the preparation, yet something to
    // show in the preview.
    for (const auto &[text, blank, empty] : cases) {
        EXPECT_EQ(NoteDrafts::blank(text), blank) << text.toStdString();
        EXPECT_EQ(NoteDrafts::previewEmpty(text), empty) << text.toStdString();
    }

    meeting(kId, {{"mynotes.md", "- [ ] Uno\n- [ ] Due\n"}, {"notes.md", "# Nota\n"}});
    auto page = open(kId, QStringLiteral("mynotes.md"));
    page->setFocusLine(1);
    EXPECT_EQ(page->personalFocusLine(), 1);
    EXPECT_EQ(page->aiFocusLine(), -1);
    // The line set earlier is kept and follows the focus file: the AI note now gets 1 and the
    // personal notes fall back to -1, which means no focus line.
    page->setFocusFile(QStringLiteral("notes.md"));
    EXPECT_EQ(page->personalFocusLine(), -1);
    EXPECT_EQ(page->aiFocusLine(), 1);
}
