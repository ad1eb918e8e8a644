#include "platform/calendar/IcalReader.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTimeZone>
#include <QVarLengthArray>

#include <libical/ical.h>

#include <cstddef>
#include <ctime>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace IcalReader {

namespace {

using Details = CalendarBackend::Details;
using Occurrence = CalendarBackend::Occurrence;

// Guards a rule that would otherwise iterate for ever (a rule libical cannot end).
constexpr int kMaxIterations = 50000;

struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

void quietLibical()
{
    static const bool once = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)once;
}

std::optional<QString> text(const char *value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// The system's own zone for a TZID text (IANA names, libical's prefixed names, Windows names);
// none when the system lacks it.
std::optional<QTimeZone> systemZoneNamed(const QByteArray &tzid)
{
    // Calendars load on a worker thread of each source list: the memo is shared.
    static QMutex mutex;
    static QHash<QByteArray, std::optional<QTimeZone>> known;
    const QMutexLocker lock(&mutex);
    auto it = known.constFind(tzid);
    if (it != known.cend())
        return *it;
    std::optional<QTimeZone> found;
    QList<QByteArray> candidates{tzid};
    if (tzid.startsWith('/')) {
        const QList<QByteArray> parts = tzid.split('/');
        for (qsizetype n = 3; n >= 1; --n)
            if (parts.size() > n)
                candidates.append(parts.mid(parts.size() - n).join('/'));
    }
    candidates.append(QTimeZone::windowsIdToDefaultIanaId(tzid));
    // A zone is opened by its name (one file of the zone folder): asking whether a name is
    // available lists the whole folder, for every new name a file brings.
    for (const QByteArray &candidate : std::as_const(candidates)) {
        if (!isZoneName(candidate))
            continue;
        if (QTimeZone zone(candidate); zone.isValid()) {
            found = zone;
            break;
        }
    }
    if (known.size() > 1000) // names come from outside: the memo stays small
        known.clear();
    known.insert(tzid, found);
    return found;
}

// A TZID as its calendar resolves it: libical's zone for walking rules (the calendar's own
// VTIMEZONE, else the system's zone file of that name) and the system's zone for converting
// times without expanding each file's VTIMEZONE.
struct Zone {
    icaltimezone *ical = nullptr;
    std::optional<QTimeZone> system;
    // Days on which the system zone keeps one offset all day, with that offset: their times
    // convert without asking the zone again. Days with a change of offset are not kept.
    mutable QHash<qint64, int> steadyDays;
};

// The zones of one calendar, each TZID resolved once. A TZID the calendar does not define must
// be a zone name, since libical opens it as a file under the zone folder; one refused, or whose
// VTIMEZONE was taken out, reads as the system's zone of that name when there is one, else as
// UTC.
class Zones
{
public:
    Zones(icalcomponent *calendar, QSet<QByteArray> defined, QSet<QByteArray> dropped)
        : m_calendar(calendar)
        , m_defined(std::move(defined))
        , m_dropped(std::move(dropped))
    {
    }

    // The zone of a property's TZID parameter; none without one.
    const Zone *of(icalproperty *prop)
    {
        icalparameter *param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
        const char *raw = param ? icalparameter_get_tzid(param) : nullptr;
        if (!raw)
            return nullptr;
        const QByteArray tzid(raw);
        if (const auto it = m_known.find(tzid); it != m_known.end())
            return &it->second;
        Zone zone;
        QByteArray name = tzid;
        if (!m_defined.contains(tzid) && !(isZoneName(tzid) && !m_dropped.contains(tzid))) {
            name = "UTC";
            if (const std::optional<QTimeZone> instead = systemZoneNamed(tzid); instead && isZoneName(instead->id()))
                name = instead->id();
            // Nothing later reads the refused name, libical least of all.
            icalparameter_set_tzid(param, name.constData());
        }
        zone.ical = m_defined.contains(name) ? icalcomponent_get_timezone(m_calendar, name.constData()) : nullptr;
        if (!zone.ical)
            zone.ical = icaltimezone_get_builtin_timezone(name.constData());
        zone.system = systemZoneNamed(name);
        return &m_known.emplace(tzid, std::move(zone)).first->second;
    }

private:
    icalcomponent *m_calendar;
    QSet<QByteArray> m_defined;
    QSet<QByteArray> m_dropped;
    std::map<QByteArray, Zone> m_known; // its nodes stay put: callers keep pointers to them
};

// A time as written, in its zone (UTC when it says so, floating without one).
QDateTime toDateTime(const icaltimetype &t, const Zone *zone)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return {};
    if (t.is_date)
        return date.startOfDay();
    const QTime time(t.hour, t.minute, t.second);
    if (icaltime_is_utc(t))
        return QDateTime(date, time, QTimeZone::utc());
    if (zone && zone->system) {
        const qint64 day = date.toJulianDay();
        auto steady = zone->steadyDays.constFind(day);
        if (steady == zone->steadyDays.cend()) {
            const int opening = QDateTime(date, QTime(0, 0), *zone->system).offsetFromUtc();
            const int closing = QDateTime(date.addDays(1), QTime(0, 0), *zone->system).offsetFromUtc();
            if (opening != closing || zone->steadyDays.size() > 4096)
                return QDateTime(date, time, *zone->system);
            steady = zone->steadyDays.insert(day, opening);
        }
        return QDateTime(date, time, Qt::OffsetFromUTC, *steady);
    }
    if (zone && zone->ical) {
        const time_t secs = icaltime_as_timet_with_zone(t, zone->ical);
        return QDateTime::fromSecsSinceEpoch(qint64(secs), QTimeZone::utc());
    }
    // Floating: the same wall-clock time wherever the user is.
    return QDateTime(date, time);
}

// The value of a date or date-time property, in the zone its TZID names; `zone` receives it.
icaltimetype timeOf(icalproperty *prop, icaltimetype value, Zones &zones, const Zone **zone)
{
    *zone = zones.of(prop);
    if (*zone && (*zone)->ical && !value.is_date && !icaltime_is_utc(value))
        value.zone = (*zone)->ical;
    return value;
}

// The instant `at` written in the zone (or the local wall clock) of `like`.
icaltimetype toIcal(const QDateTime &at, const icaltimetype &like, const Zone *zone)
{
    QDateTime there;
    if (like.zone && icaltime_is_utc(like))
        there = at.toUTC();
    else if (like.zone && zone && zone->system)
        there = at.toTimeZone(*zone->system);
    else if (like.zone)
        return icaltime_from_timet_with_zone(time_t(at.toSecsSinceEpoch()), 0, like.zone);
    else
        there = at.toLocalTime();
    icaltimetype t = icaltime_null_time();
    t.year = there.date().year();
    t.month = there.date().month();
    t.day = there.date().day();
    t.hour = there.time().hour();
    t.minute = there.time().minute();
    t.second = there.time().second();
    t.zone = like.zone;
    return t;
}

// A rule with no BY parts: every period holds exactly one occurrence.
bool isOnePerPeriod(const icalrecurrencetype &rule)
{
    for (const short *list : {rule.by_second,
             rule.by_minute,
             rule.by_hour,
             rule.by_day,
             rule.by_month_day,
             rule.by_year_day,
             rule.by_week_no,
             rule.by_month,
             rule.by_set_pos})
        if (list[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return false;
    return true;
}

// The processor time of this thread: a busy machine does not make a calendar cut.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Whether a rule narrows the days it falls on (for a sub-daily rule these only filter).
bool hasDayParts(const icalrecurrencetype &rule)
{
    for (const short *list :
        {rule.by_month, rule.by_month_day, rule.by_year_day, rule.by_day, rule.by_week_no, rule.by_set_pos})
        if (list[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return true;
    return false;
}

template <std::size_t N> bool listHolds(const short (&list)[N], int value, int negative)
{
    if (list[0] == ICAL_RECURRENCE_ARRAY_MAX)
        return true;
    for (std::size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (list[i] == value || list[i] == negative)
            return true;
    return false;
}

// Whether a sub-daily rule's day filters let `day` through. Week numbers and set positions,
// which belong to yearly and monthly rules, let no day through.
bool dayMatches(const icalrecurrencetype &rule, const QDate &day)
{
    if (rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX)
        return false;
    if (!listHolds(rule.by_month, day.month(), day.month()))
        return false;
    if (!listHolds(rule.by_month_day, day.day(), day.day() - day.daysInMonth() - 1))
        return false;
    if (!listHolds(rule.by_year_day, day.dayOfYear(), day.dayOfYear() - day.daysInYear() - 1))
        return false;
    if (rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
        // libical counts weekdays from Sunday = 1; Qt from Monday = 1.
        const int weekday = day.dayOfWeek() % 7 + 1;
        bool found = false;
        for (std::size_t i = 0; i < std::size(rule.by_day) && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            found = found || int(icalrecurrencetype_day_day_of_week(rule.by_day[i])) == weekday;
        if (!found)
            return false;
    }
    return true;
}

// Sub-daily rules step the wall-clock fields as written (libical ignores the zone while it
// walks), so whole periods are counted in those fields too.
icaltimetype rebaseSubDaily(
    const icalrecurrencetype &rule, icaltimetype start, const icaltimetype &target, int *periods)
{
    const QDateTime from(QDate(start.year, start.month, start.day),
        QTime(start.hour, start.minute, start.second),
        QTimeZone::utc());
    const QDateTime to(QDate(target.year, target.month, target.day),
        QTime(target.hour, target.minute, target.second),
        QTimeZone::utc());
    if (!from.isValid() || !to.isValid() || to <= from)
        return start;
    qint64 unit = 1;
    if (rule.freq == ICAL_MINUTELY_RECURRENCE)
        unit = 60;
    else if (rule.freq == ICAL_HOURLY_RECURRENCE)
        unit = 3600;
    const qint64 step = unit * (rule.interval > 0 ? rule.interval : 1);
    const qint64 count = from.secsTo(to) / step;
    if (count <= 0 || count > std::numeric_limits<int>::max())
        return start;
    const QDateTime moved = from.addSecs(count * step);
    *periods = int(count);
    start.year = moved.date().year();
    start.month = moved.date().month();
    start.day = moved.date().day();
    start.hour = moved.time().hour();
    start.minute = moved.time().minute();
    start.second = moved.time().second();
    return start;
}

// A start for walking the rule close to `target`: DTSTART moved forward by whole periods of the
// rule, so the walk gives the same occurrences without stepping through years of them. The moved
// start itself lies before the window, so it is never reported. Rules whose occurrences depend on
// DTSTART in other ways (a month day past 28, 29 February) keep their start.
icaltimetype rebase(const icalrecurrencetype &rule, icaltimetype start, const icaltimetype &target, int *periods)
{
    if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
        || rule.freq == ICAL_HOURLY_RECURRENCE)
        return rebaseSubDaily(rule, start, target, periods);
    const QDate from(start.year, start.month, start.day);
    const QDate to(target.year, target.month, target.day);
    if (!from.isValid() || !to.isValid() || to <= from)
        return start;
    const int interval = rule.interval > 0 ? rule.interval : 1;
    QDate moved = from;
    qint64 count = 0;
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        count = from.daysTo(to) / interval;
        moved = from.addDays(count * interval);
        break;
    case ICAL_WEEKLY_RECURRENCE:
        count = from.daysTo(to) / (7 * interval);
        moved = from.addDays(count * 7 * interval);
        break;
    case ICAL_MONTHLY_RECURRENCE: {
        if (from.day() > 28)
            return start;
        int months = (to.year() - from.year()) * 12 + to.month() - from.month();
        if (to.day() < from.day())
            --months;
        count = months / interval;
        moved = from.addMonths(int(count) * interval);
        break;
    }
    case ICAL_YEARLY_RECURRENCE: {
        if (from.month() == 2 && from.day() == 29)
            return start;
        int years = to.year() - from.year();
        if (QDate(to.year(), from.month(), from.day()) > to)
            --years;
        count = years / interval;
        moved = from.addYears(int(count) * interval);
        break;
    }
    default:
        return start;
    }
    if (!moved.isValid() || moved <= from)
        return start;
    *periods = int(count);
    start.year = moved.year();
    start.month = moved.month();
    start.day = moved.day();
    return start;
}

bool overlaps(const QDateTime &start, const QDateTime &end, const QDateTime &from, const QDateTime &to)
{
    if (start >= to)
        return false;
    return end > from || (start == end && start >= from);
}

// What one event holds, gathered in one pass over its properties.
struct EventProps {
    icalcomponent *event = nullptr;
    icalproperty *dtstart = nullptr;
    icalproperty *dtend = nullptr;
    icalproperty *duration = nullptr;
    icalproperty *recurrenceId = nullptr;
    icalproperty *uid = nullptr;
    icalproperty *summary = nullptr;
    icalproperty *description = nullptr;
    icalproperty *location = nullptr;
    icalproperty *url = nullptr;
    QVarLengthArray<icalproperty *, 1> rrules;
    QVarLengthArray<icalproperty *, 1> rdates;
    QVarLengthArray<icalproperty *, 1> exdates;
    QVarLengthArray<icalproperty *, 4> attendees;

    explicit EventProps(icalcomponent *component)
        : event(component)
    {
        // The first of a repeated property counts, as libical's getters take it.
        const auto first = [](icalproperty *&slot, icalproperty *p) {
            if (!slot)
                slot = p;
        };
        for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
            switch (icalproperty_isa(p)) {
            case ICAL_DTSTART_PROPERTY:
                first(dtstart, p);
                break;
            case ICAL_DTEND_PROPERTY:
                first(dtend, p);
                break;
            case ICAL_DURATION_PROPERTY:
                first(duration, p);
                break;
            case ICAL_RECURRENCEID_PROPERTY:
                first(recurrenceId, p);
                break;
            case ICAL_UID_PROPERTY:
                first(uid, p);
                break;
            case ICAL_SUMMARY_PROPERTY:
                first(summary, p);
                break;
            case ICAL_DESCRIPTION_PROPERTY:
                first(description, p);
                break;
            case ICAL_LOCATION_PROPERTY:
                first(location, p);
                break;
            case ICAL_URL_PROPERTY:
                first(url, p);
                break;
            case ICAL_RRULE_PROPERTY:
                rrules.append(p);
                break;
            case ICAL_RDATE_PROPERTY:
                rdates.append(p);
                break;
            case ICAL_EXDATE_PROPERTY:
                exdates.append(p);
                break;
            case ICAL_ATTENDEE_PROPERTY:
                attendees.append(p);
                break;
            default:
                break;
            }
        }
    }

    [[nodiscard]] bool recurring() const { return !rrules.isEmpty() || !rdates.isEmpty(); }
    [[nodiscard]] QString uidText() const
    {
        return uid ? text(icalproperty_get_uid(uid)).value_or(QString()) : QString();
    }
};

std::shared_ptr<Details> detailsOf(const EventProps &props, const QSet<QString> &userAddresses, bool recurring)
{
    auto details = std::make_shared<Details>();
    if (props.uid)
        details->identifier = text(icalproperty_get_uid(props.uid));
    if (details->identifier && details->identifier->isEmpty())
        details->identifier.reset();
    if (props.summary)
        details->title = text(icalproperty_get_summary(props.summary)).value_or(QString());
    if (props.description)
        details->notes = text(icalproperty_get_description(props.description));
    if (props.location)
        details->location = text(icalproperty_get_location(props.location));
    if (props.url)
        details->url = text(icalproperty_get_url(props.url));
    details->hasRecurrenceRules = recurring;
    details->participants.reserve(props.attendees.size());
    for (icalproperty *p : props.attendees) {
        CalendarBackend::Participant participant;
        participant.url = text(icalproperty_get_attendee(p)).value_or(QString());
        if (icalparameter *cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
            participant.name = text(icalparameter_get_cn(cn)).value_or(QString());
        if (!userAddresses.isEmpty()) {
            QString address = participant.url.toLower();
            if (address.startsWith(QStringLiteral("mailto:")))
                address = address.mid(7);
            participant.isCurrentUser = userAddresses.contains(address);
        }
        details->participants.append(std::move(participant));
    }
    details->hasParticipants = !details->participants.isEmpty();
    return details;
}

struct Timing {
    icaltimetype start;
    const Zone *zone = nullptr; // DTSTART's
    QDateTime startAt;
    QDateTime endAt;
    bool isAllDay = false;
};

Timing timingOf(const EventProps &props, Zones &zones)
{
    Timing timing;
    timing.start = props.dtstart ? timeOf(props.dtstart, icalproperty_get_dtstart(props.dtstart), zones, &timing.zone)
                                 : icaltime_null_time();
    timing.isAllDay = timing.start.is_date;
    timing.startAt = toDateTime(timing.start, timing.zone);
    icaltimetype end = icaltime_null_time();
    const Zone *endZone = timing.zone;
    qint64 exactSeconds = 0;
    if (props.dtend) {
        end = timeOf(props.dtend, icalproperty_get_dtend(props.dtend), zones, &endZone);
    } else if (props.duration && !icaltime_is_null_time(timing.start)) {
        // Days and weeks are nominal (on the calendar), hours and less exact: half an hour from
        // 01:30 on the night the clocks go back is still half an hour.
        icaldurationtype nominal = icalproperty_get_duration(props.duration);
        const int sign = nominal.is_neg ? -1 : 1;
        exactSeconds = sign * (qint64(nominal.hours) * 3600 + qint64(nominal.minutes) * 60 + nominal.seconds);
        nominal.hours = nominal.minutes = nominal.seconds = 0;
        end = icaltime_add(timing.start, nominal);
    }
    if (!icaltime_is_null_time(end))
        timing.endAt = toDateTime(end, endZone).addSecs(exactSeconds);
    else if (timing.startAt.isValid())
        timing.endAt = timing.isAllDay ? timing.startAt.addDays(1) : timing.startAt;
    // An end before the start is read as calendar programs show it: no length, at the start.
    if (timing.startAt.isValid() && timing.endAt.isValid() && timing.endAt < timing.startAt)
        timing.endAt = timing.startAt;
    return timing;
}

struct Reader {
    icalcomponent *root = nullptr;
    Zones *zones = nullptr;
    QDateTime from;
    QDateTime to;
    const QSet<QString> *userAddresses = nullptr;
    QList<Occurrence> *out = nullptr;
    QDate firstDate; // the window's dates widened by two days
    QDate lastDate;
    Budget left;
    bool cut = false;
    qsizetype stepsUsed = 0;
    std::chrono::nanoseconds walkTime{0}; // processor time spent walking rules

    // Keeps one occurrence while the budget lasts; false once it has run out.
    bool keep(Occurrence occurrence)
    {
        if (left.occurrences <= 0) {
            cut = true;
            return false;
        }
        --left.occurrences;
        out->append(std::move(occurrence));
        return true;
    }

    void emitOne(
        const std::shared_ptr<const Details> &details, const QDateTime &start, const QDateTime &end, bool allDay)
    {
        if (overlaps(start, end, from, to))
            keep(Occurrence{details, start, end, allDay});
    }

    // The instants a list of RDATE or EXDATE properties names; dates as days.
    void collectDates(const QVarLengthArray<icalproperty *, 1> &props,
        icalproperty_kind kind,
        QList<QDateTime> &instants,
        QSet<QDate> &days) const
    {
        for (icalproperty *p : props) {
            icaltimetype t;
            if (kind == ICAL_EXDATE_PROPERTY) {
                t = icalproperty_get_exdate(p);
            } else {
                const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
                t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            }
            const Zone *zone = nullptr;
            t = timeOf(p, t, *zones, &zone);
            if (t.is_date)
                days.insert(QDate(t.year, t.month, t.day));
            else if (const QDateTime at = toDateTime(t, zone); at.isValid())
                instants.append(at);
        }
    }

    void expand(const EventProps &master, const QHash<qint64, icalcomponent *> &overrides)
    {
        const Timing timing = timingOf(master, *zones);
        if (timing.isAllDay || !timing.startAt.isValid()) {
            // All-day series are left out; only one occurrence is reported, and dropped upstream.
            if (timing.isAllDay)
                emitOne(detailsOf(master, *userAddresses, true), timing.startAt, timing.endAt, true);
            return;
        }
        const qint64 length = timing.startAt.secsTo(timing.endAt);
        std::shared_ptr<const Details> details; // made for the first occurrence in the window

        QList<QDateTime> excluded;
        QSet<QDate> excludedDays;
        collectDates(master.exdates, ICAL_EXDATE_PROPERTY, excluded, excludedDays);
        QSet<qint64> excludedSecs;
        for (const QDateTime &at : std::as_const(excluded))
            excludedSecs.insert(at.toSecsSinceEpoch());

        QSet<qint64> seen;
        auto consider = [&](const QDateTime &start) {
            if (cut)
                return;
            const qint64 secs = start.toSecsSinceEpoch();
            if (seen.contains(secs))
                return;
            seen.insert(secs);
            if (excludedSecs.contains(secs) || overrides.contains(secs))
                return;
            if (!excludedDays.isEmpty() && excludedDays.contains(start.toLocalTime().date()))
                return;
            const QDateTime end = start.addSecs(length);
            if (!overlaps(start, end, from, to))
                return;
            if (!details)
                details = detailsOf(master, *userAddresses, true);
            emitOne(details, start, end, false);
        };

        consider(timing.startAt); // DTSTART is always the first occurrence
        for (icalproperty *p : master.rrules) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (cut)
                break;
            // Walks from `walkStart`, while the occurrences stay before the window's end and,
            // when given, on the day `only` (wall clock as written).
            auto walk = [&](const icalrecurrencetype &walkedRule, const icaltimetype &walkStart, const QDate &only) {
                icalrecur_iterator *it = icalrecur_iterator_new(walkedRule, walkStart);
                if (!it)
                    return;
                const auto began = threadTime();
                const auto deadline
                    = began + (left.time - std::chrono::duration_cast<std::chrono::milliseconds>(walkTime));
                for (int i = 0; i < kMaxIterations && !cut; ++i) {
                    if (left.steps <= 0 || threadTime() > deadline) {
                        cut = true;
                        break;
                    }
                    --left.steps;
                    ++stepsUsed;
                    icaltimetype next = icalrecur_iterator_next(it);
                    if (icaltime_is_null_time(next))
                        break;
                    if (only.isValid() && QDate(next.year, next.month, next.day) != only)
                        break;
                    next.zone = timing.start.zone;
                    next.is_date = 0;
                    const QDateTime start = toDateTime(next, timing.zone);
                    if (!start.isValid() || start >= to)
                        break;
                    consider(start);
                }
                icalrecur_iterator_free(it);
                walkTime += threadTime() - began;
            };
            const bool subDaily = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
                || rule.freq == ICAL_HOURLY_RECURRENCE;
            if (subDaily && hasDayParts(rule)) {
                // libical looks for the next matching second one second at a time, up to the
                // year 2582: a day filter that matches rarely (or never) would hold one step
                // for hours. The days of the window are matched here, and each matching day
                // walked on its own with the day filters taken off.
                if (rule.count > 0)
                    continue; // counted from DTSTART: only DTSTART itself is kept
                icalrecurrencetype daily = rule;
                for (short *list : {daily.by_month, daily.by_month_day, daily.by_year_day, daily.by_day})
                    list[0] = ICAL_RECURRENCE_ARRAY_MAX;
                const QDate first(timing.start.year, timing.start.month, timing.start.day);
                for (QDate day = from.toUTC().date().addDays(-1); day <= to.toUTC().date().addDays(1) && !cut;
                     day = day.addDays(1)) {
                    if (day < first || !dayMatches(rule, day))
                        continue;
                    icaltimetype dayStart = timing.start;
                    dayStart.year = day.year();
                    dayStart.month = day.month();
                    dayStart.day = day.day();
                    dayStart.hour = 0;
                    dayStart.minute = 0;
                    dayStart.second = 0;
                    int skipped = 0;
                    icaltimetype walkStart
                        = day == first ? timing.start : rebase(rule, timing.start, dayStart, &skipped);
                    walk(daily, walkStart, day);
                }
                continue;
            }
            // The walk starts near the window (see rebase()); a counted series only when each
            // period holds exactly one occurrence, so the periods skipped come off its COUNT.
            icalrecurrencetype walked = rule;
            icaltimetype walkFrom = timing.start;
            if (rule.count == 0 || isOnePerPeriod(rule)) {
                int skipped = 0;
                // A day's margin for the zone's offset; sub-daily rules walk in the zone itself
                // and need only its changes of offset.
                const qint64 margin = subDaily ? 3 * 3600 : 86400;
                walkFrom = rebase(rule,
                    timing.start,
                    toIcal(from.addSecs(-length - margin), timing.start, timing.zone),
                    &skipped);
                if (rule.count > 0) {
                    walked.count = rule.count - skipped;
                    if (walked.count <= 0)
                        continue;
                }
            }
            walk(walked, walkFrom, QDate());
        }
        QList<QDateTime> extra;
        QSet<QDate> extraDays;
        collectDates(master.rdates, ICAL_RDATE_PROPERTY, extra, extraDays);
        for (const QDateTime &start : std::as_const(extra))
            consider(start);
    }

    void readOverride(const EventProps &props)
    {
        const Timing timing = timingOf(props, *zones);
        if (!timing.startAt.isValid())
            return;
        emitOne(detailsOf(props, *userAddresses, true), timing.startAt, timing.endAt, timing.isAllDay);
    }

    void readCalendar(icalcomponent *calendar)
    {
        // One pass over the events and their properties; the overrides found there, so each
        // series can leave out the occurrences they replace.
        std::vector<EventProps> events;
        QHash<QString, QHash<qint64, icalcomponent *>> overrides;
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            EventProps &props = events.emplace_back(c);
            if (!props.recurrenceId)
                continue;
            const Zone *zone = nullptr;
            const icaltimetype rid
                = timeOf(props.recurrenceId, icalproperty_get_recurrenceid(props.recurrenceId), *zones, &zone);
            const QDateTime at = toDateTime(rid, zone);
            if (at.isValid())
                overrides[props.uidText()].insert(at.toSecsSinceEpoch(), c);
        }
        static const QHash<qint64, icalcomponent *> none;
        for (const EventProps &props : events) {
            if (cut)
                return;
            if (props.recurrenceId) {
                readOverride(props);
                continue;
            }
            if (props.recurring()) {
                const auto found = overrides.isEmpty() ? overrides.cend() : overrides.constFind(props.uidText());
                expand(props, found == overrides.cend() ? none : *found);
                continue;
            }
            // Wall-clock dates as written first, without looking zones up: no zone is more than a
            // day from UTC, so an event two days clear of the window is dropped before conversion.
            if (props.dtstart) {
                const icaltimetype rawStart = icalproperty_get_dtstart(props.dtstart);
                const QDate startDate(rawStart.year, rawStart.month, rawStart.day);
                if (startDate.isValid() && startDate > lastDate)
                    continue;
                icaltimetype rawEnd = rawStart;
                if (props.dtend)
                    rawEnd = icalproperty_get_dtend(props.dtend);
                else if (props.duration)
                    rawEnd = icaltime_add(rawStart, icalproperty_get_duration(props.duration));
                const QDate endDate(rawEnd.year, rawEnd.month, rawEnd.day);
                if (startDate.isValid() && endDate.isValid() && endDate < firstDate)
                    continue;
            }
            const Timing timing = timingOf(props, *zones);
            if (!timing.startAt.isValid()) {
                keep(Occurrence{detailsOf(props, *userAddresses, false), {}, {}, false});
                continue;
            }
            if (overlaps(timing.startAt, timing.endAt, from, to))
                keep(
                    Occurrence{detailsOf(props, *userAddresses, false), timing.startAt, timing.endAt, timing.isAllDay});
        }
    }
};

ComponentPtr parse(const QByteArray &text, int *longLines = nullptr)
{
    quietLibical();
    const QByteArray clean = cleaned(text, longLines);
    if (clean.isEmpty())
        return nullptr;
    return ComponentPtr(icalparser_parse_string(clean.constData()));
}

QList<icalcomponent *> calendarsIn(icalcomponent *root)
{
    QList<icalcomponent *> found;
    if (!root)
        return found;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        found.append(root);
        return found;
    }
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        found.append(c);
    return found;
}

// Whether libical can work out this zone's offsets at once: its parts change yearly or monthly.
// A part that repeats every hour, minute or second is expanded by libical from 1970 on, which
// never ends in practice.
bool isUsableZone(icalcomponent *zone)
{
    for (icalcomponent *part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        for (icalproperty *p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq != ICAL_YEARLY_RECURRENCE && rule.freq != ICAL_MONTHLY_RECURRENCE)
                return false;
            // Zone rules name a day; hours, minutes or seconds would multiply every period.
            for (const short *list : {rule.by_second, rule.by_minute, rule.by_hour})
                if (list[0] != ICAL_RECURRENCE_ARRAY_MAX)
                    return false;
        }
    }
    return true;
}

// A VTIMEZONE belongs directly under its calendar, yet libical looks a TZID up in every
// component from the property's own up to the calendar: a zone put anywhere else would be
// expanded unchecked. Such zones are gathered (without recursion: nesting comes from outside).
QList<icalcomponent *> strayZones(icalcomponent *calendar)
{
    QList<icalcomponent *> found;
    QList<icalcomponent *> open;
    for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        open.append(c);
    while (!open.isEmpty()) {
        icalcomponent *component = open.takeLast();
        for (icalcomponent *c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT ? found : open).append(c);
    }
    return found;
}

// Before libical is asked for any time: a VTIMEZONE it could not expand, or one put anywhere
// but under its calendar, is taken out. The calendar's zones, read from then on.
Zones settleZones(icalcomponent *calendar)
{
    QSet<QByteArray> defined;
    QSet<QByteArray> dropped;
    QList<icalcomponent *> unusable;
    for (icalcomponent *zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); zone;
         zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *id = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        const char *raw = id ? icalproperty_get_tzid(id) : nullptr;
        const QByteArray tzid(raw ? raw : "");
        if (isUsableZone(zone)) {
            defined.insert(tzid);
        } else {
            dropped.insert(tzid);
            unusable.append(zone);
        }
    }
    for (icalcomponent *zone : std::as_const(unusable)) {
        icalcomponent_remove_component(calendar, zone);
        icalcomponent_free(zone);
    }
    for (icalcomponent *zone : strayZones(calendar)) {
        icalproperty *id = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        const char *raw = id ? icalproperty_get_tzid(id) : nullptr;
        dropped.insert(QByteArray(raw ? raw : ""));
        icalcomponent_remove_component(icalcomponent_get_parent(zone), zone);
        icalcomponent_free(zone);
    }
    return Zones(calendar, std::move(defined), std::move(dropped));
}

} // namespace

std::optional<Result> read(const QByteArray &data,
    const QDateTime &from,
    const QDateTime &to,
    const QSet<QString> &userAddresses,
    const Budget &budget)
{
    int longLines = 0;
    const ComponentPtr root = parse(data, &longLines);
    const QList<icalcomponent *> calendars = calendarsIn(root.get());
    if (calendars.isEmpty())
        return std::nullopt;
    Result result;
    result.longLines = longLines;
    Budget left = budget;
    for (icalcomponent *calendar : calendars) {
        Zones zones = settleZones(calendar);
        if (!result.calendarName) {
            for (icalproperty *p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
                 p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
                const char *name = icalproperty_get_x_name(p);
                if (name && qstricmp(name, "X-WR-CALNAME") == 0) {
                    const QString value = QString::fromUtf8(icalproperty_get_x(p)).trimmed();
                    if (!value.isEmpty())
                        result.calendarName = value;
                    break;
                }
            }
        }
        if (result.cut)
            continue;
        Reader reader{calendar,
            &zones,
            from,
            to,
            &userAddresses,
            &result.occurrences,
            from.toUTC().date().addDays(-2),
            to.toUTC().date().addDays(2),
            left};
        reader.readCalendar(calendar);
        const auto spent = std::chrono::ceil<std::chrono::milliseconds>(reader.walkTime);
        reader.left.time = std::max(std::chrono::milliseconds(0), reader.left.time - spent);
        result.timeUsed += spent;
        left = reader.left;
        result.cut = reader.cut;
        result.stepsUsed += reader.stepsUsed;
    }
    return result;
}

QByteArray cleaned(const QByteArray &text, int *longLines)
{
    int dropped = 0;
    const bool hasNul = text.contains('\0');
    bool tooLong = false;
    if (text.size() > kMaxLineBytes) {
        // A content line runs on over its folded lines (those that begin with a space or a tab).
        qsizetype start = 0;
        while (start < text.size() && !tooLong) {
            qsizetype end = start;
            do {
                end = text.indexOf('\n', end);
                end = end < 0 ? text.size() : end + 1;
            } while (end < text.size() && (text.at(end) == ' ' || text.at(end) == '\t'));
            tooLong = end - start > kMaxLineBytes;
            start = end;
        }
    }
    if (!hasNul && !tooLong) {
        if (longLines)
            *longLines = 0;
        return text;
    }
    QByteArray out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        do {
            end = text.indexOf('\n', end);
            end = end < 0 ? text.size() : end + 1;
        } while (end < text.size() && (text.at(end) == ' ' || text.at(end) == '\t'));
        if (end - start > kMaxLineBytes) {
            ++dropped;
        } else {
            for (qsizetype i = start; i < end; ++i)
                if (text.at(i) != '\0')
                    out.append(text.at(i));
        }
        start = end;
    }
    if (longLines)
        *longLines = dropped;
    return out;
}

bool isZoneName(const QByteArray &tzid)
{
    if (tzid.isEmpty() || tzid.size() > 128 || tzid.contains("..") || tzid.startsWith('/'))
        return false;
    for (const char c : tzid) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '+' || c == '-' || c == '/';
        if (!allowed)
            return false;
    }
    return true;
}

bool isCalendar(const QByteArray &data)
{
    return !calendarsIn(parse(data).get()).isEmpty();
}

} // namespace IcalReader
