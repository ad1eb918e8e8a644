#include "tests/recorder/LifecycleFixture.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/NoteHistory.h"
#include "Core/recorder/TranscriptionFailure.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;

class RecorderLifecycleTest : public LifecycleFixture
{
protected:
    // A meeting folder in the library with a "meta.json" of the given keys and other files.
    Meeting addMeeting(const QString &id, const QJsonObject &meta, const QMap<QString, QByteArray> &files = {})
    {
        QMap<QString, QByteArray> all = files;
        if (!meta.isEmpty())
            all.insert(QStringLiteral("meta.json"), QJsonDocument(meta).toJson(QJsonDocument::Compact));
        const QString folder = makeMeetingFolder(root(), id, all);
        MeetingStore::shared().reload();
        const std::optional<Meeting> meeting = MeetingStore::meeting(folder);
        EXPECT_TRUE(meeting.has_value());
        return meeting.value_or(Meeting{});
    }
    CalEvent event(const QString &id, const QString &title, bool withLink) const
    {
        CalEvent e;
        e.id = id;
        e.title = title;
        e.start = clock.now().addSecs(-600);
        e.end = clock.now().addSecs(1800);
        if (withLink) {
            e.meetingURL = QUrl(QStringLiteral("https://meet.example/abc"));
            e.service = QStringLiteral("Meet");
        }
        return e;
    }
    static QJsonObject meta(const QString &folder)
    {
        return QJsonDocument::fromJson(FileIO::readData(folder + QStringLiteral("/meta.json")).data).object();
    }
};

// ---- Start, stop, and what the user sees on the way ----

TEST_F(RecorderLifecycleTest, ARecordingGoesFromStartToFinalisationThroughItsStatesAndNotices)
{
    QStringList statuses;
    QObject::connect(model.get(), &RecorderModel::statusChanged, model.get(), [&] {
        statuses.append(model->status());
    });
    shell.answer = -1;
    model->setOpenNoteAfterCall(true);

    startRecording();
    EXPECT_TRUE(model->isLiveSession());
    EXPECT_FALSE(model->micOnlySession());
    EXPECT_TRUE(model->recordingWarning().isEmpty());
    EXPECT_EQ(notifier.started, 1);
    EXPECT_TRUE(model->activeMeetingID().isEmpty()); // no target: the capture makes the folder
    deliverMic(1.0);

    stopRecording();
    ASSERT_EQ(folders().size(), 1);
    const QString id = folders().first();
    EXPECT_EQ(statuses.mid(0, 4),
        (QStringList{RecorderModel::startingText(),
            RecorderModel::recordingText(false),
            RecorderModel::mixingText(),
            RecorderModel::savedText()}));
    EXPECT_EQ(model->lastFinalizedID(), id);
    EXPECT_EQ(model->lastOutput(), root() + u'/' + id + QStringLiteral("/mixed_16k.wav"));
    EXPECT_TRUE(QFileInfo::exists(model->lastOutput()));
    EXPECT_EQ(shell.opened, QStringList{id}); // "openNoteAfterCall"
    EXPECT_EQ(notifier.stopped, 1);
    EXPECT_FALSE(model->isRecording());
    EXPECT_FALSE(model->isBusy());
    EXPECT_FALSE(model->pendingMeeting().has_value());
    EXPECT_DOUBLE_EQ(model->elapsed(), 0);
    // No event, no event metadata.
    EXPECT_FALSE(meta(root() + u'/' + id).contains(u"eventId"));

    // Without a pipeline the transcription is over at once: no notice tells of one.
    advance(1500ms);
    EXPECT_EQ(notifier.ended, 0);
    EXPECT_EQ(notifier.endedWithdrawn, 1);
}

TEST_F(RecorderLifecycleTest, TheTranscribingNoticeFollowsTheStopAndGoesWhenTheTranscriptionEnds)
{
    for (const int code : {0, 3}) {
        SCOPED_TRACE(code == 0 ? "transcribed" : "failed");
        notifier.ended = 0;
        notifier.endedWithdrawn = 0;
        attachPipeline(spokenLines(), code);
        // The engine holds on until the test lets it end.
        writeFile(m_resources + u"/standin"_qs, QStringLiteral("pause=0.02\nhold=120\ncode=%1\n").arg(code).toUtf8());
        QFile::remove(m_resources + u"/holdpid"_qs);
        startRecording();
        deliverMic(1.0);
        model->toggle();
        ASSERT_TRUE(waitUntil([&] { return model->isTranscribing(); }));
        // It follows the withdrawal of the recording notice after a second and a half.
        advance(1499ms);
        EXPECT_EQ(notifier.ended, 0);
        advance(1ms);
        EXPECT_EQ(notifier.ended, 1);
        EXPECT_EQ(notifier.endedWithdrawn, 0);

        ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_resources + u"/holdpid"_qs); }));
        const auto hold = FileIO::readText(m_resources + u"/holdpid"_qs).text.trimmed().toInt();
        ASSERT_GT(hold, 0);
        ::kill(hold, SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession() && !model->isStopping(); }));
        EXPECT_EQ(notifier.endedWithdrawn, 1) << "the notice stayed after the transcription";
        advance(2s);
        EXPECT_EQ(notifier.ended, 1);
    }
}

// A quit the user asks for in the middle of a recording, or of the transcription that follows
// it: the meeting is saved as «Ferma» saves it, nothing is left to complete, and the page offers
// «Trascrivi l'audio» next time.
TEST_F(RecorderLifecycleTest, AQuitEndsTheRecordingAsTheStopDoesAndLeavesItsTranscriptionForLater)
{
    for (const bool transcribing : {false, true}) {
        SCOPED_TRACE(transcribing ? "while transcribing" : "while recording");
        notifier.ended = 0;
        make();
        attachPipeline();
        writeFile(m_resources + u"/standin"_qs, "pause=0.02\nhold=120\n");
        startRecording();
        const QString folder = *recorder->sessionDir();
        model->setLiveNotes(u"Budget da rivedere"_qs);
        deliverMic(1.0);
        ASSERT_TRUE(model->markMoment());
        if (transcribing) {
            model->toggle();
            ASSERT_TRUE(waitUntil([&] { return model->isTranscribing(); }));
        }
        ASSERT_TRUE(model->quitWouldInterrupt());
        bool done = false;
        model->finishForQuit(20s).then([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));

        // The transcription under way ends with the application; nothing else is left.
        EXPECT_EQ(model->quitWouldInterrupt(), transcribing);
        EXPECT_TRUE(QFileInfo::exists(folder + u"/mixed_16k.wav"_qs));
        EXPECT_EQ(FileIO::readText(folder + u"/mynotes.md"_qs).text, u"Budget da rivedere");
        EXPECT_EQ(MomentsStore::load(folder).size(), 1);
        EXPECT_FALSE(QFileInfo::exists(folder + u"/transcript.txt"_qs));
        const std::optional<TranscriptionFailure> later = TranscriptionFailure::read(folder);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->kind, u"cancelled");
        EXPECT_TRUE(MeetingStore::interruptedSessions().isEmpty()) << "offered for «Completa»";
        advance(2s);
        EXPECT_EQ(notifier.ended, transcribing ? 1 : 0) << "a transcription announced that never runs";
        if (transcribing) {
            // Here the process goes on: the engine is let go and the session ends.
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_resources + u"/holdpid"_qs); }));
            ::kill(FileIO::readText(m_resources + u"/holdpid"_qs).text.trimmed().toInt(), SIGTERM);
            ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession(); }));
        }
    }
}

TEST_F(RecorderLifecycleTest, AMixThatOutlastsTheQuitsGraceIsGivenUpAndItsTracksStay)
{
    startRecording();
    const QString folder = *recorder->sessionDir();
    deliverMic(1.0);
    // The capture takes its time to let go: the grace runs out before the mix begins.
    control->holdStops = true;
    bool done = false;
    model->finishForQuit(5s).then([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return model->isStopping(); }));
    advance(5s);
    control->releaseStops();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(QFileInfo::exists(folder + u"/mixed_16k.wav"_qs));
    EXPECT_TRUE(QFileInfo::exists(folder + u"/mic.wav"_qs));
    EXPECT_EQ(MeetingStore::interruptedSessions(), QStringList{folder}) << "its tracks are offered for «Completa»";
    EXPECT_FALSE(titles().contains(u"Norvane · Audio non unito"_qs)) << "no full disk to tell of";
}

TEST_F(RecorderLifecycleTest, BusyRulesKeepASecondSessionOut)
{
    startRecording();
    // A second start while recording changes nothing, not even the target.
    const Meeting other = addMeeting(QStringLiteral("2026-03-01_10-00-00"), {});
    model->startRecording(other);
    EXPECT_FALSE(model->pendingMeeting().has_value());
    model->autoBegin();
    EXPECT_EQ(control->starts, 1);

    // Paused, the toggle stops.
    model->pauseRecording();
    EXPECT_TRUE(model->isPaused());
    EXPECT_EQ(model->status(), RecorderModel::pausedText());
    EXPECT_EQ(notifier.paused, 1);
    control->holdStops = true;
    model->toggle();
    EXPECT_TRUE(model->isStopping());
    // While stopping: the toggle, the stop and a start are ignored.
    model->toggle();
    model->endRecording();
    model->startRecording(other);
    control->releaseStops();
    ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession(); }));
    EXPECT_EQ(control->stops, 1);
    EXPECT_EQ(control->starts, 1);
    EXPECT_FALSE(model->isPaused());
    EXPECT_FALSE(model->markMoment());
}

TEST_F(RecorderLifecycleTest, MomentsAreFiveSecondsApartOnTheRecordedTimeLine)
{
    EXPECT_FALSE(model->markMoment());
    startRecording();
    deliverMic(1.0);
    EXPECT_TRUE(model->markMoment()); // at 1.0
    deliverMic(4.9);
    EXPECT_TRUE(model->markMoment()); // 5.9: 4.9 after the first, dropped
    EXPECT_EQ(model->moments().size(), 1);
    deliverMic(0.1);
    EXPECT_TRUE(model->markMoment()); // 6.0: exactly 5 after the first
    ASSERT_EQ(model->moments().size(), 2);

    // A pause adds nothing to the time line: what arrives meanwhile is dropped.
    model->pauseRecording();
    control->deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.5, 48000 * 3));
    model->resumeRecording();
    EXPECT_EQ(model->status(), RecorderModel::recordingText(false));
    EXPECT_EQ(notifier.started, 2);
    deliverMic(5.0);
    EXPECT_TRUE(model->markMoment());
    ASSERT_EQ(model->moments().size(), 3);
    EXPECT_NEAR(model->moments()[2].at, 11.0, 0.01);

    stopRecording();
    const QString folder = root() + u'/' + model->lastFinalizedID();
    const QList<Moment> saved = MomentsStore::load(folder);
    ASSERT_EQ(saved.size(), 3);
    EXPECT_NEAR(saved[0].at, 1.0, 0.01);
    EXPECT_NEAR(saved[1].at, 6.0, 0.01);
    EXPECT_NEAR(saved[2].at, 11.0, 0.01);
    // The mix holds the recorded 11 seconds, not the paused 3.
    EXPECT_NEAR(double(AudioTestKit::readMono16k(folder + QStringLiteral("/mixed_16k.wav")).size()) / 16000, 11.0, 0.1);
}

// ---- The target meeting ----

TEST_F(RecorderLifecycleTest, ARecordingNeverGoesIntoAMeetingThatHoldsOne)
{
    struct Case {
        const char *name;
        bool eventLoaded; // the meeting's event is among the calendar's events
        const char *expectedTitle;
    };
    for (const Case c : {Case{"event loaded", true, "Revisione trimestrale"}, Case{"event gone", false, "Vecchia"}}) {
        SCOPED_TRACE(c.name);
        calendar.list.clear();
        if (c.eventLoaded)
            calendar.list.append(event(QStringLiteral("local:EVT-9"), QStringLiteral("Revisione trimestrale"), true));
        const QString id
            = c.eventLoaded ? QStringLiteral("2026-02-01_10-00-00") : QStringLiteral("2026-02-02_10-00-00");
        const Meeting full = addMeeting(id,
            {{QStringLiteral("title"), QStringLiteral("Vecchia")},
                {QStringLiteral("eventId"), QStringLiteral("EVT-9")},
                {QStringLiteral("meetingURL"), QStringLiteral("https://meet.example/x")}},
            {{QStringLiteral("transcript.txt"), "già registrata"}});
        shell.opened.clear();
        model->startRecording(full);
        ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
        const std::optional<Meeting> target = model->pendingMeeting();
        ASSERT_TRUE(target.has_value());
        EXPECT_NE(target->id, full.id);
        EXPECT_EQ(target->title.toStdString(), c.expectedTitle);
        EXPECT_EQ(target->eventId, std::optional<QString>(QStringLiteral("EVT-9")));
        EXPECT_EQ(shell.opened, QStringList{target->id});
        EXPECT_EQ(model->activeMeetingID(), target->id);
        deliverMic(0.5);
        stopRecording();
        EXPECT_EQ(model->lastFinalizedID(), target->id);
        EXPECT_TRUE(QFileInfo::exists(target->folder + QStringLiteral("/mixed_16k.wav")));
        EXPECT_EQ(FileIO::readData(full.folder + QStringLiteral("/transcript.txt")).data, "già registrata");
        advance(2s);
    }
}

TEST_F(RecorderLifecycleTest, WithoutATargetTheCurrentEventsFreeMeetingIsUsedElseANewFolderGetsTheEvent)
{
    calendar.list = {event(QStringLiteral("cal:EVT-1"), QStringLiteral("Standup"), true)};
    const Meeting taken = addMeeting(QStringLiteral("2026-03-01_08-00-00"),
        {{QStringLiteral("eventId"), QStringLiteral("EVT-1")}},
        {{QStringLiteral("notes.md"), "# Note"}});
    const Meeting free = addMeeting(QStringLiteral("2026-03-01_08-30-00"),
        {{QStringLiteral("eventId"), QStringLiteral("EVT-1")}, {QStringLiteral("meetingURL"), QStringLiteral("x")}});

    startRecording();
    ASSERT_TRUE(model->pendingMeeting().has_value());
    EXPECT_EQ(model->pendingMeeting()->id, free.id);
    deliverMic(0.5);
    stopRecording();
    EXPECT_EQ(model->lastFinalizedID(), free.id);
    // A chosen meeting gets no event metadata written by the session.
    EXPECT_FALSE(meta(free.folder).contains(u"title"));

    // Now both hold recordings: the capture makes a new folder.
    advance(2s);
    const QStringList before = folders();
    startRecording();
    EXPECT_FALSE(model->pendingMeeting().has_value());
    deliverMic(0.5);
    stopRecording();
    QStringList after = folders();
    for (const QString &old : before)
        after.removeAll(old);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(model->lastFinalizedID(), after.first());
    // The folder the capture made records the event.
    const QJsonObject written = meta(root() + u'/' + after.first());
    EXPECT_EQ(written.value(u"eventId").toString(), u"cal:EVT-1");
    EXPECT_EQ(written.value(u"title").toString(), u"Standup");
    (void)taken;
}

TEST_F(RecorderLifecycleTest, MeetingsInTheRoomRecordTheMicrophoneAloneAndOnlyAMissingPermissionWarns)
{
    struct Case {
        const char *name;
        std::optional<QString> eventId; // of the target meeting; none: no target
        std::optional<QString> meetingURL;
        std::optional<bool> eventHasLink; // the current event; none: no event
        bool permission;
        bool micOnly;
        bool inPerson;
        bool warning;
    };
    const QString link = QStringLiteral("https://meet.example/q");
    const Case cases[] = {
        {"no meeting, event in the room", std::nullopt, std::nullopt, false, false, true, true, false},
        {"no meeting, call event", std::nullopt, std::nullopt, true, true, false, false, false},
        {"no meeting, no event", std::nullopt, std::nullopt, std::nullopt, true, false, false, false},
        {"meeting with event and no link, call event", QStringLiteral("E"), QString(), true, true, true, true, false},
        {"meeting with event and link, event in the room", QStringLiteral("E"), link, false, true, false, false, false},
        {"meeting without event, event in the room", std::nullopt, std::nullopt, false, true, true, true, false},
        {"call without screen permission", std::nullopt, std::nullopt, true, false, true, false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screenCaptureGranted = c.permission;
        make();
        calendar.list.clear();
        if (c.eventHasLink)
            calendar.list.append(event(QStringLiteral("cal:OTHER"), QStringLiteral("Evento"), *c.eventHasLink));
        std::optional<Meeting> target;
        if (c.eventId || std::string_view(c.name).starts_with("meeting")) {
            QJsonObject keys;
            if (c.eventId)
                keys.insert(QStringLiteral("eventId"), *c.eventId);
            if (c.meetingURL)
                keys.insert(QStringLiteral("meetingURL"), *c.meetingURL);
            target = addMeeting(QStringLiteral("2026-01-0%1_10-00-00").arg(++n), keys);
        }
        model->startRecording(target);
        ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
        EXPECT_EQ(model->micOnlySession(), c.micOnly);
        EXPECT_EQ(control->micOnly, c.micOnly);
        EXPECT_EQ(model->inPersonSession(), c.inPerson);
        EXPECT_EQ(model->recordingWarning(), c.warning ? RecorderModel::screenPermissionWarning() : QString());
        EXPECT_EQ(model->status(), RecorderModel::recordingText(c.micOnly));
        deliverMic(0.2);
        stopRecording();
        EXPECT_FALSE(model->micOnlySession());
        EXPECT_FALSE(model->inPersonSession());
        advance(2s);
    }
}

// ---- Personal notes ----

TEST_F(RecorderLifecycleTest, PersonalNotesAreSavedAtTheStopWithoutLosingTextWrittenMeanwhile)
{
    const Meeting meeting
        = addMeeting(QStringLiteral("2026-03-01_11-00-00"), {}, {{QStringLiteral("mynotes.md"), "prima"}});
    const QString file = meeting.folder + QStringLiteral("/mynotes.md");

    // Blank notes are not written: the file stays as it was.
    model->startRecording(meeting);
    ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    EXPECT_EQ(model->liveNotes(), u"prima");
    model->setLiveNotes(QStringLiteral("  \n\t "));
    deliverMic(0.2);
    stopRecording();
    EXPECT_EQ(FileIO::readData(file).data, "prima");
    EXPECT_TRUE(NoteHistory::versions(meeting.id, QStringLiteral("mynotes.md")).isEmpty());

    // Typed notes replace the file as typed; without a change on disk no version is kept.
    QFile::remove(meeting.folder + QStringLiteral("/mixed_16k.wav")); // free again for the next take
    advance(2s);
    model->startRecording(meeting);
    ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    model->setLiveNotes(QStringLiteral("prima\n- punto  "));
    deliverMic(0.2);
    stopRecording();
    EXPECT_EQ(FileIO::readData(file).data, "prima\n- punto  ");
    EXPECT_TRUE(NoteHistory::versions(meeting.id, QStringLiteral("mynotes.md")).isEmpty());

    // The file changed on disk during the recording: that text is kept as a version first.
    QFile::remove(meeting.folder + QStringLiteral("/mixed_16k.wav"));
    advance(2s);
    model->startRecording(meeting);
    ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    ASSERT_TRUE(FileIO::writeText(file, QStringLiteral("scritto altrove durante la call")));
    model->setLiveNotes(QStringLiteral("dalla call"));
    deliverMic(0.2);
    stopRecording();
    EXPECT_EQ(FileIO::readData(file).data, "dalla call");
    const QList<NoteHistory::Version> kept = NoteHistory::versions(meeting.id, QStringLiteral("mynotes.md"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(FileIO::readData(kept.first().url).data, "scritto altrove durante la call");
}

TEST_F(RecorderLifecycleTest, TypedNotesReachTheFileWhileRecordingAndStopStillWritesTheLastWord)
{
    const Meeting meeting
        = addMeeting(QStringLiteral("2026-03-01_11-30-00"), {}, {{QStringLiteral("mynotes.md"), "prima"}});
    const QString file = meeting.folder + QStringLiteral("/mynotes.md");
    model->startRecording(meeting);
    ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    deliverMic(0.2);

    // Keystrokes 0.7 s apart from the last one are written; the text before them is a version.
    model->setLiveNotes(QStringLiteral("prima\nuno"));
    advance(400ms);
    model->setLiveNotes(QStringLiteral("prima\nuno\ndue"));
    advance(400ms);
    EXPECT_EQ(FileIO::readData(file).data, "prima");
    advance(300ms);
    EXPECT_EQ(FileIO::readData(file).data, "prima\nuno\ndue");
    const QList<NoteHistory::Version> kept = NoteHistory::versions(meeting.id, QStringLiteral("mynotes.md"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(FileIO::readData(kept.first().url).data, "prima");

    // Blank notes never replace the file, as at the stop.
    model->setLiveNotes(QStringLiteral(" \n"));
    advance(800ms);
    EXPECT_EQ(FileIO::readData(file).data, "prima\nuno\ndue");

    // What was typed after the last autosave is written by the stop, with no version of the
    // recorder's own earlier write taken as someone else's.
    model->setLiveNotes(QStringLiteral("prima\nuno\ndue\ntre"));
    stopRecording();
    EXPECT_EQ(FileIO::readData(file).data, "prima\nuno\ndue\ntre");
    EXPECT_EQ(NoteHistory::versions(meeting.id, QStringLiteral("mynotes.md")).size(), kept.size());

    // Not recording: the notes wait for the next take.
    model->setLiveNotes(QStringLiteral("dopo"));
    advance(800ms);
    EXPECT_EQ(FileIO::readData(file).data, "prima\nuno\ndue\ntre");
}

// ---- Endings without a mix, failed starts ----

TEST_F(RecorderLifecycleTest, WithoutAMixTheNotesAndMomentsStayAndTheUserIsToldWhy)
{
    // No audio came at all, or the tracks are on disk but the mix cannot be written (a folder
    // with a file in it stands where it goes): the notes stay in the meeting, nothing is
    // transcribed, and only the second can be completed later.
    struct Case {
        const char *name;
        bool audio;
        QString status;
        QString title;
    };
    const Case cases[] = {
        {"no audio",
            false,
            u"⚠️ "_qs + RecorderModel::nothingArrivedText() + u' ' + RecorderModel::notesKeptText(),
            u"Norvane · Nessun audio registrato"_qs},
        {"no mix", true, u"⚠️ "_qs + RecorderModel::notMixedText(), u"Norvane · Audio non unito"_qs},
    };
    int minute = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notifier.posted.clear();
        notifier.ended = 0;
        const Meeting meeting = addMeeting(QStringLiteral("2026-03-01_12-0%1-00").arg(minute++), {});
        model->startRecording(meeting);
        ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
        writeFile(meeting.folder + u"/mixed_16k.wav/in-the-way"_qs, "x");
        model->setLiveNotes(QStringLiteral("appunti"));
        if (c.audio)
            deliverMic(1);
        stopRecording();
        EXPECT_EQ(model->status(), c.status);
        ASSERT_EQ(titles(), QStringList{c.title});
        EXPECT_TRUE(c.status.endsWith(notifier.posted.first().second));
        EXPECT_EQ(FileIO::readData(meeting.folder + QStringLiteral("/mynotes.md")).data, "appunti");
        EXPECT_EQ(QFileInfo::exists(meeting.folder + u"/mic.wav"_qs), c.audio);
        EXPECT_TRUE(model->lastFinalizedID().isEmpty());
        EXPECT_TRUE(model->lastOutput().isEmpty());
        EXPECT_FALSE(model->isBusy());
        advance(1500ms);
        EXPECT_EQ(notifier.ended, 0) << "no transcription follows";
    }
}

TEST_F(RecorderLifecycleTest, AFailedStartAlertsAndTheNextStartKeepsItsMeeting)
{
    calendar.list = {event(QStringLiteral("cal:EVT-2"), QStringLiteral("Cliente"), true)};
    const Meeting free
        = addMeeting(QStringLiteral("2026-03-01_13-00-00"), {{QStringLiteral("eventId"), QStringLiteral("EVT-2")}});
    control->failNextStart = CaptureBackend::StartError{CaptureBackend::StartFailure::platform,
        AudioError::platform(QStringLiteral("PulseAudio"), 3, QStringLiteral("Accesso negato"))};
    shell.answer = 0;

    model->toggle();
    ASSERT_TRUE(waitUntil([&] { return !model->isStarting(); }));
    EXPECT_FALSE(model->isRecording());
    EXPECT_FALSE(model->isLiveSession());
    EXPECT_TRUE(
        model->status().startsWith(QStringLiteral("❌ ") + RecorderModel::startFailedText() + QStringLiteral(" (")));
    EXPECT_TRUE(model->status().endsWith(QStringLiteral("(Accesso negato)"))) << model->status().toStdString();
    EXPECT_EQ(notifier.started, 1);
    EXPECT_EQ(notifier.stopped, 1);
    ASSERT_EQ(shell.alerts.size(), 1);
    EXPECT_EQ(shell.alerts.first().message, u"Registrazione non avviata");
    EXPECT_EQ(shell.alerts.first().informativeText, RecorderModel::startFailedText());
    // Nothing to grant here: the alert says what to check and offers no settings pane.
    EXPECT_EQ(shell.alerts.first().buttons, QStringList{QStringLiteral("Chiudi")});
    EXPECT_TRUE(shell.panes.isEmpty());
    ASSERT_TRUE(model->pendingMeeting().has_value());
    EXPECT_EQ(model->pendingMeeting()->id, free.id);

    // The automatic start that follows records into the same meeting, even once the event is over.
    calendar.list.clear();
    model->autoBegin();
    ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    EXPECT_EQ(model->activeMeetingID(), free.id);
    deliverMic(0.2);
    stopRecording();
    EXPECT_EQ(model->lastFinalizedID(), free.id);
}

// ---- Automatic begin and end ----

TEST_F(RecorderLifecycleTest, DetectedCallsAskBeginOrStayOutAsTheOptionsSay)
{
    model->setAutoRecordEnabled(false);
    model->handleCallDetected();
    model->autoBegin();
    EXPECT_EQ(control->starts, 0);

    model->setAutoRecordEnabled(true);
    model->setAskBeforeRecording(true);
    model->handleCallDetected();
    EXPECT_EQ(notifier.asked, 1);
    EXPECT_EQ(control->starts, 0);

    // An excluded application is running: nothing at all.
    model->setAskBeforeRecording(false);
    Defaults::shared().set(QStringLiteral("excludedAppIDs"),
        QVariantMap{{QStringLiteral("zoom"), QStringLiteral("Zoom")}});
    apps.running = {QStringLiteral("zoom")};
    model->handleCallDetected();
    EXPECT_EQ(control->starts, 0);
    EXPECT_EQ(notifier.asked, 1);

    apps.running.clear();
    model->handleCallDetected();
    ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    // Busy now: a second detection does nothing.
    model->handleCallDetected();
    EXPECT_EQ(control->starts, 1);

    // The automatic end also ends a recording started by hand.
    deliverMic(0.2);
    model->autoEnd();
    ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession(); }));
    advance(2s);
    startRecording();
    deliverMic(0.2);
    model->autoEnd();
    ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession(); }));
    EXPECT_EQ(control->stops, 2);
}

TEST_F(RecorderLifecycleTest, AFatalCaptureTroubleStopsTheSession)
{
    startRecording();
    deliverMic(0.5);
    control->stopWithError(QStringLiteral("Server terminato"));
    ASSERT_TRUE(waitUntil([&] { return !model->isRecording() && !model->isLiveSession(); }));
    EXPECT_FALSE(model->isStopping());
    EXPECT_EQ(notifier.stopped, 1);
}

} // namespace
