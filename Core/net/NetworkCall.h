#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One HTTP exchange, awaited. The caller resumes on a later turn of the event loop, never inside
// the reply's own signals, and the reply (and a manager made here) go with deleteLater(): after a
// transfer time-out Qt is still inside its time-out handling when the reply finishes, and freeing
// either there crashes. Every exchange has a transfer time-out and reads at most a fixed number
// of body bytes. Nothing of a request (URL, headers, body) or Qt's error text leaves here.
namespace NetworkCall {

enum class Redirects {
    sameOrigin, // followed only to the same scheme, host and port (requests carrying a key)
    noLessSafe, // Qt's default: followed unless from https to http
    manual, // never followed; the caller reads `location`
};

class Stop;

struct Options {
    std::chrono::milliseconds timeout{30000}; // transfer time-out: the longest pause without data
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    Redirects redirects = Redirects::sameOrigin;
    // When set, the body goes here piece by piece instead of into `Result::body` (downloads to a
    // file); returning false stops the transfer. The cap still applies to the total.
    std::function<bool(const QByteArray &piece)> sink;
    // Bytes received so far and the announced total (-1 when none), after each piece.
    std::function<void(qint64 received, qint64 total)> progress;
    // The longest the whole exchange may take, however steadily data arrives; zero for none.
    std::chrono::milliseconds deadline{0};
    std::shared_ptr<Stop> stop;
};

struct Result {
    // TimeoutError when the transfer time-out ended the exchange.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    std::optional<int> status; // none when no HTTP answer arrived
    QByteArray body; // empty when the body was larger than the cap
    bool tooLarge = false;
    QUrl location; // the redirect target as sent, unresolved
    QUrl url; // the address answered, after followed redirects
    QList<QNetworkReply::RawHeaderPair> headers; // of the final answer
    qint64 received = 0; // body bytes that arrived, those past the cap included
    bool sinkFailed = false; // the sink refused a piece
    bool cancelled = false; // ended by its Stop

    // The first header of that name (case-insensitive), or empty.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;

    [[nodiscard]] bool answered() const { return status.has_value() && !tooLarge; }
};

// A manager for one call (or a call and its retry); it goes with deleteLater() when the last
// owner lets go, so no signal of one of its replies can outlive it.
[[nodiscard]] std::shared_ptr<QNetworkAccessManager> makeManager();

// Sends `verb` ("GET", "POST", …) with `body` (ignored for GET).
QCoro::Task<Result> send(
    QNetworkAccessManager &manager, QByteArray verb, QNetworkRequest request, QByteArray body, Options options);

// Ends an exchange from outside, at once, whichever turn of the event loop asks: the result says
// OperationCanceledError with `cancelled` set. One stop serves the exchanges sent with it one after
// another; once stopped, every later exchange with it ends before it starts.
class Stop
{
public:
    void stop();
    [[nodiscard]] bool stopped() const { return m_stopped; }

private:
    friend QCoro::Task<Result> send(QNetworkAccessManager &, QByteArray, QNetworkRequest, QByteArray, Options);
    bool m_stopped = false;
    std::function<void()> m_running; // aborts the exchange under way
};

// A fixed text for a transport failure, in lower case so that it follows a prefix ("Errore …: ").
// Never Qt's errorString(), which holds the whole URL with its query.
[[nodiscard]] QString describe(QNetworkReply::NetworkError error);
// The text of a reply whose body was larger than the cap.
[[nodiscard]] QString tooLargeText();

} // namespace NetworkCall
