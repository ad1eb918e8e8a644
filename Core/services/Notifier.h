#pragma once

#include "Core/services/NotificationCenter.h"
#include "Core/services/PreCallQueue.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class CallAlert;
class Clock;
class Defaults;
class MeetingStore;
class NotifierActions;
class PreCallEventSource;
class PreCallTimer;
struct PreCallEvent;

// The application's one voice in the desktop's notification centre: the recording, call and
// note notices, the pre-call reminders, and what their buttons and clicks do. Main thread only.
class Notifier : public QObject
{
    Q_OBJECT

public:
    // What the notifier works with; none is owned, all outlive it.
    struct Parts {
        NotificationCenter *center = nullptr;
        MeetingStore *store = nullptr;
        NotifierActions *actions = nullptr;
        CallAlert *alert = nullptr;
        PreCallEventSource *events = nullptr;
        PreCallTimer *timer = nullptr;
        const Clock *clock = nullptr;
        Defaults *defaults = nullptr;
    };

    static inline const QString recordingId = QStringLiteral("norvane.recording.active");
    static inline const QString endedId = QStringLiteral("norvane.recording.ended");
    static inline const QString detectedId = QStringLiteral("norvane.call.detected");
    static inline const QString notePrefix = QStringLiteral("norvane.note.");
    static inline const QString preCallPrefix = QStringLiteral("norvane.precall.");
    static inline const QString catRecording = QStringLiteral("RECORDING_ACTIVE");
    static inline const QString catDetected = QStringLiteral("CALL_DETECTED");
    static inline const QString catNoteReady = QStringLiteral("NOTE_READY");
    static inline const QString catPreCall = QStringLiteral("PRE_CALL");
    static inline const QString actStop = QStringLiteral("STOP");
    static inline const QString actRecord = QStringLiteral("RECORD");
    static inline const QString actIgnore = QStringLiteral("IGNORE");
    static inline const QString actOpenNote = QStringLiteral("OPEN_NOTE");
    static inline const QString actCopySummary = QStringLiteral("COPY_SUMMARY");
    static inline const QString actPreRecord = QStringLiteral("PRECALL_RECORD");
    static inline const QString actPreNote = QStringLiteral("PRECALL_NOTE");
    static inline const QString scheduledPreCallIDsKey = QStringLiteral("scheduledPreCallIDs");
    static constexpr int preCallLeadMinutes = 2;

    explicit Notifier(const Parts &parts, QObject *parent = nullptr);
    ~Notifier() override;

    // The application's instance, installed by the composition root; none until then.
    static Notifier *shared();
    static void setShared(Notifier *notifier);

    // At launch: registers the categories and makes the first reminder pass, which withdraws
    // what the previous run planned. The desktop asks no permission for notices.
    void setup();
    void setupCategories();
    static QList<NotificationCategory> categories();

    void recordingStarted();
    void recordingPaused();
    void recordingEnded();
    void recordingStopped(); // takes the recording notice away
    void transcriptionEnded(); // takes the recording-ended notice away
    // At quit: every notice of ours goes, its buttons could no longer be answered.
    void withdrawAll();
    void postAskNotification();
    void noteReady(const QString &meetingID, const std::optional<QString> &title);
    void notify(const QString &title, const QString &body);

    // Asks whether to record a detected call: with a notice when notices can carry buttons,
    // else with the modal alert.
    void askToRecord();
    void fallbackAskAlert();

    // Plans the pre-call reminders again from the current events and setting.
    void reschedulePreCall();
    QSet<QString> scheduledPreCallIDs() const { return m_scheduledPreCallIDs; }
    const PreCallQueue &preCallQueue() const { return m_queue; }

    // Carries out the answer to a notice.
    void handleResponse(const NotificationResponse &response);

private:
    struct Answer {
        std::optional<QString> meetingID;
        std::optional<QString> eventID;
        std::optional<QString> eventTitle;
        std::optional<QString> meetingURL;
    };

    void post(const QString &identifier,
        const QString &title,
        const QString &body,
        const QString &category = {},
        const QVariantMap &userInfo = {});
    void schedulePreCall(const QList<PreCallEvent> &events, bool enabled);
    void preCallPosted(const QStringList &identifiers);
    void storeScheduledIDs();

    std::optional<QString> knownMeeting(const std::optional<QString> &meetingID) const;
    void recordForEvent(const Answer &answer);
    void openEventNote(const Answer &answer);
    void copyNote(const Answer &answer);

    NotificationCenter &m_center;
    MeetingStore &m_store;
    NotifierActions &m_actions;
    CallAlert &m_alert;
    PreCallEventSource &m_events;
    const Clock &m_clock;
    Defaults &m_defaults;
    PreCallQueue m_queue;
    QSet<QString> m_scheduledPreCallIDs;
    QHash<QString, std::pair<QString, QDate>> m_plannedDays; // identifier → series and day, day
    QHash<QString, QDate> m_announced; // series and day already announced in this run
};
