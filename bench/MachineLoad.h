#pragma once

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// A busy machine that the benchmark makes itself while it lives: threads that keep cores busy,
// and threads that keep writing and flushing files in a folder of the benchmark's (the way a
// build or a copy beside the application would). How much is read from the environment:
// NORVANE_BENCH_LOAD_CPU threads of arithmetic (half the cores by default) and
// NORVANE_BENCH_LOAD_DISK writers (two by default), each writing 4 MiB and flushing in turn.
class MachineLoad
{
public:
    explicit MachineLoad(const QString &folder);
    ~MachineLoad();
    MachineLoad(const MachineLoad &) = delete;
    MachineLoad &operator=(const MachineLoad &) = delete;

    [[nodiscard]] int cpuThreads() const { return m_cpu; }
    [[nodiscard]] int diskThreads() const { return m_disk; }
    // Bytes the writers have flushed so far.
    [[nodiscard]] qint64 flushedBytes() const { return m_flushed.load(); }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_flushed = 0;
    int m_cpu = 0;
    int m_disk = 0;
    std::vector<std::thread> m_threads;
};
