#include "ui/detail/PageNotice.h"

#include "Core/base/Clock.h"
#include "tests/support/ManualTimers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class PageNoticeTest : public ::testing::Test
{
protected:
    ManualClock clock;
    ManualTimers timers{clock};
    PageNotice notice{timers};
};

} // namespace

TEST_F(PageNoticeTest, AFlashGoesAfterItsTimeAndAStickyNoticeStaysUntilReplaced)
{
    QSignalSpy changed(&notice, &PageNotice::changed);
    notice.flash(u"Riepilogo copiato"_qs);
    EXPECT_FALSE(notice.failure());
    timers.advance(PageNotice::flashDelay - 1ms);
    EXPECT_EQ(notice.text(), u"Riepilogo copiato"_qs);
    timers.advance(1ms);
    EXPECT_EQ(notice.text(), QString());
    EXPECT_EQ(changed.size(), 2);

    notice.show(u"Allegato non riuscito"_qs, true, std::nullopt);
    timers.advance(1min);
    EXPECT_EQ(notice.text(), u"Allegato non riuscito"_qs);
    EXPECT_TRUE(notice.failure());
    EXPECT_EQ(timers.pending(), 0);

    notice.flash(u"Salvato nelle tue note"_qs);
    EXPECT_FALSE(notice.failure()); // the look follows the notice that shows, not the one before
}

// Timers of different lengths end out of the order they were started in: each must end as
// scheduled (none cancelled by another's end) and clear whatever shows at its moment.
TEST_F(PageNoticeTest, TimersOfDifferentLengthsEachClearWhateverShowsWhenTheyEnd)
{
    notice.show(u"Allegato aggiunto"_qs, false, 2800ms);
    timers.advance(100ms);
    notice.flash(u"Link copiato negli appunti"_qs); // ends at 2100 ms, before the first one
    EXPECT_EQ(timers.pending(), 2);

    timers.advance(2000ms);
    EXPECT_EQ(notice.text(), QString());
    EXPECT_EQ(timers.pending(), 1);

    notice.flash(u"Salvato nelle tue note"_qs);
    timers.advance(699ms);
    EXPECT_EQ(notice.text(), u"Salvato nelle tue note"_qs);
    timers.advance(1ms); // the first notice's timer still ends, and clears what shows now
    EXPECT_EQ(notice.text(), QString());
    EXPECT_EQ(timers.pending(), 1);
    timers.advance(2s);
    EXPECT_EQ(timers.pending(), 0);
}
