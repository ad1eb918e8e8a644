#include "Core/net/NetworkCall.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <coroutine>

namespace {

constexpr qint64 readBufferBytes = 1 << 20;

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(NetworkCall)
};

// Resumes the awaiting coroutine from a queued event after `finished`, so that whatever it does
// next (deleting the manager included) happens outside Qt's own handling of the reply.
class QueuedFinish
{
public:
    explicit QueuedFinish(QNetworkReply *reply)
        : m_reply(reply)
    {
    }

    bool await_ready() const { return m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QObject::connect(
            m_reply,
            &QNetworkReply::finished,
            m_reply,
            [handle] { handle.resume(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const { }

private:
    QNetworkReply *m_reply;
};

struct Reading {
    QByteArray body;
    qint64 received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool cancelled = false;
    std::function<bool(const QByteArray &)> sink;
    std::function<void(qint64, qint64)> progress;
};

// Appends what has arrived; past the cap the rest is refused and the transfer stopped (from a
// queued call: aborting inside readyRead re-enters Qt's reply handling).
void take(QNetworkReply *reply, Reading &reading, qint64 cap)
{
    if (!reply->isOpen()) // aborted or timed out: nothing more to read
        return;
    if (reading.tooLarge || reading.sinkFailed) {
        reply->skip(reply->bytesAvailable());
        return;
    }
    const qint64 available = reply->bytesAvailable();
    reading.received += available;
    if (reading.received > cap) {
        reading.tooLarge = true;
        reading.body.clear();
        reading.body.squeeze();
        reply->skip(available);
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    if (reading.sink) {
        if (available > 0 && !reading.sink(reply->readAll())) {
            reading.sinkFailed = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
    } else {
        reading.body.append(reply->readAll());
    }
    if (reading.progress && available > 0) {
        const QVariant total = reply->header(QNetworkRequest::ContentLengthHeader);
        reading.progress(reading.received, total.isValid() ? total.toLongLong() : -1);
    }
}

} // namespace

namespace NetworkCall {

void Stop::stop()
{
    m_stopped = true;
    if (m_running)
        m_running();
}

std::shared_ptr<QNetworkAccessManager> makeManager()
{
    // The application object is the parent only so that a deferred delete that never ran
    // (an event loop that ended first) still frees the manager at exit.
    return std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager(QCoreApplication::instance()),
        [](QNetworkAccessManager *manager) { manager->deleteLater(); });
}

QCoro::Task<Result> send(
    QNetworkAccessManager &manager, QByteArray verb, QNetworkRequest request, QByteArray body, Options options)
{
    request.setTransferTimeout(int(options.timeout.count()));
    QNetworkRequest::RedirectPolicy policy = QNetworkRequest::SameOriginRedirectPolicy;
    if (options.redirects == Redirects::noLessSafe)
        policy = QNetworkRequest::NoLessSafeRedirectPolicy;
    else if (options.redirects == Redirects::manual)
        policy = QNetworkRequest::ManualRedirectPolicy;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
    if (options.stop && options.stop->stopped()) {
        Result result;
        result.error = QNetworkReply::OperationCanceledError;
        result.cancelled = true;
        co_return result;
    }
    QNetworkReply *reply = nullptr;
    if (verb == "GET")
        reply = manager.get(request);
    else if (verb == "HEAD")
        reply = manager.head(request);
    else if (verb == "POST")
        reply = manager.post(request, body);
    else
        reply = manager.sendCustomRequest(request, verb, body);
    const QPointer<QNetworkReply> guard(reply);
    // Qt's own thread reads the socket into this buffer; unbounded, a fast server fills memory with
    // what the event loop has not taken yet, whatever the cap.
    reply->setReadBufferSize(readBufferBytes);

    auto reading = std::make_shared<Reading>();
    reading->sink = std::move(options.sink);
    reading->progress = std::move(options.progress);
    const qint64 cap = options.maxBodyBytes;
    const QMetaObject::Connection reads
        = QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, reading, cap] {
              take(reply, *reading, cap);
          });

    if (options.deadline.count() > 0) {
        QTimer::singleShot(options.deadline, reply, [reply] {
            if (reply->isRunning())
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }
    const std::shared_ptr<Stop> stop = options.stop;
    if (stop) {
        stop->m_running = [guard, reading] {
            reading->cancelled = true;
            if (guard && guard->isRunning())
                QMetaObject::invokeMethod(guard.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        };
    }

    co_await QueuedFinish(reply);
    if (stop)
        stop->m_running = {};

    Result result;
    if (!guard) {
        // The manager went first (the application is closing).
        result.error = QNetworkReply::OperationCanceledError;
        co_return result;
    }
    take(reply, *reading, cap);
    QObject::disconnect(reads);

    result.error = reply->error();
    // Only the transfer time-out, the deadline, our own cap, a refusing sink and a stop abort a
    // reply here.
    result.cancelled = reading->cancelled;
    if (result.error == QNetworkReply::OperationCanceledError && !reading->tooLarge && !reading->sinkFailed
        && !reading->cancelled)
        result.error = QNetworkReply::TimeoutError;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        result.status = status.toInt();
    result.tooLarge = reading->tooLarge;
    if (!result.tooLarge)
        result.body = std::move(reading->body);
    result.location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    result.url = reply->url();
    result.headers = reply->rawHeaderPairs();
    result.received = reading->received;
    result.sinkFailed = reading->sinkFailed;
    reply->deleteLater();
    co_return result;
}

QByteArray Result::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString describe(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return {};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return Texts::tr("tempo scaduto");
    case QNetworkReply::ConnectionRefusedError:
        return Texts::tr("connessione rifiutata dal server");
    case QNetworkReply::RemoteHostClosedError:
        return Texts::tr("connessione chiusa dal server");
    case QNetworkReply::HostNotFoundError:
        return Texts::tr("server non trovato");
    case QNetworkReply::SslHandshakeFailedError:
        return Texts::tr("connessione sicura non riuscita");
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return Texts::tr("nessuna connessione a Internet");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return Texts::tr("errore del proxy");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return Texts::tr("reindirizzamento non seguito");
    default:
        return Texts::tr("errore di rete (%1)").arg(int(error));
    }
}

QString tooLargeText()
{
    return Texts::tr("risposta troppo grande");
}

} // namespace NetworkCall
