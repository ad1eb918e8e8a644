#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <optional>

class MeetingStore;

// Brings a notes folder kept inside a cloud-synced folder home: copies it into the default
// storage root, proves the copy complete, and only then switches the storage setting back to
// the default root. The chosen folder is never changed; a failed or stopped run removes its
// partial copy again. Main thread.
class StorageMigrator : public QObject
{
    Q_OBJECT

public:
    struct Plan {
        QString source; // the current storage root, inside the sync service
        QString destination; // "Recordings" in the application-support folder
        QString service; // the sync service's display name
        int notes = 0;
        qint64 bytes = 0;
    };

    struct Phase {
        enum class Kind { idle, downloading, copying, verifying, done, failed };
        Kind kind = Kind::idle;
        int done = 0; // downloading, copying
        int total = 0; // downloading, copying
        int notes = 0; // done
        QString message; // failed

        [[nodiscard]] static Phase idle() { return {}; }
        [[nodiscard]] bool busy() const
        {
            return kind == Kind::downloading || kind == Kind::copying || kind == Kind::verifying;
        }
        // The case name with its values, as the command-line report prints it.
        [[nodiscard]] QString text() const;
        friend bool operator==(const Phase &, const Phase &) = default;
    };

    struct Measure {
        int notes = 0;
        int files = 0;
        qint64 bytes = 0;
    };

    struct Options {
        std::chrono::milliseconds downloadTimeout{std::chrono::seconds(180)};
        std::chrono::milliseconds downloadPoll{300};
    };

    explicit StorageMigrator(QObject *parent = nullptr);
    StorageMigrator(Options options, QObject *parent = nullptr);

    static StorageMigrator &shared();

    // None when the storage root is not a chosen folder inside a sync service.
    [[nodiscard]] static std::optional<Plan> plan();

    // Returns when the run has ended in idle, failed or done; progress is in phase().
    QCoro::Task<> run(Plan plan, MeetingStore &store);

    [[nodiscard]] const Phase &phase() const { return m_phase; }
    void setPhase(const Phase &phase);
    void cancel() { m_cancelled = true; }
    [[nodiscard]] bool cancelled() const { return m_cancelled; }

    // Direct entries sorted by name, without ".DS_Store"; hidden ones included.
    [[nodiscard]] static QStringList contents(const QString &folder);
    [[nodiscard]] static Measure measure(const QString &path);
    [[nodiscard]] static QStringList realRecordings(const QString &folder);
    // Files a sync service has taken off the disk, named by their ".<name>.icloud" placeholders.
    [[nodiscard]] static QStringList evicted(const QString &folder);

Q_SIGNALS:
    void phaseChanged();

private:
    [[nodiscard]] bool download(const QString &path) const;
    [[nodiscard]] static std::optional<QString> parkLeftovers(const QString &destination);
    static void rollback(const QString &destination, const std::optional<QString> &parked);
    void publishLater(const Phase &phase);

    Options m_options;
    Phase m_phase;
    std::atomic<bool> m_cancelled = false; // read by the workers before each file
    bool m_running = false;
};
