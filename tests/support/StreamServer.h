#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// An HTTP server on 127.0.0.1 in a thread of its own that answers one GET with a body of no
// announced length, written as fast as the client takes it (`flood`) or one byte per `pace`
// (`drip`), until `total` bytes, the client leaves or the server is destroyed. What the kernel
// accepted is counted, so a test sees how far a client read ahead of its own consumer.
class StreamServer
{
public:
    enum class Mode { flood, drip };

    StreamServer(Mode mode, qint64 total, std::chrono::milliseconds pace = std::chrono::milliseconds(20))
        : m_mode(mode)
        , m_total(total)
        , m_pace(pace)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listen, 4) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~StreamServer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    StreamServer(const StreamServer &) = delete;
    StreamServer &operator=(const StreamServer &) = delete;

    [[nodiscard]] bool listening() const { return m_port != 0; }
    [[nodiscard]] QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    [[nodiscard]] qint64 written() const { return m_written.load(); }
    [[nodiscard]] bool finished() const { return m_finished.load(); } // all sent, or the client left

private:
    void serve()
    {
        for (;;) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                break;
            const bool streamed = answer(client);
            ::close(client);
            if (streamed)
                break;
        }
        m_finished = true;
    }

    // A HEAD gets the head alone; a GET the body. True once a body was sent.
    bool answer(int client)
    {
        // A send that blocks gives up now and then to look at the stop flag.
        timeval wait{0, 100000};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
        (void)::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        if (request.startsWith("HEAD"))
            return false;
        const QByteArray chunk(m_mode == Mode::flood ? 1 << 20 : 1, 'a');
        while (m_written < m_total) {
            {
                std::unique_lock lock(m_mutex);
                if (m_mode == Mode::drip)
                    m_wake.wait_for(lock, m_pace, [this] { return m_stop; });
                if (m_stop)
                    break;
            }
            const size_t want = size_t(std::min<qint64>(chunk.size(), m_total - m_written));
            const ssize_t n = ::send(client, chunk.constData(), want, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            m_written += n;
        }
        return true;
    }

    Mode m_mode;
    qint64 m_total;
    std::chrono::milliseconds m_pace;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<qint64> m_written{0};
    std::atomic<bool> m_finished{false};
};
