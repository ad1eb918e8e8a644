/*
 * Checks the arithmetic of the flow layout, the scroll bar's knob and the scroller's capsule, and
 * the timing of the scroll bar's visibility. The geometry is worked out by plain functions, so
 * tables of numbers are enough and no window is needed. The visibility test differs: it drives a
 * model through its setters in a fixed order and waits for its timer, so it takes a few seconds of
 * real time.
 */
#include "ui/theme/FlowGeometry.h"
#include "ui/theme/ScrollerTint.h"
#include "ui/theme/ThemedScrollBarModel.h"

#include "tests/support/TestEnv.h"

#include <QSignalSpy>

namespace {

// One layout with its expected result. Positions follow the order of the children, and an empty
// width means that the row has no limit.
struct FlowCase {
    const char *name;
    QList<QSizeF> children;
    std::optional<qreal> width;
    QList<QPointF> positions;
    QSizeF size;
};

TEST(FlowGeometryTest, WrapsChildrenIntoRows)
{
    const QSizeF chip(100, 20);
    // A limited layout reports the limit as its width, even when a child is wider. An unlimited
    // one reports the children and a gap after each, 3 × 110 = 330. That last gap does not count
    // against a limit, so three chips fit in 320. A child too wide for the limit still gets a row,
    // and stays at the top if it comes first.
    const QList<FlowCase> cases = {
        // x reaches 220 after two chips; 220 + 100 passes 300.
        {"three in 300", {chip, chip, chip}, 300, {{0, 0}, {110, 0}, {0, 30}}, {300, 50}},
        {"three that just fit", {chip, chip, chip}, 320, {{0, 0}, {110, 0}, {220, 0}}, {320, 20}},
        {"no children, limited", {}, 300, {}, {300, 0}},
        {"no children, unlimited", {}, std::nullopt, {}, {0, 0}},
        {"one child wider than the width", {QSizeF(400, 20)}, 300, {{0, 0}}, {300, 20}},
        {"wide child after a small one", {chip, QSizeF(400, 30)}, 300, {{0, 0}, {0, 30}}, {300, 60}},
        {"unlimited keeps one row", {chip, chip, chip}, std::nullopt, {{0, 0}, {110, 0}, {220, 0}}, {330, 20}},
        {"tallest child sets the row",
            {QSizeF(100, 20), QSizeF(100, 40), QSizeF(100, 10)},
            250,
            {{0, 0}, {110, 0}, {0, 50}},
            {250, 60}},
    };
    for (const FlowCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The spacing of 10 applies between neighbours in a row and between rows.
        const FlowGeometry flow = FlowGeometry::layout(c.children, c.width, 10);
        EXPECT_EQ(flow.positions, c.positions);
        EXPECT_EQ(flow.size, c.size);
    }
}

TEST(ThemedScrollBarTest, KnobGeometry)
{
    struct Case {
        const char *name;
        qreal bar, offset, content, viewport;
        qreal height, y;
    };
    // A bar 206 high has a track of 200.
    const QList<Case> cases = {
        {"at the top", 206, 0, 400, 200, 100, 3},
        {"at the bottom: 3 above the end", 206, 200, 400, 200, 100, 103},
        {"half way", 206, 100, 400, 200, 100, 53},
        {"overscrolled past the end", 206, 260, 400, 200, 100, 103},
        {"bounced above the top", 206, -30, 400, 200, 100, 3},
        {"very long content keeps 28", 206, 0, 100000, 200, 28, 3},
        {"long content keeps 6 % of the track", 1006, 0, 100000, 1000, 60, 3},
        {"content that fits", 206, 0, 150, 200, 200, 3},
        {"no content measured", 206, 0, 0, 0, 28, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto knob = ThemedScrollBarModel::knob(c.bar, c.offset, c.content, c.viewport);
        EXPECT_DOUBLE_EQ(knob.height, c.height);
        EXPECT_DOUBLE_EQ(knob.y, c.y);
    }
}

TEST(ThemedScrollBarTest, ShowsOnScrollAndHoverAndHidesLater)
{
    ThemedScrollBarModel bar;
    bar.setTrackHeight(206);
    bar.setMetrics(0, 200.5, 200);
    EXPECT_FALSE(bar.scrollable()) << "content within one point of the view has nothing to scroll";
    bar.setMetrics(0, 400, 200);
    EXPECT_TRUE(bar.scrollable());
    EXPECT_TRUE(bar.shown()) << "a change of the content shows the bar";

    ThemedScrollBarModel fresh;
    fresh.setMetrics(0, 400, 200);
    EXPECT_FALSE(fresh.shown()) << "the first measurement is no scroll";
    // The spy starts after the first measurement, so the two signals counted below are the showing
    // and the hiding.
    QSignalSpy shown(&fresh, &ThemedScrollBarModel::shownChanged);
    fresh.setMetrics(50, 400, 200);
    EXPECT_TRUE(fresh.shown());
    // Five seconds is only an upper limit; the wait ends as soon as the bar hides.
    EXPECT_TRUE(waitUntil([&] { return !fresh.shown(); }, std::chrono::seconds(5)));
    EXPECT_EQ(shown.count(), 2);

    fresh.setHovering(true);
    EXPECT_TRUE(fresh.shown());
    fresh.setMetrics(60, 400, 200);
    // Past the hide delay the bar stays while the pointer rests on the view.
    EXPECT_FALSE(waitUntil([&] { return !fresh.shown(); }, std::chrono::milliseconds(1600)));
    fresh.setHovering(false);
    // Leaving the view does not hide the bar at once; it goes after the delay.
    EXPECT_TRUE(fresh.shown());
    EXPECT_TRUE(waitUntil([&] { return !fresh.shown(); }, std::chrono::seconds(5)));
}

TEST(ScrollerTintTest, KnobCapsuleInsetsAcrossItsThickness)
{
    // The capsule loses 1.5 on both sides across its thickness and 1 at both ends: 8 × 100 becomes
    // 5 × 98. A part 1 thick would be left with 1 - 3 = -2, so it gives an empty rectangle instead
    // of a negative one.
    const QList<std::pair<QRectF, QRectF>> cases = {
        {QRectF(0, 0, 8, 100), QRectF(1.5, 1, 5, 98)},
        {QRectF(0, 0, 100, 8), QRectF(1, 1.5, 98, 5)},
        {QRectF(0, 0, 8, 8), QRectF(1.5, 1, 5, 6)}, // square counts as vertical
        {QRectF(0, 0, 1, 100), QRectF()},
        {QRectF(0, 0, 100, 0.5), QRectF()},
    };
    for (const auto &[part, shape] : cases)
        EXPECT_EQ(ScrollerTint::knobShape(part), shape) << part.width() << "x" << part.height();
}

} // namespace
