/*
 * Drives DuePickerModel without a view: a date and a time switch go in, the day, hour and minute
 * are changed, and the result is read from the committed signal. The fixture puts a ManualClock in
 * place of the shared one, so today is a known day for the model that each test then builds.
 * commit() presses a button and hands back the date and the flag it sent. Both tests go on using
 * one model after a press, so a press must leave the picked day and time as they were.
 */
#include "ui/theme/DuePickerModel.h"

#include "Core/base/Clock.h"
#include "tests/support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class DuePickerModelTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        Clock::setShared(&m_clock);
    }
    void TearDown() override
    {
        // The shared clock is let go while m_clock still exists: gtest destroys the fixture after
        // TearDown, and a pointer left behind would dangle.
        Clock::setShared(nullptr);
        NorvaneTest::TearDown();
    }

    // The one commit of a button press.
    static std::pair<QVariant, bool> commit(DuePickerModel &model, void (DuePickerModel::*button)())
    {
        QSignalSpy spy(&model, &DuePickerModel::committed);
        (model.*button)();
        EXPECT_EQ(spy.count(), 1);
        // EXPECT_EQ does not leave the function, so without this check spy[0] would read past an
        // empty list.
        if (spy.isEmpty())
            return {};
        return {spy[0][0], spy[0][1].toBool()};
    }

    // An afternoon hour, so the midnight expected from pickDate() shows that the time of day is
    // cut off.
    ManualClock m_clock{local(2025, 3, 14, 16, 20).toUTC()};
};

} // namespace

TEST_F(DuePickerModelTest, WithoutADateItOpensOnTodayWithoutTimeAndCommitsTheStartOfADay)
{
    DuePickerModel model;
    model.setInitialDate(QVariant::fromValue(nullptr));
    model.setInitialHasTime(false);
    EXPECT_FALSE(model.hasInitialDate()); // no "Rimuovi"
    EXPECT_EQ(model.pickDate(), local(2025, 3, 14));
    EXPECT_FALSE(model.withTime());
    EXPECT_EQ(model.shownMonth(), 2);

    model.pickDay(2025, 3, 2); // 2 April; the grid counts months from 0
    model.setHour(18);
    model.setMinute(45);
    auto [date, hasTime] = commit(model, &DuePickerModel::done);
    EXPECT_EQ(date.toDateTime(), local(2025, 4, 2)); // the switch is off: the time is dropped
    EXPECT_FALSE(hasTime);

    model.setWithTime(true);
    std::tie(date, hasTime) = commit(model, &DuePickerModel::done);
    EXPECT_EQ(date.toDateTime(), local(2025, 4, 2, 18, 45)); // the kept time shows again
    EXPECT_TRUE(hasTime);
}

TEST_F(DuePickerModelTest, ATimedDateOpensWithItsTimeAndCanBeRemoved)
{
    DuePickerModel model;
    model.setInitialDate(local(2025, 5, 6, 9, 30));
    model.setInitialHasTime(true);
    EXPECT_TRUE(model.hasInitialDate());
    EXPECT_TRUE(model.withTime());
    EXPECT_EQ(model.hour(), 9);
    EXPECT_EQ(model.minute(), 30);
    EXPECT_EQ(model.shownMonth(), 4);

    model.setHour(15);
    model.setMinute(45);
    model.setMinute(60); // no minute of an hour: ignored
    auto [date, hasTime] = commit(model, &DuePickerModel::done);
    EXPECT_EQ(date.toDateTime(), local(2025, 5, 6, 15, 45));
    EXPECT_TRUE(hasTime);

    std::tie(date, hasTime) = commit(model, &DuePickerModel::remove);
    EXPECT_TRUE(date.isNull());
    EXPECT_FALSE(hasTime);

    // Moving through months changes only what is on show.
    model.showNextMonth();
    model.showNextMonth();
    EXPECT_EQ(model.shownMonth(), 6);
    EXPECT_EQ(model.pickDate().date(), QDate(2025, 5, 6));
    model.pickDay(2025, 1, 30); // 30 February does not exist
    EXPECT_EQ(model.pickDate().date(), QDate(2025, 5, 6));
}
