/*
 * Carries changes between the sealed rows of a CloudDatabase and a delegate that works with plain
 * records. Fetching reads the server's changes page by page, opens and version-checks the rows and
 * hands them over as events; sending asks the delegate for batches, seals them, sends them by zone
 * and settles the answers. Both begin with checkAccount and share m_state (tokens, queue,
 * operations) and m_versions (what was seen of a record). A changed state is delivered ahead of
 * the next event. Coroutines hold the engine alive and ask stopped() again after waits, since it
 * may have been invalidated meanwhile.
 */
#include "Core/sync/cloud/CloudEngine.h"

#include "Core/base/Log.h"
#include "platform/crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <utility>

namespace {

CloudError cancelledError()
{
    return CloudError{.code = CloudError::cancelled, .message = QStringLiteral("operazione annullata")};
}

// Tells a lost way to the server from an answer about one item. sendBatch ends the whole send on
// the former and leaves the record queued; other upload errors fail that record alone.
bool isTransportFailure(int code)
{
    return code == CloudError::cannotConnect || code == CloudError::connectionLost
        || code == CloudError::serverUnavailable;
}

// There is no default case: a compiler that checks enum switches can then point at a kind added
// without a name. The last return serves values outside the enumeration.
QString kindName(CloudEvent::Kind kind)
{
    switch (kind) {
    case CloudEvent::Kind::StateUpdate:
        return QStringLiteral("stateUpdate");
    case CloudEvent::Kind::AccountChange:
        return QStringLiteral("accountChange");
    case CloudEvent::Kind::FetchedDatabaseChanges:
        return QStringLiteral("fetchedDatabaseChanges");
    case CloudEvent::Kind::FetchedRecordZoneChanges:
        return QStringLiteral("fetchedRecordZoneChanges");
    case CloudEvent::Kind::SentDatabaseChanges:
        return QStringLiteral("sentDatabaseChanges");
    case CloudEvent::Kind::SentRecordZoneChanges:
        return QStringLiteral("sentRecordZoneChanges");
    case CloudEvent::Kind::WillFetchChanges:
        return QStringLiteral("willFetchChanges");
    case CloudEvent::Kind::WillFetchRecordZoneChanges:
        return QStringLiteral("willFetchRecordZoneChanges");
    case CloudEvent::Kind::DidFetchRecordZoneChanges:
        return QStringLiteral("didFetchRecordZoneChanges");
    case CloudEvent::Kind::DidFetchChanges:
        return QStringLiteral("didFetchChanges");
    case CloudEvent::Kind::WillSendChanges:
        return QStringLiteral("willSendChanges");
    case CloudEvent::Kind::DidSendChanges:
        return QStringLiteral("didSendChanges");
    }
    return {};
}

// The SHA-256 and size of a file, read in pieces off the main thread; none when unreadable.
std::optional<std::pair<QByteArray, qint64>> hashFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Crypto::Sha256 hash;
    qint64 size = 0;
    // One buffer for the whole file: a new one for every piece would be paged in each time.
    QByteArray piece(RecordSealer::assetChunkSize, Qt::Uninitialized);
    while (true) {
        // A negative count is a read error and gives no hash, while 0 is the end of the file. An
        // empty file thus yields the digest of no bytes with size 0.
        const qint64 read = file.read(piece.data(), piece.size());
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        // Just the bytes read now are hashed: a last piece can be shorter than the buffer, whose
        // tail then holds leftovers.
        hash.addData(piece.constData(), read);
        size += read;
    }
    return std::pair{hash.result(), size};
}

// The fields of a record that name a file to send, in the record's order; without a lookup of
// every field by name.
QStringList fileFields(const SyncRecord &record)
{
    QStringList fields;
    const QMap<QString, SyncRecord::Value> &all = record.fields();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        // A field of another type gives a null pointer here and is passed over, as is an asset
        // that names no local file.
        if (const auto *asset = std::get_if<SyncAsset>(&it.value()); asset && asset->hasFile())
            fields.append(it.key());
    }
    return fields;
}

} // namespace

bool CloudScope::contains(const PendingRecordZoneChange &change) const
{
    switch (kind) {
    case Kind::all:
        return true;
    case Kind::zones:
        return zones.contains(change.id.zone);
    case Kind::recordIDs:
        return recordIDs.contains(change.id);
    }
    return false;
}

// With record ids as the scope, a zone counts as soon as one id lies in it. fetchChanges then
// reads that whole zone, not just the named records, since fetchZone takes no scope.
bool CloudScope::containsZone(const QString &zone) const
{
    switch (kind) {
    case Kind::all:
        return true;
    case Kind::zones:
        return zones.contains(zone);
    case Kind::recordIDs:
        return std::any_of(recordIDs.begin(), recordIDs.end(), [&](const SyncRecordID &id) { return id.zone == zone; });
    }
    return false;
}

// Builds the text from the kind's name and its counts; lost, unreadable and refused items appear
// when there are some. Three modifications, one deletion and two unreadable rows give
// "fetchedRecordZoneChanges modifiche=3 cancellazioni=1 illeggibili=2".
QString CloudEvent::describe() const
{
    QString text = kindName(kind);
    switch (kind) {
    case Kind::StateUpdate:
        break;
    case Kind::AccountChange:
        text += accountChange == AccountChangeType::signIn
            ? QStringLiteral(" signIn")
            : (accountChange == AccountChangeType::signOut ? QStringLiteral(" signOut")
                                                           : QStringLiteral(" switchAccounts"));
        break;
    case Kind::FetchedDatabaseChanges:
        text += QStringLiteral(" modificate=%1 cancellate=%2 eliminate=%3")
                    .arg(modifiedZones.size())
                    .arg(deletedZones.size())
                    .arg(purgedZones.size());
        if (!lostZones.isEmpty())
            text += QStringLiteral(" perse=%1").arg(lostZones.size());
        break;
    case Kind::FetchedRecordZoneChanges:
        text += QStringLiteral(" modifiche=%1 cancellazioni=%2").arg(modifications.size()).arg(deletions.size());
        if (unreadable > 0)
            text += QStringLiteral(" illeggibili=%1").arg(unreadable);
        if (!refused.isEmpty())
            text += QStringLiteral(" rifiutati=%1").arg(refused.size());
        break;
    case Kind::SentDatabaseChanges:
        text += QStringLiteral(" salvate=%1 fallite=%2").arg(savedZones.size()).arg(failedZones.size());
        break;
    case Kind::SentRecordZoneChanges:
        text += QStringLiteral(" salvati=%1 falliti=%2 cancellati=%3 cancellazioni fallite=%4")
                    .arg(savedRecords.size())
                    .arg(failedRecordSaves.size())
                    .arg(deletedRecordIDs.size())
                    .arg(failedRecordDeletes.size());
        if (!refused.isEmpty())
            text += QStringLiteral(" rifiutati=%1").arg(refused.size());
        break;
    case Kind::WillFetchRecordZoneChanges:
    case Kind::DidFetchRecordZoneChanges:
        text += QLatin1Char(' ') + zone;
        if (error)
            text += QStringLiteral(" errore %1").arg(error->code);
        break;
    case Kind::WillFetchChanges:
    case Kind::DidFetchChanges:
    case Kind::WillSendChanges:
    case Kind::DidSendChanges:
        break;
    }
    return text;
}

// The engine must be owned by a shared pointer: its coroutines call shared_from_this to stay alive
// across their waits, and that throws std::bad_weak_ptr on an object without such an owner.
std::shared_ptr<CloudEngine> CloudEngine::make(Configuration configuration)
{
    return std::shared_ptr<CloudEngine>(new CloudEngine(std::move(configuration)));
}

CloudEngine::CloudEngine(Configuration configuration)
    : m_database(configuration.database)
    , m_delegate(configuration.delegate)
    , m_keyring(std::move(configuration.keyring))
    , m_maxBatchRecords(configuration.maxBatchRecords)
    , m_maxBatchBytes(configuration.maxBatchBytes)
    , m_pageSize(configuration.pageSize)
    , m_versions(configuration.versions)
    , m_rowsApart(configuration.rowsApart)
{
    // Without a RecordVersions from the configuration the engine makes and owns one. A given one
    // stays the caller's and must outlive the engine.
    if (!m_versions) {
        m_ownVersions = std::make_unique<RecordVersions>();
        m_versions = m_ownVersions.get();
    }
    // A ready state goes before a serialised one. If neither is given, or the serialised one
    // cannot be read, the default state stays and the sync starts from that.
    if (configuration.state) {
        m_state = std::move(*configuration.state);
    } else if (configuration.stateSerialization) {
        if (std::optional<CloudState> state = CloudState::fromSerialization(*configuration.stateSerialization))
            m_state = std::move(*state);
    }
    m_state.setRowsApart(m_rowsApart);
    // Installed after the state is restored, so loading it does not count as a change. The
    // callback sets the dirty mark before its checks: a change made during a delivery schedules
    // nothing, but the mark makes the next deliver or flushState send it.
    m_state.setOnChange([this] {
        m_stateDirty = true;
        if (m_delivering > 0 || m_flushScheduled || m_invalidated || !m_database)
            return;
        // A change made between operations reaches the owner on the next turn of the loop.
        m_flushScheduled = true;
        // The timer holds a weak pointer, so a pending flush does not keep a dropped engine alive,
        // and the database as context cancels it if that object is destroyed first. Several
        // changes in one turn share this timer through m_flushScheduled.
        QTimer::singleShot(0, m_database.data(), [weak = weak_from_this()] {
            const std::shared_ptr<CloudEngine> self = weak.lock();
            if (!self)
                return;
            self->m_flushScheduled = false;
            // flushState starts at the call although nobody awaits it, as QCoro tasks run at once.
            // If a delivery has begun meanwhile, the flush is left to the next deliver, which
            // sends a dirty state first.
            if (self->m_delivering == 0)
                self->flushState();
        });
    });
}

CloudEngine::~CloudEngine() = default;

// Interrupts nothing by itself: a coroutine that is waiting goes on until its next stopped() check
// and then returns the cancelled error. Dropping the delegate pointer keeps later deliveries from
// reaching it.
void CloudEngine::invalidate()
{
    m_invalidated = true;
    m_delegate = nullptr;
}

// Asked after waits, because invalidate() may have run or the database may be gone by the time a
// coroutine resumes. A result of none means that m_database and m_delegate can be used until the
// next wait.
std::optional<CloudError> CloudEngine::stopped() const
{
    if (m_invalidated || !m_database || !m_delegate)
        return cancelledError();
    return std::nullopt;
}

RecordSealer CloudEngine::sealer() const
{
    // The account part of "server/account/epoch": records stay readable across new epochs.
    const QStringList parts = m_state.account().split(QLatin1Char('/'));
    // An account of "srv/acc/3" gives "srv/acc" here.
    return RecordSealer(m_keyring, parts.mid(0, 2).join(QLatin1Char('/')));
}

// Finds a zone's name from the other side: the candidates, which are the sync zone and the zones
// with queued database changes, are turned into ids and compared. An id that matches none gives an
// empty name, and fetchChanges skips such a zone.
QString CloudEngine::zoneFor(const QByteArray &zoneID) const
{
    const RecordSealer seal = sealer();
    QStringList candidates{kSyncZone};
    for (const PendingDatabaseChange &change : m_state.pendingDatabaseChanges())
        candidates.append(change.zone);
    for (const QString &zone : candidates) {
        if (seal.zoneID(zone) == zoneID)
            return zone;
    }
    return {};
}

std::expected<RecordSealer::Opened, CloudError> CloudEngine::openRow(
    const RecordSealer &seal, const QString &zone, const CloudDatabase::SealedRow &row) const
{
    // fetchZone and fetchRecord deal with rows without a payload before they call this; settle
    // relies on the error.
    if (!row.payload)
        return std::unexpected(CloudError{.code = CloudError::unreadableRecord, .message = QStringLiteral("lapide")});
    std::expected<RecordSealer::Opened, CloudError> opened = seal.openSealed(zone, row.rid, *row.payload);
    if (!opened)
        return opened;
    // A deletion's proof where a record should be is no record.
    if (opened->tombstone)
        return std::unexpected(
            CloudError{.code = CloudError::unreadableRecord, .message = QStringLiteral("lapide fuori posto")});
    // The tag, the times and the writer come from the server's row, not from the sealed content. A
    // row with seq 42 gives the tag "42", which a later save sends back to say what it was made
    // over. An invalid time becomes none.
    SyncSystemFields &system = opened->record.system();
    system.tag = QString::number(row.seq);
    system.created = row.created.isValid() ? std::optional<QDateTime>(row.created) : std::nullopt;
    system.modified = row.modified.isValid() ? std::optional<QDateTime>(row.modified) : std::nullopt;
    system.modifiedBy = row.modifiedBy;
    return opened;
}

// Sealed into a save so that another computer can tell, in admit, whether the writer had taken
// what that computer has seen of the record.
RecordSealer::Lineage CloudEngine::lineage(const QByteArray &rid, const SyncRecord &record) const
{
    return RecordSealer::Lineage{.author = m_versions->author(),
        .took = m_versions->took(rid),
        .builtOn = record.system().builtOn};
}

// Decides whether an opened row may be used, by its version against what m_versions has seen. A
// newer one is taken as seen, the same one passes again (a page may be read twice), an older one
// is refused. Callers run m_versions->flush() before they hand the result on, to make the new mark
// last.
bool CloudEngine::admit(const QByteArray &rid, RecordSealer::Opened &opened)
{
    switch (m_versions->judge(rid, opened.version, opened.digest)) {
    case RecordVersions::Verdict::newer: {
        const QByteArray author = opened.lineage ? opened.lineage->author : QByteArray();
        // Asked before the take below, while m_versions still has what was seen until now. Without
        // lineage nothing is known of what the writer had taken, so the record is not marked.
        if (opened.lineage && m_versions->builtOnOlder(rid, author, opened.lineage->took)) {
            opened.record.system().builtOnOlder = true;
            opened.record.system().builtOn = opened.lineage->builtOn;
        }
        m_versions->take(rid, opened.version, opened.digest, author);
        return true;
    }
    case RecordVersions::Verdict::same:
        return true;
    case RecordVersions::Verdict::older:
        break;
    }
    return false;
}

// Hands one event to the delegate, with a dirty state sent ahead of it, so that the owner holds
// the state the event follows from. flushState comes back here with a StateUpdate, which takes the
// other branch below and so does not recurse further.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::deliver(CloudEvent event)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (event.kind != CloudEvent::Kind::StateUpdate) {
        auto flushed = co_await flushState();
        if (!flushed)
            co_return flushed;
    } else {
        // Cleared before the handler runs: a change the handler makes sets the mark again and is
        // not lost.
        m_stateDirty = false;
    }
    // While this is above zero the change callback schedules no flush. A count, unlike a flag,
    // stays right when deliveries overlap.
    ++m_delivering;
    auto handled = co_await m_delegate->handleEvent(event, *this);
    --m_delivering;
    // The handler may have called invalidate(); its own result then gives way to the cancelled
    // error, so that the callers stop.
    if (auto error = stopped())
        co_return std::unexpected(*error);
    co_return handled;
}

// Does nothing while the state is not dirty, so operations can call it freely at their end. With
// rows apart the event carries the small serialisation and the changes taken from the state;
// otherwise the whole state goes in one piece.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::flushState()
{
    if (!m_stateDirty)
        co_return {};
    CloudEvent event{.kind = CloudEvent::Kind::StateUpdate};
    if (m_rowsApart) {
        event.stateSerialization = m_state.smallSerialization();
        event.stateChanges = m_state.takeChanges();
    } else {
        event.stateSerialization = m_state.serialization();
    }
    co_return co_await deliver(std::move(event));
}

// Compares the server's account with the one the state belongs to, ahead of a fetch or a send.
// Once m_accountChecked is set, calls return at once; a return before that makes the next call ask
// the server again.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::checkAccount()
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    if (m_accountChecked)
        co_return {};
    auto status = co_await m_database->accountStatus();
    if (auto error = stopped())
        co_return std::unexpected(*error);
    // A refused password is an error, never a sign-out.
    if (!status)
        co_return std::unexpected(status.error());
    const QString previous = m_state.account();
    if (status->status != 1) {
        // Only an account the server no longer has is a sign-out: a status it cannot give now
        // (unknown, restricted, temporarily unavailable) forgets nothing of this computer's sync.
        if (status->status == 3 && !previous.isEmpty()) {
            // The state is reset before the event goes out, and deliver sends the reset state
            // first. The old identity was copied above, since the event still has to name it.
            m_state.resetForAccount(QString());
            CloudEvent event{.kind = CloudEvent::Kind::AccountChange};
            event.accountChange = CloudEvent::AccountChangeType::signOut;
            event.previousAccount = previous;
            auto delivered = co_await deliver(std::move(event));
            if (!delivered)
                co_return delivered;
        }
        // Unknown (0) and temporarily unavailable (4) are reported as a server that cannot answer
        // now; restricted (2) and no account (3) become notAuthenticated.
        const bool passing = status->status == 0 || status->status == 4;
        co_return std::unexpected(
            CloudError{.code = passing ? CloudError::serverUnavailable : CloudError::notAuthenticated,
                .message = QStringLiteral("nessun account (stato %1)").arg(status->status)});
    }
    // The whole identity is compared, epoch included: "srv/acc/1" against "srv/acc/2" also comes
    // in here and is told as switchAccounts, since an account was known before. With none before
    // it is a signIn.
    if (status->identity != previous) {
        m_state.resetForAccount(status->identity);
        auto flushed = co_await flushState();
        if (!flushed)
            co_return flushed;
        CloudEvent event{.kind = CloudEvent::Kind::AccountChange};
        event.accountChange = previous.isEmpty() ? CloudEvent::AccountChangeType::signIn
                                                 : CloudEvent::AccountChangeType::switchAccounts;
        event.previousAccount = previous;
        event.currentAccount = status->identity;
        auto delivered = co_await deliver(std::move(event));
        if (!delivered)
            co_return delivered;
    }
    m_accountChecked = true;
    if (m_keyring.isEmpty())
        co_return std::unexpected(
            CloudError{.code = CloudError::noKey, .message = QStringLiteral("nessuna chiave su questo computer")});
    co_return {};
}

// Runs one fetch: the account, the feed of zone changes, the list of zones, then the pages of the
// zones in scope. Errors of these server calls are kept in `failure` and returned last, so that
// DidFetchChanges still follows WillFetchChanges and the state is flushed. A stop, or a failed
// delivery made here, returns directly.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::fetchChanges(FetchChangesOptions options)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (auto account = co_await checkAccount(); !account)
        co_return account;
    if (auto will = co_await deliver(CloudEvent{.kind = CloudEvent::Kind::WillFetchChanges}); !will)
        co_return will;

    std::optional<CloudError> failure;
    auto changes = co_await m_database->databaseChanges(m_state.databaseToken());
    if (auto error = stopped())
        co_return std::unexpected(*error);
    QStringList zones;
    QSet<QString> toldGone; // zones the feed said were deleted or purged
    if (!changes) {
        failure = changes.error();
    } else if (!changes->isEmpty()) {
        CloudEvent event{.kind = CloudEvent::Kind::FetchedDatabaseChanges};
        for (const CloudDatabase::DatabaseChange &change : *changes) {
            const QString zone = zoneFor(change.zone);
            if (zone.isEmpty())
                continue;
            // A kind other than "save" and "purge" is treated as a deletion.
            QStringList &list = change.kind == u"save"
                ? event.modifiedZones
                : (change.kind == u"purge" ? event.purgedZones : event.deletedZones);
            // One mention per list, and a deletion takes back an earlier save of the same zone.
            // Save then delete leaves the zone in deletedZones alone; delete then save leaves it
            // in both lists, so it is forgotten and then read again.
            list.removeAll(zone);
            event.modifiedZones.removeAll(zone);
            list.append(zone);
        }
        for (const QString &zone : std::as_const(event.deletedZones))
            toldGone.insert(zone);
        for (const QString &zone : std::as_const(event.purgedZones))
            toldGone.insert(zone);
        // Made again, the zone is read from its start.
        for (const QString &zone : std::as_const(toldGone))
            m_state.forgetZone(zone);
        if (!event.modifiedZones.isEmpty() || !event.deletedZones.isEmpty() || !event.purgedZones.isEmpty()) {
            if (auto delivered = co_await deliver(std::move(event)); !delivered)
                co_return delivered;
        }
        // The token moves after the delegate has taken the event: had the delivery failed, the
        // next fetch would read the same changes again. Changes of zones without a known name are
        // passed as well.
        m_state.setDatabaseToken(changes->last().seq);
    }
    if (!failure) {
        // Asked even when the feed was empty, because the list also shows a loss that the feed did
        // not report.
        auto listed = co_await m_database->listZones();
        if (auto error = stopped())
            co_return std::unexpected(*error);
        if (!listed) {
            failure = listed.error();
        } else {
            QStringList lost;
            QSet<QString> listedNames;
            for (const CloudDatabase::Zone &zone : *listed) {
                const QString name = zoneFor(zone.zone);
                if (name.isEmpty())
                    continue;
                listedNames.insert(name);
                if (!options.scope.containsZone(name))
                    continue;
                // A lost zone stays in `zones`: tellLost forgets it first, so its fetch starts
                // over. With a token of 120 and a zone that now ends at 45, the zone is told as
                // lost and then read anew.
                zones.append(name);
                // Its changes end before the one this computer fetched last: not the zone it
                // fetched from.
                if (zone.seq < m_state.zoneToken(name))
                    lost.append(name);
            }
            // Gone from the list without the feed saying so (the feed's deletions are the
            // delegate's already).
            if (options.scope.containsZone(kSyncZone) && !listedNames.contains(kSyncZone)
                && !toldGone.contains(kSyncZone) && m_state.hadZone(kSyncZone))
                lost.append(kSyncZone);
            if (!lost.isEmpty()) {
                auto told = co_await tellLost(lost);
                if (!told)
                    co_return told;
            }
            // A zone named by the scope but gone from the server: its fetch says why (26, 28).
            if (options.scope.kind != CloudScope::Kind::all && zones.isEmpty() && lost.isEmpty())
                zones.append(kSyncZone);
        }
    }
    // The first failure ends the walk; the zones after it keep their tokens for the next fetch.
    for (const QString &zone : zones) {
        if (failure)
            break;
        auto fetched = co_await fetchZone(zone);
        if (fetched)
            continue;
        // Gone between the list and its fetch.
        if (fetched.error().code == CloudError::zoneNotFound && m_state.hadZone(zone)) {
            // The loss is told and the walk goes on with the next zone. For a zone this computer
            // has not had, the same error is a failure of the fetch.
            QStringList gone;
            gone.append(zone);
            auto told = co_await tellLost(std::move(gone));
            if (!told)
                co_return told;
            continue;
        }
        failure = fetched.error();
    }
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (auto did = co_await deliver(CloudEvent{.kind = CloudEvent::Kind::DidFetchChanges}); !did)
        co_return did;
    if (auto flushed = co_await flushState(); !flushed)
        co_return flushed;
    if (failure)
        co_return std::unexpected(*failure);
    co_return {};
}

// The zones are forgotten before the event, so the state that deliver sends ahead of it already
// lacks them. lostZones keeps them apart from the deletions that the feed reported.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::tellLost(QStringList zones)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    for (const QString &zone : zones) {
        Log::line(Log::Area::sync,
            QStringLiteral("la zona %1 non è più quella che conoscevo: riparto da capo").arg(zone));
        m_state.forgetZone(zone);
    }
    CloudEvent event{.kind = CloudEvent::Kind::FetchedDatabaseChanges};
    event.lostZones = std::move(zones);
    co_return co_await deliver(std::move(event));
}

// Reads a zone's changes page by page from its token and delivers an event for a page with
// something to tell. With a page size of 200, a page of 200 rows leads to another request and one
// of 35 ends the loop. The token moves past a page after its delivery, so a page whose delivery
// failed is read again.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::fetchZone(const QString &zone)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    CloudEvent will{.kind = CloudEvent::Kind::WillFetchRecordZoneChanges};
    will.zone = zone;
    if (auto delivered = co_await deliver(std::move(will)); !delivered)
        co_return delivered;
    const RecordSealer seal = sealer();
    const QByteArray zoneID = seal.zoneID(zone);
    qint64 token = m_state.zoneToken(zone);
    std::optional<CloudError> failure;
    while (true) {
        auto page = co_await m_database->zoneChanges(zoneID, token, m_pageSize);
        if (auto error = stopped())
            co_return std::unexpected(*error);
        if (!page) {
            // Compacted away: read the whole zone again (appliers take a record twice).
            if (page.error().code == CloudError::changeTokenExpired && token != 0) {
                Log::line(Log::Area::sync, QStringLiteral("token di %1 scaduto: rileggo tutta la zona").arg(zone));
                // The local token and the stored one both go back to 0. The test for a non-zero
                // token above keeps this from looping: the same error on a read from 0 is a
                // failure.
                token = 0;
                m_state.setZoneToken(zone, 0);
                continue;
            }
            failure = page.error();
            break;
        }
        if (page->rows.isEmpty())
            break;
        // Downloads live until the handler of their page returned.
        QTemporaryDir downloads(QDir::tempPath() + QStringLiteral("/norvane-sync-XXXXXX"));
        CloudEvent event{.kind = CloudEvent::Kind::FetchedRecordZoneChanges};
        event.zone = zone;
        QList<QByteArray> tombstones;
        // A record changed twice in one page (a server can list it so): only its newest change is
        // delivered, whatever the order of the rows. Each change's place: deletion or not, index.
        struct InPage {
            qint64 version = 0;
            bool deletion = false;
            qsizetype index = 0;
        };
        QHash<QByteArray, InPage> inPage;
        QSet<qsizetype> supersededModifications;
        QSet<qsizetype> supersededDeletions;
        // False when the page holds a newer change of the record already; else the earlier one
        // gives way to this one.
        const auto newestInPage = [&](const QByteArray &rid, const QString &name, qint64 version, bool deletion) {
            // If a record's v5 stands at place 0 of the modifications and its v7 follows, place 0
            // goes into the superseded set and v7 replaces it in inPage. Of two equal versions the
            // earlier row stays.
            const auto earlier = inPage.constFind(rid);
            if (earlier != inPage.constEnd()) {
                if (earlier->version >= version) {
                    Log::line(Log::Area::sync,
                        QStringLiteral("⚠️ %1: la pagina ha anche una modifica più nuova (v%2): lascio la v%3")
                            .arg(name)
                            .arg(earlier->version)
                            .arg(version));
                    return false;
                }
                (earlier->deletion ? supersededDeletions : supersededModifications).insert(earlier->index);
            }
            // The index is the present size of the list, the place the change is about to get, so
            // nothing else may be appended to that list before it.
            inPage.insert(rid,
                InPage{.version = version,
                    .deletion = deletion,
                    .index = deletion ? event.deletions.size() : event.modifications.size()});
            return true;
        };
        for (const CloudDatabase::SealedRow &row : page->rows) {
            // A deleted or damaged row cannot tell its record's name, so name and type come from
            // what the state remembered under the row's id.
            const std::optional<CloudState::Known> known = m_state.known(row.rid);
            const auto refuse
                = [&](const SyncRecordID &id, const QString &type, RefusedRecord::Reason reason, qint64 version) {
                      // Gives the delegate two versions to compare: the one the row carried and
                      // the one seen here. 0 stands for none known.
                      const std::optional<RecordVersions::Seen> seen = m_versions->seen(row.rid);
                      event.refused.append(RefusedRecord{.id = id,
                          .type = type,
                          .reason = reason,
                          .serverTag = row.seq,
                          .version = version,
                          .seenVersion = seen ? seen->version : 0});
                  };
            // Tested before the payload: a row whose payload was too large comes without it and
            // would otherwise be taken for a deletion.
            if (row.oversize > 0) {
                // Never transferred: no record of the account is that large.
                ++event.unreadable;
                Log::line(Log::Area::sync,
                    QStringLiteral("⚠️ riga di %1 byte, oltre il limite di un record: lasciata sul server")
                        .arg(row.oversize));
                if (known)
                    refuse({.zone = known->zone, .name = known->name}, known->type, RefusedRecord::Reason::damaged, 0);
                continue;
            }
            if (!row.payload) {
                // The deletion of a record not known here has nothing to remove and no name to
                // report.
                if (!known)
                    continue;
                const SyncRecordID id{.zone = known->zone, .name = known->name};
                // A deletion counts only with its proof, sealed by a computer of the account for
                // this record, and not older than what was seen of the record since.
                std::expected<RecordSealer::Opened, CloudError> proof = row.proof
                    ? seal.openSealed(zone, row.rid, *row.proof)
                    : std::expected<RecordSealer::Opened, CloudError>(std::unexpected(CloudError{}));
                if (proof && proof->tombstone && inPage.contains(row.rid)
                    && !newestInPage(row.rid, id.name, proof->version, true))
                    continue;
                // The order of the tests matters: admit raises the version seen, so it is reached
                // only when the proof has opened and is a tombstone. A missing proof is an error
                // too and ends up refused.
                if (!proof || !proof->tombstone || !admit(row.rid, *proof)) {
                    refuse(id, known->type, RefusedRecord::Reason::unprovenDeletion, proof ? proof->version : 0);
                    continue;
                }
                (void)newestInPage(row.rid, id.name, proof->version, true);
                // deletions and deletionTypes run in parallel, item i of one giving the type of
                // item i of the other, so they are appended together and later thinned with the
                // same set.
                event.deletions.append(id);
                event.deletionTypes.append(known->type);
                // Not forgotten yet: the state drops the record after the delegate has taken the
                // deletion, so that the page can still name it if it has to be read again.
                tombstones.append(row.rid);
                continue;
            }
            // The echo of this computer's own confirmed save, unchanged since: its version was
            // raised and made lasting when the save was confirmed.
            if (known && m_delegate
                && m_delegate->holdsVersion(SyncRecordID{.zone = known->zone, .name = known->name}, row.seq))
                continue;
            std::expected<RecordSealer::Opened, CloudError> opened = openRow(seal, zone, row);
            // A row that does not open does not stop the zone: it is counted and logged, and the
            // token moves past it with the rest of the page.
            if (!opened) {
                ++event.unreadable;
                Log::line(Log::Area::sync,
                    QStringLiteral("⚠️ record illeggibile lasciato com'è (codice %1: %2)")
                        .arg(opened.error().code)
                        .arg(opened.error().message));
                // A row of a record known here that does not open is damaged; one of a newer
                // format, or under a key this computer lacks, is not.
                if (known && opened.error().code == CloudError::unreadableRecord
                    && !RecordSealer::isNewerFormat(*row.payload))
                    refuse({.zone = known->zone, .name = known->name}, known->type, RefusedRecord::Reason::damaged, 0);
                continue;
            }
            if (inPage.contains(row.rid) && !newestInPage(row.rid, opened->record.name(), opened->version, false))
                continue;
            // The version is judged before the files are fetched, so a refused row costs no
            // download.
            const bool admitted = admit(row.rid, *opened);
            // The record alone is moved out; opened->version is still read below.
            SyncRecord record = std::move(opened->record);
            if (!admitted) {
                // Remembered although the row is refused, so that a later deletion or damaged row
                // under this id can be named.
                m_state.setKnown(row.rid,
                    CloudState::Known{.zone = zone, .name = record.name(), .type = record.type()});
                refuse(record.id(), record.type(), RefusedRecord::Reason::rollback, opened->version);
                continue;
            }
            co_await downloadFiles(record, downloads.path());
            if (auto error = stopped())
                co_return std::unexpected(*error);
            m_state.setKnown(row.rid, CloudState::Known{.zone = zone, .name = record.name(), .type = record.type()});
            (void)newestInPage(row.rid, record.name(), opened->version, false);
            event.modifications.append(std::move(record));
        }
        if (!supersededModifications.isEmpty() || !supersededDeletions.isEmpty()) {
            // Runs after the last row of the page, since removing items earlier would shift the
            // places kept in inPage. With modifications A v5, B, A v7 and place 0 superseded, B
            // and A v7 remain in their order.
            const auto keep = [](auto &list, const QSet<qsizetype> &gone) {
                std::remove_reference_t<decltype(list)> kept;
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (!gone.contains(i))
                        kept.append(std::move(list[i]));
                }
                list = std::move(kept);
            };
            keep(event.modifications, supersededModifications);
            keep(event.deletions, supersededDeletions);
            keep(event.deletionTypes, supersededDeletions);
            // A deletion given way to a later save leaves the record known.
            tombstones.removeIf([&](const QByteArray &rid) { return !inPage.value(rid).deletion; });
        }
        // The versions of the page last before the delegate takes it in: a record it then holds
        // is not opened again when the page is read again, so its version is never raised later.
        m_versions->flush();
        // A page may hold nothing but echoes of this computer's saves or deletions of unknown
        // records; then no event goes out and the token simply moves on.
        if (!event.modifications.isEmpty() || !event.deletions.isEmpty() || event.unreadable > 0
            || !event.refused.isEmpty()) {
            if (auto delivered = co_await deliver(std::move(event)); !delivered) {
                // Left before the token moves, so the next fetch gets this page again. Rows
                // already admitted then pass as the same version.
                failure = delivered.error();
                break;
            }
        }
        for (const QByteArray &rid : tombstones)
            m_state.forget(rid);
        // The last row tells how far the zone has been read. Skipped, refused and unreadable rows
        // lie behind the token too, so an ordinary later fetch does not bring them back unless
        // they change.
        token = page->rows.last().seq;
        m_state.setZoneToken(zone, token);
        if (page->rows.size() < m_pageSize)
            break;
    }
    if (auto error = stopped())
        co_return std::unexpected(*error);
    // Closes what WillFetchRecordZoneChanges opened even when a page failed; the event then
    // carries the error.
    CloudEvent did{.kind = CloudEvent::Kind::DidFetchRecordZoneChanges};
    did.zone = zone;
    did.error = failure;
    if (auto delivered = co_await deliver(std::move(did)); !delivered)
        co_return delivered;
    if (failure)
        co_return std::unexpected(*failure);
    co_return {};
}

// Reads one record by its id, apart from the tokens and the queue. The row is opened and judged
// like one of a page, but a problem comes back as an error, not as a refused item in an event.
QCoro::Task<std::expected<FetchedRecord, CloudError>> CloudEngine::fetchRecord(SyncRecordID id)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (auto account = co_await checkAccount(); !account)
        co_return std::unexpected(account.error());
    const RecordSealer seal = sealer();
    auto row = co_await m_database->fetchRow(seal.zoneID(id.zone), seal.recordID(id));
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (!row)
        co_return std::unexpected(row.error());
    if (*row && (*row)->oversize > 0)
        co_return std::unexpected(CloudError{.code = CloudError::unreadableRecord,
            .message = QStringLiteral("riga di %1 byte, oltre il limite di un record").arg((*row)->oversize)});
    // A row that is missing and one left by a deletion give the same answer. The oversize test has
    // to come first, as such a row may lack its payload too.
    if (!*row || !(*row)->payload)
        co_return std::unexpected(CloudError{.code = CloudError::unknownItem, .message = id.name});
    std::expected<RecordSealer::Opened, CloudError> opened = openRow(seal, id.zone, **row);
    if (!opened)
        co_return std::unexpected(opened.error());
    // The server's copy is older than one already seen here, so it is not handed out.
    if (!admit((*row)->rid, *opened))
        co_return std::unexpected(
            CloudError{.code = CloudError::unreadableRecord, .message = QStringLiteral("versione più vecchia")});
    m_versions->flush();
    // The temporary folder is removed with the last copy of the shared pointer, so the caller has
    // to keep the result until it is done with the files.
    FetchedRecord fetched{.record = std::move(opened->record),
        .downloads = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/norvane-sync-XXXXXX"))};
    co_await downloadFiles(fetched.record, fetched.downloads->path());
    if (auto error = stopped())
        co_return std::unexpected(*error);
    co_return fetched;
}

// Brings the record's assets without a local file into the folder, one after another. The record
// is changed in place and must outlive the wait. Nothing is returned, so callers ask stopped()
// themselves afterwards.
QCoro::Task<> CloudEngine::downloadFiles(SyncRecord &record, QString folder)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    for (const QString &key : record.keys()) {
        const std::optional<SyncAsset> asset = record.asset(key);
        if (!asset || asset->hasFile())
            continue;
        // Read before the size field is removed below; that field does not stay in the record the
        // delegate gets.
        const qint64 size = RecordSealer::assetSize(record, key);
        record.setAsset(key, co_await downloadAsset(*asset, size, folder));
        if (stopped())
            co_return;
        record.remove(RecordSealer::assetSizeField(key));
    }
}

QCoro::Task<std::expected<void, CloudError>> CloudEngine::deliverSent(CloudEvent event)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    // The server's copies of refused saves come with their files, as fetched records do: a copy
    // without them would not land, and the save would meet it again at every attempt.
    QTemporaryDir downloads(QDir::tempPath() + QStringLiteral("/norvane-sync-XXXXXX"));
    for (FailedRecordSave &failure : event.failedRecordSaves) {
        if (!failure.error.serverRecord)
            continue;
        co_await downloadFiles(*failure.error.serverRecord, downloads.path());
        if (auto error = stopped())
            co_return std::unexpected(*error);
    }
    // Awaited here so that the temporary folder, which goes away with this frame, lasts until the
    // handler has finished with the files.
    co_return co_await deliver(std::move(event));
}

// Gathers the records of queued changes and hashes their files, seals the records in parallel,
// then takes them in order up to the byte limit. The batch carries plain records; their sealed
// form waits in m_sealedInBatch for sendBatch. None means that there is nothing to send, or that
// the engine has stopped.
QCoro::Task<std::optional<RecordZoneChangeBatch>> CloudEngine::makeBatch(QList<PendingRecordZoneChange> pending,
    RecordProvider provider)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    const RecordSealer seal = sealer();
    // The batch's changes in queue order: deletions as they are, saves with their records. The
    // records are sealed side by side on the workers, then taken in order until the size limit.
    struct Entry {
        PendingRecordZoneChange change;
        QString key;
        QByteArray rid; // of a save
        std::optional<SyncRecord> record; // none for a deletion
        bool unreadable = false;
        bool retry = false;
        std::optional<CloudState::Operation> operation;
        qint64 version = 0;
        RecordSealer::Lineage lineage;
        QStringList files;
        std::optional<std::expected<RecordSealer::Sealed, CloudError>> sealed;
    };
    QList<Entry> entries;
    for (const PendingRecordZoneChange &change : pending) {
        QString key = CloudState::key(change);
        // A change put into a batch of this send is not offered again, whether it was saved or
        // failed; otherwise a record that keeps failing would come back batch after batch and the
        // send would not end.
        if (m_attempted.contains(key))
            continue;
        // Deletions count towards this limit, though not towards the byte limit further down.
        if (entries.size() >= m_maxBatchRecords)
            break;
        if (change.kind == PendingRecordZoneChange::Kind::deleteRecord) {
            entries.append(Entry{.change = change, .key = std::move(key)});
            continue;
        }
        std::optional<SyncRecord> record = co_await provider(change.id);
        if (stopped())
            co_return std::nullopt;
        // The provider has no record for this change: it is passed over and not marked as
        // attempted.
        if (!record)
            continue;
        // Files are hashed before sealing: the record names them by content.
        bool unreadable = false;
        QStringList files = fileFields(*record);
        for (const QString &field : std::as_const(files)) {
            const std::optional<SyncAsset> asset = record->asset(field);
            if (!asset || !asset->hasFile())
                continue;
            const auto hashed = co_await QtConcurrent::run(hashFile, asset->path);
            if (stopped())
                co_return std::nullopt;
            // A record that already names a digest must find that content in its file; one without
            // a digest takes the file's. On a mismatch the record is not sealed and goes on as an
            // assetChanged failure.
            if (!hashed || (!asset->sha256.isEmpty() && asset->sha256 != hashed->first)) {
                unreadable = true;
                break;
            }
            record->setAsset(field, SyncAsset{.path = asset->path, .sha256 = hashed->first});
            m_assetSizes.insert(hashed->first, hashed->second);
        }
        // A save sent before and not confirmed (its answer may have been lost after it committed)
        // goes again under the version it went under, so that the same content over the same tag
        // is the same sealed record and the server recognises it; any other goes under the next.
        std::optional<CloudState::Operation> operation = m_state.operation(key);
        // A stored version of 0 fixes nothing, so such a save is treated as new and gets the next
        // version.
        const bool retry = operation && operation->version > 0;
        QByteArray rid = seal.recordID(record->id());
        const qint64 version = retry ? operation->version : m_versions->next(rid);
        RecordSealer::Lineage sealedOn = lineage(rid, *record);
        // The moves come last: the next version and the lineage above still needed rid, and the
        // lineage needed the record.
        entries.append(Entry{.change = change,
            .key = std::move(key),
            .rid = std::move(rid),
            .record = std::move(record),
            .unreadable = unreadable,
            .retry = retry,
            .operation = std::move(operation),
            .version = version,
            .lineage = std::move(sealedOn),
            .files = std::move(files)});
    }
    // A copy, so that the map the workers read stays the same while this coroutine waits, whatever
    // happens to m_assetSizes.
    const QHash<QByteArray, qint64> assetSizes = m_assetSizes;
    // A worker writes `sealed` of its own entry and nothing else in the list, so the entries need
    // no lock as long as the list is left alone until the wait ends. Deletions and unreadable
    // entries get no result.
    co_await QtConcurrent::map(entries, [&seal, &assetSizes](Entry &entry) {
        if (entry.record && !entry.unreadable)
            entry.sealed = seal.seal(*entry.record, assetSizes, entry.version, entry.rid, entry.lineage);
    });
    if (stopped())
        co_return std::nullopt;

    RecordZoneChangeBatch batch;
    qint64 bytes = 0;
    for (Entry &entry : entries) {
        if (!entry.record) {
            batch.recordIDsToDelete.append(entry.change.id);
            m_attempted.insert(entry.key);
            continue;
        }
        std::expected<RecordSealer::Sealed, CloudError> sealed = entry.unreadable
            ? std::expected<RecordSealer::Sealed, CloudError>(
                std::unexpected(CloudError{.code = CloudError::assetChanged,
                    .message = QStringLiteral("il file non è quello del record")}))
            : std::move(*entry.sealed);
        // A record without a tag counts as tag 0.
        const QByteArray tag = QByteArray::number(entry.record->system().tag.toLongLong());
        // The stored stamp is the digest followed by the tag: digest D over tag 42 is kept as D42.
        // If the content or the tag has changed since, this is no retry any more, and the record
        // is sealed again under the next version, so that one version does not stand for two
        // contents.
        if (sealed && entry.retry && entry.operation->digest != sealed->digest + tag) {
            if (auto fresh
                = seal.seal(*entry.record, m_assetSizes, m_versions->next(entry.rid), entry.rid, entry.lineage))
                sealed = std::move(fresh);
        }
        const qint64 size = sealed ? sealed->payload.size() : 0;
        // The first item goes even if it alone is over the limit, else it could not be sent at
        // all. With a limit of 1000, records of 600 and 500 bytes part: 1100 is over, so the
        // second waits. That one and those behind it are not marked as attempted and can go in the
        // next batch.
        if (!batch.isEmpty() && bytes + size > m_maxBatchBytes)
            break;
        bytes += size;
        m_attempted.insert(entry.key);
        if (sealed) {
            m_sealedInBatch.insert(entry.key,
                SealedSave{.payload = std::move(sealed->payload),
                    .digest = std::move(sealed->digest),
                    .version = sealed->version,
                    .rid = std::move(entry.rid),
                    .files = std::move(entry.files)});
        } else {
            // A failed seal travels in the same map: no payload, and the error code as text in the
            // digest. sendBatch turns it back into a failed save, so that the record is reported
            // to the delegate.
            m_sealedInBatch.insert(entry.key,
                SealedSave{.payload = {},
                    .digest = QByteArray::number(sealed.error().code),
                    .version = 0,
                    .rid = std::move(entry.rid)});
        }
        batch.recordsToSave.append(std::move(*entry.record));
    }
    if (batch.isEmpty())
        co_return std::nullopt;
    co_return batch;
}

// Runs one send: zones first, then batches until the delegate has none left, then one result for
// the whole. Two kinds of trouble are kept apart: `failed` collects the items that did not go and
// lets the send continue, while `failure` ends it.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::sendChanges(SendChangesOptions options)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (auto account = co_await checkAccount(); !account)
        co_return account;
    if (auto will = co_await deliver(CloudEvent{.kind = CloudEvent::Kind::WillSendChanges}); !will)
        co_return will;
    std::optional<CloudError> failure;
    // Zones go ahead of the records that are saved into them; if this step fails, no batch is
    // asked for.
    if (auto database = co_await sendDatabaseChanges(); !database)
        failure = database.error();
    m_attempted.clear();
    // A first sync attempts every queued change once.
    m_attempted.reserve(m_state.pendingRecordZoneChanges().size());
    m_state.reserveFor(m_state.pendingRecordZoneChanges().size());
    m_versions->reserve(m_state.pendingRecordZoneChanges().size());
    QMap<QString, int> failed;
    const SendChangesContext context{.options = options};
    std::optional<RecordZoneChangeBatch> batch;
    if (!failure) {
        batch = co_await m_delegate->nextRecordZoneChangeBatch(context, *this);
        if (auto error = stopped())
            co_return std::unexpected(*error);
    }
    // While the server writes one batch, the previous one's answers are settled, its event
    // delivered and the next batch made and sent behind it, so that the server goes from one to
    // the next without waiting. The delegate's calls still come one at a time, and the answers
    // are taken in the order the batches went.
    struct Flight {
        RecordZoneChangeBatch batch;
        CloudEvent event{.kind = CloudEvent::Kind::SentRecordZoneChanges};
        std::optional<Answered> last; // the answers of its last request, not yet settled
        std::optional<QCoro::Task<std::expected<void, CloudError>>> sending;
    };
    // sendBatch keeps references to the flight's batch, event and answers. The flight lives on the
    // heap, so they stay valid when its pointer is moved. The sending begins at this call, not at
    // the later co_await.
    const auto launch = [this, &failed](RecordZoneChangeBatch made) {
        auto flight = std::make_unique<Flight>();
        flight->batch = std::move(made);
        flight->sending.emplace(sendBatch(flight->batch, failed, flight->event, flight->last));
        return flight;
    };
    std::unique_ptr<Flight> flight;
    if (!failure && batch && !batch->isEmpty())
        flight = launch(std::move(*batch));
    std::optional<CloudEvent> previous;
    std::optional<Answered> unsettled; // the last answers of `previous`
    const RecordSealer seal = sealer();
    // With batches A, B and C, the first turn launches B while A is being written and waits for A.
    // The second settles and delivers A while B is being written, then launches C behind it.
    while (flight) {
        // These answers still add to the previous batch's event, so they are settled before it is
        // delivered.
        if (unsettled) {
            settle(*unsettled, seal, failed, *previous);
            unsettled.reset();
        }
        std::expected<void, CloudError> delivered;
        if (previous) {
            delivered = co_await deliverSent(std::move(*previous));
            previous.reset();
        }
        std::optional<RecordZoneChangeBatch> next;
        if (delivered)
            next = co_await m_delegate->nextRecordZoneChangeBatch(context, *this);
        const bool more = next && !next->isEmpty();
        // Behind a batch that has already failed nothing more goes.
        std::unique_ptr<Flight> following;
        // A task that is ready may hold an error, so the next batch is then launched further down,
        // once the result has been looked at.
        if (more && !flight->sending->isReady())
            following = launch(std::move(*next));
        const std::expected<void, CloudError> sent = co_await std::move(*flight->sending);
        if (auto error = stopped()) {
            // The batch behind has to finish before this function leaves: its coroutine refers to
            // its Flight and to `failed`, and both end with this frame.
            if (following)
                (void)co_await std::move(*following->sending);
            co_return std::unexpected(*error);
        }
        if (!delivered || !sent) {
            // The answers not taken in, this batch's last or the one behind it, leave their
            // records queued under their operation ids: the next send is told what committed.
            failure = !delivered ? delivered.error() : sent.error();
            if (following)
                (void)co_await std::move(*following->sending);
            break;
        }
        if (more && !following)
            following = launch(std::move(*next));
        previous = std::move(flight->event);
        // Kept for the next turn, to be settled while the batch behind is on its way.
        unsettled = std::move(flight->last);
        flight = std::move(following);
    }
    // After a normal end these are the answers and the event of the last batch. After a break both
    // are empty, because the turn that broke had used them up.
    if (unsettled)
        settle(*unsettled, seal, failed, *previous);
    if (previous) {
        if (auto delivered = co_await deliverSent(std::move(*previous)); !delivered && !failure)
            failure = delivered.error();
    }
    // Sealed payloads and file sizes are of use to this send alone and are released here.
    m_attempted.clear();
    m_sealedInBatch.clear();
    m_assetSizes.clear();
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (auto did = co_await deliver(CloudEvent{.kind = CloudEvent::Kind::DidSendChanges}); !did)
        co_return did;
    if (auto flushed = co_await flushState(); !flushed)
        co_return flushed;
    if (failure)
        co_return std::unexpected(*failure);
    if (!failed.isEmpty()) {
        // One code for the whole send: the items' own when they agree, else "partial failure".
        int code = failed.first();
        // Two items that failed with quotaExceeded give quotaExceeded; one with quotaExceeded and
        // one with limitExceeded give partialFailure.
        for (const int itemCode : std::as_const(failed)) {
            if (itemCode != code)
                code = CloudError::partialFailure;
        }
        // An error although other items may have been saved: partialErrorsByItemID tells which
        // names did not go, and with what code.
        co_return std::unexpected(CloudError{.code = code,
            .message = failed.size() == 1 ? QStringLiteral("1 elemento non inviato")
                                          : QStringLiteral("%1 elementi non inviati").arg(failed.size()),
            .partialErrorsByItemID = failed});
    }
    co_return {};
}

// Sends the queued zone saves and deletions in order. One that fails stays queued and does not
// hold back those after it; the first error goes into the event and is also returned.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::sendDatabaseChanges()
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    // A copy, as the loop removes finished changes from the queue while it runs.
    const QList<PendingDatabaseChange> pending = m_state.pendingDatabaseChanges();
    if (pending.isEmpty())
        co_return {};
    const RecordSealer seal = sealer();
    CloudEvent event{.kind = CloudEvent::Kind::SentDatabaseChanges};
    std::optional<CloudError> failure;
    for (const PendingDatabaseChange &change : pending) {
        const bool saving = change.kind == PendingDatabaseChange::Kind::saveZone;
        // Not a conditional over two co_awaits: GCC 12 destroys the result of such an expression
        // twice, and an error's texts are then freed while still shared.
        std::expected<void, CloudError> done;
        if (saving)
            done = co_await m_database->saveZone(seal.zoneID(change.zone));
        else
            done = co_await m_database->deleteZone(seal.zoneID(change.zone));
        if (auto error = stopped())
            co_return std::unexpected(*error);
        if (done) {
            m_state.remove(QList<PendingDatabaseChange>{change});
            (saving ? event.savedZones : event.deletedZones).append(change.zone);
        } else {
            event.failedZones.append(change.zone);
            if (!failure)
                failure = done.error();
            event.error = failure;
        }
    }
    if (auto delivered = co_await deliver(std::move(event)); !delivered)
        co_return delivered;
    if (failure)
        co_return std::unexpected(*failure);
    co_return {};
}

// Sends one batch, with one request per zone. Items that fail go into `failed` and `event`; a
// returned error means that the batch was cut short. The answers of the last request are left in
// `last` for the caller, those of earlier zones are settled here. The reference arguments must
// stay valid until the task ends.
QCoro::Task<std::expected<void, CloudError>> CloudEngine::sendBatch(
    const RecordZoneChangeBatch &batch, QMap<QString, int> &failed, CloudEvent &event, std::optional<Answered> &last)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    const RecordSealer seal = sealer();

    // Per zone: the saves and deletions of that zone in one request.
    QStringList zones;
    for (const SyncRecord &record : batch.recordsToSave) {
        if (!zones.contains(record.id().zone))
            zones.append(record.id().zone);
    }
    for (const SyncRecordID &id : batch.recordIDsToDelete) {
        if (!zones.contains(id.zone))
            zones.append(id.zone);
    }
    // The operation ids of the batch from one draw of the random source, not one per record.
    QByteArray randomIDs;
    qsizetype randomTaken = 0;
    // With 3 saves and 2 deletions one draw gives 80 bytes, cut into ids at 0, 16, 32 and so on;
    // when they run out, another draw follows.
    const auto newOperationID = [&] {
        constexpr int idSize = 16;
        if (randomTaken + idSize > randomIDs.size()) {
            randomIDs = Crypto::randomBytes(
                idSize * int(std::max<qsizetype>(1, batch.recordsToSave.size() + batch.recordIDsToDelete.size())));
            randomTaken = 0;
        }
        const QByteArray id = randomIDs.mid(randomTaken, idSize);
        randomTaken += idSize;
        return id;
    };
    for (const QString &zone : zones) {
        Prepared prepared;
        for (const SyncRecord &record : batch.recordsToSave) {
            if (record.id().zone != zone)
                continue;
            const QString key = CloudState::key(PendingRecordZoneChange::save(record.id()));
            // Taken out of the map so that it does not hold the payload any longer. A key that is
            // not there gives an empty SealedSave, and the save is then sealed below.
            SealedSave made = m_sealedInBatch.take(key);
            const QByteArray rid = made.rid.isEmpty() ? seal.recordID(record.id()) : std::move(made.rid);
            QByteArray payload = std::move(made.payload);
            QByteArray digest = std::move(made.digest);
            qint64 version = made.version;
            if (payload.isEmpty() && digest.isEmpty()) {
                // A batch the delegate made itself.
                std::expected<RecordSealer::Sealed, CloudError> sealed
                    = seal.seal(record, m_assetSizes, m_versions->next(rid), rid, lineage(rid, record));
                if (sealed) {
                    payload = sealed->payload;
                    digest = sealed->digest;
                    version = sealed->version;
                }
            }
            // What no other computer would take is not sent.
            if (payload.size() > CloudDatabase::maxRecordBytes) {
                prepared.failedSaves.append({record,
                    CloudError{.code = CloudError::limitExceeded, .message = QStringLiteral("record troppo grande")}});
                continue;
            }
            if (payload.isEmpty()) {
                // makeBatch leaves the error code in the digest of a save it could not seal. If
                // the seal just above failed instead, the digest is empty, toInt gives 0 and
                // invalidArguments is used.
                const int code = digest.toInt() > 0 ? digest.toInt() : CloudError::invalidArguments;
                prepared.failedSaves.append(
                    {record, CloudError{.code = code, .message = QStringLiteral("non sigillato")}});
                continue;
            }
            std::optional<CloudError> assetFailure;
            // makeBatch listed the file fields already; they are looked up here for a save that it
            // did not seal.
            const QStringList files = made.files ? std::move(*made.files) : fileFields(record);
            for (const QString &field : files) {
                const std::optional<SyncAsset> asset = record.asset(field);
                if (!asset || !asset->hasFile())
                    continue;
                // The files go up before the row is added to the request, so a record whose upload
                // failed is left out of it.
                auto uploaded = co_await uploadAsset(*asset);
                if (auto error = stopped())
                    co_return std::unexpected(*error);
                // A lost way to the server ends the send, as a failed request does: the record
                // was not refused, it stays queued and the next send resumes its file.
                if (!uploaded && isTransportFailure(uploaded.error().code))
                    co_return std::unexpected(uploaded.error());
                if (!uploaded) {
                    assetFailure = uploaded.error();
                    break;
                }
            }
            if (assetFailure) {
                prepared.failedSaves.append({record, *assetFailure});
                continue;
            }
            const qint64 tag = record.system().tag.toLongLong();
            // The same content over the same tag keeps its operation id, so that a retry after a
            // lost answer is recognised as the save that already committed.
            const QByteArray stamp = digest + QByteArray::number(tag);
            std::optional<CloudState::Operation> operation = m_state.operation(key);
            // The same content, tag and version keep the operation; a change in one of them makes
            // a new one. It is stored before the request goes out, so that the id is still known
            // if the answer is lost.
            if (!operation || operation->digest != stamp || operation->version != version) {
                operation = CloudState::Operation{.op = newOperationID(), .digest = stamp, .version = version};
                m_state.setOperation(key, *operation);
            }
            // saves, saveRecords and saveVersions are filled together: settle finds an answer's
            // record and version by its place.
            prepared.saves.append(CloudDatabase::Save{.rid = rid, .tag = tag, .op = operation->op, .payload = payload});
            prepared.saveRecords.append(record);
            prepared.saveVersions.append(RecordVersions::Seen{.version = version, .digest = digest});
        }
        for (const SyncRecordID &id : batch.recordIDsToDelete) {
            if (id.zone != zone)
                continue;
            const QString key = CloudState::key(PendingRecordZoneChange::remove(id));
            const QByteArray rid = seal.recordID(id);
            // The proof of the deletion: the record's identity under the version after the last
            // one seen, which the other computers check before they delete anything.
            const std::optional<CloudState::Known> known = m_state.known(rid);
            // A retried deletion keeps its operation and the version its proof went under.
            std::optional<CloudState::Operation> operation = m_state.operation(key);
            if (!operation || operation->version <= 0) {
                operation = CloudState::Operation{.op = Crypto::randomBytes(16),
                    .digest = "delete",
                    .version = m_versions->next(rid)};
                m_state.setOperation(key, *operation);
            }
            // For a record not known here the type is left empty; the proof still names it by its
            // id.
            std::expected<RecordSealer::Sealed, CloudError> proof
                = seal.sealTombstone(id, known ? known->type : QString(), operation->version);
            // A deletion without its proof would be refused by the computers that fetch it, so it
            // is not sent; it stays queued and is reported as failed.
            if (!proof) {
                failed.insert(id.name, proof.error().code);
                event.failedRecordDeletes.append({id, proof.error()});
                continue;
            }
            prepared.deletes.append(
                CloudDatabase::Delete{.rid = rid, .tag = 0, .op = operation->op, .proof = proof->payload});
            prepared.deleteIDs.append(id);
            prepared.deleteVersions.append(RecordVersions::Seen{.version = proof->version, .digest = proof->digest});
        }
        for (const FailedRecordSave &failure : std::as_const(prepared.failedSaves)) {
            failed.insert(failure.record.name(), failure.error.code);
            event.failedRecordSaves.append(failure);
        }
        // If nothing in this zone can be sent there is no request, and `last` keeps the answers of
        // the zone before.
        if (prepared.saves.isEmpty() && prepared.deletes.isEmpty())
            continue;
        // The previous zone's answers are settled while this request is on its way.
        auto request = m_database->modify(seal.zoneID(zone), prepared.saves, prepared.deletes);
        // Has to happen before `last` is overwritten below, or the earlier zone's confirmed
        // changes would stay in the queue.
        if (last) {
            settle(*last, seal, failed, event);
            last.reset();
        }
        auto results = co_await std::move(request);
        if (auto error = stopped())
            co_return std::unexpected(*error);
        // This zone's items have no answers and stay queued; their stored operation ids let the
        // next send find out what had committed.
        if (!results)
            co_return std::unexpected(results.error());
        last = Answered{.zone = zone, .prepared = std::move(prepared), .results = std::move(*results)};
    }
    co_return {};
}

// Reads the answers of one request by their place. Confirmed items raise the version seen, go into
// the event and leave the queue; the others stay queued and put a code into `failed`. It has no
// waits of its own, so callers can fit it in while a request is on its way.
void CloudEngine::settle(
    const Answered &answered, const RecordSealer &seal, QMap<QString, int> &failed, CloudEvent &event)
{
    const QString &zone = answered.zone;
    const Prepared &prepared = answered.prepared;
    const QList<CloudDatabase::ItemResult> &results = answered.results;
    // Taken out of the queue together once the answers are read: one walk of the queue.
    QList<PendingRecordZoneChange> done;
    done.reserve(results.size());
    // Runs when the function is left, however the loop ended, and removes what `done` holds by
    // then.
    const auto takeOut = qScopeGuard([&] { m_state.remove(done); });
    for (qsizetype i = 0; i < results.size(); ++i) {
        const CloudDatabase::ItemResult &item = results.at(i);
        const bool isSave = i < prepared.saves.size();
        // The answers list the saves first. With 3 saves and 2 deletions, index 4 is the deletion
        // at place 1, and an index of 5 would belong to nothing, so the loop ends there.
        if (!isSave && i - prepared.saves.size() >= prepared.deleteIDs.size())
            break;
        if (isSave) {
            SyncRecord record = prepared.saveRecords.at(i);
            if (item.code == 0) {
                // The new seq becomes the tag, so that the delegate's next save of this record
                // goes over the row just written.
                record.system().tag = QString::number(item.seq);
                const RecordVersions::Seen &sealedWith = prepared.saveVersions.at(i);
                // From here on this version counts as seen, so the same row fetched later is no
                // news and an older one is refused.
                m_versions->raise(prepared.saves.at(i).rid, sealedWith.version, sealedWith.digest);
                const PendingRecordZoneChange change = PendingRecordZoneChange::save(record.id());
                m_state.setKnown(prepared.saves.at(i).rid,
                    CloudState::Known{.zone = zone, .name = record.name(), .type = record.type()});
                done.append(change);
                event.savedRecords.append(record);
                continue;
            }
            CloudError error{.code = item.code,
                .message = QStringLiteral("salvataggio rifiutato (codice %1)").arg(item.code)};
            if (item.code == CloudError::quotaExceeded)
                error.bytesWanted = prepared.saves.at(i).payload.size();
            if (item.code == CloudError::serverRecordChanged) {
                const QByteArray &rid = prepared.saves.at(i).rid;
                std::expected<RecordSealer::Opened, CloudError> server = item.serverRow
                    ? openRow(seal, zone, *item.serverRow)
                    : std::expected<RecordSealer::Opened, CloudError>(
                        std::unexpected(CloudError{.code = CloudError::unreadableRecord}));
                // Read before admit, which can raise it: a refusal has to tell what had been seen
                // until now.
                const std::optional<RecordVersions::Seen> seen = m_versions->seen(rid);
                RefusedRecord refusal{.id = record.id(),
                    .type = record.type(),
                    .reason = RefusedRecord::Reason::damaged,
                    .serverTag = item.seq,
                    .version = server ? server->version : 0,
                    .seenVersion = seen ? seen->version : 0};
                // A server copy that opens and is not older goes to the delegate inside the error;
                // deliverSent adds its files first.
                if (server && admit(rid, *server)) {
                    error.serverRecord = std::move(server->record);
                } else if (server) {
                    // Older than what was seen here: not merged in, the delegate sends its own.
                    refusal.reason = RefusedRecord::Reason::rollback;
                    // Goes to `refused` and not to the failed saves, yet still counts in `failed`;
                    // the change stays queued.
                    event.refused.append(refusal);
                    failed.insert(record.name(), error.code);
                    continue;
                } else if (server.error().code == CloudError::unreadableRecord && item.serverRow
                    && (item.serverRow->oversize > 0
                        || (item.serverRow->payload && !RecordSealer::isNewerFormat(*item.serverRow->payload)))) {
                    // Damaged: the row is too large, or it does not open though its format is not
                    // a newer one. It is counted as unreadableRecord, not as the conflict the
                    // server answered with.
                    event.refused.append(refusal);
                    failed.insert(record.name(), CloudError::unreadableRecord);
                    continue;
                } else {
                    // What is left is not treated as damage, such as no row, a row without payload
                    // or one of a newer format. The code that opening gave replaces that of the
                    // conflict.
                    error = CloudError{.code = server.error().code,
                        .message = QStringLiteral("la copia del server non si apre")};
                }
            }
            failed.insert(record.name(), error.code);
            event.failedRecordSaves.append({record, error});
        } else {
            const SyncRecordID &id = prepared.deleteIDs.at(i - prepared.saves.size());
            if (item.code == 0 || item.code == CloudError::unknownItem) {
                // Gone already counts as deleted.
                const RecordVersions::Seen &sealedWith = prepared.deleteVersions.at(i - prepared.saves.size());
                m_versions->raise(prepared.deletes.at(i - prepared.saves.size()).rid,
                    sealedWith.version,
                    sealedWith.digest);
                done.append(PendingRecordZoneChange::remove(id));
                // With the id forgotten, fetchZone skips the row of this deletion when it comes
                // back as a change.
                m_state.forget(prepared.deletes.at(i - prepared.saves.size()).rid);
                event.deletedRecordIDs.append(id);
                continue;
            }
            const CloudError error{.code = item.code,
                .message = QStringLiteral("cancellazione rifiutata (codice %1)").arg(item.code)};
            // Not added to `done`, so the deletion stays queued and goes again with the next send
            // under its stored operation.
            failed.insert(id.name, error.code);
            event.failedRecordDeletes.append({id, error});
        }
    }
    // The versions the server confirmed last before the delegate takes the batch in: a save it
    // then holds is not fetched back, so its version is never raised later.
    m_versions->flush();
}
