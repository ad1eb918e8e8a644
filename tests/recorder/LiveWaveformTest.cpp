#include "Core/recorder/LiveWaveform.h"

#include <gtest/gtest.h>

namespace {

using LiveWaveform::Bar;

TEST(LiveWaveformTest, BarGeometry)
{
    EXPECT_TRUE(LiveWaveform::bars({}, 400, 34).isEmpty());

    // One silent level: one bar as wide as the canvas, 3 high, centred.
    EXPECT_EQ(LiveWaveform::bars({0.0f}, 300, 34), (QList<Bar>{Bar{0, 15.5, 300, 3, 150}}));

    const QList<Bar> two = LiveWaveform::bars({0.5f, 1.0f}, 102, 34);
    EXPECT_EQ(two, (QList<Bar>{Bar{0, 8.5, 50, 17, 25}, Bar{52, 0, 50, 34, 25}}));

    // 120 levels on 400 points would be about 1.35 wide: the minimum of 2 applies and the
    // newest bars lie beyond the right edge.
    const QList<Bar> full = LiveWaveform::bars(QList<float>(120, 0.2f), 400, 34);
    ASSERT_EQ(full.size(), 120);
    EXPECT_EQ(full.first().width, 2);
    EXPECT_EQ(full.last().x, 119 * 4);
    EXPECT_GT(full.last().x, 400);
    EXPECT_DOUBLE_EQ(full.first().height, 34 * double(0.2f));
}

} // namespace
