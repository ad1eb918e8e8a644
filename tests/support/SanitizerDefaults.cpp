// Leaks that the system's libraries leave at exit (tests/lsan.supp) are left out wherever a test
// program runs: from scripts/test, from a plain ctest in the build tree, or by hand. The programs
// a test starts (the application, the sync hosts) inherit the same options, unless some are set.
#if defined(__SANITIZE_ADDRESS__)

#include <cstdlib>

// Read by the leak checker before main.
extern "C" const char *__lsan_default_options();

extern "C" const char *__lsan_default_options()
{
    return "suppressions=" NORVANE_LSAN_SUPPRESSIONS;
}

namespace {

const bool inherited = [] {
    (void)setenv("LSAN_OPTIONS", "suppressions=" NORVANE_LSAN_SUPPRESSIONS, 0);
    return true;
}();

} // namespace

#endif
