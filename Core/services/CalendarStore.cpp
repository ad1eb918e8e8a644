/*
 * Keeps the calendars and upcoming events of a backend, filtered by the user's saved choice. A
 * load goes from fetch() to the backend, then through build(), finishLoad() and commit(); build()
 * reads no member, so it can run on a pool thread while the store's state is changed on the main
 * thread. When the choice changes, apply() first works it out over the kept m_loaded, then a new
 * fetch follows. m_loading and m_fetchAgain keep loads from overlapping, and m_selectionGeneration
 * shows whether a result was built for a choice that has since changed. Change notices from the
 * backend are spaced out before they lead to a load.
 */
#include "Core/services/CalendarStore.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kHidesAllKey = QStringLiteral("hidesAllCalendars");
const QString kSelectedKey = QStringLiteral("selectedCalendarIDs");
// The least time between two reloads caused by the backend's change notices; fetches the user
// causes do not wait for it.
constexpr auto kCoalesceDelay = std::chrono::milliseconds(500);
constexpr auto kCurrentMargin = 300; // seconds
constexpr int kMaxAttendees = 20;

} // namespace

namespace {

// What the store reads before the application hands in the desktop's calendars.
class NoCalendars final : public CalendarBackend
{
public:
    Access access() const override { return Access::denied; }
    void requestAccess(std::function<void(bool)> answer) override { answer(false); }
    QList<Calendar> load(const QDateTime &, const QDateTime &) override { return {}; }
    void openSettings() override { }
};

CalendarStore *s_shared = nullptr;

} // namespace

CalendarStore &CalendarStore::shared()
{
    if (s_shared)
        return *s_shared;
    // Made on first use and never deleted, so references to it stay valid until the process ends.
    static CalendarStore *empty = new CalendarStore(std::make_shared<NoCalendars>(), Clock::shared());
    return *empty;
}

void CalendarStore::setShared(CalendarStore *store)
{
    s_shared = store;
}

CalendarStore::CalendarStore(std::shared_ptr<CalendarBackend> backend, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_clock(clock)
{
    // Only the flag is read here, and no load starts: events stay empty until loadIfAuthorized(),
    // requestAccess(), a change of the selection or a notice from the backend leads to fetch().
    m_authorized = m_backend->access() == CalendarBackend::Access::fullAccess;
    Defaults &defaults = Defaults::shared();
    m_hidesAllCalendars = defaults.boolean(kHidesAllKey).value_or(false);
    const QStringList ids = defaults.stringArray(kSelectedKey).value_or(QStringList());
    m_selectedCalendarIDs = QSet<QString>(ids.begin(), ids.end());
    // The backend is shared and may outlive the store; with this as the receiver, Qt drops the
    // connection when the store is destroyed.
    connect(m_backend.get(), &CalendarBackend::changed, this, &CalendarStore::scheduleCoalescedReload);
}

CalendarStore::~CalendarStore() = default;

// Announces even an unchanged value, unlike the two selection setters below, which return early.
void CalendarStore::setAuthorized(bool value)
{
    m_authorized = value;
    Q_EMIT authorizedChanged();
}

void CalendarStore::setAsked(bool value)
{
    m_asked = value;
    Q_EMIT askedChanged();
}

void CalendarStore::setHidesAllCalendars(bool value)
{
    if (m_hidesAllCalendars == value)
        return;
    m_hidesAllCalendars = value;
    // Marks results being built for the old choice as outdated, so finishLoad() builds them again.
    // Setting the same value returns earlier and so causes no second build.
    ++m_selectionGeneration;
    Q_EMIT hidesAllCalendarsChanged();
}

void CalendarStore::setSelectedCalendarIDs(const QSet<QString> &ids)
{
    if (m_selectedCalendarIDs == ids)
        return;
    m_selectedCalendarIDs = ids;
    ++m_selectionGeneration;
    Q_EMIT selectedCalendarIDsChanged();
}

// Never prompts: an undetermined access counts as not authorized here, and requestAccess() is the
// method that asks.
void CalendarStore::loadIfAuthorized()
{
    if (m_backend->access() == CalendarBackend::Access::fullAccess) {
        setAuthorized(true);
        fetch();
    } else {
        setAuthorized(false);
    }
}

void CalendarStore::requestAccess()
{
    switch (m_backend->access()) {
    case CalendarBackend::Access::notDetermined: {
        // The answer may come after the store is gone, so the callback holds a guarded pointer and
        // checks it first.
        QPointer<CalendarStore> self(this);
        m_backend->requestAccess([self](bool granted) {
            if (!self)
                return;
            self->setAsked(true);
            self->setAuthorized(granted);
            if (granted)
                self->fetch();
        });
        break;
    }
    case CalendarBackend::Access::fullAccess:
        setAsked(true);
        setAuthorized(true);
        fetch();
        break;
    case CalendarBackend::Access::denied:
        setAsked(true);
        setAuthorized(false);
        break;
    }
}

std::optional<CalEvent> CalendarStore::currentEvent() const
{
    const QDateTime now = m_clock.now();
    // m_events is sorted by start, so when margins overlap the earlier event wins. With events at
    // 10:00–10:30 and 10:30–11:00, the first is current from 9:55 to 10:35, and at 10:28, when
    // both match, it is the one returned.
    for (const CalEvent &event : m_events)
        if (event.start.addSecs(-kCurrentMargin) <= now && now <= event.end.addSecs(kCurrentMargin))
            return event;
    return std::nullopt;
}

std::optional<CalEvent> CalendarStore::nextUpcoming() const
{
    const QDateTime now = m_clock.now();
    // Ended events were dropped when the list was built, but time has passed since, so the end is
    // checked again. The result may be an event already running.
    for (const CalEvent &event : m_events)
        if (event.end >= now)
            return event;
    return std::nullopt;
}

// An empty selection stands for all calendars. A stale one, whose calendars are all gone, also
// shows them all, while hiding everything overrides both.
bool CalendarStore::isShowingAllCalendars() const
{
    if (m_hidesAllCalendars)
        return false;
    if (m_selectedCalendarIDs.isEmpty())
        return true;
    return m_selectionIsStale;
}

bool CalendarStore::isCalendarSelected(const QString &id) const
{
    if (m_hidesAllCalendars)
        return false;
    if (m_selectedCalendarIDs.isEmpty() || m_selectionIsStale)
        return true;
    return m_selectedCalendarIDs.contains(id);
}

void CalendarStore::toggleCalendar(const QString &id)
{
    QSet<QString> all;
    for (const CalInfo &info : std::as_const(m_calendars))
        all.insert(info.id);

    // From the hidden state, a toggle shows that one calendar alone. If it is the only calendar
    // there is, the choice is stored as the empty set, which means all.
    if (m_hidesAllCalendars) {
        setHidesAllCalendars(false);
        setSelectedCalendarIDs(all == QSet<QString>{id} ? QSet<QString>() : QSet<QString>{id});
    } else {
        // The empty or stale selection is first spelled out as every known calendar, so that one
        // can be taken away. With A, B and C all shown, toggling B stores {A, C}; toggling B again
        // gives the full set, stored as empty, so that calendars added later are shown too. Taking
        // away the last one cannot be stored as empty, since that means all, so it sets
        // hidesAllCalendars instead.
        QSet<QString> effective = !m_selectedCalendarIDs.isEmpty() && !m_selectionIsStale ? m_selectedCalendarIDs : all;
        if (effective.contains(id))
            effective.remove(id);
        else
            effective.insert(id);
        if (effective.isEmpty()) {
            setHidesAllCalendars(true);
            setSelectedCalendarIDs({});
        } else {
            setSelectedCalendarIDs(effective == all ? QSet<QString>() : effective);
        }
    }
    // The setters change only memory and send signals. Saving comes after both of them, so the two
    // stored keys describe the same choice.
    persistSelection();
    // The new choice shows at once over the last load; the fetch brings what changed since.
    if (!m_loaded.isEmpty())
        apply(m_loaded);
    fetch();
}

void CalendarStore::showAllCalendars()
{
    setHidesAllCalendars(false);
    setSelectedCalendarIDs({});
    persistSelection();
    if (!m_loaded.isEmpty())
        apply(m_loaded);
    fetch();
}

void CalendarStore::openSettings()
{
    m_backend->openSettings();
}

bool CalendarStore::isReloadPending() const
{
    return m_coalescedReload != nullptr;
}

void CalendarStore::scheduleCoalescedReload()
{
    const auto now = m_clock.steadyNow();
    // The pending timer will reload after this notice too, so nothing more is needed.
    if (m_coalescedReload)
        return;
    // The first notice after a quiet spell loads at once, and later ones share a delayed load.
    // With notices at 0, 100 and 300 ms, the first loads immediately, the second starts a timer
    // that fires at 600 ms, and the third is covered by it. The steady clock keeps this right when
    // the system time is changed.
    if (!m_lastChangeReload || now - *m_lastChangeReload >= kCoalesceDelay) {
        m_lastChangeReload = now;
        loadIfAuthorized();
        return;
    }
    // The timer belongs to the store, so it goes with it.
    m_coalescedReload = new QTimer(this);
    m_coalescedReload->setSingleShot(true);
    connect(m_coalescedReload, &QTimer::timeout, this, [this] {
        // The timer is still sending its signal, so it must not be deleted directly. The pointer
        // is cleared before loading so that a notice arriving during the load can start a new
        // timer.
        m_coalescedReload->deleteLater();
        m_coalescedReload = nullptr;
        m_lastChangeReload = m_clock.steadyNow();
        loadIfAuthorized();
    });
    m_coalescedReload->start(kCoalesceDelay);
}

void CalendarStore::persistSelection()
{
    // A QSet has no fixed order, so the saved list may be ordered differently each time; the
    // constructor reads it back into a set.
    const QStringList ids(m_selectedCalendarIDs.begin(), m_selectedCalendarIDs.end());
    Defaults::shared().set(kSelectedKey, ids);
    Defaults::shared().set(kHidesAllKey, m_hidesAllCalendars);
}

void CalendarStore::warnStaleSelection()
{
    // One notice for each stale spell: commit() clears the flag as soon as a load is no longer
    // stale.
    if (m_didWarnStaleSelection)
        return;
    m_didWarnStaleSelection = true;
    LocalNotice::show(tr("Norvane · Calendari non trovati"),
        tr("I calendari scelti non esistono più su questo dispositivo: per ora vengono mostrati tutti. Scegli di "
           "nuovo quali seguire in Impostazioni."));
}

std::optional<MeetingLink> CalendarStore::meetingLink(const QString &text)
{
    return MeetingLink::find(text);
}

QString CalendarStore::occurrenceID(const CalendarBackend::Details &event, const QDateTime &start)
{
    // Occurrences of a recurring event share its identifier, so the start is added to tell them
    // apart: "abc" starting at 1700000000500 ms becomes "abc#1700000000". A single event keeps
    // "abc", so its id survives a change of time; one without an identifier uses its start as the
    // base.
    const qint64 ms = start.toMSecsSinceEpoch();
    const QString base = event.identifier ? *event.identifier : Json::number(double(ms) / 1000.0, true);
    if (!event.hasRecurrenceRules)
        return base;
    // Whole seconds, the fraction cut toward zero.
    return base + u'#' + QString::number(ms / 1000);
}

QStringList CalendarStore::attendeeNames(const CalendarBackend::Details &event)
{
    QStringList names;
    if (!event.hasParticipants)
        return names;
    QSet<QString> seen;
    for (const CalendarBackend::Participant &participant : event.participants) {
        // Counts the names kept, so skipped participants do not use up places.
        if (names.size() == kMaxAttendees)
            break;
        if (participant.isCurrentUser)
            continue;
        QString name = TextKit::trimSpacesAndTabs(participant.name);
        // Without a name, the part of the address before the "@" serves: "sales_team.north"
        // becomes "sales team north". An address with no "@" leaves the name empty, and the length
        // check below drops it.
        if (name.isEmpty()) {
            QString address = participant.url;
            address.remove(QStringLiteral("mailto:"));
            const qsizetype at = address.indexOf(u'@');
            if (at >= 0) {
                name = address.left(at);
                name.replace(u'.', u' ');
                name.replace(u'_', u' ');
            }
        }
        name = TextKit::trimSpacesAndTabs(name);
        // Counted in visible characters, not UTF-16 units, so a letter with a combining accent
        // counts once. Lengths 2 and 60 are both accepted.
        const int length = TextKit::graphemeCount(name);
        if (length < 2 || length > 60)
            continue;
        // Names that differ only in case are one person here, and the first spelling is kept.
        const QString lower = name.toLower();
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        names.append(name);
    }
    return names;
}

void CalendarStore::fetch()
{
    const QDateTime now = m_clock.now();
    const QDate today = now.toLocalTime().date();
    // Whole local days: on 1 June the window runs from the start of 1 June to the start of 9 June.
    // startOfDay() also copes with days whose midnight is skipped by a clock change.
    const QDateTime windowStart = today.startOfDay();
    const QDateTime windowEnd = today.addDays(8).startOfDay();
    if (!windowStart.isValid() || !windowEnd.isValid())
        return;
    // One load at a time; a fetch asked for meanwhile runs once after it, with what is current then.
    if (m_loading) {
        m_fetchAgain = true;
        return;
    }
    // Only finishLoad() clears this, so a backend must answer each load, even with an empty list;
    // until it does, further fetches are merely noted in m_fetchAgain.
    m_loading = true;
    const QPointer<CalendarStore> self(this);
    // A backend that answers within the call loads at once, and its answer is taken at once too.
    const auto answering = std::make_shared<bool>(true);
    m_backend->loadInBackground(windowStart,
        windowEnd,
        [self, answering](const QList<CalendarBackend::Calendar> &loaded) {
            if (!self)
                return;
            // Copied when the data arrives, not when the fetch began, so a choice made while the
            // backend was reading is already included.
            const Selection selection{self->m_selectedCalendarIDs,
                self->m_hidesAllCalendars,
                self->m_selectionGeneration};
            const QDateTime at = self->m_clock.now();
            // Still true while loadInBackground() is on the stack, as with the default
            // implementation, which answers at once. The flag is shared because a later answer
            // comes after fetch() has returned.
            if (*answering) {
                self->finishLoad(loaded, selection, build(loaded, selection, at));
                return;
            }
            // Thousands of events are worked out on a worker from the selection as it is now; the
            // main thread only takes the result.
            QThreadPool::globalInstance()->start([self, loaded, selection, at] {
                Built built = build(loaded, selection, at);
                // Posted to the application object, not to the store, which may be destroyed on
                // the main thread at this very moment. The guarded pointer is examined only once
                // the call runs there.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, loaded, selection, built = std::move(built)]() mutable {
                        if (self)
                            self->finishLoad(loaded, selection, std::move(built));
                    },
                    Qt::QueuedConnection);
            });
        });
    *answering = false;
}

void CalendarStore::finishLoad(const QList<CalendarBackend::Calendar> &loaded, const Selection &selection, Built built)
{
    // Cleared first, or the fetch() at the end of this method would only note itself again.
    m_loading = false;
    // What the last load held goes on a worker too.
    QList<CalendarBackend::Calendar> previous = std::exchange(m_loaded, loaded);
    // The empty task owns the old list, so its many events are freed on the pool thread when the
    // task is destroyed, unless another copy still shares them.
    QThreadPool::globalInstance()->start([previous = std::move(previous)] {});
    // A choice made meanwhile is worked out again over this load.
    if (selection.generation == m_selectionGeneration)
        commit(std::move(built));
    else
        apply(m_loaded);
    if (m_fetchAgain) {
        m_fetchAgain = false;
        fetch();
    } else {
        Q_EMIT loadFinished();
    }
}

void CalendarStore::apply(const QList<CalendarBackend::Calendar> &loaded)
{
    // Callers here pass m_loaded itself, which needs no assignment. Unlike a background load, the
    // build below runs on the calling thread, so the new choice is visible when this returns.
    if (&loaded != &m_loaded)
        m_loaded = loaded;
    commit(build(loaded, Selection{m_selectedCalendarIDs, m_hidesAllCalendars, m_selectionGeneration}, m_clock.now()));
}

CalendarStore::Built CalendarStore::build(
    const QList<CalendarBackend::Calendar> &loaded, const Selection &selection, const QDateTime &now)
{
    Built built;
    QList<CalInfo> storeOrder;
    storeOrder.reserve(loaded.size());
    for (const CalendarBackend::Calendar &calendar : loaded)
        storeOrder.append(calendar.info);
    built.calendars = storeOrder;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps calendars with equal titles in the backend's order.
    std::stable_sort(built.calendars.begin(), built.calendars.end(), [&collator](const CalInfo &a, const CalInfo &b) {
        return collator.compare(a.title, b.title) < 0;
    });
    for (const CalendarBackend::Calendar &calendar : loaded)
        if (calendar.cut)
            built.cut.insert(calendar.info.id);

    QSet<QString> chosen;
    for (const CalInfo &info : storeOrder)
        if (selection.ids.contains(info.id))
            chosen.insert(info.id);
    // Stale means that calendars exist but none of the chosen ones do. With A and B present, the
    // choice {X} is stale and both are searched, while {A, X} is not and only A is. An empty load
    // is not stale, so a source that briefly lists nothing raises no warning.
    built.stale = !selection.hidesAll && !selection.ids.isEmpty() && !storeOrder.isEmpty() && chosen.isEmpty();
    // The calendar list is still returned, so the user can pick from it while events are hidden.
    if (selection.hidesAll)
        return built;

    QSet<QString> searched;
    if (selection.ids.isEmpty() || built.stale) {
        for (const CalInfo &info : storeOrder)
            searched.insert(info.id);
    } else {
        searched = chosen;
    }

    // What every occurrence of one event shares is worked out once.
    struct Shared {
        std::optional<MeetingLink> link;
        QStringList attendees;
        std::optional<QString> location;
    };
    // Keyed by address, which works because loaded holds the shared details alive throughout the
    // build.
    QHash<const CalendarBackend::Details *, Shared> perEvent;
    // Invitations of one series or one tool repeat their texts: each text is searched once.
    QHash<QString, std::optional<MeetingLink>> linkOf;

    QList<CalEvent> &events = built.events;
    for (const CalendarBackend::Calendar &calendar : loaded) {
        if (!searched.contains(calendar.info.id))
            continue;
        events.reserve(events.size() + calendar.occurrences.size());
        for (const CalendarBackend::Occurrence &occurrence : calendar.occurrences) {
            if (occurrence.isAllDay || !occurrence.details)
                continue;
            // The window opens at the start of today, so events already over are dropped here; one
            // that ends exactly at now stays.
            if (!occurrence.start.isValid() || !occurrence.end.isValid() || occurrence.end < now)
                continue;
            const CalendarBackend::Details &details = *occurrence.details;
            auto it = perEvent.find(&details);
            if (it == perEvent.end()) {
                Shared shared;
                QStringList parts;
                for (const std::optional<QString> &part : {details.notes, details.location, details.url})
                    if (part)
                        parts.append(*part);
                const QString text = parts.join(u' ');
                // A text without a link is remembered as well, as an empty optional, so it is not
                // searched again.
                auto link = linkOf.constFind(text);
                if (link == linkOf.cend())
                    link = linkOf.insert(text, meetingLink(text));
                shared.link = *link;
                shared.attendees = attendeeNames(details);
                if (details.location) {
                    const QString trimmed = TextKit::trimWhitespaceAndNewlines(*details.location);
                    if (!trimmed.isEmpty())
                        shared.location = trimmed;
                }
                it = perEvent.insert(&details, shared);
            }
            CalEvent event;
            event.id = occurrenceID(details, occurrence.start);
            event.title = details.title ? *details.title : tr("(senza titolo)");
            event.start = occurrence.start;
            event.end = occurrence.end;
            if (it->link) {
                event.meetingURL = it->link->url;
                event.service = it->link->service;
            }
            event.attendees = it->attendees;
            event.location = it->location;
            events.append(std::move(event));
        }
    }
    // Sorted by instants worked out once each, not by comparing dates in their zones.
    QList<std::pair<qint64, qsizetype>> order;
    order.reserve(events.size());
    for (qsizetype i = 0; i < events.size(); ++i)
        order.append({events.at(i).start.toMSecsSinceEpoch(), i});
    // Events that start together keep the order in which they were collected, the backend's
    // calendar order.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<CalEvent> sorted;
    sorted.reserve(events.size());
    // Each index occurs once in order, so no event is moved from twice; the emptied list is
    // replaced right after.
    for (const auto &[start, index] : std::as_const(order))
        sorted.append(std::move(events[index]));
    events = std::move(sorted);
    return built;
}

void CalendarStore::commit(Built built)
{
    // Each part is compared before it is replaced, so a reload that brings nothing new sends no
    // signal.
    if (built.calendars != m_calendars) {
        m_calendars = std::move(built.calendars);
        Q_EMIT calendarsChanged();
    }
    m_cutCalendarIDs = std::move(built.cut);
    if (built.stale != m_selectionIsStale) {
        m_selectionIsStale = built.stale;
        Q_EMIT selectionIsStaleChanged();
    }
    if (built.stale)
        warnStaleSelection();
    else
        m_didWarnStaleSelection = false;

    if (m_hidesAllCalendars) {
        if (!m_events.isEmpty()) {
            m_events.clear();
            Q_EMIT eventsChanged();
        }
        return;
    }
    if (built.events != m_events) {
        // The new list is in place before the signal, so slots that read events() see it. The old
        // one is handed to a worker to be freed.
        QList<CalEvent> previous = std::exchange(m_events, std::move(built.events));
        Q_EMIT eventsChanged();
        QThreadPool::globalInstance()->start([previous = std::move(previous)] {});
    }
}
