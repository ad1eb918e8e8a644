// Loading 50 calendars that hold 20,000 events (a tenth of them recurring) into the calendar
// store, against the floor of libical reading and parsing the same files; the same calendars
// with one event repeating every second in each source; and one calendar at its occurrence
// budget against libical parsing that file alone, with the reader alone over it.
#include "Core/base/Clock.h"
#include "Core/services/CalendarStore.h"
#include "bench/BenchWorkspace.h"
#include "platform/calendar/CalendarFolders.h"
#include "platform/calendar/IcalReader.h"
#include "platform/calendar/SourceFile.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <memory>
#include <random>

namespace {

constexpr int kCalendars = 50;
constexpr int kEvents = 20000;

const QDateTime s_now(QDate(2026, 12, 17), QTime(9, 0), QTimeZone("Europe/Rome"));

const QByteArray s_rome = "BEGIN:VTIMEZONE\r\nTZID:Europe/Rome\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                          "TZNAME:CET\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                          "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                          "TZNAME:CEST\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

QByteArray stamp(const QDateTime &at, bool utc)
{
    const QDateTime t = utc ? at.toUTC() : at.toTimeZone(QTimeZone("Europe/Rome"));
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + (utc ? "Z" : "");
}

// One event as calendar programs write it: zone or UTC times, text with or without a call
// link, a room, three participants; a tenth recur weekly, daily or monthly, some with an end.
QByteArray makeEvent(int calendar, int index, std::mt19937 &random)
{
    const bool recurring = index % 10 == 0;
    const bool utc = index % 2 == 1;
    const int dayOffset = recurring ? -int(random() % 365) : int(random() % 360) - 300;
    const QDateTime start = s_now.addDays(dayOffset).addSecs(qint64(random() % 20) * 1800 - 3600 * 2);
    const QDateTime end = start.addSecs(1800 + qint64(random() % 4) * 900);
    auto when = [utc](const char *name, const QDateTime &at) -> QByteArray {
        return QByteArray(name) + (utc ? ":" : ";TZID=Europe/Rome:") + stamp(at, utc) + "\r\n";
    };
    QByteArray text = "BEGIN:VEVENT\r\nUID:ev-" + QByteArray::number(calendar) + "-" + QByteArray::number(index)
        + "@bench.example\r\nDTSTAMP:20261201T080000Z\r\n" + when("DTSTART", start) + when("DTEND", end)
        + "SUMMARY:Riunione di progetto " + QByteArray::number(index) + "\r\n";
    if (index % 3 == 0)
        text += "DESCRIPTION:Ordine del giorno: stato dei lavori\\, rischi e prossimi passi.\\nEntra: "
                "https://meet.google.com/abc-defg-"
            + QByteArray::number(index % 1000) + "\r\n";
    else
        text += "DESCRIPTION:Ordine del giorno: stato dei lavori\\, rischi e prossimi passi.\r\n";
    text += "LOCATION:Sala " + QByteArray::number(index % 12) + "\r\n";
    for (int p = 0; p < 3; ++p)
        text += "ATTENDEE;CN=Persona " + QByteArray::number((index + p) % 40) + ";PARTSTAT=ACCEPTED:mailto:p"
            + QByteArray::number((index + p) % 40) + "@example.com\r\n";
    if (recurring) {
        switch ((index / 10) % 4) {
        case 0:
            text += "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n";
            break;
        case 1:
            text += "RRULE:FREQ=DAILY;COUNT=400\r\n";
            break;
        case 2:
            text += "RRULE:FREQ=MONTHLY;BYMONTHDAY=17\r\n";
            break;
        default:
            text += "RRULE:FREQ=WEEKLY;INTERVAL=2\r\n" + when("EXDATE", start.addDays(14));
            break;
        }
    }
    return text + "END:VEVENT\r\n";
}

QByteArray calendarText(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Norvane bench//EN\r\n" + s_rome + events + "END:VCALENDAR\r\n";
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// One event that repeats every second, from this morning on, as a hostile feed carries it.
QByteArray secondlyEvent(int calendar)
{
    return "BEGIN:VEVENT\r\nUID:tick-" + QByteArray::number(calendar)
        + "@bench.example\r\nDTSTAMP:20261201T080000Z\r\nDTSTART:20261217T060000Z\r\n"
          "DTEND:20261217T060001Z\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\n"
          "DESCRIPTION:https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\n";
}

// Half the calendars as single files, half as vdir folders with one file per event; made once.
QString makeCalendars(const QString &name, bool withSecondly)
{
    const QString root = BenchWorkspace::folder().path() + u'/' + name;
    QDir().mkpath(root);
    std::mt19937 random(17);
    const int perCalendar = kEvents / kCalendars;
    for (int c = 0; c < kCalendars; ++c) {
        if (c % 2 == 0) {
            QByteArray events;
            for (int i = 0; i < perCalendar; ++i)
                events += makeEvent(c, i, random);
            if (withSecondly)
                events += secondlyEvent(c);
            write(root + QStringLiteral("/calendar-%1.ics").arg(c), calendarText(events));
        } else {
            const QString vdir = root + QStringLiteral("/vdir-%1").arg(c);
            QDir().mkpath(vdir);
            for (int i = 0; i < perCalendar; ++i)
                write(vdir + QStringLiteral("/item-%1.ics").arg(i), calendarText(makeEvent(c, i, random)));
            if (withSecondly)
                write(vdir + QStringLiteral("/item-tick.ics"), calendarText(secondlyEvent(c)));
        }
    }
    return root;
}

QString calendarsFolder()
{
    static const QString folder = makeCalendars(QStringLiteral("calendars"), false);
    return folder;
}

QString secondlyFolder()
{
    static const QString folder = makeCalendars(QStringLiteral("secondly"), true);
    return folder;
}

// One calendar file whose events fill its budget in the window exactly.
QString budgetFolder()
{
    static const QString folder = [] {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/budget");
        QDir().mkpath(root);
        std::mt19937 random(23);
        QByteArray events;
        for (int i = 0; i < IcalReader::kMaxOccurrences; ++i) {
            const QDateTime start = s_now.addSecs(qint64(random() % (7 * 86400)));
            events += "BEGIN:VEVENT\r\nUID:b-" + QByteArray::number(i)
                + "@bench.example\r\nDTSTAMP:20261201T080000Z\r\n" + "DTSTART;TZID=Europe/Rome:" + stamp(start, false)
                + "\r\nDTEND;TZID=Europe/Rome:" + stamp(start.addSecs(1800), false) + "\r\nSUMMARY:Riunione "
                + QByteArray::number(i) + "\r\nDESCRIPTION:Entra: https://meet.google.com/abc-defg-"
                + QByteArray::number(i % 1000) + "\r\nEND:VEVENT\r\n";
        }
        write(root + QStringLiteral("/full.ics"), calendarText(events));
        return root;
    }();
    return folder;
}

// The store loads off the main thread: the benchmark waits for the answer as the application
// does, idle in its event loop.
void loadNow(CalendarStore &store)
{
    QEventLoop idle;
    QObject::connect(&store, &CalendarStore::loadFinished, &idle, &QEventLoop::quit);
    store.loadIfAuthorized();
    if (store.isLoading())
        idle.exec();
}

QStringList calendarFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

qint64 parseAll(const QStringList &files)
{
    qint64 components = 0;
    for (const QString &path : files) {
        const std::optional<QByteArray> data = SourceFile::read(path, CalendarFolders::kMaxFileBytes);
        icalcomponent *root = icalparser_parse_string(data->constData());
        components += icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT);
        icalcomponent_free(root);
    }
    return components;
}

void libicalParseFloor(benchmark::State &state)
{
    const QStringList files = calendarFiles(calendarsFolder());
    icalerror_set_errors_are_fatal(0);
    for (auto _ : state) {
        const qint64 components = parseAll(files);
        if (components != kEvents)
            state.SkipWithError("wrong number of events");
        benchmark::DoNotOptimize(components);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// A cold load: a new layer with nothing read yet, as at start-up or after every file changed.
void coldLoad(benchmark::State &state, const QString &folder)
{
    ManualClock clock(s_now);
    qsizetype events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto backend
            = std::make_shared<CalendarFolders>(folder, BenchWorkspace::folder().path() + QStringLiteral("/cache"));
        auto store = std::make_unique<CalendarStore>(backend, clock);
        state.ResumeTiming();
        loadNow(*store);
        events = store->events().size();
        state.PauseTiming();
        store.reset();
        backend.reset();
        state.ResumeTiming();
    }
    if (events == 0)
        state.SkipWithError("no events loaded");
    state.counters["events"] = double(events);
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void calendarStoreLoad(benchmark::State &state)
{
    coldLoad(state, calendarsFolder());
}

// The same with one event repeating every second in each of the 50 sources: each source keeps
// its budget and the load its total.
void calendarStoreLoadWithSecondlyRules(benchmark::State &state)
{
    coldLoad(state, secondlyFolder());
}

// One calendar at its occurrence budget, and libical parsing that file alone.
void calendarAtBudgetLoad(benchmark::State &state)
{
    coldLoad(state, budgetFolder());
}

void calendarAtBudgetParseFloor(benchmark::State &state)
{
    const QStringList files = calendarFiles(budgetFolder());
    icalerror_set_errors_are_fatal(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAll(files));
}

// The reader alone over the same file: libical's parse and our conversion of what it parsed.
void calendarAtBudgetRead(benchmark::State &state)
{
    const QStringList files = calendarFiles(budgetFolder());
    const QByteArray data = *SourceFile::read(files.first(), CalendarFolders::kMaxFileBytes);
    const QDateTime from = s_now.date().startOfDay();
    const QDateTime to = s_now.date().addDays(8).startOfDay();
    for (auto _ : state) {
        auto result = IcalReader::read(data, from, to);
        benchmark::DoNotOptimize(result->occurrences.size());
    }
}
// A reload after a change notice that touched no file.
void calendarStoreReloadUnchanged(benchmark::State &state)
{
    ManualClock clock(s_now);
    auto backend = std::make_shared<CalendarFolders>(calendarsFolder(),
        BenchWorkspace::folder().path() + QStringLiteral("/cache"));
    CalendarStore store(backend, clock);
    loadNow(store);
    for (auto _ : state) {
        loadNow(store);
        benchmark::DoNotOptimize(store.events().size());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

} // namespace

BENCHMARK(libicalParseFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(calendarStoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(calendarStoreLoadWithSecondlyRules)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(calendarAtBudgetParseFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(calendarAtBudgetRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(calendarAtBudgetLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(calendarStoreReloadUnchanged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv, [] { qputenv("TZ", "Europe/Rome"); });
}
