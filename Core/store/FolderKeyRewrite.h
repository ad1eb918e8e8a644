#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Sets (or, with no project, removes) "folder" in the "meta.json" of many meeting folders at
// once, as a project rename or deletion does, without holding the main thread: the files are
// read and their new bytes written beside them on a worker thread, made durable together with
// one flush of the file system, then put in place here a few hundred per turn of the loop, and
// flushed once more. A file that changed since the worker read it is written again here, from
// what it holds then, so that no edit made meanwhile is lost. A damaged "meta.json" is kept and
// counts as a failure. Main thread only; the callbacks run on it.
class FolderKeyRewrite : public QObject
{
public:
    using Progress = std::function<void(qsizetype done, qsizetype total)>;
    using Done = std::function<void(bool saved)>;

    FolderKeyRewrite(QStringList meetingFolders, std::optional<QString> project, QObject *parent = nullptr);
    ~FolderKeyRewrite() override;

    // Starts once; `done` runs when every file is in place (or could not be written).
    void start(Progress progress, Done done);
    [[nodiscard]] qsizetype total() const { return m_folders.size(); }
    // Where a meeting folder's new "meta.json" waits beside the old one.
    [[nodiscard]] static QString pendingPath(const QString &meetingFolder);

private:
    struct Prepared;
    void placeSome();

    QStringList m_folders;
    std::optional<QString> m_project;
    Progress m_progress;
    Done m_done;
    std::shared_ptr<Prepared> m_prepared;
    qsizetype m_next = 0;
    bool m_saved = true;
};
