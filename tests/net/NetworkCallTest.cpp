#include "Core/net/NetworkCall.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/StreamServer.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <QCoro/QCoroTask>

#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Reply = HttpTestServer::Reply;

namespace {

class NetworkCallTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        ASSERT_TRUE(m_server.start());
    }

    void TearDown() override
    {
        // The managers this case let go are deleted now, while the event loop runs, each taking
        // its network thread down with it; left to the end of the program, a thread still
        // finishing there leaves its objects to the leak checker.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        NorvaneTest::TearDown();
    }

    NetworkCall::Result get(const QString &path, NetworkCall::Options options = {})
    {
        const std::shared_ptr<QNetworkAccessManager> manager = NetworkCall::makeManager();
        return QCoro::waitFor(
            NetworkCall::send(*manager, "GET", QNetworkRequest(m_server.baseUrl().resolved(QUrl(path))), {}, options));
    }

    HttpTestServer m_server;
};

TEST_F(NetworkCallTest, BodiesAreReadUpToTheCap)
{
    struct Case {
        qint64 size;
        qint64 cap;
        bool tooLarge;
    };
    const Case cases[] = {
        {1000, 1000, false},
        {1001, 1000, true},
        {0, 1000, false},
        {9 * 1024 * 1024, 8 * 1024 * 1024, true},
        {8 * 1024 * 1024, 8 * 1024 * 1024, false},
    };
    for (const Case &c : cases) {
        const QByteArray body(c.size, 'x');
        m_server.enqueue(Reply::bytes(body, "text/plain"));
        const NetworkCall::Result result = get(u"/body"_qs, {.maxBodyBytes = c.cap});
        EXPECT_EQ(result.tooLarge, c.tooLarge) << c.size;
        EXPECT_EQ(result.answered(), !c.tooLarge) << c.size;
        EXPECT_EQ(result.body.size(), c.tooLarge ? 0 : c.size) << c.size;
        if (!c.tooLarge) {
            EXPECT_EQ(result.status, 200);
        }
    }
}

TEST_F(NetworkCallTest, TransportFailuresHaveNoStatus)
{
    Reply held = Reply::json("{}");
    held.delay = 20s;
    m_server.enqueue(held);
    const NetworkCall::Result late = get(u"/late"_qs, {.timeout = 30ms});
    EXPECT_EQ(late.error, QNetworkReply::TimeoutError);
    EXPECT_FALSE(late.status);
    EXPECT_EQ(NetworkCall::describe(late.error), u"tempo scaduto");

    // Qt sends a request once more on a connection closed under it: every attempt is dropped.
    m_server.setHandler([](const HttpTestServer::Request &) { return Reply::dropped(); });
    const NetworkCall::Result dropped = get(u"/dropped"_qs);
    EXPECT_FALSE(dropped.status);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/x?key=SECRET").arg(closed.serverPort()));
    closed.close();
    const std::shared_ptr<QNetworkAccessManager> manager = NetworkCall::makeManager();
    const NetworkCall::Result refused
        = QCoro::waitFor(NetworkCall::send(*manager, "GET", QNetworkRequest(url), {}, {}));
    EXPECT_EQ(refused.error, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(NetworkCall::describe(refused.error), u"connessione rifiutata dal server");
}

TEST_F(NetworkCallTest, RedirectsFollowThePolicy)
{
    HttpTestServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    elsewhere.enqueue(Reply::json("{}"));
    const auto redirect = [](const QByteArray &location) {
        Reply reply = Reply::bytes({}, "text/plain", 302);
        reply.headers.append({"Location", location});
        return reply;
    };

    m_server.enqueue(redirect("/there"));
    m_server.enqueue(Reply::json(R"({"here":1})"));
    const NetworkCall::Result followed = get(u"/start"_qs);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, R"({"here":1})");
    EXPECT_EQ(m_server.requests().last().path, u"/there");

    m_server.enqueue(redirect(elsewhere.baseUrl().toString().toUtf8() + "/x"));
    const NetworkCall::Result away = get(u"/start"_qs);
    EXPECT_NE(away.status, 200);
    EXPECT_EQ(elsewhere.requestCount(), 0);

    m_server.enqueue(redirect("/manual"));
    const NetworkCall::Result manual = get(u"/start"_qs, {.redirects = NetworkCall::Redirects::manual});
    EXPECT_EQ(manual.status, 302);
    EXPECT_EQ(manual.location, QUrl(u"/manual"_qs));
    EXPECT_EQ(m_server.requestCount(), 4);
}

// The last owner lets the manager go as soon as a timed-out call returns, while Qt is still
// in its time-out handling; valgrind reports any use of the freed manager or reply.
TEST_F(NetworkCallTest, AManagerDroppedRightAfterATimeOutOutlivesQtsUse)
{
    Reply held = Reply::json("{}");
    held.delay = 60s;
    // A copy: on a busy machine the last request reaches the server after the loop, while the
    // fixture ends.
    m_server.setHandler([held](const HttpTestServer::Request &) { return held; });
    for (int run = 0; run < 25; ++run) {
        const NetworkCall::Result result = QCoro::waitFor([&]() -> QCoro::Task<NetworkCall::Result> {
            const std::shared_ptr<QNetworkAccessManager> manager = NetworkCall::makeManager();
            QNetworkRequest request(m_server.baseUrl());
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            co_return co_await NetworkCall::send(*manager, "POST", request, "{}", {.timeout = 10ms});
        }());
        ASSERT_EQ(result.error, QNetworkReply::TimeoutError);
    }
}

// An alarm turns a hang into a failed test.
class Watchdog
{
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
};

NetworkCall::Result getFrom(const QUrl &url, NetworkCall::Options options)
{
    const std::shared_ptr<QNetworkAccessManager> manager = NetworkCall::makeManager();
    return QCoro::waitFor(NetworkCall::send(*manager, "GET", QNetworkRequest(url), {}, std::move(options)));
}

// While the event loop is busy elsewhere, Qt's own network thread reads no further than a
// bounded buffer: the server cannot get far ahead, instead of the whole body piling up in memory.
TEST_F(NetworkCallTest, ABodyNotYetTakenIsHeldInABoundedBuffer)
{
    const Watchdog watchdog(120);
    constexpr qint64 total = qint64(512) << 20;
    StreamServer server(StreamServer::Mode::flood, total);
    ASSERT_TRUE(server.listening());
    qint64 aheadOfUs = 0;
    NetworkCall::Options options;
    options.maxBodyBytes = total;
    options.sink = [&](const QByteArray &) {
        // The first piece holds this thread until the server stops gaining (or has sent all).
        qint64 last = -1;
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!server.finished() && std::chrono::steady_clock::now() < end) {
            const qint64 now = server.written();
            if (now == last)
                break;
            last = now;
            std::this_thread::sleep_for(300ms);
        }
        aheadOfUs = server.written();
        return false;
    };
    const NetworkCall::Result result = getFrom(server.url(u"/flood.mp3"_qs), options);
    EXPECT_TRUE(result.sinkFailed);
    EXPECT_LT(aheadOfUs, qint64(64) << 20) << "the whole body was read into memory";
}

// A server that drips a byte at a time keeps every pause short: only the deadline ends it.
TEST_F(NetworkCallTest, TheDeadlineEndsATransferThatNeverPauses)
{
    const Watchdog watchdog(60);
    StreamServer server(StreamServer::Mode::drip, 1 << 20, 10ms);
    ASSERT_TRUE(server.listening());
    const auto start = std::chrono::steady_clock::now();
    const NetworkCall::Result result = getFrom(server.url(u"/drip.mp3"_qs),
        {.timeout = 2s, .sink = [](const QByteArray &) { return true; }, .deadline = 300ms});
    EXPECT_EQ(result.error, QNetworkReply::TimeoutError);
    EXPECT_FALSE(result.cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// A stop ends the exchange under way, and any exchange sent with it afterwards before it starts.
TEST_F(NetworkCallTest, AStopEndsTheExchangeUnderWayAndEveryLaterOne)
{
    const Watchdog watchdog(60);
    StreamServer server(StreamServer::Mode::drip, 1 << 20, 10ms);
    ASSERT_TRUE(server.listening());
    auto stop = std::make_shared<NetworkCall::Stop>();
    NetworkCall::Options options;
    options.timeout = 30s;
    options.stop = stop;
    options.sink = [](const QByteArray &) { return true; };
    options.progress = [stop](qint64 received, qint64) {
        if (received >= 3)
            stop->stop();
    };
    const NetworkCall::Result result = getFrom(server.url(u"/drip.mp3"_qs), options);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.error, QNetworkReply::OperationCanceledError);
    EXPECT_GE(result.received, 3);

    m_server.enqueue(Reply::json("{}"));
    const NetworkCall::Result later = get(u"/later"_qs, {.stop = stop});
    EXPECT_TRUE(later.cancelled);
    EXPECT_EQ(m_server.requestCount(), 0);
}

} // namespace
