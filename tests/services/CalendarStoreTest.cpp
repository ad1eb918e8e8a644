/*
 * Checks how CalendarStore turns calendar files into the events it shows. Most tests write
 * iCalendar text under calendarsFolder(), load through the fixture's folder backend and compare
 * store().events() with hand-computed values; the burst and access tests swap in
 * CalendarBackendFake, so that loads and permission requests can be counted. Time comes from
 * m_clock, which a test moves by hand, while waitUntil lets the event loop run for work that
 * finishes later. The calendar selection lives in Defaults, so the toggling tests look both at the
 * store and at what was saved.
 */
#include "tests/ai/QtPrinters.h"
#include "tests/services/CalendarTestSupport.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/TestNeeds.h"

#include <QSignalSpy>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// The zone definition travels inside the file that uses it. In December the STANDARD part applies,
// offset -0500, so 10:00 in New York is 15:00 UTC; the expected values of the first test rest on
// that.
const QByteArray s_newYork = R"(BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:STANDARD
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
END:DAYLIGHT
END:VTIMEZONE
)";

// One event as the store should list it. The order of the list counts as well, because the test
// compares by index.
struct Expected {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
};

// Seconds since the epoch, the part of an event ID that tells the occurrences of one series apart.
// Two QDateTime values for the same instant give the same text whatever zone they are written in.
QString secs(const QDateTime &at)
{
    return QString::number(at.toSecsSinceEpoch());
}

class CalendarStoreTest : public CalendarTest
{
};

// One file with the shapes calendars take: a series in another zone, started long ago, with an
// excluded and a moved occurrence; a counted daily series with an extra date; floating, UTC,
// all-day, untitled and identifier-less events; events outside the window or already over.
TEST_F(CalendarStoreTest, readsASingleFileWithRecurrencesAndTimeZones)
{
    // The series starts on a Tuesday in January 2025, so its December 2026 occurrences have to be
    // expanded from a start far outside the window. The second VEVENT shares its UID and replaces
    // only the occurrence named by RECURRENCE-ID.
    writeFile(calendarsFolder() + u"/work.ics"_qs,
        ics(event("UID:series-ny\nDTSTART;TZID=America/New_York:20250107T100000\n"
                  "DTEND;TZID=America/New_York:20250107T103000\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH\n"
                  "EXDATE;TZID=America/New_York:20261222T100000\nSUMMARY:Sync NY\n"
                  "DESCRIPTION:Zoom: https://acme.zoom.us/j/99\n")
                + event("UID:series-ny\nRECURRENCE-ID;TZID=America/New_York:20261224T100000\n"
                        "DTSTART;TZID=America/New_York:20261224T110000\nDTEND;TZID=America/New_York:20261224T113000\n"
                        "SUMMARY:Sync NY (moved)\n")
                + event("UID:daily\nDTSTART:20261216T070000Z\nDTEND:20261216T071500Z\nRRULE:FREQ=DAILY;COUNT=3\n"
                        "RDATE:20261223T120000Z\nSUMMARY:Daily\n")
                + event("UID:floating\nDTSTART:20261218T090000\nDTEND:20261218T100000\nSUMMARY:Floating\n")
                + event("UID:allday\nDTSTART;VALUE=DATE:20261218\nDTEND;VALUE=DATE:20261219\nSUMMARY:Holiday\n")
                + event("UID:overnight\nDTSTART:20261216T120000Z\nDTEND:20261217T090000Z\nSUMMARY:Since yesterday\n")
                + event("UID:over\nDTSTART:20261217T070000Z\nDTEND:20261217T075900Z\nSUMMARY:Just ended\n")
                + event("UID:untitled\nDTSTART:20261219T100000Z\nDTEND:20261219T110000Z\nLOCATION:  \\n  \n")
                + event("DTSTART:20261220T100000Z\nDTEND:20261220T103000Z\nSUMMARY:No identifier\n")
                + event("UID:past\nDTSTART:20261201T100000Z\nDTEND:20261201T110000Z\nSUMMARY:Past\n")
                + event("UID:later\nDTSTART:20261226T100000Z\nDTEND:20261226T110000Z\nSUMMARY:After the window\n"),
            "X-WR-CALNAME:Lavoro\n" + s_newYork));

    loadAndWait();
    ASSERT_TRUE(store().authorized());
    // A calendar that is a single file has its path as ID and takes its title from X-WR-CALNAME.
    ASSERT_EQ(store().calendars(), (QList<CalInfo>{{calendarsFolder() + u"/work.ics"_qs, u"Lavoro"_qs}}));

    const QDateTime ny17 = utc(2026, 12, 17, 15, 0); // 10:00 in New York
    const QDateTime moved = utc(2026, 12, 24, 16, 0); // the override, 11:00 in New York
    const QDateTime noId = utc(2026, 12, 20, 10, 0);
    // Sorted by start. The Tuesday and Thursday series gives the 17th, loses the 22nd to EXDATE
    // and has the 24th moved. The daily one counts the 16th, 17th and 18th, but the first two are
    // over, so the 18th and the RDATE on the 23rd remain, the latter with the same 15 minutes. A
    // lone event keeps its bare UID, an occurrence gets "#" and its start, and the moved one uses
    // its new start. The all-day event is not listed.
    const QList<Expected> expected = {
        {u"overnight"_qs, u"Since yesterday"_qs, utc(2026, 12, 16, 12, 0), utc(2026, 12, 17, 9, 0)},
        {u"series-ny#"_qs + secs(ny17), u"Sync NY"_qs, ny17, ny17.addSecs(1800)},
        {u"daily#"_qs + secs(utc(2026, 12, 18, 7, 0)), u"Daily"_qs, utc(2026, 12, 18, 7, 0), utc(2026, 12, 18, 7, 15)},
        {u"floating"_qs, u"Floating"_qs, rome(2026, 12, 18, 9, 0), rome(2026, 12, 18, 10, 0)},
        {u"untitled"_qs, u"(senza titolo)"_qs, utc(2026, 12, 19, 10, 0), utc(2026, 12, 19, 11, 0)},
        {secs(noId) + u".0"_qs, u"No identifier"_qs, noId, noId.addSecs(1800)},
        {u"daily#"_qs + secs(utc(2026, 12, 23, 12, 0)),
            u"Daily"_qs,
            utc(2026, 12, 23, 12, 0),
            utc(2026, 12, 23, 12, 15)},
        {u"series-ny#"_qs + secs(moved), u"Sync NY (moved)"_qs, moved, moved.addSecs(1800)},
    };
    const QList<CalEvent> events = store().events();
    // Fatal on purpose: the loop below indexes both lists with the same counter, and a shorter
    // expected list would be read past its end.
    ASSERT_EQ(events.size(), expected.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(events[i].id, expected[i].id);
        EXPECT_EQ(events[i].title, expected[i].title);
        EXPECT_EQ(events[i].start, expected[i].start);
        EXPECT_EQ(events[i].end, expected[i].end);
    }
    // Index 1 is the New York occurrence of the 17th: the link and the service name both come out
    // of its DESCRIPTION text.
    EXPECT_EQ(events[1].service, std::optional<QString>(u"Zoom"_qs));
    EXPECT_EQ(events[1].meetingURL, std::optional<QUrl>(QUrl(u"https://acme.zoom.us/j/99"_qs)));
    EXPECT_FALSE(events.last().meetingURL.has_value()) << "an override carries its own text";
    // The moved occurrence has neither a link nor a DESCRIPTION, and an event without a meeting
    // link counts as in person.
    EXPECT_TRUE(events.last().isInPerson());
    EXPECT_FALSE(events[4].location.has_value()) << "a location of spaces and line breaks is none";
}

TEST_F(CalendarStoreTest, readsEventsThatKhalWrote)
{
    // khal is a separate command-line program, so this test checks the reader against files that
    // another tool wrote, and is skipped where it is not installed.
    const QString khal = QStandardPaths::findExecutable(u"khal"_qs);
    if (khal.isEmpty())
        NORVANE_SKIP_WITHOUT("khal is not installed (scripts/setup installs it)");
    const QString vdir = calendarsFolder() + u"/team"_qs;
    QDir().mkpath(vdir);
    const QString config = tempPath(u"khal.conf"_qs);
    // The formats and both time zones are pinned, so that the dates passed below parse the same
    // whatever the locale and zone of the machine.
    writeFile(config,
        "[calendars]\n[[team]]\npath = " + vdir.toUtf8()
            + "\ntype = calendar\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
              "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
              "default_timezone = Europe/Rome\nlocal_timezone = Europe/Rome\n");
    // An ASSERT inside the lambda returns from the lambda only, not from the test. The file count
    // checked after the three calls is what stops the test when khal wrote less than expected.
    auto khalNew = [&](const QStringList &args) {
        QProcess process;
        process.start(khal, QStringList{u"-c"_qs, config, u"new"_qs, u"-a"_qs, u"team"_qs} + args);
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    khalNew({u"-l"_qs, u"Sala Verde"_qs, u"2026-12-17"_qs, u"10:00"_qs, u"11:00"_qs, u"Revisione"_qs});
    khalNew({u"-r"_qs,
        u"weekly"_qs,
        u"2026-12-18"_qs,
        u"14:30"_qs,
        u"15:00"_qs,
        u"Standup"_qs,
        u"::"_qs,
        u"Entra da https://meet.google.com/abc-defg-hij grazie"_qs});
    khalNew({u"2026-12-19"_qs, u"Giornata"_qs}); // all day
    // khal stores one file per item, the vdir layout, so three calls leave three files, and the
    // folder as a whole is one calendar.
    ASSERT_EQ(QDir(vdir).entryList({u"*.ics"_qs}, QDir::Files).size(), 3);

    loadAndWait();
    // A folder calendar has the folder's path as ID and, here, the folder's name as title.
    ASSERT_EQ(store().calendars(), (QList<CalInfo>{{vdir, u"team"_qs}}));
    const QList<CalEvent> events = store().events();
    ASSERT_EQ(events.size(), 2) << "the weekly one once in the window, the all-day one never";
    EXPECT_EQ(events[0].title, u"Revisione"_qs);
    EXPECT_EQ(events[0].start, rome(2026, 12, 17, 10, 0));
    EXPECT_EQ(events[0].end, rome(2026, 12, 17, 11, 0));
    EXPECT_EQ(events[0].location, std::optional<QString>(u"Sala Verde"_qs));
    EXPECT_TRUE(events[0].isInPerson());
    // A single event has no "#" in its ID, while the weekly one below ends in "#" and the seconds
    // of its start.
    EXPECT_FALSE(events[0].id.contains(u'#'));
    EXPECT_EQ(events[1].title, u"Standup"_qs);
    EXPECT_EQ(events[1].start, rome(2026, 12, 18, 14, 30));
    EXPECT_EQ(events[1].service, std::optional<QString>(u"Meet"_qs));
    EXPECT_TRUE(events[1].id.endsWith(u'#' + secs(rome(2026, 12, 18, 14, 30))));

    // A week later the next occurrence of the series is listed with an id of its own.
    m_clock->set(rome(2026, 12, 24, 9, 0));
    // The window moves with the clock, but only a new load reads it again. From the 24th the
    // meeting of the 17th is gone, and the weekly series that began on Friday the 18th shows up on
    // Friday the 25th.
    loadAndWait();
    ASSERT_EQ(store().events().size(), 1);
    EXPECT_EQ(store().events()[0].start, rome(2026, 12, 25, 14, 30));
    EXPECT_NE(store().events()[0].id, events[1].id);
    // The part before "#" is the UID and stays the same across the series; only the start behind
    // it differs.
    EXPECT_EQ(store().events()[0].id.section(u'#', 0, 0), events[1].id.section(u'#', 0, 0));
}

TEST_F(CalendarStoreTest, attendeesAreTheFirstTwentyDistinctOtherNamesInOrder)
{
    qputenv("EMAIL", "me@example.com");
    // Each line tries one rule. Without a CN the name is made from the address, "jane.doe"
    // becoming "jane doe" and "john_smith" "john smith". The one-letter name and the one of 61
    // characters are dropped, ANNA repeats Anna but for case, and the spaces around Bruno are
    // trimmed.
    QByteArray attendees = "ATTENDEE;CN=Me Myself:mailto:ME@example.com\n"
                           "ATTENDEE:mailto:jane.doe@example.com\n"
                           "ATTENDEE:mailto:john_smith@example.com\n"
                           "ATTENDEE;CN=X:mailto:x@example.com\n"
                           "ATTENDEE;CN=\""
        + QByteArray(61, 'a')
        + "\":mailto:long@example.com\n"
          "ATTENDEE;CN=Anna:mailto:anna@example.com\n"
          "ATTENDEE;CN=ANNA:mailto:anna2@example.com\n"
          "ATTENDEE;CN=\"  Bruno \":mailto:bruno@example.com\n";
    // More guests than fit, so that the limit is what ends the list and not the end of the input.
    for (int i = 1; i <= 25; ++i)
        attendees
            += "ATTENDEE;CN=Guest " + QByteArray::number(i) + ":mailto:g" + QByteArray::number(i) + "@example.com\n";
    writeFile(calendarsFolder() + u"/a.ics"_qs,
        ics(event("UID:big\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:All hands\n" + attendees)
            + event("UID:none\nDTSTART:20261217T120000Z\nDTEND:20261217T130000Z\nSUMMARY:Alone\n")));
    loadAndWait();
    // Removed before the first fatal check below, so that a failure there does not leave the
    // variable set for the tests that follow in the same process.
    qunsetenv("EMAIL");

    ASSERT_EQ(store().events().size(), 2);
    QStringList expected = {u"jane doe"_qs, u"john smith"_qs, u"Anna"_qs, u"Bruno"_qs};
    // Four names come before the guests, so 16 guests fill the list to 20 and Guest 17 to Guest 25
    // are left out.
    for (int i = 1; i <= 16; ++i)
        expected.append(u"Guest %1"_qs.arg(i));
    EXPECT_EQ(store().events()[0].attendees, expected);
    EXPECT_TRUE(store().events()[1].attendees.isEmpty());

    // The same files read again give equal events, so nothing is published.
    QSignalSpy changed(&store(), &CalendarStore::eventsChanged);
    Q_EMIT folders().changed();
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(CalendarStoreTest, currentAndNextEventFollowTheClock)
{
    // A runs from 10:00 to 10:30 and B from 10:15 to 12:00, so they overlap for a quarter of an
    // hour.
    writeFile(calendarsFolder() + u"/a.ics"_qs,
        ics(event(
                "UID:a\nDTSTART;TZID=Europe/Rome:20261217T100000\nDTEND;TZID=Europe/Rome:20261217T103000\nSUMMARY:A\n")
            + event("UID:b\nDTSTART;TZID=Europe/Rome:20261217T101500\nDTEND;TZID=Europe/"
                    "Rome:20261217T120000\nSUMMARY:B\n")));
    loadAndWait();
    ASSERT_EQ(store().events().size(), 2);

    struct Case {
        QDateTime now;
        QString current; // empty: none
        QString next;
    };
    // An event is current from 5 minutes before its start to 5 minutes after its end, both ends
    // included: A from 9:55:00 to 10:35:00. The next event is the earliest one that has not ended,
    // so at 10:20 it is still A although A is running, and at 12:05:00 there is none while B is
    // still current.
    const QList<Case> cases = {
        {rome(2026, 12, 17, 9, 54, 59), {}, u"a"_qs},
        {rome(2026, 12, 17, 9, 55, 0), u"a"_qs, u"a"_qs},
        {rome(2026, 12, 17, 10, 20, 0), u"a"_qs, u"a"_qs}, // overlapping: the earlier start wins
        {rome(2026, 12, 17, 10, 35, 0), u"a"_qs, u"b"_qs}, // a has ended, still current for 5 minutes
        {rome(2026, 12, 17, 10, 35, 1), u"b"_qs, u"b"_qs},
        {rome(2026, 12, 17, 12, 5, 0), u"b"_qs, {}},
        {rome(2026, 12, 17, 12, 5, 1), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        m_clock->set(c.now);
        // No event becomes an empty string, which is how the table writes "none". The events are
        // not loaded again between the cases; only the clock moves.
        EXPECT_EQ(store().currentEvent() ? store().currentEvent()->id : QString(), c.current);
        EXPECT_EQ(store().nextUpcoming() ? store().nextUpcoming()->id : QString(), c.next);
    }
}

TEST_F(CalendarStoreTest, togglingKeepsTheSelectionRules)
{
    for (const char *name : {"A", "B", "C"})
        writeFile(calendarsFolder() + u'/' + QLatin1StringView(name) + u".ics"_qs,
            ics(event("UID:" + QByteArray(name)
                + "\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:" + QByteArray(name) + "\n")));
    const QString a = calendarsFolder() + u"/A.ics"_qs;
    const QString b = calendarsFolder() + u"/B.ics"_qs;
    const QString c = calendarsFolder() + u"/C.ics"_qs;
    // Reads the stored setting and not the store's own state. It is compared as a set because the
    // order of the saved IDs carries no meaning, and a missing key reads as empty.
    auto saved = [] {
        const QStringList ids = Defaults::shared().stringArray(u"selectedCalendarIDs"_qs).value_or(QStringList());
        return QSet<QString>(ids.begin(), ids.end());
    };
    auto titles = [this] {
        QStringList found;
        for (const CalEvent &e : store().events())
            found.append(e.title);
        // The three events start at the same time, so the titles are sorted to keep the comparison
        // independent of their order in the store.
        found.sort();
        return found.join(u',');
    };
    loadAndWait();
    EXPECT_EQ(titles(), u"A,B,C"_qs);

    // Nothing is stored while all calendars are shown, so hiding one has to write out the others:
    // hiding B saves A and C. The events follow without another load.
    store().toggleCalendar(b);
    EXPECT_EQ(saved(), (QSet<QString>{a, c}));
    EXPECT_EQ(titles(), u"A,C"_qs);
    EXPECT_FALSE(store().isCalendarSelected(b));
    store().toggleCalendar(b);
    EXPECT_TRUE(saved().isEmpty()) << "the set of all calendars is stored as empty";
    EXPECT_TRUE(store().isShowingAllCalendars());

    store().toggleCalendar(a);
    store().toggleCalendar(b);
    EXPECT_EQ(saved(), (QSet<QString>{c}));
    // C was the last one selected. An empty saved set already means "all", so hiding everything
    // needs the separate hidesAllCalendars flag; without it this state would read back as showing
    // all.
    store().toggleCalendar(c);
    EXPECT_TRUE(store().hidesAllCalendars());
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_EQ(Defaults::shared().boolean(u"hidesAllCalendars"_qs), std::optional<bool>(true));
    EXPECT_TRUE(store().events().isEmpty());
    EXPECT_FALSE(store().isCalendarSelected(a));

    // Leaving the hidden state starts from nothing selected, so only A comes back and not the
    // selection from before.
    store().toggleCalendar(a);
    EXPECT_FALSE(store().hidesAllCalendars());
    EXPECT_EQ(saved(), (QSet<QString>{a}));
    EXPECT_EQ(titles(), u"A"_qs);

    store().showAllCalendars();
    EXPECT_EQ(titles(), u"A,B,C"_qs);

    // On a computer with one calendar, showing it after hiding all stores "all".
    QFile::remove(b);
    QFile::remove(c);
    // The store has to learn that A is the only calendar left. Only then does a selection of just
    // A equal the full set, which is saved as empty.
    loadAndWait();
    store().toggleCalendar(a);
    EXPECT_TRUE(store().hidesAllCalendars());
    store().toggleCalendar(a);
    EXPECT_FALSE(store().hidesAllCalendars());
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(CalendarStoreTest, aStaleSelectionShowsEverythingAndWarnsOncePerRun)
{
    writeFile(calendarsFolder() + u"/A.ics"_qs,
        ics(event("UID:a\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:A\n")));
    writeFile(calendarsFolder() + u"/B.ics"_qs,
        ics(event("UID:b\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:B\n")));
    // The saved ID matches no calendar on disk. Taken literally it would leave an empty list, so
    // the store falls back to showing everything and leaves a notice.
    Defaults::shared().set(u"selectedCalendarIDs"_qs, QStringList{u"/gone/calendar.ics"_qs});

    loadAndWait();
    EXPECT_TRUE(store().selectionIsStale());
    EXPECT_TRUE(store().isShowingAllCalendars());
    EXPECT_EQ(store().events().size(), 2);
    loadAndWait();
    EXPECT_EQ(logged(u"Calendari non trovati"_qs).size(), 1) << "one notice per run";

    // Toggling from a stale selection starts from all calendars.
    store().toggleCalendar(calendarsFolder() + u"/A.ics"_qs);
    // Hiding A leaves B, and the ID that was not found is gone from the selection, which also ends
    // the stale state.
    EXPECT_EQ(store().selectedCalendarIDs(), (QSet<QString>{calendarsFolder() + u"/B.ics"_qs}));
    EXPECT_FALSE(store().selectionIsStale());

    // A valid fetch clears the flag, so a later stale selection warns again.
    Defaults::shared().set(u"selectedCalendarIDs"_qs, QStringList{u"/gone/again.ics"_qs});
    // A second store on the same folder and clock stands for another run of the program: it gives
    // a notice of its own, which brings the total in the log to two.
    CalendarStore second(m_folders, *m_clock);
    loadAndWait(second);
    EXPECT_TRUE(second.selectionIsStale());
    second.showAllCalendars();
    EXPECT_FALSE(second.selectionIsStale());
    EXPECT_EQ(logged(u"Calendari non trovati"_qs).size(), 2);
}

TEST_F(CalendarStoreTest, aBrokenSourceIsSkippedWithOneLogLine)
{
    writeFile(calendarsFolder() + u"/good.ics"_qs,
        ics(event("UID:g\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:Good\n")));
    writeFile(calendarsFolder() + u"/broken.ics"_qs, "this is not a calendar\n\x01\x02");
    // A damaged item costs only itself: ok.ics in the same folder is still listed, so the folder
    // is not given up as a whole.
    writeFile(calendarsFolder() + u"/team/item.ics"_qs, "BEGIN:VEVENT\r\nnot closed");
    writeFile(calendarsFolder() + u"/team/ok.ics"_qs,
        ics(event("UID:t\nDTSTART:20261217T120000Z\nDTEND:20261217T130000Z\nSUMMARY:Team\n")));
    ::mkfifo(QFile::encodeName(calendarsFolder() + u"/fifo.ics"_qs).constData(), 0600);

    // Loaded twice to show that an unchanged broken file is logged once, not once per load. The
    // FIFO has no writer, so a plain blocking open for reading would never return and the load
    // would not finish.
    loadAndWait();
    loadAndWait();
    QStringList titles;
    for (const CalEvent &e : store().events())
        titles.append(e.title);
    EXPECT_EQ(titles, (QStringList{u"Good"_qs, u"Team"_qs}));
    EXPECT_EQ(logged(u"broken.ics"_qs).size(), 1);
    EXPECT_EQ(logged(u"item.ics"_qs).size(), 1);
}

TEST_F(CalendarStoreTest, aChangedFolderReloadsTheEvents)
{
    // The empty state is loaded first, so that the events seen later can only come from files
    // written after it.
    loadAndWait();
    EXPECT_TRUE(store().events().isEmpty());
    QSignalSpy changed(&store(), &CalendarStore::eventsChanged);
    writeFile(calendarsFolder() + u"/new.ics"_qs,
        ics(event("UID:n\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:New\n")));
    // No load is asked for here: the backend has to notice the new file by itself and make the
    // store read again.
    ASSERT_TRUE(waitUntil([&] { return store().events().size() == 1; }));
    // A new vdir folder with an item is seen as well.
    writeFile(calendarsFolder() + u"/team/x.ics"_qs,
        ics(event("UID:x\nDTSTART:20261217T120000Z\nDTEND:20261217T130000Z\nSUMMARY:X\n")));
    ASSERT_TRUE(waitUntil([&] { return store().events().size() == 2; }));
    EXPECT_EQ(store().calendars().size(), 2);
}

TEST_F(CalendarStoreTest, aBurstOfChangeNoticesCostsTwoReloads)
{
    auto fake = std::make_shared<CalendarBackendFake>();
    // The store shares the backend with the test, which keeps its own pointer to send notices and
    // read the load counter.
    CalendarStore coalescing(fake, *m_clock);
    for (int i = 0; i < 10; ++i) {
        Q_EMIT fake->changed();
        m_clock->advance(10ms);
    }
    // The first notice loads at once. The nine after it fall within the next 100 ms of the test's
    // clock and merge into one pending reload, so ten notices cost two loads.
    EXPECT_EQ(fake->loads, 1);
    EXPECT_TRUE(coalescing.isReloadPending());
    ASSERT_TRUE(waitUntil([&] { return fake->loads == 2; }, 5s));
    EXPECT_FALSE(coalescing.isReloadPending()) << "no further reload follows";

    // After a quiet half second a notice reloads at once again.
    m_clock->advance(600ms);
    Q_EMIT fake->changed();
    EXPECT_EQ(fake->loads, 3);
}

TEST_F(CalendarStoreTest, accessFollowsTheBackend)
{
    auto fake = std::make_shared<CalendarBackendFake>();
    fake->accessState = CalendarBackend::Access::notDetermined;
    CalendarStore asking(fake, *m_clock);
    EXPECT_FALSE(asking.authorized());
    // While access is undecided, loading does nothing and does not ask either; only requestAccess
    // does.
    asking.loadIfAuthorized();
    EXPECT_EQ(fake->loads, 0);
    asking.requestAccess();
    EXPECT_FALSE(asking.asked()) << "only once the answer came";
    // The answer arrives through the event loop. Once it is a grant the store loads by itself,
    // hence the one load below.
    ASSERT_TRUE(waitUntil([&] { return asking.asked(); }));
    EXPECT_TRUE(asking.authorized());
    EXPECT_EQ(fake->loads, 1);

    auto refused = std::make_shared<CalendarBackendFake>();
    refused->accessState = CalendarBackend::Access::denied;
    CalendarStore denied(refused, *m_clock);
    // A refusal already given is final for the store: it counts as asked at once, and the backend
    // is neither asked again nor loaded.
    denied.requestAccess();
    EXPECT_TRUE(denied.asked());
    EXPECT_FALSE(denied.authorized());
    EXPECT_EQ(refused->accessRequests, 0);
    EXPECT_EQ(refused->loads, 0);

    // On Linux there is nothing to ask: access reads as granted, and the settings are the folder.
    EXPECT_EQ(folders().access(), CalendarBackend::Access::fullAccess);
    QList<QUrl> opened;
    // The opener is replaced so that openSettings() records the address instead of starting a file
    // manager on the machine that runs the tests.
    folders().setOpener([&opened](const QUrl &url) { opened.append(url); });
    store().requestAccess();
    EXPECT_TRUE(store().asked());
    EXPECT_TRUE(store().authorized());
    store().openSettings();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(calendarsFolder())}));
}

} // namespace
