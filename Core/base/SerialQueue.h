#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs jobs one after another in the order they were queued.
// No QObject lives on it, so a foreign audio thread may queue jobs directly.
class SerialQueue
{
public:
    explicit SerialQueue(const QString &name);
    ~SerialQueue(); // runs what is queued, then ends the thread
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(std::function<void()> job);
    // Runs the job on the queue after everything queued before it and waits for it.
    // Never call it from the queue itself.
    void sync(const std::function<void()> &job);
    [[nodiscard]] bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    std::thread m_thread;
};
