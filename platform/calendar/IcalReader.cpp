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

QDateTime toDateTime(const icaltimetype &t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    if (t.is_date)
        return QDate(t.year, t.month, t.day).startOfDay();
    if (t.zone) {
        const time_t secs = icaltime_as_timet_with_zone(t, t.zone);
        return QDateTime::fromSecsSinceEpoch(qint64(secs), QTimeZone::utc());
    }
    // Floating: the same wall-clock time wherever the user is.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// The instant `at` written in the zone (or the local wall clock) of `like`.
icaltimetype toIcal(const QDateTime &at, const icaltimetype &like)
{
    if (like.zone)
        return icaltime_from_timet_with_zone(time_t(at.toSecsSinceEpoch()), 0, like.zone);
    const QDateTime local = at.toLocalTime();
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.hour = local.time().hour();
    t.minute = local.time().minute();
    t.second = local.time().second();
    return t;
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
        std::shared_ptr<const Details> details = detailsOf(master, *userAddresses, true);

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
            emitOne(details, start, start.addSecs(length), false);
        };

        consider(timing.startAt); // DTSTART is always the first occurrence
        for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            icalrecur_iterator *it = icalrecur_iterator_new(rule, timing.start);
            if (!it)
                continue;
            // Jump close to the window when the rule allows it (not with COUNT).
            const QDateTime jump = from.addSecs(-length - 86400);
            if (rule.count == 0 && jump > timing.startAt)
                icalrecur_iterator_set_start(it, toIcal(jump, timing.start));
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
        Reader reader{calendar, from, to, &userAddresses, &result.occurrences};
        reader.readCalendar(calendar);
    }
    return result;
}

bool isCalendar(const QByteArray &data)
{
    return !calendarsIn(parse(data).get()).isEmpty();
}

} // namespace IcalReader
