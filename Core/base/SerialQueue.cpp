#include "Core/base/SerialQueue.h"

#include <pthread.h>

SerialQueue::SerialQueue(const QString &name)
    : m_thread([this] { run(); })
{
    // Thread names are limited to 15 bytes.
    const QByteArray shortName = name.toUtf8().left(15);
    pthread_setname_np(m_thread.native_handle(), shortName.constData());
}

SerialQueue::~SerialQueue()
{
    shutdown({}, false);
}

bool SerialQueue::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void SerialQueue::sync(const std::function<void()> &job)
{
    if (isCurrent()) {
        job();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    if (!post([&] {
            job();
            done.set_value();
        }))
        return;
    finished.wait();
}

void SerialQueue::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SerialQueue::shutdown(std::function<void()> last, bool dropPending)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return;
        m_quit = true;
        m_dropping.store(dropPending, std::memory_order_relaxed);
        if (dropPending)
            m_jobs.clear();
        if (last)
            m_jobs.push_back(std::move(last));
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                m_idle.notify_all();
                return; // quit, and nothing left
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        job();
        // What the job holds goes with it, before anyone waiting is told the queue is idle: a
        // caller may then edit the data it had shared with the job without copying it.
        job = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}
