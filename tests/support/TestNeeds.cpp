/*
 * Collects the reasons for skipped tests in one mutex-guarded set, which sorts them and drops
 * repeats, and turns them into the closing lines and exit status.
 */
#include "tests/support/TestNeeds.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

std::mutex s_lock;
std::set<std::string> &needs()
{
    static std::set<std::string> all;
    return all;
}

} // namespace

bool TestNeeds::underCi()
{
    const char *ci = std::getenv("CI");
    return ci != nullptr && *ci != 0;
}

void TestNeeds::missing(const std::string &what)
{
    const std::lock_guard lock(s_lock);
    needs().insert(what);
}

int TestNeeds::exitCode(int result)
{
    const std::lock_guard lock(s_lock);
    // A failure outranks skips: with result 1 and two needs noted, 1 is returned and nothing is
    // printed.
    if (result != 0 || needs().empty())
        return result;
    std::fprintf(stdout, "[  NEEDS   ] tests were skipped for what this machine lacks:\n");
    for (const std::string &what : needs())
        std::fprintf(stdout, "[  NEEDS   ]   %s\n", what.c_str());
    std::fflush(stdout);
    return kSkipped;
}
