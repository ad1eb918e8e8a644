/*
 * Runs ShareServiceHttp against a local HTTP server and checks both what it sends and what it
 * makes of the answers. A test queues replies or sets a handler, calls publish() or unpublish(),
 * which wait for the coroutine to end, and then reads the recorded requests by their index. The
 * endpoint comes from the Defaults and the token from a fake store; the fixture sets both before
 * each test, and some tests then replace them with unusable values. Replies that come too late,
 * redirects and ports with no usable service behind them stand in for the ways a network can fail.
 */
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/ShareServiceHttp.h"
#include "platform/crypto/Crypto.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
using Kind = ShareService::ShareError::Kind;

namespace {

// Requests must carry this token in their body, and the captured output must not contain it.
const QString s_token = QStringLiteral("0123456789abcdef0123456789abcdef");

// Everything Qt and our logger print during a test, to prove no secret reaches a log.
QStringList s_printed;
// Qt takes a plain function pointer as message handler, which cannot carry the fixture along, so
// the messages go into a global list. While it is installed, Qt's messages are collected and not
// printed.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_printed.append(message);
}

class ShareServiceTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        ASSERT_TRUE(m_server.start());
        m_tokens = std::make_shared<FakeTokenStore>();
        m_tokens->token = s_token;
        ShareConfig::setTokenStore(m_tokens);
        setEndpoint(QString(m_server.baseUrl().toString() + u"/api.php"));
        // The list outlives a single test, so it is emptied before the two captures are put in
        // place.
        s_printed.clear();
        m_previousHandler = qInstallMessageHandler(capture);
        Log::setSinkForTests([](Log::Area area, const QString &text) { s_printed.append(Log::prefix(area) + text); });
    }
    void TearDown() override
    {
        // The log sink, the message handler and the token store belong to the whole process. Left
        // in place, they would go on serving the tests that run after this one.
        Log::setSinkForTests({});
        qInstallMessageHandler(m_previousHandler);
        ShareConfig::setTokenStore(nullptr);
        NorvaneTest::TearDown();
    }

    static void setEndpoint(const QString &endpoint) { Defaults::shared().set(u"shareEndpoint"_qs, endpoint); }

    // The short limits keep failures cheap: two attempts of 400 ms with a pause of 20 ms end after
    // about 0.8 seconds.
    ShareServiceHttp service() const { return ShareServiceHttp({.timeout = 400ms, .retryDelay = 20ms}); }

    // Uses a new service for each call, so nothing is carried from one call to the next inside it.
    // The service is a named local because it has to outlive the coroutine that runs on it.
    std::expected<ShareServiceHttp::Publication, ShareService::ShareError> publish(const QString &markdown,
        const std::optional<QString> &transcript = std::nullopt,
        const std::optional<QString> &id = std::nullopt,
        const std::optional<QString> &key = std::nullopt)
    {
        ShareServiceHttp share = service();
        return QCoro::waitFor(share.publish(markdown, transcript, id, key));
    }

    std::expected<void, ShareService::ShareError> unpublish(const QString &id, const std::optional<QString> &key)
    {
        ShareServiceHttp share = service();
        return QCoro::waitFor(share.unpublish(id, key));
    }

    // Counts from zero over the requests of the current test. A request that was not made, or a
    // body that is no JSON object, gives an empty object, so the comparison fails without a crash.
    QJsonObject body(int index) const
    {
        return Json::parseObject(m_server.requests().value(index).body).value_or(QJsonObject());
    }

    // The URL in this reply has another host than the local endpoint, so a link that begins with
    // it must have been taken from the reply and not built from the settings.
    static HttpTestServer::Reply published(const char *id = "page1")
    {
        return HttpTestServer::Reply::json(
            QByteArray(R"({"id":")") + id + R"(","url":"https://share.norvane.app/p/)" + id + R"("})");
    }

    HttpTestServer m_server;
    std::shared_ptr<FakeTokenStore> m_tokens;
    // Stays null if SetUp stops because the server does not start. TearDown still runs then, and
    // installing a null handler gives Qt its default one back.
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(ShareServiceTest, KeyTextsDecodeOnlyToThirtyTwoBytes)
{
    // The first bytes are chosen for the two characters in which the base64 alphabets differ: fb
    // ff 00 is "+/8A" in the ordinary one and "-_8A" in the one for URLs.
    const QByteArray key = QByteArray::fromHex("fbff00112233445566778899aabbccddeeff00112233445566778899aabbccdd");
    const QString text = ShareServiceHttp::keyText(key);
    // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters once the padding is
    // left off.
    EXPECT_EQ(text.size(), 43);
    EXPECT_FALSE(text.contains(u'+') || text.contains(u'/') || text.contains(u'='));
    EXPECT_EQ(ShareServiceHttp::decodeKey(text), key);

    const QString tooShort = ShareServiceHttp::keyText(key.left(31));
    const QString tooLong = ShareServiceHttp::keyText(key + 'x');
    // Length alone does not decide. Qt's base64 decoder skips characters it does not know unless
    // told otherwise, so the text followed by "==" would still give 32 bytes, and it has to be
    // refused all the same.
    const QStringList bad{QString(),
        tooShort,
        tooLong,
        QString(text.left(42) + u'*'),
        QString(text + u"=="),
        text.left(41),
        QString(text).replace(0, 1, QStringLiteral("\u00e9"))};
    for (const QString &candidate : bad)
        EXPECT_EQ(ShareServiceHttp::decodeKey(candidate), std::nullopt) << candidate.toStdString();
}

TEST_F(ShareServiceTest, TranscriptParagraphsAreEscapedAndTrimmed)
{
    // A run of line breaks starts a new paragraph, a single one becomes <br>, and the blank end
    // leaves no empty <p>. The text has to be escaped before the tags are added, or the tags would
    // be escaped too.
    EXPECT_EQ(ShareServiceHttp::transcriptHTML(u"Tom & <Jerry>\n\n\nsecond\nline   \n\n \n"_qs),
        u"<p>Tom &amp; &lt;Jerry&gt;</p>\n<p>second<br>line</p>");

    // A null text and one of mere white space count as no transcript: both fields are left out,
    // not sent empty.
    for (const QString &blank : {QString(), u" \n\t\n"_qs}) {
        const QJsonObject content = Json::parseObject(ShareServiceHttp::content(u"# Nota"_qs, blank)).value();
        EXPECT_FALSE(content.contains(u"tmd"_qs));
        EXPECT_FALSE(content.contains(u"thtml"_qs));
    }
    const QJsonObject content = Json::parseObject(ShareServiceHttp::content(u"# Nota"_qs, u"\n a \n"_qs)).value();
    EXPECT_EQ(content.value(u"tmd"_qs).toString(), u"a");
    EXPECT_EQ(content.value(u"thtml"_qs).toString(), u"<p>a</p>");
}

TEST_F(ShareServiceTest, PublishSendsOnlyCiphertextThatTheLinkFragmentOpens)
{
    m_server.enqueue(published());
    // Neither an id nor a key is given, so the service has to make a new key, and the request must
    // have no id field.
    const auto result = publish(u"# Riunione\n\n- punto"_qs, u"Mario: ciao\n\nAnna: ok"_qs);
    ASSERT_TRUE(result) << result.error().message().toStdString();
    ASSERT_EQ(m_server.requestCount(), 1);

    const HttpTestServer::Request request = m_server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, u"/api.php");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const QJsonObject sent = body(0);
    const QStringList sentKeys = sent.keys();
    // The whole set of field names is compared, so a field added to the request by mistake, such
    // as the plain text, fails the test.
    EXPECT_EQ(QSet<QString>(sentKeys.begin(), sentKeys.end()),
        (QSet<QString>{u"action"_qs, u"token"_qs, u"cipher"_qs, u"edit"_qs, u"edit_strict"_qs}));
    EXPECT_EQ(sent.value(u"action"_qs).toString(), u"publish");
    EXPECT_EQ(sent.value(u"token"_qs).toString(), s_token);
    EXPECT_EQ(sent.value(u"edit_strict"_qs), QJsonValue(true));

    // The test knows nothing but the link: its fragment must open the ciphertext.
    const QString link = result->url;
    ASSERT_TRUE(link.startsWith(u"https://share.norvane.app/p/page1#"));
    const QString fragment = link.mid(link.indexOf(u'#') + 1);
    EXPECT_EQ(fragment.size(), 43);
    EXPECT_EQ(result->key, fragment);
    EXPECT_EQ(result->id, u"page1");
    // Decoded with Qt directly and not with decodeKey(), so this check does not lean on the code
    // it tests.
    const QByteArray key = QByteArray::fromBase64(fragment.toLatin1(), QByteArray::Base64UrlEncoding);
    ASSERT_EQ(key.size(), 32);
    // The key is looked for in both spellings, as it stands in the link and in ordinary base64.
    EXPECT_FALSE(request.body.contains(fragment.toLatin1()));
    EXPECT_FALSE(request.body.contains(key.toBase64()));

    const QByteArray combined = QByteArray::fromBase64(sent.value(u"cipher"_qs).toString().toLatin1());
    const std::optional<Crypto::SealedBox> box = Crypto::SealedBox::fromCombined(combined);
    ASSERT_TRUE(box);
    // AES-GCM checks the data as well as decrypting it, so a result here shows that the key is the
    // right one and the ciphertext arrived unchanged.
    const std::optional<QByteArray> plain = Crypto::aesGcmOpen(key, *box);
    ASSERT_TRUE(plain);
    const QJsonObject content = Json::parseObject(*plain).value_or(QJsonObject());
    EXPECT_EQ(content.value(u"md"_qs).toString(), u"# Riunione\n\n- punto");
    EXPECT_FALSE(content.value(u"html"_qs).toString().isEmpty());
    EXPECT_EQ(content.value(u"tmd"_qs).toString(), u"Mario: ciao\n\nAnna: ok");
    EXPECT_EQ(content.value(u"thtml"_qs).toString(), u"<p>Mario: ciao</p>\n<p>Anna: ok</p>");
    // The proof is an HMAC of a fixed text under the page key, in hex. The server can recognise
    // the same key again without being told it, and as nothing else goes in, the proof is equal
    // for each update of the page.
    EXPECT_EQ(sent.value(u"edit"_qs).toString(),
        QString::fromLatin1(Crypto::hmacSha256(key, "norvane-share-edit-v1").toHex()));

    // Republishing replaces the same page under the same key and proof.
    m_server.enqueue(published());
    // The id and the key of the first result are handed back in, and that keeps the link the same.
    // With a new key the fragment and the proof would both change.
    const auto again = publish(u"# Riunione v2"_qs, std::nullopt, result->id, result->key);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->url, link);
    const QJsonObject resent = body(1);
    EXPECT_EQ(resent.value(u"id"_qs).toString(), u"page1");
    EXPECT_EQ(resent.value(u"edit"_qs), sent.value(u"edit"_qs));
    const QByteArray recombined = QByteArray::fromBase64(resent.value(u"cipher"_qs).toString().toLatin1());
    const auto reopened = Crypto::aesGcmOpen(key, *Crypto::SealedBox::fromCombined(recombined));
    ASSERT_TRUE(reopened);
    // This time no transcript was passed, so the new content must not bring the earlier one back.
    EXPECT_FALSE(Json::parseObject(*reopened)->contains(u"tmd"_qs));

    // Done last, so that the output of both calls is searched.
    for (const QString &line : std::as_const(s_printed)) {
        EXPECT_FALSE(
            line.contains(fragment) || line.contains(s_token) || line.contains(sent.value(u"edit"_qs).toString()))
            << line.toStdString();
    }
}

TEST_F(ShareServiceTest, AStoredKeyThatDoesNotDecodeGetsAFreshOneButKeepsTheId)
{
    m_server.setHandler([](const HttpTestServer::Request &) {
        return HttpTestServer::Reply::json(R"({"code":"forbidden_edit","error":"no"})", 403);
    });
    // The id goes out although its key cannot be used. A proof made from a new key does not fit
    // the page, so the server refuses and the caller hears of it; leaving the id out would ask for
    // a second page instead.
    const auto result = publish(u"x"_qs, std::nullopt, u"page1"_qs, u"not-a-key"_qs);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::forbiddenEdit);
    EXPECT_TRUE(result.error().message().startsWith(u"Questa pagina appartiene a un'altra chiave"));
    EXPECT_EQ(body(0).value(u"id"_qs).toString(), u"page1");
    // 64 hex digits are the 32 bytes of an HMAC-SHA256, so a proof was made from the fresh key and
    // not left empty.
    EXPECT_EQ(body(0).value(u"edit"_qs).toString().size(), 64);
}

TEST_F(ShareServiceTest, RepliesMapToResultsAndErrors)
{
    struct Case {
        int status;
        QByteArray body;
        std::optional<Kind> publishError; // none: success
        std::optional<Kind> unpublishError;
        QString reason;
    };
    // Publishing needs an id and a URL it can read as text, while a withdrawal accepts the same
    // objects with status 200; rows two and three differ for that reason. Among refusals the code
    // forbidden_edit has its own kind, otherwise the server's text is the reason, or the status
    // number if there is none. A body that is no JSON object is bad whatever the status.
    const Case cases[] = {
        {200, R"({"id":"p","url":"https://x/p"})", std::nullopt, std::nullopt, {}},
        {200, R"({"error":"odd"})", Kind::bad, std::nullopt, {}},
        {200, R"({"id":5,"url":"https://x/p"})", Kind::bad, std::nullopt, {}},
        {403, R"({"code":"forbidden_edit"})", Kind::forbiddenEdit, Kind::forbiddenEdit, {}},
        {400, R"({"code":"quota","error":"Troppe pagine"})", Kind::server, Kind::server, u"Troppe pagine"_qs},
        {404, R"({})", Kind::server, Kind::server, u"codice 404"_qs},
        {500, "<html>oops</html>", Kind::bad, Kind::bad, {}},
        {200, "[1,2]", Kind::bad, Kind::bad, {}},
    };
    for (const Case &c : cases) {
        // Two copies, one for each call below. This also relies on such answers not being retried:
        // an extra request would take the second copy, and the later rows would be judged by the
        // wrong replies.
        m_server.enqueue(HttpTestServer::Reply::json(c.body, c.status));
        m_server.enqueue(HttpTestServer::Reply::json(c.body, c.status));
        const auto published = publish(u"x"_qs);
        const auto withdrawn = unpublish(u"p"_qs, std::nullopt);
        const std::string label = std::to_string(c.status) + " " + c.body.toStdString();
        // Turns a result into an optional error, with none for success, so that both outcomes can
        // be compared with the table.
        EXPECT_EQ(published ? std::nullopt : std::optional(published.error().kind), c.publishError) << label;
        EXPECT_EQ(withdrawn ? std::nullopt : std::optional(withdrawn.error().kind), c.unpublishError) << label;
        if (c.publishError == Kind::server) {
            EXPECT_EQ(published.error().reason, c.reason) << label;
            EXPECT_EQ(published.error().message(), u"Errore dal server: "_qs + c.reason);
        }
    }
}

TEST_F(ShareServiceTest, WithdrawalSendsTheProofOnlyForAKeyThatDecodes)
{
    const QByteArray key(32, 'k');
    for (int i = 0; i < 3; ++i)
        m_server.enqueue(HttpTestServer::Reply::json("{}"));
    ASSERT_TRUE(unpublish(u"p1"_qs, ShareServiceHttp::keyText(key)));
    ASSERT_TRUE(unpublish(u"p2"_qs, std::nullopt));
    // A key that does not decode is treated like no key: the withdrawal is still sent, without a
    // proof. Publishing differs, as it makes a new key in that case.
    ASSERT_TRUE(unpublish(u"p3"_qs, u"garbled"_qs));

    // Whole objects are compared, so an extra field would fail as well as a missing one.
    EXPECT_EQ(body(0),
        (QJsonObject{{u"action"_qs, u"unpublish"_qs},
            {u"token"_qs, s_token},
            {u"id"_qs, u"p1"_qs},
            {u"edit"_qs, ShareServiceHttp::editProof(key)}}));
    EXPECT_EQ(body(1), (QJsonObject{{u"action"_qs, u"unpublish"_qs}, {u"token"_qs, s_token}, {u"id"_qs, u"p2"_qs}}));
    EXPECT_FALSE(body(2).contains(u"edit"_qs));
}

TEST_F(ShareServiceTest, UnusableSettingsAreNotConfiguredAndSendNothing)
{
    // Plain http is turned down here for another host, though the other tests use it with
    // 127.0.0.1. The remaining cases are a wrong scheme on a local address, a text that is no URL,
    // and a URL without a host.
    const QString cases[]
        = {u"http://example.com/api.php"_qs, u"ftp://127.0.0.1/api"_qs, u"::nonsense"_qs, u"https://"_qs};
    for (const QString &endpoint : cases) {
        setEndpoint(endpoint);
        const auto result = publish(u"x"_qs);
        ASSERT_FALSE(result) << endpoint.toStdString();
        EXPECT_EQ(result.error().kind, Kind::notConfigured) << endpoint.toStdString();
        EXPECT_EQ(unpublish(u"p"_qs, std::nullopt).error().kind, Kind::notConfigured);
    }

    // The endpoint is good again, so the missing token alone must be the cause of the next error.
    setEndpoint(QString(m_server.baseUrl().toString() + u"/api.php"));
    m_tokens->token.reset();
    const auto result = unpublish(u"p"_qs, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::notConfigured);
    // The text names the section that exists, and what to set there.
    EXPECT_EQ(result.error().message(),
        u"Condivisione non configurata: indica il tuo server e il suo token in Impostazioni ▸ Condivisione.");
    // Only the call without a token could have reached this server, as the endpoints before it
    // point elsewhere.
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST_F(ShareServiceTest, RedirectsKeepThePostOnlyWithinTheSameOrigin)
{
    HttpTestServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    const auto redirect = [](int status, const QString &location) {
        HttpTestServer::Reply reply = HttpTestServer::Reply::bytes("moved", "text/plain", status);
        reply.headers.append({"Location", location.toUtf8()});
        return reply;
    };

    // 302 and 303 too: the method, the body and the content type stay.
    m_server.enqueue(redirect(302, u"/moved"_qs));
    // The first target is a bare path and this one a full URL, so a location has to be resolved
    // against the current address before its origin is compared. HTTP clients commonly go on with
    // a GET after a 303, which would lose the JSON body.
    m_server.enqueue(redirect(303, m_server.baseUrl().toString() + u"/again"));
    m_server.enqueue(HttpTestServer::Reply::json("{}"));
    ASSERT_TRUE(unpublish(u"p"_qs, std::nullopt));
    ASSERT_EQ(m_server.requestCount(), 3);
    for (const HttpTestServer::Request &request : m_server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.body, m_server.requests().first().body);
    }
    EXPECT_EQ(m_server.requests().at(2).path, u"/again");

    // Another port is another origin: not followed, and the redirect is the (unreadable) answer.
    m_server.enqueue(redirect(307, elsewhere.baseUrl().toString() + u"/api.php"));
    const auto refused = unpublish(u"p"_qs, std::nullopt);
    ASSERT_FALSE(refused);
    // The body of the redirect is the word "moved", which is not JSON. Hence the kind is bad, and
    // not network.
    EXPECT_EQ(refused.error().kind, Kind::bad);
    // The request body holds the token, so the other server must not receive it.
    EXPECT_EQ(elsewhere.requestCount(), 0);

    // At most five are followed.
    const int before = m_server.requestCount();
    m_server.setHandler([&](const HttpTestServer::Request &) { return redirect(307, u"/loop"_qs); });
    EXPECT_FALSE(unpublish(u"p"_qs, std::nullopt));
    // The first request and five followed redirects make six; the sixth redirect is no longer
    // followed. The earlier count is subtracted because this server has already served the steps
    // above.
    EXPECT_EQ(m_server.requestCount() - before, 6);
}

TEST_F(ShareServiceTest, ATimedOutAttemptIsRetriedOnce)
{
    HttpTestServer::Reply slow = HttpTestServer::Reply::json("{}");
    // Far beyond the 400 ms limit, so the first attempt is given up and the second one, 20 ms
    // later, gets the next reply in the queue.
    slow.delay = 3s;
    m_server.enqueue(slow);
    m_server.enqueue(HttpTestServer::Reply::json("{}"));
    EXPECT_TRUE(unpublish(u"p"_qs, std::nullopt));
    EXPECT_EQ(m_server.requestCount(), 2);

    m_server.enqueue(slow);
    m_server.enqueue(slow);
    // A good reply is waiting, but a third attempt must not be made to fetch it: two requests from
    // before and two now give the count of four.
    m_server.enqueue(HttpTestServer::Reply::json("{}"));
    const auto result = unpublish(u"p"_qs, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::network);
    EXPECT_EQ(result.error().message(), u"Errore di rete: tempo scaduto. Riprova.");
    EXPECT_EQ(m_server.requestCount(), 4);
}

// After a transfer time-out Qt is still handling the reply when the call ends; the call's own
// connection manager must not be freed under it. Run many times: the fault is intermittent
// without valgrind.
TEST_F(ShareServiceTest, TwoTimedOutAttemptsLeaveNothingFreedUnderQt)
{
    HttpTestServer::Reply never = HttpTestServer::Reply::json("{}");
    never.delay = 60s;
    m_server.setHandler([&](const HttpTestServer::Request &) { return never; });
    for (int run = 0; run < 25; ++run) {
        // The service lives for one run only and goes away right after its second time-out. With
        // 15 ms for an attempt and 1 ms between them, the 25 runs make 50 timed-out attempts in
        // roughly a second.
        ShareServiceHttp share({.timeout = 15ms, .retryDelay = 1ms});
        const auto result = QCoro::waitFor(share.unpublish(u"p"_qs, std::nullopt));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), u"Errore di rete: tempo scaduto. Riprova.");
    }
}

TEST_F(ShareServiceTest, UnreachableServiceAndRefusedTlsAreNetworkErrors)
{
    // A port nobody listens on: refused twice (it is worth one retry).
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the server again leaves a number on which
    // it no longer listens.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    setEndpoint(QStringLiteral("http://127.0.0.1:%1/api.php").arg(port));
    const auto refused = unpublish(u"p"_qs, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::network);
    // The text names norvane.app although the endpoint is a local address: the name is part of the
    // message and is not taken from the settings.
    EXPECT_EQ(refused.error().reason, u"impossibile raggiungere norvane.app (rete o firewall). Riprova o cambia rete.");

    // TLS to a server that answers in plain text fails the handshake, which is not retried.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    // Connections are counted because no HTTP request gets as far as being read here. Exactly one
    // shows that the failed handshake was not tried again.
    int connections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
        while (QTcpSocket *socket = plain.nextPendingConnection()) {
            ++connections;
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        }
    });
    setEndpoint(QStringLiteral("https://127.0.0.1:%1/api.php").arg(plain.serverPort()));
    // A long time-out: the first TLS use loads the certificate store, slow under valgrind, and a
    // timed-out first attempt would be retried.
    ShareServiceHttp patient({.timeout = 60s, .retryDelay = 20ms});
    const auto insecure = QCoro::waitFor(patient.unpublish(u"p"_qs, std::nullopt));
    ASSERT_FALSE(insecure);
    EXPECT_EQ(insecure.error().kind, Kind::network);
    EXPECT_TRUE(insecure.error().reason.startsWith(u"connessione sicura bloccata. Probabilmente"))
        << insecure.error().reason.toStdString();
    EXPECT_TRUE(insecure.error().reason.contains(u"filtra norvane.app."));
    EXPECT_EQ(connections, 1);
}

TEST_F(ShareServiceTest, NetworkFailuresMapToTheirTextAndRetryRule)
{
    using E = QNetworkReply;
    // Rows that expect this text back are errors for which friendly() has no wording of its own
    // and passes Qt's description on.
    const QString qtText = u"Qt's own description"_qs;
    const QString unreachable = u"impossibile raggiungere norvane.app (rete o firewall). Riprova o cambia rete."_qs;
    const QString offline = u"nessuna connessione a Internet."_qs;
    const QString late = u"tempo scaduto. Riprova."_qs;
    // Whether an error is retried and how it is worded are separate questions: a connection closed
    // by the other side is retried but keeps Qt's text. Qt reports an expired transfer time-out as
    // a cancelled operation, so that error shares its text with the plain time-out.
    struct Case {
        QNetworkReply::NetworkError error;
        bool transient;
        QString text;
    };
    // What Qt 6 reports on Linux for a service that cannot be reached: a refused connection,
    // a failed name lookup, and "Network unreachable" as an unknown network error.
    const Case cases[] = {
        {E::ConnectionRefusedError, true, unreachable},
        {E::HostNotFoundError, true, unreachable},
        {E::UnknownNetworkError, true, offline},
        {E::TemporaryNetworkFailureError, true, offline},
        {E::NetworkSessionFailedError, true, offline},
        {E::TimeoutError, true, late},
        {E::OperationCanceledError, true, late},
        {E::RemoteHostClosedError, true, qtText},
        {E::ProxyConnectionRefusedError, false, qtText},
        {E::ProtocolFailure, false, qtText},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ShareServiceHttp::isTransient(c.error), c.transient) << int(c.error);
        EXPECT_EQ(ShareServiceHttp::friendly(c.error, qtText), c.text) << int(c.error);
    }
    // Kept out of the table because only the start of its text is compared. Not being transient
    // fits the single connection counted in the TLS test above.
    EXPECT_FALSE(ShareServiceHttp::isTransient(E::SslHandshakeFailedError));
    EXPECT_TRUE(ShareServiceHttp::friendly(E::SslHandshakeFailedError, qtText).startsWith(u"connessione sicura"));
}

} // namespace
