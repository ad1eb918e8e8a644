#pragma once

#include "maintenance/UpdateInfo.h"
#include "maintenance/UpdateInstall.h"
#include "maintenance/UpdateStaging.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The self-updater: fetches the update the check found, verifies it against the signed manifest
// off the main thread, stages it beside the installation, and installs it through a script that
// swaps the installation folder once the application has quit.
class Updater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase WRITE setPhaseFromView NOTIFY phaseChanged)
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY phaseChanged)
    Q_PROPERTY(int percent READ percent NOTIFY phaseChanged)
    Q_PROPERTY(QString location READ location NOTIFY phaseChanged)
    Q_PROPERTY(QString message READ message NOTIFY phaseChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(bool silent READ silent NOTIFY silentChanged)
    Q_PROPERTY(bool sheetWanted READ sheetWanted NOTIFY sheetWantedChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    enum class Phase { idle, downloading, readyToInstall, manualFallback, failed, installing };
    Q_ENUM(Phase)
    enum class Mode { dmg, patch };

    // Where the updater reads and writes, and what it asks of the application.
    struct Environment {
        QString installation; // the running installation folder ("…/Norvane"); empty: none
        QString downloads; // where a package for a manual installation goes
        QString work; // private folder for downloads in progress
        QString scripts; // private folder for the install script
        std::function<qint64()> pid;
        std::function<void(const QString &title, const QString &body)> notify;
        std::function<void()> quit; // the application's orderly termination
        std::function<void(int)> exit; // the process ends at once
        std::function<void(const QString &path)> reveal; // shows a file in the file manager
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        QString swapTool; // the install script's one-step swap ("<installation>/bin/norvane-swap")
        std::chrono::milliseconds probeTimeout{10000};
        std::chrono::milliseconds transferTimeout{60000};
        // A download ends when it takes longer than this in all, or when it brings fewer than
        // `minimumSpeed` bytes a second over a `speedWindow`; it reads through a buffer this big.
        std::chrono::milliseconds downloadDeadline{std::chrono::hours(3)};
        std::chrono::milliseconds speedWindow{60000};
        qint64 minimumSpeed = 1024;
        qint64 readBuffer = qint64(1) << 20;
        std::chrono::milliseconds quitDelay{400};
        std::chrono::milliseconds exitDelay{3000};
    };
    // The running installation (the folder above "bin/" of this executable) and the user's folders.
    // What an interrupted update left is repaired first (UpdateInstall::repair), and downloads
    // that cannot go on are removed.
    [[nodiscard]] static Environment defaultEnvironment();

    explicit Updater(Environment environment, QObject *parent = nullptr);
    ~Updater() override;

    // Made on first use with the default environment, unless a test or the application set one.
    static Updater &shared();
    static void setShared(Updater *updater);

    [[nodiscard]] Phase phase() const { return m_phase; }
    // The update sheet only closes the updater this way: to idle.
    void setPhaseFromView(Phase phase);
    // The sheet's close buttons: back to idle.
    Q_INVOKABLE void returnToIdle() { setPhaseFromView(Phase::idle); }
    // "idle", "downloading", … as the sheet chooses its content.
    [[nodiscard]] QString phaseName() const;
    [[nodiscard]] double fraction() const { return m_fraction; }
    [[nodiscard]] int percent() const { return static_cast<int>(m_fraction * 100); } // 0.999 shows 99
    [[nodiscard]] QString location() const { return m_location; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] QString version() const { return m_version; }
    [[nodiscard]] bool silent() const { return m_silent; }
    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] bool sheetWanted() const;
    // What the last update told the user of a download it could not install (discarded for not
    // matching its signature, a full disk), for the places the user looks later: the settings'
    // update row (the whole text) and the tray menu (the title). Empty once another download
    // begins or one is ready.
    [[nodiscard]] QString problem() const { return m_problem; }
    [[nodiscard]] QString problemTitle() const { return m_problemTitle; }

    // An installation this user can replace: its marker file there, it and its parent writable,
    // the swap tool beside it, and a filesystem that swaps two folders in one step.
    [[nodiscard]] bool canSelfInstall() const;
    // The speech model inside the installation, when there is one.
    [[nodiscard]] std::optional<QString> installedModel() const;

    // Begins the download; a download already running is cancelled first.
    void start(const UpdateInfo &info, bool silent);
    Q_INVOKABLE void installAndRelaunch();
    void installOnQuit();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void openDownloaded();
    Q_INVOKABLE void dismissSheet();

    // The install script: its five arguments (the fifth the swap tool), waiting for the
    // application, the one-step swap, the stage's removal and, when asked, the relaunch. With
    // NORVANE_INSTALL_PAUSE_AT naming a step ("swap", "clean"), the script stops itself there
    // (SIGSTOP), so a test can end it at that point.
    [[nodiscard]] static QString installScript(bool relaunch);
    // Tests and screenshots: a phase as the download or the verification would leave it.
    void setPhaseForTests(Phase phase, double fraction, const QString &location, const QString &message)
    {
        setPhase(phase, fraction, location, message);
    }
    void setVersionForTests(const QString &version)
    {
        m_version = version;
        Q_EMIT versionChanged();
    }
    // The last install script written, for tests.
    [[nodiscard]] QString scriptPath() const;

Q_SIGNALS:
    void phaseChanged();
    void versionChanged();
    void silentChanged();
    void sheetWantedChanged();
    void problemChanged();

private:
    void setPhase(Phase phase, double fraction = 0, const QString &location = {}, const QString &message = {});
    void setSilent(bool silent);
    void download(const QString &address);
    void sendRequest(bool resume);
    void onReadyRead();
    void onFinished();
    enum class Abort { none, rejected, tooLong, stalled, deadline, noSpace };
    void failDownload(const QString &description);
    void noSpace(qint64 needed, const QString &where);
    // A failure the user must hear of: on the sheet (failed), or idle with a notification when
    // silent; kept as the problem either way.
    void tell(const QString &title, const QString &message);
    void setProblem(const QString &title, const QString &message);
    void abortReply(Abort why);
    void checkSpeed();
    void downloaded();
    void staged(const std::expected<UpdateStaging::Staged, UpdateStaging::Failure> &result);
    void fallbackToDMG(const QString &reason);
    void notifyReady();
    void cleanupStage();
    // The file is kept for a later resume, unless `discard`.
    void stopDownload(bool discard);
    [[nodiscard]] bool runInstallScript(const QString &source, bool relaunch);
    [[nodiscard]] static bool addressAllowed(const QUrl &url);

    Environment m_env;
    Phase m_phase = Phase::idle;
    double m_fraction = 0;
    QString m_location;
    QString m_message;
    QString m_version;
    bool m_silent = false;
    bool m_sheetWanted = false;
    QString m_problem;
    QString m_problemTitle;

    Mode m_mode = Mode::dmg;
    std::optional<UpdateInfo> m_info;
    std::optional<QString> m_stageDir;
    std::shared_ptr<UpdateInstall::StageLock> m_stageLock;
    int m_attempts = 0;

    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    QFile m_file;
    qint64 m_written = 0;
    qint64 m_expected = 0; // the signed size of what is downloaded
    qint64 m_writtenAtCheck = 0;
    QTimer m_deadline;
    QTimer m_speedCheck;
    qint64 m_replyOffset = 0; // where the current reply's body begins in the file
    qint64 m_replyBytes = 0; // of the current reply's body, written
    QByteArray m_validator; // ETag or Last-Modified of the first answer
    bool m_statusChecked = false;
    Abort m_abort = Abort::none;
    mutable std::optional<std::pair<QString, bool>> m_exchange; // folder, whether it exchanges
    quint64 m_generation = 0; // a stale download or verification drops its result
};
