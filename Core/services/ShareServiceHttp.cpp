/*
 * Publishes notes as encrypted web pages and withdraws them again. The note is rendered, packed as
 * JSON and sealed with a key made on this computer; the service receives the sealed bytes and a
 * proof derived from the key, while the key itself is returned to the caller and placed in the
 * link's fragment. Both operations check the configuration, then go through one request path that
 * retries a transient failure once, follows redirects within the same origin and turns the outcome
 * into a ShareError or a JSON object.
 */
#include "Core/services/ShareServiceHttp.h"

#include "Core/base/Json.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHTML.h"
#include "Core/net/NetworkCall.h"
#include "Core/services/ShareConfig.h"
#include "platform/crypto/Crypto.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <QCoro/QCoroTimer>

#include <memory>

namespace {

// Known to the service: it checks the proof of a page against it.
constexpr char s_editLabel[] = "norvane-share-edit-v1";
// Pins the label's length without its terminating zero, because these exact bytes enter the proof:
// a changed label would no longer match the proofs of pages already published.
static_assert(sizeof(s_editLabel) - 1 == 21);

// In bytes, as AES-256 requires; as unpadded base64 text a key takes 43 characters.
constexpr int s_keySize = 32;
constexpr int s_maxRedirects = 5;

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(ShareService)
};

ShareService::ShareError error(ShareService::ShareError::Kind kind, QString reason = {})
{
    return ShareService::ShareError{kind, std::move(reason)};
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Only to the same place: a redirect never takes the token or the page elsewhere.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == u"https" ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

} // namespace

ShareServiceHttp::ShareServiceHttp()
    : ShareServiceHttp(Options{})
{
}

ShareServiceHttp::ShareServiceHttp(Options options)
    : m_options(options)
{
}

// An HMAC-SHA256 of the fixed label under the page key, as 64 hex digits. The same key gives the
// same proof each time, which lets the service recognize the holder of a page without being sent
// the key.
QString ShareServiceHttp::editProof(const QByteArray &key)
{
    return QString::fromLatin1(Crypto::hmacSha256(key, QByteArray(s_editLabel)).toHex());
}

// Uses the URL alphabet without padding, so the text can stand in a link's fragment as it is.
QString ShareServiceHttp::keyText(const QByteArray &key)
{
    return QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Reverses keyText(), and also takes the standard base64 alphabet and padded text. The result is
// either exactly 32 bytes or none, so callers need not check the length again.
std::optional<QByteArray> ShareServiceHttp::decodeKey(const QString &keyText)
{
    // Characters outside Latin-1 are altered here and fail the comparison below. A Latin-1 letter
    // such as é passes it and is stopped by the decoder instead.
    QByteArray text = keyText.toLatin1();
    if (QString::fromLatin1(text) != keyText)
        return std::nullopt; // not ASCII
    text.replace('-', '+').replace('_', '/');
    // Restores the padding that keyText() leaves off: 43 characters become 44.
    while (text.size() % 4 != 0)
        text.append('=');
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != s_keySize)
        return std::nullopt;
    return decoded.decoded;
}

QString ShareServiceHttp::transcriptHTML(const QString &text)
{
    QString escaped = text;
    // The ampersand has to be first; otherwise the "&lt;" made from "<" would itself be escaped to
    // "&amp;lt;".
    escaped.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    QStringList paragraphs;
    // Blank lines separate paragraphs and single breaks stay as line breaks: "a", break, "b",
    // three breaks, "c" gives two paragraphs, the first with "a<br>b", the second with just "c",
    // its leftover break trimmed away.
    for (const QString &part : escaped.split(QStringLiteral("\n\n"))) {
        QString trimmed = TextKit::trimWhitespaceAndNewlines(part);
        if (trimmed.isEmpty())
            continue;
        paragraphs.append(
            QStringLiteral("<p>") + trimmed.replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>"));
    }
    return paragraphs.join(u'\n');
}

// Plain http is limited to this computer because requests carry the client token in their body.
// None is reported to the user as not configured.
std::optional<QUrl> ShareServiceHttp::endpointUrl()
{
    const QUrl url(ShareConfig::endpoint(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == u"https")
        return url;
    if (url.scheme() == u"http" && isLoopbackHost(url.host()))
        return url; // a service on this computer (tests, a local relay)
    return std::nullopt;
}

// Builds the plain text that gets sealed: the note as Markdown and as HTML, plus the transcript in
// both forms. A missing or blank transcript leaves its two fields out altogether.
QByteArray ShareServiceHttp::content(const QString &markdown, const std::optional<QString> &transcript)
{
    QJsonObject object{{QStringLiteral("md"), markdown}, {QStringLiteral("html"), NoteHTML::body(markdown)}};
    if (transcript) {
        const QString trimmed = TextKit::trimWhitespaceAndNewlines(*transcript);
        if (!trimmed.isEmpty()) {
            object.insert(QStringLiteral("tmd"), trimmed);
            object.insert(QStringLiteral("thtml"), transcriptHTML(trimmed));
        }
    }
    return Json::write(object);
}

QCoro::Task<std::expected<ShareServiceHttp::Publication, ShareService::ShareError>> ShareServiceHttp::publish(
    QString markdown,
    std::optional<QString> transcript,
    std::optional<QString> existingId,
    std::optional<QString> existingKey)
{
    using Kind = ShareError::Kind;
    if (!ShareConfig::configured())
        co_return std::unexpected(error(Kind::notConfigured));
    const std::optional<QUrl> url = endpointUrl();
    if (!url)
        co_return std::unexpected(error(Kind::notConfigured));

    // A stored key that does not decode gets a fresh one; the page id is still sent, and a
    // page held by the old key then refuses the new proof.
    std::optional<QByteArray> key = existingKey ? decodeKey(*existingKey) : std::nullopt;
    // A first publication also arrives here without a key. Reusing a valid stored key instead
    // keeps the key part of links already handed out working.
    if (!key)
        key = Crypto::randomBytes(s_keySize);
    // Stops before anything is encrypted if the random source did not deliver a full key.
    if (key->size() != s_keySize)
        co_return std::unexpected(error(Kind::bad));

    const std::optional<Crypto::SealedBox> sealed = Crypto::aesGcmSeal(*key, content(markdown, transcript));
    if (!sealed)
        co_return std::unexpected(error(Kind::bad));

    QJsonObject payload{
        {QStringLiteral("action"), QStringLiteral("publish")},
        {QStringLiteral("token"), ShareConfig::token()},
        {QStringLiteral("cipher"), QString::fromLatin1(sealed->combined().toBase64())},
        {QStringLiteral("edit"), editProof(*key)},
        {QStringLiteral("edit_strict"), true},
    };
    // With an id the service is asked to update that page; without one the request names no page.
    if (existingId)
        payload.insert(QStringLiteral("id"), *existingId);

    const std::expected<QJsonObject, ShareError> reply = co_await post(*url, std::move(payload));
    if (!reply)
        co_return std::unexpected(reply.error());
    const std::optional<QString> id = Json::string(*reply, QStringLiteral("id"));
    const std::optional<QString> page = Json::string(*reply, QStringLiteral("url"));
    // A successful status is not enough: without both the id and the address the page could be
    // neither linked nor withdrawn later.
    if (!id || !page)
        co_return std::unexpected(error(Kind::bad));
    // The key goes after the "#", a part of the address that browsers do not send to the server.
    // The caller also gets it separately, to store for later updates and for unpublish().
    const QString text = keyText(*key);
    co_return Publication{*id, *page + u'#' + text, text};
}

QCoro::Task<std::expected<void, ShareService::ShareError>> ShareServiceHttp::unpublish(QString id,
    std::optional<QString> key)
{
    using Kind = ShareError::Kind;
    if (!ShareConfig::configured())
        co_return std::unexpected(error(Kind::notConfigured));
    const std::optional<QUrl> url = endpointUrl();
    if (!url)
        co_return std::unexpected(error(Kind::notConfigured));

    QJsonObject payload{
        {QStringLiteral("action"), QStringLiteral("unpublish")},
        {QStringLiteral("token"), ShareConfig::token()},
        {QStringLiteral("id"), id},
    };
    // A key that is absent or does not decode does not stop the withdrawal; the request then goes
    // out without a proof and the service decides.
    if (key) {
        if (const std::optional<QByteArray> bytes = decodeKey(*key))
            payload.insert(QStringLiteral("edit"), editProof(*bytes));
    }
    const std::expected<QJsonObject, ShareError> reply = co_await post(*url, std::move(payload));
    if (!reply)
        co_return std::unexpected(reply.error());
    co_return {};
}

// Sorts the outcome of a request. No HTTP status at all is a network error with a readable reason;
// an answer that is not a JSON object, such as a proxy's HTML error page, is bad whatever its
// status; other failures carry the service's own message or, failing that, the status code.
QCoro::Task<std::expected<QJsonObject, ShareService::ShareError>> ShareServiceHttp::post(QUrl url, QJsonObject payload)
{
    using Kind = ShareError::Kind;
    const Exchange exchange = co_await sendWithRetry(url, Json::write(payload));
    if (!exchange.status)
        co_return std::unexpected(error(Kind::network, friendly(exchange.error, exchange.errorText)));

    const std::optional<QJsonObject> object = Json::parseObject(exchange.body);
    if (!object)
        co_return std::unexpected(error(Kind::bad));
    // Only 200 counts as success, so a redirect that was not followed ends as an error as well.
    if (*exchange.status == 200)
        co_return *object;
    // Tested before the general message, so that callers can tell a refused proof from other
    // server errors.
    if (Json::string(*object, QStringLiteral("code")) == QStringLiteral("forbidden_edit"))
        co_return std::unexpected(error(Kind::forbiddenEdit));
    if (const std::optional<QString> message = Json::string(*object, QStringLiteral("error")))
        co_return std::unexpected(error(Kind::server, *message));
    co_return std::unexpected(error(Kind::server, QStringLiteral("codice ") + QString::number(*exchange.status)));
}

QCoro::Task<ShareServiceHttp::Exchange> ShareServiceHttp::sendWithRetry(QUrl url, QByteArray body)
{
    // A connection manager of its own for this one call; it goes only once Qt is done with it.
    const std::shared_ptr<QNetworkAccessManager> manager = NetworkCall::makeManager();
    Exchange exchange = co_await send(*manager, url, body);
    // Only a request that got no answer is repeated, and only once. A status such as 503 is an
    // answer and is returned as it is.
    if (!exchange.status && isTransient(exchange.error)) {
        co_await QCoro::sleepFor(m_options.retryDelay);
        exchange = co_await send(*manager, url, body);
    }
    co_return exchange;
}

// Takes the address and body by value, since a coroutine's reference parameters may dangle once it
// suspends. The manager is a reference all the same: sendWithRetry() owns it and awaits this call
// to its end.
QCoro::Task<ShareServiceHttp::Exchange> ShareServiceHttp::send(
    QNetworkAccessManager &manager, QUrl url, QByteArray body)
{
    // Redirects are followed here, keeping the method and the body whatever the status.
    const NetworkCall::Options options{.timeout = m_options.timeout, .redirects = NetworkCall::Redirects::manual};
    QUrl target = url;
    // Five redirects are followed at most, which makes six requests; if the sixth answer is a
    // redirect too, it is returned as the result.
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(target);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const NetworkCall::Result result = co_await NetworkCall::send(manager, "POST", request, body, options);

        Exchange exchange;
        exchange.error = result.error;
        if (!result.status) {
            exchange.errorText = NetworkCall::describe(result.error);
            co_return exchange;
        }
        exchange.status = result.status;
        exchange.body = result.body; // empty past the size cap: an unreadable answer
        if (!isRedirect(*exchange.status) || result.location.isEmpty() || redirects == s_maxRedirects)
            co_return exchange;
        // A relative location is resolved against the address just asked, but the origin is
        // compared with the first address, so a chain of redirects cannot drift away step by step.
        const QUrl next = target.resolved(result.location);
        if (!sameOrigin(url, next))
            co_return exchange; // not followed: the redirect itself is the answer
        target = next;
    }
}

// Picks the failures that may pass by themselves within the retry delay. A failed TLS handshake is
// not among them, as a filtering network would refuse the second attempt too.
bool ShareServiceHttp::isTransient(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError: // an unreachable network, among other socket failures
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

// Turns a network error into advice the user can act on, after the retry has failed as well.
// Errors without a text of their own, such as a connection closed by the server, fall back to the
// description passed in.
QString ShareServiceHttp::friendly(QNetworkReply::NetworkError error, const QString &description)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        // The domain is filled in after translation, because the lookup needs the literal text
        // with its placeholder.
        return Texts::tr(
            "connessione sicura bloccata. Probabilmente la rete o un firewall aziendale filtra %1. Prova "
            "un'altra rete (es. hotspot del telefono) oppure imposta un endpoint personale in Impostazioni → "
            "Condivisione note.")
            .arg(ShareConfig::bareDomain());
    // Qt reports a missing network ("Network unreachable") as an unknown network error.
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return Texts::tr("nessuna connessione a Internet.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return Texts::tr("tempo scaduto. Riprova.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return Texts::tr("impossibile raggiungere %1 (rete o firewall). Riprova o cambia rete.")
            .arg(ShareConfig::bareDomain());
    default:
        return description;
    }
}
