/*
 * Checks the small value helpers behind the controls: clock text, folder colours and their swatch,
 * soft button colours and the placement of help tips. The helpers are called directly, without a
 * window or QML, and most tests walk a table of inputs with expected results. The failure message
 * or a trace names the row that broke. No state passes between the tests, so they can run in
 * whatever order.
 */
#include "ui/theme/ClockText.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/QuickHelpGeometry.h"
#include "ui/theme/SoftButtonStyle.h"
#include "ui/theme/ThemePreset.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ClockTextTest, RoundsToWholeSecondsAndFormats)
{
    const QList<std::pair<double, QString>> cases = {
        {0, QStringLiteral("0:00")},
        {0.5, QStringLiteral("0:01")},
        {59.49, QStringLiteral("0:59")},
        {59.5, QStringLiteral("1:00")},
        {245, QStringLiteral("4:05")},
        {3599.4, QStringLiteral("59:59")},
        {3599.5, QStringLiteral("1:00:00")},
        {3600, QStringLiteral("1:00:00")},
        {3723, QStringLiteral("1:02:03")},
        {36000 * 10 + 61, QStringLiteral("100:01:01")},
        {-5, QStringLiteral("-0:05")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("0:00")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("0:00")},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(ClockText::clockString(seconds), text) << seconds;
    // Far past any real duration it still yields a clock instead of overflowing.
    EXPECT_TRUE(ClockText::clockString(1e300).endsWith(QStringLiteral(":00")));
}

TEST(FolderColorTest, ParsesOnlyTheLowerCaseRawValues)
{
    // Matching is exact: a capital, a leading space or the English spelling gives no colour rather
    // than a near match.
    const QList<std::pair<QString, std::optional<FolderColor>>> cases = {
        {QStringLiteral("blu"), FolderColor::Blu},
        {QStringLiteral("grigio"), FolderColor::Grigio},
        {QStringLiteral("viola"), FolderColor::Viola},
        {QStringLiteral("Blu"), std::nullopt},
        {QStringLiteral(" rosso"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("blue"), std::nullopt},
    };
    for (const auto &[raw, expected] : cases)
        EXPECT_EQ(folderColorFromRaw(raw), expected) << raw.toStdString();

    // The count is asserted first, because the round trip below would pass on an empty list
    // without checking anything.
    ASSERT_EQ(allFolderColors().size(), 8);
    for (FolderColor c : allFolderColors())
        EXPECT_EQ(folderColorFromRaw(rawValue(c)), c);
    EXPECT_EQ(color(FolderColor::Blu), QColor::fromRgbF(0.26f, 0.52f, 0.96f));
    EXPECT_EQ(label(FolderColor::Arancio), QStringLiteral("Arancio"));
}

TEST(FolderColorTest, SwatchIsADotOnATransparentTile)
{
    const QImage image = swatch(FolderColor::Verde);
    ASSERT_EQ(image.size(), QSize(12, 12));
    // QColor::rgb() reports full opacity whatever the alpha is, so the next check reads the alpha
    // on its own.
    EXPECT_EQ(image.pixelColor(6, 6).rgb(), color(FolderColor::Verde).rgb());
    EXPECT_EQ(image.pixelColor(6, 6).alpha(), 255);
    // The last point is the middle of the left edge, so a dot that touches that side of the tile
    // fails too.
    for (const QPoint corner : {QPoint(0, 0), QPoint(11, 0), QPoint(0, 11), QPoint(11, 11), QPoint(0, 6)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
}

TEST(SoftButtonStyleTest, VariantColours)
{
    const ThemePreset &lime = ThemePreset::byID(QStringLiteral("lime"));
    struct Case {
        bool prominent, danger, dark;
        QColor foreground, fill;
    };
    const QColor ink(0x20, 0x21, 0x24);
    // A prominent button takes the preset's solid colour. The others lay a faint tint of their
    // text colour behind it, 8 % for danger and 6 % for the neutral ink, whose text is itself at
    // 85 %.
    const QList<Case> cases = {
        {true, false, false, Qt::white, QColor(0x2E, 0x9E, 0x4F)},
        {true, true, false, Qt::white, QColor(0x2E, 0x9E, 0x4F)}, // prominent wins over danger
        {false, true, false, QColor(0xFF, 0x3B, 0x30), QColor::fromRgbF(1, 0x3B / 255.f, 0x30 / 255.f, 0.08f)},
        {false,
            false,
            false,
            QColor::fromRgbF(ink.redF(), ink.greenF(), ink.blueF(), 0.85f),
            QColor::fromRgbF(ink.redF(), ink.greenF(), ink.blueF(), 0.06f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.prominent << c.danger << c.dark);
        const auto colours = SoftButtonStyle::colours(c.prominent, c.danger, lime, c.dark);
        // Comparing rgba() rounds both sides to 8 bits per channel, while comparing QColor objects
        // would also catch finer differences.
        EXPECT_EQ(colours.foreground.rgba(), c.foreground.rgba());
        EXPECT_EQ(colours.fill.rgba(), c.fill.rgba());
        EXPECT_NEAR(colours.border.alphaF(), 0.08, 0.001);
    }
    // In the dark appearance the accents are light: white text on a prominent button still
    // reads, on every preset, in the accent's own hue.
    for (const ThemePreset &preset : ThemePreset::all()) {
        SCOPED_TRACE(preset.id.toStdString());
        const auto colours = SoftButtonStyle::colours(true, false, preset, true);
        EXPECT_EQ(colours.foreground, QColor(Qt::white));
        EXPECT_GE(SoftButtonStyle::contrastWithWhite(colours.fill), 4.5);
        // hueF() runs from 0 to 1, so 0.02 allows about 7 degrees of drift: the accent may be
        // darkened for contrast but not turned into another colour.
        EXPECT_NEAR(colours.fill.hueF(), preset.accent().resolve(true).hueF(), 0.02);
    }
}

TEST(QuickHelpGeometryTest, CentredTipsStayInsideTheWindow)
{
    struct Case {
        const char *name;
        bool aligned;
        qreal window, centre, tip, offset;
    };
    // The offset is what keeps the tip 24 from the window's edge. A tip 200 wide centred at 590
    // would end at 690, and 576 is the limit in a window of 600, hence -114. Centred at 476 it
    // ends exactly at 576 and stays put. A zero width for window or tip means there is nothing to
    // measure against, so nothing moves.
    const QList<Case> cases = {
        {"near the right edge", false, 600, 590, 200, -114},
        {"near the left edge", false, 600, 10, 200, 114},
        {"room on both sides", false, 600, 300, 200, 0},
        {"exactly at the margin", false, 600, 476, 200, 0},
        {"leading or trailing never moves", true, 600, 590, 200, 0},
        {"no window", false, 0, 590, 200, 0},
        {"not measured yet", false, 600, 590, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(QuickHelpGeometry::offsetX(c.aligned, c.window, c.centre, c.tip), c.offset) << c.name;

    // The flag picks the direction, and 20 gives 28, 8 more than the size. Zero gives -26 rather
    // than -8, so a missing size still leaves a usable distance.
    EXPECT_DOUBLE_EQ(QuickHelpGeometry::offsetY(true, 20), 28);
    EXPECT_DOUBLE_EQ(QuickHelpGeometry::offsetY(false, 20), -28);
    EXPECT_DOUBLE_EQ(QuickHelpGeometry::offsetY(false, 0), -26);
}

} // namespace
