/*
 * Drives LiveTranscriber with a fake speech platform and a clock moved by hand. A run is a chain
 * of recognition tasks: each final result, or an error after some text, adds to the finished text
 * and opens the next task, while an error without text waits first. Calls and results are queued,
 * so the tests let them be delivered before they check anything. The last test covers results that
 * arrive after the object is destroyed, and the Linux platform, which offers no recognizer.
 */
#include "Core/audio/speech/LiveTranscriber.h"

#include "platform/speech/SystemSpeechLinux.h"
#include "tests/audio/SpeechPrinters.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/SystemSpeechFake.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

class LiveTranscriberTest : public ::testing::Test
{
protected:
    // Runs what start, append, stop and the platform's calls queued.
    static void settle()
    {
        // Queued calls are delivered here on the test's own thread without an event loop; time
        // does not move, that takes timers.advance().
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }
    QStringList texts() const
    {
        // The first argument of each textChanged, in the order of emission, so repeated texts show
        // up as repeated entries.
        QStringList out;
        for (const QList<QVariant> &args : *textSpy)
            out.append(args.at(0).toString());
        return out;
    }
    // Tasks are numbered in the order they were created, so the highest index is the segment now
    // running.
    SystemSpeechFake::TaskControl &task(qsizetype i) { return *recognizer->tasks.at(i); }
    void started()
    {
        live.start();
        settle();
    }

    // The clock, the timers and the fake are declared before live because it is built on them:
    // members are destroyed in reverse order, so they outlive it.
    ManualClock clock;
    ManualTimers timers{clock};
    SystemSpeechFake fake;
    std::shared_ptr<SystemSpeechFake::RecognizerControl> recognizer
        = std::make_shared<SystemSpeechFake::RecognizerControl>();
    // An initializer used for its side effect. Members are initialized in the order of
    // declaration, so the recognizer is in the fake before live is built; placed after live, it
    // would be registered too late for the constructor to find.
    const bool registered = [this] {
        fake.recognizers.insert(QStringLiteral("it-IT"), recognizer);
        return true;
    }();
    LiveTranscriber live{fake, QStringLiteral("it-IT"), &timers};
    std::unique_ptr<QSignalSpy> textSpy = std::make_unique<QSignalSpy>(&live, &LiveTranscriber::textChanged);
    QSignalSpy unavailableSpy{&live, &LiveTranscriber::unavailable};
};

TEST_F(LiveTranscriberTest, FinishedSegmentsJoinAndTheTextKeepsGrowing)
{
    ASSERT_TRUE(live.hasRecognizer());
    started();
    ASSERT_EQ(recognizer->tasks.size(), 1);
    EXPECT_TRUE(task(0).requiresOnDevice);

    live.append(PcmBuffer{});
    live.append(PcmBuffer{});
    settle();
    EXPECT_EQ(task(0).buffers, 2);

    task(0).partial(QStringLiteral("Buon"));
    task(0).final(QStringLiteral("Buongiorno"));
    settle();
    // Final: the segment joins the finished text and the next one begins at once; with the new
    // segment still empty the text is the finished text alone.
    ASSERT_EQ(recognizer->tasks.size(), 2);
    EXPECT_EQ(texts(),
        (QStringList{QStringLiteral("Buon"), QStringLiteral("Buongiorno"), QStringLiteral("Buongiorno")}));
    EXPECT_EQ(live.liveText(), u"Buongiorno");

    // A result replaces the text of its own segment and is not added to it: "a" gives way to
    // "tutti", which then joins "Buongiorno" with a space.
    task(1).partial(QStringLiteral("a"));
    task(1).final(QStringLiteral("tutti"));
    settle();
    EXPECT_EQ(texts().last(), u"Buongiorno tutti");
    EXPECT_EQ(live.finalizedText(), u"Buongiorno tutti");

    // A task already rolled over reports no more.
    task(0).partial(QStringLiteral("fantasma"));
    settle();
    EXPECT_EQ(texts().last(), u"Buongiorno tutti");

    // A second start leaves the run as it is.
    live.start();
    settle();
    // The first start and the two finals account for the three tasks; the second start added none.
    EXPECT_EQ(recognizer->tasks.size(), 3);
    EXPECT_EQ(live.finalizedText(), u"Buongiorno tutti");

    live.stop();
    settle();
    EXPECT_TRUE(task(2).endedAudio);
    EXPECT_TRUE(task(2).cancelled);
    // Counted once the stop has been delivered, so whatever comes later would show as a
    // difference.
    const qsizetype emitted = textSpy->size();
    task(2).final(QStringLiteral("dopo lo stop"));
    live.append(PcmBuffer{});
    settle();
    EXPECT_EQ(textSpy->size(), emitted);
    EXPECT_EQ(task(2).buffers, 0);
    EXPECT_EQ(live.liveText(), u"Buongiorno tutti"); // the text stays after a stop

    // Started again: empty texts, a new chain.
    started();
    EXPECT_TRUE(live.isRunning());
    EXPECT_TRUE(live.liveText().isEmpty());
    EXPECT_EQ(recognizer->tasks.size(), 4);
}

TEST_F(LiveTranscriberTest, DictationOffStopsUntilTheNextStart)
{
    // Each description contains "siri" or "dictation" in some mix of case, within other words or
    // alone, and each one has to end the run.
    for (const char *description :
        {"Siri and Dictation are disabled", "dictation is off", "Servizio DICTATION non attivo", "siri"}) {
        // Cleared so that the task of this round is again task(0) and the counts below start from
        // zero; the fixture and live are shared by all rounds.
        recognizer->tasks.clear();
        unavailableSpy.clear();
        started();
        ASSERT_EQ(recognizer->tasks.size(), 1) << description;
        task(0).partial(QStringLiteral("testo"));
        task(0).error(QString::fromLatin1(description));
        settle();
        EXPECT_FALSE(live.isRunning()) << description;
        ASSERT_EQ(unavailableSpy.size(), 1) << description;
        EXPECT_EQ(unavailableSpy.first().at(0).toBool(), true);
        EXPECT_EQ(live.liveText(), u"testo"); // what arrived stays

        // Later buffers and results go nowhere; no restart follows.
        live.append(PcmBuffer{});
        task(0).final(QStringLiteral("ignorato"));
        settle();
        // Far longer than the 0.6 s pause that follows other errors, so a restart left pending
        // would show up here.
        timers.advance(5s);
        EXPECT_EQ(task(0).buffers, 0);
        EXPECT_EQ(recognizer->tasks.size(), 1);
        EXPECT_EQ(unavailableSpy.size(), 1);
        EXPECT_EQ(live.liveText(), u"testo");
    }
}

TEST_F(LiveTranscriberTest, OtherErrorsRestartTheChain)
{
    started();
    // With text: it joins the finished text and a segment begins at once.
    task(0).partial(QStringLiteral("prima parte"));
    task(0).error(QStringLiteral("Errore di rete"));
    settle();
    ASSERT_EQ(recognizer->tasks.size(), 2);
    EXPECT_EQ(live.finalizedText(), u"prima parte");

    // Without text: a pause of 0.6 s, in which buffers are dropped.
    task(1).error(QStringLiteral("Nessun audio"));
    settle();
    live.append(PcmBuffer{});
    settle();
    EXPECT_EQ(task(1).buffers, 0);
    // Checks both sides of the limit: nothing at 599 ms, a new task at 600 ms.
    timers.advance(599ms);
    EXPECT_EQ(recognizer->tasks.size(), 2);
    timers.advance(1ms);
    ASSERT_EQ(recognizer->tasks.size(), 3);
    task(2).final(QStringLiteral("seconda"));
    settle();
    EXPECT_EQ(live.liveText(), u"prima parte seconda");

    // A stop during the pause: no segment afterwards.
    task(3).error(QStringLiteral("Nessun audio"));
    settle();
    live.stop();
    settle();
    timers.advance(1s);
    EXPECT_EQ(recognizer->tasks.size(), 4);
}

TEST_F(LiveTranscriberTest, WaitsForTheRecognizerAndTakesCallsFromAnyThread)
{
    // Set directly before the start, so the run begins with no recognizer available and has to
    // wait without a task.
    recognizer->available = false;
    started();
    EXPECT_TRUE(recognizer->tasks.isEmpty());
    // Joining before settle() makes sure the call from the other thread was made before queued
    // calls are delivered. Being told again that it is unavailable starts nothing.
    std::thread([&] { recognizer->setAvailable(false); }).join();
    settle();
    EXPECT_TRUE(recognizer->tasks.isEmpty());

    std::thread([&] { recognizer->setAvailable(true); }).join();
    settle();
    ASSERT_EQ(recognizer->tasks.size(), 1);

    // Results and buffers from other threads arrive in order.
    std::thread([&] {
        task(0).partial(QStringLiteral("uno"));
        task(0).partial(QStringLiteral("uno due"));
        for (int i = 0; i < 50; ++i)
            live.append(PcmBuffer{});
    }).join();
    settle();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("uno"), QStringLiteral("uno due")}));
    EXPECT_EQ(task(0).buffers, 50);
}

TEST(LiveTranscriberLifetimeTest, CallsAfterTheObjectIsGoneAreDropped)
{
    SystemSpeechFake fake;
    auto recognizer = std::make_shared<SystemSpeechFake::RecognizerControl>();
    fake.recognizers.insert(QStringLiteral("en-US"), recognizer);
    // Held by pointer so that it can be destroyed in the middle of the test, while the recognizer
    // lives on.
    auto live = std::make_unique<LiveTranscriber>(fake, QStringLiteral("en-US"));
    live->start();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(recognizer->tasks.size(), 1);
    // A copy, so that it can still be called once the transcriber is gone.
    const auto handler = recognizer->tasks.first()->handler;
    handler({QStringLiteral("in volo"), false, std::nullopt}); // queued, then the object goes
    live.reset();
    // Called with no object left. Neither this result nor the one queued before may reach the
    // destroyed transcriber when events are delivered below.
    handler({QStringLiteral("dopo"), true, std::nullopt});
    QCoreApplication::sendPostedEvents();
    // The recognizer outlives the transcriber, so a handler left behind would be called at the
    // next change of availability.
    EXPECT_FALSE(recognizer->availabilityHandler);

    SystemSpeechLinux platform;
    EXPECT_FALSE(QCoro::waitFor(LiveTranscriber::authorize(platform)));
    LiveTranscriber none(platform, QStringLiteral("it-IT"));
    EXPECT_FALSE(none.hasRecognizer());
    // Starting without a recognizer is allowed and leaves the object stopped.
    none.start();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(none.isRunning());
}

} // namespace
