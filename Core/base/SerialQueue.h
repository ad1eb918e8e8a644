#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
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

    void async(std::function<void()> job) { (void)post(std::move(job)); }
    // Queues the job; false (and not queued) once shutdown has begun.
    [[nodiscard]] bool post(std::function<void()> job);
    // Runs the job on the queue after everything queued before it and waits for it.
    // Never call it from the queue itself.
    void sync(const std::function<void()> &job);
    // Runs the function on the queue and waits for its result; the fallback once shutdown has begun.
    template <typename R> R run(std::function<R()> function, R fallback)
    {
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> result = promise->get_future();
        if (!post([promise, function = std::move(function)] { promise->set_value(function()); }))
            return fallback;
        return result.get();
    }
    // Blocks until no job is queued or running.
    void waitForIdle();
    // Runs `last` after the job in progress and joins the thread. With dropPending the jobs
    // that have not started are dropped, otherwise they run first. Later calls do nothing.
    void shutdown(std::function<void()> last, bool dropPending);
    // True once a shutdown that drops pending jobs began: a long job may end early.
    [[nodiscard]] bool closing() const { return m_dropping.load(std::memory_order_relaxed); }
    [[nodiscard]] bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_quit = false;
    std::atomic<bool> m_dropping{false};
    std::thread m_thread; // last: starts once the members above exist
};
