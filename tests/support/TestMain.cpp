/*
 * Sets up the private environment before Qt and the tests start, then turns the test result into
 * the exit status.
 */
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir root; // 0700
    if (!prepareTestProcess(root))
        return 1;
    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    return TestNeeds::exitCode(RUN_ALL_TESTS());
}
