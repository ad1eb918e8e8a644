/*
 * Drives SystemSpeechEngine through a scripted backend, SystemSpeechFake, with a clock and timers
 * moved by hand. The tests set the fake's locales, model statuses, reservations and outcomes, then
 * wait for the engine's task and check both its answer and the calls the fake recorded. A
 * transcription goes from availability and locale to the model and then to the analysis, whose
 * results become segments while a guard watches for silence. The last test puts the engine on the
 * real Linux backend instead.
 */
#include "Core/audio/speech/SystemSpeechEngine.h"

#include "platform/speech/SystemSpeechLinux.h"
#include "tests/audio/SpeechPrinters.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/SystemSpeechFake.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Status = SystemSpeechBackend::ModelStatus;
using State = SystemSpeechEngine::ModelState;
using Result = SystemSpeechBackend::Result;
using TimedRun = SystemSpeechBackend::TimedRun;

// Expected segments carry no speaker; tagging is a separate step.
TranscriptSegment seg(double start, double end, const char *text)
{
    return TranscriptSegment{start, end, QString::fromUtf8(text), std::nullopt};
}

TimedRun run(const char *text, double start, double end)
{
    return TimedRun{QString::fromUtf8(text), start, end};
}

class SystemSpeechEngineTest : public ::testing::Test
{
protected:
    // The engine is asked with identifiers such as "it-IT" and passes the backend's own form,
    // "it_IT", on; statuses are therefore kept under the second form. Italian starts out
    // installed, so tests about transcription need no installation step.
    SystemSpeechEngineTest()
    {
        fake.supported
            = {{QStringLiteral("it-IT"), QStringLiteral("it_IT")}, {QStringLiteral("en-US"), QStringLiteral("en_US")}};
        fake.statuses.insert(QStringLiteral("it_IT"), Status::installed);
    }

    // The order counts: timers refers to clock, and engine to all three before it. Members are
    // destroyed in reverse, so the engine goes first while what it refers to still exists.
    ManualClock clock;
    ManualTimers timers{clock};
    SystemSpeechFake fake;
    SystemSpeechEngine engine{fake, &clock, &timers};
};

// The status in each row is stored under it_IT, whatever language is asked for. In the last two
// rows the model is therefore installed, and the missing locale or transcriber alone makes the
// answer unsupported.
TEST_F(SystemSpeechEngineTest, ModelStates)
{
    const struct {
        const char *name;
        bool available;
        const char *id;
        // Every row must set a status, since the loop dereferences it without a check.
        std::optional<Status> status;
        State expected;
    } cases[] = {
        {"installed", true, "it-IT", Status::installed, State::installed},
        {"downloading", true, "it-IT", Status::other, State::notInstalled},
        {"model unsupported", true, "it-IT", Status::unsupported, State::unsupported},
        {"no equivalent locale", true, "xx-YY", Status::installed, State::unsupported},
        {"no transcriber here", false, "it-IT", Status::installed, State::unsupported},
    };
    for (const auto &c : cases) {
        fake.available = c.available;
        fake.statuses.insert(QStringLiteral("it_IT"), *c.status);
        EXPECT_EQ(QCoro::waitFor(engine.modelState(QString::fromLatin1(c.id))), c.expected) << c.name;
    }
}

TEST_F(SystemSpeechEngineTest, LocaleErrorsAndTheirMessages)
{
    // A supported language comes back in the backend's form, ready to be handed to it.
    auto locale = QCoro::waitFor(engine.usableLocale(QStringLiteral("en-US")));
    ASSERT_TRUE(locale.has_value());
    EXPECT_EQ(*locale, u"en_US");

    locale = QCoro::waitFor(engine.usableLocale(QStringLiteral("xx-YY")));
    ASSERT_FALSE(locale.has_value());
    EXPECT_EQ(locale.error().kind, SpeechError::Kind::noLocale);
    EXPECT_EQ(locale.error().message(), u"La lingua xx-YY non è disponibile per la trascrizione.");

    // Italian is supported and installed here, so switching availability off is the sole cause of
    // the error. The empty list of analyses shows that the run stopped before opening the file.
    fake.available = false;
    const auto file = QCoro::waitFor(engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("it-IT"), 180s));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, SpeechError::Kind::unavailable);
    EXPECT_EQ(file.error().message(), u"La trascrizione non è disponibile su questo computer.");
    EXPECT_TRUE(fake.analyses.isEmpty());
    EXPECT_EQ(SpeechError::make(SpeechError::Kind::stalled).message(),
        u"Il motore di trascrizione non risponde. L'audio è salvato: riprova.");
}

TEST_F(SystemSpeechEngineTest, ReservedLocalesAreSortedAndRoomIsMadeOnlyAtTheLimit)
{
    // Reserved in the opposite order to the one expected, so the comparison fails if the list is
    // passed on unsorted.
    fake.reserved = {QStringLiteral("it-IT"), QStringLiteral("en-US")};
    EXPECT_EQ(QCoro::waitFor(engine.reservedLocaleIDs()),
        (QStringList{QStringLiteral("en-US"), QStringLiteral("it-IT")}));

    const struct {
        const char *name;
        // Reservations held before the call. One is below the limit and two are at it, as the row
        // names say.
        QStringList reserved;
        const char *wanted;
        // Release is all or nothing: with two reserved and "de-DE" not among them both go, in the
        // order they were held, not just one to make a place.
        QStringList released;
    } cases[] = {
        {"below the limit", {QStringLiteral("fr-FR")}, "de-DE", {}},
        {"at the limit, wanted among them", {QStringLiteral("fr-FR"), QStringLiteral("de-DE")}, "de-DE", {}},
        {"at the limit without it",
            {QStringLiteral("fr-FR"), QStringLiteral("en-US")},
            "de-DE",
            {QStringLiteral("fr-FR"), QStringLiteral("en-US")}},
        {"above the limit without it",
            {QStringLiteral("ja-JP"), QStringLiteral("fr-FR"), QStringLiteral("en-US")},
            "de-DE",
            {QStringLiteral("ja-JP"), QStringLiteral("fr-FR"), QStringLiteral("en-US")}},
    };
    for (const auto &c : cases) {
        fake.reserved = c.reserved;
        // The releases are cleared for each row, but limitReads keeps counting, so the check after
        // the loop covers all the rows together.
        fake.released.clear();
        QCoro::waitFor(engine.makeRoom(QString::fromLatin1(c.wanted)));
        EXPECT_EQ(fake.released, c.released) << c.name;
    }
    EXPECT_EQ(fake.limitReads, 1); // read once, kept afterwards
}

TEST_F(SystemSpeechEngineTest, InstallMakesRoomAndInstallsOnlyWhatIsMissing)
{
    // Two reservations fill the limit, so any attempt to make room would show up in fake.released.
    fake.reserved = {QStringLiteral("fr_FR"), QStringLiteral("en_US")};

    // Installed already: no room made, no installation asked for.
    ASSERT_TRUE(QCoro::waitFor(engine.installModel(QStringLiteral("it-IT"))).has_value());
    EXPECT_TRUE(fake.released.isEmpty());
    EXPECT_TRUE(fake.installed.isEmpty());

    // A model that is neither installed nor unsupported takes the whole path: the two foreign
    // reservations are released, then it_IT is installed.
    fake.statuses.insert(QStringLiteral("it_IT"), Status::other);
    ASSERT_TRUE(QCoro::waitFor(engine.installModel(QStringLiteral("it-IT"))).has_value());
    EXPECT_EQ(fake.released, (QStringList{QStringLiteral("fr_FR"), QStringLiteral("en_US")}));
    EXPECT_EQ(fake.installed, QStringList{QStringLiteral("it_IT")});

    // No installation offered: nothing to wait for.
    fake.statuses.insert(QStringLiteral("en_US"), Status::other);
    // An empty outcome stands for a backend that offers no installation; the engine counts that as
    // success, not as an error.
    fake.installOutcome.reset();
    EXPECT_TRUE(QCoro::waitFor(engine.installModel(QStringLiteral("en-US"))).has_value());

    // Here an installation is offered and fails, and the backend's own text must reach the caller
    // unchanged as the message.
    fake.installOutcome = std::unexpected(QStringLiteral("Download interrotto"));
    const auto failed = QCoro::waitFor(engine.installModel(QStringLiteral("en-US")));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), u"Download interrotto");

    // A failed installation stops a transcription before any analysis.
    const auto file = QCoro::waitFor(engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("en-US"), 180s));
    // The en_US model is still missing, so transcribeFile tries to install it, meets the same
    // failure and returns it as its own.
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().message(), u"Download interrotto");
    EXPECT_TRUE(fake.analyses.isEmpty());
}

// Sentences need not match the backend's results: "Oggi", "parliamo" and "del budget." arrive in
// three of them and form one segment. It starts at 1.5 with "Oggi" and ends at 3.0 with the
// period; " Poi" from the same third result already opens the next.
TEST_F(SystemSpeechEngineTest, FileBecomesSentenceSegmentsAndGrowingText)
{
    fake.onAnalysisStart = [](SystemSpeechFake::AnalysisControl &analysis) {
        analysis.result(
            Result{{run("Buongiorno", 0.0, 0.6), run(" a tutti.", 0.6, 1.2), run(" Oggi", 1.5, 1.8)}, 0.0, 1.8});
        analysis.result(Result{{run(" parliamo", 1.8, 2.3)}, 1.8, 2.3});
        analysis.result(Result{{run(" del budget.", 2.3, 3.0), run(" Poi", 3.2, 3.5)}, 2.3, 3.5});
        // Runs without times continue from the open segment; a last result without punctuation.
        analysis.result(Result{{TimedRun{QStringLiteral(" il resto"), std::nullopt, std::nullopt}}, 3.5, 3.4});
        // Finishing closes what is still open. "Poi" ran from 3.2 to 3.5, and the untimed words
        // after it cannot move that end back although their result ends at 3.4, so the last
        // segment is 3.2 to 3.5.
        analysis.finish();
    };
    // Two partial texts for three segments: the last one closes when the analysis finishes, not
    // during a result, and its text arrives with the final answer.
    QStringList partials;
    const auto file = QCoro::waitFor(engine.transcribeFile(QStringLiteral("/m/mixed_16k.wav"),
        QStringLiteral("it-IT"),
        180s,
        [&](const QString &soFar) { partials.append(soFar); }));
    ASSERT_TRUE(file.has_value()) << file.error().message().toStdString();
    EXPECT_EQ(file->segments,
        (QList<TranscriptSegment>{seg(0.0, 1.2, "Buongiorno a tutti."),
            seg(1.5, 3.0, "Oggi parliamo del budget."),
            seg(3.2, 3.5, "Poi il resto")}));
    EXPECT_EQ(file->text, u"Buongiorno a tutti. Oggi parliamo del budget. Poi il resto");
    // The whole text so far, each time a segment closes; never a segment alone.
    EXPECT_EQ(partials,
        (QStringList{QStringLiteral("Buongiorno a tutti."),
            QStringLiteral("Buongiorno a tutti. Oggi parliamo del budget.")}));
    // The control object stays in the fake's list after the run, which is what lets the test look
    // at the path and locale used and see that the analysis itself is no longer alive.
    ASSERT_EQ(fake.analyses.size(), 1);
    EXPECT_EQ(fake.analyses.first()->locale, u"it_IT");
    EXPECT_EQ(fake.analyses.first()->path, u"/m/mixed_16k.wav");
    EXPECT_FALSE(fake.analyses.first()->alive);
}

TEST_F(SystemSpeechEngineTest, NoSpeechGivesAnEmptyResultAndErrorsPassThrough)
{
    // An analysis that ends without results is a success with nothing in it, not an error.
    fake.onAnalysisStart = [](SystemSpeechFake::AnalysisControl &analysis) { analysis.finish(); };
    auto file = QCoro::waitFor(engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("it-IT"), 180s));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->segments.isEmpty());
    EXPECT_TRUE(file->text.isEmpty());

    // A failure after some words discards them: the caller gets the error and no half transcript.
    fake.onAnalysisStart = [](SystemSpeechFake::AnalysisControl &analysis) {
        analysis.result(Result{{run("mezza frase", 0, 1)}, 0, 1});
        analysis.finish(QStringLiteral("Analisi fallita"));
    };
    file = QCoro::waitFor(engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("it-IT"), 180s));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), SpeechError::make(SpeechError::Kind::system, QString(), QStringLiteral("Analisi fallita")));

    // The script above is still set, but the file fails to open first, so this message wins over
    // "Analisi fallita".
    fake.openError = QStringLiteral("File non leggibile");
    file = QCoro::waitFor(engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("it-IT"), 180s));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().message(), u"File non leggibile");
}

// Checked every two seconds; quiet for strictly more than the stall time ends the run, even
// while the analysis is still busy, and its late outcome counts for nothing.
TEST_F(SystemSpeechEngineTest, StallGuardEndsARunWhoseResultsStop)
{
    // The task is kept without waiting for it. The coroutine runs by itself up to its first
    // suspension, so the analysis has already started on the next line and the test can move the
    // clock in between.
    auto task = engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("it-IT"), 180s);
    ASSERT_EQ(fake.analyses.size(), 1);
    // A shared pointer of its own keeps the control usable after the engine has given the run up.
    const std::shared_ptr<SystemSpeechFake::AnalysisControl> analysis = fake.analyses.first();
    ASSERT_TRUE(analysis->started);
    EXPECT_EQ(timers.lastDelay(), 2s);

    // The first 100 seconds without a result are within the 180 allowed, so the guard just sets
    // its next check.
    timers.advance(100s);
    analysis->result(Result{{run("Prima parte.", 99, 100)}, 99, 100}); // the clock stands at 100 s
    timers.advance(180s); // 180 s after the last result: not more than the stall time
    EXPECT_FALSE(analysis->cancelled);
    EXPECT_EQ(timers.pending(), 1);
    // The last result came at 100 seconds. At 280 the quiet has lasted exactly 180 and the run
    // goes on; the next check, at 282, finds 182 and cancels the analysis.
    timers.advance(2s);
    EXPECT_TRUE(analysis->cancelled);
    // After a stall the guard sets no further timer, so nothing is left to fire for a run that is
    // over.
    EXPECT_EQ(timers.pending(), 0);

    // The analysis ends right after the stall, before the caller resumes: the stall stands.
    analysis->finish();
    // Waiting comes last on purpose: the caller resumes after both the stall and the late finish
    // have happened, and must see the stall.
    const auto file = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, SpeechError::Kind::stalled);
}

TEST_F(SystemSpeechEngineTest, WorkThatEndsFirstWinsOverTheGuard)
{
    // The stall time is 10 seconds here, so the 30 seconds that pass later would be a stall if the
    // work had not ended before them.
    auto task = engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("it-IT"), 10s);
    const std::shared_ptr<SystemSpeechFake::AnalysisControl> analysis = fake.analyses.first();
    analysis->result(Result{{run("Tutto qui.", 0, 1)}, 0, 1});
    // Finished before the clock moves and before anyone waits for the task; this order is what
    // makes the outcome come first.
    analysis->finish();
    timers.advance(30s); // the guard wakes only after the outcome is taken
    EXPECT_FALSE(analysis->cancelled);
    const auto file = QCoro::waitFor(std::move(task));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->text, u"Tutto qui.");
}

// Uses the backend that Linux really gets. The engine turns its lack of support into ordinary
// answers: an unsupported model, no reserved locales, and the error unavailable for both
// transcription and installation. There is no recognizer either, so callers must be ready for a
// null pointer.
TEST(SystemSpeechLinuxTest, NothingIsAvailableSoTheFallbacksApply)
{
    SystemSpeechLinux platform;
    // No clock or timers are passed, so the engine falls back on its defaults; nothing here runs
    // long enough to need them.
    SystemSpeechEngine engine(platform);
    EXPECT_EQ(QCoro::waitFor(engine.modelState(QStringLiteral("it-IT"))), State::unsupported);
    EXPECT_TRUE(QCoro::waitFor(engine.reservedLocaleIDs()).isEmpty());
    const auto file = QCoro::waitFor(engine.transcribeFile(QStringLiteral("/a.wav"), QStringLiteral("it-IT"), 180s));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, SpeechError::Kind::unavailable);
    const auto install = QCoro::waitFor(engine.installModel(QStringLiteral("en-US")));
    ASSERT_FALSE(install.has_value());
    EXPECT_EQ(install.error().kind, SpeechError::Kind::unavailable);
    EXPECT_FALSE(QCoro::waitFor(platform.authorize()));
    EXPECT_EQ(platform.recognizer(QStringLiteral("it-IT")), nullptr);
}

} // namespace
