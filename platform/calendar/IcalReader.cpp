#include "platform/calendar/IcalReader.h"

#include <QHash>
#include <QTimeZone>

#include <libical/ical.h>

#include <memory>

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

// The zone a TZID parameter names: the calendar's own VTIMEZONE, else the system's zone data.
icaltimezone *zoneOf(icalproperty *prop, icalcomponent *root)
{
    icalparameter *param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    if (!param)
        return nullptr;
    const char *tzid = icalparameter_get_tzid(param);
    if (!tzid)
        return nullptr;
    if (root)
        if (icaltimezone *zone = icalcomponent_get_timezone(root, tzid))
            return zone;
    return icaltimezone_get_builtin_timezone(tzid);
}

icaltimetype withZone(icaltimetype t, icaltimezone *zone)
{
    if (zone && !t.is_date && !icaltime_is_utc(t))
        t.zone = zone;
    return t;
}

// The system's own zone for a TZID (IANA names, libical's prefixed names, Windows names), so
// times convert without expanding each file's VTIMEZONE; none when the system lacks it.
const QTimeZone *systemZone(const icaltimezone *zone)
{
    static QHash<QByteArray, std::optional<QTimeZone>> known;
    const char *raw = icaltimezone_get_tzid(const_cast<icaltimezone *>(zone));
    if (!raw)
        return nullptr;
    const QByteArray tzid(raw);
    auto it = known.find(tzid);
    if (it == known.end()) {
        std::optional<QTimeZone> found;
        QList<QByteArray> candidates{tzid};
        if (tzid.startsWith('/')) {
            const QList<QByteArray> parts = tzid.split('/');
            for (qsizetype n = 3; n >= 1; --n)
                if (parts.size() > n)
                    candidates.append(parts.mid(parts.size() - n).join('/'));
        }
        for (const QByteArray &candidate : std::as_const(candidates)) {
            if (QTimeZone::isTimeZoneIdAvailable(candidate)) {
                found = QTimeZone(candidate);
                break;
            }
        }
        if (!found) {
            const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(tzid);
            if (!iana.isEmpty() && QTimeZone::isTimeZoneIdAvailable(iana))
                found = QTimeZone(iana);
        }
        it = known.insert(tzid, found);
    }
    return it->has_value() ? &**it : nullptr;
}

QDateTime toDateTime(const icaltimetype &t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return date.startOfDay();
    const QTime time(t.hour, t.minute, t.second);
    if (t.zone) {
        if (icaltime_is_utc(t))
            return QDateTime(date, time, QTimeZone::utc());
        if (const QTimeZone *zone = systemZone(t.zone))
            return QDateTime(date, time, *zone);
        const time_t secs = icaltime_as_timet_with_zone(t, t.zone);
        return QDateTime::fromSecsSinceEpoch(qint64(secs), QTimeZone::utc());
    }
    // Floating: the same wall-clock time wherever the user is.
    return QDateTime(date, time);
}

// The instant `at` written in the zone (or the local wall clock) of `like`.
icaltimetype toIcal(const QDateTime &at, const icaltimetype &like)
{
    QDateTime there;
    if (like.zone && icaltime_is_utc(like))
        there = at.toUTC();
    else if (const QTimeZone *zone = like.zone ? systemZone(like.zone) : nullptr)
        there = at.toTimeZone(*zone);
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

// A start for walking the rule close to `target`: DTSTART moved forward by whole periods of the
// rule, so the walk gives the same occurrences without stepping through years of them. The moved
// start itself lies before the window, so it is never reported. Rules whose occurrences depend on
// DTSTART in other ways (sub-daily, a month day past 28, 29 February) keep their start.
icaltimetype rebase(const icalrecurrencetype &rule, icaltimetype start, const icaltimetype &target, int *periods)
{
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

std::shared_ptr<Details> detailsOf(icalcomponent *event, const QSet<QString> &userAddresses, bool recurring)
{
    auto details = std::make_shared<Details>();
    details->identifier = text(icalcomponent_get_uid(event));
    if (details->identifier && details->identifier->isEmpty())
        details->identifier.reset();
    if (icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY))
        details->title = text(icalcomponent_get_summary(event)).value_or(QString());
    if (icalcomponent_get_first_property(event, ICAL_DESCRIPTION_PROPERTY))
        details->notes = text(icalcomponent_get_description(event));
    if (icalcomponent_get_first_property(event, ICAL_LOCATION_PROPERTY))
        details->location = text(icalcomponent_get_location(event));
    if (icalproperty *url = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY))
        details->url = text(icalproperty_get_url(url));
    details->hasRecurrenceRules = recurring;
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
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
    QDateTime startAt;
    QDateTime endAt;
    bool isAllDay = false;
};

Timing timingOf(icalcomponent *event)
{
    Timing timing;
    timing.start = icalcomponent_get_dtstart(event);
    timing.isAllDay = timing.start.is_date;
    timing.startAt = toDateTime(timing.start);
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (!icaltime_is_null_time(end))
        timing.endAt = toDateTime(end);
    else if (timing.startAt.isValid())
        timing.endAt = timing.isAllDay ? timing.startAt.addDays(1) : timing.startAt;
    return timing;
}

struct Reader {
    icalcomponent *root = nullptr;
    QDateTime from;
    QDateTime to;
    const QSet<QString> *userAddresses = nullptr;
    QList<Occurrence> *out = nullptr;
    QDate firstDate; // the window's dates widened by two days
    QDate lastDate;

    void emitOne(
        const std::shared_ptr<const Details> &details, const QDateTime &start, const QDateTime &end, bool allDay)
    {
        if (overlaps(start, end, from, to))
            out->append(Occurrence{details, start, end, allDay});
    }

    // The instants a list of RDATE or EXDATE properties names, in UTC seconds; dates as days.
    void collectDates(icalcomponent *event, icalproperty_kind kind, QList<QDateTime> &instants, QSet<QDate> &days) const
    {
        for (icalproperty *p = icalcomponent_get_first_property(event, kind); p;
             p = icalcomponent_get_next_property(event, kind)) {
            icaltimetype t;
            if (kind == ICAL_EXDATE_PROPERTY) {
                t = icalproperty_get_exdate(p);
            } else {
                const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
                t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            }
            t = withZone(t, zoneOf(p, root));
            if (t.is_date)
                days.insert(QDate(t.year, t.month, t.day));
            else if (const QDateTime at = toDateTime(t); at.isValid())
                instants.append(at);
        }
    }

    void expand(icalcomponent *master, const QHash<qint64, icalcomponent *> &overrides)
    {
        const Timing timing = timingOf(master);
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
        collectDates(master, ICAL_EXDATE_PROPERTY, excluded, excludedDays);
        QSet<qint64> excludedSecs;
        for (const QDateTime &at : std::as_const(excluded))
            excludedSecs.insert(at.toSecsSinceEpoch());

        QSet<qint64> seen;
        auto consider = [&](const QDateTime &start) {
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
        for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            // The walk starts near the window (see rebase()); a counted series only when each
            // period holds exactly one occurrence, so the periods skipped come off its COUNT.
            icalrecurrencetype walked = rule;
            icaltimetype walkFrom = timing.start;
            if (rule.count == 0 || isOnePerPeriod(rule)) {
                int skipped = 0;
                walkFrom = rebase(rule, timing.start, toIcal(from.addSecs(-length - 86400), timing.start), &skipped);
                if (rule.count > 0) {
                    walked.count = rule.count - skipped;
                    if (walked.count <= 0)
                        continue;
                }
            }
            icalrecur_iterator *it = icalrecur_iterator_new(walked, walkFrom);
            if (!it)
                continue;
            for (int i = 0; i < kMaxIterations; ++i) {
                icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                next.zone = timing.start.zone;
                next.is_date = 0;
                const QDateTime start = toDateTime(next);
                if (!start.isValid() || start >= to)
                    break;
                consider(start);
            }
            icalrecur_iterator_free(it);
        }
        QList<QDateTime> extra;
        QSet<QDate> extraDays;
        collectDates(master, ICAL_RDATE_PROPERTY, extra, extraDays);
        for (const QDateTime &start : std::as_const(extra))
            consider(start);
    }

    void readOverride(icalcomponent *event)
    {
        const Timing timing = timingOf(event);
        if (!timing.startAt.isValid())
            return;
        emitOne(detailsOf(event, *userAddresses, true), timing.startAt, timing.endAt, timing.isAllDay);
    }

    void readCalendar(icalcomponent *calendar)
    {
        // Overrides first, so the series can leave out the occurrences they replace.
        QHash<QString, QHash<qint64, icalcomponent *>> overrides;
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
            if (!rid)
                continue;
            const QDateTime at = toDateTime(withZone(icalproperty_get_recurrenceid(rid), zoneOf(rid, root)));
            if (at.isValid())
                overrides[text(icalcomponent_get_uid(c)).value_or(QString())].insert(at.toSecsSinceEpoch(), c);
        }
        static const QHash<qint64, icalcomponent *> none;
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                readOverride(c);
                continue;
            }
            const bool recurring = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)
                || icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
            if (recurring) {
                const auto found = overrides.isEmpty()
                    ? overrides.cend()
                    : overrides.constFind(text(icalcomponent_get_uid(c)).value_or(QString()));
                expand(c, found == overrides.cend() ? none : *found);
                continue;
            }
            // Wall-clock dates as written first, without looking zones up: no zone is more than a
            // day from UTC, so an event two days clear of the window is dropped before conversion.
            if (icalproperty *startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY)) {
                const icaltimetype rawStart = icalproperty_get_dtstart(startProp);
                const QDate startDate(rawStart.year, rawStart.month, rawStart.day);
                if (startDate.isValid() && startDate > lastDate)
                    continue;
                icaltimetype rawEnd = rawStart;
                if (icalproperty *endProp = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY))
                    rawEnd = icalproperty_get_dtend(endProp);
                else if (icalproperty *length = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY))
                    rawEnd = icaltime_add(rawStart, icalproperty_get_duration(length));
                const QDate endDate(rawEnd.year, rawEnd.month, rawEnd.day);
                if (startDate.isValid() && endDate.isValid() && endDate < firstDate)
                    continue;
            }
            const Timing timing = timingOf(c);
            if (!timing.startAt.isValid()) {
                out->append(Occurrence{detailsOf(c, *userAddresses, false), {}, {}, false});
                continue;
            }
            if (overlaps(timing.startAt, timing.endAt, from, to))
                out->append(
                    Occurrence{detailsOf(c, *userAddresses, false), timing.startAt, timing.endAt, timing.isAllDay});
        }
    }
};

ComponentPtr parse(const QByteArray &text)
{
    quietLibical();
    if (text.isEmpty())
        return nullptr;
    return ComponentPtr(icalparser_parse_string(text.constData()));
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

} // namespace

std::optional<Result> read(
    const QByteArray &data, const QDateTime &from, const QDateTime &to, const QSet<QString> &userAddresses)
{
    const ComponentPtr root = parse(data);
    const QList<icalcomponent *> calendars = calendarsIn(root.get());
    if (calendars.isEmpty())
        return std::nullopt;
    Result result;
    for (icalcomponent *calendar : calendars) {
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
        Reader reader{calendar,
            from,
            to,
            &userAddresses,
            &result.occurrences,
            from.toUTC().date().addDays(-2),
            to.toUTC().date().addDays(2)};
        reader.readCalendar(calendar);
    }
    return result;
}

bool isCalendar(const QByteArray &data)
{
    return !calendarsIn(parse(data).get()).isEmpty();
}

} // namespace IcalReader
