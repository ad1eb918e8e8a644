#include "Core/files/FolderWatcher.h"

#include "Core/files/FolderWatcherWorker.h"

#include <QThread>

FolderWatcher::FolderWatcher(std::chrono::milliseconds debounce, std::function<void()> onChange, QObject *parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
    , m_thread(std::make_unique<QThread>())
    , m_worker(new FolderWatcherWorker(debounce))
{
    m_thread->setObjectName(QStringLiteral("norvane.folderwatcher"));
    m_worker->moveToThread(m_thread.get());
    // Queued: the report hops to this object's thread, and dies with this object if still queued.
    connect(m_worker, &FolderWatcherWorker::settledIn, this, &FolderWatcher::report, Qt::QueuedConnection);
    m_thread->start();
}

FolderWatcher::~FolderWatcher()
{
    disconnect(m_worker, nullptr, this, nullptr);
    // The watches and the timer belong to the thread: drop them there, then end the thread,
    // before anything of this object is released.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker] { worker->stop(); },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

void FolderWatcher::start(const QString &folder)
{
    Q_ASSERT(QThread::currentThread() != m_thread.get());
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, folder] { worker->watch(folder); },
        Qt::BlockingQueuedConnection);
}

void FolderWatcher::startInBackground(const QString &folder)
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, folder] { worker->watch(folder); },
        Qt::QueuedConnection);
}

QStringList FolderWatcher::watchedPaths() const
{
    QStringList paths;
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, &paths] { paths = worker->watchedPaths(); },
        Qt::BlockingQueuedConnection);
    return paths;
}

void FolderWatcher::report(const QStringList &folders)
{
    if (m_onChange)
        m_onChange();
    Q_EMIT changed();
    Q_EMIT changedIn(folders);
}
