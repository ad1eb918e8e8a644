#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class FolderWatcherWorker;
class QThread;

// Tells its owner, on the owner's (main) thread, that something changed below a folder, once
// the changes have been quiet for the debounce time. It does not say what changed: the owner
// rescans. The watches run on a thread of their own.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    FolderWatcher(std::chrono::milliseconds debounce, std::function<void()> onChange, QObject *parent = nullptr);
    ~FolderWatcher() override; // stops the thread first; a pending report is dropped

    // Replaces any running watch with one over `folder`, its subfolders and their files. A folder
    // that cannot be watched leaves the watcher silent. Returns once the watches are in place.
    void start(const QString &folder);
    // The same without waiting: a large tree takes its watches on the watcher's thread.
    void startInBackground(const QString &folder);

    [[nodiscard]] QStringList watchedPaths() const;

Q_SIGNALS:
    void changed();
    // Right after changed(): the folders that had events since the last report.
    void changedIn(const QStringList &folders);

private:
    void report(const QStringList &folders);

    std::function<void()> m_onChange;
    std::unique_ptr<QThread> m_thread;
    FolderWatcherWorker *m_worker = nullptr; // lives on m_thread
};
