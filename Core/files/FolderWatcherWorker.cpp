#include "Core/files/FolderWatcherWorker.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

namespace {

// The storage root, its meeting folders and their subfolders (such as "attachments").
constexpr int maxDepth = 2;

QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDir::Unsorted);
}

} // namespace

FolderWatcherWorker::FolderWatcherWorker(std::chrono::milliseconds debounce, qsizetype maxWatches)
    : m_debounce(debounce)
    , m_maxWatches(std::max<qsizetype>(1, maxWatches))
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
    // QFileSystemWatcher has no overflow signal, yet an overflow still gives one report: the
    // queue overflows only once it is full of events, which Qt delivers. The overflow itself
    // (descriptor -1) Qt reads as the directory of descriptor 1, the first watch of this fresh
    // watcher: so the root stays the first path added, and the catch-up after the report finds
    // the meeting folders made meanwhile. The owner rescans everything; files and subfolders that
    // appeared inside meeting folders during the overflow get watches when their folder next changes.
    QSet<QString> watched;
    QStringList dirs;
    QStringList files;
    collect(m_root, 0, watched, dirs, files);
    addWithinBudget(dirs, files);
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
        const QStringList watchedDirs = m_watcher->directories();
        const QStringList watchedFiles = m_watcher->files();
        QSet<QString> watched(watchedDirs.cbegin(), watchedDirs.cend());
        watched.unite(QSet<QString>(watchedFiles.cbegin(), watchedFiles.cend()));
        QStringList dirs;
        QStringList files;
        for (const QString &folder : std::as_const(m_dirty))
            collect(folder, depthOf(folder), watched, dirs, files);
        addWithinBudget(dirs, files);
    }
    const QStringList folders(m_dirty.cbegin(), m_dirty.cend());
    m_dirty.clear();
    Q_EMIT settled();
    Q_EMIT settledIn(folders);
}

// The folders (breadth first: the root, then meeting folders, then their subfolders) and files
// below `folder` that are not in `watched` yet. A folder that is watched already reports its own
// events, so it is not entered again.
void FolderWatcherWorker::collect(
    const QString &folder, int depth, QSet<QString> &watched, QStringList &dirs, QStringList &files) const
{
    if (depth < 0 || depth > maxDepth || !QFileInfo(folder).isDir())
        return;
    QList<std::pair<QString, int>> queue{{folder, depth}};
    for (qsizetype next = 0; next < queue.size(); ++next) {
        const auto [current, level] = queue[next];
        if (!watched.contains(current)) {
            watched.insert(current);
            dirs.append(current);
        }
        for (const QFileInfo &entry : entriesOf(current)) {
            const QString path = entry.absoluteFilePath();
            if (watched.contains(path))
                continue;
            if (entry.isDir()) {
                if (level < maxDepth)
                    queue.append({path, level + 1});
            } else {
                watched.insert(path);
                files.append(path);
            }
        }
    }
}

// Folders first, then files while the budget lasts. A folder's watch sees files appear, go and
// be replaced in it, so it is worth more than a file's, which adds only in-place writes: when new
// folders do not fit, watches of files make room.
void FolderWatcherWorker::addWithinBudget(QStringList dirs, QStringList files)
{
    if (dirs.isEmpty() && files.isEmpty())
        return;
    QStringList watchedFiles = m_watcher->files();
    qsizetype count = m_watcher->directories().size() + watchedFiles.size();
    if (const qsizetype over = count + dirs.size() - m_maxWatches; over > 0 && !watchedFiles.isEmpty()) {
        const qsizetype dropped = std::min(over, watchedFiles.size());
        m_watcher->removePaths(watchedFiles.sliced(watchedFiles.size() - dropped));
        count -= dropped;
    }
    dirs.resize(std::clamp<qsizetype>(m_maxWatches - count, 0, dirs.size()));
    count += dirs.size();
    files.resize(std::clamp<qsizetype>(m_maxWatches - count, 0, files.size()));
    const QStringList paths = dirs + files;
    if (!paths.isEmpty())
        m_watcher->addPaths(paths);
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
