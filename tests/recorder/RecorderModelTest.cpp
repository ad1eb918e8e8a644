/*
 * Exercises a RecorderModel against a fake capture, a hand-driven clock and hand-driven timers, so
 * that alarms needing many seconds are checked without waiting for them. Each test calls make() to
 * wire a fresh AudioRecorder and model to the fakes; a test that needs a session calls begin(),
 * feeds buffers through the capture control, moves time with advance() and closes with end().
 * Timers run inside advance(), but buffers and trouble reports take effect later, so tests wait
 * for those with waitUntil or settle(). Options live in the shared Defaults and therefore carry
 * over from one make() to the next within a test.
 */
#include "Core/recorder/RecorderModel.h"

#include "Core/base/Dates.h"
#include "Core/base/Defaults.h"
#include "platform/speech/SystemSpeechLinux.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/SystemSpeechFake.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using namespace std::chrono_literals;
using Operation = RecorderModel::Operation;
using Track = CaptureBackend::Track;
using Trouble = AudioRecorder::Trouble;

// The model gets raw pointers to the fakes and the recorder, so they must outlive it. It is
// declared after everything it points to, which makes it the first of them to be destroyed.
class RecorderModelTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        // The base is set up first, then the capture time is matched to the clock; without sync()
        // the recorder would read 0 until the first advance().
        NorvaneTest::SetUp();
        sync();
    }
    void TearDown() override
    {
        // The model goes before the recorder because it was given a plain pointer to it.
        model.reset();
        recorder.reset();
        NorvaneTest::TearDown();
    }

    // Can be called repeatedly in one test. It replaces the model, the recorder and the control,
    // so a QSignalSpy or control taken earlier belongs to the old set. The clock, timers, notifier
    // and speech fake are kept, with whatever they have accumulated. A null backend selects the
    // speech fake.
    void make(SystemSpeechBackend *backend = nullptr)
    {
        model.reset();
        recorder.reset();
        auto fake = std::make_unique<CaptureFake>();
        // The control must be taken before the fake is moved into the recorder; afterwards it is
        // the test's way to reach the capture.
        control = fake->control();
        recorder = std::make_unique<AudioRecorder>(std::move(fake), [this] { return captureNow.load(); });
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = recorder.get();
        services.notifier = &notifier;
        services.speech = backend ? backend : &speech;
        services.clock = &clock;
        services.timers = &timers;
        model = std::make_unique<RecorderModel>(services);
    }
    // The capture reads the same time as the controller.
    void sync() { captureNow = Dates::toReferenceSeconds(clock.now()); }
    // Moves the clock, running every timer that falls due on the way.
    void advance(std::chrono::milliseconds by)
    {
        // The capture time is refreshed after the timers have run, so a buffer delivered next is
        // stamped with the new time.
        timers.advance(by);
        sync();
    }
    // A session as the recording lifecycle begins it once the capture runs.
    void begin()
    {
        // The counter is not reset by make(), so successive sessions in a test get different
        // directories: session1, session2 and so on.
        recorder->setTargetDir(tempPath(QStringLiteral("session%1").arg(++m_sessions)));
        // An ASSERT inside a helper returns from the helper alone. If the capture fails to start,
        // the test goes on with the model still not recording.
        ASSERT_TRUE(recorder->start(false));
        model->setIsRecording(true);
        model->setStartDate(clock.now());
        // A new session counts as just resumed, because the watchdog measures its silence from the
        // last resume as well as from the last data.
        model->setLastResume(clock.now());
        // The alarm is held to one per session by this flag; clearing it lets a second session on
        // the same model alarm again.
        model->setAudioAlarmFired(false);
        model->startSessionTimers();
    }
    void end()
    {
        // The timers stop first, so no tick can look at a session whose capture has already ended.
        model->stopSessionTimers();
        recorder->stop();
        model->setIsRecording(false);
    }
    // Delivers a tone of the given length, 0.1 s being 4800 frames at 48 kHz, and returns once the
    // recorder has counted it. It needs a recorder that is accepting audio: the wait is for
    // micSeconds() to grow, so paused tests deliver through the control directly.
    void deliverMic(double seconds = 0.1)
    {
        sync();
        const double before = recorder->micSeconds();
        control->deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.5, qint64(seconds * 48000)));
        ASSERT_TRUE(waitUntil([&] { return recorder->micSeconds() > before; }));
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &[title, body] : notifier.posted)
            out.append(title);
        return out;
    }
    // Hands out the events already queued for this thread. Used where waitUntil has no condition
    // to wait for, such as checking that a text stays as it is.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }

    // The timers are built from the clock, so the clock has to be declared before them. The fixed
    // start keeps every run identical.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    ManualTimers timers{clock};
    // Atomic because the recorder reads it through the callback given in make(), and the capture
    // may work on its own thread.
    std::atomic<double> captureNow{0};
    RecorderNotifierFake notifier;
    SystemSpeechFake speech;
    std::shared_ptr<CaptureFake::Control> control;
    std::unique_ptr<AudioRecorder> recorder;
    std::unique_ptr<RecorderModel> model;
    // deliverMic() multiplies by 48000 to get its frame count, so the rate here and that factor
    // must change together.
    const PcmFormat mic = PcmFormat::float32(48000, 1);

private:
    int m_sessions = 0;
};

// ---- Options ----

TEST_F(RecorderModelTest, OptionsReadTheirDefaultsAndOnlyStoredBooleans)
{
    // Nothing is stored yet, so these are the built-in defaults: four options start on and three
    // off.
    make();
    EXPECT_FALSE(model->liveTranscription());
    EXPECT_TRUE(model->distinguishSpeakers());
    EXPECT_TRUE(model->autoRecordEnabled());
    EXPECT_FALSE(model->deleteAudioAfter());
    EXPECT_FALSE(model->askBeforeRecording());
    EXPECT_TRUE(model->preCallReminder());
    EXPECT_TRUE(model->openNoteAfterCall());
    EXPECT_EQ(model->status(), u"Pronto. Premi «Nuova registrazione» (o Ctrl+N) per registrare la prossima call.");

    Defaults &d = Defaults::shared();
    // The first three values are of the wrong type and each says the opposite of the default. A
    // lenient conversion would show at once: "NO" would switch automatic recording off, "YES" live
    // transcription on, and 0 speaker distinction off. The last two are real booleans, also
    // opposite to the defaults, and must be taken.
    d.set(QStringLiteral("autoRecord"), QStringLiteral("NO"));
    d.set(QStringLiteral("liveTranscription"), QStringLiteral("YES"));
    d.set(QStringLiteral("distinguishSpeakers"), qint64(0));
    d.set(QStringLiteral("deleteAudioAfter"), true);
    d.set(QStringLiteral("openNoteAfterCall"), false);
    // A new model is built so that the options are read from the store again.
    make();
    EXPECT_TRUE(model->autoRecordEnabled());
    EXPECT_FALSE(model->liveTranscription());
    EXPECT_TRUE(model->distinguishSpeakers());
    EXPECT_TRUE(model->deleteAudioAfter());
    EXPECT_FALSE(model->openNoteAfterCall());
}

TEST_F(RecorderModelTest, SettingAnOptionStoresItAtOnceAndNotifiesOnChange)
{
    make();
    // One row per option, with its stored key, setter, getter and change signal. The key can
    // differ from the property name: autoRecordEnabled is stored as autoRecord.
    const struct {
        const char *key;
        std::function<void(bool)> set;
        std::function<bool()> get;
        void (RecorderModel::*changed)();
    } options[] = {
        {"liveTranscription",
            [&](bool v) { model->setLiveTranscription(v); },
            [&] { return model->liveTranscription(); },
            &RecorderModel::liveTranscriptionChanged},
        {"distinguishSpeakers",
            [&](bool v) { model->setDistinguishSpeakers(v); },
            [&] { return model->distinguishSpeakers(); },
            &RecorderModel::distinguishSpeakersChanged},
        {"autoRecord",
            [&](bool v) { model->setAutoRecordEnabled(v); },
            [&] { return model->autoRecordEnabled(); },
            &RecorderModel::autoRecordEnabledChanged},
        {"deleteAudioAfter",
            [&](bool v) { model->setDeleteAudioAfter(v); },
            [&] { return model->deleteAudioAfter(); },
            &RecorderModel::deleteAudioAfterChanged},
        {"askBeforeRecording",
            [&](bool v) { model->setAskBeforeRecording(v); },
            [&] { return model->askBeforeRecording(); },
            &RecorderModel::askBeforeRecordingChanged},
        {"preCallReminder",
            [&](bool v) { model->setPreCallReminder(v); },
            [&] { return model->preCallReminder(); },
            &RecorderModel::preCallReminderChanged},
        {"openNoteAfterCall",
            [&](bool v) { model->setOpenNoteAfterCall(v); },
            [&] { return model->openNoteAfterCall(); },
            &RecorderModel::openNoteAfterCallChanged},
    };
    for (const auto &o : options) {
        QSignalSpy changed(model.get(), o.changed);
        // Flipping the current value makes the loop work for options that default to on as well as
        // off.
        const bool flipped = !o.get();
        o.set(flipped);
        // The repeated assignment changes nothing, so the spy must still count one signal.
        o.set(flipped);
        EXPECT_EQ(o.get(), flipped) << o.key;
        EXPECT_EQ(changed.size(), 1) << o.key;
        // Read from the store by key, not through the model, to prove that the setter has already
        // written it.
        EXPECT_EQ(Defaults::shared().boolean(QString::fromLatin1(o.key)), flipped) << o.key;
    }
    // The reminders are re-planned on every assignment, changed or not.
    notifier.rescheduled = 0;
    model->setPreCallReminder(model->preCallReminder());
    model->setPreCallReminder(model->preCallReminder());
    EXPECT_EQ(notifier.rescheduled, 2);
}

// ---- Busy rules ----

TEST_F(RecorderModelTest, EveryEntryPointTestsItsOwnFlags)
{
    using O = Operation;
    const QList<O> all{O::toggle,
        O::startRecording,
        O::start,
        O::autoBegin,
        O::handleCallDetected,
        O::endRecording,
        O::autoEnd,
        O::stop,
        O::pauseRecording,
        O::resumeRecording,
        O::markMoment};
    // Each row puts a fresh model in one state and lists the operations that may proceed; those
    // not listed must be refused. Busy is checked separately because it does not follow from the
    // list: while starting, nearly everything is refused yet the model is not busy, and while
    // writing a note it is busy yet a recording may start.
    const struct {
        const char *name;
        std::function<void(RecorderModel &)> state;
        QList<O> allowed;
        bool busy;
    } cases[] = {
        {"idle",
            [](RecorderModel &) {},
            {O::toggle, O::startRecording, O::start, O::autoBegin, O::handleCallDetected},
            false},
        {"idle, automatic recording off",
            [](RecorderModel &m) { m.setAutoRecordEnabled(false); },
            {O::toggle, O::startRecording, O::start},
            false},
        {"starting", [](RecorderModel &m) { m.setIsStarting(true); }, {O::handleCallDetected}, false},
        {"recording",
            [&](RecorderModel &m) {
                m.setIsRecording(true);
                // Marking a moment depends on the start date: the row without one allows the same
                // operations as this row except markMoment.
                m.setStartDate(clock.now());
            },
            {O::toggle, O::endRecording, O::autoEnd, O::stop, O::pauseRecording, O::markMoment},
            true},
        {"recording, paused",
            [&](RecorderModel &m) {
                m.setIsRecording(true);
                // Pausing swaps pauseRecording for resumeRecording and leaves the other
                // permissions as they were.
                m.setIsPaused(true);
                m.setStartDate(clock.now());
            },
            {O::toggle, O::endRecording, O::autoEnd, O::stop, O::resumeRecording, O::markMoment},
            true},
        {"recording without a start date",
            [](RecorderModel &m) { m.setIsRecording(true); },
            {O::toggle, O::endRecording, O::autoEnd, O::stop, O::pauseRecording},
            true},
        {"stopping",
            [&](RecorderModel &m) {
                m.setIsRecording(true);
                m.setIsLiveSession(true);
                // A stop in progress refuses toggle and all the ways of ending, so no second stop
                // can begin. Pausing and marking do not test this flag and remain allowed.
                m.setIsStopping(true);
                m.setStartDate(clock.now());
            },
            {O::pauseRecording, O::markMoment},
            true},
        {"transcribing after the stop", [](RecorderModel &m) { m.setIsTranscribing(true); }, {O::toggle}, true},
        // A note being written holds up nothing but sync: recording and importing go on.
        {"writing the note",
            [](RecorderModel &m) { m.setIsGeneratingNotes(true); },
            {O::toggle, O::startRecording, O::start, O::autoBegin, O::handleCallDetected},
            true},
        {"importing", [](RecorderModel &m) { m.setIsLiveSession(true); }, {O::toggle}, true},
    };
    for (const auto &c : cases) {
        // The row with automatic recording off writes that to the shared store. Without this
        // removal the later rows would inherit it and refuse autoBegin and handleCallDetected.
        Defaults::shared().remove(QStringLiteral("autoRecord"));
        make();
        c.state(*model);
        // All eleven operations are tried in each state, so one wrongly allowed fails just like
        // one wrongly refused.
        for (const O operation : all)
            EXPECT_EQ(model->mayProceed(operation), c.allowed.contains(operation))
                << c.name << ": " << QMetaEnum::fromType<O>().valueToKey(int(operation));
        EXPECT_EQ(model->isBusy(), c.busy) << c.name;
    }
}

// ---- Capture trouble ----

TEST_F(RecorderModelTest, CaptureTroubleWarnsNotifiesAndAFatalOneStopsTheSession)
{
    make();
    QSignalSpy stopRequested(model.get(), &RecorderModel::stopRequested);

    // Outside a recording only the status line changes.
    model->reportTrouble(QStringLiteral("Fuori sessione"), Trouble::warning);
    // The report may not have taken effect when the call returns, hence the wait on the status
    // line.
    ASSERT_TRUE(waitUntil([&] { return model->status() == u"⚠️ Fuori sessione"; }));
    EXPECT_TRUE(model->recordingWarning().isEmpty());
    EXPECT_TRUE(notifier.posted.isEmpty());

    // A track lost by the real capture, from its own thread.
    begin();
    deliverMic();
    control->loseTrack(Track::system, QStringLiteral("Entity killed"));
    ASSERT_TRUE(waitUntil([&] { return !notifier.posted.isEmpty(); }));
    // The wording is taken from the notification and compared with the status line and the
    // warning, so the three must agree whatever the text is.
    const QString message = notifier.posted.first().second;
    EXPECT_EQ(model->status(), u"⚠️ " + message);
    EXPECT_EQ(model->recordingWarning(), message);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Norvane · L'audio si è fermato")});
    EXPECT_TRUE(model->audioAlarmFired());
    // Losing one track is a warning and the recording goes on; a fatal trouble is needed to
    // request the stop.
    EXPECT_EQ(stopRequested.size(), 0);

    // A second trouble posts again; a fatal one asks for the stop.
    model->reportTrouble(QStringLiteral("Niente più audio."), Trouble::fatal);
    ASSERT_TRUE(waitUntil([&] { return notifier.posted.size() == 2; }));
    EXPECT_EQ(titles().last(), u"Norvane · Registrazione interrotta");
    EXPECT_EQ(stopRequested.size(), 1);

    // The lifecycle's stop ends the session.
    ASSERT_TRUE(waitUntil([&] { return !model->isRecording() && !model->isStopping(); }));
    EXPECT_EQ(recorder->isRunning(), false);

    // While a stop runs: the status line only, no second stop.
    model->setIsRecording(true);
    model->setIsStopping(true);
    const qsizetype posted = notifier.posted.size();
    model->reportTrouble(QStringLiteral("Ancora."), Trouble::fatal);
    ASSERT_TRUE(waitUntil([&] { return model->status() == u"⚠️ Ancora."; }));
    EXPECT_EQ(notifier.posted.size(), posted);
    EXPECT_EQ(stopRequested.size(), 1);
    // The warning is still the one from the fatal trouble: a report during a stop does not
    // overwrite it.
    EXPECT_EQ(model->recordingWarning(), u"Niente più audio.");
    model->setIsStopping(false);
    end();
}

// ---- Timers and watchdog ----

TEST_F(RecorderModelTest, NoAudioAlarmOncePerSessionAtTheFirstTickAfterEightSeconds)
{
    make();
    for (int session = 0; session < 2; ++session) {
        notifier.posted.clear();
        begin();
        // The tick at exactly 8 s must stay quiet, since the limit has to be exceeded. Ticks come
        // once a second, so the alarm falls at 9 s.
        advance(8s);
        EXPECT_TRUE(notifier.posted.isEmpty()) << session;
        advance(1s);
        ASSERT_EQ(notifier.posted.size(), 1) << session;
        EXPECT_EQ(notifier.posted.first(),
            qMakePair(QStringLiteral("Norvane · Nessun audio rilevato"),
                QStringLiteral("Non sto ricevendo audio. Controlla il microfono e il server audio.")));
        EXPECT_EQ(model->recordingWarning(), RecorderModel::noAudioWarning());
        advance(60s);
        EXPECT_EQ(notifier.posted.size(), 1) << session;
        end();
        advance(10s);
    }
}

TEST_F(RecorderModelTest, PausedAtOnceNoAlarmUntilTheResumeThenCountedFromTheStart)
{
    make();
    begin();
    model->setIsPaused(true);
    // The model and the recorder each keep their own paused state, so both are set here and both
    // cleared on resume.
    recorder->setPaused(true);
    advance(30s);
    EXPECT_TRUE(notifier.posted.isEmpty());
    model->setIsPaused(false);
    recorder->setPaused(false);
    model->setLastResume(clock.now());
    // The first tick after the resume comes at 31 s. Only 1 s has passed since the resume, but 31
    // s since the start is over the limit of 8 s, so the alarm fires at once.
    advance(1s);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Norvane · Nessun audio rilevato")});
    end();
}

// The capture delivers buffers during silence too: a source reads as heard ("rilevato") only
// while its buffers hold sound, and silence lets it go after the same window.
TEST_F(RecorderModelTest, ASourceIsHeardOnlyWhileItsBuffersHoldSound)
{
    make();
    begin();
    // Does what deliverMic() does, for either track and a chosen buffer, so that silence and faint
    // sound can be sent too.
    const auto deliver = [&](Track track, const PcmBuffer &buffer) {
        sync();
        const double before = track == Track::mic ? recorder->micSeconds() : recorder->systemSeconds();
        control->deliver(track, buffer);
        ASSERT_TRUE(waitUntil(
            [&] { return (track == Track::mic ? recorder->micSeconds() : recorder->systemSeconds()) > before; }));
    };
    const PcmFormat system = PcmFormat::float32(48000, 2);
    advance(500ms);
    deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.0, 4800)); // silence
    deliver(Track::system, AudioTestKit::tone(system, 440, 0.005, 4800)); // below a peak of 1 %
    advance(500ms);
    EXPECT_FALSE(model->micActive());
    EXPECT_FALSE(model->systemActive());
    EXPECT_TRUE(model->recordingWarning().isEmpty()) << "data arrives: no alarm of missing audio";

    // The loud buffer arrives at 1 s and the next tick, at 2 s, finds it 1 s old and still within
    // the window.
    deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.5, 4800));
    advance(1s);
    EXPECT_TRUE(model->micActive());
    EXPECT_FALSE(model->systemActive());
    // Silence again: heard until the window passes, though data keeps arriving.
    for (int second = 0; second < 3; ++second) {
        // Silent buffers arrive at 2, 3 and 4 s. At the last tick, at 5 s, the data is 1 s old but
        // the sound is 4 s old; judging by data alone would keep the microphone active.
        deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.0, 4800));
        advance(1s);
    }
    EXPECT_FALSE(model->micActive());
    end();
}

TEST_F(RecorderModelTest, AudioStoppedNeedsTwelveSecondsSinceTheDataAndSinceTheResume)
{
    make();
    begin();
    QSignalSpy micChanged(model.get(), &RecorderModel::micActiveChanged);
    advance(500ms);
    deliverMic(); // last data at 0.5 s
    advance(500ms); // tick at 1 s
    EXPECT_TRUE(model->micActive());
    EXPECT_FALSE(model->systemActive());
    advance(1s); // 2 s: 1.5 s old, still active
    EXPECT_TRUE(model->micActive());
    advance(1s); // 3 s: 2.5 s old, no longer under the window
    EXPECT_FALSE(model->micActive());
    advance(5s);
    EXPECT_EQ(micChanged.size(), 2); // true, then false, never again while unchanged

    // Pause at 8 s, resume at 30 s: the data stays 0.5 s, the resume must be 12 s old too.
    model->setIsPaused(true);
    // The clock reaches 30 s with no new data, and the watchdog stays quiet throughout the pause.
    advance(22s);
    EXPECT_TRUE(notifier.posted.isEmpty());
    model->setIsPaused(false);
    model->setLastResume(clock.now());
    // At 42 s the data is 41.5 s old, but the resume is exactly 12 s old and the limit must be
    // exceeded. The tick at 43 s finds both over it.
    advance(12s);
    EXPECT_TRUE(notifier.posted.isEmpty());
    advance(1s);
    ASSERT_EQ(notifier.posted.size(), 1);
    EXPECT_EQ(notifier.posted.first(),
        qMakePair(QStringLiteral("Norvane · L'audio si è fermato"),
            QStringLiteral("Non arriva più audio. Controlla il microfono.")));
    EXPECT_EQ(model->recordingWarning(), RecorderModel::audioStoppedWarning());
    advance(30s);
    EXPECT_EQ(notifier.posted.size(), 1);
    end();
}

TEST_F(RecorderModelTest, AudioStoppedWithoutPauseAndSilencedByEarlierTrouble)
{
    for (const bool troubleFirst : {false, true}) {
        make();
        // The notifier is shared by both rounds, so the alarm left by the first must be cleared
        // before counting.
        notifier.posted.clear();
        begin();
        advance(500ms);
        deliverMic();
        if (troubleFirst) {
            model->reportTrouble(QStringLiteral("Traccia persa."), Trouble::warning);
            // Lets the report reach the model before time moves. The trouble marks the session's
            // alarm as fired, which is what keeps the watchdog silent later.
            settle();
        }
        advance(12s); // 12.5 s: 12 s since the data, not more
        EXPECT_EQ(notifier.posted.size(), troubleFirst ? 1 : 0);
        // The clock stands at 13.5 s, so the tick at 13 s has run and found the data 12.5 s old.
        // The previous tick, at 12 s, saw 11.5 s.
        advance(1s);
        // One alarm either way: the trouble's, or the watchdog's at the first tick after 12 s.
        EXPECT_EQ(titles(), QStringList{QStringLiteral("Norvane · L'audio si è fermato")});
        // With trouble first, its own message has to survive; the watchdog must not replace it
        // with the general warning.
        EXPECT_EQ(model->recordingWarning(),
            troubleFirst ? QStringLiteral("Traccia persa.") : RecorderModel::audioStoppedWarning());
        advance(60s);
        EXPECT_EQ(notifier.posted.size(), 1);
        end();
    }
}

TEST_F(RecorderModelTest, MeterSamplesEveryFourteenHundredthsAndElapsedStandsWhilePaused)
{
    make();
    begin();
    ASSERT_EQ(model->meter()->levels(), QList<float>(120, 0.0f));
    QSignalSpy levels(model->meter(), &LevelMeter::levelsChanged);
    deliverMic(1.0);
    advance(139ms);
    EXPECT_EQ(levels.size(), 0);
    advance(1ms);
    EXPECT_EQ(levels.size(), 1);
    // The newest sample is at the end of the list. The length stays at 120, so each new level
    // pushes out the oldest.
    EXPECT_GT(model->meter()->levels().last(), 0.3f);
    EXPECT_EQ(model->meter()->levels().size(), 120);
    // Level ticks fall at 140, 280 and so on up to 980 ms; the eighth would come at 1120 ms.
    advance(860ms); // seven level ticks in the first second, then the session tick
    EXPECT_EQ(levels.size(), 7);
    EXPECT_DOUBLE_EQ(model->elapsed(), 1.0);

    model->setIsPaused(true);
    recorder->setPaused(true);
    // One more second of sound is sent into the pause. It must not be counted, or the time would
    // read 2.0 instead of 1.0.
    control->deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.5, 48000));
    advance(3s);
    EXPECT_DOUBLE_EQ(model->elapsed(), 1.0);
    EXPECT_EQ(model->secondsSinceStart(), 1.0);
    EXPECT_EQ(model->meter()->levels().last(), 0.0f);
    model->setIsPaused(false);
    recorder->setPaused(false);
    deliverMic(0.5);
    // The clock has not moved since the resume, yet half a second was added: this time follows the
    // audio recorded, not the clock.
    EXPECT_EQ(model->secondsSinceStart(), 1.5);

    // Clears the flag while the timers are still running, which end() would not do, to show that
    // the level tick checks it for itself.
    model->setIsRecording(false); // the level timer does nothing once the recording is over
    EXPECT_EQ(model->secondsSinceStart(), std::nullopt);
    const qsizetype before = levels.size();
    advance(1s);
    EXPECT_EQ(levels.size(), before);
    end();
    EXPECT_TRUE(model->meter()->levels().isEmpty());
    // After end() no timer may be left behind to fire in a later session.
    EXPECT_EQ(timers.pending(), 0);
}

// ---- Live transcription ----

TEST_F(RecorderModelTest, LiveTranscriptionFollowsTheOptionThePermissionAndThePlatform)
{
    auto recognizer = std::make_shared<SystemSpeechFake::RecognizerControl>();
    // Both languages share one control, so the test sees the tasks whichever of the two is asked
    // for. Its task list keeps growing across sessions: one task in the first, two after the
    // second.
    speech.recognizers.insert(QStringLiteral("it-IT"), recognizer);
    speech.recognizers.insert(QStringLiteral("en-US"), recognizer);

    // Option off; permission refused; Linux: nothing, silently.
    make();
    begin();
    QCoro::waitFor(model->startLiveTranscription());
    EXPECT_FALSE(model->hasLiveTranscriber());
    // The option is stored as well as set, so the models built further down start with it on.
    model->setLiveTranscription(true);
    speech.authorized = false;
    QCoro::waitFor(model->startLiveTranscription());
    EXPECT_FALSE(model->hasLiveTranscriber());
    end();
    // The model holds a plain pointer to this local backend. It is replaced by the next make(),
    // well before the backend goes out of scope.
    SystemSpeechLinux platform;
    make(&platform);
    begin();
    QCoro::waitFor(model->startLiveTranscription());
    EXPECT_FALSE(model->hasLiveTranscriber());
    EXPECT_TRUE(model->liveTranscript().isEmpty());
    end();

    // Granted: the live text arrives, the microphone's buffers reach the recogniser.
    speech.authorized = true;
    make();
    begin();
    QCoro::waitFor(model->startLiveTranscription());
    ASSERT_TRUE(model->hasLiveTranscriber());
    ASSERT_TRUE(waitUntil([&] { return recognizer->tasks.size() == 1; }));
    deliverMic();
    // One delivery from the microphone must arrive as exactly one buffer.
    ASSERT_TRUE(waitUntil([&] { return recognizer->tasks.first()->buffers == 1; }));
    recognizer->tasks.first()->partial(QStringLiteral("Buongiorno"));
    ASSERT_TRUE(waitUntil([&] { return model->liveTranscript() == u"Buongiorno"; }));

    // Dictation off after text arrived: the text stays.
    recognizer->tasks.first()->error(QStringLiteral("Siri and Dictation are disabled"));
    // The text is expected not to change, so there is nothing to wait for; the queued error is
    // handed out and the text checked afterwards.
    settle();
    EXPECT_EQ(model->liveTranscript(), u"Buongiorno");
    // Stopping drops the transcriber but leaves its text readable.
    model->stopLiveTranscription();
    EXPECT_FALSE(model->hasLiveTranscriber());
    EXPECT_EQ(model->liveTranscript(), u"Buongiorno");
    end();

    // Dictation off before any text: the notice.
    model->setLiveTranscript(QString());
    begin();
    QCoro::waitFor(model->startLiveTranscription());
    ASSERT_TRUE(waitUntil([&] { return recognizer->tasks.size() == 2; }));
    recognizer->tasks.last()->error(QStringLiteral("dictation is off"));
    ASSERT_TRUE(waitUntil([&] { return !model->liveTranscript().isEmpty(); }));
    EXPECT_EQ(model->liveTranscript(), RecorderModel::dictationNotice());
    model->stopLiveTranscription();
    end();
}

} // namespace
