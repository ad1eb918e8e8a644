#include "Core/store/ReadingPool.h"

#include <QThread>

#include <algorithm>

namespace ReadingPool {

QThreadPool &shared()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool; // kept until the process ends
        // A core stays with the main thread and the QML engine's loader.
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return made;
    }();
    return *pool;
}

bool isCurrent()
{
    return shared().contains(QThread::currentThread());
}

} // namespace ReadingPool
