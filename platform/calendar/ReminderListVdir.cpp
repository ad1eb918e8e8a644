#include "platform/calendar/ReminderListVdir.h"

#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/PathComponent.h"
#include "platform/calendar/SourceFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace {

// Marks the property that carries an item's action key; keyProperty matches it without regard to
// case.
constexpr const char *kKeyProperty = "X-NORVANE-ACTION-KEY";
constexpr qint64 kMaxItemBytes = 1024 * 1024;

struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype utcTime(const QDateTime &at)
{
    return icaltime_from_timet_with_zone(time_t(at.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

// The due date as calendar components without a zone of their own: a floating date-time, or a date.
icaltimetype dueTime(const QDateTime &due, bool hasTime)
{
    // The conversion must come before the date is taken. With a clock two hours ahead of UTC,
    // 23:30 UTC on 1 March is 01:30 on 2 March, and the 2nd is the day to store. Seconds are not
    // copied, so 14:30:45 is saved as 14:30:00.
    const QDateTime local = due.toLocalTime();
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    if (hasTime) {
        t.hour = local.time().hour();
        t.minute = local.time().minute();
    } else {
        t.is_date = 1;
    }
    return t;
}

// As the calendar reader reads times: a time libical calls invalid (after the year 3000, for one)
// or a date that does not exist reads as none.
QDateTime toDateTime(icaltimetype t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    // Checks the fields again before they reach QDate and QTime. Hours and minutes are looked at
    // only for date-times, since a plain date has none; second 60 is let through as a leap second.
    if (!QDate(t.year, t.month, t.day).isValid()
        || (!t.is_date
            && (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)))
        return {};
    // A plain date becomes the first moment of that day in local time, which is not 00:00 where a
    // clock change skips midnight.
    if (t.is_date)
        return QDate(t.year, t.month, t.day).startOfDay();
    // A time with a zone, UTC included, is turned into an instant; one without falls through and
    // is read as local wall-clock time, the form dueTime writes.
    if (t.zone)
        return QDateTime::fromSecsSinceEpoch(qint64(icaltime_as_timet_with_zone(t, t.zone)), QTimeZone::utc());
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

void removeAll(icalcomponent *c, icalproperty_kind kind)
{
    // Starts from the first property on each pass because removal disturbs the component's own
    // iterator. Removing only detaches the property, so it must then be freed here.
    while (icalproperty *p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

icalproperty *keyProperty(icalcomponent *todo)
{
    for (icalproperty *p = icalcomponent_get_first_property(todo, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(todo, ICAL_X_PROPERTY))
        if (const char *name = icalproperty_get_x_name(p); name && qstricmp(name, kKeyProperty) == 0)
            return p;
    return nullptr;
}

// Gives null for a file that cannot be read, is empty or does not parse to a single VCALENDAR.
// Several calendars in one text come back from libical under a wrapper component of another kind,
// and are refused as well.
ComponentPtr parseFile(const QString &path)
{
    const std::optional<QByteArray> data = SourceFile::read(path, kMaxItemBytes);
    if (!data || data->isEmpty())
        return nullptr;
    ComponentPtr root(icalparser_parse_string(data->constData()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
        return nullptr;
    return root;
}

// Accepts null, so callers can pass a failed parse straight in. Only the first VTODO counts;
// further ones are neither read nor changed, but are written back with the tree.
icalcomponent *todoOf(icalcomponent *root)
{
    return root ? icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT) : nullptr;
}

std::optional<ReminderList::Item> itemOf(icalcomponent *todo, const QString &identifier)
{
    if (!todo)
        return std::nullopt;
    ReminderList::Item item;
    item.identifier = identifier;
    if (const char *uid = icalcomponent_get_uid(todo))
        item.externalIdentifier = QString::fromUtf8(uid);
    if (const char *summary = icalcomponent_get_summary(todo))
        item.title = QString::fromUtf8(summary);
    if (icalproperty *due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_due(due);
        item.due = toDateTime(t);
        item.dueHasTime = !t.is_date;
    }
    // Either sign is enough: a COMPLETED date marks the item done even when STATUS is absent or
    // says otherwise. This is why fill must remove both before it writes an open item.
    item.completed = icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED
        || icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr;
    if (icalcomponent *alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT))
        if (icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)) {
            const icaltriggertype value = icalproperty_get_trigger(trigger);
            // A relative trigger carries a null time, which toDateTime turns into an invalid date,
            // so the item then shows no alarm.
            if (const QDateTime at = toDateTime(value.time); at.isValid())
                item.alarm = at;
        }
    if (icalproperty *key = keyProperty(todo))
        item.actionKey = QString::fromUtf8(icalproperty_get_x(key));
    return item;
}

bool isReadableAlarm(icalcomponent *alarm)
{
    icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    return trigger && toDateTime(icalproperty_get_trigger(trigger).time).isValid();
}

void fill(icalcomponent *todo, const ReminderList::Item &item, const QDateTime &now)
{
    // Likewise a due date it cannot read stays unless the item brings one.
    icalproperty *oldDue = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    // With no due date in the item, a readable old one is removed, which is how a due date gets
    // cleared.
    if (item.due.isValid() || (oldDue && toDateTime(icalproperty_get_due(oldDue)).isValid()))
        removeAll(todo, ICAL_DUE_PROPERTY);
    for (icalproperty_kind kind : {ICAL_SUMMARY_PROPERTY,
             ICAL_STATUS_PROPERTY,
             ICAL_COMPLETED_PROPERTY,
             ICAL_PERCENTCOMPLETE_PROPERTY,
             ICAL_DTSTAMP_PROPERTY,
             ICAL_LASTMODIFIED_PROPERTY})
        removeAll(todo, kind);
    // The key is removed by name, as removeAll on the X property kind would also take the
    // extension properties of other programs.
    while (icalproperty *key = keyProperty(todo)) {
        icalcomponent_remove_property(todo, key);
        icalproperty_free(key);
    }
    // An alarm this list cannot read (a relative trigger, a time it refuses) is another
    // program's: it stays unless the item brings an alarm of its own.
    QList<icalcomponent *> alarms;
    // Alarms are gathered first and removed in a second loop, because removing one during the walk
    // would disturb the iterator that finds the next.
    for (icalcomponent *alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT))
        if (item.alarm || isReadableAlarm(alarm))
            alarms.append(alarm);
    for (icalcomponent *alarm : std::as_const(alarms)) {
        icalcomponent_remove_component(todo, alarm);
        icalcomponent_free(alarm);
    }
    const icaltimetype stamp = utcTime(now);
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(stamp));
    icalcomponent_add_property(todo, icalproperty_new_summary(item.title.toUtf8().constData()));
    if (item.due.isValid())
        icalcomponent_add_property(todo, icalproperty_new_due(dueTime(item.due, item.dueHasTime)));
    if (item.completed) {
        icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        icalcomponent_add_property(todo, icalproperty_new_completed(stamp));
        icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
    } else {
        icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
    if (!item.actionKey.isEmpty()) {
        icalproperty *key = icalproperty_new_x(item.actionKey.toUtf8().constData());
        icalproperty_set_x_name(key, kKeyProperty);
        icalcomponent_add_property(todo, key);
    }
    if (item.alarm) {
        icaltriggertype trigger;
        trigger.time = utcTime(*item.alarm);
        // A null duration makes this an absolute trigger at the UTC time above, the form
        // isReadableAlarm recognises on the next save.
        trigger.duration = icaldurationtype_null_duration();
        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description(item.title.toUtf8().constData()));
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(todo, alarm);
    }
}

QByteArray serialise(icalcomponent *root)
{
    // The _r variant hands over a buffer that the caller must free, so the text is copied into the
    // byte array first.
    char *text = icalcomponent_as_ical_string_r(root);
    QByteArray bytes(text);
    std::free(text);
    return bytes;
}

} // namespace

ReminderListVdir::ReminderListVdir()
    : ReminderListVdir(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Norvane/reminders"))
{
}

ReminderListVdir::ReminderListVdir(const QString &folder, Clock *clock)
    : m_folder(folder)
    , m_clock(clock)
{
    // libical can be set to abort the process on an error. This switch is global to the library
    // and makes its calls return instead, so a malformed file ends as a failed parse.
    icalerror_set_errors_are_fatal(0);
}

QDateTime ReminderListVdir::now() const
{
    // The clock passed to the constructor is used at each call and must still exist then; without
    // one the shared clock answers.
    return (m_clock ? *m_clock : Clock::shared()).now();
}

void ReminderListVdir::requestAccess(std::function<void(bool)> answer)
{
    // There is no permission to ask for, so the answer is always yes. It comes through the event
    // loop, after this call has returned, and needs that loop to be running.
    QTimer::singleShot(0, [answer = std::move(answer)] { answer(true); });
}

// Hashing turns a key with any characters into a fixed name of 40 hex digits plus the extension.
// The same key and attempt always give the same name: attempt 0 hashes the key alone, attempt 1
// the key followed by a newline and "1".
QString ReminderListVdir::fileNameFor(const QString &actionKey, int attempt)
{
    QByteArray input = actionKey.toUtf8();
    if (attempt > 0)
        input += '\n' + QByteArray::number(attempt);
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex().left(40))
        + QStringLiteral(".ics");
}

std::optional<QString> ReminderListVdir::pathOf(const QString &identifier) const
{
    // Identifiers come back from the defaults, which sync and hands may change.
    if (!PathComponent::isValid(identifier) || !identifier.endsWith(QStringLiteral(".ics")))
        return std::nullopt;
    return m_folder + u'/' + identifier;
}

std::optional<ReminderList::Item> ReminderListVdir::item(const QString &identifier)
{
    const std::optional<QString> path = pathOf(identifier);
    if (!path)
        return std::nullopt;
    const ComponentPtr root = parseFile(*path);
    return itemOf(todoOf(root.get()), identifier);
}

QList<ReminderList::Item> ReminderListVdir::itemsWithExternalIdentifier(const QString &externalIdentifier)
{
    QList<Item> found;
    if (externalIdentifier.isEmpty())
        return found;
    const QByteArray uid = externalIdentifier.toUtf8();
    // Sorting by name gives a stable order. Several files may hold the same UID, and all of those
    // that match are returned.
    for (const QString &name : QDir(m_folder).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
        const std::optional<QByteArray> data = SourceFile::read(m_folder + u'/' + name, kMaxItemBytes);
        // Cheap test before the parse: the UID must stand in the unfolded text.
        if (!data || !QByteArray(*data).replace("\r\n ", "").replace("\n ", "").contains(uid))
            continue;
        const ComponentPtr root = parseFile(m_folder + u'/' + name);
        icalcomponent *todo = todoOf(root.get());
        const char *itemUid = todo ? icalcomponent_get_uid(todo) : nullptr;
        // The text test above can also hit a longer UID or another property, as "A1" does inside
        // "A12", so the parsed UID must be equal.
        if (itemUid && uid == itemUid)
            if (std::optional<Item> item = itemOf(todo, name))
                found.append(std::move(*item));
    }
    return found;
}

// An empty identifier creates a file, any other updates the one it names. The item's identifiers
// are filled in only after the write succeeds, so on an error the caller's item is unchanged.
std::expected<void, QString> ReminderListVdir::save(Item &item)
{
    if (!QDir().mkpath(m_folder))
        return std::unexpected(QStringLiteral("cannot make the reminders folder"));
    ComponentPtr root;
    QString path;
    if (item.identifier.isEmpty()) {
        // A taken name is skipped, never overwritten: a second new item with the same key gets the
        // name of attempt 1. After 100 taken names the save fails.
        for (int attempt = 0; attempt < 100 && path.isEmpty(); ++attempt) {
            const QString candidate = m_folder + u'/' + fileNameFor(item.actionKey, attempt);
            if (!FileIO::exists(candidate))
                path = candidate;
        }
        if (path.isEmpty())
            return std::unexpected(QStringLiteral("no free file name"));
        root.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Norvane//Reminders//IT"));
        icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        icalcomponent_set_uid(todo, uid.toUtf8().constData());
        icalcomponent_add_property(todo, icalproperty_new_created(utcTime(now())));
        icalcomponent_add_component(root.get(), todo);
    } else {
        const std::optional<QString> existing = pathOf(item.identifier);
        if (!existing)
            return std::unexpected(QStringLiteral("not an item of this list"));
        path = *existing;
        // A link in the list would make the atomic replace write wherever it points.
        if (QFileInfo(path).isSymLink())
            return std::unexpected(QStringLiteral("the reminder is a symbolic link"));
        // The current file is read again so that what other programs stored in it is carried over.
        // An update never recreates a reminder whose file has vanished or no longer parses.
        root = parseFile(path);
        if (!todoOf(root.get()))
            return std::unexpected(QStringLiteral("the reminder is gone"));
    }
    icalcomponent *todo = todoOf(root.get());
    fill(todo, item, now());
    if (auto written = FileIO::writeData(path, serialise(root.get())); !written)
        return std::unexpected(written.error());
    // Skips the folder and the slash: with a folder path of 10 characters, the name starts at
    // index 11.
    item.identifier = path.mid(m_folder.size() + 1);
    if (const char *uid = icalcomponent_get_uid(todo))
        item.externalIdentifier = QString::fromUtf8(uid);
    return {};
}

std::expected<void, QString> ReminderListVdir::remove(const QString &identifier)
{
    // An identifier that pathOf refuses gets the same answer as a missing file, and nothing is
    // deleted.
    const std::optional<QString> path = pathOf(identifier);
    if (!path || !FileIO::exists(*path))
        return std::unexpected(QStringLiteral("no such reminder"));
    if (!QFile::remove(*path))
        return std::unexpected(QStringLiteral("cannot delete the reminder"));
    return {};
}
