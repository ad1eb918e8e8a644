#include "platform/syncpg/PgSchema.h"

#include "platform/syncpg/PgConnection.h"

#include <QCoreApplication>
#include <QFile>

namespace PgSchema {

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(PgSchema)
};

bool isTrue(const std::optional<QByteArray> &field)
{
    return field == QByteArray(1, '\1');
}

QString administratorRuns(const Found &found, const QString &statements)
{
    return Texts::tr("L'amministratore del server lo esegua nel database «%1» (per esempio con sudo -u postgres "
                     "psql -d %2), poi ripeti la configurazione:")
               .arg(found.database, quoted(found.database))
        + QStringLiteral("\n    ") + statements;
}

} // namespace

QString quoted(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QCoro::Task<std::expected<Found, CloudError>> inspect(PgConnection &connection)
{
    // Catalogs every role may read: nothing here needs a right on the schema itself.
    auto rows = co_await connection.exec(
        "SELECT current_user::text, current_database()::text,"
        " d.datdba = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user),"
        " EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'norvane'),"
        " EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'norvane_client'),"
        " CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'norvane_client')"
        "      THEN pg_catalog.pg_has_role(current_user, 'norvane_client', 'MEMBER') ELSE false END,"
        " CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'norvane')"
        "       AND pg_catalog.has_schema_privilege('norvane', 'USAGE')"
        "      THEN true ELSE false END"
        " FROM pg_catalog.pg_database d WHERE d.datname = current_database()",
        {});
    if (!rows)
        co_return std::unexpected(rows.error());
    if (rows->rows.isEmpty())
        co_return std::unexpected(
            CloudError{.code = CloudError::serverUnavailable, .message = QStringLiteral("catalogo")});
    const auto &row = rows->rows.first();
    Found found{.user = PgConnection::Rows::text(row.value(0)),
        .database = PgConnection::Rows::text(row.value(1)),
        .ownsDatabase = isTrue(row.value(2)),
        .present = isTrue(row.value(3)),
        .version = 0,
        .clientRoleExists = isTrue(row.value(4)),
        .inClientRole = isTrue(row.value(5))};
    // The version table is the owner's: another role reads the version through hello().
    if (found.present && isTrue(row.value(6))) {
        // Named first: GCC 12 frees a temporary made by a conditional inside a co_await twice.
        QByteArray query("SELECT schema_version FROM norvane.hello()");
        if (found.ownsDatabase)
            query = "SELECT max(version) FROM norvane.schema_version";
        auto version = co_await connection.exec(query, {});
        if (version && !version->rows.isEmpty())
            found.version = PgConnection::Rows::int4(version->rows.first().value(0));
    }
    co_return found;
}

QCoro::Task<std::expected<void, CloudError>> install(PgConnection &connection)
{
    QFile script(QStringLiteral(":/sync/norvane-sync.sql"));
    if (!script.open(QIODevice::ReadOnly))
        co_return std::unexpected(CloudError{.code = CloudError::invalidArguments,
            .message = QStringLiteral("schema mancante"),
            .description = Texts::tr("schema di sincronizzazione mancante in questa build")});
    auto installed = co_await connection.execScript(script.readAll());
    if (!installed)
        co_return std::unexpected(installed.error());
    co_return {};
}

QString obstacle(const Found &found)
{
    if (found.ownsDatabase)
        return {};
    const QString user = quoted(found.user);
    if (!found.present) {
        return Texts::tr("il database «%1» non ha ancora lo schema di sincronizzazione, e questo utente non ne è il "
                         "proprietario: lo installa il proprietario del database configurando per primo la "
                         "sincronizzazione, oppure l'amministratore gli dà il database.")
                   .arg(found.database)
            + QLatin1Char(' ')
            + administratorRuns(found,
                QStringLiteral("ALTER DATABASE %1 OWNER TO %2;").arg(quoted(found.database), user));
    }
    if (!found.clientRoleExists) {
        return Texts::tr("questo utente non è ammesso alla sincronizzazione in questo database.") + QLatin1Char(' ')
            + administratorRuns(found,
                QStringLiteral("CREATE ROLE norvane_client NOLOGIN; SELECT norvane.grant_clients(); "
                               "GRANT norvane_client TO %1;")
                    .arg(user));
    }
    if (!found.inClientRole) {
        return Texts::tr("questo utente non è ammesso alla sincronizzazione in questo database.") + QLatin1Char(' ')
            + administratorRuns(found, QStringLiteral("GRANT norvane_client TO %1;").arg(user));
    }
    if (found.version < oldestServed) {
        return Texts::tr("lo schema di sincronizzazione del database «%1» è di una versione precedente: lo aggiorna "
                         "il suo proprietario configurando di nuovo la sincronizzazione con questa versione di "
                         "Norvane.")
            .arg(found.database);
    }
    return {};
}

} // namespace PgSchema
