#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request and answers
// with scripted replies (queued, by route, or from a handler), each with its status,
// headers, body bytes (any bytes: JSON, HTML, invalid UTF-8) and an optional delay.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QString path; // decoded path, without the query
        QString query; // the raw query text, without "?"
        QList<QPair<QByteArray, QByteArray>> headers; // names as sent
        QByteArray body;

        // The first header of that name (case-insensitive), or empty.
        [[nodiscard]] QByteArray header(const QByteArray &name) const;
        [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    };

    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::chrono::milliseconds delay{0};
        bool dropConnection = false; // close without answering
        bool omitLength = false; // no Content-Length: the body ends when the connection closes
        qint64 cutAfter = -1; // only this many body bytes go out before the connection drops

        static Reply json(const QByteArray &body, int status = 200);
        static Reply html(const QByteArray &body, int status = 200);
        static Reply bytes(const QByteArray &body, const QByteArray &contentType, int status = 200);
        static Reply dropped();
        // A download's answer to a request with or without "Range: bytes=N-": 206 with the rest
        // when "If-Range" is absent or names `etag`, else 200 with the whole body.
        static Reply ranged(const Request &request, const QByteArray &body, const QByteArray &etag);
    };

    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    // Listens on 127.0.0.1 on a free port.
    [[nodiscard]] bool start();
    quint16 port() const;
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"

    // Replies are chosen in this order: the handler, the first queued reply, a route, else 404.
    void setHandler(std::function<Reply(const Request &)> handler);
    void enqueue(const Reply &reply);
    void route(const QByteArray &method, const QString &path, const Reply &reply);

    QList<Request> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }

Q_SIGNALS:
    void requestReceived();

private:
    struct Route {
        QByteArray method;
        QString path;
        Reply reply;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    Reply replyFor(const Request &request);
    static void send(QTcpSocket *socket, const Reply &reply);

    QTcpServer *m_server = nullptr;
    std::function<Reply(const Request &)> m_handler;
    QList<Reply> m_queue;
    QList<Route> m_routes;
    QList<Request> m_requests;
};
