#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class MeetingStore;

// One planned move of the notes folder, readable from QML.
struct StorageMigrationPlan {
    Q_GADGET
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QString destination MEMBER destination)
    Q_PROPERTY(QString service MEMBER service)
    Q_PROPERTY(int notes MEMBER notes)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    QString source; // the current storage root, inside the sync service
    QString destination; // "Recordings" in the application-support folder
    QString service; // the sync service's display name
    int notes = 0;
    qint64 bytes = 0;
};

// The state of the current or the last run, readable from QML.
struct StorageMigrationPhase {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(int done MEMBER done)
    Q_PROPERTY(int total MEMBER total)
    Q_PROPERTY(int notes MEMBER notes)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool busy READ busy)

public:
    enum class Kind { idle, downloading, copying, verifying, done, failed };
    Q_ENUM(Kind)
    Kind kind = Kind::idle;
    int done = 0; // downloading, copying
    int total = 0; // downloading, copying
    int notes = 0; // done
    QString message; // failed

    [[nodiscard]] static StorageMigrationPhase idle() { return {}; }
    [[nodiscard]] bool busy() const
    {
        return kind == Kind::downloading || kind == Kind::copying || kind == Kind::verifying;
    }
    // The case name with its values, as the command-line report prints it.
    [[nodiscard]] QString text() const;
    friend bool operator==(const StorageMigrationPhase &, const StorageMigrationPhase &) = default;
};

// Brings a notes folder kept inside a cloud-synced folder home: copies it into the default
// storage root, proves the copy complete, and only then switches the storage setting back to
// the default root. The chosen folder is never changed; a failed or stopped run removes its
// partial copy again. Main thread.
class StorageMigrator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(StorageMigrationPhase phase READ phase NOTIFY phaseChanged)

public:
    using Plan = StorageMigrationPlan;
    using Phase = StorageMigrationPhase;

    struct Measure {
        int notes = 0;
        int files = 0;
        qint64 bytes = 0;
        qint64 space = 0; // what a copy takes on a disk: files in whole blocks, a block per folder
    };

    struct Options {
        std::chrono::milliseconds downloadTimeout{std::chrono::seconds(180)};
        std::chrono::milliseconds downloadPoll{300};
        // Tests: after each copied item (off the main thread), and before the copy is adopted.
        std::function<void(int copied)> afterCopy;
        std::function<void()> beforeAdopt;
    };

    // What the start found of a run that ended without finishing (the process was killed);
    // refused: a journal naming folders no run of this computer makes, set aside untouched.
    enum class Recovery { none, rolledBack, finished, refused };
    // The journal a run keeps beside the destination while it parks, copies and verifies.
    static constexpr QStringView journalName = u"migrazione-in-corso.json";

    explicit StorageMigrator(QObject *parent = nullptr);
    StorageMigrator(Options options, QObject *parent = nullptr);

    static StorageMigrator &shared();

    // None when the storage root is not a chosen folder inside a sync service.
    [[nodiscard]] static std::optional<Plan> plan();

    // Run at start, before the library is read: a run that left a journal in `folder` (the
    // application-support folder) is undone (its copies removed, the parked leftovers moved
    // back) or, when it had verified its copy, finished by adopting it. The shared migrator's
    // phase then says so, for the sheet's next opening. Only the default root and a parking place
    // beside it are acted on; a journal that names anything else is refused with a log line.
    static Recovery recoverInterrupted(const QString &folder);
    static Recovery recoverInterrupted();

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

public:
    // Moves the destination's entries into "prima-della-migrazione" (" 2", " 3", … beside an
    // earlier one, beside the destination); the folder, or none when there was nothing to park.
    [[nodiscard]] static std::optional<QString> parkLeftovers(const QString &destination);
    // Why the destination cannot take the copy of `source` (inside it, a file, a link,
    // read-only, too small for `space` bytes), in the user's words; none when it can.
    [[nodiscard]] static std::optional<QString> destinationProblem(
        const QString &source, const QString &destination, qint64 space);
    // Removes what the run made in the destination (entries named in `made`), then moves the
    // parked leftovers back.
    static void rollback(const QString &destination, const QStringList &made, const std::optional<QString> &parked);

private:
    void publishLater(const Phase &phase);

    Options m_options;
    Phase m_phase;
    std::atomic<bool> m_cancelled = false; // read by the workers before each file
    bool m_running = false;
};
