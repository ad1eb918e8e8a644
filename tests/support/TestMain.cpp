#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    // Tests never depend on the machine's locale or time zone. Qt ranks $LANGUAGE and
    // $LC_MESSAGES above $LC_ALL for the interface languages, so they go too.
    qputenv("TZ", "Europe/Rome");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_MESSAGES");
    std::setlocale(LC_ALL, "C.UTF-8");
    tzset();

    // A private home for the whole process, so that tests outside the NorvaneTest fixture
    // (which gives each test its own) never read or write the real one.
    QTemporaryDir root; // 0700
    if (!root.isValid()) {
        std::fprintf(stderr, "TestMain: no private temporary folder\n");
        return 1;
    }
    isolateEnvironment(root.path());

    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
