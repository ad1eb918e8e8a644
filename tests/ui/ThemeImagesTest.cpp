#include "tests/ui/QmlTestKit.h"
#include "ui/theme/ShadowImages.h"
#include "ui/theme/SymbolImages.h"

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)

namespace {

using ThemeImagesTest = QmlTest<>;

// The colour the item shows at its centre, from a grab of the window.
QColor centreColour(QQuickView &view, const QQuickItem *item)
{
    const QImage frame = view.grabWindow();
    const QPointF at = QmlKit::centre(item) * frame.devicePixelRatio();
    return frame.pixelColor(at.toPoint());
}

} // namespace

// Icons of a list: the same icon at the same size and colour is drawn once for every row that
// shows it, another colour or size is drawn again, and each shows in its colour (none: the
// icon's own).
TEST_F(ThemeImagesTest, AnIconIsDrawnOncePerSizeAndColour)
{
    failOnWarnings();
    const int before = SymbolImages::drawnCount();
    m_view = show(R"(
        Column {
            Repeater {
                model: 6
                ThemeIcon { objectName: "red"; width: 32; height: 32; name: "media-record-symbolic"; color: "#ff0000" }
            }
            ThemeIcon { objectName: "blue"; width: 32; height: 32; name: "media-record-symbolic"; color: "#0000ff" }
            ThemeIcon { objectName: "large"; width: 48; height: 48; name: "media-record-symbolic"; color: "#ff0000" }
            ThemeIcon { objectName: "own"; width: 32; height: 32; name: "media-record-symbolic" }
        })",
        QSize(60, 400));
    ASSERT_TRUE(m_view->rootObject());
    EXPECT_EQ(SymbolImages::drawnCount() - before, 4);

    for (const char *name : {"red", "blue", "large", "own"}) {
        QQuickItem *icon = itemNamed(m_view->contentItem(), QString::fromLatin1(name));
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(icon->property("status").toInt(), 1) << name << ": the image is ready";
    }
    const QColor red = centreColour(*m_view, itemNamed(m_view->contentItem(), QStringLiteral("red")));
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.blue(), 60);
    const QColor blue = centreColour(*m_view, itemNamed(m_view->contentItem(), QStringLiteral("blue")));
    EXPECT_GT(blue.blue(), 200);
    EXPECT_LT(blue.red(), 60);
    const QColor own = centreColour(*m_view, itemNamed(m_view->contentItem(), QStringLiteral("own")));
    EXPECT_LT(own.red(), 200) << "an icon without a colour keeps the theme's";
}

// The cards' shadow is one nine-patch: strongest at the card's edge, fading over the blur to
// nothing, the same on every side.
TEST_F(ThemeImagesTest, TheShadowFadesFromTheCardsEdgeOverItsBlur)
{
    ShadowImages images;
    QSize size;
    const QImage image = images.requestImage(QStringLiteral("16/10"), &size, QSize());
    const int edge = ShadowImages::border(16, 10);
    ASSERT_EQ(size, QSize(2 * edge + 1, 2 * edge + 1));
    ASSERT_EQ(image.size(), size);

    const auto alpha = [&](int x, int y) { return image.pixelColor(x, y).alphaF(); };
    // Under the card every ring adds up.
    const double full = 1 - std::pow(1 - ShadowImages::referenceStrength / ShadowImages::rings, ShadowImages::rings);
    EXPECT_NEAR(alpha(edge, edge), full, 0.02);
    // Outward from the card's edge (at edge - radius) along the middle row, to the last ring.
    const int cardEdge = edge - 10;
    EXPECT_GT(alpha(cardEdge - 2, edge), alpha(cardEdge - 8, edge));
    EXPECT_GT(alpha(cardEdge - 8, edge), alpha(cardEdge - 14, edge));
    EXPECT_LE(alpha(0, edge), ShadowImages::referenceStrength / ShadowImages::rings + 0.005)
        << "only the outermost ring reaches the image's border";
    EXPECT_EQ(alpha(0, 0), 0.0) << "the corner is rounded";
    for (int d = 0; d < edge; d += 3) {
        EXPECT_NEAR(alpha(d, edge), alpha(2 * edge - d, edge), 0.01);
        EXPECT_NEAR(alpha(edge, d), alpha(d, edge), 0.01);
    }
}

// A card's shadow as the views make it: stretched to the card, no warning.
TEST_F(ThemeImagesTest, ACardsShadowIsStretchedToTheCard)
{
    failOnWarnings();
    m_view = show(R"(
        Item {
            width: 300; height: 200
            SoftCardShadow { objectName: "shadow"; x: 50; y: 50; width: 200; height: 100; cornerRadius: 14 }
        })",
        QSize(300, 200));
    ASSERT_TRUE(m_view->rootObject());
    QQuickItem *shadow = itemNamed(m_view->contentItem(), QStringLiteral("shadow"));
    ASSERT_TRUE(shadow);
    const QImage frame = m_view->grabWindow();
    const qreal dpr = frame.devicePixelRatio();
    const auto darkness
        = [&](qreal x, qreal y) { return 255 - frame.pixelColor(QPoint(int(x * dpr), int(y * dpr))).red(); };
    // Below the card's bottom edge (the shadow falls 4 lower) there is shade, far away none.
    EXPECT_GT(darkness(150, 153), 0);
    EXPECT_EQ(darkness(150, 195), 0);
    EXPECT_EQ(darkness(5, 5), 0);
}
