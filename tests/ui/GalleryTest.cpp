/*
 * Loads the theme's QML components in real windows and checks what they draw, where they put their
 * children and how they answer the wheel. A test builds a view from a file or from inline QML,
 * shows it, then reads the items' properties through the root object's aliases. QML warnings are
 * collected along the way and compared at the end, since a broken binding often shows up only
 * there. The last test needs no view and checks the icon table against the icon theme.
 */
#include "ui/theme/IconTable.h"
#include "ui/theme/ThemeManager.h"

#include "tests/ui/QmlTestKit.h"

#include <QIcon>
#include <QQuickItem>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

// In a static build nothing else refers to these plugins, so without the imports the linker could
// drop them and the QML imports would fail at run time.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_GalleryPlugin)

namespace {

class GalleryTest : public QmlTest<>
{
};

TEST_F(GalleryTest, GalleryLoadsAndDrawsWithoutWarnings)
{
    // The empty size goes with SizeViewToRootObject: the window takes its size from the gallery's
    // root item.
    View view = fileView(QStringLiteral("Norvane/Gallery/Gallery.qml"), QSize(), {}, QQuickView::SizeViewToRootObject);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    ASSERT_TRUE(showAndWait(*view));

    // Every appearance and text size re-evaluates the bindings.
    ThemeManager &theme = ThemeManager::shared();
    for (AppAppearance appearance : {AppAppearance::Dark, AppAppearance::Light}) {
        theme.setAppearance(appearance);
        theme.setTextSize(TextSize::XLarge);
        theme.setPresetID(QStringLiteral("lampone"));
        const QImage image = view->grabWindow();
        ASSERT_FALSE(image.isNull());
        // A pixel near the corner is expected to show bare background, which proves that the
        // window was repainted in the new appearance.
        EXPECT_EQ(image.pixelColor(2, 2), theme.background());
        theme.setTextSize(TextSize::Small);
        theme.setPresetID(QStringLiteral("mirtillo"));
    }
    // The theme manager is shared by the whole process, so the forced appearance would otherwise
    // carry over into later tests.
    theme.setAppearance(AppAppearance::System);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(GalleryTest, FlowLayoutPlacesItsChildren)
{
    auto view = textView("import QtQuick\nimport Norvane.Theme\n"
                         R"(
Item {
    property alias limited: limited
    property alias free: free
    FlowLayout {
        id: limited
        width: 300
        spacing: 10
        Repeater {
            model: 3
            Rectangle { implicitWidth: 100; implicitHeight: 20 }
        }
    }
    FlowLayout {
        id: free
        y: 100
        spacing: 10
        Rectangle { implicitWidth: 100; implicitHeight: 20 }
        Rectangle { implicitWidth: 100; implicitHeight: 40 }
        Rectangle { implicitWidth: 100; implicitHeight: 20; visible: false }
    }
}
)",
        QSize(400, 300));
    ASSERT_TRUE(view->rootObject());
    ASSERT_TRUE(showAndWait(*view));
    auto *limited = view->rootObject()->property("limited").value<QQuickItem *>();
    auto *free = view->rootObject()->property("free").value<QQuickItem *>();

    QList<QPointF> placed;
    for (QQuickItem *child : limited->childItems()) {
        // A Repeater is an item among the children it creates, so it is skipped by class name.
        if (!child->inherits("QQuickRepeater")) {
            placed.append(child->position());
            EXPECT_EQ(child->size(), QSizeF(100, 20));
        }
    }
    // After two children the next x is 220, and 220 + 100 passes 300, so the third opens a row at
    // 20 + 10 = 30. The height is then 30 + 20 = 50.
    EXPECT_EQ(placed, (QList<QPointF>{{0, 0}, {110, 0}, {0, 30}}));
    EXPECT_EQ(limited->implicitHeight(), 50);

    // Without a width of its own it keeps one row, hidden children left out.
    EXPECT_EQ(free->width(), 220);
    EXPECT_EQ(free->height(), 40);
    EXPECT_EQ(free->childItems().at(1)->position(), QPointF(110, 0));

    // A child that grows moves the next one to a new row once the width is fixed.
    free->setWidth(150);
    free->childItems().at(0)->setImplicitWidth(120);
    // The first child now ends at 120, and 130 + 100 passes 150. The wait leaves room for a layout
    // that runs later than the change itself. The new height is 20 + 10 + 40 = 70.
    EXPECT_TRUE(waitUntil([&] { return free->childItems().at(1)->position() == QPointF(0, 30); }));
    EXPECT_EQ(free->implicitHeight(), 70);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The wheel takes a list to its very ends, its top and bottom margins included.
TEST_F(GalleryTest, TheWheelReachesBothMarginsOfAList)
{
    // With interactive off a ListView ignores the wheel itself, so the movement seen here comes
    // from DesktopWheel.
    auto view = textView("import QtQuick\nimport Norvane.Theme\n"
                         R"(
Item {
    width: 200
    height: 300
    property alias list: list
    ListView {
        id: list
        anchors.fill: parent
        interactive: false
        topMargin: 32
        bottomMargin: 24
        model: 60
        header: Rectangle { width: 200; height: 50 }
        delegate: Rectangle { width: 200; height: 30 }
    }
    DesktopWheel { flickable: list }
}
)",
        QSize(200, 300));
    ASSERT_TRUE(view->rootObject());
    ASSERT_TRUE(showAndWait(*view));
    auto *list = view->rootObject()->property("list").value<QQuickItem *>();
    ASSERT_TRUE(list);
    // An angle delta of 120 is one notch. Twelve events of ten notches go well past the end of the
    // list, so the checks see where the movement is stopped. sendEvent delivers at once and
    // contentY is read straight after, so an animated scroll would fail here.
    const auto roll = [&](int notches) {
        for (int i = 0; i < 12; ++i) {
            QWheelEvent wheel(QPointF(100, 150),
                view->mapToGlobal(QPointF(100, 150)),
                QPoint(),
                QPoint(0, 120 * notches),
                Qt::NoButton,
                Qt::NoModifier,
                Qt::NoScrollPhase,
                false);
            QCoreApplication::sendEvent(view.get(), &wheel);
        }
    };
    const auto contentY = [list] { return list->property("contentY").toReal(); };
    // The header lies before the first row, so the content need not start at 0 and positions are
    // measured from originY.
    const qreal originY = list->property("originY").toReal();
    EXPECT_EQ(contentY(), originY - 32);

    roll(-10);
    // The header and 60 rows make 50 + 60 × 30 = 1850, so the lowest position is 1850 + 24 - 300 =
    // 1574 below originY.
    const qreal bottom = originY + list->property("contentHeight").toReal() + 24 - list->height();
    EXPECT_EQ(contentY(), bottom);
    roll(10);
    EXPECT_EQ(contentY(), originY - 32);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(GalleryTest, ReadingColumnCapsAndCentres)
{
    struct Case {
        qreal window;
        qreal x, width;
    };
    // The column keeps 30 free on both sides and stops growing at 820: 600 - 60 = 540, while 1000
    // leaves (1000 - 820) / 2 = 90 at the left. At 880 both rules give the same width.
    for (const Case c : {Case{1000, 90, 820}, Case{600, 30, 540}, Case{880, 30, 820}}) {
        auto view = textView(QByteArrayLiteral("import QtQuick\nimport Norvane.Theme\n"
                                               R"(
ReadingColumn {
    width: )") + QByteArray::number(c.window)
                + R"(
    property alias text: text
    Rectangle { id: text; width: parent.width; height: 40 }
}
)",
            QSize(int(c.window), 400));
        ASSERT_TRUE(view->rootObject());
        auto *text = view->rootObject()->property("text").value<QQuickItem *>();
        // Mapped to the root, so the check holds however deeply the column nests its content.
        const QPointF topLeft = text->mapToItem(view->rootObject(), QPointF(0, 0));
        EXPECT_EQ(topLeft, QPointF(c.x, 32)) << c.window;
        EXPECT_EQ(text->width(), c.width) << c.window;
        // The 64 is the space of 32 above the content, seen in topLeft, and as much below.
        EXPECT_EQ(view->rootObject()->implicitHeight(), 40 + 64);
    }
}

TEST_F(GalleryTest, EveryMappedIconExistsInTheTheme)
{
    // begin() and end() come from separate calls, so table() has to return the same container each
    // time. The lookup also relies on the icon theme that the test program's main installs.
    for (auto it = IconTable::table().begin(); it != IconTable::table().end(); ++it)
        EXPECT_TRUE(QIcon::hasThemeIcon(it.value())) << it.key().toStdString() << " -> " << it.value().toStdString();
    EXPECT_EQ(IconTable::name(QStringLiteral("no.such.symbol")), QString());
    EXPECT_EQ(warnings().size(), 1) << "an unknown symbol is logged";
}

} // namespace
