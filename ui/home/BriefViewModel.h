#pragma once

#include "Core/ai/AIManager.h"
#include "Core/ai/AIService.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/CalEvent.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingDossier.h"
#include "Core/store/MeetingStore.h"
#include "ui/theme/CopyFeedback.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ProfileContext;
class TimerSource;

// The pre-call brief sheet: what the user wants to talk about, the dossier of the event or the
// meeting, the AI's brief, its copy and its save into the meeting's personal notes. Owns no
// data; writes only through the personal notes and a new draft. Main thread only.
class BriefViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(MeetingStore *store READ store WRITE setStore NOTIFY storeChanged)
    // Where the events come from: the shared calendar unless set.
    Q_PROPERTY(CalendarStore *calendar READ calendarStore WRITE setCalendar NOTIFY calendarChanged)
    Q_PROPERTY(QString eventID READ eventID WRITE setEventID NOTIFY sourceChanged)
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY sourceChanged)
    Q_PROPERTY(QString initialIntent READ initialIntent WRITE setInitialIntent NOTIFY initialIntentChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY sourceChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString brief READ brief NOTIFY phaseChanged)
    Q_PROPERTY(QString message READ message NOTIFY phaseChanged)
    Q_PROPERTY(int remedy READ remedy NOTIFY phaseChanged)
    Q_PROPERTY(QString intent READ intent WRITE setIntent NOTIFY intentChanged)
    Q_PROPERTY(bool canPrepare READ canPrepare NOTIFY intentChanged)
    Q_PROPERTY(bool useIntent READ useIntent NOTIFY useIntentChanged)
    Q_PROPERTY(QStringList sources READ sources NOTIFY sourcesChanged)
    Q_PROPERTY(QStringList material READ material NOTIFY materialChanged)
    Q_PROPERTY(QString materialLine READ materialLine NOTIFY materialChanged)
    Q_PROPERTY(QString sourcesLine READ sourcesLine NOTIFY sourcesChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    enum class Phase { intent, loading, ready, failed };
    Q_ENUM(Phase)

    explicit BriefViewModel(QObject *parent = nullptr);
    // `options` reach the sheet's own AIService (tests shorten its time-outs).
    explicit BriefViewModel(AIService::Options options, QObject *parent = nullptr);
    ~BriefViewModel() override;

    // What the AI is told about the user unless a sheet is given its own: set once by the
    // composition root (none: the saved profile's own context).
    static void setDefaultProfile(const ProfileContext *profile);

    [[nodiscard]] MeetingStore *store() const { return m_store; }
    void setStore(MeetingStore *store);
    // Where the events and the meetings' events come from (the shared calendar unless set).
    void setCalendar(CalendarStore *calendar);
    CalendarStore *calendarStore() const { return m_calendar.data(); }
    // Where the provider, the model and the key are read (the shared settings unless set).
    void setManager(AIManager *manager) { m_manager = manager; }
    void setProfile(const ProfileContext *profile) { m_profile = profile; }
    void setTimers(TimerSource *timers) { m_copy.setTimers(timers); }

    // The source: an event of the calendar, or a meeting of the store.
    [[nodiscard]] QString eventID() const { return m_event ? m_event->id : QString(); }
    void setEventID(const QString &id);
    [[nodiscard]] QString meetingID() const { return m_meeting ? m_meeting->id : QString(); }
    void setMeetingID(const QString &id);
    void setSource(const BriefSource &source);
    [[nodiscard]] QString initialIntent() const { return m_initialIntent; }
    void setInitialIntent(const QString &intent);
    [[nodiscard]] QString subtitle() const;

    [[nodiscard]] Phase phase() const { return m_phase; }
    // As QML compares it: "intent", "loading", "ready", "failed".
    [[nodiscard]] QString phaseName() const;
    [[nodiscard]] QString brief() const { return m_phase == Phase::ready ? m_text : QString(); }
    [[nodiscard]] QString message() const { return m_phase == Phase::failed ? m_text : QString(); }
    // What the failure offers: 0 nothing, 1 a retry, 2 the AI settings first.
    [[nodiscard]] int remedy() const { return m_phase == Phase::failed ? m_remedy : 0; }
    [[nodiscard]] QString intent() const { return m_intent; }
    void setIntent(const QString &intent);
    [[nodiscard]] bool canPrepare() const;
    [[nodiscard]] bool useIntent() const { return m_useIntent; }
    // The intent that takes part: none unless used, else trimmed.
    [[nodiscard]] QString activeIntent() const;
    [[nodiscard]] QStringList sources() const { return m_sources; }
    [[nodiscard]] QStringList material() const { return m_material; }
    [[nodiscard]] QString materialLine() const;
    [[nodiscard]] QString sourcesLine() const;
    [[nodiscard]] bool copied() const { return m_copy.copied(); }
    [[nodiscard]] QString saveError() const { return m_saveError; }

    // The sheet is shown: the intent handed in, then the brief at once or the material.
    Q_INVOKABLE void open();
    // "Prepara", "Prepara senza", "Riprova".
    Q_INVOKABLE void prepare();
    Q_INVOKABLE void prepareWithout();
    Q_INVOKABLE void retry() { generate(); }
    // "Annulla" while the brief is being prepared: the request ends and the intent is back.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void copy();
    // Saves the brief into the meeting's personal notes; `used` and `closeRequested` follow only
    // a write.
    Q_INVOKABLE void save();

    // The dossier of the source, with the intent's section first when asked and used.
    [[nodiscard]] QCoro::Task<MeetingDossier> dossier(bool includeIntent) const;
    // The meeting the brief is saved into: the sheet's meeting, else the event's newest.
    [[nodiscard]] std::optional<Meeting> targetMeeting() const;
    // The calendar event of a meeting, by its exact id.
    [[nodiscard]] std::optional<CalEvent> calendarEvent(const Meeting &meeting) const;

Q_SIGNALS:
    void storeChanged();
    void calendarChanged();
    void sourceChanged();
    void initialIntentChanged();
    void phaseChanged();
    void intentChanged();
    void useIntentChanged();
    void sourcesChanged();
    void materialChanged();
    void copiedChanged();
    void saveErrorChanged();
    // The brief was saved into that meeting's notes.
    void used(const QString &meetingID);
    void closeRequested();
    // A generation or the opening's material has been applied (tests wait on it).
    void settled();

private:
    void generate();
    QCoro::Task<> run(int generation);
    QCoro::Task<> loadMaterial();
    void setPhase(Phase phase, const QString &text = {}, int remedy = 0);
    void setUseIntent(bool use);
    void setSources(const QStringList &sources);
    void setSaveError(const QString &error);
    AIManager &manager() const;
    CalendarStore &calendar() const;
    void resolveSource();

    QPointer<MeetingStore> m_store;
    QPointer<CalendarStore> m_calendar;
    QString m_wantedEvent;
    QString m_wantedMeeting;
    QPointer<AIManager> m_manager;
    const ProfileContext *m_profile = nullptr;
    std::optional<CalEvent> m_event;
    std::optional<Meeting> m_meeting;
    QString m_initialIntent;

    Phase m_phase = Phase::intent;
    int m_remedy = 0;
    AIService::StopHandle m_stop;
    QString m_text; // the brief or the failure's message
    QString m_intent;
    QStringList m_sources;
    QStringList m_material;
    bool m_useIntent = true;
    QString m_saveError;
    int m_generation = 0;
    CopyFeedback m_copy;
    AIService m_ai;
};
