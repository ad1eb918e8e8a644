// What the providers' answers say: the reply's text, or the failure the body or the status
// names. Pure, so that any body can be tried against it.
#include "Core/ai/AIService.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

// Cap, passed to graphemePrefix, on how much of a failed answer's raw body is kept in the error.
constexpr int s_bodyPrefix = 300;

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(AIService)
};

using AIError = AIService::AIError;
using Kind = AIError::Kind;

// Sets only the kind and the reason. The HTTP path in replyObject fills in status, body, code and
// detail afterwards.
AIError failure(Kind kind, QString reason = {})
{
    AIError error;
    error.kind = kind;
    error.reason = std::move(reason);
    return error;
}

// The "text" values of the objects of `array` (those passing `keep`), joined with nothing between.
template <typename Keep> QString joinedTexts(const QJsonArray &array, Keep keep)
{
    QString joined;
    // An entry that is not an object turns into an empty one, so `keep` still sees it and no
    // "text" is found in it.
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        if (!keep(object))
            continue;
        if (const std::optional<QString> text = Json::string(object, QStringLiteral("text")))
            joined += *text;
    }
    return joined;
}

// Each missing step collapses instead of failing: no array under `key` gives an empty array, its
// first value is undefined, and that converts to an empty object. Callers can go on reading and
// end at an empty text.
QJsonObject firstObject(const QJsonObject &object, const QString &key)
{
    return Json::array(object, key).value_or(QJsonArray()).first().toObject();
}

constexpr int s_detailPrefix = 200;

// What a provider's error body names: Anthropic {"type":"error","error":{"type","message"}},
// OpenAI {"error":{"type","code","message"}}, Gemini {"error":{"status","message","details":
// [{"reason"}]}}. The most specific name wins: a reason before a code before a type.
void readErrorBody(const QByteArray &body, AIService::AIError &error)
{
    const std::optional<QJsonObject> object = Json::parseForeignObject(body);
    if (!object)
        return;
    const QJsonObject inner = Json::object(*object, QStringLiteral("error")).value_or(QJsonObject());
    // The first detail that carries a reason wins. If that reason is an empty string the search
    // stops here, but the code is still empty and the keys below get their turn.
    for (const QJsonValue &entry : Json::array(inner, QStringLiteral("details")).value_or(QJsonArray())) {
        if (const std::optional<QString> reason = Json::string(entry.toObject(), QStringLiteral("reason"))) {
            error.code = *reason;
            break;
        }
    }
    // Tried in this order, and only until a code is found. With no "code", a "status" of
    // "NOT_FOUND" and some "type", the second pass stores NOT_FOUND and the third pass stops.
    for (const char16_t *key : {u"code", u"status", u"type"}) {
        if (!error.code.isEmpty())
            break;
        error.code = Json::string(inner, QString::fromUtf16(key)).value_or(QString());
    }
    // Trimmed before it is cut, so that leading blanks do not use up the space of the detail.
    const QString message
        = TextKit::trimWhitespaceAndNewlines(Json::string(inner, QStringLiteral("message")).value_or(QString()));
    error.detail = TextKit::graphemePrefix(message, s_detailPrefix);
}

// A provider's body as an object: the failure its status names, else what it holds (a body
// without the expected shape leads to `empty`, never to an error of its own).
std::expected<QJsonObject, AIService::AIError> replyObject(int status, const QByteArray &body)
{
    // Only 200 counts as an answer; another 2xx status becomes an `http` failure too.
    if (status != 200) {
        AIService::AIError error = failure(Kind::http);
        error.status = status;
        // A body that cannot be decoded leaves this text empty, while the status is still
        // reported.
        error.body = TextKit::graphemePrefix(FileIO::decodeUtf8(body).value_or(QString()), s_bodyPrefix);
        readErrorBody(body, error);
        return std::unexpected(std::move(error));
    }
    // Tested apart from the parsing, because a failed parse gives an empty object and so ends as
    // `empty`. Broken encoding keeps a kind of its own.
    if (!body.isValidUtf8())
        return std::unexpected(failure(Kind::undecodable));
    return Json::parseForeignObject(body).value_or(QJsonObject());
}

// Joins the blocks of type "text" in the order they arrive. A block with another type, or with
// none, is left out, so what the model returns besides its reply does not reach the note.
AIService::Result readAnthropic(const QJsonObject &object)
{
    const QJsonArray content = Json::array(object, QStringLiteral("content")).value_or(QJsonArray());
    const std::expected<QString, AIService::AIError> text
        = AIService::requireText(joinedTexts(content, [](const QJsonObject &block) {
              return Json::string(block, QStringLiteral("type")) == QStringLiteral("text");
          }));
    if (!text)
        return std::unexpected(text.error());
    // The flag tells that the reply stopped at the token limit, so the text is there but
    // incomplete.
    return AIService::Reply{*text, Json::string(object, QStringLiteral("stop_reason")) == QStringLiteral("max_tokens")};
}

// Reads choices[0].message.content and ignores further choices. The finish reason sits on the
// choice, beside the message, hence the two separate objects.
AIService::Result readOpenAI(const QJsonObject &object)
{
    const QJsonObject choice = firstObject(object, QStringLiteral("choices"));
    const QJsonObject message = Json::object(choice, QStringLiteral("message")).value_or(QJsonObject());
    const std::expected<QString, AIService::AIError> text
        = AIService::requireText(Json::string(message, QStringLiteral("content")).value_or(QString()));
    if (!text)
        return std::unexpected(text.error());
    return AIService::Reply{*text, Json::string(choice, QStringLiteral("finish_reason")) == QStringLiteral("length")};
}

// Takes the first candidate and joins the texts of all its parts, without a filter on their type.
AIService::Result readGemini(const QJsonObject &object)
{
    const QJsonObject candidate = firstObject(object, QStringLiteral("candidates"));
    const QJsonObject content = Json::object(candidate, QStringLiteral("content")).value_or(QJsonObject());
    const QJsonArray parts = Json::array(content, QStringLiteral("parts")).value_or(QJsonArray());
    const std::expected<QString, AIService::AIError> text
        = AIService::requireText(joinedTexts(parts, [](const QJsonObject &) { return true; }));
    if (!text)
        return std::unexpected(text.error());
    return AIService::Reply{*text,
        Json::string(candidate, QStringLiteral("finishReason")) == QStringLiteral("MAX_TOKENS")};
}

// Takes no status, since this backend states the outcome in the body: "ok" true leads to the text,
// anything else to a `backend` failure with a readable reason.
AIService::Result readNorvane(const QByteArray &body)
{
    if (!body.isValidUtf8())
        return std::unexpected(failure(Kind::undecodable));
    const QJsonObject object = Json::parseForeignObject(body).value_or(QJsonObject());
    // A missing "ok" counts as false, so an empty or foreign body falls through to the error
    // branch and is reported there as an invalid answer.
    if (Json::boolean(object, QStringLiteral("ok")).value_or(false)) {
        const std::expected<QString, AIService::AIError> text
            = AIService::requireText(Json::string(object, QStringLiteral("testo")).value_or(QString()));
        if (!text)
            return std::unexpected(text.error());
        return AIService::Reply{*text, Json::boolean(object, QStringLiteral("troncato")).value_or(false)};
    }
    const std::optional<QString> code = Json::string(object, QStringLiteral("errore"));
    if (!code)
        return std::unexpected(failure(Kind::backend, Texts::tr("risposta non valida dal server.")));
    if (*code == u"troppe_richieste")
        return std::unexpected(failure(Kind::backend, Texts::tr("troppe richieste, riprova tra poco.")));
    if (*code == u"input_troppo_grande")
        return std::unexpected(failure(Kind::backend, Texts::tr("la trascrizione è troppo lunga.")));
    // Codes without a sentence of their own are shown as received, with the optional parts
    // appended: "errore" = "provider", "http" = 503 and "dettaglio" = "timeout" give "provider
    // (503): timeout".
    QString composed = *code;
    if (const std::optional<qint64> http = Json::integer(object, QStringLiteral("http")))
        composed += u" (" + QString::number(*http) + u")";
    if (const std::optional<QString> detail = Json::string(object, QStringLiteral("dettaglio")))
        composed += u": " + *detail;
    return std::unexpected(failure(Kind::backend, composed));
}

} // namespace

// The gate each reader passes its text through: a reply of blanks and newlines alone becomes the
// `empty` failure, and a good one comes back trimmed.
std::expected<QString, AIService::AIError> AIService::requireText(const QString &text)
{
    QString trimmed = TextKit::trimWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return std::unexpected(failure(Kind::empty));
    return trimmed;
}

AIService::Result AIService::readReply(AIProvider provider, int status, const QByteArray &body)
{
    // Must come before replyObject, which would turn a status other than 200 into a plain `http`
    // failure and lose the reason the body gives.
    if (provider == AIProvider::norvane)
        return readNorvane(body);
    const std::expected<QJsonObject, AIError> object = replyObject(status, body);
    if (!object)
        return std::unexpected(object.error());
    switch (provider) {
    case AIProvider::anthropic:
        return readAnthropic(*object);
    case AIProvider::openai:
        return readOpenAI(*object);
    case AIProvider::gemini:
    // This provider has already returned above; it is listed so that the switch names it.
    case AIProvider::norvane:
        break;
    }
    return readGemini(*object);
}
