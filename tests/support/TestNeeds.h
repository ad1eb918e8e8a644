#pragma once

#include <sstream>
#include <string>

// What a test program could not run for want of a server, a device or a tool this machine lacks.
// Outside CI such a test is skipped with its reason and the program ends with kSkipped, which
// CTest reports as skipped (SKIP_RETURN_CODE); under CI, which sets up every one of them, the
// test fails instead, so that a skip never passes for a green run.
class TestNeeds
{
public:
    static constexpr int kSkipped = 77;

    [[nodiscard]] static bool underCi();
    // Remembers `what` for the program's closing lines.
    static void missing(const std::string &what);
    // The program's exit status from RUN_ALL_TESTS()'s: kSkipped when every test that ran passed
    // and some were skipped for want of something, which the closing lines name.
    [[nodiscard]] static int exitCode(int result);
};

// Ends the running test (in a test body, SetUp or SetUpTestSuite) for want of what the arguments
// say, streamed as into GTEST_SKIP(): a skip outside CI, a failure under CI.
#define NORVANE_SKIP_WITHOUT(...)                                                                                      \
    do {                                                                                                               \
        std::ostringstream norvaneNeed_;                                                                               \
        norvaneNeed_ << __VA_ARGS__;                                                                                   \
        if (::TestNeeds::underCi())                                                                                    \
            GTEST_FAIL() << norvaneNeed_.str() << " (CI provides it: a skip there would pass for a green run)";        \
        ::TestNeeds::missing(norvaneNeed_.str());                                                                      \
        GTEST_SKIP() << norvaneNeed_.str();                                                                            \
    } while (false)
