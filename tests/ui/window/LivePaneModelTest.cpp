#include "tests/ui/window/WindowFixture.h"
#include "ui/theme/ThemeManager.h"
#include "ui/window/LivePaneModel.h"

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
        WindowFixture::SetUp();
        // The shared store over this test's empty library.
        MeetingStore::shared().reload();
        pane = std::make_unique<LivePaneModel>();
        pane->setRecorder(model.get());
    }
    void TearDown() override
    {
        pane.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<LivePaneModel> pane;
};

// One row of the phase table: the recorder's flags and the window's, and what the pane shows.
struct PhaseRow {
    const char *name;
    LivePaneModel::Flags flags;
    Phase phase;
    const char *title;
    bool dot;
    const char *symbol;
    bool accent;
    bool timeAndPause; // time, pause control, meeting title, recording group
    bool resumes;
    bool stop;
    bool stopEnabled;
    bool spinner;
    bool output;
    bool outputLive;
};

LivePaneModel::Flags flags(std::initializer_list<bool LivePaneModel::Flags::*> set)
{
    LivePaneModel::Flags out;
    out.hasMeetingTitle = true;
    for (bool LivePaneModel::Flags::*field : set)
        out.*field = true;
    return out;
}

using F = LivePaneModel::Flags;

const PhaseRow phaseRows[] = {
    {"starting", flags({&F::isStarting, &F::isLiveSession}), Phase::Preparing, "Elaborazione…", false, "", false,
        false, false, false, false, false, true, false},
    {"nothing yet", flags({&F::isLiveSession}), Phase::Preparing, "Elaborazione…", false, "", false, false, false,
        false, false, false, true, false},
    {"recording, sidebar shown", flags({&F::isLiveSession, &F::isRecording}), Phase::Recording,
        "Registrazione in corso", true, "", false, true, false, false, true, false, false, true},
    {"recording, sidebar hidden", flags({&F::isLiveSession, &F::isRecording, &F::sidebarHidden}), Phase::Recording,
        "Registrazione in corso", true, "", false, true, false, true, true, false, false, true},
    {"recording while still starting", flags({&F::isLiveSession, &F::isRecording, &F::isStarting, &F::sidebarHidden}),
        Phase::Recording, "Registrazione in corso", true, "", false, true, false, true, false, false, false, true},
    {"recording, live transcription", flags({&F::isLiveSession, &F::isRecording, &F::liveTranscription}),
        Phase::Recording, "Registrazione in corso", true, "", false, true, false, false, true, false, true, true},
    {"paused", flags({&F::isLiveSession, &F::isRecording, &F::isPaused, &F::sidebarHidden}), Phase::Paused,
        "In pausa", true, "", false, true, true, true, true, false, false, true},
    {"stopping, capture still running", flags({&F::isLiveSession, &F::isRecording, &F::isStopping, &F::sidebarHidden}),
        Phase::Recording, "Registrazione in corso", true, "", false, true, false, true, false, false, false, true},
    {"stopping after capture", flags({&F::isLiveSession, &F::isStopping, &F::sidebarHidden}), Phase::Stopping,
        "Elaborazione…", false, "", false, false, false, false, false, false, true, false},
    {"transcribing", flags({&F::isLiveSession, &F::isStopping, &F::isTranscribing}), Phase::Transcribing,
        "Elaborazione…", false, "waveform", false, false, false, false, false, true, true, false},
    {"transcribing wins over the note", flags({&F::isLiveSession, &F::isTranscribing, &F::isGeneratingNotes}),
        Phase::Transcribing, "Elaborazione…", false, "waveform", false, false, false, false, false, true, true, false},
    {"generating notes", flags({&F::isLiveSession, &F::isStopping, &F::isGeneratingNotes}),
        Phase::GeneratingNotes, "Elaborazione…", false, "sparkles", true, false, false, false, false, true, true,
        false},
    {"note rewritten outside a session", flags({&F::isGeneratingNotes}), Phase::GeneratingNotes, "Elaborazione…",
        false, "sparkles", true, false, false, false, false, true, true, false},
    {"idle", flags({}), Phase::Preparing, "Elaborazione…", false, "", false, false, false, false, true, false, true,
        false},
};

TEST_F(LivePaneModelTest, PhaseTableFollowsTheRecorderFlags)
{
    Meeting meeting;
    meeting.id = QStringLiteral("2026-03-02_09-00-00");
    const QString folder = makeMeetingFolder(Storage::recordingsDirectory(),
        meeting.id,
        {{QStringLiteral("meta.json"), R"({"title":"Budget Q2"})"}});
    ASSERT_FALSE(folder.isEmpty());
    MeetingStore::shared().reload();
    QSignalSpy layoutChanges(pane.get(), &LivePaneModel::layoutChanged);

    for (const PhaseRow &row : phaseRows) {
        SCOPED_TRACE(row.name);
        const F &f = row.flags;
        // Through the recorder's own setters, as its lifecycle publishes them.
        model->setActiveMeetingID(f.hasMeetingTitle ? meeting.id : QString());
        model->setIsStarting(f.isStarting);
        model->setIsStopping(f.isStopping);
        model->setIsLiveSession(f.isLiveSession);
        model->setIsRecording(f.isRecording);
        model->setIsPaused(f.isPaused);
        model->setIsTranscribing(f.isTranscribing);
        model->setIsGeneratingNotes(f.isGeneratingNotes);
        model->setLiveTranscription(f.liveTranscription);
        pane->setSidebarHidden(f.sidebarHidden);

        EXPECT_EQ(LivePaneModel::phaseOf(f), row.phase);
        EXPECT_EQ(pane->layout(), LivePaneModel::layoutOf(f));
        EXPECT_EQ(pane->phase(), row.phase);
        EXPECT_EQ(pane->title(), QString::fromUtf8(row.title));
        EXPECT_EQ(pane->showsDot(), row.dot);
        EXPECT_EQ(pane->phaseSymbol(), QString::fromUtf8(row.symbol));
        EXPECT_EQ(pane->phaseSymbolAccent(), row.accent);
        EXPECT_EQ(pane->showsTime(), row.timeAndPause);
        EXPECT_EQ(pane->showsPause(), row.timeAndPause);
        EXPECT_EQ(pane->showsMeetingTitle(), row.timeAndPause);
        EXPECT_EQ(pane->showsRecordingGroup(), row.timeAndPause);
        EXPECT_EQ(pane->pauseResumes(), row.resumes);
        EXPECT_EQ(pane->showsStop(), row.stop);
        EXPECT_EQ(pane->stopEnabled(), row.stopEnabled);
        EXPECT_EQ(pane->showsSpinner(), row.spinner);
        EXPECT_EQ(pane->showsOutputPane(), row.output);
        EXPECT_EQ(pane->layout().outputIsLive, row.outputLive);
    }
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
    EXPECT_GE(timeChanges.count(), 5);

    // No meeting attached, a meeting the store does not hold yet, then that meeting arriving.
    startRecording({});
    EXPECT_FALSE(pane->showsMeetingTitle());
    const QString id = QStringLiteral("2026-03-02_09-00-00");
    model->setActiveMeetingID(id);
    EXPECT_FALSE(pane->showsMeetingTitle());
    EXPECT_TRUE(pane->meetingTitle().isEmpty());
    ASSERT_FALSE(makeMeetingFolder(Storage::recordingsDirectory(), id, {{QStringLiteral("meta.json"), R"({"title":"Budget Q2"})"}})
                     .isEmpty());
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
        EXPECT_EQ(pane->sourceTagValues().size(), c.tags.size());
    }

    // A source that stops delivering sound reads as waiting at once.
    QSignalSpy changes(pane.get(), &LivePaneModel::sourceTagsChanged);
    model->setSystemActive(true);
    EXPECT_TRUE(pane->sourceTags().at(1).active);
    model->setSystemActive(false);
    EXPECT_FALSE(pane->sourceTags().at(1).active);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(LivePaneModelTest, OutputPaneTakesTheLiveTranscriptOnlyWhileCapturing)
{
    model->setLiveTranscript(QStringLiteral("in diretta"));
    model->setTranscript(QStringLiteral("finale"));
    model->setNotes(QStringLiteral("# Nota"));
    startRecording({});
    EXPECT_FALSE(pane->showsOutputPane()); // live transcription off
    model->setLiveTranscription(true);
    EXPECT_TRUE(pane->showsOutputPane());
    EXPECT_EQ(pane->outputTranscript(), u"in diretta");
    QSignalSpy texts(pane.get(), &LivePaneModel::textsChanged);
    stopRecording();
    EXPECT_GE(texts.count(), 1);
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
    EXPECT_EQ(notifier.started, 0);

    startRecording({});
    pane->togglePause();
    EXPECT_TRUE(model->isPaused());
    EXPECT_TRUE(pane->pauseResumes());
    EXPECT_EQ(model->status(), RecorderModel::pausedText());
    pane->togglePause();
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(notifier.paused, 1);

    // Stopping: the control is disabled, and a second press does not start anything.
    const int starts = notifier.started;
    model->setIsStopping(true);
    EXPECT_FALSE(pane->stopEnabled());
    pane->stop();
    EXPECT_EQ(notifier.stopped, 0);
    model->setIsStopping(false);
    pane->setSidebarHidden(true);
    ASSERT_TRUE(pane->stopEnabled());
    pane->stop();
    EXPECT_TRUE(model->isStopping() || !model->isRecording());
    ASSERT_TRUE(waitUntil([&] { return !model->isRecording() && !model->isStopping(); }));
    EXPECT_EQ(notifier.stopped, 1);
    pane->stop();
    EXPECT_FALSE(model->isStarting());
    EXPECT_FALSE(model->isLiveSession());
    EXPECT_EQ(notifier.started, starts);
}

TEST_F(LivePaneModelTest, NotesFontFollowsTheTextSize)
{
    ThemeManager &theme = ThemeManager::shared();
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
    EXPECT_GE(sizes.count(), 3);
    theme.setTextSize(before);
}

} // namespace
