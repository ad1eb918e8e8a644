/*
 * Accepts loopback connections, gathers the bytes of each socket until one whole request is there,
 * parses it and writes back a scripted reply. Partial input waits in a dynamic property on the
 * socket itself, so it goes away with the connection. A complete request is recorded first, then
 * its reply is chosen, then the signal is emitted, and only then are bytes sent. A slot on the
 * signal therefore finds the request in the record, but new scripting done there affects later
 * requests only.
 */
#include "tests/support/HttpTestServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Codes without a case still get a phrase, so 206 goes out as "206 Status".
const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

constexpr const char *bufferProperty = "httpTestBuffer";

} // namespace

QByteArray HttpTestServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpTestServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

HttpTestServer::Reply HttpTestServer::Reply::json(const QByteArray &body, int status)
{
    return bytes(body, "application/json", status);
}

HttpTestServer::Reply HttpTestServer::Reply::html(const QByteArray &body, int status)
{
    return bytes(body, "text/html; charset=utf-8", status);
}

// Builds the full 200 answer first and turns it into a 206 only once every check has passed, so a
// malformed range or a stale If-Range falls back to the whole body.
HttpTestServer::Reply HttpTestServer::Reply::ranged(
    const Request &request, const QByteArray &body, const QByteArray &etag)
{
    Reply reply = bytes(body, "application/octet-stream");
    reply.headers.append({"ETag", etag});
    const QByteArray range = request.header("Range");
    const QByteArray ifRange = request.header("If-Range");
    if (!range.startsWith("bytes=") || !range.endsWith('-') || (!ifRange.isEmpty() && ifRange != etag))
        return reply;
    bool ok = false;
    // Takes the digits between "bytes=" and the final dash: "bytes=4-" has 8 characters, so one is
    // read from position 6. For a body of 10 bytes that sends the last 6 with "bytes 4-9/10".
    const qint64 from = range.mid(6, range.size() - 7).toLongLong(&ok);
    if (!ok || from < 0 || from > body.size())
        return reply;
    reply.status = 206;
    reply.body = body.mid(from);
    reply.headers.append({"Content-Range",
        "bytes " + QByteArray::number(from) + '-' + QByteArray::number(body.size() - 1) + '/'
            + QByteArray::number(body.size())});
    return reply;
}

HttpTestServer::Reply HttpTestServer::Reply::bytes(const QByteArray &body, const QByteArray &contentType, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({"Content-Type", contentType});
    return reply;
}

HttpTestServer::Reply HttpTestServer::Reply::dropped()
{
    Reply reply;
    reply.dropConnection = true;
    return reply;
}

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

HttpTestServer::~HttpTestServer() = default;

bool HttpTestServer::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpTestServer::port() const
{
    return m_server->serverPort();
}

QUrl HttpTestServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void HttpTestServer::setHandler(std::function<Reply(const Request &)> handler)
{
    m_handler = std::move(handler);
}

void HttpTestServer::enqueue(const Reply &reply)
{
    m_queue.append(reply);
}

void HttpTestServer::route(const QByteArray &method, const QString &path, const Reply &reply)
{
    m_routes.append({method, path, reply});
}

void HttpTestServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Closing is what frees a socket: whichever way a reply ends the connection, the deletion
        // follows from this signal.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpTestServer::onReadyRead(QTcpSocket *socket)
{
    // TCP may split a request anywhere, so each call joins the stored part with the new bytes and
    // parses again from the start.
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    // One request per connection: every reply closes it.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty(bufferProperty, buffer);
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    // The lookups by value() give an empty array for a missing part, so a short request line
    // yields empty fields instead of an out-of-range access.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // The query is split off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=%20" gives path "/a?b" and query "x=%20".
    const qsizetype question = target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    request.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or with nothing before it; neither has a header name.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the blank-line separator. With the headers ending at 50 and a length of 10, the
    // request is complete once the buffer holds 64 bytes.
    if (buffer.size() - (headerEnd + 4) < contentLength) {
        socket->setProperty(bufferProperty, buffer);
        return;
    }
    request.body = buffer.mid(headerEnd + 4, contentLength);
    socket->setProperty(bufferProperty, QByteArray());
    // Later bytes on this socket must not be parsed as another request while a delayed reply is
    // waiting.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    m_requests.append(request);
    const Reply reply = replyFor(request);
    Q_EMIT requestReceived();
    if (reply.delay.count() > 0) {
        // The client may hang up during the delay and its socket be deleted, so the guard is
        // tested before sending. The reply is captured by value because the local one is gone by
        // then.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delay, this, [guard, reply] {
            if (guard)
                send(guard, reply);
        });
    } else {
        send(socket, reply);
    }
}

HttpTestServer::Reply HttpTestServer::replyFor(const Request &request)
{
    // While a handler is set, the queue and the routes stay untouched. Queued replies are used up
    // one by one; a route answers as often as it is asked, and the first match wins.
    if (m_handler)
        return m_handler(request);
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    for (const Route &route : m_routes)
        if (route.method == request.method && route.path == request.path)
            return route.reply;
    return Reply::json(R"({"error":"not found"})", 404);
}

void HttpTestServer::send(QTcpSocket *socket, const Reply &reply)
{
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool announced = false; // a scripted length (a HEAD answer, a lie) stands as given
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        announced = announced || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!announced && !reply.omitLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // The head is already complete here, so with a body of 10 bytes and a cut at 4 the client
    // reads "Content-Length: 10" and gets at most 4.
    if (reply.cutAfter >= 0) {
        // The announced length stays; the connection breaks off partway.
        socket->write(head + reply.body.left(reply.cutAfter));
        // abort() throws away what is still in the write buffer, so the partial answer is pushed
        // to the system first.
        socket->flush();
        socket->abort();
        return;
    }
    socket->write(head + reply.body);
    // Unlike abort(), this closes only after the pending bytes are written.
    socket->disconnectFromHost();
}
