// iCalendar text as calendar files, subscriptions and reminder items bring it: the reader keeps
// its budget of occurrences and steps whatever the rules, reports only occurrences that meet
// the window, never an end before its start, and a reminder item reads and saves without harm.
#include "Core/base/Clock.h"
#include "platform/calendar/IcalReader.h"
#include "platform/calendar/ReminderListVdir.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace {

std::chrono::nanoseconds threadTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

const QDateTime s_from(QDate(2026, 12, 17), QTime(0, 0), QTimeZone("Europe/Rome"));
const QDateTime s_to = s_from.addDays(8);

void checkRead(const QByteArray &text)
{
    IcalReader::Budget budget;
    budget.occurrences = 2000;
    budget.steps = 20000;
    budget.time = std::chrono::milliseconds(100);
    // Processor time, not the clock on the wall: the suite runs this beside a hundred other
    // programs, and a read kept waiting for a core is not a read that runs unbounded.
    const auto began = threadTime();
    const std::optional<IcalReader::Result> result = IcalReader::read(text, s_from, s_to, {}, budget);
    if (threadTime() - began > std::chrono::seconds(5))
        Fuzz::fail("calendar", "a read took more than five seconds of processor time");
    if (!result)
        return;
    if (result->occurrences.size() > budget.occurrences)
        Fuzz::fail("calendar", "more occurrences than the budget", QString::number(result->occurrences.size()));
    if (result->stepsUsed > budget.steps)
        Fuzz::fail("calendar", "more steps than the budget", QString::number(result->stepsUsed));
    for (const CalendarBackend::Occurrence &o : result->occurrences) {
        if (!o.details)
            Fuzz::fail("calendar", "an occurrence without its event");
        if (!o.start.isValid())
            continue;
        if (o.end.isValid() && o.end < o.start)
            Fuzz::fail("calendar", "an end before its start", o.start.toString(Qt::ISODate));
        if (o.start >= s_to || (o.end.isValid() && o.end < s_from))
            Fuzz::fail("calendar", "an occurrence outside the window", o.start.toString(Qt::ISODate));
    }
}

void checkReminder(const QString &folder, const QByteArray &text)
{
    static ManualClock clock(s_from);
    ReminderListVdir list(folder, &clock);
    const QString name = QStringLiteral("item.ics");
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(text);
    file.close();
    std::optional<ReminderList::Item> item = list.item(name);
    if (!item)
        return;
    if (item->alarm && !item->alarm->isValid())
        Fuzz::fail("calendar", "a reminder alarm read as an invalid time");
    item->completed = !item->completed;
    (void)list.save(*item);
    (void)list.item(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString home = Fuzz::isolate();
    static const QString folder = [] {
        const QString path = home + QStringLiteral("/reminders");
        QDir().mkpath(path);
        return path;
    }();
    const QByteArray bytes = Fuzz::bytes(data, size);
    checkRead(bytes);
    // The same lines inside an event of a calendar, where a rule or a zone takes effect.
    const QByteArray wrapped = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:f\r\nDTSTART:20261217T090000Z\r\n"
        + bytes + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    checkRead(wrapped);
    checkReminder(folder,
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:r\r\n" + bytes + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    return 0;
}
