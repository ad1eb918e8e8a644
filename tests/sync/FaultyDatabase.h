#pragma once

#include "Core/sync/cloud/CloudDatabase.h"

#include <QString>

#include <QCoro/QCoroTimer>

#include <functional>
#include <utility>

// The real server with faults put in front of some calls: a call refused, or counted.
class FaultyDatabase final : public CloudDatabase
{
public:
    explicit FaultyDatabase(CloudDatabase &inner)
        : m_inner(inner)
    {
        connect(&inner, &CloudDatabase::zoneChanged, this, &CloudDatabase::zoneChanged);
        connect(&inner, &CloudDatabase::listening, this, &CloudDatabase::listening);
        connect(&inner, &CloudDatabase::listeningFailed, this, &CloudDatabase::listeningFailed);
    }

    int failModify = 0; // the next so many modify calls fail before they reach the server
    // The first modify call's answer is held until the next call is asked (for up to 5 s), then
    // lost: the server committed it, the caller hears of a cut.
    bool loseFirstAnswerOnceTheNextIsAsked = false;
    int failFetchRows = 0; // the same for fetching one record
    int putsBeforeFailure = -1; // after so many chunks, every further chunk fails
    int puts = 0;
    int modifies = 0;
    int fetches = 0; // one for every fetch of changes: the passes that ran
    int rooms = 0; // the times the account's room was asked
    std::function<void()> beforeModify; // runs once the records of a save are built and sealed
    QList<int> accountStatuses; // the statuses the next account checks answer, in turn
    // A server that lists what it likes: each page of changes as it goes to the engine.
    std::function<void(ZonePage &)> alterPage;

    Result<AccountStatus> accountStatus() override
    {
        auto answer = co_await m_inner.accountStatus();
        if (answer && !accountStatuses.isEmpty())
            answer->status = accountStatuses.takeFirst();
        co_return answer;
    }
    Result<Room> room() override
    {
        ++rooms;
        return m_inner.room();
    }
    Result<QList<Zone>> listZones() override { return m_inner.listZones(); }
    Result<void> saveZone(QByteArray zone) override { return m_inner.saveZone(zone); }
    Result<void> deleteZone(QByteArray zone) override { return m_inner.deleteZone(zone); }
    Result<ZonePage> zoneChanges(QByteArray zone, qint64 token, int limit) override
    {
        auto page = co_await m_inner.zoneChanges(zone, token, limit);
        if (page && alterPage)
            alterPage(*page);
        co_return page;
    }
    Result<std::optional<SealedRow>> fetchRow(QByteArray zone, QByteArray rid) override
    {
        if (failFetchRows > 0) {
            --failFetchRows;
            co_return std::unexpected(CloudError{.code = CloudError::serverUnavailable, .message = u"occupato"_qs});
        }
        co_return co_await m_inner.fetchRow(zone, rid);
    }
    Result<QList<ItemResult>> modify(QByteArray zone, QList<Save> saves, QList<Delete> deletes) override
    {
        ++modifies;
        if (beforeModify)
            std::exchange(beforeModify, {})();
        if (failModify > 0) {
            --failModify;
            co_return std::unexpected(CloudError{.code = CloudError::connectionLost, .message = u"interrotta"_qs});
        }
        if (loseFirstAnswerOnceTheNextIsAsked && modifies == 1) {
            const int asked = modifies;
            auto answer = co_await m_inner.modify(zone, saves, deletes);
            for (int turn = 0; turn < 5'000 && modifies == asked; ++turn)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (answer)
                co_return std::unexpected(CloudError{.code = CloudError::connectionLost, .message = u"persa"_qs});
            co_return answer;
        }
        co_return co_await m_inner.modify(zone, saves, deletes);
    }
    Result<QList<DatabaseChange>> databaseChanges(qint64 token) override
    {
        ++fetches;
        return m_inner.databaseChanges(token);
    }
    Result<QList<QByteArray>> assetsMissing(QList<QByteArray> ids) override { return m_inner.assetsMissing(ids); }
    Result<QList<int>> assetChunksPresent(QByteArray id) override { return m_inner.assetChunksPresent(id); }
    Result<void> putAssetChunk(QByteArray id, qint64 size, int chunks, int index, QByteArray data) override
    {
        if (putsBeforeFailure >= 0 && puts >= putsBeforeFailure)
            co_return std::unexpected(CloudError{.code = CloudError::connectionLost, .message = u"interrotta"_qs});
        ++puts;
        co_return co_await m_inner.putAssetChunk(id, size, chunks, index, data);
    }
    Result<void> completeAsset(QByteArray id) override { return m_inner.completeAsset(id); }
    Result<AssetChunk> readAssetChunk(QByteArray id, int index) override { return m_inner.readAssetChunk(id, index); }
    Result<QList<Subscription>> subscriptions() override { return m_inner.subscriptions(); }
    Result<void> saveSubscription(QString id, QByteArray zone, QString channel) override
    {
        return m_inner.saveSubscription(id, zone, channel);
    }
    Result<QList<WrappedKey>> keyring() override { return m_inner.keyring(); }
    Result<bool> addKey(WrappedKey key) override { return m_inner.addKey(key); }
    void startListening(QByteArray zone, QString channel) override { m_inner.startListening(zone, channel); }
    void stopListening() override { m_inner.stopListening(); }

private:
    CloudDatabase &m_inner;
};
