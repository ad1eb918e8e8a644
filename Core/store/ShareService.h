/*
 * Defines the contract for taking a web copy down: the caller awaits an asynchronous call that
 * yields either nothing or a typed error, which can turn itself into translated text for the user.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

// The client of the web share service, as far as the library uses it: withdrawing a web copy.
class ShareService
{
public:
    struct ShareError {
        enum class Kind { network, server, notConfigured, bad, forbiddenEdit };
        Kind kind = Kind::bad;
        QString reason; // network and server only

        QString message() const;
    };

    // Lets an implementation be destroyed through a pointer to this base.
    virtual ~ShareService() = default;

    // Completes when the service confirms the withdrawal.
    virtual QCoro::Task<std::expected<void, ShareError>> unpublish(QString id, std::optional<QString> key) = 0;
};

inline QString ShareService::ShareError::message() const
{
    // There is no default label, so a kind without a case here ends in the empty string below.
    switch (kind) {
    case Kind::network:
        // The reason is appended untranslated: "timeout" gives "Errore di rete: timeout", and an
        // empty reason still leaves the colon.
        return QCoreApplication::translate("ShareService", "Errore di rete") + u": " + reason;
    case Kind::server:
        return QCoreApplication::translate("ShareService", "Errore dal server") + u": " + reason;
    case Kind::notConfigured:
        return QCoreApplication::translate("ShareService",
            "Condivisione non configurata: indica il tuo server e il suo token in Impostazioni ▸ Condivisione.");
    case Kind::bad:
        return QCoreApplication::translate("ShareService", "Risposta non valida dal server.");
    case Kind::forbiddenEdit:
        return QCoreApplication::translate("ShareService",
            "Questa pagina appartiene a un'altra chiave: solo chi ha pubblicato il link può cambiarla o revocarla. "
            "Aggiorna Norvane all'ultima versione; se il problema resta, togli la condivisione e ripubblica la nota "
            "per ottenere un link nuovo.");
    }
    return {};
}
