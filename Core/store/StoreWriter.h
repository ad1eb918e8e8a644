#pragma once

#include "Core/base/SerialQueue.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The store's durable writes, on a thread of their own: a write waits on the disk (a flush of a
// few milliseconds, hundreds on a busy machine), and the main thread only publishes. Jobs run
// one after another in the order they were queued, so writes of the same file never overtake
// one another; each job's outcome comes back on the thread that made the writer, in order.
class StoreWriter : public QObject
{
    Q_OBJECT

public:
    explicit StoreWriter(QObject *parent = nullptr);
    // Lets every queued job run to its end; outcomes not yet delivered are dropped.
    ~StoreWriter() override;

    // Runs `job` on the write thread; `done` gets its result here, on a later turn of the loop.
    void post(std::function<bool()> job, std::function<void(bool saved)> done);
    // Runs `report` here, on a later turn: what a job tells of its progress.
    void report(std::function<void()> report);

    // Jobs queued or running, or outcomes not yet delivered.
    [[nodiscard]] bool busy() const { return m_pending > 0; }
    // Waits for every job queued so far and delivers their outcomes, here, at once. For a
    // synchronous reader (and tests, benchmarks, the end of the process): it waits on the disk.
    void waitForIdle();

Q_SIGNALS:
    // The last pending outcome was delivered: nothing of the store's is being written.
    void idle();

private:
    void deliver();

    int m_pending = 0; // this thread's count: jobs posted whose outcome was not delivered
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_outcomes; // ready to run here, under m_mutex
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_queue{QStringLiteral("store-writes")};
};
