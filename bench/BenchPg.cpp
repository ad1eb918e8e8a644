/*
 * Sends parameterised statements to the test server through bare libpq, so a benchmark can time
 * the transfer without the sync engine. A caller opens a connection, hands it with its rows to one
 * of the two pipeline functions, and closes it itself with PQfinish. Both functions queue the
 * whole batch before reading a result, then read up to the sync marker.
 */
#include "bench/BenchPg.h"

#include <QMap>
#include <QStringList>

#include <vector>

namespace BenchPg {

PGconn *connect(const SyncTestServer::Account &account)
{
    QStringList parts;
    const QMap<QString, QString> options = SyncTestServer::shared().options(account);
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        parts.append(it.key() + QLatin1Char('=') + it.value());
    // Values go into the connection string unquoted, so an option or password must hold no space,
    // quote or backslash.
    parts.append(QStringLiteral("password=") + account.password);
    return PQconnectdb(parts.join(QLatin1Char(' ')).toUtf8().constData());
}

PGconn *connect(const SyncTestServer::Account &account, benchmark::State &state)
{
    PGconn *conn = connect(account);
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is passed on before PQfinish frees it.
        state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

bool plainTable(const SyncTestServer::Account &account, const QString &table)
{
    return SyncTestServer::shared()
        .admin(QStringLiteral("CREATE TABLE IF NOT EXISTS public.%1 (rid bytea, payload bytea); "
                              "GRANT INSERT ON public.%1 TO %2")
                   .arg(table, account.role))
        .isEmpty();
}

int insertSealed(PGconn *conn, const QString &table, const QList<RecordSealer::Sealed> &rows)
{
    const QByteArray sql = "INSERT INTO public." + table.toUtf8() + " (rid, payload) VALUES ($1, $2)";
    PQenterPipelineMode(conn);
    for (const RecordSealer::Sealed &row : rows) {
        const char *values[2] = {row.rid.constData(), row.payload.constData()};
        const int lengths[2] = {int(row.rid.size()), int(row.payload.size())};
        const int formats[2] = {1, 1};
        PQsendQueryParams(conn, sql.constData(), 2, nullptr, values, lengths, formats, 1);
    }
    PQpipelineSync(conn);
    int done = 0;
    // Two good rows answer as COMMAND_OK, null, COMMAND_OK, null, PIPELINE_SYNC: a null ends one
    // statement, and only the sync ends the loop, here with `done` at 2.
    while (true) {
        PGresult *result = PQgetResult(conn);
        if (!result)
            continue; // the end of one statement's results
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status == PGRES_PIPELINE_SYNC)
            break;
        if (status == PGRES_COMMAND_OK)
            ++done;
    }
    PQexitPipelineMode(conn);
    return done;
}

bool pipeline(PGconn *conn,
    const QByteArray &sql,
    const QList<QList<QByteArray>> &params,
    const std::function<void(PGresult *)> &row)
{
    PQenterPipelineMode(conn);
    for (const QList<QByteArray> &values : params) {
        std::vector<const char *> data;
        std::vector<int> lengths;
        // Format 1 is binary: the length counts, not a terminator, and an integer must come in
        // network byte order at its column's width.
        std::vector<int> formats(size_t(values.size()), 1);
        for (const QByteArray &value : values) {
            data.push_back(value.constData());
            lengths.push_back(int(value.size()));
        }
        PQsendQueryParams(conn,
            sql.constData(),
            int(values.size()),
            nullptr,
            data.data(),
            lengths.data(),
            formats.data(),
            1);
    }
    PQpipelineSync(conn);
    bool ok = true;
    while (true) {
        PGresult *result = PQgetResult(conn);
        if (!result)
            continue; // the end of one statement's results
        const ExecStatusType status = PQresultStatus(result);
        // Results are asked for in binary and live only until PQclear below, so the callback must
        // copy what it keeps. After a failed statement the rest come back as aborted, which also
        // clears `ok`.
        if (status == PGRES_TUPLES_OK && row)
            row(result);
        else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_SYNC)
            ok = false;
        PQclear(result);
        if (status == PGRES_PIPELINE_SYNC)
            break;
    }
    PQexitPipelineMode(conn);
    return ok;
}

} // namespace BenchPg
