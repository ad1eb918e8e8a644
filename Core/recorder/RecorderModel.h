#pragma once

#include "Core/ai/AIService.h"
#include "Core/ai/SummaryDetail.h"
#include "Core/audio/AudioRecorder.h"
#include "Core/audio/LevelMeter.h"
#include "Core/audio/MediaLink.h"
#include "Core/audio/speech/TimerSource.h"
#include "Core/files/Moment.h"
#include "Core/recorder/RecorderControls.h"
#include "Core/store/CalEvent.h"
#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class Defaults;
class LiveTranscriber;
class MeetingStore;
class PostRecordingPipeline;
class RecorderCalendar;
class RecorderNotifier;
class RecorderShell;
class RunningApps;
class SystemSpeechBackend;
struct RecorderRelay;
namespace NoteWriter {
struct ComposeError;
}

// The recording controller's published state: session flags, the status line, warnings and
// errors, elapsed time, live texts and the recording options (kept in the user defaults), with
// the busy rules of every entry point, the handling of capture trouble, and the session timers
// that sample levels, count time and watch for missing audio. Main thread only; calls from the
// capture's and the recogniser's threads hop here first.
class RecorderModel : public QObject, public RecorderControls
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(bool isGeneratingNotes READ isGeneratingNotes NOTIFY isGeneratingNotesChanged)
    Q_PROPERTY(QStringList generatingMeetingIDs READ generatingMeetingIDs NOTIFY isGeneratingNotesChanged)
    Q_PROPERTY(bool askHowItsGoing READ askHowItsGoing WRITE setAskHowItsGoing NOTIFY askHowItsGoingChanged)
    Q_PROPERTY(bool isLiveSession READ isLiveSession NOTIFY isLiveSessionChanged)
    Q_PROPERTY(bool isDownloadingLink READ isDownloadingLink NOTIFY isDownloadingLinkChanged)
    Q_PROPERTY(bool micActive READ micActive NOTIFY micActiveChanged)
    Q_PROPERTY(bool systemActive READ systemActive NOTIFY systemActiveChanged)
    Q_PROPERTY(bool inPersonSession READ inPersonSession NOTIFY inPersonSessionChanged)
    Q_PROPERTY(bool micOnlySession READ micOnlySession NOTIFY micOnlySessionChanged)
    Q_PROPERTY(QString recordingWarning READ recordingWarning NOTIFY recordingWarningChanged)
    Q_PROPERTY(QString importError READ importError NOTIFY importErrorChanged)
    Q_PROPERTY(QString recoverError READ recoverError NOTIFY recoverErrorChanged)
    Q_PROPERTY(QString noteError READ noteError NOTIFY noteErrorChanged)
    Q_PROPERTY(QString lastFinalizedID READ lastFinalizedID NOTIFY lastFinalizedIDChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString lastOutput READ lastOutput NOTIFY lastOutputChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY notesChanged)
    Q_PROPERTY(QString liveNotes READ liveNotes NOTIFY liveNotesChanged)
    Q_PROPERTY(QString liveTranscript READ liveTranscript NOTIFY liveTranscriptChanged)
    Q_PROPERTY(bool liveTranscription READ liveTranscription WRITE setLiveTranscription NOTIFY liveTranscriptionChanged)
    Q_PROPERTY(bool liveTranscriptionAvailable READ liveTranscriptionAvailable CONSTANT)
    Q_PROPERTY(bool distinguishSpeakers READ distinguishSpeakers WRITE setDistinguishSpeakers NOTIFY
            distinguishSpeakersChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool apiKeyConfigured READ apiKeyConfigured WRITE setApiKeyConfigured NOTIFY apiKeyConfiguredChanged)
    Q_PROPERTY(bool autoRecordEnabled READ autoRecordEnabled WRITE setAutoRecordEnabled NOTIFY autoRecordEnabledChanged)
    Q_PROPERTY(bool deleteAudioAfter READ deleteAudioAfter WRITE setDeleteAudioAfter NOTIFY deleteAudioAfterChanged)
    Q_PROPERTY(
        bool askBeforeRecording READ askBeforeRecording WRITE setAskBeforeRecording NOTIFY askBeforeRecordingChanged)
    Q_PROPERTY(bool preCallReminder READ preCallReminder WRITE setPreCallReminder NOTIFY preCallReminderChanged)
    Q_PROPERTY(bool openNoteAfterCall READ openNoteAfterCall WRITE setOpenNoteAfterCall NOTIFY openNoteAfterCallChanged)
    Q_PROPERTY(QString activeMeetingID READ activeMeetingID NOTIFY activeMeetingIDChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(LevelMeter *meter READ meter CONSTANT)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged)

public:
    // The entry points whose busy rules are checked here.
    enum class Operation {
        toggle,
        startRecording,
        start,
        autoBegin,
        handleCallDetected,
        endRecording,
        autoEnd,
        stop,
        pauseRecording,
        resumeRecording,
        markMoment,
    };
    Q_ENUM(Operation)

    static constexpr std::chrono::milliseconds meterInterval{140};
    static constexpr std::chrono::milliseconds sessionInterval{1000};
    static constexpr std::chrono::milliseconds notesSaveDelay{700};
    static constexpr double activityWindow = 2.5; // seconds
    static constexpr double noAudioDelay = 8;
    static constexpr double audioStoppedDelay = 12;

    // What the controller uses; none is owned.
    struct Services {
        Defaults *defaults = nullptr;
        AudioRecorder *recorder = nullptr;
        RecorderNotifier *notifier = nullptr;
        SystemSpeechBackend *speech = nullptr;
        const Clock *clock = nullptr; // null: the shared clock
        TimerSource *timers = nullptr; // null: Qt's timers
        bool whisperAvailable = false;
        bool apiKeyConfigured = false;
        // The recording lifecycle's.
        RecorderCalendar *calendar = nullptr; // null: no current event
        RunningApps *runningApps = nullptr; // null: no excluded application runs
        MeetingStore *store = nullptr; // null: the shared store
        RecorderShell *shell = nullptr; // null: no window to point or alert
        bool screenCaptureGranted = true; // X11 asks no permission to record the screen's audio
    };

    explicit RecorderModel(Services services, QObject *parent = nullptr);
    ~RecorderModel() override;

    // The one controller of the process, installed by the composition root.
    static RecorderModel *shared();
    static void setShared(RecorderModel *model);

    [[nodiscard]] bool isRecording() const override { return m_isRecording; }
    [[nodiscard]] bool isTranscribing() const override { return m_isTranscribing; }
    [[nodiscard]] bool isGeneratingNotes() const override { return m_isGeneratingNotes || !m_noteRequests.isEmpty(); }
    [[nodiscard]] bool askHowItsGoing() const { return m_askHowItsGoing; }
    [[nodiscard]] bool isLiveSession() const { return m_isLiveSession; }
    // A link import is downloading its file: `cancelLinkImport()` can still stop it.
    [[nodiscard]] bool isDownloadingLink() const { return m_linkStop != nullptr; }
    [[nodiscard]] bool micActive() const { return m_micActive; }
    [[nodiscard]] bool systemActive() const { return m_systemActive; }
    [[nodiscard]] bool inPersonSession() const { return m_inPersonSession; }
    [[nodiscard]] bool micOnlySession() const { return m_micOnlySession; }
    [[nodiscard]] QString recordingWarning() const { return m_recordingWarning; }
    [[nodiscard]] QString importError() const { return m_importError; }
    [[nodiscard]] QString recoverError() const { return m_recoverError; }
    [[nodiscard]] QString noteError() const { return m_noteError; }
    [[nodiscard]] QString lastFinalizedID() const { return m_lastFinalizedID; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString lastOutput() const { return m_lastOutput; }
    [[nodiscard]] QString transcript() const { return m_transcript; }
    [[nodiscard]] QString notes() const { return m_notes; }
    [[nodiscard]] QString liveNotes() const override { return m_liveNotes; }
    [[nodiscard]] QString liveTranscript() const { return m_liveTranscript; }
    [[nodiscard]] bool liveTranscription() const { return m_liveTranscription; }
    // A system speech engine is there to recognise speech as it is recorded (on Linux, only when
    // one is installed: the switch is offered then alone).
    [[nodiscard]] bool liveTranscriptionAvailable() const;
    [[nodiscard]] bool distinguishSpeakers() const { return m_distinguishSpeakers; }
    [[nodiscard]] double elapsed() const override { return m_elapsed; }
    [[nodiscard]] bool apiKeyConfigured() const { return m_apiKeyConfigured; }
    [[nodiscard]] bool autoRecordEnabled() const override { return m_autoRecordEnabled; }
    [[nodiscard]] bool deleteAudioAfter() const { return m_deleteAudioAfter; }
    [[nodiscard]] bool askBeforeRecording() const { return m_askBeforeRecording; }
    [[nodiscard]] bool preCallReminder() const { return m_preCallReminder; }
    [[nodiscard]] bool openNoteAfterCall() const { return m_openNoteAfterCall; }
    [[nodiscard]] QString activeMeetingID() const { return m_activeMeetingID; }
    [[nodiscard]] bool isStarting() const { return m_isStarting; }
    [[nodiscard]] bool isStopping() const { return m_isStopping; }
    [[nodiscard]] bool isPaused() const override { return m_isPaused; }
    [[nodiscard]] LevelMeter *meter() { return &m_meter; }
    [[nodiscard]] bool whisperAvailable() const { return m_services.whisperAvailable; }
    [[nodiscard]] bool audioAlarmFired() const { return m_audioAlarmFired; }
    [[nodiscard]] std::optional<QDateTime> startDate() const { return m_startDate; }
    [[nodiscard]] std::optional<QDateTime> lastResume() const { return m_lastResume; }
    [[nodiscard]] bool hasLiveTranscriber() const { return m_liveTranscriber != nullptr; }

    // The last transcription that failed (its message, as the pipeline's transcribeFailure) and
    // the meeting it was for; none once a new transcription starts.
    struct TranscribeFailure {
        QString meetingID;
        QString message;
        bool operator==(const TranscribeFailure &) const = default;
    };
    [[nodiscard]] std::optional<TranscribeFailure> transcribeFailure() const { return m_transcribeFailure; }
    void setTranscribeFailure(const std::optional<TranscribeFailure> &value);

    // ---- Note requests, one per meeting at a time: they never hold up a recording or an
    // import, and each can be cancelled from the page that shows it.

    // The meetings whose note is being written now.
    [[nodiscard]] QStringList generatingMeetingIDs() const;
    Q_INVOKABLE [[nodiscard]] bool isGeneratingNotesFor(const QString &meetingID) const;
    // Starts a note request for the meeting: none while one runs for it already.
    [[nodiscard]] std::optional<AIService::StopHandle> beginNotes(const QString &meetingID);
    void endNotes(const QString &meetingID);
    // "Annulla": the meeting's note request ends at once; false when none runs.
    Q_INVOKABLE bool cancelNotes(const QString &meetingID);

    // The last note request of a meeting that failed: its text and what the user can do.
    struct NoteFailure {
        QString message;
        AIService::Remedy remedy = AIService::Remedy::none;
        bool operator==(const NoteFailure &) const = default;
    };
    [[nodiscard]] std::optional<NoteFailure> noteFailure(const QString &meetingID) const;
    void setNoteFailure(const QString &meetingID, const std::optional<NoteFailure> &failure);
    // A note request that ended without a note: the page's failure, or nothing when cancelled.
    void noteRequestFailed(const QString &meetingID, const NoteWriter::ComposeError &error);
    Q_INVOKABLE void dismissNoteFailure(const QString &meetingID) { setNoteFailure(meetingID, std::nullopt); }

    // Recording, in a live session or transcribing: what a new recording or import waits for.
    [[nodiscard]] bool captureBusy() const { return m_isRecording || m_isLiveSession || m_isTranscribing; }

    // Recorded seconds, pauses excluded, on the time line of the mixed file; none unless recording.
    [[nodiscard]] std::optional<double> secondsSinceStart() const override;

    // Whether `operation` may proceed now; an entry point that may not returns without effect.
    Q_INVOKABLE [[nodiscard]] bool mayProceed(Operation operation) const;
    // Recording, in a live session, transcribing or generating notes.
    [[nodiscard]] bool isBusy() const override;

    // The session's state, written by the recording lifecycle and the pipeline.
    void setIsRecording(bool value);
    void setIsTranscribing(bool value);
    void setIsGeneratingNotes(bool value);
    void setAskHowItsGoing(bool value);
    void setIsLiveSession(bool value);
    void setMicActive(bool value);
    void setSystemActive(bool value);
    void setInPersonSession(bool value);
    void setMicOnlySession(bool value);
    void setRecordingWarning(const QString &value);
    void setImportError(const QString &value);
    void setRecoverError(const QString &value);
    void setNoteError(const QString &value);
    void setLastFinalizedID(const QString &value);
    void setStatus(const QString &value);
    void setLastOutput(const QString &value);
    void setTranscript(const QString &value);
    void setNotes(const QString &value);
    void setLiveNotes(const QString &value) override;
    void setLiveTranscript(const QString &value);
    void setLiveTranscription(bool value);
    void setDistinguishSpeakers(bool value);
    void setElapsed(double value);
    void setApiKeyConfigured(bool value);
    void setAutoRecordEnabled(bool value) override;
    void setDeleteAudioAfter(bool value);
    void setAskBeforeRecording(bool value);
    void setPreCallReminder(bool value);
    void setOpenNoteAfterCall(bool value);
    void setActiveMeetingID(const QString &value);
    void setIsStarting(bool value);
    void setIsStopping(bool value);
    void setIsPaused(bool value);
    void setAudioAlarmFired(bool fired) { m_audioAlarmFired = fired; }
    void setStartDate(const std::optional<QDateTime> &date) { m_startDate = date; }
    void setLastResume(const std::optional<QDateTime> &date) { m_lastResume = date; }

    void observe(QObject *context, std::function<void()> pictureChanged, std::function<void()> menuChanged) override;

    // Capture trouble as the capture reports it, from any thread.
    void reportTrouble(const QString &message, AudioRecorder::Trouble trouble);

    // Once the capture runs: a full row of silence in the meter and the two repeating timers.
    void startSessionTimers();
    // At the stop: both timers end, the meter empties.
    void stopSessionTimers();
    // The live recogniser for the running session, when the option and the platform allow.
    QCoro::Task<> startLiveTranscription();
    void stopLiveTranscription();

    // ---- Recording lifecycle (RecorderLifecycle.cpp)

    // Stops a running recording, else starts one; ignored while starting or stopping.
    Q_INVOKABLE void toggle() override;
    // Records into `meeting`, or into the meeting the start chooses; ignored while busy.
    void startRecording(const std::optional<Meeting> &meeting);
    // The same by meeting id, for the views; an unknown id lets the start choose.
    Q_INVOKABLE void startRecordingInto(const QString &meetingID);
    // An automatic start, when automatic recording is on and nothing runs.
    Q_INVOKABLE void autoBegin();
    // A call was detected: asks first or begins, unless busy, off or an excluded app runs.
    void handleCallDetected();
    Q_INVOKABLE void endRecording();
    void autoEnd();
    Q_INVOKABLE void pauseRecording() override;
    Q_INVOKABLE void resumeRecording() override;
    // False when no recording runs; true otherwise, also when the moment came too soon.
    Q_INVOKABLE bool markMoment() override;

    [[nodiscard]] std::optional<Meeting> pendingMeeting() const { return m_pendingMeeting; }
    [[nodiscard]] std::optional<CalEvent> pendingEvent() const { return m_pendingEvent; }
    [[nodiscard]] const QList<Moment> &moments() const { return m_moments; }
    // The capture's last moment with sound, in seconds since the reference date.
    [[nodiscard]] double lastSoundTime() const;

    // ---- Quit (RecorderLifecycle.cpp)

    // Whether quitting now would break off a recording: starting, running, being stopped or
    // being transcribed.
    [[nodiscard]] bool quitWouldInterrupt() const { return m_isStarting || m_isRecording || m_isStopping; }
    // A quit the user asked for: a recording ends as «Ferma» ends it (tracks closed and mixed,
    // notes, moments and event saved) and its transcription is left for «Trascrivi l'audio»,
    // as is one under way. A mix still running after `grace` is given up: its tracks stay for
    // «Completa». Returns once nothing is left to save.
    QCoro::Task<> finishForQuit(std::chrono::milliseconds grace);

    // ---- Post-recording pipeline
    // Installed by the composition root once both exist; without one a mix is left as it is.
    void setPipeline(PostRecordingPipeline *pipeline) { m_pipeline = pipeline; }
    [[nodiscard]] PostRecordingPipeline *pipeline() const { return m_pipeline; }
    QCoro::Task<> transcribe(QString url);

    // ---- Import, recovery and regeneration (RecorderImport.cpp)

    // An audio or video file as a new meeting. False when busy and nothing happened.
    QCoro::Task<bool> importAudio(QString path);
    // A pasted link to a public audio or video file, downloaded and imported.
    QCoro::Task<> importAudioFromLink(QString link);
    // Completes an interrupted session in its meeting folder.
    QCoro::Task<> recover(QString dir);
    void recoverFailed(const QString &message, bool notify);
    // The AI note of a meeting written anew with the given template and detail level.
    QCoro::Task<> regenerateNotes(QString transcript,
        QString folder,
        std::optional<QString> personalNotes,
        std::optional<QString> templateID,
        std::optional<SummaryDetail> detail);
    // For the views: the same, started and left to run.
    Q_INVOKABLE void startImport(const QString &path);
    Q_INVOKABLE void startLinkImport(const QString &link);
    // Stops the link download under way, if any: the import ends with nothing made.
    Q_INVOKABLE void cancelLinkImport();
    Q_INVOKABLE void startRecovery(const QString &dir);
    // How links are downloaded (tests: a small size limit, a private root).
    void setLinkOptions(const MediaLink::Options &options) { m_linkOptions = options; }

    [[nodiscard]] static QString busyImportText();
    [[nodiscard]] static QString importFailedText();

    [[nodiscard]] static QString startingText();
    [[nodiscard]] static QString recordingText(bool micOnly);
    [[nodiscard]] static QString pausedText();
    [[nodiscard]] static QString mixingText();
    [[nodiscard]] static QString screenPermissionWarning();
    [[nodiscard]] static QString startFailedText();
    [[nodiscard]] static QString noAudioCapturedText();
    [[nodiscard]] static QString notMixedText();
    [[nodiscard]] static QString nothingArrivedText();
    [[nodiscard]] static QString notWrittenText();
    [[nodiscard]] static QString notesKeptText();
    [[nodiscard]] static QString savedText();

    // Texts.
    [[nodiscard]] static QString readyText();
    [[nodiscard]] static QString noAudioWarning();
    [[nodiscard]] static QString audioStoppedWarning();
    [[nodiscard]] static QString dictationNotice();

Q_SIGNALS:
    void isRecordingChanged();
    void isTranscribingChanged();
    void isGeneratingNotesChanged();
    void askHowItsGoingChanged();
    void isLiveSessionChanged();
    void isDownloadingLinkChanged();
    void micActiveChanged();
    void systemActiveChanged();
    void inPersonSessionChanged();
    void micOnlySessionChanged();
    void recordingWarningChanged();
    void importErrorChanged();
    void recoverErrorChanged();
    void noteErrorChanged();
    void lastFinalizedIDChanged();
    // Every finalised session, even one of the meeting finalised last.
    void sessionFinalized(const QString &meetingID);
    // Each mark of a moment while recording, also one that came too soon to be kept; `at` is
    // the time into the recording, in seconds.
    void momentMarked(double at);
    void statusChanged();
    void lastOutputChanged();
    void transcriptChanged();
    void notesChanged();
    void liveNotesChanged();
    void liveTranscriptChanged();
    void liveTranscriptionChanged();
    void distinguishSpeakersChanged();
    void elapsedChanged();
    void apiKeyConfiguredChanged();
    void autoRecordEnabledChanged();
    void deleteAudioAfterChanged();
    void askBeforeRecordingChanged();
    void preCallReminderChanged();
    void openNoteAfterCallChanged();
    void activeMeetingIDChanged();
    void isStartingChanged();
    void isStoppingChanged();
    void isPausedChanged();
    void transcribeFailureChanged();
    void noteFailuresChanged();
    void busyChanged();
    // A fatal capture trouble during a recording: the lifecycle stops the session.
    void stopRequested();

private:
    QCoro::Task<> start();
    QCoro::Task<> stop();
    void chooseTarget();
    void savePersonalNotes(const QString &folder);
    // Typed notes reach "mynotes.md" 0.7 s after the last keystroke while recording, as the
    // meeting page saves its edits, so a crash loses at most that moment; Stop still writes last.
    void scheduleNotesSave();
    void autosaveNotes();
    void resetSession();
    // A stop whose tracks got no audio at all: said so, and no meeting left empty.
    void endWithoutAudio(const std::optional<QString> &folder);
    // The meeting's transcription waits for the next start's «Trascrivi l'audio».
    void leaveTranscriptionForLater(const QString &folder);
    void scheduleEndedNotice();
    [[nodiscard]] MeetingStore &store() const;

    template <typename T> void assign(T &field, const T &value, void (RecorderModel::*changed)());
    void handleTrouble(const QString &message, AudioRecorder::Trouble trouble);
    [[nodiscard]] bool readOption(const char *key, bool fallback) const;
    [[nodiscard]] double referenceNow() const;
    void scheduleMeter();
    void scheduleSession();
    void meterTick();
    void sessionTick();

    Services m_services;
    const Clock &m_clock;
    TimerSource &m_timers;
    LevelMeter m_meter;

    bool m_isRecording = false;
    bool m_isTranscribing = false;
    bool m_isGeneratingNotes = false;
    bool m_askHowItsGoing = false;
    bool m_isLiveSession = false;
    bool m_micActive = false;
    bool m_systemActive = false;
    bool m_inPersonSession = false;
    bool m_micOnlySession = false;
    QString m_recordingWarning;
    QString m_importError;
    QString m_recoverError;
    QString m_noteError;
    QString m_lastFinalizedID;
    QString m_status;
    QString m_lastOutput;
    QString m_transcript;
    QString m_notes;
    QString m_liveNotes;
    QString m_liveTranscript;
    bool m_liveTranscription = false;
    bool m_distinguishSpeakers = false;
    double m_elapsed = 0;
    bool m_apiKeyConfigured = false;
    bool m_autoRecordEnabled = false;
    bool m_deleteAudioAfter = false;
    bool m_askBeforeRecording = false;
    bool m_preCallReminder = false;
    bool m_openNoteAfterCall = false;
    QString m_activeMeetingID;
    bool m_isStarting = false;
    bool m_isStopping = false;
    bool m_isPaused = false;
    std::optional<TranscribeFailure> m_transcribeFailure;
    QHash<QString, AIService::StopHandle> m_noteRequests;
    QHash<QString, NoteFailure> m_noteFailures;

    std::unique_ptr<LiveTranscriber> m_liveTranscriber;
    std::unique_ptr<TimerSource::Pending> m_meterTimer;
    std::unique_ptr<TimerSource::Pending> m_sessionTimer;
    std::optional<QDateTime> m_startDate;
    std::optional<QDateTime> m_lastResume;
    bool m_audioAlarmFired = false;
    std::shared_ptr<RecorderRelay> m_relay;

    // The session's target and what it started from.
    std::optional<Meeting> m_pendingMeeting;
    std::optional<CalEvent> m_pendingEvent;
    std::optional<QString> m_notesOnDisk; // "mynotes.md" of the target as read at the start or last written
    std::unique_ptr<TimerSource::Pending> m_notesSave; // the typed notes' autosave while recording
    QList<Moment> m_moments;
    std::unique_ptr<TimerSource::Pending> m_endedNotice;
    bool m_quitting = false; // a quit waits for the recording: nothing is transcribed now
    QFuture<void> m_captureWork; // the capture's start or stop, running off this thread
    PostRecordingPipeline *m_pipeline = nullptr;
    MediaLink::Options m_linkOptions;
    std::shared_ptr<NetworkCall::Stop> m_linkStop; // of the download under way
};
