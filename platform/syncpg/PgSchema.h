#pragma once

#include "Core/sync/cloud/CloudError.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>

class PgConnection;

// The sync schema of a database as the connected role finds it, and what to do about it: the
// role that owns the database installs or upgrades it itself; any other role needs the
// administrator, and is told the statements to run.
namespace PgSchema {

// The schema version this build installs, and the oldest it still works with: a schema of
// version 2 lacks only the account's room, which the engine then does without.
inline constexpr int version = 3;
inline constexpr int oldestServed = 2;

struct Found {
    QString user;
    QString database;
    bool ownsDatabase = false;
    bool present = false; // the schema "norvane" exists
    int version = 0; // 0: not readable by this role, or not there
    bool clientRoleExists = false; // "norvane_client"
    bool inClientRole = false;
};

[[nodiscard]] QCoro::Task<std::expected<Found, CloudError>> inspect(PgConnection &connection);
// Runs the schema script (install or upgrade: it is idempotent). The error is the server's.
[[nodiscard]] QCoro::Task<std::expected<void, CloudError>> install(PgConnection &connection);

// What keeps a role that does not own the database from syncing, as a sentence with the
// administrator's statements on a line of their own; empty when nothing does.
[[nodiscard]] QString obstacle(const Found &found);

// A name as SQL writes an identifier: in double quotes, a quote inside doubled.
[[nodiscard]] QString quoted(const QString &identifier);

} // namespace PgSchema
