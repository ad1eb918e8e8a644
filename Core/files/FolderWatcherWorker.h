#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

class QFileSystemWatcher;
class QTimer;

// The thread-side half of FolderWatcher: watches a folder tree and signals once the events
// have been quiet for the debounce time. Lives and works only on the watcher's own thread.
class FolderWatcherWorker : public QObject
{
    Q_OBJECT

public:
    explicit FolderWatcherWorker(std::chrono::milliseconds debounce);

    void watch(const QString &root); // replaces what was watched; nothing happened before is reported
    void stop(); // drops the watches and any pending report
    [[nodiscard]] QStringList watchedPaths() const;

Q_SIGNALS:
    void settled();

private:
    void onChanged(const QString &path, bool isDirectory);
    void onQuiet();
    void addTree(const QString &folder, int depth, QStringList &paths) const;
    void addMissing(const QString &folder, QSet<QString> &watched, QStringList &missing) const;
    [[nodiscard]] int depthOf(const QString &folder) const;

    std::chrono::milliseconds m_debounce;
    QString m_root;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_timer = nullptr;
    QSet<QString> m_dirty; // folders with events since the last report
};
