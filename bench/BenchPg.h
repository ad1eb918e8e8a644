#pragma once

// Raw libpq on the private test server: the floors the sync benchmarks measure against.

#include "Core/sync/cloud/RecordSealer.h"
#include "tests/support/SyncTestServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <functional>

namespace BenchPg {

// A connection as the account's own role; PQstatus says whether it opened.
[[nodiscard]] PGconn *connect(const SyncTestServer::Account &account);
// The same, or none with the benchmark skipped on libpq's message.
[[nodiscard]] PGconn *connect(const SyncTestServer::Account &account, benchmark::State &state);
// A plain table (`rid`, `payload`) the account may insert into, made when missing.
[[nodiscard]] bool plainTable(const SyncTestServer::Account &account, const QString &table);
// The sealed rows into the plain table, one statement each in one pipeline; how many succeeded.
int insertSealed(PGconn *conn, const QString &table, const QList<RecordSealer::Sealed> &rows);
// The statements in one pipeline, each with its binary parameters; the rows of each are handed
// to `row`. False when any failed.
bool pipeline(PGconn *conn,
    const QByteArray &sql,
    const QList<QList<QByteArray>> &params,
    const std::function<void(PGresult *)> &row = {});

} // namespace BenchPg
