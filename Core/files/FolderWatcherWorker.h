#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

class QSocketNotifier;
class QTimer;

// The thread-side half of FolderWatcher: watches a folder tree and signals once the events
// have been quiet for the debounce time. Lives and works only on the watcher's own thread.
//
// Folders are watched through inotify directly, never their files: a folder's watch also sees
// the files in it written, closed and touched, so one watch a folder is enough, and the watches
// are kept in hashes (QFileSystemWatcher looks each new path up in a list of every path it
// watches, which over tens of thousands of them is quadratic).
class FolderWatcherWorker : public QObject
{
    Q_OBJECT

public:
    // inotify watches are a per-user resource; a huge tree must not exhaust them.
    static constexpr qsizetype defaultMaxWatches = 50'000;

    // `maxWatches` bounds the folders watched at once (at least the root).
    explicit FolderWatcherWorker(std::chrono::milliseconds debounce, qsizetype maxWatches = defaultMaxWatches);
    ~FolderWatcherWorker() override;

    void watch(const QString &root); // replaces what was watched; nothing happened before is reported
    void stop(); // drops the watches and any pending report
    [[nodiscard]] QStringList watchedPaths() const;

Q_SIGNALS:
    void settled();
    // The same report, with the folders that had events (a file's event names its folder).
    void settledIn(const QStringList &folders);

private:
    // Paths are kept relative to the root, in UTF-8 (the root itself is empty): a library's
    // worth of absolute paths repeats the root in every one.
    struct Watch {
        QByteArray path;
        int depth = 0;
    };

    void readEvents();
    void changed(const QString &folder);
    void onQuiet();
    // The folders below `folder` (breadth first, itself included) that have no watch yet.
    void collect(const QString &folder, int depth, QList<std::pair<QString, int>> &found) const;
    void addWithinBudget(const QList<std::pair<QString, int>> &folders);
    bool add(const QString &path, int depth);
    void forget(int wd);
    [[nodiscard]] int depthOf(const QString &folder) const;
    [[nodiscard]] QByteArray relative(const QString &path) const;
    [[nodiscard]] QString absolute(const QByteArray &path) const;

    std::chrono::milliseconds m_debounce;
    qsizetype m_maxWatches;
    QString m_root;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    QHash<int, Watch> m_watches; // by watch descriptor
    QHash<QByteArray, int> m_byPath; // sharing the paths of m_watches
    QSet<int> m_moved; // watches whose folder moved: dropped and looked for again once it is quiet
    QSet<QString> m_dirty; // folders with events since the last report
};
