#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"
#include "ui/theme/IconTable.h"

#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Programs that show widgets (the tray's menu, message boxes) need a widgets application, and
// so do QTest's key events on windows wherever the widgets library is in the build.
#ifdef NORVANE_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// The interface tests' entry: as the core tests', with a GUI application drawn offscreen by
// the software renderer, and the style and icon theme of the application.
int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!prepareTestProcess(root))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleMock(&argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    TestApplication app(argc, argv);
    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return TestNeeds::exitCode(RUN_ALL_TESTS());
}
