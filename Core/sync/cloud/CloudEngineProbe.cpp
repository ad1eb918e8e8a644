// The diagnostics' reads of the server and the zone reset: no engine, no state, no event.
#include "Core/sync/cloud/CloudEngine.h"

#include <QPointer>

namespace {

// The answer when the database object is destroyed during a suspended call, and the preset result
// of a probe's two lists until a real one replaces it.
CloudError goneError()
{
    return CloudError{.code = CloudError::cancelled, .message = QStringLiteral("operazione annullata")};
}

// The account part of "server/account/epoch", as the engine seals with it.
RecordSealer sealerFor(Keyring keyring, const QString &account)
{
    // "s/a/3" splits into three parts and mid(0, 2) keeps "s/a"; a string with two parts or fewer
    // passes unchanged.
    return RecordSealer(std::move(keyring), account.split(QLatin1Char('/')).mid(0, 2).join(QLatin1Char('/')));
}

} // namespace

// Asks in three steps: the list of zones, a count over every page of the sync zone, then a lookup
// of each given name. A server error in one step is stored in its own field and the next step
// still runs; only the loss of the database ends the probe early, with what was gathered so far.
QCoro::Task<CloudProbe> CloudEngine::probe(
    CloudDatabase *database, Keyring keyring, QString account, QStringList recordNames, int pageSize)
{
    // The database may be destroyed while a call is suspended, so the pointer is tested again
    // after each co_await, before anything else uses it.
    QPointer<CloudDatabase> db(database);
    const RecordSealer seal = sealerFor(std::move(keyring), account);
    const QByteArray zoneID = seal.zoneID(kSyncZone);
    CloudProbe probe{.zones = std::unexpected(goneError()), .records = std::unexpected(goneError()), .lookups = {}};
    if (!db)
        co_return probe;

    auto listed = co_await db->listZones();
    if (!db)
        co_return probe;
    if (listed) {
        QStringList names;
        // Listed zones are compared by their sealed id. The sync zone gets its plain name back;
        // another zone shows the first 8 bytes of its id as 16 hex digits.
        for (const CloudDatabase::Zone &zone : *listed)
            names.append(zone.zone == zoneID ? kSyncZone : QString::fromLatin1(zone.zone.left(8).toHex()));
        probe.zones = names;
    } else {
        probe.zones = std::unexpected(listed.error());
    }

    CloudProbe::Count count;
    qint64 token = 0;
    std::optional<CloudError> failure;
    while (true) {
        auto page = co_await db->zoneChanges(zoneID, token, pageSize);
        if (!db)
            co_return probe;
        if (!page) {
            // A page that fails discards the counts of the pages before it: a partial total would
            // look like a whole one.
            failure = page.error();
            break;
        }
        ++count.pages;
        for (const CloudDatabase::SealedRow &row : std::as_const(page->rows)) {
            // A tombstone is a deletion, not a record.
            if (!row.payload)
                continue;
            ++count.total;
            const std::expected<SyncRecord, CloudError> opened = seal.open(kSyncZone, row);
            if (opened)
                ++count.byType[opened->type()];
            else
                ++count.unreadable;
        }
        // More comes while a full page ends before the zone's last change.
        if (page->rows.size() < pageSize || page->rows.last().seq >= page->zoneSeq)
            break;
        // The next page starts after the last row seen. With pageSize 100 and 250 rows the pages
        // hold 100, 100 and 50, and the short third one ends the loop.
        token = page->rows.last().seq;
    }
    if (failure)
        probe.records = std::unexpected(*failure);
    else
        probe.records = count;

    for (const QString &name : std::as_const(recordNames)) {
        const QByteArray rid = seal.recordID(SyncRecordID{.zone = kSyncZone, .name = name});
        auto row = co_await db->fetchRow(zoneID, rid);
        if (!db)
            co_return probe;
        // Stands when the server has no row and also when the row is a tombstone, which has no
        // payload to open.
        std::expected<CloudProbe::Found, CloudError> found = std::unexpected(
            CloudError{.code = CloudError::unknownItem, .message = QStringLiteral("il record non c'è")});
        if (!row) {
            found = std::unexpected(row.error());
        } else if (*row && (*row)->payload) {
            const std::expected<SyncRecord, CloudError> opened = seal.open(kSyncZone, **row);
            if (opened)
                found = CloudProbe::Found{.type = opened->type(), .parent = opened->parent()};
            else
                found = std::unexpected(opened.error());
        }
        probe.lookups.append({name, found});
    }
    co_return probe;
}

QCoro::Task<std::expected<void, CloudError>> CloudEngine::deleteZone(
    CloudDatabase *database, Keyring keyring, QString account, QString zone)
{
    QPointer<CloudDatabase> db(database);
    if (!db)
        co_return std::unexpected(goneError());
    // The server is asked by the sealed id, so the keyring and account must be those the zone was
    // made with.
    const RecordSealer seal = sealerFor(std::move(keyring), account);
    co_return co_await db->deleteZone(seal.zoneID(zone));
}
