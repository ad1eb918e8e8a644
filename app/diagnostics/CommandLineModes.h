#pragma once

#include "Core/store/CalEvent.h"
#include "Core/store/Meeting.h"
#include "app/diagnostics/ReportOutput.h"
#include "app/shell/DiagnosticModes.h"
#include "app/shell/LaunchOptions.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class AIManager;
class AIService;
class Clock;
class MeetingStore;
class ProfileContext;
class QuickPanelProbe;
class TranscriptionEngineChoice;

// The hidden command-line modes for developers: each one chosen by a launch option, writes a
// plain-text report on standard output and, except the notes-folder migration, ends the
// process. They run inside the ordinary application, after its start-up has begun.
class CommandLineModes : public QObject, public DiagnosticModes
{
    Q_OBJECT

public:
    struct Services {
        MeetingStore *store = nullptr; // null: the shared store
        AIManager *ai = nullptr; // null: the shared settings
        std::function<QList<CalEvent>()> events; // the calendar's current events
        TranscriptionEngineChoice *transcription = nullptr; // the recorder's engine choice
        bool whisperAvailable = false;
        const ProfileContext *profile = nullptr; // null: nothing is told about the user
        QuickPanelProbe *panel = nullptr; // null: the quick-bar checks find no panel
        std::function<AIService()> makeService; // null: a default service
        const Clock *clock = nullptr; // null: the shared clock
        // Ends the process without the shutdown of a normal quit; tests record the status.
        std::function<void(int status)> exit;
        ReportOutput out;
        std::chrono::milliseconds panelWait{600};
    };

    // The modes' keys in the order the start-up tests them.
    static const QStringList &optionKeys();

    CommandLineModes(Services services, LaunchOptions options, QObject *parent = nullptr);
    explicit CommandLineModes(Services services, QObject *parent = nullptr);
    ~CommandLineModes() override;

    // The start-up's step: the options of this launch start their modes.
    void start(const LaunchOptions &options) override;

    // Starts each mode the options ask for as a task of its own on a later turn of the event
    // loop, in the order of optionKeys(); returns at once. Whether any was started.
    bool startRequested();

    QCoro::Task<> migrateFromCommandLine();
    QCoro::Task<> dumpDossier(QString value);
    QCoro::Task<> dumpBrief(QString value);
    QCoro::Task<> dumpNote(QString value);
    QCoro::Task<> momentsProbe(QString value);
    QCoro::Task<> transcribeProbe(QString value);

    // The meeting a dump names: the exact id, else the first (newest first) whose title, or
    // with `idToo` whose id, contains the value regardless of case.
    [[nodiscard]] static std::optional<Meeting> findMeeting(
        const QList<Meeting> &meetings, const QString &value, bool idToo);

    // Ends the process at once, skipping the work only a normal quit does (no update
    // install, no sync): standard output is flushed first.
    [[noreturn]] static void endProcess(int status);

    static constexpr int dossierCeiling = 50000;
    static constexpr int transcriptShown = 500;

private:
    void line(const QString &text) const { m_services.out.line(text); }
    void finish(int status);
    [[nodiscard]] MeetingStore &store() const;
    [[nodiscard]] AIManager &ai() const;
    [[nodiscard]] AIService service() const;
    [[nodiscard]] QString profileDirective(bool addressByName) const;

    // The dumps' common steps. The meeting the value names after a reload, or none, said and
    // the mode ended; the current provider's key, or none, said and the mode ended; the
    // provider's reply printed under its rule (with the truncation mark when asked), ending
    // the mode either way.
    [[nodiscard]] std::optional<Meeting> meetingToDump(const QString &value);
    [[nodiscard]] std::optional<QString> keyToDump();
    QCoro::Task<> printReply(QString key, QString system, QString user, QString rule, bool marksTruncation);

    // Moments probe parts.
    void historyProbe();
    void roundTripProbe();
    void ownerProbe();
    QCoro::Task<> quickCaptureProbe();
    // A copy of the library in a private folder that the writing probes work on.
    [[nodiscard]] bool useScratchArchive();

    Services m_services;
    LaunchOptions m_options;
    QList<QCoro::Task<>> m_running;
    std::unique_ptr<class QTemporaryDir> m_scratch;
};
