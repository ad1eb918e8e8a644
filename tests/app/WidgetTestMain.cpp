#include "tests/support/TestEnv.h"
#include "ui/theme/IconTable.h"

#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <ctime>

// The shell tests' entry: as the interface tests' (offscreen, the software renderer, the style and
// icon theme of the application), with a widgets application for the tray's menu and message boxes.
int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Rome");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_MESSAGES");
    std::setlocale(LC_ALL, "C.UTF-8");
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "GuiTestMain: no private temporary folder\n");
        return 1;
    }
    isolateEnvironment(root.path());

    ::testing::InitGoogleMock(&argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return RUN_ALL_TESTS();
}
