// Loaded under valgrind only. Debian 12's valgrind 3.19 cannot execute RDTSCP, which libhwy
// (loaded by FFmpeg's image codecs) runs once at load to measure its timer; this answers that
// one call in its place, so the programs that link FFmpeg can start under valgrind.
#include <cstdint>

namespace hwy::platform {

uint64_t TimerResolution()
{
    return 1;
}

} // namespace hwy::platform
