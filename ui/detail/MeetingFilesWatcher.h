#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QFileSystemWatcher;

// Tells the open meeting page that files of its meeting changed on disk (another editor, a
// script), once the changes have been quiet for a moment. It watches the folder, so that a
// file replaced by a rename (as editors and atomic writes do) is seen too, and the files named.
class MeetingFilesWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds quiet{250};

    MeetingFilesWatcher(TimerSource &timers, std::function<void()> onChange, QObject *parent = nullptr);
    ~MeetingFilesWatcher() override;

    // Replaces what was watched; an empty folder stops watching.
    void watch(const QString &folder, const QStringList &files);

private:
    void onEvent();
    void rewatchFiles();

    TimerSource &m_timers;
    std::function<void()> m_onChange;
    QFileSystemWatcher *m_watcher = nullptr;
    QString m_folder;
    QStringList m_files;
    std::unique_ptr<TimerSource::Pending> m_pending;
};
