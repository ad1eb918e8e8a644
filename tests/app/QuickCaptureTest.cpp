#include "app/quicknote/QuickCapture.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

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
    store.reload();
    const QuickCapture::Services services{.store = &store, .clock = &clock};

    QuickCapture::save(u"Prima nota"_qs, false, services);
    QuickCapture::save(u"Chiamare Anna"_qs, true, services);
    const auto today = [&] {
        QList<Meeting> found;
        for (const Meeting &meeting : store.meetings())
            if (meeting.title == u"Appunti del 14 dicembre"_qs && meeting.date.date() == QDate(2026, 12, 14))
                found.append(meeting);
        return found;
    };
    ASSERT_EQ(today().size(), 1);
    const QString notes = FileIO::textOrNone(today().first().folder + u"/mynotes.md"_qs).value_or(QString());
    EXPECT_TRUE(notes.contains(u"Prima nota"_qs)) << notes.toStdString();
    EXPECT_TRUE(notes.contains(u"- [ ] Chiamare Anna"_qs)) << notes.toStdString();

    clock.advance(std::chrono::hours(24));
    QuickCapture::save(u"Domani"_qs, false, services);
    EXPECT_EQ(store.meetings().first().title, u"Appunti del 15 dicembre"_qs);
}
