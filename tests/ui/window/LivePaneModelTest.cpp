/*
 * Checks what the live recording pane shows and does for each state of the recorder, then the
 * short message that confirms a marked moment. Tests set the recorder's published flags through
 * its setters or simulate a session with the fixture, and read the result from the pane, which
 * derives phase, layout, texts and source tags from them. The phase table is compared both with
 * the pane and with the static functions behind it, so a flag the pane fails to pass on shows up
 * as a difference. Time in the last test is moved by hand.
 */
#include "ui/window/LivePaneModel.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/theme/ThemeManager.h"
#include "ui/window/MomentFeedback.h"

#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Phase = LivePaneModel::Phase;

// The pane over a real recorder whose published state the test sets as the lifecycle would.
class LivePaneModelTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        // The fixture comes first because it makes the recorder model that the pane is given
        // below.
        WindowFixture::SetUp();
        // The shared store over this test's empty library.
        MeetingStore::shared().reload();
        pane = std::make_unique<LivePaneModel>();
        pane->setRecorder(model);
    }
    void TearDown() override
    {
        // The pane goes before the fixture, while the recorder it was given still exists.
        pane.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<LivePaneModel> pane;
};

// One row of the phase table: the recorder's flags and the window's, and what the pane shows,
// both as words.
struct PhaseRow {
    const char *name;
    // Words may come in any order, and a word left out means that flag is off.
    const char *flags; // starting recording paused stopping live transcribing notes liveText warning hidden
    Phase phase;
    const char *shows; // dot waveform sparkles time resumes stop enabled spinner output liveOutput
};

// Compares whole words, not substrings: "live" must not be found in "liveText", nor "output" in
// "liveOutput".
bool has(const char *words, const char *word)
{
    return QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts).contains(QString::fromLatin1(word));
}

// Builds the flags straight from the row's words, without the recorder, as the reference that the
// pane's own layout is compared with.
LivePaneModel::Flags flagsOf(const char *words)
{
    LivePaneModel::Flags f;
    f.isStarting = has(words, "starting");
    f.isRecording = has(words, "recording");
    f.isPaused = has(words, "paused");
    f.isStopping = has(words, "stopping");
    f.isLiveSession = has(words, "live");
    f.isTranscribing = has(words, "transcribing");
    f.isGeneratingNotes = has(words, "notes");
    f.liveTranscription = has(words, "liveText");
    f.hasWarning = has(words, "warning");
    f.sidebarHidden = has(words, "hidden");
    // Not a word of the table: the test attaches a meeting the store holds, so there is a title in
    // each row.
    f.hasMeetingTitle = true;
    return f;
}

// The rows fix which flag wins. While recording is on, the phase is Recording or Paused even if
// stopping is set; after that transcribing beats both notes and stopping. The stop button needs
// capture and a hidden sidebar, while "enabled" is a separate matter: it is off while starting or
// stopping, yet on when idle with no button shown. "liveOutput" goes with capture and names the
// transcript to use, so it appears even in rows where the output pane itself is hidden.
const PhaseRow phaseRows[] = {
    {"starting", "starting live", Phase::Preparing, "output"},
    {"nothing yet", "live", Phase::Preparing, "output"},
    {"recording, sidebar shown", "live recording", Phase::Recording, "dot time enabled liveOutput"},
    {"recording, sidebar hidden", "live recording hidden", Phase::Recording, "dot time stop enabled liveOutput"},
    {"recording while starting", "live recording starting hidden", Phase::Recording, "dot time stop liveOutput"},
    {"live transcription", "live recording liveText", Phase::Recording, "dot time enabled output liveOutput"},
    {"paused", "live recording paused hidden", Phase::Paused, "dot time resumes stop enabled liveOutput"},
    {"stopping, still capturing", "live recording stopping hidden", Phase::Recording, "dot time stop liveOutput"},
    {"stopping after capture", "live stopping hidden warning", Phase::Stopping, "output"},
    {"transcribing", "live stopping transcribing", Phase::Transcribing, "waveform spinner output"},
    {"transcribing first", "live transcribing notes", Phase::Transcribing, "waveform spinner output"},
    {"generating notes", "live stopping notes", Phase::GeneratingNotes, "sparkles spinner output"},
    {"note outside a session", "notes", Phase::GeneratingNotes, "sparkles spinner output"},
    {"idle", "", Phase::Preparing, "enabled output"},
};

TEST_F(LivePaneModelTest, PhaseTableFollowsTheRecorderFlags)
{
    Meeting meeting;
    meeting.id = QStringLiteral("2026-03-02_09-00-00");
    const QString folder = makeMeetingFolder(Storage::recordingsDirectory(),
        meeting.id,
        {{QStringLiteral("meta.json"), R"({"title":"Budget Q2"})"}});
    ASSERT_FALSE(folder.isEmpty());
    // Without this the store would not know the folder just written, and the rows that capture
    // would show no meeting title.
    MeetingStore::shared().reload();
    QSignalSpy layoutChanges(pane.get(), &LivePaneModel::layoutChanged);

    for (const PhaseRow &row : phaseRows) {
        SCOPED_TRACE(row.name);
        const LivePaneModel::Flags f = flagsOf(row.flags);
        // Through the recorder's own setters, as its lifecycle publishes them.
        model->setActiveMeetingID(meeting.id);
        // The flags change one at a time, so the pane passes through mixtures that no row
        // describes. It is checked only after the last setter.
        model->setIsStarting(f.isStarting);
        model->setIsStopping(f.isStopping);
        model->setIsLiveSession(f.isLiveSession);
        model->setIsRecording(f.isRecording);
        model->setIsPaused(f.isPaused);
        model->setIsTranscribing(f.isTranscribing);
        model->setIsGeneratingNotes(f.isGeneratingNotes);
        model->setLiveTranscription(f.liveTranscription);
        // An empty text means no warning, so this also clears the one set by an earlier row.
        model->setRecordingWarning(f.hasWarning ? RecorderModel::noAudioWarning() : QString());
        pane->setSidebarHidden(f.sidebarHidden);

        // The word "time" stands for the whole capture group: the time, the pause button, the
        // meeting title and the recording group come and go together.
        const bool capturing = has(row.shows, "time");
        EXPECT_EQ(LivePaneModel::phaseOf(f), row.phase);
        // The left side is built from the recorder's state, the right side from the row's words.
        // They differ if the pane drops or mixes up a flag, even one that leaves the phase
        // unchanged.
        EXPECT_EQ(pane->layout(), LivePaneModel::layoutOf(f));
        EXPECT_EQ(pane->phase(), row.phase);
        EXPECT_EQ(pane->title(), LivePaneModel::titleOf(row.phase));
        EXPECT_EQ(pane->showsDot(), has(row.shows, "dot"));
        // At most one symbol is shown, and only sparkles takes the accent colour. With neither
        // word in the row the name must be empty.
        const QString symbol = has(row.shows, "waveform") ? QStringLiteral("waveform")
            : has(row.shows, "sparkles")                  ? QStringLiteral("sparkles")
                                                          : QString();
        EXPECT_EQ(pane->phaseSymbol(), symbol);
        EXPECT_EQ(pane->phaseSymbolAccent(), symbol == u"sparkles");
        EXPECT_EQ(pane->showsTime(), capturing);
        EXPECT_EQ(pane->showsPause(), capturing);
        EXPECT_EQ(pane->showsMeetingTitle(), capturing);
        EXPECT_EQ(pane->showsRecordingGroup(), capturing);
        EXPECT_EQ(pane->pauseResumes(), has(row.shows, "resumes"));
        EXPECT_EQ(pane->showsStop(), has(row.shows, "stop"));
        EXPECT_EQ(pane->stopEnabled(), has(row.shows, "enabled"));
        EXPECT_EQ(pane->showsSpinner(), has(row.shows, "spinner"));
        // The warning does not depend on the phase: the row that stops after capture still shows
        // it.
        EXPECT_EQ(pane->showsWarning(), f.hasWarning);
        EXPECT_EQ(pane->showsOutputPane(), has(row.shows, "output"));
        EXPECT_EQ(pane->layout().outputIsLive, has(row.shows, "liveOutput"));
    }
    const struct {
        Phase phase;
        const char *title;
    } titles[] = {{Phase::Recording, "Registrazione in corso"},
        {Phase::Paused, "In pausa"},
        {Phase::Preparing, "Elaborazione…"},
        {Phase::Stopping, "Elaborazione…"},
        {Phase::Transcribing, "Elaborazione…"},
        {Phase::GeneratingNotes, "Elaborazione…"}};
    // The table above only compares the pane with titleOf; here titleOf itself is held to the
    // actual words.
    for (const auto &t : titles)
        EXPECT_EQ(LivePaneModel::titleOf(t.phase), QString::fromUtf8(t.title));
    EXPECT_GT(layoutChanges.count(), 0);
}

TEST_F(LivePaneModelTest, HeaderTimeAndMeetingTitleFollowTheRecorder)
{
    const struct {
        double seconds;
        const char *label;
    } times[] = {{0, "0:00"}, {125, "2:05"}, {59.5, "1:00"}, {3599.4, "59:59"}, {3599.6, "1:00:00"}, {3725, "1:02:05"}};
    QSignalSpy timeChanges(pane.get(), &LivePaneModel::timeTextChanged);
    for (const auto &t : times) {
        model->setElapsed(t.seconds);
        EXPECT_EQ(pane->timeText(), QString::fromUtf8(t.label)) << t.seconds;
    }
    // Six different labels give at least five changes; the first may equal the text the pane
    // already had.
    EXPECT_GE(timeChanges.count(), 5);

    // No meeting attached, a meeting the store does not hold yet, then that meeting arriving.
    startRecording({});
    EXPECT_FALSE(pane->showsMeetingTitle());
    const QString id = QStringLiteral("2026-03-02_09-00-00");
    model->setActiveMeetingID(id);
    // An id alone is not enough, because the title is read from the store and the folder does not
    // exist yet.
    EXPECT_FALSE(pane->showsMeetingTitle());
    EXPECT_TRUE(pane->meetingTitle().isEmpty());
    ASSERT_FALSE(makeMeetingFolder(Storage::recordingsDirectory(),
        id,
        {{QStringLiteral("meta.json"), R"({"title":"Budget Q2"})"}})
                     .isEmpty());
    // Only the store changes here. The title has to appear with no new signal from the recorder.
    MeetingStore::shared().reload();
    EXPECT_TRUE(pane->showsMeetingTitle());
    EXPECT_EQ(pane->meetingTitle(), u"Budget Q2");
    // Once capture has ended the line goes, though the meeting stays attached.
    stopRecording();
    EXPECT_FALSE(pane->showsMeetingTitle());
}

TEST_F(LivePaneModelTest, SourceTagsByKindOfSession)
{
    using Tags = QList<LiveSourceTag>;
    const QString mic = QStringLiteral("mic.fill");
    const QString speaker = QStringLiteral("speaker.wave.2.fill");
    const struct {
        bool inPerson, micOnly, micActive, systemActive;
        Tags tags;
    } cases[] = {
        {true, true, true, true, {{mic, QStringLiteral("In presenza — solo microfono"), true}}},
        {true, false, false, true, {{mic, QStringLiteral("In presenza — solo microfono"), false}}},
        {false, true, false, true, {{mic, QStringLiteral("Solo microfono"), false}}},
        {false,
            false,
            true,
            false,
            {{mic, QStringLiteral("Tuo audio"), true}, {speaker, QStringLiteral("Interlocutore"), false}}},
    };
    for (const auto &c : cases) {
        model->setInPersonSession(c.inPerson);
        model->setMicOnlySession(c.micOnly);
        model->setMicActive(c.micActive);
        model->setSystemActive(c.systemActive);
        EXPECT_EQ(pane->sourceTags(), c.tags) << c.inPerson << c.micOnly << c.micActive << c.systemActive;
        // The list of values must keep one entry for each tag.
        EXPECT_EQ(pane->sourceTagValues().size(), c.tags.size());
    }

    // A source that stops delivering sound reads as waiting at once.
    QSignalSpy changes(pane.get(), &LivePaneModel::sourceTagsChanged);
    // Relies on the last row of the table, which leaves two tags with the microphone active and
    // the system silent. Index 1 is the other party's tag.
    model->setSystemActive(true);
    EXPECT_TRUE(pane->sourceTags().at(1).active);
    model->setSystemActive(false);
    EXPECT_FALSE(pane->sourceTags().at(1).active);
    // One signal for each switch, on and then off.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(LivePaneModelTest, OutputPaneTakesTheLiveTranscriptOnlyWhileCapturing)
{
    // Three different texts, so that a check can tell which of them the pane has picked.
    model->setLiveTranscript(QStringLiteral("in diretta"));
    model->setTranscript(QStringLiteral("finale"));
    model->setNotes(QStringLiteral("# Nota"));
    startRecording({});
    EXPECT_FALSE(pane->showsOutputPane()); // live transcription off
    model->setLiveTranscription(true);
    EXPECT_TRUE(pane->showsOutputPane());
    EXPECT_EQ(pane->outputTranscript(), u"in diretta");
    // Made after the recording has begun, so it counts only what the stop causes.
    QSignalSpy texts(pane.get(), &LivePaneModel::textsChanged);
    stopRecording();
    EXPECT_GE(texts.count(), 1);
    // Live transcription is still on at this point; the end of capture alone moves the pane to the
    // final transcript.
    EXPECT_EQ(pane->outputTranscript(), u"finale");
    EXPECT_EQ(pane->outputNotes(), u"# Nota");

    // With live transcription off the pane appears as soon as capture stops.
    model->setLiveTranscription(false);
    startRecording({});
    EXPECT_FALSE(pane->showsOutputPane());
    stopRecording();
    EXPECT_TRUE(pane->showsOutputPane());
}

TEST_F(LivePaneModelTest, ControlsOnlyPauseResumeAndStopARunningCapture)
{
    // Idle: the controls do nothing; the stop control never starts a recording.
    pane->togglePause();
    pane->stop();
    EXPECT_FALSE(model->isPaused());
    EXPECT_FALSE(model->isStarting());
    EXPECT_FALSE(model->isLiveSession());
    // The notifier's count would go up if a press had started a session, even one that was over
    // again by now.
    EXPECT_EQ(fake->notifier.started, 0);

    startRecording({});
    pane->togglePause();
    EXPECT_TRUE(model->isPaused());
    EXPECT_TRUE(pane->pauseResumes());
    EXPECT_EQ(model->status(), RecorderModel::pausedText());
    pane->togglePause();
    EXPECT_FALSE(model->isPaused());
    // Two presses but one notice: the resume is not counted as a pause.
    EXPECT_EQ(fake->notifier.paused, 1);

    // Stopping: the control is disabled, and a second press does not start anything.
    const int starts = fake->notifier.started;
    // Set by hand, with capture still running, so the pane is held in the middle of a stop for as
    // long as the checks need.
    model->setIsStopping(true);
    EXPECT_FALSE(pane->stopEnabled());
    pane->stop();
    // Still zero: the press during a stop did not end the session by itself.
    EXPECT_EQ(fake->notifier.stopped, 0);
    // Takes the simulated stop back; otherwise the real press below would find the control
    // disabled.
    model->setIsStopping(false);
    pane->setSidebarHidden(true);
    ASSERT_TRUE(pane->stopEnabled());
    pane->stop();
    // The stop may be over before the call returns or still under way, so both are accepted here.
    // The wait below covers the second case.
    EXPECT_TRUE(model->isStopping() || !model->isRecording());
    ASSERT_TRUE(waitUntil([&] { return !model->isRecording() && !model->isStopping(); }));
    EXPECT_EQ(fake->notifier.stopped, 1);
    pane->stop();
    EXPECT_FALSE(model->isStarting());
    EXPECT_FALSE(model->isLiveSession());
    // Compared with the count taken before the presses, which includes the one real start.
    EXPECT_EQ(fake->notifier.started, starts);
}

TEST_F(LivePaneModelTest, NotesFontFollowsTheTextSize)
{
    ThemeManager &theme = ThemeManager::shared();
    // The theme is shared by the whole process, so the size found here is put back at the end for
    // the tests that follow.
    const TextSize before = theme.textSize();
    QSignalSpy sizes(pane.get(), &LivePaneModel::notesPixelSizeChanged);
    const struct {
        TextSize size;
        int pixels;
    } cases[] = {{TextSize::Medium, 14}, {TextSize::Small, 13}, {TextSize::Large, 17}, {TextSize::XLarge, 21}};
    for (const auto &c : cases) {
        theme.setTextSize(c.size);
        EXPECT_EQ(pane->notesPixelSize(), c.pixels);
    }
    // Four sizes but at least three changes: the first is no change when the theme already stands
    // at Medium.
    EXPECT_GE(sizes.count(), 3);
    theme.setTextSize(before);
}

} // namespace

// A marked moment is told in the window for a moment and a half, whatever page shows; a mark
// that comes too soon to be kept is told all the same, and nothing is told while no recording
// runs.
TEST(MomentFeedbackTest, AMarkIsToldInTheWindowForAMomentAndAHalf)
{
    using namespace std::chrono_literals;
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    // These timers run on the manual clock, so the message's time passes only when the test
    // advances it.
    ManualTimers timers{clock};
    FakeRecorder fake(clock, timers);
    RecorderModel *model = fake.model.get();
    MomentFeedback feedback(model, timers);

    // Nothing is recording, so the mark is refused and leaves no message behind.
    EXPECT_FALSE(model->markMoment());
    EXPECT_FALSE(feedback.shown());

    model->setIsRecording(true);
    // The start is the clock's current time, so the first mark falls at 0:00.
    model->setStartDate(clock.now());
    EXPECT_TRUE(model->markMoment());
    EXPECT_TRUE(feedback.shown());
    EXPECT_EQ(feedback.text(), QStringLiteral("Momento segnato a 0:00"));
    timers.advance(1000ms);
    EXPECT_TRUE(model->markMoment()); // too soon to keep: told all the same, for its own time
    EXPECT_EQ(model->moments().size(), 1);
    // Now two seconds after the first mark and one after the second. A message timed from the
    // first would have gone at 1.5 s, so its being shown proves that the second mark restarted the
    // time. It then ends at 1 + 1.5 = 2.5 s, which the last 500 ms reach.
    timers.advance(1000ms);
    EXPECT_TRUE(feedback.shown());
    timers.advance(500ms);
    EXPECT_FALSE(feedback.shown());
    EXPECT_EQ(feedback.text(), QStringLiteral("Momento segnato a 0:00")); // kept while it fades
}
