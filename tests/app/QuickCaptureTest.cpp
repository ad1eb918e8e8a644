/*
 * Checks where a quick line ends up. With no recorder in the services, QuickCapture::save puts it
 * into a scratch meeting titled after the clock's day, creating one when that day has none; with a
 * recording under way it joins the model's live notes and no meeting appears in the store. The
 * store and the capture share one manual clock, so titles and dates are fixed. The title's
 * language is checked separately, since it follows the locale settled at the start and not the
 * current setting.
 */
#include "app/quicknote/QuickCapture.h"

#include "Core/audio/AudioRecorder.h"
#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/SystemSpeechFake.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

TEST_F(NorvaneTest, QuickNotesGoToTodaysScratchMeetingAndANewOneTheNextDay)
{
    Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    MeetingStore store;
    store.setClock([&clock] { return clock.now(); });
    // A meeting with today's title but of another day is not reused.
    makeMeetingFolder(Storage::recordingsDirectory(),
        u"2026-12-13_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Appunti del 14 dicembre"})"}});
    // The folder was written directly to disk, so the store must read it in before save can be
    // tempted to reuse it.
    store.reload();
    const QuickCapture::Services services{.store = &store, .clock = &clock};

    // The services name no recorder, so both lines take the path to the scratch meeting.
    QuickCapture::save(u"Prima nota"_qs, false, services);
    QuickCapture::save(u"Chiamare Anna"_qs, true, services);
    // Filters by title and date together: the meeting of 13 December carries the same title, and
    // by title alone the count would be 2.
    const auto today = [&] {
        QList<Meeting> found;
        for (const Meeting &meeting : store.meetings())
            if (meeting.title == u"Appunti del 14 dicembre"_qs && meeting.date.date() == QDate(2026, 12, 14))
                found.append(meeting);
        return found;
    };
    ASSERT_EQ(today().size(), 1);
    // Both lines must be in this one file; the action is told apart by its "- [ ] " prefix.
    const QString notes = FileIO::textOrNone(today().first().folder + u"/mynotes.md"_qs).value_or(QString());
    EXPECT_TRUE(notes.contains(u"Prima nota"_qs)) << notes.toStdString();
    EXPECT_TRUE(notes.contains(u"- [ ] Chiamare Anna"_qs)) << notes.toStdString();

    // From 14 December 10:00 to 15 December 10:00, so the next save needs a new title. The new
    // meeting is expected first in the store's list.
    clock.advance(std::chrono::hours(24));
    QuickCapture::save(u"Domani"_qs, false, services);
    EXPECT_EQ(store.meetings().first().title, u"Appunti del 15 dicembre"_qs);
}

// English chosen in the settings and the restart put off: the interface still speaks Italian,
// and so does the scratch meeting's title, date and words alike.
TEST_F(NorvaneTest, TheScratchTitleSpeaksTheInterfacesLanguageUntilTheNextStart)
{
    Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
    // Drops the locale in use, so that the next line settles it while the setting is still
    // Italian. The later switch to English must not reach the title.
    DateText::setLocaleForTests(QString());
    (void)DateText::localeName(); // the start
    Defaults::shared().set(u"appLanguage"_qs, u"en"_qs);
    EXPECT_EQ(QuickCapture::scratchTitle(QDateTime(QDate(2026, 12, 24), QTime(10, 0))), u"Appunti del 24 dicembre"_qs);
    // The setting and the locale outlive this test's objects, so both are put back for whatever
    // runs next in the process.
    Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
    DateText::setLocaleForTests(QString());
}

TEST_F(NorvaneTest, DuringARecordingTheLineJoinsItsLiveNotesAndNothingReachesTheDisk)
{
    Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
    struct Case {
        const char *name;
        bool asAction;
        std::optional<double> recorded; // seconds of audio; none: the recording has no start time
        QString before; // the live notes when the line comes
        QString after;
    };
    // The stamp drops fractions and pads the seconds: 725.9 s is 12 × 60 + 5, giving 12:05, and
    // 3605 s is one hour and 5 s, giving 1:00:05.
    const Case cases[] = {
        {"a note gets the clock", false, 725.9, {}, u"**12:05** · Chiamare Anna"_qs},
        {"after earlier notes, one blank line",
            false,
            725.9,
            u"Ordine del giorno"_qs,
            u"Ordine del giorno\n\n**12:05** · Chiamare Anna"_qs},
        {"from the hour on, hours too", false, 3605, {}, u"**1:00:05** · Chiamare Anna"_qs},
        {"at the very start, zero", false, 0, {}, u"**0:00** · Chiamare Anna"_qs},
        {"without a start time, the text alone",
            false,
            std::nullopt,
            u"Ordine del giorno"_qs,
            u"Ordine del giorno\n\nChiamare Anna"_qs},
        {"an action has no clock", true, 725.9, {}, u"- [ ] Chiamare Anna"_qs},
        {"an action after earlier notes",
            true,
            725.9,
            u"Ordine del giorno"_qs,
            u"Ordine del giorno\n\n- [ ] Chiamare Anna"_qs},
    };
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    MeetingStore store;
    store.setClock([&clock] { return clock.now(); });
    store.reload();
    RecorderNotifierFake notifier;
    SystemSpeechFake speech;
    // Numbers the target folders, so that each case that records audio gets one of its own.
    int sessions = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The real controller over the capture's double, with the audio recorded so far.
        auto capture = std::make_unique<CaptureFake>();
        // Fetched before the move below, after which the recorder owns the fake and the test can
        // reach it only through this control.
        const std::shared_ptr<CaptureFake::Control> control = capture->control();
        AudioRecorder audio(std::move(capture));
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = &audio;
        services.notifier = &notifier;
        services.speech = &speech;
        services.clock = &clock;
        services.store = &store;
        RecorderModel model(services);
        // Without a recorded length the audio never starts and no start date is set; the model is
        // merely flagged as recording.
        if (c.recorded) {
            audio.setTargetDir(tempPath(u"session%1"_qs.arg(++sessions)));
            ASSERT_TRUE(audio.start(false));
            // A low rate keeps hours of audio small.
            const PcmFormat format = PcmFormat::float32(100, 1);
            // At 100 frames a second, 725.9 s makes 72590 frames. Rounding matters because a
            // product just short of that would lose a frame when truncated, and the wait below
            // would never see enough seconds.
            const qint64 frames = std::llround(*c.recorded * 100);
            // For zero seconds nothing is delivered, and the wait is met at once because 0 >= 0.
            if (frames > 0)
                control->deliver(CaptureBackend::Track::mic,
                    PcmBuffer{format, frames, {QByteArray(frames * qsizetype(sizeof(float)), '\0')}});
            ASSERT_TRUE(waitUntil([&] { return audio.micSeconds() >= *c.recorded; }));
            // The manual clock stands still during the loop, so a stamp such as 12:05 can come
            // only from the recorded audio and not from the time since this date.
            model.setStartDate(clock.now());
        }
        model.setIsRecording(true);
        model.setLiveNotes(c.before);

        QuickCapture::save(u"Chiamare Anna"_qs, c.asAction, {.recorder = &model, .store = &store, .clock = &clock});
        EXPECT_EQ(model.liveNotes(), c.after);
        // Read again from disk, so that a meeting written without the store's list knowing would
        // show up too.
        store.reload();
        EXPECT_TRUE(store.meetings().isEmpty()) << "no scratch meeting while recording";
    }
}
