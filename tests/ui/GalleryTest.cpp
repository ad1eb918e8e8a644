#include "ui/theme/IconTable.h"
#include "ui/theme/ThemeManager.h"

#include "tests/support/TestEnv.h"

#include <QIcon>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_GalleryPlugin)

namespace {

// Every warning, critical and fatal message while a view loads and draws.
QMutex s_mutex;
QStringList s_warnings;
QtMessageHandler s_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&s_mutex);
        s_warnings.append(message);
    }
    s_previous(type, context, message);
}

class GalleryTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        s_warnings.clear();
        s_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        qInstallMessageHandler(s_previous);
        NorvaneTest::TearDown();
    }

    static QStringList warnings()
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }

    // Qt 6.4 does not look for modules under the resource prefix of its own tools.
    static void addModules(QQuickView &view) { view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml")); }

    // Shows `view` and waits until it has drawn a frame.
    static bool drawn(QQuickView &view)
    {
        bool swapped = false;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; });
        view.show();
        return waitUntil([&] { return swapped; });
    }

    // A view of QML text importing the theme, at the given size.
    static std::unique_ptr<QQuickView> viewOf(const QByteArray &qml, QSize size)
    {
        auto view = std::make_unique<QQuickView>();
        addModules(*view);
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Norvane.Theme\n" + qml, QUrl(QStringLiteral("qrc:/test.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            ADD_FAILURE() << component.errorString().toStdString();
            return view;
        }
        view->setContent(QUrl(), nullptr, item);
        view->resize(size);
        return view;
    }
};

TEST_F(GalleryTest, GalleryLoadsAndDrawsWithoutWarnings)
{
    QQuickView view;
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    addModules(view);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Gallery/Gallery.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    ASSERT_TRUE(drawn(view));

    // Every appearance and text size re-evaluates the bindings.
    ThemeManager &theme = ThemeManager::shared();
    for (AppAppearance appearance : {AppAppearance::Dark, AppAppearance::Light}) {
        theme.setAppearance(appearance);
        theme.setTextSize(TextSize::XLarge);
        theme.setPresetID(QStringLiteral("lampone"));
        const QImage image = view.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelColor(2, 2), theme.background());
        theme.setTextSize(TextSize::Small);
        theme.setPresetID(QStringLiteral("mirtillo"));
    }
    theme.setAppearance(AppAppearance::System);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(GalleryTest, FlowLayoutPlacesItsChildren)
{
    auto view = viewOf(R"(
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
    ASSERT_TRUE(drawn(*view));
    auto *limited = view->rootObject()->property("limited").value<QQuickItem *>();
    auto *free = view->rootObject()->property("free").value<QQuickItem *>();

    QList<QPointF> placed;
    for (QQuickItem *child : limited->childItems()) {
        if (!child->inherits("QQuickRepeater")) {
            placed.append(child->position());
            EXPECT_EQ(child->size(), QSizeF(100, 20));
        }
    }
    EXPECT_EQ(placed, (QList<QPointF>{{0, 0}, {110, 0}, {0, 30}}));
    EXPECT_EQ(limited->implicitHeight(), 50);

    // Without a width of its own it keeps one row, hidden children left out.
    EXPECT_EQ(free->width(), 220);
    EXPECT_EQ(free->height(), 40);
    EXPECT_EQ(free->childItems().at(1)->position(), QPointF(110, 0));

    // A child that grows moves the next one to a new row once the width is fixed.
    free->setWidth(150);
    free->childItems().at(0)->setImplicitWidth(120);
    EXPECT_TRUE(waitUntil([&] { return free->childItems().at(1)->position() == QPointF(0, 30); }));
    EXPECT_EQ(free->implicitHeight(), 70);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(GalleryTest, ReadingColumnCapsAndCentres)
{
    struct Case {
        qreal window;
        qreal x, width;
    };
    for (const Case c : {Case{1000, 90, 820}, Case{600, 30, 540}, Case{880, 30, 820}}) {
        auto view = viewOf(QByteArrayLiteral(R"(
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
        const QPointF topLeft = text->mapToItem(view->rootObject(), QPointF(0, 0));
        EXPECT_EQ(topLeft, QPointF(c.x, 32)) << c.window;
        EXPECT_EQ(text->width(), c.width) << c.window;
        EXPECT_EQ(view->rootObject()->implicitHeight(), 40 + 64);
    }
}

TEST_F(GalleryTest, EveryMappedIconExistsInTheTheme)
{
    for (auto it = IconTable::table().begin(); it != IconTable::table().end(); ++it)
        EXPECT_TRUE(QIcon::hasThemeIcon(it.value())) << it.key().toStdString() << " -> " << it.value().toStdString();
    EXPECT_EQ(IconTable::name(QStringLiteral("no.such.symbol")), QString());
    EXPECT_EQ(warnings().size(), 1) << "an unknown symbol is logged";
}

} // namespace
