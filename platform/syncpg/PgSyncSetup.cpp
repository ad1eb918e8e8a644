#include "platform/syncpg/PgSyncSetup.h"

#include "platform/syncpg/PgCloudDatabase.h"
#include "platform/syncpg/PgSchema.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <libpq-fe.h>

namespace PgSyncSetup {

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(PgSyncSetup)
};

QString describe(const CloudError &error)
{
    if (!error.description.isEmpty())
        return error.description;
    switch (error.code) {
    case CloudError::notAuthenticated:
        return Texts::tr("il server ha rifiutato utente o password");
    case CloudError::permission:
        return Texts::tr("questo utente non può usare la sincronizzazione sul server");
    case CloudError::cannotConnect:
    case CloudError::connectionLost: {
        // The server answered, and said the database is not there: nothing is out of reach.
        static const QRegularExpression missing(QStringLiteral("database \"([^\"]*)\" does not exist"));
        if (const QRegularExpressionMatch match = missing.match(error.message); match.hasMatch())
            return Texts::tr("il database «%1» non esiste sul server: crealo come dice il README, o correggi "
                             "dbname nella connessione")
                .arg(match.captured(1));
        return Texts::tr("server non raggiungibile: ") + error.message;
    }
    default:
        return Texts::tr("errore del server (codice %1): %2").arg(error.code).arg(error.message);
    }
}

// Installs the schema, or brings it to this build's version, when the role owns the database;
// a database the role does not own is left as its owner made it, and what the role lacks there
// is told with the administrator's statements. True when the script ran.
QCoro::Task<std::expected<bool, QString>> installSchema(PgConnection &connection)
{
    auto found = co_await PgSchema::inspect(connection);
    if (!found)
        co_return std::unexpected(describe(found.error()));
    if (!found->ownsDatabase) {
        if (const QString obstacle = PgSchema::obstacle(*found); !obstacle.isEmpty())
            co_return std::unexpected(obstacle);
        co_return false;
    }
    if (found->present && found->version >= PgSchema::version)
        co_return false;
    auto installed = co_await PgSchema::install(connection);
    if (!installed)
        co_return std::unexpected(describe(installed.error()));
    co_return true;
}

// scrypt takes its time and its memory on the work queue, so that the settings window stays
// live; each in a coroutine of its own, whose frame holds nothing but the future.
QCoro::Task<std::optional<CloudDatabase::WrappedKey>> wrapOffThread(QByteArray root, QByteArray passphrase, int cost)
{
    QFuture<std::optional<CloudDatabase::WrappedKey>> wrapping
        = QtConcurrent::run(&Keyring::wrap, 1, root, passphrase, cost);
    co_await wrapping;
    co_return wrapping.result();
}

QCoro::Task<std::optional<QByteArray>> unwrapOffThread(CloudDatabase::WrappedKey key, QByteArray passphrase)
{
    QFuture<std::optional<QByteArray>> unwrapping = QtConcurrent::run(&Keyring::unwrap, key, passphrase);
    co_await unwrapping;
    co_return unwrapping.result();
}

} // namespace

QCoro::Task<std::expected<Outcome, QString>> join(Answers answers)
{
    PgCloudDatabase database({.options = answers.options, .password = answers.password, .device = answers.device});
    Outcome outcome;
    auto installed = co_await installSchema(database.connection());
    if (!installed)
        co_return std::unexpected(installed.error());
    outcome.installedSchema = *installed;
    auto status = co_await database.accountStatus();
    if (!status)
        co_return std::unexpected(describe(status.error()));
    if (status->status == 3) {
        auto created = co_await database.createAccount();
        if (!created)
            co_return std::unexpected(describe(created.error()));
        outcome.createdAccount = *created;
        status = co_await database.accountStatus();
        if (!status)
            co_return std::unexpected(describe(status.error()));
    }
    if (status->status != 1)
        co_return std::unexpected(Texts::tr("account non disponibile sul server (stato %1)").arg(status->status));

    auto keys = co_await database.keyring();
    if (!keys)
        co_return std::unexpected(describe(keys.error()));
    if (keys->isEmpty()) {
        const QByteArray root = Keyring::newRootKey();
        const std::optional<CloudDatabase::WrappedKey> wrapped
            = co_await wrapOffThread(root, answers.passphrase, answers.costLog2);
        if (!wrapped)
            co_return std::unexpected(Texts::tr("chiave non cifrata"));
        auto added = co_await database.addKey(*wrapped);
        if (!added)
            co_return std::unexpected(describe(added.error()));
        // Another computer may have put the first key there meanwhile: then its key is the one.
        outcome.createdKeyring = *added;
        keys = co_await database.keyring();
        if (!keys)
            co_return std::unexpected(describe(keys.error()));
    }
    for (const CloudDatabase::WrappedKey &key : std::as_const(*keys)) {
        const std::optional<QByteArray> root = co_await unwrapOffThread(key, answers.passphrase);
        if (!root)
            co_return std::unexpected(Texts::tr("la frase segreta non apre le chiavi di questo account"));
        outcome.keyring.add(key.epoch, *root);
    }
    status = co_await database.accountStatus();
    if (!status)
        co_return std::unexpected(describe(status.error()));
    outcome.identity = status->identity;
    co_return outcome;
}

std::expected<QMap<QString, QString>, QString> checkConninfo(const QString &conninfo)
{
    const QString shape = Texts::tr("Connessione non valida: coppie chiave=valore separate da spazi, senza password.");
    if (conninfo.contains(QChar(u'\0')))
        return std::unexpected(Texts::tr("Connessione non valida: contiene un carattere nullo."));
    // The keys libpq itself knows, as it lists them.
    QSet<QString> known;
    if (PQconninfoOption *defaults = PQconndefaults()) {
        for (const PQconninfoOption *option = defaults; option->keyword; ++option)
            known.insert(QString::fromLatin1(option->keyword));
        PQconninfoFree(defaults);
    }
    static const QRegularExpression pair(QStringLiteral("^([a-z_]+)=([^'\"\\\\\\s]+)$"));
    QMap<QString, QString> options;
    for (const QString &part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        if (key == u"password")
            return std::unexpected(
                Texts::tr("Connessione non valida: la password non va scritta qui, Norvane la chiede a parte."));
        if (key == u"passfile")
            return std::unexpected(Texts::tr("Connessione non valida: «passfile» non si usa, Norvane chiede la "
                                             "password a parte e la tiene nel portachiavi."));
        if (key == u"options")
            return std::unexpected(Texts::tr("Connessione non valida: «options» cambierebbe le impostazioni del "
                                             "server per la sincronizzazione, toglilo."));
        if (!known.isEmpty() && !key.isEmpty() && part.contains(QLatin1Char('=')) && !known.contains(key))
            return std::unexpected(Texts::tr("Connessione non valida: «%1» non è una chiave di connessione di "
                                             "PostgreSQL.")
                                       .arg(key));
        const QRegularExpressionMatch match = pair.match(part);
        if (!match.hasMatch())
            return std::unexpected(shape);
        options.insert(match.captured(1), match.captured(2));
    }
    if (options.isEmpty())
        return std::unexpected(shape);
    return options;
}

std::optional<QMap<QString, QString>> parseConninfo(const QString &conninfo)
{
    std::expected<QMap<QString, QString>, QString> checked = checkConninfo(conninfo);
    if (!checked)
        return std::nullopt;
    return std::move(*checked);
}

QString conninfo(const QMap<QString, QString> &options)
{
    QStringList parts;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        if (it.key() != u"password" && it.key() != u"passfile")
            parts.append(it.key() + QLatin1Char('=') + it.value());
    }
    return parts.join(QLatin1Char(' '));
}

QString keyringSecret(const Keyring &keyring)
{
    QStringList parts;
    for (int epoch = 0; epoch <= keyring.currentEpoch(); ++epoch) {
        if (keyring.hasEpoch(epoch))
            parts.append(
                QString::number(epoch) + QLatin1Char(':') + QString::fromLatin1(keyring.rootKey(epoch).toBase64()));
    }
    return parts.join(QLatin1Char(';'));
}

std::optional<Keyring> keyringFromSecret(const QString &secret)
{
    Keyring keyring;
    for (const QString &part : secret.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int epoch = part.left(colon).toInt(&ok);
        const QByteArray root = QByteArray::fromBase64(part.mid(colon + 1).toLatin1());
        if (colon < 0 || !ok || epoch < 0 || root.size() != Keyring::keySize)
            return std::nullopt;
        keyring.add(epoch, root);
    }
    if (keyring.isEmpty())
        return std::nullopt;
    return keyring;
}

} // namespace PgSyncSetup
