/*
 * Checks the arithmetic behind the charts with plain numbers, without a view. Bars go from bins to
 * heights and labels, donut values to fractions of a circle and then to angles, and breakdown
 * values to widths. The tables state the limits where a formula gives way to a minimum, and the
 * QML tests of the analytics page rely on the same functions for their expected sizes.
 */
#include "ui/home/ChartGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Numbers the bins from 0 by the size the list has before each append. The label is the same for
// all, as these cases do not look at it.
QList<AnalyticsBin> binsOf(const QList<double> &values)
{
    QList<AnalyticsBin> out;
    for (double value : values)
        out.append({static_cast<int>(out.size()), QStringLiteral("b"), value});
    return out;
}

} // namespace

TEST(ChartGeometryTest, Bars)
{
    // A bar is its share of the largest value times the bar area, but at least 4 points: 0.005
    // beside 2 would be 0.35 of 140 and becomes 4. The area is the frame less 40, but at least 10,
    // so frames of 40 and 12 both give 10. A value that is not a number counts as zero and does
    // not upset its neighbours. The label threshold lies between 0.005 and 0.009 hours; the latter
    // is 0.54 minutes and reads "1m".
    const struct {
        const char *name;
        QList<double> values;
        double frame;
        QList<double> heights;
        std::vector<std::string> texts;
    } cases[] = {
        {"all zero", {0, 0, 0}, 180, {4, 4, 4}, {" ", " ", " "}},
        {"tiny beside two hours", {0.005, 2}, 180, {4, 140}, {" ", "2h"}},
        {"just above the label threshold", {0.009, 0.009}, 180, {140, 140}, {"1m", "1m"}},
        {"half", {1, 0.5}, 140, {100, 50}, {"1h", "30m"}},
        {"a 40-point frame", {1, 0.5}, 40, {10, 5}, {"1h", "30m"}},
        {"a frame lower than the labels", {1}, 12, {10}, {"1h"}},
        {"not a number", {std::numeric_limits<double>::quiet_NaN(), 1}, 180, {4, 140}, {" ", "1h"}},
        {"no bins", {}, 180, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ChartBar> bars = ChartGeometry::bars(binsOf(c.values), c.frame);
        QList<double> heights;
        std::vector<std::string> texts;
        for (const ChartBar &bar : bars) {
            heights.append(bar.height);
            texts.push_back(bar.text.toStdString());
        }
        EXPECT_EQ(heights, c.heights);
        EXPECT_EQ(texts, c.texts);
    }
    EXPECT_EQ(ChartGeometry::barArea(40), 10);
    EXPECT_EQ(ChartGeometry::barArea(180), 140);
}

TEST(ChartGeometryTest, BarsForQmlUseTheGivenTexts)
{
    const QVariantList bins{QVariant::fromValue(ChartBin{QStringLiteral("lun"), 2, QStringLiteral("2 ore")}),
        QVariant::fromValue(ChartBin{QStringLiteral("mar"), 0.001, QStringLiteral("mai")})};
    const QVariantList bars = ChartGeometry::barsOf(bins, 180);
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0].value<ChartBar>().text, QStringLiteral("2 ore"));
    EXPECT_EQ(bars[0].value<ChartBar>().label, QStringLiteral("lun"));
    EXPECT_EQ(bars[1].value<ChartBar>().text, QStringLiteral(" "));
    EXPECT_EQ(bars[1].value<ChartBar>().height, 4);
}

TEST(ChartGeometryTest, DonutSegments)
{
    // Each segment runs from the sum of the values before it to the sum including it, over the
    // total: 1, 2, 1 of 4 gives 0.25, 0.75 and 1. A total of zero yields empty segments at 0
    // instead of a division by zero.
    const struct {
        const char *name;
        QList<double> values;
        QList<DonutSegment> segments;
    } cases[] = {
        {"one value", {3}, {{0, 1}}},
        {"several", {1, 2, 1}, {{0, 0.25}, {0.25, 0.75}, {0.75, 1}}},
        {"all zero", {0, 0}, {{0, 0}, {0, 0}}},
        {"none", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartGeometry::donutSegments(c.values), c.segments);
    }
    // The first segment starts at 12 o'clock and the arcs run clockwise.
    const DonutSegment second{0.25, 0.75};
    // Angles are the fraction times 360 less 90, so 0.25 lands on 0, which is 3 o'clock. Half a
    // circle sweeps 180.
    EXPECT_EQ(second.startAngle(), 0);
    EXPECT_EQ(second.sweepAngle(), 180);
    EXPECT_EQ((DonutSegment{0, 0.25}).startAngle(), -90);
}

TEST(ChartGeometryTest, BreakdownBarsAndScale)
{
    // The scale is the largest value but never below 0.001, which keeps it usable as a divisor for
    // empty or zero data.
    EXPECT_EQ(ChartGeometry::scaleOf({}), 0.001);
    EXPECT_EQ(ChartGeometry::scaleOf({0.0005}), 0.001);
    EXPECT_EQ(ChartGeometry::scaleOf({2, 5}), 5);
    // Takes a fraction and the track's width. A zero share still gets 6 points, so its row keeps a
    // visible bar.
    EXPECT_EQ(ChartGeometry::breakdownBar(0, 300), 6);
    EXPECT_EQ(ChartGeometry::breakdownBar(0.5, 300), 150);
    EXPECT_EQ(ChartGeometry::breakdownBar(1, 300), 300);
}
