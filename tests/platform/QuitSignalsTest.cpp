#include "platform/session/QuitSignals.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// A logout's SIGTERM and a lost terminal's SIGHUP reach the quit on the event loop, once per
// signal, and the process lives on to do its quit work.
TEST(QuitSignalsTest, TermAndHangUpGoThroughTheQuit)
{
    ::alarm(60);
    int quits = 0;
    QuitSignals::install([&quits] { ++quits; });
    for (const int signal : {SIGTERM, SIGHUP}) {
        const int before = quits;
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(waitUntil([&] { return quits > before; })) << signal;
    }
    QuitSignals::uninstall();
    ::alarm(0);
    EXPECT_EQ(quits, 2);
}

} // namespace
