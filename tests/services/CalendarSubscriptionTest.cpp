#include "platform/calendar/CalendarSubscriptions.h"
#include "tests/ai/QtPrinters.h"
#include "tests/services/CalendarTestSupport.h"
#include "tests/support/HttpTestServer.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

class CalendarSubscriptionTest : public CalendarTest
{
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        ASSERT_TRUE(m_server.start());
        m_address = m_server.baseUrl().toString() + u"/private/SECRET123/team.ics"_qs;
    }

    void refreshAndWait()
    {
        QSignalSpy refreshed(&folders().subscriptions(), &CalendarSubscriptions::refreshed);
        folders().subscriptions().refresh();
        ASSERT_TRUE(refreshed.wait(10000));
    }
    QStringList titles()
    {
        QStringList found;
        for (const CalEvent &e : store().events())
            found.append(e.title);
        return found;
    }

    HttpTestServer m_server;
    QString m_address;
};

TEST_F(CalendarSubscriptionTest, aSubscribedCalendarIsDownloadedAndKeptWhenLaterRepliesAreRefused)
{
    QByteArray reply = ics(event("UID:s\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:Subscribed\n"),
        "X-WR-CALNAME:Squadra\n");
    m_server.setHandler(
        [&reply](const HttpTestServer::Request &) { return HttpTestServer::Reply::bytes(reply, "text/calendar"); });
    Defaults::shared().set(u"calendarSubscriptions"_qs, QStringList{m_address, u"http://example.com/plain.ics"_qs});

    store().loadIfAuthorized();
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{u"Subscribed"_qs}; }))
        << "the refresh at start tells the store";
    EXPECT_EQ(store().calendars(), (QList<CalInfo>{{m_address, u"Squadra"_qs}}));
    EXPECT_EQ(m_server.requestCount(), 1) << "plain http to another host is never fetched";
    EXPECT_EQ(logged(u"example.com"_qs).size(), 1);

    struct Refusal {
        const char *name;
        HttpTestServer::Reply reply;
        QString logged;
    };
    const QList<Refusal> refusals = {
        {"notICalendar", HttpTestServer::Reply::html("<html>login</html>"), u"not an iCalendar file"_qs},
        {"brokenICalendar",
            HttpTestServer::Reply::bytes("BEGIN:VCALENDAR\r\nBEGIN:VEVENT", "text/calendar"),
            u"not an iCalendar file"_qs},
        {"tooLarge",
            HttpTestServer::Reply::bytes(ics(event("UID:big\nDESCRIPTION:" + QByteArray(11 * 1024 * 1024, 'x') + "\n")),
                "text/calendar"),
            u"larger than 10 MiB"_qs},
        {"serverError", HttpTestServer::Reply::html("oops", 500), u"HTTP 500"_qs},
        {"redirectToPlainHttp",
            HttpTestServer::Reply{302, {{"Location", "http://example.com/elsewhere.ics"}}, {}, 0ms, false},
            u"download failed"_qs},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const qsizetype before = logged(refusal.logged).size();
        m_server.setHandler([&refusal](const HttpTestServer::Request &) { return refusal.reply; });
        refreshAndWait();
        EXPECT_EQ(logged(refusal.logged).size(), before + 1);
        store().loadIfAuthorized();
        EXPECT_EQ(titles(), QStringList{u"Subscribed"_qs}) << "the last good copy stays";
    }

    // A good reply replaces the copy, and the store hears of it.
    reply = ics(event("UID:s2\nDTSTART:20261218T100000Z\nDTEND:20261218T110000Z\nSUMMARY:Updated\n"));
    m_server.setHandler(
        [&reply](const HttpTestServer::Request &) { return HttpTestServer::Reply::bytes(reply, "text/calendar"); });
    folders().subscriptions().refresh();
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{u"Updated"_qs}; }));
    EXPECT_EQ(store().calendars().constFirst().title, u"team"_qs) << "no name: the address's file name";

    for (const QString &line : *m_logged)
        EXPECT_FALSE(line.contains(u"SECRET123"_qs)) << line.toStdString();
}

TEST_F(CalendarSubscriptionTest, onlyHttpsOrLoopbackAddressesAreAllowed)
{
    struct Case {
        const char *address;
        bool allowed;
    };
    for (const Case &c : {Case{"https://calendar.example.com/a.ics", true},
             Case{"http://calendar.example.com/a.ics", false},
             Case{"http://127.0.0.1:8080/a.ics", true},
             Case{"http://[::1]:8080/a.ics", true},
             Case{"http://localhost/a.ics", true},
             Case{"http://127.0.0.1.example.com/a.ics", false},
             Case{"webcal://calendar.example.com/a.ics", false},
             Case{"file:///etc/passwd", false},
             Case{"ftp://calendar.example.com/a.ics", false}}) {
        EXPECT_EQ(CalendarSubscriptions::isAllowed(QUrl(QString::fromLatin1(c.address))), c.allowed) << c.address;
    }
}

} // namespace
