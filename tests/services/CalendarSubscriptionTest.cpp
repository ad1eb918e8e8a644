/*
 * Checks the path of a subscribed calendar from its address in the settings through the download
 * to the events in the store, against servers on the local machine. Setting calendarSubscriptions
 * or calling refresh() starts the fetches; each answer is either kept as the calendar's copy or
 * refused with a log line, and the store reads the copies like other calendars. The last two tests
 * need no server, since they call the static address rules directly.
 */
#include "platform/calendar/CalendarSubscriptions.h"
#include "tests/ai/QtPrinters.h"
#include "tests/services/CalendarTestSupport.h"
#include "tests/support/HttpTestServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

class CalendarSubscriptionTest : public CalendarTest
{
protected:
    // The base fixture is set up first, as the rest builds on it. A fatal failure here keeps the
    // test body from running, so no test works with a server that did not start.
    void SetUp() override
    {
        CalendarTest::SetUp();
        ASSERT_TRUE(m_server.start());
        // The path holds a recognisable word, so that the first test can search the log for it.
        m_address = m_server.baseUrl().toString() + u"/private/SECRET123/team.ics"_qs;
    }

    // QSignalSpy::wait sees only signals sent during the wait, so this relies on refresh()
    // finishing through the event loop and not before it returns. The ASSERT leaves this helper
    // only, not the calling test.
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
    // The handler holds a reference to reply, not a copy, so reply has to live as long as requests
    // can arrive in this test.
    m_server.setHandler(
        [&reply](const HttpTestServer::Request &) { return HttpTestServer::Reply::bytes(reply, "text/calendar"); });
    // The second address is plain http to a host that is not this machine. It is refused before
    // any fetch, leaves one log line and does not get in the way of the first.
    Defaults::shared().set(u"calendarSubscriptions"_qs, QStringList{m_address, u"http://example.com/plain.ics"_qs});

    loadAndWait();
    // The first load can run before the download has ended. The test then waits without asking for
    // another load, so the finished refresh has to reach the store on its own.
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{u"Subscribed"_qs}; }))
        << "the refresh at start tells the store";
    // The subscription's address serves as the calendar's ID, and the title comes from
    // X-WR-CALNAME.
    EXPECT_EQ(store().calendars(), (QList<CalInfo>{{m_address, u"Squadra"_qs}}));
    EXPECT_EQ(m_server.requestCount(), 1) << "plain http to another host is never fetched";
    EXPECT_EQ(logged(u"example.com"_qs).size(), 1);

    struct Refusal {
        const char *name;
        HttpTestServer::Reply reply;
        QString logged;
    };
    // The broken calendar starts correctly but is never closed, so looking at its first line would
    // not be enough to refuse it. The large one has 11 MiB of description against a limit of 10
    // MiB. The last one redirects to the very path that was asked for.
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
            u"redirected to an address that is not fetched"_qs},
        {"redirectToItself",
            HttpTestServer::Reply{302, {{"Location", "/private/SECRET123/team.ics"}}, {}, 0ms, false},
            u"redirect loop"_qs},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Two cases share the same log text, so the test looks for one line more than before
        // instead of a fixed count: the second of them goes from one line to two.
        const qsizetype before = logged(refusal.logged).size();
        m_server.setHandler([&refusal](const HttpTestServer::Request &) { return refusal.reply; });
        refreshAndWait();
        EXPECT_EQ(logged(refusal.logged).size(), before + 1);
        // Loading again makes the titles come from the stored copy, not from events the store
        // still held in memory.
        loadAndWait();
        EXPECT_EQ(titles(), QStringList{u"Subscribed"_qs}) << "the last good copy stays";
    }

    // A good reply replaces the copy, and the store hears of it.
    reply = ics(event("UID:s2\nDTSTART:20261218T100000Z\nDTEND:20261218T110000Z\nSUMMARY:Updated\n"));
    // The handler of the last refusal is still in place, so giving reply a new text is not enough;
    // the server has to be told to send it again.
    m_server.setHandler(
        [&reply](const HttpTestServer::Request &) { return HttpTestServer::Reply::bytes(reply, "text/calendar"); });
    folders().subscriptions().refresh();
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{u"Updated"_qs}; }));
    EXPECT_EQ(store().calendars().constFirst().title, u"team"_qs) << "no name: the address's file name";

    // Whoever knows a private feed address can usually read the feed, so neither the refusals nor
    // the redirects above may write its path to the log.
    for (const QString &line : *m_logged)
        EXPECT_FALSE(line.contains(u"SECRET123"_qs)) << line.toStdString();
}

// A server that answers with headers and then one byte now and then, never quite idle.
class DrippingServer : public QObject
{
public:
    bool start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket belonged to m_server; from here on it lives as long as this object or
                // until it is deleted earlier.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The header promises 100000 bytes. At ten bytes a second the rest would take
                    // more than two and a half hours, so the client has to end the download
                    // itself.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/calendar\r\nContent-Length: 100000\r\n\r\n"
                                  "BEGIN:VCALENDAR\r\n");
                    // A child of the socket, so the timer goes away with it and never writes to a
                    // deleted socket.
                    auto *drip = new QTimer(socket);
                    connect(drip, &QTimer::timeout, socket, [socket] { socket->write("X"); });
                    drip->start(100);
                });
            }
        });
        // Without a port the system picks a free one, so url() gives a usable address only after
        // start() has succeeded.
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/drip.ics").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// A feed that drips holds no other back: each lands on its own, and the dripping one ends at
// its overall limit with one log line.
TEST_F(CalendarSubscriptionTest, eachFeedLandsOnItsOwnAndASlowOneEndsAtItsLimit)
{
    DrippingServer drip;
    ASSERT_TRUE(drip.start());
    const QByteArray reply = ics(event("UID:q\nDTSTART:20261217T100000Z\nDTEND:20261217T110000Z\nSUMMARY:Quick\n"));
    m_server.setHandler(
        [&reply](const HttpTestServer::Request &) { return HttpTestServer::Reply::bytes(reply, "text/calendar"); });
    // Short limits, set before the addresses so that they hold for the first fetch, keep the test
    // to a few seconds.
    folders().subscriptions().setTimeLimits(2s, 3s);
    QSignalSpy refreshed(&folders().subscriptions(), &CalendarSubscriptions::refreshed);
    // The slow feed is listed first: if the feeds were fetched one after the other, Quick would
    // have to wait for it.
    Defaults::shared().set(u"calendarSubscriptions"_qs, QStringList{drip.url(), m_address});

    loadAndWait();
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{u"Quick"_qs}; }));
    // The fast feed has landed, so the next refreshed signal after this count belongs to the slow
    // one giving up.
    const qsizetype whileDripping = refreshed.size();
    ASSERT_TRUE(waitUntil([&] { return refreshed.size() > whileDripping; }, 15s)) << "the slow feed ends";
    EXPECT_EQ(logged(u"no complete answer in time"_qs).size(), 1);
    EXPECT_EQ(titles(), QStringList{u"Quick"_qs});
}

// Redirects in a circle end as a loop, and a chain longer than the limit ends too.
TEST_F(CalendarSubscriptionTest, aRedirectLoopIsToldAsSuch)
{
    m_server.setHandler([](const HttpTestServer::Request &request) -> HttpTestServer::Reply {
        if (request.path.endsWith(u"/a.ics"))
            return HttpTestServer::Reply{302, {{"Location", "b.ics"}}, {}, 0ms, false};
        if (request.path.endsWith(u"/b.ics"))
            return HttpTestServer::Reply{302, {{"Location", "a.ics"}}, {}, 0ms, false};
        // The other path never repeats: 0.ics leads to 1.ics, that to 2.ics and so on. No address
        // comes up twice, so only the limit on the number of redirects can end it.
        const int hop = request.path.section(u'/', -1).section(u'.', 0, 0).toInt();
        return HttpTestServer::Reply{301, {{"Location", QByteArray::number(hop + 1) + ".ics"}}, {}, 0ms, false};
    });
    (void)folders(); // its subscriptions follow the setting
    Defaults::shared().set(u"calendarSubscriptions"_qs,
        QStringList{m_server.baseUrl().toString() + u"/loop/a.ics"_qs,
            m_server.baseUrl().toString() + u"/chain/0.ics"_qs});
    ASSERT_TRUE(waitUntil([&] { return logged(u"redirect"_qs).size() >= 2; }));
    EXPECT_EQ(logged(u"redirect loop"_qs).size(), 1);
    EXPECT_EQ(logged(u"too many redirects"_qs).size(), 1);
    // The chain costs its first request and one for each redirect followed, kMaxRedirects + 1
    // together. The loop may add three: a.ics, b.ics and at most one more before it is recognised.
    EXPECT_LE(m_server.requestCount(), 3 + CalendarSubscriptions::kMaxRedirects + 1);
}

TEST_F(CalendarSubscriptionTest, anHttpsFeedIsNeverFollowedToPlainHttp)
{
    struct Case {
        const char *from;
        const char *to;
        bool allowed;
    };
    // A redirect is judged by both ends. Loopback over plain http is a valid target for a feed
    // that is itself on loopback, but not for one that began with https, although the same address
    // could be subscribed to directly.
    for (const Case &c : {Case{"https://a.example/x.ics", "https://b.example/y.ics", true},
             Case{"https://a.example/x.ics", "http://b.example/y.ics", false},
             Case{"https://a.example/x.ics", "http://127.0.0.1:8080/y.ics", false},
             Case{"https://a.example/x.ics", "http://localhost/y.ics", false},
             Case{"http://127.0.0.1:8080/x.ics", "http://127.0.0.1:8081/y.ics", true},
             Case{"http://127.0.0.1:8080/x.ics", "https://a.example/y.ics", true},
             Case{"http://127.0.0.1:8080/x.ics", "http://a.example/y.ics", false},
             Case{"https://a.example/x.ics", "file:///etc/passwd", false}}) {
        EXPECT_EQ(CalendarSubscriptions::isAllowedRedirect(QUrl(QString::fromLatin1(c.from)),
                      QUrl(QString::fromLatin1(c.to))),
            c.allowed)
            << c.from << " → " << c.to;
    }
}

TEST_F(CalendarSubscriptionTest, onlyHttpsOrLoopbackAddressesAreAllowed)
{
    struct Case {
        const char *address;
        bool allowed;
    };
    // The host has to match as a whole: 127.0.0.1.example.com only begins like the loopback
    // address and is an ordinary remote name. Schemes other than http and https are refused,
    // webcal among them.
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
