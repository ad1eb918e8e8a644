#include "Core/store/StoreWriter.h"

#include <QMetaObject>

StoreWriter::StoreWriter(QObject *parent)
    : QObject(parent)
{
}

StoreWriter::~StoreWriter()
{
    // The files are written to their end; no one is left to hear of it.
    m_queue.waitForIdle();
    *m_alive = false;
    std::lock_guard lock(m_mutex);
    m_outcomes.clear();
}

void StoreWriter::post(std::function<bool()> job, std::function<void(bool saved)> done)
{
    ++m_pending;
    m_queue.async([this, job = std::move(job), done = std::move(done)]() mutable {
        const bool saved = job();
        {
            std::lock_guard lock(m_mutex);
            m_outcomes.emplace_back([done = std::move(done), saved] {
                if (done)
                    done(saved);
            });
        }
        // The writer outlives every job (its destructor waits for them); a call posted to it
        // goes with it.
        QMetaObject::invokeMethod(
            this,
            [this] { deliver(); },
            Qt::QueuedConnection);
    });
}

void StoreWriter::report(std::function<void()> report)
{
    QMetaObject::invokeMethod(
        this,
        [alive = m_alive, report = std::move(report)] {
            if (*alive)
                report();
        },
        Qt::QueuedConnection);
}

void StoreWriter::waitForIdle()
{
    m_queue.waitForIdle();
    deliver();
}

void StoreWriter::deliver()
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(m_mutex);
        ready.swap(m_outcomes);
    }
    if (ready.empty())
        return;
    for (const std::function<void()> &outcome : ready) {
        --m_pending;
        outcome();
    }
    if (m_pending == 0)
        Q_EMIT idle();
}
