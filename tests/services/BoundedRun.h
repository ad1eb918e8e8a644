#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_heap_size();
#endif

// Runs `work` (false: its own check failed) in a child process under a CPU-time limit and a heap limit, so that a
// regression fails the test instead of hanging it or taking the machine's memory. Empty when the work stayed within
// both, else what went wrong. The child shares nothing with the test afterwards.
inline std::string runBounded(std::chrono::seconds cpu, long long maxHeapBytes, const std::function<bool()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        const rlimit time{rlim_t(cpu.count()), rlim_t(cpu.count() + 1)};
        ::setrlimit(RLIMIT_CPU, &time);
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves far more address space than it uses: its own count is read.
        const rlimit space{rlim_t(maxHeapBytes) + (rlim_t(512) << 20), rlim_t(maxHeapBytes) + (rlim_t(512) << 20)};
        ::setrlimit(RLIMIT_AS, &space);
#endif
        if (!work())
            ::_exit(4);
#if defined(__SANITIZE_ADDRESS__)
        // The allocator keeps what it mapped: its heap size is the peak, near enough.
        if (static_cast<long long>(__sanitizer_get_heap_size()) > maxHeapBytes)
            ::_exit(3);
#endif
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) { }
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL ? "over its time" : "crashed";
    if (WEXITSTATUS(status) == 3)
        return "over its memory";
    if (WEXITSTATUS(status) != 0)
        return "failed (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    return {};
}
