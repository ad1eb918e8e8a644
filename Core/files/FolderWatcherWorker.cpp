#include "Core/files/FolderWatcherWorker.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// The storage root, its meeting folders and their subfolders (such as "attachments").
constexpr int maxDepth = 2;
// inotify watches are a per-user resource; a huge tree must not exhaust them.
constexpr qsizetype maxWatches = 50'000;

} // namespace

FolderWatcherWorker::FolderWatcherWorker(std::chrono::milliseconds debounce)
    : m_debounce(debounce)
{
}

void FolderWatcherWorker::watch(const QString &root)
{
    stop();
    m_dirty.clear();
    m_root = QDir::cleanPath(QFileInfo(root).absoluteFilePath());

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(m_debounce);
    connect(m_timer, &QTimer::timeout, this, &FolderWatcherWorker::onQuiet);

    if (!QFileInfo(m_root).isDir())
        return; // nothing to watch: stay silent
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        onChanged(path, true);
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) { onChanged(path, false); });
    QStringList paths;
    addTree(m_root, 0, paths);
    if (!paths.isEmpty())
        m_watcher->addPaths(paths);
}

void FolderWatcherWorker::stop()
{
    delete m_watcher;
    m_watcher = nullptr;
    delete m_timer;
    m_timer = nullptr;
}

QStringList FolderWatcherWorker::watchedPaths() const
{
    if (!m_watcher)
        return {};
    return m_watcher->directories() + m_watcher->files();
}

void FolderWatcherWorker::onChanged(const QString &path, bool isDirectory)
{
    // Every delivery re-arms the one pending report; the watches catch up once it is quiet.
    m_dirty.insert(isDirectory ? path : QFileInfo(path).absolutePath());
    m_timer->start();
}

void FolderWatcherWorker::onQuiet()
{
    // New folders and files get their watches, and so do files replaced by a rename, whose
    // watch went away with the old inode.
    if (m_watcher) {
        const QStringList dirs = m_watcher->directories();
        const QStringList files = m_watcher->files();
        QSet<QString> watched(dirs.cbegin(), dirs.cend());
        watched.unite(QSet<QString>(files.cbegin(), files.cend()));
        QStringList missing;
        for (const QString &folder : std::as_const(m_dirty))
            addMissing(folder, watched, missing);
        if (!missing.isEmpty() && watched.size() + missing.size() <= maxWatches)
            m_watcher->addPaths(missing);
    }
    m_dirty.clear();
    Q_EMIT settled();
}

void FolderWatcherWorker::addTree(const QString &folder, int depth, QStringList &paths) const
{
    if (paths.size() >= maxWatches)
        return;
    paths.append(folder);
    const QDir dir(folder);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (paths.size() >= maxWatches)
            return;
        if (entry.isDir()) {
            if (depth < maxDepth)
                addTree(entry.absoluteFilePath(), depth + 1, paths);
        } else {
            paths.append(entry.absoluteFilePath());
        }
    }
}

void FolderWatcherWorker::addMissing(const QString &folder, QSet<QString> &watched, QStringList &missing) const
{
    const int depth = depthOf(folder);
    if (depth < 0 || depth > maxDepth || !QFileInfo(folder).isDir())
        return;
    if (!watched.contains(folder)) {
        QStringList tree;
        addTree(folder, depth, tree);
        for (const QString &path : std::as_const(tree)) {
            if (!watched.contains(path)) {
                watched.insert(path);
                missing.append(path);
            }
        }
        return;
    }
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
            QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (watched.contains(path))
            continue;
        if (entry.isDir()) {
            if (depth < maxDepth)
                addMissing(path, watched, missing);
        } else {
            watched.insert(path);
            missing.append(path);
        }
    }
}

int FolderWatcherWorker::depthOf(const QString &folder) const
{
    const QString clean = QDir::cleanPath(folder);
    if (clean == m_root)
        return 0;
    if (!clean.startsWith(m_root + QLatin1Char('/')))
        return -1;
    return int(clean.sliced(m_root.size() + 1).count(QLatin1Char('/'))) + 1;
}
