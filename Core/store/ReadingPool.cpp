#include "Core/store/ReadingPool.h"

#include <QThread>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace ReadingPool {

namespace {

QThreadPool *made()
{
    auto *pool = new QThreadPool; // kept until the process ends
    // A core stays with the main thread and the QML engine's loader.
    pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    return pool;
}

} // namespace

QThreadPool &shared()
{
    static QThreadPool *pool = made();
    return *pool;
}

bool isCurrent()
{
    return shared().contains(QThread::currentThread());
}

QThreadPool &niced()
{
    static QThreadPool *pool = made();
    return *pool;
}

bool isNicedCurrent()
{
    return niced().contains(QThread::currentThread());
}

namespace detail {

void niceIfNiced()
{
    // A thread that waits for a map may take part in it: only the pool's own are niced. Once a
    // thread, and only ever raised, as an unprivileged thread cannot lower it again.
    thread_local const bool done
        = niced().contains(QThread::currentThread()) && ::setpriority(PRIO_PROCESS, ::gettid(), 10) == 0;
    (void)done;
}

} // namespace detail

} // namespace ReadingPool
