/*
 * Relays bytes between each accepted client and its own connection to the target port, and breaks
 * the pair when a limit is met. Requests raise the sent count and may arm the cut; the next answer
 * that arrives then triggers it. Limits, counts and the armed flag belong to the proxy, so all
 * connections share them.
 */
#include "tests/support/FaultProxy.h"

#include <QHostAddress>
#include <QTcpSocket>

FaultProxy::FaultProxy(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_target(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FaultProxy::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

void FaultProxy::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        if (m_refusing) {
            client->abort();
            client->deleteLater();
            continue;
        }
        ++m_connections;
        auto *upstream = new QTcpSocket(client);
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
        // The upstream socket is a child of the client, so deleting the client later frees both.
        const auto drop = [client, upstream] {
            upstream->abort();
            client->abort();
            client->deleteLater();
        };
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
            const QByteArray bytes = client->readAll();
            if (m_cutAfter >= 0) {
                m_sent += bytes.size();
                // With a limit of 100, chunks of 60 and 50 arm at 110, and the request still goes
                // through.
                m_armed = m_sent >= m_cutAfter;
            }
            m_fromClients += bytes.size();
            upstream->write(bytes);
        });
        connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, drop] {
            const QByteArray bytes = upstream->readAll();
            if (m_armed) {
                m_armed = false;
                m_cutAfter = -1;
                m_cut = true;
                drop();
                return;
            }
            // The chunk that reaches the limit is withheld whole: limit 100, 80 passed, next 30,
            // client keeps 80.
            if (m_cutAnswersAfter >= 0 && m_answered + bytes.size() >= m_cutAnswersAfter) {
                m_cutAnswersAfter = -1;
                m_cut = true;
                drop();
                return;
            }
            if (m_cutAnswersAfter >= 0)
                m_answered += bytes.size();
            m_fromServer += bytes.size();
            client->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, upstream, drop);
        connect(upstream, &QTcpSocket::disconnected, client, drop);
    }
}
