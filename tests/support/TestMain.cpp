#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

int main(int argc, char **argv)
{
    // Tests never depend on the machine's locale or time zone.
    qputenv("TZ", "Europe/Rome");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "C.UTF-8");
    tzset();
    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
