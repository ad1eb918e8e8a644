#pragma once

#include "Core/store/FileStamp.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class FolderWatcher;
class MeetingStore;

// Notices what changes in the storage root beside the application (another editor, a file
// manager, a script: a meeting folder added, removed or renamed, a note edited) and asks the
// store to reload. The application's own writes that the store does not reload for (the
// meeting page's saves) are announced through ownWrite() and ask for nothing. The watches run
// on a thread of their own; the reports arrive on the main thread.
class LibraryWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds quiet{1500};

    explicit LibraryWatcher(MeetingStore &store, std::chrono::milliseconds debounce = quiet, QObject *parent = nullptr);
    ~LibraryWatcher() override;

    // Watches the storage root (again after it moved); returns before the watches are in place.
    // Without a call the watching starts after the store's first reload, so that it does not
    // share the disk with the library's first reading.
    void start();
    [[nodiscard]] const QString &root() const { return m_root; }

    // A file the application has just written and the store need not read again for.
    static void ownWrite(const QString &file);

    // Whether a report of events in these folders asks for a reload.
    [[nodiscard]] bool reloadsFor(const QStringList &folders) const;
    // What is watched now (blocks until the watches started are in place).
    [[nodiscard]] QStringList watchedPaths() const;

Q_SIGNALS:
    // Each reload this watcher asked for, when it asked (the store publishes it a little later).
    void reloaded();

private:
    void onChanged(const QStringList &folders);
    void onStoreReloaded();
    [[nodiscard]] bool changedBeside(const QString &folder) const;

    MeetingStore &m_store;
    std::chrono::milliseconds m_debounce;
    std::unique_ptr<FolderWatcher> m_watcher;
    QString m_root;
    qint64 m_lastReload = 0; // file system time of the store's last reload
};
