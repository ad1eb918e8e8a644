#include "tests/ui/window/WindowFixture.h"
#include "ui/window/ContentViewModel.h"

#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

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

class ContentViewQmlTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        s_warnings.clear();
        s_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        m_view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(s_previous);
        WindowFixture::TearDown();
    }

    static QStringList warnings()
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }

    // The window's content item in a window of that size; its model.
    ContentViewModel *show(QSize size)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml")));
        if (!m_view->rootObject()) {
            ADD_FAILURE() << "ContentView did not load";
            return nullptr;
        }
        bool swapped = false;
        QObject::connect(m_view.get(), &QQuickWindow::frameSwapped, m_view.get(), [&] { swapped = true; });
        m_view->show();
        EXPECT_TRUE(waitUntil([&] { return swapped; }));
        return m_view->rootObject()->property("view").value<ContentViewModel *>();
    }

    std::unique_ptr<QQuickView> m_view;
};

} // namespace

TEST_F(ContentViewQmlTest, LoadsAsTheWindowContentWithoutWarnings)
{
    ContentViewModel *view = show(QSize(1000, 700));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->page(), ContentViewModel::Page::home);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}
