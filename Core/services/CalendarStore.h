#pragma once

#include "Core/services/CalInfo.h"
#include "Core/services/CalendarBackend.h"
#include "Core/services/MeetingLink.h"
#include "Core/store/CalEvent.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class QTimer;

// The application's one view of the user's calendars: access, the calendars, which of them the
// user follows, and the upcoming timed events of those, from the start of today to 8 days
// later. It only reads. Lives on the main thread.
class CalendarStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<CalEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(bool authorized READ authorized NOTIFY authorizedChanged)
    Q_PROPERTY(bool asked READ asked NOTIFY askedChanged)
    Q_PROPERTY(QList<CalInfo> calendars READ calendars NOTIFY calendarsChanged)
    Q_PROPERTY(bool hidesAllCalendars READ hidesAllCalendars NOTIFY hidesAllCalendarsChanged)
    Q_PROPERTY(QSet<QString> selectedCalendarIDs READ selectedCalendarIDs NOTIFY selectedCalendarIDsChanged)
    Q_PROPERTY(bool selectionIsStale READ selectionIsStale NOTIFY selectionIsStaleChanged)

public:
    // The application's store, installed by the composition root; until then a store that
    // sees no calendar.
    static CalendarStore &shared();
    // Not owned; nullptr goes back to the store without calendars.
    static void setShared(CalendarStore *store);

    // A store over the given backend; the composition root and tests make their own.
    CalendarStore(std::shared_ptr<CalendarBackend> backend, Clock &clock, QObject *parent = nullptr);
    ~CalendarStore() override;

    QList<CalEvent> events() const { return m_events; }
    bool authorized() const { return m_authorized; }
    bool asked() const { return m_asked; }
    QList<CalInfo> calendars() const { return m_calendars; }
    bool hidesAllCalendars() const { return m_hidesAllCalendars; }
    QSet<QString> selectedCalendarIDs() const { return m_selectedCalendarIDs; }
    bool selectionIsStale() const { return m_selectionIsStale; }

    void loadIfAuthorized();
    void requestAccess();
    // The backend's access state, read now.
    [[nodiscard]] CalendarBackend::Access access() const { return m_backend->access(); }

    // The event from 300 s before its start to 300 s after its end, both inclusive.
    [[nodiscard]] std::optional<CalEvent> currentEvent() const;
    // The first event that has not ended.
    [[nodiscard]] std::optional<CalEvent> nextUpcoming() const;

    [[nodiscard]] bool isShowingAllCalendars() const;
    [[nodiscard]] bool isCalendarSelected(const QString &id) const;
    void toggleCalendar(const QString &id);
    void showAllCalendars();
    void openSettings();

    [[nodiscard]] static std::optional<MeetingLink> meetingLink(const QString &text);
    [[nodiscard]] static QString occurrenceID(const CalendarBackend::Details &event, const QDateTime &start);
    // The other participants' names: the first 20 distinct ones, in the event's order.
    [[nodiscard]] static QStringList attendeeNames(const CalendarBackend::Details &event);

    // Whether a trailing reload after a burst of change notices is still to come.
    [[nodiscard]] bool isReloadPending() const;
    // Whether a load is under way (the backend reads off the main thread).
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // The calendars of the last load that held more events than they may keep.
    [[nodiscard]] QSet<QString> cutCalendarIDs() const { return m_cutCalendarIDs; }

Q_SIGNALS:
    void eventsChanged();
    void authorizedChanged();
    void askedChanged();
    void calendarsChanged();
    void hidesAllCalendarsChanged();
    void selectedCalendarIDsChanged();
    void selectionIsStaleChanged();
    // A load has been applied and no other is waiting.
    void loadFinished();

private:
    // The choice of calendars a load was worked out for; a later choice moves the generation on.
    struct Selection {
        QSet<QString> ids;
        bool hidesAll = false;
        quint64 generation = 0;
    };
    // What a load shows.
    struct Built {
        QList<CalInfo> calendars; // by title
        QSet<QString> cut;
        bool stale = false;
        QList<CalEvent> events; // by start
    };
    void fetch();
    // Any thread: the calendars, events and state a load shows for a selection, at `now`.
    [[nodiscard]] static Built build(
        const QList<CalendarBackend::Calendar> &loaded, const Selection &selection, const QDateTime &now);
    // Shows what was built, announcing each change.
    void commit(Built built);
    void finishLoad(const QList<CalendarBackend::Calendar> &loaded, const Selection &selection, Built built);
    void apply(const QList<CalendarBackend::Calendar> &loaded);
    void scheduleCoalescedReload();
    void warnStaleSelection();
    void persistSelection();
    void setAuthorized(bool value);
    void setAsked(bool value);
    void setHidesAllCalendars(bool value);
    void setSelectedCalendarIDs(const QSet<QString> &ids);

    QList<CalEvent> m_events;
    bool m_authorized = false;
    bool m_asked = false;
    QList<CalInfo> m_calendars;
    bool m_hidesAllCalendars = false;
    QSet<QString> m_selectedCalendarIDs;
    bool m_selectionIsStale = false;
    bool m_didWarnStaleSelection = false;
    std::shared_ptr<CalendarBackend> m_backend;
    Clock &m_clock;
    QTimer *m_coalescedReload = nullptr; // pending delayed reload, if any
    std::optional<std::chrono::steady_clock::time_point> m_lastChangeReload; // none: the distant past
    bool m_loading = false;
    bool m_fetchAgain = false;
    QSet<QString> m_cutCalendarIDs;
    QList<CalendarBackend::Calendar> m_loaded; // the last load, for a change of the selection
    quint64 m_selectionGeneration = 0;
};
