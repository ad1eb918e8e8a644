#pragma once

#include <QObject>
#include <QTcpServer>

#include <cstdint>

class QTcpSocket;

// A TCP proxy on 127.0.0.1 in front of a server, for tests that need a connection to fail at a
// chosen moment: it can cut every connection at the first answer of the server once the client
// has sent a request of some size (the server then committed what it answers), or once the
// server has sent so much, refuse new connections, and counts those it accepted and the bytes
// it passed on.
class FaultProxy : public QObject
{
    Q_OBJECT

public:
    explicit FaultProxy(quint16 targetPort, QObject *parent = nullptr);

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] int connections() const { return m_connections; }
    // The next answer of the server once the client sent at least `bytes` from now on is not
    // passed on: both sides are cut there. Once.
    void cutAnswerAfterRequestOf(qint64 bytes)
    {
        m_cutAfter = bytes;
        m_sent = 0;
    }
    // Once the server has sent `bytes` more from now on, the connection is cut there, so a
    // download stops midway. Once.
    void cutAfterAnswersOf(qint64 bytes)
    {
        m_cutAnswersAfter = bytes;
        m_answered = 0;
    }
    [[nodiscard]] bool cut() const { return m_cut; }
    // Every byte passed on, all connections together.
    [[nodiscard]] qint64 bytesFromClients() const { return m_fromClients; }
    [[nodiscard]] qint64 bytesFromServer() const { return m_fromServer; }
    void setRefusing(bool refusing) { m_refusing = refusing; }

private:
    void accept();

    QTcpServer m_server;
    quint16 m_target;
    int m_connections = 0;
    qint64 m_cutAfter = -1;
    qint64 m_sent = 0;
    qint64 m_cutAnswersAfter = -1;
    qint64 m_answered = 0;
    qint64 m_fromClients = 0;
    qint64 m_fromServer = 0;
    bool m_armed = false;
    bool m_cut = false;
    bool m_refusing = false;
};
