#pragma once

#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/UserProfile.h"
#include "Core/store/CalEvent.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MemoryLine.h"
#include "Core/store/PageNotesLook.h"
#include "Core/store/RowChanges.h"
#include "ui/actions/MeetingRuns.h"
#include "ui/home/HomeRows.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

class Clock;

// The home screen: greeting, memory line or phrase, question bar, recording banner, coming-up
// events, today's actions and the recent recordings. Each section is computed again on the
// signals it reads; today's actions are positions in the store's list that its row signals
// patch. The page writes nothing itself but a new draft for an event.
class HomeViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(MeetingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(CalendarStore *calendar READ calendar WRITE setCalendar NOTIFY calendarChanged)
    Q_PROPERTY(UserProfile *profile READ profile WRITE setProfile NOTIFY profileChanged)
    Q_PROPERTY(RecorderModel *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)

    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY greetingChanged)
    Q_PROPERTY(QByteArray photo READ photo NOTIFY greetingChanged)
    Q_PROPERTY(bool hasMemory READ hasMemory NOTIFY memoryChanged)
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY memoryChanged)
    Q_PROPERTY(QString memorySource READ memorySource NOTIFY memoryChanged)
    Q_PROPERTY(bool memoryHasColor READ memoryHasColor NOTIFY memoryChanged)
    Q_PROPERTY(QColor memoryColor READ memoryColor NOTIFY memoryChanged)
    Q_PROPERTY(QString phrase READ phrase NOTIFY phraseChanged)
    Q_PROPERTY(QString askText READ askText WRITE setAskText NOTIFY askTextChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY askTextChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(QString calendarState READ calendarState NOTIFY calendarStateChanged)
    Q_PROPERTY(bool showCalendarPicker READ showCalendarPicker NOTIFY calendarStateChanged)
    Q_PROPERTY(bool showingAllCalendars READ showingAllCalendars NOTIFY calendarStateChanged)
    Q_PROPERTY(HomeRows *calendarRows READ calendarRows CONSTANT)
    Q_PROPERTY(HomeRows *eventRows READ eventRows CONSTANT)
    Q_PROPERTY(HomeRows *todayRows READ todayRows CONSTANT)
    Q_PROPERTY(int moreToday READ moreToday NOTIFY todayChanged)
    Q_PROPERTY(QStringList recentIDs READ recentIDs NOTIFY recentChanged)
    // The library is still being read: the recent recordings are not known to be none.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    // The 28 phrases shown when there is no memory line.
    [[nodiscard]] static const QStringList &phrases();
    // 5–12 "Buongiorno", 13–17 "Buon pomeriggio", else "Buonasera".
    [[nodiscard]] static QString greetingText(int hour);
    // The process-wide last drawn phrase's index; -1 before the first draw.
    [[nodiscard]] static int lastPhraseIndex();
    static constexpr int shownEvents = 4;
    static constexpr int shownActions = 4;
    static constexpr int shownRecent = 4;

    explicit HomeViewModel(QObject *parent = nullptr);
    ~HomeViewModel() override;

    // Made by a page, the sections are computed once, when every property has been set.
    void classBegin() override { m_building = true; }
    void componentComplete() override;

    [[nodiscard]] MeetingStore *store() const { return m_store; }
    void setStore(MeetingStore *store);
    [[nodiscard]] CalendarStore *calendar() const { return m_calendar; }
    void setCalendar(CalendarStore *calendar);
    [[nodiscard]] UserProfile *profile() const { return m_profile; }
    void setProfile(UserProfile *profile);
    [[nodiscard]] RecorderModel *recorder() const { return m_recorder; }
    void setRecorder(RecorderModel *recorder);
    // The shared clock unless set.
    void setClock(const Clock *clock);

    [[nodiscard]] QString greeting() const;
    [[nodiscard]] QString dateText() const;
    [[nodiscard]] QByteArray photo() const;
    [[nodiscard]] const std::optional<MemoryLine::Line> &memory() const { return m_memory; }
    [[nodiscard]] bool hasMemory() const { return m_memory.has_value(); }
    [[nodiscard]] QString memoryText() const { return m_memory ? m_memory->text : QString(); }
    [[nodiscard]] QString memorySource() const { return m_memory ? m_memory->source : QString(); }
    [[nodiscard]] bool memoryHasColor() const { return m_memoryColor.isValid(); }
    [[nodiscard]] QColor memoryColor() const { return m_memoryColor; }
    [[nodiscard]] QString phrase() const { return m_phrase; }
    [[nodiscard]] QString askText() const { return m_askText; }
    void setAskText(const QString &text);
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] QString bannerText() const;
    // "notAsked", "denied", "empty" or "events".
    [[nodiscard]] QString calendarState() const;
    [[nodiscard]] bool showCalendarPicker() const;
    [[nodiscard]] bool showingAllCalendars() const;
    [[nodiscard]] HomeRows *calendarRows() const { return m_calendarRows; }
    [[nodiscard]] HomeRows *eventRows() const { return m_eventRows; }
    [[nodiscard]] HomeRows *todayRows() const { return m_todayRows; }
    [[nodiscard]] int moreToday() const { return m_moreToday; }
    [[nodiscard]] QStringList recentIDs() const { return m_recentIDs; }
    [[nodiscard]] bool loading() const { return m_store && !m_store->isLoaded(); }
    // The due pill's text at `now`: "oggi", "oggi 14:30", "in ritardo", else the time.
    [[nodiscard]] static QString dueLabel(const QDateTime &due, bool hasTime, const QDateTime &now);
    // Red: before the start of today.
    [[nodiscard]] static bool dueIsLate(const QDateTime &due, const QDateTime &now);

    // Has today's actions worked out ahead, after each change of the store's actions, so that
    // opening the page over a large library takes them at once.
    static void prepareToday(MeetingStore &store);
    // Tests: from how many actions they are worked out ahead (returns the last value), and
    // whether they are, for the store's list as it is and that day.
    static qsizetype setTodayAheadFromForTests(qsizetype actions);
    [[nodiscard]] static bool todayWorkedOutAhead(MeetingStore &store, const QDate &day);

    // While the page is made: the look at the notes starts, where it runs off the main thread.
    Q_INVOKABLE void lookAhead();
    // After the page's first frame: the notes are read again, and today's actions follow (each
    // visit builds a new model, with a new phrase).
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void drawPhrase();
    Q_INVOKABLE void openMemory();
    Q_INVOKABLE void submitAsk();
    Q_INVOKABLE void requestAccess();
    Q_INVOKABLE void openCalendarSettings();
    Q_INVOKABLE void showAllCalendars();
    Q_INVOKABLE void toggleCalendar(const QString &id);
    // "Brief" / "Brief pronto": the meeting when it holds a brief, else the sheet.
    Q_INVOKABLE void brief(const QString &eventID);
    // "Prepara nota" / "Apri nota", and the note a joined call opens: the event's meeting,
    // looked up again, made when there is none.
    Q_INVOKABLE void openNote(const QString &eventID);
    Q_INVOKABLE void record(const QString &eventID);
    Q_INVOKABLE void openAction(const QString &meetingID);
    Q_INVOKABLE void openRecent(const QString &meetingID);
    // The event's link and the recorder's setting, for the call joiner.
    Q_INVOKABLE [[nodiscard]] QString eventLink(const QString &eventID) const;
    Q_INVOKABLE [[nodiscard]] bool autoRecordEnabled() const;

Q_SIGNALS:
    void storeChanged();
    void calendarChanged();
    void profileChanged();
    void recorderChanged();
    void greetingChanged();
    void memoryChanged();
    void phraseChanged();
    void askTextChanged();
    void bannerChanged();
    void calendarStateChanged();
    void todayChanged();
    void recentChanged();
    void loadingChanged();
    // The window's callbacks.
    void openRequested(const QString &meetingID);
    void openMemoryRequested(const QString &meetingID, const QString &file, int line);
    void askRequested(const QString &question);
    void recordRequested(const QString &title, const QString &eventID, const QString &meetingURL);
    void showActionsRequested();
    void briefRequested(const QString &eventID);

private:
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] QList<CalEvent> events() const;
    [[nodiscard]] std::optional<CalEvent> event(const QString &id) const;
    [[nodiscard]] std::optional<Meeting> findMeeting(const QString &id) const;
    [[nodiscard]] std::optional<Meeting> eventMeeting(const QString &eventID) const;
    void recomputeMemory();
    void recomputeCalendar();
    void recomputeToday();
    // After a change of many rows: taken from the worker's pass when one runs, the rows shown
    // staying meanwhile; the main thread makes no pass over a long list.
    void recomputeTodaySoon();
    void onActionRows(const RowChanges &changes);
    // The action at a position, which changed or is new, among today's or out.
    void placeToday(qint32 at);
    void showToday();
    void recomputeRecent();
    void recomputeStore();

    QPointer<MeetingStore> m_store;
    PageNotesLook m_look{true, false};
    QPointer<CalendarStore> m_calendar;
    QPointer<UserProfile> m_profile;
    QPointer<RecorderModel> m_recorder;
    const Clock *m_clock = nullptr;

    std::optional<MemoryLine::Line> m_memory;
    QColor m_memoryColor;
    QString m_phrase;
    QString m_askText;
    HomeRows *m_calendarRows;
    HomeRows *m_eventRows;
    HomeRows *m_todayRows;
    int m_moreToday = 0;
    // Today's actions as positions in the store's list, earliest first; the day they are of.
    std::vector<qint32> m_today;
    // Shared with the list worked out ahead until a change patches them.
    std::shared_ptr<MeetingRuns<ActionItem>> m_todayRuns;
    QDate m_todayDay;
    qint64 m_tomorrow = 0;
    // Waiting for the worker's pass: m_today and m_todayRuns are of an older list.
    bool m_todayWaiting = false;
    QStringList m_recentIDs;
    bool m_building = false; // a page is still setting the properties
};
