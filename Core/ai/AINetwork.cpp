#include "Core/ai/AINetwork.h"

#include "Core/net/NetworkCall.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace AINetwork {

QNetworkAccessManager &shared()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QCoro::Task<std::optional<Response>> get(QNetworkRequest request, std::chrono::milliseconds timeout)
{
    // The provider's key travels in a header, and a followed redirect sends the headers again:
    // only the same scheme, host and port may receive them (the call's default).
    const NetworkCall::Result result
        = co_await NetworkCall::send(shared(), "GET", std::move(request), {}, {.timeout = timeout});
    if (!result.answered())
        co_return std::nullopt;
    co_return Response{*result.status, result.body};
}

} // namespace AINetwork
