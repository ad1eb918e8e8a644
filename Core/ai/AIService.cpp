/*
 * Turns a system prompt and a user prompt into one provider's JSON request, and the answer into a
 * Result. reply() checks the key, hands over to the provider's method and stamps a failure with
 * provider and model. The anthropic, openai and gemini paths post through send(), the norvane one
 * by itself; answered requests end in readReply(), the others in transportFailure(). The
 * coroutines read m_options through `this`, so the service must stay alive until its tasks finish.
 */
#include "Core/ai/AIService.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AINetwork.h"
#include "Core/ai/NorvaneDevice.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/net/NetworkCall.h"

#include <QCoreApplication>
#include <QJsonArray>

using namespace std::chrono_literals;

namespace {

// The short limit goes with the short time-out for norvane, openai and older Gemini models. The
// anthropic path picks its time-out by the thinking field instead, so 8000 tokens can go with 600
// s there.
constexpr int s_shortLimit = 8000;
constexpr int s_longLimit = 32000;
constexpr std::chrono::seconds s_shortTimeout = 120s;
constexpr std::chrono::seconds s_longTimeout = 600s;

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(AIService)
};

using AIError = AIService::AIError;
using Kind = AIError::Kind;

AIError failure(Kind kind, QString reason = {})
{
    AIError error;
    error.kind = kind;
    error.reason = std::move(reason);
    return error;
}

// A transport failure as one fixed text: Qt's own names the URL.
AIError transportFailure(const NetworkCall::Result &result, std::chrono::seconds timeout)
{
    // Tested first, so a stopped request counts as cancelled whatever network error came with it.
    if (result.cancelled)
        return failure(Kind::cancelled);
    // Three cases remain: a body over the cap, no usable answer although Qt reports no error, and
    // a network error put into words by describe().
    AIError error;
    if (result.tooLarge)
        error = failure(Kind::network, NetworkCall::tooLargeText());
    else if (result.error == QNetworkReply::NoError)
        error = failure(Kind::network, Texts::tr("risposta non valida"));
    else
        error = failure(Kind::network, NetworkCall::describe(result.error));
    // An answer too large was read, then refused: no transport failure.
    error.transport = result.tooLarge ? QNetworkReply::NoError : result.error;
    // This is the time-out the call asked for, not the one timeoutFor() may have put in its place.
    error.timeout = timeout;
    return error;
}

// Who failed and with which model: the texts name them.
AIService::Result stamped(AIService::Result result, AIProvider provider, const QString &model)
{
    // Calling error() on a std::expected that holds a value is undefined, hence the test.
    if (!result) {
        result.error().provider = provider;
        result.error().model = model;
    }
    return result;
}

// Shared by the anthropic, openai and norvane bodies; Gemini wraps its text in parts instead.
QJsonObject userMessage(const QString &user)
{
    return QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}};
}

} // namespace

AIService::AIService()
    : AIService(Options{})
{
}

AIService::AIService(Options options)
    : m_options(std::move(options))
{
}

AIService::StopHandle AIService::makeStop()
{
    // The header only forward-declares Stop, so it is created and triggered here, where the full
    // type is known.
    return std::make_shared<NetworkCall::Stop>();
}

void AIService::stop(const StopHandle &handle)
{
    // A null handle is accepted and does nothing.
    if (handle)
        handle->stop();
}

AIService AIService::stoppable(StopHandle handle) const
{
    // Works on a copy: this service keeps its own stop, and the time-out function carries over.
    Options options = m_options;
    options.stop = std::move(handle);
    return AIService(std::move(options));
}

std::chrono::milliseconds AIService::timeoutFor(std::chrono::seconds asked) const
{
    // Calling an empty std::function throws, so without one the asked value is converted: 120 s
    // becomes 120000 ms.
    return m_options.timeout ? m_options.timeout(asked) : std::chrono::milliseconds(asked);
}

AIService::Limits AIService::geminiLimits(const QString &model)
{
    // "gemini-2.0-flash" matches the second prefix and gets 8000 tokens and 120 s;
    // "gemini-2.5-pro" matches neither and gets 32000 and 600 s, as does an unknown name.
    const QString lower = model.toLower();
    if (lower.startsWith(QLatin1String("gemini-1")) || lower.startsWith(QLatin1String("gemini-2.0")))
        return {s_shortLimit, s_shortTimeout};
    return {s_longLimit, s_longTimeout};
}

// The texts come by value because the coroutine frame must own them across suspensions, when the
// caller's strings may be gone.
QCoro::Task<AIService::Result> AIService::reply(
    AIProvider provider, QString model, QString apiKey, QString system, QString user, AIThinking::Use thinking)
{
    // These early returns skip stamped(), so the error holds just what noKeyFor() puts in it.
    if (provider != AIProvider::norvane && apiKey.isEmpty())
        co_return std::unexpected(AIError::noKeyFor(provider));
    // A build without the service has nothing to send its requests to: no provider is chosen.
    if (provider == AIProvider::norvane && AIEndpoints::baseUrl(AIProvider::norvane).isEmpty())
        co_return std::unexpected(AIError::noKeyFor(std::nullopt));
    // `model` is moved from in the switch, so the name for the stamp is copied first.
    const QString asked = model;
    // Remains the result for a value outside the enum; the four cases overwrite it.
    Result result = std::unexpected(failure(Kind::empty));
    switch (provider) {
    case AIProvider::norvane:
        result = co_await norvaneReply(std::move(model), std::move(system), std::move(user));
        break;
    case AIProvider::anthropic:
        result = co_await anthropicReply(std::move(model),
            std::move(apiKey),
            std::move(system),
            std::move(user),
            thinking);
        break;
    case AIProvider::openai:
        result = co_await openaiReply(std::move(model), std::move(apiKey), std::move(system), std::move(user));
        break;
    case AIProvider::gemini:
        result = co_await geminiReply(std::move(model), std::move(apiKey), std::move(system), std::move(user));
        break;
    }
    co_return stamped(std::move(result), provider, asked);
}

// The caller must have put the key header on `request`, since this adds only the content type.
QCoro::Task<AIService::Result> AIService::send(
    AIProvider provider, QString model, QJsonObject body, QNetworkRequest request, std::chrono::seconds timeout)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The task first, then the wait: GCC 12 destroys a temporary of a co_await expression twice,
    // and these options hold a shared stop.
    QCoro::Task<NetworkCall::Result> sending = NetworkCall::send(AINetwork::shared(),
        "POST",
        std::move(request),
        Json::write(body),
        {.timeout = timeoutFor(timeout), .stop = m_options.stop});
    const NetworkCall::Result result = co_await std::move(sending);
    // An unanswered exchange has to leave here, before the status is dereferenced.
    if (!result.answered())
        co_return stamped(std::unexpected(transportFailure(result, timeout)), provider, model);
    co_return stamped(readReply(provider, *result.status, result.body), provider, model);
}

QCoro::Task<AIService::Result> AIService::norvaneReply(QString model, QString system, QString user)
{
    // reply() has tested the base address already, but this method is public and can be called
    // directly.
    const QUrl url = AIEndpoints::url(AIProvider::norvane, QStringLiteral("/ai/genera.php"));
    if (url.isEmpty()) // a build without the service's address: no provider is chosen
        co_return std::unexpected(AIError::noKeyFor(std::nullopt));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Norvane-Device", NorvaneDevice::token().toUtf8());
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), s_shortLimit},
        {QStringLiteral("system"), system},
        {QStringLiteral("messages"), QJsonArray{userMessage(user)}},
    };
    // Repeats the steps of send(), with the separate task object explained there, so a change to
    // one usually concerns the other.
    QCoro::Task<NetworkCall::Result> sending = NetworkCall::send(AINetwork::shared(),
        "POST",
        std::move(request),
        Json::write(body),
        {.timeout = timeoutFor(s_shortTimeout), .stop = m_options.stop});
    const NetworkCall::Result result = co_await std::move(sending);
    if (!result.answered())
        co_return stamped(std::unexpected(transportFailure(result, s_shortTimeout)), AIProvider::norvane, model);

    // The status is not examined: the body alone decides.
    co_return stamped(readReply(AIProvider::norvane, *result.status, result.body), AIProvider::norvane, model);
}

QCoro::Task<AIService::Result> AIService::anthropicReply(
    QString model, QString key, QString system, QString user, AIThinking::Use use)
{
    std::optional<QJsonObject> thinking;
    int limit = s_longLimit;
    // With `off`, a model for which anthropicOff() returns an object gets that field and 8000
    // tokens. In the other cases the field is absent and the limit stays 32000, because thinking
    // tokens count towards max_tokens.
    if (use == AIThinking::Use::off) {
        thinking = AIThinking::anthropicOff(model);
        limit = thinking ? s_shortLimit : s_longLimit;
    }
    // Counts repeats, not calls: with 0, 1 and 2 there are at most three calls.
    for (int retries = 0;; ++retries) {
        Result result = co_await anthropicCall(model, key, system, user, thinking, limit);
        if (result || retries >= 2 || result.error().kind != Kind::http || result.error().status != 400)
            co_return result;
        // The error keeps at most 300 characters of the body, so a field named further on starts
        // no retry.
        const QString body = result.error().body.toLower();
        // At 8000 this branch is closed, so the same limit is not sent again for the same
        // complaint.
        if (limit > s_shortLimit && body.contains(QLatin1String("max_tokens"))) {
            Log::line(Log::Area::ai,
                QStringLiteral("%1 rifiuta max_tokens=%2: riprovo con %3").arg(model).arg(limit).arg(s_shortLimit));
            limit = s_shortLimit;
        } else if (thinking && body.contains(QLatin1String("thinking"))) {
            Log::line(Log::Area::ai, QStringLiteral("%1 rifiuta il campo thinking: riprovo senza").arg(model));
            thinking.reset();
            // Without the field the answer needs the larger limit again. The longest path is field
            // with 8000, no field with 32000, then no field with 8000 if the body names
            // max_tokens.
            limit = s_longLimit;
        } else {
            // Nothing in the request would change, so the 400 goes back to the caller.
            co_return result;
        }
    }
}

QCoro::Task<AIService::Result> AIService::anthropicCall(
    QString model, QString key, QString system, QString user, std::optional<QJsonObject> thinking, int maxTokens)
{
    QNetworkRequest request(AIEndpoints::url(AIProvider::anthropic, QStringLiteral("/v1/messages")));
    request.setRawHeader("x-api-key", key.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("system"), system},
        {QStringLiteral("messages"), QJsonArray{userMessage(user)}},
    };
    // Without a value the key is left out altogether, not sent as null.
    if (thinking)
        body.insert(QStringLiteral("thinking"), *thinking);
    // A present field means thinking is turned off, so the answer gets 120 s instead of 600 s.
    co_return co_await send(AIProvider::anthropic,
        model,
        body,
        std::move(request),
        thinking ? s_shortTimeout : s_longTimeout);
}

QCoro::Task<AIService::Result> AIService::openaiReply(QString model, QString key, QString system, QString user)
{
    QNetworkRequest request(AIEndpoints::url(AIProvider::openai, QStringLiteral("/v1/chat/completions")));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    // The system prompt travels as the first message here, not as a field of its own.
    const QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), s_shortLimit},
        {QStringLiteral("messages"),
            QJsonArray{
                QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
                userMessage(user)}},
    };
    co_return co_await send(AIProvider::openai, model, body, std::move(request), s_shortTimeout);
}

QCoro::Task<AIService::Result> AIService::geminiReply(QString model, QString key, QString system, QString user)
{
    // The model id becomes one path segment, and only a plain token does.
    const QUrl url = AIEndpoints::modelUrl(AIProvider::gemini,
        QStringLiteral("/v1beta/models/"),
        model,
        QStringLiteral(":generateContent"));
    // Leaves before the key is put on a request.
    if (url.isEmpty())
        co_return stamped(std::unexpected(failure(Kind::network, Texts::tr("modello non valido"))),
            AIProvider::gemini,
            model);
    QNetworkRequest request(url);
    // In a header, never in the query: a URL ends up in error texts and logs.
    request.setRawHeader("x-goog-api-key", key.toUtf8());
    const Limits limits = geminiLimits(model);
    // Gemini takes the system text and the user text in the same shape, a list of parts, so one
    // helper builds both.
    const auto textPart = [](const QString &text) {
        return QJsonObject{{QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), text}}}}};
    };
    const QJsonObject body{
        {QStringLiteral("system_instruction"), textPart(system)},
        {QStringLiteral("contents"), QJsonArray{textPart(user)}},
        {QStringLiteral("generationConfig"), QJsonObject{{QStringLiteral("maxOutputTokens"), limits.maxTokens}}},
    };
    co_return co_await send(AIProvider::gemini, model, body, std::move(request), limits.timeout);
}
