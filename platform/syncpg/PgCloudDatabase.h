#pragma once

#include "Core/sync/cloud/CloudDatabase.h"
#include "platform/syncpg/PgConnection.h"

#include <QMap>
#include <QString>

#include <memory>

class PgListener;

// The sync server over libpq: the functions of the "norvane" schema, called with binary
// parameters on one non-blocking connection. It never sees plaintext: rows are sealed.
class PgCloudDatabase final : public CloudDatabase
{
    Q_OBJECT

public:
    struct Settings {
        QMap<QString, QString> options; // libpq keywords: host, port, dbname, user, sslmode, sslrootcert
        QString password; // from the secret store
        QString device; // this computer's id, in each row it writes
    };

    // The options as they may be used: TLS with full verification unless the host is the
    // loopback address or a Unix socket (there TLS when the server offers it, unless a mode is
    // named), the system's CA bundle unless one is named, TCP keepalives on. A password among
    // the options is dropped.
    [[nodiscard]] static QMap<QString, QString> safeOptions(QMap<QString, QString> options);

    explicit PgCloudDatabase(Settings settings, QObject *parent = nullptr);
    ~PgCloudDatabase() override;

    Result<AccountStatus> accountStatus() override;
    Result<Room> room() override;
    Result<QList<Zone>> listZones() override;
    Result<void> saveZone(QByteArray zone) override;
    Result<void> deleteZone(QByteArray zone) override;
    Result<ZonePage> zoneChanges(QByteArray zone, qint64 token, int limit) override;
    Result<std::optional<SealedRow>> fetchRow(QByteArray zone, QByteArray rid) override;
    Result<QList<ItemResult>> modify(QByteArray zone, QList<Save> saves, QList<Delete> deletes) override;
    Result<QList<DatabaseChange>> databaseChanges(qint64 token) override;
    Result<QList<QByteArray>> assetsMissing(QList<QByteArray> ids) override;
    Result<QList<int>> assetChunksPresent(QByteArray id) override;
    Result<void> putAssetChunk(QByteArray id, qint64 size, int chunks, int index, QByteArray data) override;
    Result<void> completeAsset(QByteArray id) override;
    Result<AssetChunk> readAssetChunk(QByteArray id, int index) override;
    Result<QList<Subscription>> subscriptions() override;
    Result<void> saveSubscription(QString id, QByteArray zone, QString channel) override;
    Result<QList<WrappedKey>> keyring() override;
    Result<bool> addKey(WrappedKey key) override;
    // A second connection with LISTEN on the zone's channel (PgListener).
    void startListening(QByteArray zone, QString channel) override;
    void stopListening() override;
    // None before the first startListening().
    [[nodiscard]] PgListener *listener() const { return m_listener.get(); }

    // Makes this role's account on the server; false when it had one.
    Result<bool> createAccount();

    [[nodiscard]] PgConnection &connection() { return m_connection; }

private:
    // The schema version hello() gave; 0 before it was asked.
    QCoro::Task<std::expected<int, CloudError>> schemaVersion();

    Settings m_settings;
    PgConnection m_connection;
    int m_schemaVersion = 0;
    std::unique_ptr<PgListener> m_listener;
};
