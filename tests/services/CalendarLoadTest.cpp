#include "Core/services/CalendarStore.h"
#include "platform/calendar/IcalReader.h"
#include "tests/ai/QtPrinters.h"
#include "tests/services/BoundedRun.h"
#include "tests/services/CalendarTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class CalendarLoadTest : public CalendarTest
{
protected:
    static QByteArray secondly(const QByteArray &prefix, int events)
    {
        QByteArray body;
        for (int i = 0; i < events; ++i)
            body += event("UID:" + prefix + QByteArray::number(i)
                + "\nDTSTART:20261217T080000Z\nDTEND:20261217T080001Z\nRRULE:FREQ=SECONDLY\nSUMMARY:Tick\n"
                  "DESCRIPTION:https://meet.google.com/abc-defg-hij\n");
        return ics(body);
    }
    QStringList titles()
    {
        QStringList found;
        for (const CalEvent &e : store().events())
            found.append(e.title);
        found.removeDuplicates();
        return found;
    }
};

// Calendars of events that repeat every second: each keeps its budget, one load keeps the
// total, every calendar over its share is marked and logged once, and the others still load.
TEST_F(CalendarLoadTest, eachCalendarAndTheWholeLoadKeepTheirBudget)
{
    for (int i = 0; i < 6; ++i)
        writeFile(calendarsFolder() + QStringLiteral("/tick%1.ics").arg(i), secondly("t" + QByteArray::number(i), 20));
    writeFile(calendarsFolder() + u"/a-plain.ics"_qs,
        ics(event("UID:p\nDTSTART:20261218T100000Z\nDTEND:20261218T110000Z\nSUMMARY:Ordinary\n")));
    writeFile(calendarsFolder() + u"/team/one.ics"_qs, secondly("v", 3));

    loadAndWait();
    loadAndWait();
    const QSet<QString> cut = store().cutCalendarIDs();
    // The plain calendar comes first; five tick files spend the total, the sixth and the
    // folder find it spent.
    EXPECT_EQ(cut.size(), 7) << "six files and the folder";
    EXPECT_FALSE(cut.contains(calendarsFolder() + u"/a-plain.ics"_qs));
    EXPECT_LE(store().events().size(), CalendarFolders::kMaxOccurrencesInTotal + 1);
    EXPECT_EQ(logged(u"calendar cut"_qs).size(), 7) << "once per calendar, not per load";
    EXPECT_EQ(logged(u"tick0.ics"_qs).size(), 1);
    EXPECT_EQ(logged(u"/team"_qs).size(), 1);
    EXPECT_TRUE(titles().contains(u"Tick"_qs));
    EXPECT_TRUE(titles().contains(u"Ordinary"_qs));
    EXPECT_EQ(store().calendars().size(), 8);
}

// The load runs off the main thread: the store answers at once and publishes when done.
TEST_F(CalendarLoadTest, theLoadRunsOffTheMainThread)
{
    writeFile(calendarsFolder() + u"/tick.ics"_qs, secondly("t", 200));
    QElapsedTimer clock;
    clock.start();
    store().loadIfAuthorized();
    EXPECT_TRUE(store().isLoading());
    EXPECT_TRUE(store().events().isEmpty());
    // The event loop keeps turning meanwhile.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&turns] { ++turns; });
    ticker.start(1);
    ASSERT_TRUE(waitUntil([&] { return !store().isLoading(); }, 60s));
    EXPECT_GT(turns, 0);
    EXPECT_EQ(store().events().size(), IcalReader::kMaxOccurrences);
}

// Files the way hostile or broken tools leave them.
TEST_F(CalendarLoadTest, hostileFilesLoadOrAreToldOfAndNothingBlocks)
{
    // A TZID that names a FIFO outside the zone folder: libical would open it and wait for ever.
    QTemporaryDir fifos;
    ASSERT_TRUE(fifos.isValid());
    const QByteArray fifo = QFile::encodeName(fifos.path()) + "/zone";
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray tzid = "../../../../../../../.." + fifo;
    writeFile(calendarsFolder() + u"/fifo-zone.ics"_qs,
        ics(event("UID:f\nDTSTART;TZID=" + tzid + ":20261218T100000\nDTEND;TZID=" + tzid
            + ":20261218T110000\nSUMMARY:Fifo\n")));
    // A NUL byte in the middle, which made libical drop the rest of the file.
    writeFile(calendarsFolder() + u"/nul.ics"_qs,
        ics(event(QByteArray("UID:n\nDTSTART:20261218T120000Z\nSUMMARY:Nu") + '\0' + "l\n")
            + event("UID:n2\nDTSTART:20261218T130000Z\nSUMMARY:After\n")));
    // A line of 8 MiB: left out with a log line, the event kept.
    writeFile(calendarsFolder() + u"/long.ics"_qs,
        ics(event("UID:l\nDTSTART:20261218T140000Z\nSUMMARY:Long\nDESCRIPTION:" + QByteArray(8 << 20, 'x') + "\n")));
    // A file name that is not UTF-8.
    const QByteArray latin1 = QFile::encodeName(calendarsFolder()) + "/caf\xe9.ics";
    {
        const QByteArray text = ics(event("UID:c\nDTSTART:20261218T150000Z\nSUMMARY:Latin\n"));
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    }

    // In a child with its own limits: a regression hangs or fills memory there, not here.
    const std::string outcome = runBounded(30s, 1LL << 30, [&] {
        CalendarFolders sources(calendarsFolder(), cacheFolder());
        const QList<CalendarBackend::Calendar> calendars
            = sources.load(rome(2026, 12, 17, 0, 0), rome(2026, 12, 25, 0, 0));
        QStringList found;
        for (const CalendarBackend::Calendar &calendar : calendars)
            for (const CalendarBackend::Occurrence &o : calendar.occurrences)
                found.append(o.details->title.value_or(QString()));
        found.sort();
        return found == QStringList{u"After"_qs, u"Fifo"_qs, u"Latin"_qs, u"Long"_qs, u"Nul"_qs};
    });
    EXPECT_EQ(outcome, "");

    loadAndWait();
    QStringList found = titles();
    found.sort();
    EXPECT_EQ(found, (QStringList{u"After"_qs, u"Fifo"_qs, u"Latin"_qs, u"Long"_qs, u"Nul"_qs}));
    for (const CalEvent &e : store().events())
        if (e.title == u"Fifo") {
            EXPECT_EQ(e.start, utc(2026, 12, 18, 10, 0)) << "a refused zone reads as UTC";
        }
    EXPECT_EQ(logged(u"longer than 1 MiB"_qs).size(), 1);
    EXPECT_EQ(store().calendars().size(), 4);
}

} // namespace
