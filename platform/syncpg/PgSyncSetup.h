#pragma once

#include "Core/sync/cloud/Keyring.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

// Joining this computer to the user's sync server: what `norvane --sync-setup` does with the
// answers it read from the terminal (and what the settings' sync section will call). Nothing
// here is stored: the caller keeps the connection in the defaults and the secrets in the
// secret store.
namespace PgSyncSetup {

struct Answers {
    QMap<QString, QString> options; // libpq keywords, never a password
    QString password;
    QByteArray passphrase; // wraps the root key on the server
    QString device;
    int costLog2 = Keyring::defaultCostLog2; // tests lower the cost of a new wrapping
};

struct Outcome {
    Keyring keyring;
    QString identity; // "server/account/epoch"
    bool createdAccount = false;
    bool createdKeyring = false;
    bool installedSchema = false;
};

// Installs the schema first when the role owns the database and it is missing or older; then
// makes the account when the role has none, and the keyring when the server holds no key (a
// new root key wrapped under the passphrase); otherwise unwraps every key the server holds.
// The error is a sentence for the user.
QCoro::Task<std::expected<Outcome, QString>> join(Answers answers);

// "key=value" pairs separated by spaces, as libpq writes them, of the keys libpq knows; the
// sentence for the user when a pair does not read so, holds a NUL, names a key libpq does not
// know, or names a password, a password file or server options (passwords never live in the
// defaults, and the sync's sessions keep the server's settings).
[[nodiscard]] std::expected<QMap<QString, QString>, QString> checkConninfo(const QString &conninfo);
[[nodiscard]] std::optional<QMap<QString, QString>> parseConninfo(const QString &conninfo);
[[nodiscard]] QString conninfo(const QMap<QString, QString> &options);

// The keyring as the secret store keeps it, "epoch:base64" joined by ";", and back.
[[nodiscard]] QString keyringSecret(const Keyring &keyring);
[[nodiscard]] std::optional<Keyring> keyringFromSecret(const QString &secret);

} // namespace PgSyncSetup
