#include "Core/files/FolderWatcherWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// The storage root, its meeting folders and their subfolders (such as "attachments").
constexpr int maxDepth = 2;

// What a folder's watch reports: entries made, removed or renamed in it, the files in it written,
// closed after writing or touched, and the folder itself going or moving.
constexpr uint32_t kMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The subfolders of a folder, links left out, from one read of its entries; none when it is not
// a folder that opens.
std::optional<QStringList> subfolders(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QStringList out;
    const QString prefix = folder + QLatin1Char('/');
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {
            };
            isDir = ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isDir)
            out.append(prefix + QFile::decodeName(name));
    }
    ::closedir(dir);
    return out;
}

} // namespace

FolderWatcherWorker::FolderWatcherWorker(std::chrono::milliseconds debounce, qsizetype maxWatches)
    : m_debounce(debounce)
    , m_maxWatches(std::max<qsizetype>(1, maxWatches))
{
}

FolderWatcherWorker::~FolderWatcherWorker()
{
    stop();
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
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcherWorker::readEvents);
    QList<std::pair<QString, int>> folders;
    collect(m_root, 0, folders);
    addWithinBudget(folders);
}

void FolderWatcherWorker::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd); // every watch goes with it
    m_fd = -1;
    m_watches.clear();
    m_byPath.clear();
    m_moved.clear();
    delete m_timer;
    m_timer = nullptr;
}

QStringList FolderWatcherWorker::watchedPaths() const
{
    QList<const Watch *> watches;
    watches.reserve(m_watches.size());
    for (const Watch &watch : m_watches)
        watches.append(&watch);
    // The root first, then the meeting folders, then theirs.
    std::stable_sort(watches.begin(), watches.end(), [](const Watch *a, const Watch *b) {
        return a->depth < b->depth;
    });
    QStringList paths;
    paths.reserve(watches.size());
    for (const Watch *watch : std::as_const(watches))
        paths.append(absolute(watch->path));
    return paths;
}

void FolderWatcherWorker::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    while (m_fd >= 0) {
        const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
        if (size <= 0)
            break; // drained (EAGAIN), or the descriptor failed
        for (const char *at = buffer; at < buffer + size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            at += sizeof(inotify_event) + event->len;
            // The queue overflowed: events were lost, so everything is looked at again; the
            // catch-up after the report finds the meeting folders made meanwhile.
            if (event->mask & IN_Q_OVERFLOW) {
                changed(m_root);
                continue;
            }
            const auto watch = m_watches.constFind(event->wd);
            if (watch == m_watches.constEnd())
                continue;
            if (event->mask & IN_IGNORED) {
                forget(event->wd);
                continue;
            }
            // A folder moved keeps its watch under its old name: it is looked for again.
            if (event->mask & IN_MOVE_SELF)
                m_moved.insert(event->wd);
            changed(absolute(watch->path));
        }
    }
}

void FolderWatcherWorker::changed(const QString &folder)
{
    // Every delivery re-arms the one pending report; the watches catch up once it is quiet.
    m_dirty.insert(folder);
    if (m_timer)
        m_timer->start();
}

void FolderWatcherWorker::onQuiet()
{
    if (m_fd >= 0) {
        // Moved folders and those below them go, and are watched again where they are now: the
        // folder they went into had an event of its own.
        if (!m_moved.isEmpty()) {
            QSet<QString> moved;
            for (const int wd : std::as_const(m_moved)) {
                if (const auto watch = m_watches.constFind(wd); watch != m_watches.constEnd())
                    moved.insert(absolute(watch->path));
            }
            QList<int> gone(m_moved.cbegin(), m_moved.cend());
            for (auto it = m_watches.constBegin(); it != m_watches.constEnd(); ++it) {
                const QString path = absolute(it->path);
                const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
                if (slash > 0 && moved.contains(path.left(slash)))
                    gone.append(it.key());
            }
            for (const int wd : std::as_const(gone)) {
                if (m_watches.contains(wd)) {
                    (void)::inotify_rm_watch(m_fd, wd);
                    forget(wd);
                }
            }
            m_moved.clear();
        }
        // New folders get their watches.
        QList<std::pair<QString, int>> folders;
        for (const QString &folder : std::as_const(m_dirty))
            collect(folder, depthOf(folder), folders);
        addWithinBudget(folders);
    }
    const QStringList folders(m_dirty.cbegin(), m_dirty.cend());
    m_dirty.clear();
    Q_EMIT settled();
    Q_EMIT settledIn(folders);
}

// The folders (breadth first: the root, then meeting folders, then their subfolders) at and
// below `folder` that have no watch yet. A folder that has one reports its own events, so it is
// not entered again.
void FolderWatcherWorker::collect(const QString &folder, int depth, QList<std::pair<QString, int>> &found) const
{
    if (depth < 0 || depth > maxDepth)
        return;
    QList<std::pair<QString, int>> queue{{folder, depth}};
    for (qsizetype next = 0; next < queue.size(); ++next) {
        const auto [current, level] = queue[next];
        const bool watched = m_byPath.contains(relative(current));
        if (level == maxDepth) {
            if (!watched && QFileInfo(current).isDir())
                found.append({current, level});
            continue;
        }
        const std::optional<QStringList> subs = subfolders(current);
        if (!subs)
            continue;
        if (!watched)
            found.append({current, level});
        for (const QString &sub : *subs) {
            if (!m_byPath.contains(relative(sub)))
                queue.append({sub, level + 1});
        }
    }
}

// Shallower folders first while the budget lasts. A meeting folder's watch is worth more than
// one of its subfolders': when a new one does not fit, a watch of a deeper folder makes room.
void FolderWatcherWorker::addWithinBudget(const QList<std::pair<QString, int>> &folders)
{
    QList<int> deeper[maxDepth + 1];
    bool sorted = false;
    for (const auto &[path, depth] : folders) {
        if (m_byPath.contains(relative(path)))
            continue;
        if (m_watches.size() >= m_maxWatches) {
            if (!sorted) {
                for (auto it = m_watches.constBegin(); it != m_watches.constEnd(); ++it)
                    deeper[it->depth].append(it.key());
                sorted = true;
            }
            int room = -1;
            for (int level = maxDepth; level > depth && room < 0; --level) {
                while (!deeper[level].isEmpty() && room < 0) {
                    const int wd = deeper[level].takeLast();
                    if (m_watches.contains(wd))
                        room = wd;
                }
            }
            if (room < 0)
                break;
            (void)::inotify_rm_watch(m_fd, room);
            forget(room);
        }
        if (!add(path, depth) && errno == ENOSPC)
            break; // the user's limit of watches is reached
    }
}

bool FolderWatcherWorker::add(const QString &path, int depth)
{
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), kMask);
    if (wd < 0)
        return false;
    // The same folder under another name: it moved, and its watch follows it.
    if (const auto known = m_watches.constFind(wd); known != m_watches.constEnd())
        m_byPath.remove(known->path);
    const QByteArray key = relative(path);
    m_watches.insert(wd, Watch{.path = key, .depth = depth});
    m_byPath.insert(key, wd);
    return true;
}

void FolderWatcherWorker::forget(int wd)
{
    const auto watch = m_watches.constFind(wd);
    if (watch == m_watches.constEnd())
        return;
    if (m_byPath.value(watch->path, -1) == wd)
        m_byPath.remove(watch->path);
    m_watches.erase(watch);
    m_moved.remove(wd);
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

QByteArray FolderWatcherWorker::relative(const QString &path) const
{
    if (path == m_root)
        return QByteArray("");
    if (path.size() > m_root.size() + 1 && path.startsWith(m_root) && path.at(m_root.size()) == QLatin1Char('/'))
        return QStringView(path).sliced(m_root.size() + 1).toUtf8();
    return path.toUtf8(); // outside the root: kept whole, and starting with a slash
}

QString FolderWatcherWorker::absolute(const QByteArray &path) const
{
    if (path.isEmpty())
        return m_root;
    if (path.startsWith('/'))
        return QString::fromUtf8(path);
    return m_root + QLatin1Char('/') + QString::fromUtf8(path);
}
