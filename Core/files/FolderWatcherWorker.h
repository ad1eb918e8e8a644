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
    // inotify watches are a per-user resource; a huge tree must not exhaust them.
    static constexpr qsizetype defaultMaxWatches = 50'000;

    // `maxWatches` bounds the folders and files watched at once (at least the root).
    explicit FolderWatcherWorker(std::chrono::milliseconds debounce, qsizetype maxWatches = defaultMaxWatches);

    void watch(const QString &root); // replaces what was watched; nothing happened before is reported
    void stop(); // drops the watches and any pending report
    [[nodiscard]] QStringList watchedPaths() const;

Q_SIGNALS:
    void settled();
    // The same report, with the folders that had events (a file's event names its folder).
    void settledIn(const QStringList &folders);

private:
    void onChanged(const QString &path, bool isDirectory);
    void onQuiet();
    void collect(const QString &folder, int depth, QSet<QString> &watched, QStringList &dirs, QStringList &files) const;
    void addWithinBudget(QStringList dirs, QStringList files);
    [[nodiscard]] int depthOf(const QString &folder) const;

    std::chrono::milliseconds m_debounce;
    qsizetype m_maxWatches;
    QString m_root;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_timer = nullptr;
    QSet<QString> m_dirty; // folders with events since the last report
};
