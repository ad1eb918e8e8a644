#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Defaults;

// What other subsystems read of the sync engine: the user's two switches and its logger.
class SyncEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY statusChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY statusChanged)
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAt NOTIFY statusChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY statusChanged)
    Q_PROPERTY(QString serviceName READ serviceName CONSTANT)

public:
    // The engine's published state, as the settings window shows it.
    enum class Status { off, idle, syncing, failed };
    Q_ENUM(Status)

    struct State {
        Status status = Status::off;
        QString failureMessage; // failed: an Italian text for the user
        bool isStarting = false;
        QDateTime lastSyncedAt; // invalid before the first completed pass
        int pendingCount = 0;
    };

    explicit SyncEngine(QObject *parent = nullptr);
    static SyncEngine &shared();

    [[nodiscard]] Status status() const { return m_state.status; }
    [[nodiscard]] QString failureMessage() const { return m_state.failureMessage; }
    [[nodiscard]] bool isStarting() const { return m_state.isStarting; }
    [[nodiscard]] QDateTime lastSyncedAt() const { return m_state.lastSyncedAt; }
    [[nodiscard]] int pendingCount() const { return m_state.pendingCount; }
    // The name the pages give the place the notes sync through.
    [[nodiscard]] QString serviceName() const;

    // Stores "syncEnabled", then starts or stops the engine.
    QCoro::Task<> setEnabled(bool enabled);
    // One pass: fetch, scan, send.
    QCoro::Task<> syncNow();
    // Forgets the local sync state and starts again; notes on disk stay.
    QCoro::Task<> resyncFromScratch();

    // Tests and previews: the state the engine would publish.
    void setStateForTesting(const State &state);

Q_SIGNALS:
    void statusChanged();

private:
    State m_state;

public:
    // Whether sync can run in this build; false until the engine exists here.
    [[nodiscard]] static bool isAvailable() { return false; }
    // The user's sync switch ("syncEnabled"; absent counts as off).
    [[nodiscard]] static bool isEnabledByUser(const Defaults &defaults);
    [[nodiscard]] static bool isEnabledByUser();
    // The user's audio-sync switch ("syncAudio"; absent counts as off).
    [[nodiscard]] static bool syncsAudio(const Defaults &defaults);
    [[nodiscard]] static bool syncsAudio();
    // One line behind "[sync] ", to the log and to standard output. Never fails.
    static void log(const QString &line);

    // The ticked to-dos of a note for log lines: each "- [x] " line (any case, indented or not)
    // cut to 24 characters, joined by " · "; "∅" when there is none.
    [[nodiscard]] static QString checkedSummary(const QString &text);
    // The folder of a meeting id in the storage root, else in "_Cestino", else in "_Taccuino".
    // None for an id that may not become a path.
    [[nodiscard]] static std::optional<QString> existingDir(const QString &meetingID);
    // Whether the folder's "meta.json" holds "taccuino": true (a notebook entry).
    [[nodiscard]] static bool isTaccuino(const QString &folder);
};
