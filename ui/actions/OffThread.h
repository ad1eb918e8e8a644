#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Runs `work` on a thread pool (the shared one unless told) and hands its result to `done` on the
// context's thread, unless the context has gone by then: the watcher goes with it, and the result
// with the watcher. (Qt 6.4's QFuture::then with a context wants the context alive until the work
// ends.) Work that waits for parallel work of its own runs on a pool of its own: on the shared
// pool it would hold a thread that what it waits for needs, and with two cores there is one.
template <typename Work, typename Done>
void offThread(QObject *context, Work work, Done done, QThreadPool *pool = QThreadPool::globalInstance())
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}
