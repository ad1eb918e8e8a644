/*
 * Watches one folder and a few named files in it, and calls back once when they have been quiet
 * for a while. watch() replaces whatever was watched before; each event renews the file watches
 * and restarts the wait. The folder is watched too, so that files created or replaced later are
 * picked up.
 */
#include "ui/detail/MeetingFilesWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

MeetingFilesWatcher::MeetingFilesWatcher(TimerSource &timers, std::function<void()> onChange, QObject *parent)
    : QObject(parent)
    , m_timers(timers)
    , m_onChange(std::move(onChange))
{
}

MeetingFilesWatcher::~MeetingFilesWatcher() = default;

void MeetingFilesWatcher::watch(const QString &folder, const QStringList &files)
{
    // A report still waiting concerns the previous folder and is dropped with its watcher.
    m_pending.reset();
    delete m_watcher;
    m_watcher = nullptr;
    m_folder = folder;
    m_files = files;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &MeetingFilesWatcher::onEvent);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &MeetingFilesWatcher::onEvent);
    (void)m_watcher->addPath(folder);
    rewatchFiles();
}

void MeetingFilesWatcher::rewatchFiles()
{
    if (!m_watcher)
        return;
    // A file written anew through a rename is another file: its watch went with the old one.
    const QStringList watched = m_watcher->files();
    QStringList add;
    for (const QString &name : std::as_const(m_files)) {
        const QString file = QDir(m_folder).filePath(name);
        const QFileInfo info(file);
        if (info.isFile() && !info.isSymLink() && !watched.contains(file))
            add.append(file);
    }
    if (!add.isEmpty())
        (void)m_watcher->addPaths(add);
}

void MeetingFilesWatcher::onEvent()
{
    rewatchFiles();
    // Every event moves the report on: an editor writing in several steps is read once, done.
    m_pending = m_timers.after(quiet, this, [this] {
        // Taken out of the member first: the callback may call watch(), which resets m_pending,
        // and the timer entry now running must outlive that.
        const std::unique_ptr<TimerSource::Pending> done = std::move(m_pending);
        rewatchFiles();
        if (m_onChange)
            m_onChange();
    });
}
