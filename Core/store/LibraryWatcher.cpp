#include "Core/store/LibraryWatcher.h"

#include "Core/files/FolderWatcher.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The files the application wrote since the store's last reload, with what it left there.
QHash<QString, FileStamp> &ownWrites()
{
    static QHash<QString, FileStamp> written;
    return written;
}

// Coarser than any file system's clock tick.
constexpr qint64 tick = 20'000'000;

} // namespace

LibraryWatcher::LibraryWatcher(MeetingStore &store, std::chrono::milliseconds debounce, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_debounce(debounce)
    , m_lastReload(FileStamp::fileSystemNow())
{
    connect(&m_store, &MeetingStore::meetingsReloaded, this, &LibraryWatcher::onStoreReloaded);
}

LibraryWatcher::~LibraryWatcher() = default;

void LibraryWatcher::start()
{
    m_root = QDir::cleanPath(Storage::recordingsDirectory());
    m_watcher = std::make_unique<FolderWatcher>(m_debounce, nullptr);
    connect(m_watcher.get(), &FolderWatcher::changedIn, this, &LibraryWatcher::onChanged);
    // A drive that is not there is not watched: the store says the library is unavailable.
    if (Storage::libraryAvailable())
        m_watcher->startInBackground(m_root);
}

void LibraryWatcher::ownWrite(const QString &file)
{
    ownWrites().insert(QDir::cleanPath(file), FileStamp::of(file));
}

void LibraryWatcher::onStoreReloaded()
{
    m_lastReload = FileStamp::fileSystemNow();
    ownWrites().clear();
    // The storage root moved (the settings chose another folder): the new one is watched.
    if (!m_watcher || QDir::cleanPath(Storage::recordingsDirectory()) != m_root)
        start();
}

bool LibraryWatcher::changedBeside(const QString &folder) const
{
    const QFileInfo info(folder);
    if (!info.exists())
        return true; // the folder itself went
    bool ownHere = false;
    for (const QFileInfo &entry :
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const auto own = ownWrites().constFind(QDir::cleanPath(entry.absoluteFilePath()));
        if (own != ownWrites().cend() && *own == FileStamp::of(entry.absoluteFilePath())) {
            ownHere = true;
            continue;
        }
        // A file written in the reload's own clock tick counts as new.
        if (FileStamp::of(entry.absoluteFilePath()).mtimeNs >= m_lastReload - tick)
            return true;
    }
    // Files made or removed: the folder's time moved, and no own write of ours explains it.
    return !ownHere && FileStamp::of(folder).mtimeNs >= m_lastReload - tick;
}

bool LibraryWatcher::reloadsFor(const QStringList &folders) const
{
    for (const QString &changed : folders) {
        const QString folder = QDir::cleanPath(changed);
        // The root's entries (meetings added, removed or renamed, its own files), the trash
        // and the notebook, or anything deeper than a meeting's own files: read again.
        const QString relative = folder == m_root ? QString() : QDir(m_root).relativeFilePath(folder);
        if (relative.isEmpty() || relative.startsWith(u'_') || relative.contains(u'/') || changedBeside(folder))
            return true;
    }
    return false;
}

QStringList LibraryWatcher::watchedPaths() const
{
    return m_watcher ? m_watcher->watchedPaths() : QStringList();
}

void LibraryWatcher::onChanged(const QStringList &folders)
{
    if (!reloadsFor(folders))
        return;
    // A note edited elsewhere may have changed its decisions too, and the sidebar counts them.
    // Read on a worker: over a large library a reload on this thread would hold the window.
    m_store.reloadInBackground(true);
    Q_EMIT reloaded();
}
