#pragma once

#include <QObject>
#include <QTcpServer>

#include <cstdint>

class QTcpSocket;

// A TCP proxy on 127.0.0.1 in front of a server, for tests that need a connection to fail at a
// chosen moment: it can cut every connection at the first answer of the server once the client
// has sent a request of some size (the server then committed what it answers), refuse new
// connections, and counts those it accepted.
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
    [[nodiscard]] bool cut() const { return m_cut; }
    void setRefusing(bool refusing) { m_refusing = refusing; }

private:
    void accept();

    QTcpServer m_server;
    quint16 m_target;
    int m_connections = 0;
    qint64 m_cutAfter = -1;
    qint64 m_sent = 0;
    bool m_armed = false;
    bool m_cut = false;
    bool m_refusing = false;
};
