// What a failed AI request tells the user: the one mapping of provider statuses, provider
// error types and transport failures to a sentence that says what happened and what to do.
// Every feature shows these texts where the request was made.
#include "Core/ai/AIService.h"

#include <QCoreApplication>

namespace {

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(AIService)
};

using AIError = AIService::AIError;
using Kind = AIError::Kind;
using Remedy = AIService::Remedy;

// What the provider's status and error body come down to.
enum class HttpCause { badKey, forbidden, unknownModel, noCredit, tooMany, overloaded, serverFault, tooLarge, refused };

// Compares the whole code, ignoring case, so a code that merely contains one of the listed words
// does not match.
bool codeIs(const AIError &error, std::initializer_list<const char16_t *> codes)
{
    for (const char16_t *code : codes)
        if (error.code.compare(QString::fromUtf16(code), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first match wins, so the order of the tests decides between a status and a code that
// disagree. A 400 carrying API_KEY_INVALID is a bad key, not a plain refusal. Both message() and
// remedy() classify through here, which keeps the sentence and the offered action in step.
HttpCause httpCause(const AIError &error)
{
    // Lower-cased once because the search for "credit balance" below is case-sensitive.
    const QString detail = error.detail.toLower();
    if (error.status == 401 || codeIs(error, {u"authentication_error", u"invalid_api_key", u"API_KEY_INVALID"}))
        return HttpCause::badKey;
    // Must come before the 429 test: a 429 with the code insufficient_quota is an exhausted
    // account, and waiting a minute, as the tooMany text advises, would not help. The search in
    // the detail also catches a reply whose status and code say nothing about credit.
    if (codeIs(error, {u"insufficient_quota", u"billing_error"}) || detail.contains(u"credit balance"))
        return HttpCause::noCredit;
    if (error.status == 429 || codeIs(error, {u"rate_limit_error", u"rate_limit_exceeded", u"RESOURCE_EXHAUSTED"}))
        return HttpCause::tooMany;
    // Anthropic answers 529 when it is overloaded; the others 503.
    if (error.status == 529 || error.status == 503 || codeIs(error, {u"overloaded_error", u"UNAVAILABLE"}))
        return HttpCause::overloaded;
    if (error.status == 403 || codeIs(error, {u"permission_error", u"PERMISSION_DENIED"}))
        return HttpCause::forbidden;
    if (error.status == 404 || codeIs(error, {u"not_found_error", u"model_not_found"}))
        return HttpCause::unknownModel;
    if (error.status == 413 || codeIs(error, {u"request_too_large"}))
        return HttpCause::tooLarge;
    // 503 and 529 have already left as overloaded, so this takes the remaining server statuses,
    // such as 500 and 502.
    if (error.status >= 500)
        return HttpCause::serverFault;
    // What is left, for example a 400 without a known code, has no advice of its own; httpText
    // then shows the status and the provider's own detail.
    return HttpCause::refused;
}

QString providerName(const AIError &error)
{
    if (!error.provider)
        return QStringLiteral("AI"); // a failure made before any provider was named
    switch (*error.provider) {
    case AIProvider::norvane:
        return QStringLiteral("Norvane AI");
    case AIProvider::anthropic:
        return QStringLiteral("Anthropic");
    case AIProvider::openai:
        return QStringLiteral("OpenAI");
    case AIProvider::gemini:
        return QStringLiteral("Google Gemini");
    }
    return {};
}

// "10 minuti", "2 minuti", "45 secondi".
QString duration(std::chrono::seconds seconds)
{
    // Minutes are used only when they come out whole: 120 gives 2 minutes, while 90 stays 90
    // seconds and 45 stays 45 seconds. The %n marker lets the translation pick the singular or
    // plural form.
    const qint64 count = seconds.count();
    if (count >= 60 && count % 60 == 0)
        return Texts::tr("%n minuti", nullptr, int(count / 60));
    return Texts::tr("%n secondi", nullptr, int(count));
}

QString httpText(const AIError &error, const QString &who)
{
    switch (httpCause(error)) {
    case HttpCause::badKey:
        return Texts::tr("La chiave di %1 non è valida: controllala in Impostazioni ▸ Intelligenza Artificiale.")
            .arg(who);
    case HttpCause::forbidden:
        return Texts::tr("La chiave di %1 non ha il permesso per questa richiesta: controllala in Impostazioni ▸ "
                         "Intelligenza Artificiale.")
            .arg(who);
    case HttpCause::unknownModel:
        // Both values go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a "%2" inside the first value would be taken for a marker.
        return Texts::tr(
            "%1 non conosce il modello «%2»: scegline un altro in Impostazioni ▸ Intelligenza Artificiale.")
            .arg(who, error.model);
    case HttpCause::noCredit:
        // One arg call fills both occurrences of %1.
        return Texts::tr("Il credito del tuo account %1 è esaurito: ricaricalo sul sito di %1, poi riprova.").arg(who);
    case HttpCause::tooMany:
        return Texts::tr("Troppe richieste: %1 chiede di aspettare. Riprova fra un minuto.").arg(who);
    case HttpCause::overloaded:
        return Texts::tr("%1 è sovraccarico in questo momento: riprova fra qualche minuto.").arg(who);
    case HttpCause::serverFault:
        return Texts::tr("%1 ha avuto un problema (errore %2): riprova fra qualche minuto.").arg(who).arg(error.status);
    case HttpCause::tooLarge:
        return Texts::tr("La richiesta è troppo lunga per %1 (errore %2): prova un modello con più contesto.")
            .arg(who)
            .arg(error.status);
    case HttpCause::refused:
        break;
    }
    // The provider's detail is joined on after the arg calls, so a percent sign followed by a
    // digit in it is never read as a marker.
    QString text = Texts::tr("%1 ha rifiutato la richiesta (errore %2)").arg(who).arg(error.status);
    if (!error.detail.isEmpty())
        text += u": " + error.detail;
    return text + u'.';
}

// Chooses the sentence by Qt's transport error, grouping the codes that call for the same advice.
// The technical reason is shown only for an unreadable answer and for codes without a case of
// their own.
QString networkText(const AIError &error, const QString &who)
{
    switch (error.transport) {
    case QNetworkReply::TimeoutError:
        // The waiting time is named only when the error carries one: a timeout of 120 seconds
        // reads as 2 minutes, and a zero one falls through to the wording without a duration.
        if (error.timeout.count() > 0)
            return Texts::tr("%1 non ha risposto entro %2: riprova più tardi.").arg(who, duration(error.timeout));
        return Texts::tr("%1 non ha risposto in tempo: riprova più tardi.").arg(who);
    case QNetworkReply::RemoteHostClosedError:
        return Texts::tr("La connessione con %1 si è interrotta prima della risposta: controlla la rete e riprova.")
            .arg(who);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return Texts::tr("Non riesco a raggiungere %1: controlla la connessione a Internet e riprova.").arg(who);
    case QNetworkReply::SslHandshakeFailedError:
        return Texts::tr("La connessione sicura con %1 non è riuscita: controlla la rete (un proxy, la data del "
                         "computer) e riprova.")
            .arg(who);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return Texts::tr("Il proxy non lascia passare la richiesta a %1: controlla le impostazioni di rete e riprova.")
            .arg(who);
    case QNetworkReply::NoError: // an answer came, but not one that can be read
        return Texts::tr("La risposta di %1 non si può leggere (%2): riprova.").arg(who, error.reason);
    default:
        break;
    }
    return Texts::tr("Errore di connessione con %1 (%2): riprova.").arg(who, error.reason);
}

} // namespace

// Makes the error for a request that cannot start for want of a key. Without a provider, message()
// asks the user to choose one instead of naming a missing key.
AIService::AIError AIService::AIError::noKeyFor(std::optional<AIProvider> provider)
{
    AIError error;
    error.kind = Kind::noKey;
    error.provider = provider;
    return error;
}

// Dispatches on the kind: HTTP and transport failures go to their own helpers, the others are
// worded here. The name is resolved first and reads "AI" when the error has no provider, so the
// sentences still work without one.
QString AIService::AIError::message() const
{
    const QString who = providerName(*this);
    switch (kind) {
    case Kind::http:
        return httpText(*this, who);
    case Kind::network:
        return networkText(*this, who);
    // The reason is appended as it came, after translation, and the service's name is fixed
    // whatever the provider field holds.
    case Kind::backend:
        return Texts::tr("Errore Norvane AI") + u": " + reason;
    case Kind::noKey:
        // `norvane` is treated like no provider because it has no key the user could add:
        // AIManager reports a missing key for it only when the build lacks the service.
        if (!provider || *provider == AIProvider::norvane)
            return Texts::tr("Nessun provider AI scelto: scegline uno e aggiungi la sua chiave in Impostazioni ▸ "
                             "Intelligenza Artificiale.");
        return Texts::tr("Manca la chiave API di %1: aggiungila in Impostazioni ▸ Intelligenza Artificiale.").arg(who);
    case Kind::empty:
        return Texts::tr("%1 ha restituito una risposta vuota: riprova.").arg(who);
    case Kind::formatTruncated:
        return Texts::tr("La formattazione non è stata completata: un tratto della trascrizione usciva incompleto. La "
                         "trascrizione originale resta intatta.");
    case Kind::undecodable:
        return Texts::tr("%1 ha restituito una risposta illeggibile (non è testo UTF-8): riprova.").arg(who);
    case Kind::cancelled:
        return Texts::tr("Richiesta annullata.");
    }
    return {};
}

AIService::Remedy AIService::AIError::remedy() const
{
    switch (kind) {
    case Kind::noKey:
        return Remedy::settings;
    case Kind::http:
        // Only causes that a change of key or model can cure lead to the settings. The rest, an
        // exhausted credit included, offer a retry, as the credit text itself says to try again
        // after topping up.
        switch (httpCause(*this)) {
        case HttpCause::badKey:
        case HttpCause::forbidden:
        case HttpCause::unknownModel:
            return Remedy::settings;
        default:
            return Remedy::retry;
        }
    case Kind::network:
    case Kind::backend:
    case Kind::empty:
    case Kind::formatTruncated:
    case Kind::undecodable:
        return Remedy::retry;
    case Kind::cancelled:
        return Remedy::none;
    }
    return Remedy::none;
}
