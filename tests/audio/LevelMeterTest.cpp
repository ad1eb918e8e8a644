/*
 * Follows a LevelMeter from start to stop: a window of fixed size that begins as zeros, drops its
 * oldest level for each new one and is emptied at the end.
 */
#include "Core/audio/LevelMeter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(LevelMeterTest, KeepsTheLastLevelsOldestFirst)
{
    LevelMeter meter;
    QSignalSpy changed(&meter, &LevelMeter::levelsChanged);
    EXPECT_TRUE(meter.levels().isEmpty());

    meter.start();
    ASSERT_EQ(meter.levels().size(), LevelMeter::capacity);
    EXPECT_EQ(meter.levels().count(0.0f), LevelMeter::capacity);

    for (int i = 1; i <= 130; ++i)
        meter.append(static_cast<float>(i) / 1000.0f);
    ASSERT_EQ(meter.levels().size(), LevelMeter::capacity);
    // 130 levels went in and the oldest left is number 11, so the window holds the last 120.
    EXPECT_FLOAT_EQ(meter.levels().first(), 0.011f);
    EXPECT_FLOAT_EQ(meter.levels().last(), 0.130f);

    meter.append(1.7f);
    meter.append(-0.2f);
    meter.append(std::numeric_limits<float>::quiet_NaN());
    // 1.7 is cut to 1, while -0.2 and NaN both become 0.
    EXPECT_EQ(meter.levels().mid(LevelMeter::capacity - 3), (QList<float>{1.0f, 0.0f, 0.0f}));

    meter.stop();
    EXPECT_TRUE(meter.levels().isEmpty());
    EXPECT_EQ(changed.count(), 1 + 130 + 3 + 1);
}

} // namespace
