#pragma once

#include <QNetworkRequest>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// The one network access manager of the AI requests, living on the main thread.
namespace AINetwork {

[[nodiscard]] QNetworkAccessManager &shared();

struct Response {
    int status = 0; // 0 when no HTTP reply arrived
    QByteArray body;
};

// Sends a GET; none on a transport failure (no connection, time-out, TLS) and for a body
// larger than the cap. Nothing about the request (its URL and headers may carry keys) is logged.
QCoro::Task<std::optional<Response>> get(QNetworkRequest request, std::chrono::milliseconds timeout);

} // namespace AINetwork
