/*
 * Carries the cloud database's operations to PostgreSQL as calls to functions in the norvane
 * schema, then unpacks the rows into the interface's types. Arguments travel as numbered
 * parameters, apart from the SQL text, and a failed query hands its error back to the caller
 * unchanged. The account check also compares the schema version, may install a newer schema, and
 * stores the version that the room query depends on. Change notices come through a separate
 * listener object, whose signals are passed on as this object's own.
 */
#include "platform/syncpg/PgCloudDatabase.h"

#include "platform/syncpg/PgListener.h"
#include "platform/syncpg/PgSchema.h"

#include <algorithm>
#include <utility>

namespace {

using Rows = PgConnection::Rows;
using Param = PgConnection::Param;
// Used twice: written into the SQL by bounded(), and compared here with the sizes that come back.
constexpr qint64 maxRecord = CloudDatabase::maxRecordBytes;

// rid, seq, created, modified, modified_by, payload from `first` on, the proof at `proof`, and
// the sizes of payload and proof from `sizes` on.
CloudDatabase::SealedRow rowFrom(
    const QList<std::optional<QByteArray>> &fields, qsizetype first, qsizetype proof, qsizetype sizes)
{
    // value() gives an empty optional past the end of the list, so a short row reads as missing
    // fields instead of failing. The positions must follow the column order of the SELECT:
    // zoneChanges passes 0, 7, 8 because zone_seq stands at 6, while fetchRow, without that
    // column, passes 0, 6, 7.
    CloudDatabase::SealedRow row{.rid = fields.value(first).value_or(QByteArray()),
        .seq = Rows::int8(fields.value(first + 1)),
        .created = Rows::timestamptz(fields.value(first + 2)),
        .modified = Rows::timestamptz(fields.value(first + 3)),
        .modifiedBy = Rows::text(fields.value(first + 4)),
        .payload = fields.value(first + 5),
        .proof = proof < 0 ? std::nullopt : fields.value(proof)};
    // The larger of the sizes over the limit is kept: a payload 10 bytes over and a proof 3 bytes
    // over leave the payload's size. A NULL size, from a NULL column, is skipped, and a row within
    // the limit keeps the default.
    for (const qsizetype at : {sizes, sizes + 1}) {
        if (const std::optional<QByteArray> &size = fields.value(at); size && Rows::int8(size) > maxRecord)
            row.oversize = std::max(row.oversize, Rows::int8(size));
    }
    return row;
}

// A payload or proof over the limit stays on the server: only its size comes, so that a row an
// administrator made huge costs this computer nothing.
QByteArray bounded(const char *column)
{
    // For a column "payload" this gives CASE WHEN octet_length(payload) <= limit THEN payload END.
    // With no ELSE, a value over the limit arrives as NULL, just like a column that is NULL
    // itself; the octet_length columns selected beside it tell the two apart. The column name goes
    // into the SQL as it is, so it must be a literal from this code.
    return QByteArrayLiteral("CASE WHEN octet_length(") + column + QByteArrayLiteral(") <= ")
        + QByteArray::number(maxRecord) + QByteArrayLiteral(" THEN ") + column + QByteArrayLiteral(" END");
}

} // namespace

// Works on its own copy of the options and returns it with the transport settings forced or filled
// in. The choice of TLS mode depends on whether every server libpq might try is on this machine,
// judged from the options and from the environment variables libpq falls back on.
QMap<QString, QString> PgCloudDatabase::safeOptions(QMap<QString, QString> options)
{
    // The password reaches the connection as a separate argument, so neither it nor a password
    // file is taken from the options.
    options.remove(QStringLiteral("password"));
    options.remove(QStringLiteral("passfile"));
    // Only the addresses and sockets themselves may go in the clear: "localhost" may resolve
    // elsewhere through the hosts file. libpq connects to the hostaddr when one is given and
    // tries every entry of a list; a host it is not given comes from the environment.
    const auto listed = [&](const char *key, const char *variable) {
        // An option that is present wins over the variable even when its value is empty. Splitting
        // an empty text still gives one empty entry, so the loop below runs at least once.
        const QString name = QString::fromLatin1(key);
        const QString value = options.contains(name) ? options.value(name) : qEnvironmentVariable(variable);
        return value.split(QLatin1Char(','));
    };
    const QStringList hosts = listed("host", "PGHOST");
    const QStringList addresses = listed("hostaddr", "PGHOSTADDR");
    // A service entry can name a host that is not visible here, so using one rules out the
    // loopback case from the start.
    bool loopback = !options.contains(QStringLiteral("service")) && qEnvironmentVariableIsEmpty("PGSERVICE");
    for (qsizetype i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
        const QString address = addresses.value(i).trimmed();
        const QString host = hosts.value(hosts.size() == 1 ? 0 : i).trimmed();
        const QString target = address.isEmpty() ? host : address;
        // No host at all is the default socket folder.
        const bool local = target.isEmpty()
            ? address.isEmpty() && host.isEmpty()
            : target.startsWith(QLatin1Char('/')) || target == u"127.0.0.1" || target == u"::1";
        // One entry that is not local settles it, since libpq may end up on any of them.
        loopback = loopback && local;
    }
    // On the loopback TLS is taken when the server offers it, as a stock cluster's self-signed
    // certificate, and not asked for otherwise, unless the connection names a mode itself.
    if (!loopback)
        options.insert(QStringLiteral("sslmode"), QStringLiteral("verify-full"));
    else if (options.value(QStringLiteral("sslmode")).isEmpty())
        options.insert(QStringLiteral("sslmode"), QStringLiteral("prefer"));
    // verify-full needs root certificates, and libpq would otherwise look for a file in the user's
    // home folder. This also covers a loopback connection that asked for verify-full itself; a
    // certificate file already named is kept.
    if (options.value(QStringLiteral("sslmode")) == u"verify-full"
        && options.value(QStringLiteral("sslrootcert")).isEmpty())
        options.insert(QStringLiteral("sslrootcert"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    // These replace values given in the options. An idle connection is probed after 30 seconds, so
    // a dead peer is noticed, and an attempt to connect gives up on a host after 15.
    options.insert(QStringLiteral("keepalives"), QStringLiteral("1"));
    options.insert(QStringLiteral("keepalives_idle"), QStringLiteral("30"));
    options.insert(QStringLiteral("connect_timeout"), QStringLiteral("15"));
    return options;
}

// The connection is built from m_settings because the parameter has already been moved from.
// Members are initialised in the order of their declaration, so m_settings must stay declared
// before m_connection.
PgCloudDatabase::PgCloudDatabase(Settings settings, QObject *parent)
    : CloudDatabase(parent)
    , m_settings(std::move(settings))
    , m_connection(safeOptions(m_settings.options), m_settings.password)
{
}

// Defined where PgListener is a complete type, which destroying the pointer to it requires.
PgCloudDatabase::~PgCloudDatabase() = default;

// May be called repeatedly: the same zone and channel keep the present listener, which is started
// only if it is not running. For a different pair the old listener is stopped before it is
// destroyed, and its signal connections go with it.
void PgCloudDatabase::startListening(QByteArray zone, QString channel)
{
    // Another channel (the account's key changed) is another listener.
    if (m_listener && (m_listener->zone() != zone || m_listener->channel() != channel)) {
        m_listener->stop();
        m_listener.reset();
    }
    if (!m_listener) {
        m_listener = std::make_unique<PgListener>(m_settings, zone, channel);
        connect(m_listener.get(), &PgListener::zoneChanged, this, &CloudDatabase::zoneChanged);
        connect(m_listener.get(), &PgListener::connected, this, &CloudDatabase::listening);
        connect(m_listener.get(), &PgListener::failed, this, [this](const CloudError &error) {
            Q_EMIT listeningFailed(error.description.isEmpty() ? error.message : error.description);
        });
    }
    if (!m_listener->isRunning())
        m_listener->start();
}

void PgCloudDatabase::stopListening()
{
    // The object stays, with its connections, so that startListening can start it again for the
    // same zone and channel.
    if (m_listener)
        m_listener->stop();
}

// Asks the server who the account is and, on the way, settles the schema. A current schema costs
// one query; an older one is inspected first, and then either upgraded, used as it is, or refused.
// No row from hello() gives a default status, not an error.
CloudDatabase::Result<CloudDatabase::AccountStatus> PgCloudDatabase::accountStatus()
{
    auto rows
        = co_await m_connection.exec("SELECT status, identity, schema_version FROM norvane.hello()", QList<Param>());
    if (!rows)
        co_return std::unexpected(rows.error());
    if (rows->rows.isEmpty())
        co_return AccountStatus{};
    // A schema older than this build installs: its owner brings it up to date here, as the set-up
    // would; any other role works with it while this build still can, and is told who must
    // otherwise.
    m_schemaVersion = Rows::int4(rows->rows.first().value(2));
    if (m_schemaVersion < PgSchema::version) {
        auto found = co_await PgSchema::inspect(m_connection);
        if (!found)
            co_return std::unexpected(found.error());
        // Only a role that does not own the database can be refused here. At oldestServed or above
        // it passes both conditions and goes on with the first answer.
        if (!found->ownsDatabase && m_schemaVersion < PgSchema::oldestServed)
            co_return std::unexpected(CloudError{.code = CloudError::permission,
                .message = QStringLiteral("schema di una versione precedente"),
                .description = PgSchema::obstacle(*found)});
        if (found->ownsDatabase) {
            auto installed = co_await PgSchema::install(m_connection);
            if (!installed)
                co_return std::unexpected(installed.error());
            // The first answer describes the schema before the installation, so status, identity
            // and version are read again.
            rows = co_await m_connection.exec("SELECT status, identity, schema_version FROM norvane.hello()",
                QList<Param>());
            if (!rows)
                co_return std::unexpected(rows.error());
            if (rows->rows.isEmpty())
                co_return AccountStatus{};
            m_schemaVersion = Rows::int4(rows->rows.first().value(2));
        }
    }
    // Bound only now, because the upgrade may have replaced the rows and a reference taken earlier
    // would dangle.
    const auto &row = rows->rows.first();
    co_return AccountStatus{.status = Rows::int4(row.value(0)), .identity = Rows::text(row.value(1))};
}

// Zero stands for "not asked yet". The answer is kept, so later calls need no query, and
// accountStatus fills the same field. If hello() gives no row the result is still 0, which callers
// must take as older than any version they need.
QCoro::Task<std::expected<int, CloudError>> PgCloudDatabase::schemaVersion()
{
    if (m_schemaVersion == 0) {
        auto rows = co_await m_connection.exec("SELECT schema_version FROM norvane.hello()", QList<Param>());
        if (!rows)
            co_return std::unexpected(rows.error());
        if (!rows->rows.isEmpty())
            m_schemaVersion = Rows::int4(rows->rows.first().value(0));
    }
    co_return m_schemaVersion;
}

CloudDatabase::Result<CloudDatabase::Room> PgCloudDatabase::room()
{
    // A schema not yet brought to version 3 cannot tell.
    auto version = co_await schemaVersion();
    if (!version)
        co_return std::unexpected(version.error());
    // Returning here also keeps norvane.room() from being called on a schema too old for this
    // query.
    if (*version < 3)
        co_return Room{};
    auto rows = co_await m_connection.exec("SELECT quota_bytes, used_bytes FROM norvane.room()", QList<Param>());
    if (!rows)
        co_return std::unexpected(rows.error());
    if (rows->rows.isEmpty())
        co_return Room{};
    const auto &row = rows->rows.first();
    // A NULL quota means no limit: the room is known, but there is no figure for what is free.
    if (!row.value(0))
        co_return Room{.known = true, .free = std::nullopt};
    // Use can exceed the quota, for instance 130 bytes used of 100; that reads as 0 free, not as
    // -30.
    co_return Room{.known = true, .free = std::max<qint64>(0, Rows::int8(row.value(0)) - Rows::int8(row.value(1)))};
}

CloudDatabase::Result<bool> PgCloudDatabase::createAccount()
{
    auto rows = co_await m_connection.exec("SELECT norvane.create_account()", QList<Param>());
    if (!rows)
        co_return std::unexpected(rows.error());
    // Results arrive in binary form, where a boolean is one byte, 1 for true. False, NULL and an
    // empty result all give false.
    co_return !rows->rows.isEmpty() && rows->rows.first().value(0) == QByteArray(1, '\1');
}

CloudDatabase::Result<QList<CloudDatabase::Zone>> PgCloudDatabase::listZones()
{
    auto rows = co_await m_connection.exec("SELECT zone, seq FROM norvane.list_zones()", QList<Param>());
    if (!rows)
        co_return std::unexpected(rows.error());
    QList<Zone> zones;
    for (const auto &row : rows->rows)
        zones.append(Zone{.zone = row.value(0).value_or(QByteArray()), .seq = Rows::int8(row.value(1))});
    co_return zones;
}

// The zone is taken by value because a coroutine keeps its own copy of such a parameter while it
// is suspended; a reference could outlive what it refers to.
CloudDatabase::Result<void> PgCloudDatabase::saveZone(QByteArray zone)
{
    const QList<Param> params{Param::bytea(zone)};
    auto rows = co_await m_connection.exec("SELECT norvane.save_zone($1)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    co_return {};
}

CloudDatabase::Result<void> PgCloudDatabase::deleteZone(QByteArray zone)
{
    const QList<Param> params{Param::bytea(zone)};
    auto rows = co_await m_connection.exec("SELECT norvane.delete_zone($1)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    co_return {};
}

// Reads one page of changes. The query text is put together once, on the first call, and only the
// parameters differ afterwards. Its column order is tied to the positions passed to rowFrom below,
// so a column added in the middle means changing both.
CloudDatabase::Result<CloudDatabase::ZonePage> PgCloudDatabase::zoneChanges(QByteArray zone, qint64 token, int limit)
{
    const QList<Param> params{Param::bytea(zone), Param::int8(token), Param::int4(limit)};
    static const QByteArray query = "SELECT rid, seq, created, modified, modified_by, " + bounded("payload")
        + ", zone_seq, " + bounded("proof")
        + ", octet_length(payload)::bigint, octet_length(proof)::bigint FROM norvane.zone_changes($1, $2, $3)";
    auto rows = co_await m_connection.exec(query, params);
    if (!rows)
        co_return std::unexpected(rows.error());
    ZonePage page;
    for (const auto &row : rows->rows) {
        page.rows.append(rowFrom(row, 0, 7, 8));
        // The zone's own sequence number is repeated on the rows, and the last one read stays. A
        // page without rows leaves the default.
        page.zoneSeq = Rows::int8(row.value(6));
    }
    co_return page;
}

CloudDatabase::Result<std::optional<CloudDatabase::SealedRow>> PgCloudDatabase::fetchRow(QByteArray zone,
    QByteArray rid)
{
    const QList<Param> params{Param::bytea(zone), Param::bytea(rid)};
    static const QByteArray query = "SELECT rid, seq, created, modified, modified_by, " + bounded("payload") + ", "
        + bounded("proof")
        + ", octet_length(payload)::bigint, octet_length(proof)::bigint FROM norvane.fetch_row($1, $2)";
    auto rows = co_await m_connection.exec(query, params);
    if (!rows)
        co_return std::unexpected(rows.error());
    // A record that is not there is a success holding an empty optional, distinct from a failed
    // query.
    if (rows->rows.isEmpty())
        co_return std::optional<SealedRow>();
    co_return std::optional<SealedRow>(rowFrom(rows->rows.first(), 0, 6, 7));
}

// Sends saves and deletions in one statement. Each list is turned into parallel arrays, one per
// field, so position i in the four arrays describes one item: the second save is the second entry
// of saveRids, saveTags, saveOps and payloads. The arrays must keep equal length and order.
CloudDatabase::Result<QList<CloudDatabase::ItemResult>> PgCloudDatabase::modify(
    QByteArray zone, QList<Save> saves, QList<Delete> deletes)
{
    QList<QByteArray> saveRids;
    QList<qint64> saveTags;
    QList<QByteArray> saveOps;
    QList<QByteArray> payloads;
    for (const Save &save : saves) {
        saveRids.append(save.rid);
        saveTags.append(save.tag);
        saveOps.append(save.op);
        payloads.append(save.payload);
    }
    QList<QByteArray> deleteRids;
    QList<qint64> deleteTags;
    QList<QByteArray> deleteOps;
    QList<QByteArray> deleteProofs;
    for (const Delete &deletion : deletes) {
        deleteRids.append(deletion.rid);
        deleteTags.append(deletion.tag);
        deleteOps.append(deletion.op);
        deleteProofs.append(deletion.proof);
    }
    // The order fixes the numbers in the query: zone and device are $1 and $2, the saves $3 to $6,
    // the deletions $7 to $10.
    const QList<Param> params{Param::bytea(zone),
        Param::text(m_settings.device),
        Param::byteaArray(saveRids),
        Param::int8Array(saveTags),
        Param::uuidArray(saveOps),
        Param::byteaArray(payloads),
        Param::byteaArray(deleteRids),
        Param::int8Array(deleteTags),
        Param::uuidArray(deleteOps),
        Param::byteaArray(deleteProofs)};
    static const QByteArray query = "SELECT rid, code, seq, created, modified, modified_by, " + bounded("payload")
        + ", octet_length(payload)::bigint FROM norvane.modify($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";
    auto rows = co_await m_connection.exec(query, params);
    if (!rows)
        co_return std::unexpected(rows.error());
    QList<ItemResult> results;
    for (const auto &row : rows->rows) {
        ItemResult item{.rid = row.value(0).value_or(QByteArray()), .code = Rows::int4(row.value(1))};
        item.seq = Rows::int8(row.value(2));
        // Only this code brings the server's version of the record along, so the caller can
        // compare it with its own. For other codes the columns from created onwards are ignored.
        // The proof is not selected here, and so is not set in the row.
        if (item.code == CloudError::serverRecordChanged) {
            item.serverRow = SealedRow{.rid = item.rid,
                .seq = item.seq,
                .created = Rows::timestamptz(row.value(3)),
                .modified = Rows::timestamptz(row.value(4)),
                .modifiedBy = Rows::text(row.value(5)),
                .payload = row.value(6)};
            // Tells a payload held back for its size from one that is NULL on the server.
            if (const std::optional<QByteArray> &size = row.value(7); size && Rows::int8(size) > maxRecord)
                item.serverRow->oversize = Rows::int8(size);
        }
        results.append(item);
    }
    co_return results;
}

CloudDatabase::Result<QList<CloudDatabase::DatabaseChange>> PgCloudDatabase::databaseChanges(qint64 token)
{
    const QList<Param> params{Param::int8(token)};
    auto rows = co_await m_connection.exec("SELECT seq, zone, kind FROM norvane.database_changes($1)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    QList<DatabaseChange> changes;
    for (const auto &row : rows->rows) {
        changes.append(DatabaseChange{.seq = Rows::int8(row.value(0)),
            .zone = row.value(1).value_or(QByteArray()),
            .kind = Rows::text(row.value(2))});
    }
    co_return changes;
}

CloudDatabase::Result<QList<QByteArray>> PgCloudDatabase::assetsMissing(QList<QByteArray> ids)
{
    const QList<Param> params{Param::byteaArray(ids)};
    auto rows = co_await m_connection.exec("SELECT asset FROM norvane.assets_missing($1)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    QList<QByteArray> missing;
    for (const auto &row : rows->rows)
        missing.append(row.value(0).value_or(QByteArray()));
    co_return missing;
}

CloudDatabase::Result<QList<int>> PgCloudDatabase::assetChunksPresent(QByteArray id)
{
    const QList<Param> params{Param::bytea(id)};
    auto rows = co_await m_connection.exec("SELECT idx FROM norvane.asset_chunks_present($1)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    QList<int> present;
    for (const auto &row : rows->rows)
        present.append(Rows::int4(row.value(0)));
    co_return present;
}

CloudDatabase::Result<void> PgCloudDatabase::putAssetChunk(
    QByteArray id, qint64 size, int chunks, int index, QByteArray data)
{
    // The total size and the number of chunks go with each chunk, beside its own index.
    const QList<Param> params{Param::bytea(id),
        Param::int8(size),
        Param::int4(chunks),
        Param::int4(index),
        Param::bytea(data)};
    auto rows = co_await m_connection.exec("SELECT norvane.put_asset_chunk($1, $2, $3, $4, $5)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    co_return {};
}

CloudDatabase::Result<void> PgCloudDatabase::completeAsset(QByteArray id)
{
    const QList<Param> params{Param::bytea(id)};
    auto rows = co_await m_connection.exec("SELECT norvane.complete_asset($1)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    co_return {};
}

CloudDatabase::Result<CloudDatabase::AssetChunk> PgCloudDatabase::readAssetChunk(QByteArray id, int index)
{
    const QList<Param> params{Param::bytea(id), Param::int4(index)};
    auto rows = co_await m_connection.exec("SELECT norvane.read_asset_chunk($1, $2)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    // No row and a NULL both come back as an empty chunk, not as an error.
    co_return AssetChunk{rows->rows.isEmpty() ? QByteArray() : rows->rows.first().value(0).value_or(QByteArray())};
}

CloudDatabase::Result<QList<CloudDatabase::Subscription>> PgCloudDatabase::subscriptions()
{
    auto rows = co_await m_connection.exec("SELECT id, zone, channel FROM norvane.subscriptions()", QList<Param>());
    if (!rows)
        co_return std::unexpected(rows.error());
    QList<Subscription> out;
    for (const auto &row : rows->rows)
        out.append(Subscription{.id = Rows::text(row.value(0)),
            .zone = row.value(1).value_or(QByteArray()),
            .channel = Rows::text(row.value(2))});
    co_return out;
}

CloudDatabase::Result<void> PgCloudDatabase::saveSubscription(QString id, QByteArray zone, QString channel)
{
    const QList<Param> params{Param::text(id), Param::bytea(zone), Param::text(channel)};
    auto rows = co_await m_connection.exec("SELECT norvane.save_subscription($1, $2, $3)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    co_return {};
}

CloudDatabase::Result<QList<CloudDatabase::WrappedKey>> PgCloudDatabase::keyring()
{
    auto rows = co_await m_connection.exec("SELECT epoch, wrapped, params FROM norvane.keyring()", QList<Param>());
    if (!rows)
        co_return std::unexpected(rows.error());
    QList<WrappedKey> keys;
    for (const auto &row : rows->rows) {
        keys.append(WrappedKey{.epoch = Rows::int4(row.value(0)),
            .wrapped = row.value(1).value_or(QByteArray()),
            .params = row.value(2).value_or(QByteArray())});
    }
    co_return keys;
}

CloudDatabase::Result<bool> PgCloudDatabase::addKey(WrappedKey key)
{
    const QList<Param> params{Param::int4(key.epoch), Param::bytea(key.wrapped), Param::bytea(key.params)};
    auto rows = co_await m_connection.exec("SELECT norvane.add_key($1, $2, $3)", params);
    if (!rows)
        co_return std::unexpected(rows.error());
    // True only when the function answers true, read as in createAccount; a query that succeeds
    // can still give false.
    co_return !rows->rows.isEmpty() && rows->rows.first().value(0) == QByteArray(1, '\1');
}
