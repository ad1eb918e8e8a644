/*
 * Runs the cloud sync engine against a PostgreSQL test server and checks what reaches the
 * delegate, the server's rows and the saved state. A test queues records through the fixture, the
 * engine asks the delegate for batches, seals and sends them, and a second engine on the same
 * account and root key fetches them back. The delegate's list of events is the main evidence,
 * backed by SQL run as the server's administrator. Other tests need no server: they cover the
 * state's queue and its serialization, the sealing of records, the journal of seen versions and
 * the wrapping of keys. Databases, delegates and journals are handed to an engine by pointer, so
 * each must outlive it.
 */
#include "Core/sync/cloud/CloudEngine.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/cloud/RecordPayload.h"
#include "Core/sync/cloud/RecordVersions.h"
#include "platform/crypto/Crypto.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/FaultProxy.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/sync/FaultyDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Bridges the coroutine interface to the plain body of a test: the event loop keeps turning inside
// the call until the task is done, so socket notifications and timers still arrive. The task's
// value, or its error in an expected, comes back as the result.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// A delegate that keeps every event and builds records from a table.
class Recorder final : public CloudEngineDelegate
{
public:
    // Holds refused events too, since handleEvent appends before it decides to fail. A page
    // refused once and delivered again therefore counts twice here.
    QList<CloudEvent> events;
    // The content to send, by record name. The engine's queue carries identifiers alone, so
    // replacing an entry here changes what the next send of a queued record writes.
    QHash<QString, SyncRecord> records;
    // How many of the coming fetched pages to refuse. Each refusal takes one off, so 1 means the
    // first page fails and its redelivery succeeds.
    int failFetchedPages = 0;
    // The same countdown for the events that report a sent batch. By the time one of them is
    // refused the server has already committed the batch.
    int failSentBatches = 0;
    QHash<QByteArray, QByteArray> filesSeen; // sha256 to the bytes of the file while its page was handled

    // Records the event, reads the files it brings, then applies the planned refusals. The order
    // matters: a test that makes a page fail still sees the page in the list, and the files are
    // read while they exist.
    QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &event, CloudEngine &) override
    {
        events.append(event);
        for (const SyncRecord &record : event.modifications) {
            for (const QString &key : record.keys()) {
                // Empty for a field that is not an asset. The file below then gets an empty path,
                // and the check of asset comes first in the condition, so nothing is opened.
                const std::optional<SyncAsset> asset = record.asset(key);
                QFile file(asset ? asset->path : QString());
                // The bytes are read at once because the engine removes the temporary file after
                // the handler returns. A test that looked at the path later would find nothing.
                if (asset && asset->hasFile() && file.open(QIODevice::ReadOnly))
                    filesSeen.insert(asset->sha256, file.readAll());
            }
        }
        // A refusal here must keep the zone's token where it was, so the same page is fetched
        // again.
        if (event.kind == CloudEvent::Kind::FetchedRecordZoneChanges && failFetchedPages > 0) {
            --failFetchedPages;
            co_return std::unexpected(CloudError{.code = CloudError::invalidArguments, .message = u"a metà"_qs});
        }
        if (event.kind == CloudEvent::Kind::SentRecordZoneChanges && failSentBatches > 0) {
            --failSentBatches;
            co_return std::unexpected(CloudError{.code = CloudError::invalidArguments, .message = u"non preso"_qs});
        }
        co_return {};
    }
    // Offers the engine what is queued within the scope of this send, in queue order. How many of
    // these fit in one batch is left to makeBatch, which asks the provider below for each record
    // it needs.
    QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &context,
        CloudEngine &engine) override
    {
        QList<PendingRecordZoneChange> pending;
        for (const PendingRecordZoneChange &change : engine.state().pendingRecordZoneChanges()) {
            if (context.options.scope.contains(change))
                pending.append(change);
        }
        // Looks the record up when the engine asks, not when it was queued. A name missing from
        // the table gives an empty optional instead of a blank record.
        auto provider = [this](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> {
            const auto it = records.constFind(id.name);
            co_return it == records.constEnd() ? std::nullopt : std::optional<SyncRecord>(*it);
        };
        // Awaited here rather than returned as a task: this keeps the coroutine's frame, and with
        // it the provider that captures this, alive until the batch is made.
        co_return co_await engine.makeBatch(pending, provider);
    }

    // The events of one kind in the order they came, as copies. Clearing the list afterwards does
    // not disturb a result already taken.
    QList<CloudEvent> of(CloudEvent::Kind kind) const
    {
        QList<CloudEvent> out;
        for (const CloudEvent &event : events) {
            if (event.kind == kind)
                out.append(event);
        }
        return out;
    }
    // The saved records of all fetched pages, joined in arrival order and without removing
    // repeats. Two deliveries of a page with two records give four entries.
    QList<SyncRecord> fetched() const
    {
        QList<SyncRecord> out;
        for (const CloudEvent &event : of(CloudEvent::Kind::FetchedRecordZoneChanges))
            out += event.modifications;
        return out;
    }
};

// Builds a record with one field each of text, integer, real and date type, so a comparison of
// fields covers the four. The date is a constant: two calls with the same arguments give equal
// fields, and a test can rebuild the expected record instead of keeping the first. No server tag
// is set, so the engine sees it as a record that was never saved.
SyncRecord note(const QString &name, const QString &text)
{
    SyncRecord record(SyncRecordType::meeting, name);
    record.setString(u"notes"_qs, text);
    record.setInt(u"flag"_qs, 1);
    record.setDouble(u"duration"_qs, 12.5);
    record.setDate(u"date"_qs, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    return record;
}

// Gives each server test an account and a root key of its own. The row counts and the SQL changes
// made by a test are limited to that account, so tests sharing one server do not see each other's
// writes.
class CloudEngineTest : public NorvaneTest
{
protected:
    // The account is asked for after the check for a server, since without one there is nothing to
    // make it on. The root key is new each time, while the engines within one test share it and
    // can open each other's records.
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SyncTestServer &server = SyncTestServer::shared();
        NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
        m_account = server.newAccount();
        m_root = Keyring::newRootKey();
    }

    // Each call makes a separate connection object for the same account, which is how one test
    // plays several computers. The device name comes back on fetched records as the one who
    // modified them.
    std::unique_ptr<PgCloudDatabase> database(const QString &device) const
    {
        return std::make_unique<PgCloudDatabase>(
            PgCloudDatabase::Settings{.options = SyncTestServer::shared().options(m_account),
                .password = m_account.password,
                .device = device});
    }
    // Makes an engine over a database and a delegate that the caller owns; both are passed by
    // address and must stay alive as long as the engine. Without a state it starts as a computer
    // that never synced, while passing a serialization stands for a restart. The limits default to
    // 200 records and 32 MiB a batch, and tests lower or raise them to force a split or a refusal.
    std::shared_ptr<CloudEngine> engine(CloudDatabase &db,
        Recorder &delegate,
        std::optional<QByteArray> state = {},
        int maxRecords = 200,
        qint64 maxBytes = 32LL << 20) const
    {
        return CloudEngine::make({.database = &db,
            .stateSerialization = std::move(state),
            .delegate = &delegate,
            .keyring = Keyring(1, m_root),
            .maxBatchRecords = maxRecords,
            .maxBatchBytes = maxBytes});
    }
    // Prepares a send: the content goes to the delegate's table and the identifiers to the
    // engine's queue. The zone's creation is queued as well, so the helper works for the first
    // send of an account and can be repeated later in the same test.
    static void queue(CloudEngine &engine, Recorder &delegate, const QList<SyncRecord> &records)
    {
        QList<PendingRecordZoneChange> changes;
        for (const SyncRecord &record : records) {
            delegate.records.insert(record.name(), record);
            changes.append(PendingRecordZoneChange::save(record.id()));
        }
        engine.state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
        engine.state().add(changes);
    }
    // Sends what is queued and checks that the records named were saved without a conflict,
    // and that the account holds `records`, each written once.
    void expectSentAgainAsTheSameWrites(CloudEngine &engine, Recorder &delegate, const char *names, int records)
    {
        // Drops the events of the earlier, failed send, so that the names gathered below come from
        // this send alone.
        delegate.events.clear();
        const auto sent = run(engine.sendChanges());
        ASSERT_TRUE(sent) << qPrintable(sent.error().message);
        QStringList saved;
        // A conflict would show as a failed save here even if other records of the batch went
        // through, so each event is checked, not just the result of the send.
        for (const CloudEvent &event : delegate.of(CloudEvent::Kind::SentRecordZoneChanges)) {
            EXPECT_TRUE(event.failedRecordSaves.isEmpty());
            for (const SyncRecord &record : event.savedRecords)
                saved.append(record.name());
        }
        // Sorted because the batches decide the order of arrival. The names argument must
        // therefore be a sorted list joined with commas.
        saved.sort();
        EXPECT_EQ(saved.join(u',').toStdString(), names);
        EXPECT_TRUE(engine.state().pendingRecordZoneChanges().isEmpty());
        // Compares two numbers at once. Each write takes the next sequence number of the zone, so
        // five records written once give "5 5"; if one of them had been written a second time the
        // count would stay 5 and the maximum would be 6.
        EXPECT_EQ(SyncTestServer::shared().adminValue(
                      u"SELECT count(*) || ' ' || max(seq) FROM norvane.records WHERE %1"_qs.arg(accountWhere())),
            u"%1 %1"_qs.arg(records))
            << "each record written once";
    }
    QString role() const { return m_account.role; }
    // A condition for the tables that have an account column. It looks the account up by role, and
    // it goes into the SQL text as it stands, so it can be joined to more conditions with AND.
    QString accountWhere() const
    {
        return u"account = (SELECT id FROM norvane.accounts WHERE role = '%1')"_qs.arg(m_account.role);
    }

    SyncTestServer::Account m_account;
    // Shared by the engines of a test under epoch 1. An engine with another key could not open
    // what these wrote.
    QByteArray m_root;
};

} // namespace

// Checks the queue's rules from a table of cases, each applied to a fresh state. A repeated save
// keeps its place, while a change of intent drops the old entry and queues the new one at the end.
TEST(CloudStateTest, PendingListRules)
{
    const SyncRecordID a{.name = u"a"_qs};
    const SyncRecordID b{.name = u"b"_qs};
    const SyncRecordID c{.name = u"c"_qs};
    const SyncRecordID d{.name = u"d"_qs};
    const SyncRecordID e{.name = u"e"_qs};
    using P = PendingRecordZoneChange;
    // The lists in adds are applied one call at a time and in order, then removes goes in as a
    // single call. This lets a case tell a repeat within one call from a repeat across calls.
    struct Case {
        const char *what;
        QList<QList<P>> adds;
        QList<P> removes;
        QList<P> expected;
    };
    // In the second case the queue is delete a, save b when the save of a arrives: the delete is
    // dropped and the save joins at the end, giving save b, save a. In the first case the same
    // save of a finds itself already queued, so a stays ahead of b.
    const QList<Case> cases{
        {"twice keeps one at its place", {{P::save(a), P::save(b)}, {P::save(a)}}, {}, {P::save(a), P::save(b)}},
        {"a save cancels a pending delete", {{P::remove(a), P::save(b)}, {P::save(a)}}, {}, {P::save(b), P::save(a)}},
        {"a delete cancels a pending save", {{P::save(a)}, {P::remove(a)}}, {}, {P::remove(a)}},
        {"removal of one kind leaves the other",
            {{P::save(a), P::remove(b)}},
            {P::save(b)},
            {P::save(a), P::remove(b)}},
        {"removals spread over the head keep the rest in order",
            {{P::save(a), P::remove(b), P::save(c), P::save(d), P::save(e)}},
            {P::save(d), P::remove(b), P::save(a)},
            {P::save(c), P::save(e)}},
        {"a removal of what is not queued changes nothing",
            {{P::save(a), P::save(c)}},
            {P::save(e), P::remove(a)},
            {P::save(a), P::save(c)}},
    };
    for (const Case &test : cases) {
        CloudState state;
        int changes = 0;
        // The callback is how an owner learns that the state must be stored. It is set before the
        // first add, so the changes made by the case are counted.
        state.setOnChange([&] { ++changes; });
        for (const QList<P> &add : test.adds)
            state.add(add);
        state.remove(test.removes);
        EXPECT_EQ(state.pendingRecordZoneChanges(), test.expected) << test.what;
        // Only that something was reported is required. The number of calls per change is left
        // open, so merging notifications would not break the test.
        EXPECT_GT(changes, 0) << test.what;
        // The serialization keeps the queue in order.
        const std::optional<CloudState> back = CloudState::fromSerialization(state.serialization());
        ASSERT_TRUE(back) << test.what;
        EXPECT_EQ(back->pendingRecordZoneChanges(), test.expected) << test.what;
    }
    // The front of the queue confirmed, then more queued: it comes after what is left.
    CloudState state;
    state.add(QList<P>{P::save(a), P::save(b), P::save(c)});
    // The removal names b before a, against their order in the queue, and c must remain. The next
    // add then gives c, d, a: the entry of a was removed, so its new save counts as a first one
    // and goes last.
    state.remove(QList<P>{P::save(b), P::save(a)});
    state.add(QList<P>{P::save(d), P::save(a)});
    EXPECT_EQ(state.pendingRecordZoneChanges(), (QList<P>{P::save(c), P::save(d), P::save(a)}));
    // Text that cannot be parsed gives an empty optional and not an empty state, so a caller can
    // tell a damaged file from a new account.
    EXPECT_FALSE(CloudState::fromSerialization("non json"));
}

// Checks that difficult names and a long queue come back exactly from the serialization, once in
// each of the two ways of keeping the known rows. The last part reads a text with repeated
// entries, as a file could hold them.
TEST(CloudStateTest, TheSerializationKeepsEveryTextAndALargeQueueItsOrder)
{
    using P = PendingRecordZoneChange;
    // With the rows kept in the file, and apart from it (then the whole text is rare).
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "rows apart" : "rows in the file");
        CloudState state;
        // The slash, quotes and backslash are characters that need care in JSON, and the account
        // must return unchanged: a different text would look like another account.
        state.setAccount(u"server/\"conto\"\\1"_qs);
        state.setZoneToken(kSyncZone, 42);
        // Names a writer must escape, some that are not ASCII, and two that differ only in a lone
        // surrogate, which has no UTF-8 of its own.
        const QStringList names{u"con \"virgolette\""_qs,
            u"barra\\inversa"_qs,
            u"a capo\n\t"_qs,
            u"perché è così"_qs,
            u"solo"_qs + QChar(0xd800),
            u"solo"_qs + QChar(0xdc00) + u"é"_qs};
        // The position in the list serves as the row's id, from "0" to "5". The two names with a
        // lone surrogate thus have ids of their own, and a writer that turned both into one
        // replacement character would fail the comparison of names below.
        const auto rid = [&](const QString &name) { return QByteArray::number(names.indexOf(name)); };
        for (const QString &name : names) {
            state.add(QList<P>{P::save({.name = name})});
            state.setKnown(rid(name), CloudState::Known{.zone = kSyncZone, .name = name, .type = u"Meeting"_qs});
        }
        // An owner that keeps the rows apart still gets every known record in the whole text.
        state.setRowsApart(apart);
        // Added after the switch, while the others were known before it. The whole text must hold
        // both sorts when rows are kept apart.
        state.setKnown("dopo", CloudState::Known{.zone = kSyncZone, .name = u"dopo"_qs, .type = u"Meeting"_qs});
        // A queue of ten thousand, a batch of it confirmed at once: the rest keeps its order.
        QList<P> many;
        for (int i = 0; i < 10'000; ++i)
            many.append(P::save({.name = u"r%1"_qs.arg(i)}));
        state.add(many);
        // Confirms r100 to r299 in one call. Of the 10,000 entries 9,800 stay, and r99 is then
        // followed directly by r300; the six odd names queued earlier remain in front.
        state.remove(many.mid(100, 200));
        QList<P> expected;
        for (const QString &name : names)
            expected.append(P::save({.name = name}));
        expected += many.mid(0, 100) + many.mid(300);
        EXPECT_EQ(state.pendingRecordZoneChanges(), expected);

        const std::optional<CloudState> back = CloudState::fromSerialization(state.serialization());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->account(), state.account());
        EXPECT_EQ(back->zoneToken(kSyncZone), 42);
        EXPECT_EQ(back->pendingRecordZoneChanges(), expected);
        for (const QString &name : names)
            EXPECT_EQ(back->known(rid(name))->name, name);
        // An assertion here, since the next line reads through the optional and an absent row has
        // to stop the test first.
        ASSERT_TRUE(back->known("dopo"));
        EXPECT_EQ(back->known("dopo")->name, u"dopo"_qs);
        // A forgotten row must be missing from the text too. If it stayed there, the next start
        // would bring it back as known.
        state.forget(rid(names.first()));
        EXPECT_FALSE(CloudState::fromSerialization(state.serialization())->known(rid(names.first())));
    }

    // A file that lists a record twice, or with both intents, keeps the latest.
    const QByteArray twice = R"({"version":1,"pending":[["save","NorvaneZone","a"],["delete","NorvaneZone","a"],)"
                             R"(["save","NorvaneZone","b"],["save","NorvaneZone","b"]]})";
    // The delete of a replaces the save listed before it, and the second save of b adds nothing,
    // so four entries are read as two. A queue with both intents for one record would have no
    // single meaning.
    EXPECT_EQ(CloudState::fromSerialization(twice)->pendingRecordZoneChanges(),
        (QList<P>{P::remove({.name = u"a"_qs}), P::save({.name = u"b"_qs})}));
}

// Checks that an operation's id, digest and version survive a restart, which is what lets a
// repeated send be recognised as the same write. It then reads two older texts and writes them
// again in the present form.
TEST(CloudStateTest, OperationsKeepTheirVersionsAndStatesOfEarlierFormsStillRead)
{
    using Op = CloudState::Operation;
    CloudState state;
    // An operation is filed under the zone, a line feed and the record's name. The older texts
    // below use the same key, so a change of this form would make their operations impossible to
    // find.
    const QString saved = kSyncZone + u"\na"_qs;
    const QString deleted = kSyncZone + u"\nb"_qs;
    // The version is a count of milliseconds far above what 32 bits hold, so a narrowing anywhere
    // on the way out or back would be seen.
    state.setOperation(saved, Op{.op = "op-a", .digest = "digest-a", .version = 1'750'000'000'123});
    state.setOperation(deleted, Op{.op = "op-b", .digest = "delete", .version = 7});
    state.setKnown("rid-1", CloudState::Known{.zone = kSyncZone, .name = u"a"_qs, .type = u"Meeting"_qs});
    // A row in another zone, there to show that forgetting a zone removes its own rows and leaves
    // the rest.
    state.setKnown("rid-2", CloudState::Known{.zone = u"Altra"_qs, .name = u"c"_qs, .type = u"Meeting"_qs});
    std::optional<CloudState> back = CloudState::fromSerialization(state.serialization());
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->operation(saved));
    EXPECT_EQ(back->operation(saved)->op, "op-a");
    EXPECT_EQ(back->operation(saved)->digest, "digest-a");
    EXPECT_EQ(back->operation(saved)->version, 1'750'000'000'123);
    EXPECT_EQ(back->operation(deleted)->version, 7);

    // A zone forgotten takes its records' names out of what is written too.
    state.forgetZone(kSyncZone);
    back = CloudState::fromSerialization(state.serialization());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->known("rid-1"));
    EXPECT_TRUE(back->known("rid-2"));

    // The forms earlier builds wrote: operations without a version, and with one as a text.
    struct Case {
        const char *what;
        QByteArray bytes;
        // The version expected after reading. A text without one gives 0, which stands for a
        // version that is not known.
        qint64 version;
    };
    // The first text has no account, tokens or queues, so reading must accept missing parts. The
    // second has its version and tokens as texts rather than numbers and must give the same types.
    for (const Case &c :
        {Case{"before versions", R"({"version":1,"operations":{"NorvaneZone\na":["6f70","6469"]}})", 0},
            Case{"with versions",
                R"({"account":"s/1","databaseToken":"3","known":{"7269":["NorvaneZone","a","Meeting"]},)"
                R"("operations":{"NorvaneZone\na":["6f70","6469","1750000000123"]},"pending":[],)"
                R"("pendingDatabase":[],"version":1,"zoneTokens":{"NorvaneZone":"9"}})",
                1'750'000'000'123}}) {
        const std::optional<CloudState> read = CloudState::fromSerialization(c.bytes);
        ASSERT_TRUE(read) << c.what;
        ASSERT_TRUE(read->operation(saved)) << c.what;
        EXPECT_EQ(read->operation(saved)->op, "op") << c.what;
        EXPECT_EQ(read->operation(saved)->digest, "di") << c.what;
        EXPECT_EQ(read->operation(saved)->version, c.version) << c.what;
        // Written again by this build, it reads back the same.
        const std::optional<CloudState> again = CloudState::fromSerialization(read->serialization());
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(again->operation(saved)->version, c.version) << c.what;
        // Compares presence instead of requiring it, because the first text lists no known rows
        // and the second lists one. In both cases the rewrite must neither lose nor invent it.
        EXPECT_EQ(again->known("ri").has_value(), read->known("ri").has_value()) << c.what;
    }
}

// Seals one record and opens it with everything right, then changes one thing at a time: a byte,
// the row's id, the key, the account and the key's epoch.
TEST(RecordSealerTest, SealsOpensAndRefusesAlteredBytes)
{
    const RecordSealer sealer(Keyring(1, Keyring::newRootKey()), u"server/1"_qs);
    const SyncRecord record = note(u"2024-01-01_1200"_qs, u"testo segreto"_qs);
    const auto sealed = sealer.seal(record);
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(sealed->payload.contains("segreto"));
    // The sizes taken off are the 5-byte header, the 12-byte nonce and the 16-byte tag of AES-GCM.
    // The cipher keeps the length of its input, so the remainder is the padded text, a multiple of
    // 256. The stored size thus tells little about the length of a note.
    EXPECT_EQ((sealed->payload.size() - 5 - 12 - 16) % 256, 0) << "padded";
    CloudDatabase::SealedRow row{.rid = sealed->rid, .seq = 7, .payload = sealed->payload};
    const auto opened = sealer.open(kSyncZone, row);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->fields(), record.fields());
    // The tag is the row's sequence number as text, here 7. It comes from the server's row and not
    // from the sealed content.
    EXPECT_EQ(opened->system().tag, u"7"_qs);

    QByteArray tampered = sealed->payload;
    // Changes one bit beyond the header. The authentication tag covers the sealed bytes, so a
    // single bit is enough to refuse the whole record.
    tampered[40] = char(tampered[40] ^ 1);
    const CloudDatabase::SealedRow bad{.rid = sealed->rid, .payload = tampered};
    EXPECT_EQ(sealer.open(kSyncZone, bad).error().code, CloudError::unreadableRecord);
    // Another record's id, another account or another key: none opens.
    EXPECT_EQ(sealer.open(kSyncZone, {.rid = "x", .payload = sealed->payload}).error().code,
        CloudError::unreadableRecord);
    EXPECT_FALSE(RecordSealer(Keyring(1, Keyring::newRootKey()), u"server/1"_qs).open(kSyncZone, row));
    EXPECT_FALSE(RecordSealer(sealer.keyring(), u"server/2"_qs).open(kSyncZone, row));
    // Here the keyring has epoch 2 while the record was sealed under 1. That is reported as a
    // missing key, apart from the code for damage, since a computer can meet it with intact data.
    EXPECT_EQ(RecordSealer(Keyring(2, Keyring::newRootKey()), u"server/1"_qs).open(kSyncZone, row).error().code,
        CloudError::noKey);
}

// A record sealed as builds before format 2 sealed it: the JSON alone, the format not bound in.
QByteArray legacyPayload(const Keyring &keyring, const QString &account, const SyncRecord &record)
{
    // Four bytes are kept free at the front for the length, which is known only after the content
    // has been written behind them.
    QByteArray plain(4, '\0');
    RecordPayload::write(record, {}, plain);
    const qint32 length = qint32(plain.size() - 4);
    // Pads to a multiple of 256, the length field included. With 300 bytes of JSON there are 304,
    // and 208 zeros bring them to 512; the outer remainder makes the padding 0, not 256, when the
    // size already fits. The length was taken before this, so a reader can cut the zeros off.
    plain.resize(plain.size() + (256 - plain.size() % 256) % 256, '\0');
    qToBigEndian(length, plain.data());
    const RecordSealer sealer(keyring, account);
    // Binds the record to its account, zone and row id, with a zero byte between the parts so that
    // their borders cannot shift. The same three must be given to open it, which is why a payload
    // moved to another row fails.
    const QByteArray aad = account.toUtf8() + '\0' + record.id().zone.toUtf8() + '\0' + sealer.recordID(record.id());
    const std::optional<Crypto::SealedBox> box = Crypto::aesGcmSeal(keyring.recordKey(1), plain, {}, aad);
    QByteArray payload(1, char(1));
    // The length is given explicitly: a C string would end at the first zero byte and the field
    // would be empty.
    payload.append(QByteArray("\0\0\0\1", 4));
    payload.append(box->combined());
    return payload;
}

// Covers the present format, where a version, or the mark of a deletion, is sealed with the
// record, and its relation to the older one. Versions inside the seal cannot be altered by the
// server that stores the row.
TEST(RecordSealerTest, VersionsAndTombstonesAreSealedInAndOlderBuildsRecordsStillOpen)
{
    const Keyring keyring(1, Keyring::newRootKey());
    const RecordSealer sealer(keyring, u"server/1"_qs);
    const SyncRecord record = note(u"2024-01-01_1200"_qs, u"testo"_qs);
    const auto sealed = sealer.seal(record, {}, 1'700'000'000'123);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(quint8(sealed->payload.at(0)), 2);
    const auto opened = sealer.openSealed(kSyncZone, sealed->rid, sealed->payload);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->version, 1'700'000'000'123);
    EXPECT_FALSE(opened->tombstone);
    // The digest found on opening must equal the one given by sealing. The journal of versions
    // compares the two to tell a record's own echo from another save with the same version number.
    EXPECT_EQ(opened->digest, sealed->digest);
    EXPECT_EQ(opened->record.fields(), record.fields());
    // Another version of the same content is another digest.
    EXPECT_NE(sealer.seal(record, {}, 2)->digest, sealed->digest);

    // A tombstone proves the deletion of its record only, and never opens as a record.
    const auto tombstone = sealer.sealTombstone(record.id(), SyncRecordType::meeting, 9);
    ASSERT_TRUE(tombstone);
    const auto proof = sealer.openSealed(kSyncZone, sealed->rid, tombstone->payload);
    ASSERT_TRUE(proof);
    EXPECT_TRUE(proof->tombstone);
    EXPECT_EQ(proof->version, 9);
    // The name travels inside the proof, so a computer can tell which record was deleted even
    // though the row's content is gone.
    EXPECT_EQ(proof->record.name(), record.name());
    EXPECT_FALSE(sealer.openSealed(kSyncZone, sealer.recordID({.name = u"altro"_qs}), tombstone->payload));
    // The plain way of opening returns a record, so it must refuse a tombstone. Otherwise a
    // deletion could be taken for a save with no fields.
    EXPECT_EQ(sealer.open(kSyncZone, {.rid = sealed->rid, .payload = tombstone->payload}).error().code,
        CloudError::unreadableRecord);

    // An older build's record opens, as version 0; its format cannot be passed off as the new
    // one, nor the new one as the old.
    const QByteArray legacy = legacyPayload(keyring, u"server/1"_qs, record);
    const auto old = sealer.openSealed(kSyncZone, sealed->rid, legacy);
    ASSERT_TRUE(old) << qPrintable(old.error().message);
    EXPECT_EQ(old->version, 0);
    EXPECT_EQ(old->record.fields(), record.fields());
    // Relabels the old payload as new, the new one as old, and the new one as a format not known
    // yet. The first byte is all that changes, and none of the three may open.
    for (const auto &[payload, format] :
        {std::pair{legacy, char(2)}, std::pair{sealed->payload, char(1)}, std::pair{sealed->payload, char(3)}}) {
        QByteArray swapped = payload;
        swapped[0] = format;
        EXPECT_EQ(sealer.openSealed(kSyncZone, sealed->rid, swapped).error().code, CloudError::unreadableRecord);
    }
    QByteArray newer = sealed->payload;
    newer[0] = char(3);
    // Looks at the format byte alone. Opening such a payload gives the same code as damage, so
    // this is how a caller can tell that a newer build wrote it.
    EXPECT_TRUE(RecordSealer::isNewerFormat(newer));
    EXPECT_FALSE(RecordSealer::isNewerFormat(sealed->payload));
    // The channel is the account key's: another key names another one.
    EXPECT_TRUE(sealer.channel(kSyncZone).startsWith(u"norvane_"_qs));
    // Eight characters of prefix and 32 that depend on the key. Computers with the same account
    // and key get the same name and can meet on it without a word from each other.
    EXPECT_EQ(sealer.channel(kSyncZone).size(), 8 + 32);
    EXPECT_NE(RecordSealer(Keyring(1, Keyring::newRootKey()), u"server/1"_qs).channel(kSyncZone),
        sealer.channel(kSyncZone));
}

// A lineage says which installation made a save and the latest version it had taken in from
// others. The test checks that it is sealed with the record, that it may be absent, and that
// records of a second zone are bound to that zone.
TEST(RecordSealerTest, ASavesLineageIsSealedInAndARecordOfAnotherZoneOpensThere)
{
    const Keyring keyring(1, Keyring::newRootKey());
    const RecordSealer sealer(keyring, u"server/1"_qs);
    const SyncRecord record = note(u"2024-01-01_1200"_qs, u"testo"_qs);
    const RecordSealer::Lineage lineage{.author = "questopc", .took = 1'700'000'000'000};
    const auto sealed = sealer.seal(record, {}, 5, {}, lineage);
    ASSERT_TRUE(sealed);
    const auto opened = sealer.openSealed(kSyncZone, sealed->rid, sealed->payload);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->lineage, lineage);
    EXPECT_EQ(opened->record.fields(), record.fields());
    // With the digests of the texts it was built on; a lineage of a build before them opens
    // without; a count past the limit is no list of digests.
    for (const QByteArray &builtOn : {QByteArray(24, 'd'), QByteArray(), QByteArray(8 * 9, 'd')}) {
        RecordSealer::Lineage named = lineage;
        named.builtOn = builtOn;
        const auto with = sealer.seal(record, {}, 5, {}, named);
        ASSERT_TRUE(with);
        const auto back = sealer.openSealed(kSyncZone, with->rid, with->payload);
        ASSERT_TRUE(back && back->lineage);
        EXPECT_EQ(back->lineage->builtOn, builtOn.size() <= 8 * 8 ? builtOn : QByteArray());
        EXPECT_EQ(back->lineage->took, lineage.took);
        // The list takes up room that the padding to 256 bytes already had, so the row's size does
        // not show whether or how much lineage it carries.
        EXPECT_EQ(with->payload.size(), sealed->payload.size()) << "within the padding a note has";
    }
    // A save without one, as builds before lineages sealed them, opens as it did.
    const auto plain = sealer.seal(record, {}, 5);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(sealer.openSealed(kSyncZone, plain->rid, plain->payload)->lineage);
    // Same content and same version, yet another digest: the lineage is part of what the digest
    // covers.
    EXPECT_NE(plain->digest, sealed->digest);

    // A record and a deletion's proof of another zone open in that zone, and there only.
    const QString zone = u"AltraZona"_qs;
    SyncRecord elsewhere = record;
    elsewhere.setZone(zone);
    const auto there = sealer.seal(elsewhere, {}, 3);
    ASSERT_TRUE(there);
    const auto back = sealer.openSealed(zone, there->rid, there->payload);
    ASSERT_TRUE(back) << qPrintable(back.error().message);
    EXPECT_EQ(back->record.id(), elsewhere.id());
    // The zone is bound into the seal, so the same bytes and row id fail when presented under the
    // default zone.
    EXPECT_FALSE(sealer.openSealed(kSyncZone, there->rid, there->payload));
    const auto tombstone = sealer.sealTombstone(elsewhere.id(), SyncRecordType::meeting, 4);
    ASSERT_TRUE(tombstone);
    const auto proof = sealer.openSealed(zone, there->rid, tombstone->payload);
    ASSERT_TRUE(proof) << qPrintable(proof.error().message);
    EXPECT_TRUE(proof->tombstone);
    EXPECT_EQ(proof->record.id(), elsewhere.id());
}

// Follows the journal through judging, raising, writing and reading back. The blocks close each
// instance before the next one opens the same file, as separate launches would.
TEST(RecordVersionsTest, OnlyAVersionNotOlderThanOneSeenIsTakenAndTheJournalKeepsThem)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"record-versions"_qs);
    const QByteArray a(32, 'a');
    const QByteArray b(32, 'b');
    const QByteArray d1(32, '1');
    const QByteArray d2(32, '2');
    using V = RecordVersions::Verdict;
    {
        RecordVersions versions(path);
        // Version 0 is what an older build's record opens as. It passes while nothing was seen for
        // that id, and is refused as older once a version has been raised.
        EXPECT_EQ(versions.judge(a, 0, d1), V::newer) << "nothing seen: an older build's record is taken";
        EXPECT_EQ(versions.next(a, 100), 100) << "the time, when later than anything seen";
        versions.raise(a, 500, d1);
        // The result is the time given or one more than the version seen, whichever is larger.
        // With 500 seen, a clock at 100 gives 501 and a clock at 900 gives 900, so a clock set
        // back cannot make a new save look old.
        EXPECT_EQ(versions.next(a, 100), 501);
        EXPECT_EQ(versions.next(a, 900), 900);
        struct Case {
            qint64 version;
            QByteArray digest;
            V verdict;
        };
        // Two computers can pick the same version, so 500 with another digest counts as newer and
        // is taken in, while 500 with the known digest is an echo. Below 500 the digest no longer
        // matters.
        for (const Case &c : {Case{600, d2, V::newer},
                 Case{500, d1, V::same},
                 Case{500, d2, V::newer},
                 Case{499, d1, V::older},
                 Case{0, d1, V::older}})
            EXPECT_EQ(versions.judge(a, c.version, c.digest), c.verdict) << c.version;
        versions.raise(a, 400, d2);
        EXPECT_EQ(versions.seen(a)->version, 500) << "an older one changes nothing";
        versions.flush();
        // A second flush after the first, so the file grows by an entry for b instead of being
        // written in one go.
        versions.raise(b, 7, d2);
        versions.flush();
    }
    // Read back whole; a torn last entry (the process ended mid-write) is dropped.
    QFile journal(path);
    ASSERT_TRUE(journal.open(QIODevice::Append));
    // Twenty bytes are less than one entry. They stand for a write that was cut, and reading must
    // keep the entries before them.
    journal.write(QByteArray(20, 'x'));
    journal.close();
    {
        RecordVersions versions(path);
        EXPECT_EQ(versions.seen(a)->version, 500);
        EXPECT_EQ(versions.seen(a)->digest, d1);
        EXPECT_EQ(versions.seen(b)->version, 7);
        EXPECT_EQ(versions.seen(b)->digest, d2);
        EXPECT_EQ(versions.size(), 2);
        // A journal that does not end on an entry is written again whole before it grows.
        versions.raise(b, 8, d1);
        versions.flush();
    }
    // The heading of 6 bytes, the author of 8 and two entries of 88, 190 in all. An entry of 88
    // has room for an id and a digest of 32 bytes each, and a version, an author and a taken
    // version of 8 each. The old entry for b and the torn bytes are gone, which shows that the
    // file was rewritten and not appended to.
    EXPECT_EQ(QFileInfo(path).size(), 6 + 8 + 2 * 88);
    RecordVersions back(path);
    EXPECT_EQ(back.seen(b)->version, 8);
    EXPECT_EQ(back.seen(b)->digest, d1);
    back.forgetAll();
    // Forgetting removes the file as well, so the next launch starts with nothing seen.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(RecordVersions(path).seen(a));
}

// Checks how the journal finds a save whose author had not yet taken in the version seen here,
// which means it was built without it. A save by the same author as the seen version, or by an
// unnamed one, is not reported.
TEST(RecordVersionsTest, ASaveOfAnotherAuthorBuiltBeforeTheVersionTakenHereIsToldAndOlderJournalsStillRead)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"record-versions"_qs);
    const QByteArray a(32, 'a');
    const QByteArray b(32, 'b');
    const QByteArray d(32, '1');
    const QByteArray other = "altro-pc";
    const QByteArray third = "terzo-pc";
    {
        RecordVersions versions(path);
        const QByteArray self = versions.author();
        // The author is a fixed 8 bytes, the width it has in the journal's heading and in the
        // names used here.
        ASSERT_EQ(self.size(), 8);
        // Takes in a version made by another installation. Besides the version and digest it moves
        // what this computer has taken, to 500 here, while raise below leaves that number alone.
        versions.take(a, 500, d, other);
        EXPECT_EQ(versions.took(a), 500);
        struct Case {
            QByteArray author;
            // The newest version the save's author had taken when making it. Compared with the 500
            // seen here, 499 is older and 500 is not.
            qint64 took;
            bool older;
        };
        for (const Case &c : {Case{other, 0, false}, // the same author's later save holds its own
                 Case{third, 500, false},
                 Case{third, 600, false},
                 Case{third, 499, true}, // built on what it took before the version seen here
                 Case{third, 0, true},
                 Case{{}, 0, false}}) // a save of an older build is not judged
            EXPECT_EQ(versions.builtOnOlder(a, c.author, c.took), c.older) << c.author.constData() << c.took;
        EXPECT_FALSE(versions.builtOnOlder(b, third, 0)) << "nothing seen";
        // This computer's own save keeps what it took, and is seen as its own.
        versions.raise(a, 700, d);
        EXPECT_EQ(versions.took(a), 500);
        EXPECT_EQ(versions.seen(a)->author, self);
        // The version seen is now this computer's own 700. Another author who took up to 600 did
        // not have it and is told; one who took 700 did.
        EXPECT_TRUE(versions.builtOnOlder(a, other, 600));
        EXPECT_FALSE(versions.builtOnOlder(a, other, 700));
        versions.flush();
    }
    {
        RecordVersions versions(path);
        EXPECT_EQ(versions.seen(a)->author.size(), 8);
        EXPECT_EQ(versions.took(a), 500);
        // The same answer as before the restart: the seen version, its author and what was taken
        // were all read from the file.
        EXPECT_TRUE(versions.builtOnOlder(a, other, 600)) << "kept across launches";
        const QByteArray self = versions.author();
        versions.forgetAll();
        // The author changes along with the emptied journal. Under the old name, saves made from
        // nothing would pass as the work of an installation that had seen the earlier versions.
        EXPECT_NE(versions.author(), self) << "what it builds after forgetting builds on nothing seen";
    }

    // The journal of older builds: the version and digest of each record, no author.
    QByteArray old = "NVRV1\n";
    old += a;
    char version[8];
    // Versions are stored with the most significant byte first, whatever the machine's own order
    // is.
    qToBigEndian(qint64(42), version);
    old.append(version, 8);
    old += d;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(old);
    file.close();
    {
        RecordVersions versions(path);
        EXPECT_EQ(versions.seen(a)->version, 42);
        // The old entry has no author to compare with, so even a save that took nothing is let
        // through instead of being called a conflict.
        EXPECT_FALSE(versions.builtOnOlder(a, other, 0)) << "seen without an author: not judged";
        versions.raise(b, 9, d);
        versions.flush();
    }
    RecordVersions back(path);
    EXPECT_EQ(back.seen(a)->version, 42);
    EXPECT_EQ(back.seen(b)->version, 9);
    // The new form has 8 bytes of author after the heading and wider entries. Appending one to the
    // old file would mix two widths, so the first write converts the old entry as well.
    EXPECT_EQ(QFileInfo(path).size(), 6 + 8 + 2 * 88) << "written again whole in the new form";
}

// Checks that a wrapped root key opens with its own passphrase and epoch alone. The published
// vectors at the end fix the results of the key derivations, because a round trip would still pass
// if both directions changed together.
TEST(KeyringTest, WrapsUnderThePassphrase)
{
    const QByteArray root = Keyring::newRootKey();
    const auto wrapped = Keyring::wrap(3, root, "frase segreta", 10);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(Keyring::unwrap(*wrapped, "frase segreta"), root);
    EXPECT_FALSE(Keyring::unwrap(*wrapped, "un'altra"));
    CloudDatabase::WrappedKey moved = *wrapped;
    moved.epoch = 4;
    EXPECT_FALSE(Keyring::unwrap(moved, "frase segreta")) << "the epoch is bound in";
    // RFC 7914's second vector, and RFC 5869's first.
    EXPECT_EQ(Crypto::scrypt("password", "NaCl", 1024, 8, 16, 64).toHex().left(32),
        QByteArray("fdbabe1c9d3472007856e7190d01e9fe"));
    EXPECT_EQ(Crypto::hkdfSha256(QByteArray(22, '\x0b'),
                  QByteArray::fromHex("000102030405060708090a0b0c"),
                  QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9"),
                  42)
                  .toHex()
                  .left(32),
        QByteArray("3cb25f25faacd57a90434f64d0362f2a"));
}

// The whole path between two computers: a note and a record with a file go up from one, come down
// at the other, and a restart of the second reads nothing twice.
TEST_F(CloudEngineTest, SentRecordsComeBackWholeToAnotherComputer)
{
    auto dbA = database(u"a"_qs);
    auto dbB = database(u"b"_qs);
    Recorder a;
    Recorder b;
    auto engineA = engine(*dbA, a);
    const QString file = tempPath(u"allegato.bin"_qs);
    // The size is 17 bytes over 5 MiB, so it does not end on a round boundary and the last piece
    // of the upload is a partial one.
    writeFile(file, QByteArray(5 * 1024 * 1024 + 17, 'z'));
    SyncRecord withFile = note(u"m2"_qs, u"con file"_qs);
    withFile.setAsset(u"file"_qs, SyncAsset{.path = file});
    queue(*engineA, a, {note(u"m1"_qs, u"prima"_qs), withFile});
    const auto sent = run(engineA->sendChanges());
    ASSERT_TRUE(sent) << qPrintable(sent.error().message);
    EXPECT_TRUE(engineA->state().pendingRecordZoneChanges().isEmpty());
    ASSERT_EQ(a.of(CloudEvent::Kind::SentRecordZoneChanges).size(), 1);
    EXPECT_EQ(a.of(CloudEvent::Kind::SentRecordZoneChanges).first().savedRecords.size(), 2);
    EXPECT_FALSE(a.of(CloudEvent::Kind::StateUpdate).isEmpty());
    // The state with the queue emptied reached the owner before the send's last event.
    EXPECT_EQ(a.events.last().kind, CloudEvent::Kind::DidSendChanges);
    // The last stored state must equal the engine's present one. An owner that saves each update
    // can then stop right after the send and lose nothing.
    EXPECT_EQ(a.of(CloudEvent::Kind::StateUpdate).last().stateSerialization, engineA->state().serialization());

    auto engineB = engine(*dbB, b);
    ASSERT_TRUE(run(engineB->fetchChanges()));
    ASSERT_EQ(b.of(CloudEvent::Kind::AccountChange).size(), 1);
    // A computer's first contact counts as a sign-in. It is reported once, because the account
    // then belongs to the saved state, as the restart below shows.
    EXPECT_EQ(b.of(CloudEvent::Kind::AccountChange).first().accountChange, CloudEvent::AccountChangeType::signIn);
    const QList<SyncRecord> fetched = b.fetched();
    ASSERT_EQ(fetched.size(), 2);
    EXPECT_EQ(fetched.at(0).fields(), note(u"m1"_qs, u"prima"_qs).fields());
    EXPECT_EQ(fetched.at(0).system().modifiedBy, u"a"_qs);
    const std::optional<SyncAsset> asset = fetched.at(1).asset(u"file"_qs);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->sha256, Crypto::sha256(readFile(file)));
    // The bytes were gathered in the handler, so this compares what the owner could read at that
    // moment. Work that needs the file must copy or move it before the handler returns.
    EXPECT_EQ(b.filesSeen.value(asset->sha256), readFile(file)) << "the verified file is there for its handler";
    EXPECT_FALSE(QFile::exists(asset->path)) << "the temporary file lives only while its page is handled";

    // From its saved state the second engine reads nothing again.
    const QByteArray state = b.of(CloudEvent::Kind::StateUpdate).last().stateSerialization;
    Recorder again;
    // Takes the last state the delegate was given, not the live engine's, which proves that what
    // an owner stores is enough to go on from.
    auto restarted = engine(*dbB, again, state);
    ASSERT_TRUE(run(restarted->fetchChanges()));
    EXPECT_TRUE(again.fetched().isEmpty());
    EXPECT_TRUE(again.of(CloudEvent::Kind::AccountChange).isEmpty()) << "a sign-in is not seen again";
}

// Checks the two limits of a batch apart from each other, by counting the saves reported in each
// sent event.
TEST_F(CloudEngineTest, BatchesKeepToTheirLimits)
{
    auto db = database(u"a"_qs);
    Recorder a;
    auto engineA = engine(*db, a, {}, 200, 32LL << 20);
    QList<SyncRecord> records;
    // 205 records against a limit of 200 give a full batch and one of five. Their texts are short,
    // so the limit in bytes plays no part.
    for (int i = 0; i < 205; ++i)
        records.append(note(u"n%1"_qs.arg(i), u"testo %1"_qs.arg(i)));
    queue(*engineA, a, records);
    ASSERT_TRUE(run(engineA->sendChanges()));
    QList<qsizetype> sizes;
    for (const CloudEvent &event : a.of(CloudEvent::Kind::SentRecordZoneChanges))
        sizes.append(event.savedRecords.size());
    EXPECT_EQ(sizes, (QList<qsizetype>{200, 5}));

    // By size: three records of 100 KB under a limit of 250 KB go as two and one.
    Recorder c;
    // The limit is 256,000 bytes and each text has 102,400. Two make 204,800 and still fit with
    // their overhead; a third would make 307,200, so it goes in a batch of its own.
    auto bySize = engine(*db, c, {}, 200, 250 * 1024);
    QList<SyncRecord> big;
    for (int i = 0; i < 3; ++i)
        big.append(note(u"big%1"_qs.arg(i), QString(100 * 1024, QLatin1Char('x'))));
    queue(*bySize, c, big);
    ASSERT_TRUE(run(bySize->sendChanges()));
    sizes.clear();
    for (const CloudEvent &event : c.of(CloudEvent::Kind::SentRecordZoneChanges))
        sizes.append(event.savedRecords.size());
    EXPECT_EQ(sizes, (QList<qsizetype>{2, 1}));
}

// Cuts an upload after its first chunk and checks that the next send completes it without
// repeating that chunk. It then alters a stored chunk and checks what a fetch makes of it.
TEST_F(CloudEngineTest, AnUploadResumesAndAlteredFilesAreRefused)
{
    auto real = database(u"a"_qs);
    FaultyDatabase faulty(*real);
    Recorder a;
    auto engineA = engine(faulty, a);
    const QString file = tempPath(u"audio.m4a"_qs);
    // By the counts below, a file of 9 MiB goes up as three chunks: one before the cut and two
    // after it.
    writeFile(file, QByteArray(9 * 1024 * 1024, 'q'));
    SyncRecord record(SyncRecordType::audio, u"audio-1"_qs);
    record.setAsset(u"file"_qs, SyncAsset{.path = file});
    queue(*engineA, a, {record});

    faulty.putsBeforeFailure = 1;
    const auto cut = run(engineA->sendChanges());
    ASSERT_FALSE(cut);
    // A lost connection fails the send, not the record: nothing tells its owner it was refused.
    EXPECT_EQ(cut.error().code, CloudError::connectionLost);
    EXPECT_TRUE(cut.error().partialErrorsByItemID.isEmpty());
    EXPECT_TRUE(a.of(CloudEvent::Kind::SentRecordZoneChanges).isEmpty());
    EXPECT_EQ(engineA->state().pendingRecordZoneChanges().size(), 1) << "the item stays pending";
    EXPECT_EQ(faulty.puts, 1);
    // A negative number switches the fault off, so the second send runs as it would on a working
    // connection.
    faulty.putsBeforeFailure = -1;
    ASSERT_TRUE(run(engineA->sendChanges()));
    EXPECT_EQ(faulty.puts, 3) << "only the two missing chunks went";

    // A computer that fetches gets the verified file; once a byte is changed on the server,
    // the record still arrives, without its file.
    auto dbB = database(u"b"_qs);
    Recorder b;
    QByteArray seen;
    auto engineB = engine(*dbB, b);
    ASSERT_TRUE(run(engineB->fetchChanges()));
    ASSERT_EQ(b.fetched().size(), 1);
    // Flips one bit of a stored chunk; # is exclusive or in PostgreSQL. The administrator's call
    // answers with an empty text when the statement succeeded and with the error otherwise.
    ASSERT_EQ(
        SyncTestServer::shared().admin(
            u"UPDATE norvane.asset_chunks SET data = set_byte(data, 100, get_byte(data, 100) # 1) WHERE %1 AND idx = 1"_qs
                .arg(accountWhere())),
        QString());
    Recorder c;
    auto engineC = engine(*dbB, c);
    // This engine has no saved state, so it reads the zone from the start and meets the altered
    // chunk although an earlier engine on this connection already fetched the record.
    ASSERT_TRUE(run(engineC->fetchChanges()));
    ASSERT_EQ(c.fetched().size(), 1);
    // The fetch succeeds and the asset is still named in the record, but without a file. The
    // checksum decides this, so altered bytes do not reach the handler.
    EXPECT_FALSE(c.fetched().first().asset(u"file"_qs)->hasFile());
}

// One record goes through a conflict, a merge and a deletion between two computers, then another
// is altered on the server.
TEST_F(CloudEngineTest, ConflictsTombstonesAndTamperedRecords)
{
    auto dbA = database(u"a"_qs);
    auto dbB = database(u"b"_qs);
    Recorder a;
    Recorder b;
    auto engineA = engine(*dbA, a);
    auto engineB = engine(*dbB, b);
    queue(*engineA, a, {note(u"n"_qs, u"di A"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));

    // B made the same record without a tag: 14, with A's version intact.
    queue(*engineB, b, {note(u"n"_qs, u"di B"_qs)});
    const auto clash = run(engineB->sendChanges());
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().code, CloudError::serverRecordChanged);
    const auto failed = b.of(CloudEvent::Kind::SentRecordZoneChanges).last().failedRecordSaves;
    ASSERT_EQ(failed.size(), 1);
    // The error carries the server's version already opened, so the owner can merge without
    // another fetch.
    ASSERT_TRUE(failed.first().error.serverRecord);
    EXPECT_EQ(failed.first().error.serverRecord->string(u"notes"_qs), u"di A"_qs);
    EXPECT_EQ(engineB->state().pendingRecordZoneChanges().size(), 1);

    // With the server's tag it goes through.
    SyncRecord merged = note(u"n"_qs, u"di A e di B"_qs);
    // The tag names the version this save replaces. Without it the save would again claim to be
    // the first one and be refused.
    merged.system().tag = failed.first().error.serverRecord->system().tag;
    // Replacing the table's entry is enough: the failed save stayed in the queue, and the next
    // send asks for its content anew.
    b.records.insert(u"n"_qs, merged);
    ASSERT_TRUE(run(engineB->sendChanges()));

    // A deletes it: A's fetch first learns B's version, then its deletion reaches B.
    ASSERT_TRUE(run(engineA->fetchChanges()));
    EXPECT_EQ(a.fetched().last().string(u"notes"_qs), u"di A e di B"_qs);
    engineA->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::remove({.name = u"n"_qs})});
    ASSERT_TRUE(run(engineA->sendChanges()));
    b.events.clear();
    ASSERT_TRUE(run(engineB->fetchChanges()));
    const auto deletions = b.of(CloudEvent::Kind::FetchedRecordZoneChanges);
    ASSERT_EQ(deletions.size(), 1);
    EXPECT_EQ(deletions.first().deletions, (QList<SyncRecordID>{{.name = u"n"_qs}}));
    // The type comes with the deletion because the row no longer has content from which an owner
    // could learn it.
    EXPECT_EQ(deletions.first().deletionTypes, QList<QString>{SyncRecordType::meeting});

    // A sealed byte changed on the server: nothing is delivered, the record is counted.
    queue(*engineA, a, {note(u"t"_qs, u"integro"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));
    // Changes one bit in the content of the rows that still have some. The deleted record's row
    // has none and is left out.
    ASSERT_EQ(
        SyncTestServer::shared().admin(
            u"UPDATE norvane.records SET payload = set_byte(payload, 30, get_byte(payload, 30) # 1) WHERE %1 AND payload IS NOT NULL"_qs
                .arg(accountWhere())),
        QString());
    b.events.clear();
    ASSERT_TRUE(run(engineB->fetchChanges()));
    const auto tampered = b.of(CloudEvent::Kind::FetchedRecordZoneChanges);
    ASSERT_EQ(tampered.size(), 1);
    EXPECT_TRUE(tampered.first().modifications.isEmpty());
    // The fetch itself succeeds and the damage is told as a count. One bad row therefore does not
    // stop the zone from moving on.
    EXPECT_EQ(tampered.first().unreadable, 1);
}

// Adds to a fetched page a genuine but outdated deletion of a record that exists again, once
// before its save and once after. The sealed versions must decide, not the order of the rows.
TEST_F(CloudEngineTest, APageWithAnOlderDeletionAndANewerSaveOfOneRecordDeliversTheNewestOnly)
{
    auto dbA = database(u"a"_qs);
    auto dbB = database(u"b"_qs);
    FaultyDatabase hostile(*dbB);
    Recorder a;
    Recorder b;
    auto engineA = engine(*dbA, a);
    auto engineB = engine(hostile, b);
    queue(*engineA, a, {note(u"n"_qs, u"prima"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));
    ASSERT_TRUE(run(engineB->fetchChanges()));
    // A deletes it and makes it again: the tombstone, with its proof, is gone from the server's
    // rows once the record is back, but a server can still list it.
    engineA->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::remove({.name = u"n"_qs})});
    ASSERT_TRUE(run(engineA->sendChanges()));
    // Read while the record is still deleted, since saving it again replaces the row and its
    // proof. The three parts hold no spaces, so splitting on them is exact.
    const QStringList tombstone
        = SyncTestServer::shared()
              .adminValue(u"SELECT encode(rid, 'hex') || ' ' || seq || ' ' || encode(proof, 'hex') "
                          u"FROM norvane.records WHERE %1 AND payload IS NULL"_qs.arg(accountWhere()))
              .split(u' ');
    ASSERT_EQ(tombstone.size(), 3);
    queue(*engineA, a, {note(u"n"_qs, u"di nuovo"_qs)});
    // The fetch comes before the send so that the engine knows the state of the deleted row when
    // it writes the record again.
    ASSERT_TRUE(run(engineA->fetchChanges()));
    ASSERT_TRUE(run(engineA->sendChanges()));
    const CloudDatabase::SealedRow deletion{.rid = QByteArray::fromHex(tombstone.at(0).toLatin1()),
        .seq = tombstone.at(1).toLongLong(),
        .created = QDateTime::currentDateTimeUtc(),
        .modified = QDateTime::currentDateTimeUtc(),
        .modifiedBy = u"a"_qs,
        .payload = std::nullopt,
        .proof = QByteArray::fromHex(tombstone.at(2).toLatin1())};
    for (const bool deletionFirst : {true, false}) {
        SCOPED_TRACE(deletionFirst ? "the deletion listed first" : "the deletion listed last");
        // Starts from the state of the second engine, which has not fetched since the first save.
        // Its token is still behind the deletion, so both rounds read the same page.
        auto fresh = engine(hostile, b, engineB->state().serialization());
        hostile.alterPage = [&](CloudDatabase::ZonePage &page) {
            // An empty page is left as it is; the deletion is added where the new save is listed,
            // which is the case under test.
            if (!page.rows.isEmpty())
                page.rows.insert(deletionFirst ? 0 : page.rows.size(), deletion);
        };
        b.events.clear();
        ASSERT_TRUE(run(fresh->fetchChanges()));
        // Taken away before the round ends, as the function refers to variables of this round.
        hostile.alterPage = {};
        const auto pages = b.of(CloudEvent::Kind::FetchedRecordZoneChanges);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages.first().deletions.isEmpty());
        ASSERT_EQ(pages.first().modifications.size(), 1);
        EXPECT_EQ(pages.first().modifications.first().string(u"notes"_qs), u"di nuovo"_qs);
        // The outdated deletion was overtaken within its own page. That is no sign of a server
        // going back, so it is not counted among the refused.
        EXPECT_TRUE(pages.first().refused.isEmpty());
        fresh->invalidate();
    }
}

// A token moves on after the handler has accepted the page. If it moved earlier, a failure in the
// owner would lose the page for good.
TEST_F(CloudEngineTest, TokensAdvanceOnlyAfterTheirHandler)
{
    auto db = database(u"a"_qs);
    Recorder a;
    auto engineA = engine(*db, a);
    queue(*engineA, a, {note(u"x"_qs, u"1"_qs), note(u"y"_qs, u"2"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));

    auto dbB = database(u"b"_qs);
    Recorder b;
    b.failFetchedPages = 1;
    auto engineB = engine(*dbB, b);
    const auto failed = run(engineB->fetchChanges());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, CloudError::invalidArguments);
    ASSERT_TRUE(run(engineB->fetchChanges()));
    // Two records delivered twice. The delegate keeps the refused page in its list, so the total
    // is four although two records exist.
    ASSERT_EQ(b.fetched().size(), 4) << "the page came again";

    // After compaction the token expires: the zone is read whole again, without an error.
    queue(*engineA, a, {note(u"z"_qs, u"3"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));
    // Raises the zone's floor above any sequence number used here, so the saved token points to
    // changes the server says it no longer keeps.
    ASSERT_EQ(SyncTestServer::shared().admin(u"UPDATE norvane.zones SET floor = 100 WHERE %1"_qs.arg(accountWhere())),
        QString());
    b.events.clear();
    ASSERT_TRUE(run(engineB->fetchChanges()));
    // All three records, x, y and z, come. Going on from the token would have brought z alone, so
    // the number shows that the zone was read from its start.
    EXPECT_EQ(b.fetched().size(), 3);
}

// Goes through the failures an owner must tell apart, each by its code: a passing fault, a full
// account, a deleted zone, another account, a refused password and a cancelled call.
TEST_F(CloudEngineTest, RetriesQuotaZonesAccountsAndInvalidation)
{
    auto real = database(u"a"_qs);
    FaultyDatabase faulty(*real);
    Recorder a;
    auto engineA = engine(faulty, a);
    queue(*engineA, a, {note(u"r"_qs, u"v"_qs)});
    faulty.failModify = 1;
    ASSERT_FALSE(run(engineA->sendChanges()));
    ASSERT_TRUE(run(engineA->sendChanges()));
    // The failed call counts as well: one that failed and one that succeeded. A third would mean
    // the engine had repeated a call by itself.
    EXPECT_EQ(faulty.modifies, 2);

    // The account's quota: the item fails with 25, so the send fails with 25.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  u"UPDATE norvane.accounts SET quota_bytes = used_bytes WHERE role = '%1'"_qs.arg(role())),
        QString());
    queue(*engineA, a, {note(u"grande"_qs, u"non ci sta"_qs)});
    const auto full = run(engineA->sendChanges());
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().code, CloudError::quotaExceeded);
    EXPECT_EQ(full.error().partialErrorsByItemID.value(u"grande"_qs), CloudError::quotaExceeded);

    // The zone deleted on the server: 28 for the send and the fetch.
    ASSERT_TRUE(run(
        real->deleteZone(RecordSealer(Keyring(1, m_root), engineA->account().section(u'/', 0, 1)).zoneID(kSyncZone))));
    Recorder fresh;
    auto deleted = engine(*real, fresh);
    // The zone is named in the scope, so its deletion is the answer to this very request and comes
    // back as an error.
    const auto fetched = run(deleted->fetchChanges(FetchChangesOptions{.scope = CloudScope::ofZones({kSyncZone})}));
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().code, CloudError::zoneDeletedByUser);

    // Another keyring epoch is another account.
    ASSERT_TRUE(run(real->addKey({.epoch = 1, .wrapped = "w", .params = "p"})));
    Recorder switched;
    // The state was saved before the key was added. The identity the server now gives differs from
    // the stored one, and the engine reports a switch instead of going on with the old tokens.
    auto after = engine(*real, switched, a.of(CloudEvent::Kind::StateUpdate).last().stateSerialization);
    (void)run(after->fetchChanges());
    ASSERT_EQ(switched.of(CloudEvent::Kind::AccountChange).size(), 1);
    EXPECT_EQ(switched.of(CloudEvent::Kind::AccountChange).first().accountChange,
        CloudEvent::AccountChangeType::switchAccounts);

    // A refused password is error 9, never a sign-out.
    SyncTestServer::Account wrong = m_account;
    wrong.password = u"sbagliata"_qs;
    PgCloudDatabase refused({.options = SyncTestServer::shared().options(wrong), .password = wrong.password});
    Recorder denied;
    auto deniedEngine = engine(refused, denied, a.of(CloudEvent::Kind::StateUpdate).last().stateSerialization);
    const auto notAuthenticated = run(deniedEngine->fetchChanges());
    ASSERT_FALSE(notAuthenticated);
    EXPECT_EQ(notAuthenticated.error().code, CloudError::notAuthenticated);
    EXPECT_TRUE(denied.of(CloudEvent::Kind::AccountChange).isEmpty());

    // Invalidated while it waits on the server: 20, and nothing after.
    Recorder late;
    auto dropped = engine(*real, late);
    // The task starts running when it is called and stops at its first wait, so the next line
    // reaches an engine with a request under way.
    auto task = dropped->fetchChanges();
    dropped->invalidate();
    // Counted after the invalidation and before the task is finished. Any event delivered by the
    // late answer would raise the number.
    const qsizetype before = late.events.size();
    const auto cancelled = run(std::move(task));
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().code, CloudError::cancelled);
    EXPECT_EQ(late.events.size(), before);
}

// The purge is played by the administrator: the zone's rows go and an entry in the account's feed
// tells of it. The engine must report it once and hand over no records.
TEST_F(CloudEngineTest, APurgedZoneIsToldAndThenNotFound)
{
    auto db = database(u"a"_qs);
    Recorder a;
    auto engineA = engine(*db, a);
    queue(*engineA, a, {note(u"p"_qs, u"da eliminare"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));
    ASSERT_TRUE(run(engineA->fetchChanges()));

    // The server's owner purges the zone: its rows go, the feed says so.
    const QString account = u"(SELECT id FROM norvane.accounts WHERE role = '%1')"_qs.arg(role());
    // The order of the two statements matters: the feed's entry is made by selecting from the
    // zones, which have to be there still. Its number is one above the last, or 1 if the feed is
    // empty.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  u"INSERT INTO norvane.database_changes (account, seq, zone, kind) "
                  u"SELECT z.account, (SELECT coalesce(max(seq), 0) + 1 FROM norvane.database_changes "
                  u"WHERE account = %1), z.zone, 'purge' FROM norvane.zones z WHERE z.account = %1; "
                  u"DELETE FROM norvane.zones WHERE account = %1"_qs.arg(account)),
        QString());
    a.events.clear();
    ASSERT_TRUE(run(engineA->fetchChanges()));
    const QList<CloudEvent> told = a.of(CloudEvent::Kind::FetchedDatabaseChanges);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().purgedZones, QStringList{kSyncZone});
    EXPECT_TRUE(a.fetched().isEmpty());
    const auto scoped = run(engineA->fetchChanges(FetchChangesOptions{.scope = CloudScope::ofZones({kSyncZone})}));
    ASSERT_FALSE(scoped);
    // After the purge was told the zone is simply unknown, so asking for it by name gives another
    // code than a zone its user deleted.
    EXPECT_EQ(scoped.error().code, CloudError::zoneNotFound);
}

// A proxy between engine and server drops the connection after a save has been committed but
// before the answer gets through. The engine cannot know which of the two happened, so the
// repeated save must be recognised by its operation.
TEST_F(CloudEngineTest, ARetryAfterACutThatFollowedTheCommitSucceedsWithoutAConflict)
{
    FaultProxy proxy(quint16(SyncTestServer::shared().port()));
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    options.insert(u"port"_qs, QString::number(proxy.port()));
    PgCloudDatabase db({.options = options, .password = m_account.password, .device = u"a"_qs});
    Recorder a;
    auto engineA = engine(db, a);
    queue(*engineA, a, {note(u"tagliata"_qs, QString(30'000, u'x'))});
    ASSERT_TRUE(run(engineA->fetchChanges())); // connected, the zone known
    // The save's request is about 30 KB: the server commits it, its answer never arrives.
    proxy.cutAnswerAfterRequestOf(20'000);
    const auto cut = run(engineA->sendChanges());
    ASSERT_TRUE(proxy.cut());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().code, CloudError::connectionLost);
    EXPECT_EQ(engineA->state().pendingRecordZoneChanges().size(), 1);

    // The block raises an error unless exactly one row exists, and the error would come back as
    // text. It proves that the cut hit the answer and not the request.
    ASSERT_EQ(
        SyncTestServer::shared().admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.records WHERE %1) <> 1 THEN "
                                       u"RAISE EXCEPTION 'not committed'; END IF; END $$"_qs.arg(accountWhere())),
        QString())
        << "the cut came after the commit";

    // The retry is recognised as the save that committed: success, no 14.
    a.events.clear();
    const auto retried = run(engineA->sendChanges());
    ASSERT_TRUE(retried) << qPrintable(retried.error().message);
    ASSERT_EQ(a.of(CloudEvent::Kind::SentRecordZoneChanges).size(), 1);
    EXPECT_EQ(a.of(CloudEvent::Kind::SentRecordZoneChanges).first().savedRecords.size(), 1);
    EXPECT_TRUE(engineA->state().pendingRecordZoneChanges().isEmpty());
    // One connection that was cut and one for the retry, so the engine did not need further
    // attempts.
    EXPECT_EQ(proxy.connections(), 2);
}

// Exceeds each of the server's limits by one and checks that nothing is stored in part. The
// refused changes stay queued and can be sent later under limits that fit.
TEST_F(CloudEngineTest, RequestsOverTheServersLimitsAreRefusedWhole)
{
    // The server takes at most 200 items and a device id of at most 64 bytes per modify call.
    struct Case {
        const char *what;
        int maxRecords;
        int records;
        QString device;
    };
    // The first case raises the engine's own limit to 201, for otherwise it would split the
    // records and the server would not see too many. The second has 65 letters of one byte each as
    // its device name.
    const QList<Case> cases{
        {"201 items in one call", 201, 201, u"a"_qs},
        {"a device id over 64 bytes", 200, 1, QString(65, u'd')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto db = database(c.device);
        Recorder a;
        auto engineA = engine(*db, a, {}, c.maxRecords);
        QList<SyncRecord> records;
        for (int i = 0; i < c.records; ++i)
            records.append(note(u"limite%1"_qs.arg(i), u"testo %1"_qs.arg(i)));
        queue(*engineA, a, records);
        const auto sent = run(engineA->sendChanges());
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().code, CloudError::limitExceeded);
        // The whole batch is still waiting, which lets an owner correct the limit and send again
        // without queueing anything anew.
        EXPECT_EQ(engineA->state().pendingRecordZoneChanges().size(), c.records);
        for (const CloudEvent &event : a.of(CloudEvent::Kind::SentRecordZoneChanges))
            EXPECT_TRUE(event.savedRecords.isEmpty());
        EXPECT_EQ(
            SyncTestServer::shared().admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.records WHERE %1) <> 0 THEN "
                                           u"RAISE EXCEPTION 'saved in part'; END IF; END $$"_qs.arg(accountWhere())),
            QString());
    }

    // The same records within the limits go through from the state the refused send left.
    auto db = database(u"a"_qs);
    Recorder a;
    auto first = engine(*db, a, {}, 201);
    QList<SyncRecord> records;
    for (int i = 0; i < 201; ++i)
        records.append(note(u"dopo%1"_qs.arg(i), u"testo %1"_qs.arg(i)));
    queue(*first, a, records);
    ASSERT_FALSE(run(first->sendChanges()));
    Recorder b;
    // The state holds identifiers and not content, so the new delegate needs the records as well.
    b.records = a.records;
    // This engine has the usual limit of 200, and the 201 queued records now go in two batches.
    auto second = engine(*db, b, first->state().serialization());
    const auto sent = run(second->sendChanges());
    ASSERT_TRUE(sent) << qPrintable(sent.error().message);
    EXPECT_TRUE(second->state().pendingRecordZoneChanges().isEmpty());
}

// PostgreSQL checks a password when a session begins. A change is therefore noticed only after the
// open session has ended, and it must then appear as a refused login with account and queue
// unchanged.
TEST_F(CloudEngineTest, APasswordChangedUnderALiveConnectionIsNineNotAnAccountChange)
{
    auto db = database(u"a"_qs);
    Recorder a;
    auto engineA = engine(*db, a);
    queue(*engineA, a, {note(u"prima"_qs, u"v"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));
    const QString account = engineA->account();
    ASSERT_FALSE(account.isEmpty());
    a.events.clear(); // the sign-in of the first contact

    // The server takes a new password: the open session goes on as it was.
    const QString changed = u"nuova-%1"_qs.arg(QString::fromLatin1(Crypto::randomBytes(6).toHex()));
    ASSERT_EQ(SyncTestServer::shared().admin(u"ALTER ROLE \"%1\" PASSWORD '%2'"_qs.arg(role(), changed)), QString());
    ASSERT_TRUE(run(engineA->fetchChanges()));

    // Once the session is cut, the old password no longer gets in: 9, the account and the
    // pending change as they were.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'"_qs.arg(role())),
        QString());
    queue(*engineA, a, {note(u"dopo"_qs, u"w"_qs)});
    std::expected<void, CloudError> refused = run(engineA->sendChanges());
    // The cut is seen first, as a lost connection or the server's word that it ended the session.
    for (int attempt = 0; attempt < 2 && !refused
         && (refused.error().code == CloudError::connectionLost
             || refused.error().code == CloudError::serverUnavailable);
         ++attempt)
        refused = run(engineA->sendChanges());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, CloudError::notAuthenticated) << qPrintable(refused.error().message);
    EXPECT_FALSE(refused.error().message.contains(m_account.password));
    EXPECT_TRUE(a.of(CloudEvent::Kind::AccountChange).isEmpty());
    // The account must stay as it was. If a refused login cleared it, the next successful one
    // would look like a new sign-in.
    EXPECT_EQ(engineA->account(), account);
    EXPECT_EQ(engineA->state().pendingRecordZoneChanges().size(), 1);

    // With the new password the next engine goes on from the same state, still no account change.
    PgCloudDatabase renewed({.options = SyncTestServer::shared().options(m_account), .password = changed});
    Recorder b;
    b.records = a.records;
    auto engineB = engine(renewed, b, engineA->state().serialization());
    const auto sent = run(engineB->sendChanges());
    ASSERT_TRUE(sent) << qPrintable(sent.error().message);
    EXPECT_TRUE(b.of(CloudEvent::Kind::AccountChange).isEmpty());
    EXPECT_EQ(engineB->account(), account);
    EXPECT_TRUE(engineB->state().pendingRecordZoneChanges().isEmpty());
}

// A server whose certificate cannot be verified must be treated as unreachable. The test compares
// account, token and queue before and after, in the live state and in each state handed out for
// saving.
TEST_F(CloudEngineTest, AServerSignedByAnotherCaIsRefusedAndNothingIsForgotten)
{
    auto db = database(u"a"_qs);
    Recorder a;
    auto first = engine(*db, a);
    queue(*first, a, {note(u"inviata"_qs, u"v"_qs)});
    ASSERT_TRUE(run(first->sendChanges()));
    ASSERT_TRUE(run(first->fetchChanges()));
    queue(*first, a, {note(u"in-coda"_qs, u"w"_qs)});
    const QString account = first->account();
    const qint64 token = first->state().zoneToken(kSyncZone);
    // A token above zero is needed for the comparison to mean something: a forgotten token would
    // read as 0.
    ASSERT_GT(token, 0);
    const QList<PendingRecordZoneChange> pending = first->state().pendingRecordZoneChanges();
    ASSERT_EQ(pending.size(), 1);

    // A CA made here, which signed nothing the server shows.
    const QString ca = tempPath(u"altra-ca.crt"_qs);
    QProcess openssl;
    // Makes a self-signed certificate valid for one day. Its subject looks like the test server's
    // address, but its key did not sign the server's certificate, so the check of the signature
    // has to fail.
    openssl.start(u"openssl"_qs,
        {u"req"_qs,
            u"-x509"_qs,
            u"-newkey"_qs,
            u"ec"_qs,
            u"-pkeyopt"_qs,
            u"ec_paramgen_curve:prime256v1"_qs,
            u"-nodes"_qs,
            u"-days"_qs,
            u"1"_qs,
            u"-subj"_qs,
            u"/CN=127.0.0.1"_qs,
            u"-keyout"_qs,
            tempPath(u"altra-ca.key"_qs),
            u"-out"_qs,
            ca});
    ASSERT_TRUE(openssl.waitForFinished(60'000) && openssl.exitCode() == 0)
        << openssl.readAllStandardError().constData();
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    // Replaces the file of trusted roots and leaves the other connection options alone, so the
    // trust in the server is the one thing that changes.
    options.insert(u"sslrootcert"_qs, ca);
    PgCloudDatabase untrusted({.options = options, .password = m_account.password, .device = u"a"_qs});
    Recorder b;
    b.records = a.records;
    auto second = engine(untrusted, b, first->state().serialization());
    const auto fetched = run(second->fetchChanges());
    const auto sent = run(second->sendChanges());
    for (const auto &refused : {fetched, sent}) {
        ASSERT_FALSE(refused);
        // The code is that of a failed connection. A refused password would give another one and
        // would wrongly ask the user for new credentials.
        EXPECT_EQ(refused.error().code, CloudError::cannotConnect) << qPrintable(refused.error().message);
        EXPECT_FALSE(refused.error().message.contains(m_account.password));
    }
    EXPECT_TRUE(b.of(CloudEvent::Kind::AccountChange).isEmpty());
    EXPECT_EQ(second->account(), account);
    EXPECT_EQ(second->state().zoneToken(kSyncZone), token);
    EXPECT_EQ(second->state().pendingRecordZoneChanges(), pending);
    // An owner stores whatever it is given here. An update written after the failure must
    // therefore carry the same account and queue, or the loss would appear at the next start.
    for (const CloudEvent &update : b.of(CloudEvent::Kind::StateUpdate)) {
        const std::optional<CloudState> saved = CloudState::fromSerialization(update.stateSerialization);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->account(), account);
        EXPECT_EQ(saved->pendingRecordZoneChanges(), pending);
    }

    // The right CA again: the same state goes on where it was.
    Recorder c;
    c.records = a.records;
    // Goes on from the state of the engine that was refused, so this also shows that the failed
    // attempts left it usable.
    auto third = engine(*db, c, second->state().serialization());
    const auto resent = run(third->sendChanges());
    ASSERT_TRUE(resent) << qPrintable(resent.error().message);
    EXPECT_TRUE(c.of(CloudEvent::Kind::AccountChange).isEmpty());
    EXPECT_TRUE(third->state().pendingRecordZoneChanges().isEmpty());
}

// Checks that the engine prepares a batch while the one before is on the server and yet keeps its
// calls to the delegate apart. The delegate writes down the order of both kinds of call.
TEST_F(CloudEngineTest, TheNextBatchIsMadeWhileTheServerWritesAndEventsStillComeOneAtATime)
{
    // Records that take turns of the event loop to build, as records read from files do: each
    // batch's are built only once the server holds the batch before, so an event the engine
    // delivered on its answer would reach the delegate in the middle of making a batch.
    class Builder final : public CloudEngineDelegate
    {
    public:
        QHash<QString, SyncRecord> records;
        QString accountWhere;
        QStringList order;
        int made = 0; // records in the batches made so far
        // Above zero while a batch is being made. The provider waits on the event loop in that
        // time, which is when a badly timed event could slip in.
        int making = 0;
        int eventsWhileMaking = 0;

        QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &event, CloudEngine &) override
        {
            // State updates leave early: they are neither written into the order nor counted as
            // events during the making of a batch.
            if (event.kind == CloudEvent::Kind::StateUpdate)
                co_return {};
            if (making > 0)
                ++eventsWhileMaking;
            if (event.kind == CloudEvent::Kind::SentRecordZoneChanges) {
                QStringList names;
                for (const SyncRecord &record : event.savedRecords)
                    names.append(record.name());
                order.append(u"sent "_qs + names.join(u','));
            }
            co_return {};
        }
        QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &,
            CloudEngine &engine) override
        {
            ++making;
            // The number of records in earlier batches, taken before this one adds its own. The
            // first batch has 0 and need not wait, the second waits for 2 rows.
            const int before = made;
            auto answered = [this, before] {
                return SyncTestServer::shared()
                           .adminValue(u"SELECT count(*) FROM norvane.records WHERE %1"_qs.arg(accountWhere))
                           .toInt()
                    >= before;
            };
            auto provider = [this, answered](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> {
                // Lets the event loop turn between queries, so the engine can receive the server's
                // answer meanwhile. The limit of 5,000 turns ends the wait if the rows never come,
                // and the order below then shows the fault instead of a test that hangs.
                for (int turn = 0; turn < 5'000 && !answered(); ++turn)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                co_return records.value(id.name);
            };
            // Offers the whole queue. While the first batch is unanswered its records are still
            // the engine's concern, and the result below shows that the second batch has c and d
            // instead.
            std::optional<RecordZoneChangeBatch> batch
                = co_await engine.makeBatch(engine.state().pendingRecordZoneChanges(), provider);
            --making;
            // An empty optional counts as 0. That is the call in which the delegate has nothing
            // left, and it appears in the order as "batch 0".
            const int size = batch ? int(batch->recordsToSave.size()) : 0;
            made += size;
            order.append(u"batch %1"_qs.arg(size));
            co_return batch;
        }
    };

    auto db = database(u"a"_qs);
    Builder builder;
    builder.accountWhere = accountWhere();
    // Two records a batch, so five make batches of 2, 2 and 1, followed by the call that finds
    // nothing more.
    auto sender = CloudEngine::make({.database = db.get(),
        .delegate = &builder,
        .keyring = Keyring(1, m_root),
        .maxBatchRecords = 2,
        .maxBatchBytes = 32LL << 20});
    QList<PendingRecordZoneChange> changes;
    for (const char *name : {"a", "b", "c", "d", "e"}) {
        const SyncRecord record = note(QString::fromLatin1(name), u"testo"_qs);
        builder.records.insert(record.name(), record);
        changes.append(PendingRecordZoneChange::save(record.id()));
    }
    sender->state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
    sender->state().add(changes);
    const auto sent = run(sender->sendChanges());
    ASSERT_TRUE(sent) << qPrintable(sent.error().message);

    // Each batch but the first is made while the one before is on the server; its event comes
    // after, and never while a batch is being made.
    EXPECT_EQ(builder.order.join(u" | "_qs).toStdString(),
        "batch 2 | batch 2 | sent a,b | batch 1 | sent c,d | batch 0 | sent e");
    EXPECT_EQ(builder.eventsWhileMaking, 0);
    EXPECT_TRUE(sender->state().pendingRecordZoneChanges().isEmpty());
}

// Here the failure comes from the delegate, while the next batch has already gone out. The test
// fixes which records leave the queue and which stay.
TEST_F(CloudEngineTest, ABatchAnsweredBehindAnEventItsDelegateRefusedStaysQueuedAndGoesAgainAsTheSameWrites)
{
    // Batches of two: "a,b" is answered and its event refused, while "c,d" is already on the
    // server. The refusal ends the send; "c,d" had committed, but its delegate never heard of it.
    auto db = database(u"a"_qs);
    Recorder a;
    auto sender = engine(*db, a, {}, 2);
    QList<SyncRecord> records;
    for (const char *name : {"a", "b", "c", "d", "e"})
        records.append(note(QString::fromLatin1(name), u"testo"_qs));
    queue(*sender, a, records);
    // Refuses the event for a and b. The server has stored both by then, so the refusal cannot
    // undo them.
    a.failSentBatches = 1;
    const auto refused = run(sender->sendChanges());
    ASSERT_FALSE(refused);
    // The four rows are a to d. The fifth record was not sent, as the refusal ended the send
    // first.
    ASSERT_EQ(
        SyncTestServer::shared().adminValue(u"SELECT count(*) FROM norvane.records WHERE %1"_qs.arg(accountWhere())),
        u"4"_qs)
        << "the batch behind the refused event was sent before the refusal came";
    QStringList queued;
    for (const PendingRecordZoneChange &change : sender->state().pendingRecordZoneChanges())
        queued.append(change.id.name);
    // Sorted, since what is tested is which records remain. Of these, c and d are already on the
    // server and e is not, and the next send must treat all three alike.
    queued.sort();
    // The refused batch is the delegate's to send again; the one behind it stays queued.
    EXPECT_EQ(queued.join(u',').toStdString(), "c,d,e");

    // Sent again, "c,d" are recognised as the writes that committed: no conflict, no new write.
    expectSentAgainAsTheSameWrites(*sender, a, "c,d,e", 5);
}

// Here the connection fails instead of the delegate. Two batches are committed and neither answer
// is used, so the queue has to keep both.
TEST_F(CloudEngineTest, ABatchSentBehindOneWhoseAnswerWasLostStaysQueuedAndGoesAgainAsTheSameWrites)
{
    // Batches of two. "c,d" goes to the server while "a,b" is still there; both commit, and the
    // answer for "a,b" is lost. The send ends without taking in either.
    auto real = database(u"a"_qs);
    FaultyDatabase faulty(*real);
    // The fault waits until the second batch has been asked for and then loses the first answer,
    // which gives the overlap of the two calls that the test needs.
    faulty.loseFirstAnswerOnceTheNextIsAsked = true;
    Recorder a;
    auto sender = engine(faulty, a, {}, 2);
    QList<SyncRecord> records;
    for (const char *name : {"a", "b", "c", "d", "e"})
        records.append(note(QString::fromLatin1(name), u"testo"_qs));
    queue(*sender, a, records);
    const auto cut = run(sender->sendChanges());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().code, CloudError::connectionLost);
    EXPECT_EQ(faulty.modifies, 2) << "the second batch went out before the first one's answer";
    ASSERT_EQ(
        SyncTestServer::shared().adminValue(u"SELECT count(*) FROM norvane.records WHERE %1"_qs.arg(accountWhere())),
        u"4"_qs);
    // Nothing was confirmed, so all five remain: the two of the lost answer, the two behind them
    // and the one not sent yet.
    EXPECT_EQ(sender->state().pendingRecordZoneChanges().size(), 5);
    EXPECT_TRUE(a.of(CloudEvent::Kind::SentRecordZoneChanges).isEmpty());

    // Sent again, the four are recognised as the writes that committed.
    faulty.loseFirstAnswerOnceTheNextIsAsked = false;
    expectSentAgainAsTheSameWrites(*sender, a, "a,b,c,d,e", 5);
}

// Puts payloads in the older format, which hold no version, into the server's rows. A computer
// that has seen newer versions refuses them, and one that has seen nothing accepts them.
TEST_F(CloudEngineTest, RowsOfOlderBuildsOpenUntilANewerVersionOfThemWasSeen)
{
    auto dbA = database(u"a"_qs);
    auto dbB = database(u"b"_qs);
    Recorder a;
    Recorder b;
    auto engineA = engine(*dbA, a);
    queue(*engineA, a, {note(u"n"_qs, u"nuova"_qs), note(u"vecchia"_qs, u"scritta prima"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));
    auto engineB = engine(*dbB, b);
    ASSERT_TRUE(run(engineB->fetchChanges()));
    ASSERT_EQ(b.fetched().size(), 2);

    // What an older build wrote, put in both rows: one B has seen a newer version of, one a
    // computer that never saw either reads.
    const QStringList identity = run(dbA->accountStatus())->identity.split(u'/');
    const QString account = identity.mid(0, 2).join(u'/');
    const Keyring keyring(1, m_root);
    const RecordSealer sealer(keyring, account);
    for (const QString &name : {u"n"_qs, u"vecchia"_qs}) {
        const QString hex
            = QString::fromLatin1(legacyPayload(keyring, account, note(name, u"di una build vecchia"_qs)).toHex());
        // Raises the zone's sequence number and gives it to the row in one statement. Without a
        // new number the row would lie before the saved tokens, and a fetch would not list it.
        ASSERT_EQ(SyncTestServer::shared().admin(
                      u"WITH z AS (UPDATE norvane.zones SET seq = seq + 1 WHERE %1 RETURNING seq) "
                      u"UPDATE norvane.records SET payload = decode('%2', 'hex'), seq = (SELECT seq FROM z) "
                      u"WHERE %1 AND rid = decode('%3', 'hex')"_qs.arg(accountWhere(),
                          hex,
                          QString::fromLatin1(sealer.recordID({.name = name}).toHex()))),
            QString());
    }
    b.events.clear();
    ASSERT_TRUE(run(engineB->fetchChanges()));
    EXPECT_TRUE(b.fetched().isEmpty()) << "B saw newer versions of both";
    const auto pages = b.of(CloudEvent::Kind::FetchedRecordZoneChanges);
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages.first().refused.size(), 2);
    for (const RefusedRecord &refused : pages.first().refused) {
        EXPECT_EQ(refused.reason, RefusedRecord::Reason::rollback);
        // The old format opens as version 0, below any version the engine gave its own saves. Both
        // numbers are told, so an owner can see how far the row went back.
        EXPECT_EQ(refused.version, 0);
        EXPECT_GT(refused.seenVersion, 0);
    }
    Recorder c;
    auto dbC = database(u"c"_qs);
    // Has no state and has seen no versions, so there is nothing to compare with and both rows are
    // delivered.
    auto engineC = engine(*dbC, c);
    ASSERT_TRUE(run(engineC->fetchChanges()));
    ASSERT_EQ(c.fetched().size(), 2);
    EXPECT_EQ(c.fetched().first().string(u"notes"_qs), u"di una build vecchia"_qs);

    // A deletion an older build made carries no proof: refused, never delivered.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  u"WITH z AS (UPDATE norvane.zones SET seq = seq + 1 WHERE %1 RETURNING seq) "
                  u"UPDATE norvane.records SET payload = NULL, proof = NULL, seq = (SELECT seq FROM z) "
                  u"WHERE %1 AND rid = decode('%2', 'hex')"_qs.arg(accountWhere(),
                      QString::fromLatin1(sealer.recordID({.name = u"vecchia"_qs}).toHex()))),
        QString());
    c.events.clear();
    ASSERT_TRUE(run(engineC->fetchChanges()));
    const auto deletion = c.of(CloudEvent::Kind::FetchedRecordZoneChanges);
    ASSERT_EQ(deletion.size(), 1);
    // The fetch goes on and the record is kept: without a proof, a deletion could have been made
    // by the server alone.
    EXPECT_TRUE(deletion.first().deletions.isEmpty());
    ASSERT_EQ(deletion.first().refused.size(), 1);
    EXPECT_EQ(deletion.first().refused.first().reason, RefusedRecord::Reason::unprovenDeletion);
}

// An engine that skips its own saves does not open their rows. The test makes sure that their
// versions are noted on confirmation instead, by putting an earlier payload back after a restart.
TEST_F(CloudEngineTest, AnOwnSaveLeftUnfetchedStillRaisesItsVersionSoAnOlderPayloadPutBackIsRefused)
{
    // A delegate that holds what the server confirmed of its saves, as the sync engine does: the
    // echo of its own save is not fetched back.
    class Holder final : public CloudEngineDelegate
    {
    public:
        Recorder recorder;
        // The sequence number of the last confirmed save of each record, by name. It also serves
        // as the tag for the next save.
        QHash<QString, qint64> held;

        // Notes the confirmed numbers first and then lets the recorder handle the event, so the
        // table is up to date whatever the recorder answers.
        QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &event, CloudEngine &engine) override
        {
            for (const SyncRecord &record : event.savedRecords)
                held.insert(record.name(), record.system().tag.toLongLong());
            co_return co_await recorder.handleEvent(event, engine);
        }
        QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &context,
            CloudEngine &engine) override
        {
            co_return co_await recorder.nextRecordZoneChangeBatch(context, engine);
        }
        // Answers yes for exactly the number confirmed. A row that carries any other number, even
        // for the same record, has to be fetched and opened; a name not in the table counts as 0.
        bool holdsVersion(const SyncRecordID &id, qint64 seq) override { return held.value(id.name) == seq; }
    };

    const QTemporaryDir dir;
    const QString journal = dir.filePath(u"record-versions"_qs);
    auto db = database(u"a"_qs);
    Holder holder;
    std::optional<QByteArray> state;
    const QStringList identity = run(db->accountStatus())->identity.split(u'/');
    const RecordSealer sealer(Keyring(1, m_root), identity.mid(0, 2).join(u'/'));
    const QString rid = QString::fromLatin1(sealer.recordID({.name = u"n"_qs}).toHex());
    const QString row = accountWhere() + u" AND rid = decode('%1', 'hex')"_qs.arg(rid);
    QString older;
    {
        RecordVersions versions(journal);
        auto engineA = CloudEngine::make(
            {.database = db.get(), .delegate = &holder, .keyring = Keyring(1, m_root), .versions = &versions});
        for (const QString &text : {u"prima"_qs, u"seconda"_qs}) {
            SyncRecord record = note(u"n"_qs, text);
            // The second save names the first as the version it replaces. Without this tag it
            // would meet the first one as a conflict.
            if (holder.held.contains(record.name()))
                record.system().tag = QString::number(holder.held.value(record.name()));
            queue(*engineA, holder.recorder, {record});
            ASSERT_TRUE(run(engineA->sendChanges()));
            // Kept from the first round only, so it is the sealed "prima" after "seconda" has
            // replaced it on the server.
            if (older.isEmpty())
                older = SyncTestServer::shared().adminValue(
                    u"SELECT encode(payload, 'hex') FROM norvane.records WHERE %1"_qs.arg(row));
        }
        ASSERT_FALSE(older.isEmpty());
        // Goes through the updates in order and ends with the last one, which is the state an
        // owner would have on disk.
        for (const CloudEvent &event : holder.recorder.of(CloudEvent::Kind::StateUpdate))
            state = event.stateSerialization;
        ASSERT_TRUE(state);
    }
    // The journal holds the version of the confirmed save, with no fetch since.
    EXPECT_EQ(RecordVersions(journal).size(), 1);

    // After a restart its own saves are not delivered back: their rows are not even opened.
    RecordVersions versions(journal);
    holder.recorder.events.clear();
    auto again = CloudEngine::make({.database = db.get(),
        .stateSerialization = state,
        .delegate = &holder,
        .keyring = Keyring(1, m_root),
        .versions = &versions});
    ASSERT_TRUE(run(again->fetchChanges()));
    // No page is reported at all: the row's number is the one held, so there was nothing in it to
    // deliver.
    EXPECT_TRUE(holder.recorder.of(CloudEvent::Kind::FetchedRecordZoneChanges).isEmpty());

    // The genuine first payload put back under a new change is refused all the same.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  u"WITH z AS (UPDATE norvane.zones SET seq = seq + 1 WHERE %1 RETURNING seq) "
                  u"UPDATE norvane.records SET payload = decode('%2', 'hex'), seq = (SELECT seq FROM z) WHERE %3"_qs
                      .arg(accountWhere(), older, row)),
        QString());
    ASSERT_TRUE(run(again->fetchChanges()));
    EXPECT_TRUE(holder.recorder.fetched().isEmpty());
    const auto pages = holder.recorder.of(CloudEvent::Kind::FetchedRecordZoneChanges);
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages.first().refused.size(), 1);
    EXPECT_EQ(pages.first().refused.first().reason, RefusedRecord::Reason::rollback);
    // The refusal rests on the sealed versions. The row's sequence number did go up, so judging by
    // it would have let the older text through.
    EXPECT_LT(pages.first().refused.first().version, pages.first().refused.first().seenVersion);
}

// Two ways in which a server can lose a zone without an entry in its feed: it ends before the
// token, or it is gone. Both must be told to the owner, since a silent new start would hide that
// records are missing.
TEST_F(CloudEngineTest, AZoneGoneBackOrGoneWithoutAWordIsToldLostAndReadFromItsStart)
{
    auto dbA = database(u"a"_qs);
    auto dbB = database(u"b"_qs);
    Recorder a;
    Recorder b;
    auto engineA = engine(*dbA, a);
    queue(*engineA, a, {note(u"uno"_qs, u"1"_qs), note(u"due"_qs, u"2"_qs), note(u"tre"_qs, u"3"_qs)});
    ASSERT_TRUE(run(engineA->sendChanges()));
    auto engineB = engine(*dbB, b);
    ASSERT_TRUE(run(engineB->fetchChanges()));
    ASSERT_EQ(b.fetched().size(), 3);

    // A database restored from before the last two saves: the zone ends before B's token.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  u"DELETE FROM norvane.records WHERE %1 AND seq > (SELECT min(seq) FROM norvane.records WHERE %1); "
                  u"UPDATE norvane.zones SET seq = (SELECT min(seq) FROM norvane.records WHERE %1) WHERE %1"_qs.arg(
                      accountWhere())),
        QString());
    b.events.clear();
    ASSERT_TRUE(run(engineB->fetchChanges()));
    const QList<CloudEvent> told = b.of(CloudEvent::Kind::FetchedDatabaseChanges);
    ASSERT_EQ(told.size(), 1);
    // Told as lost, apart from a purge or a deletion, which the feed would have announced. The
    // owner can then decide to send its own copies again.
    EXPECT_EQ(told.first().lostZones, QStringList{kSyncZone});
    EXPECT_EQ(b.fetched().size(), 1) << "read again from its start";

    // The zone gone whole, with no word in the feed: told once, then it is as if never had.
    ASSERT_EQ(SyncTestServer::shared().admin(u"DELETE FROM norvane.zones WHERE %1"_qs.arg(accountWhere())), QString());
    b.events.clear();
    ASSERT_TRUE(run(engineB->fetchChanges()));
    ASSERT_EQ(b.of(CloudEvent::Kind::FetchedDatabaseChanges).size(), 1);
    EXPECT_EQ(b.of(CloudEvent::Kind::FetchedDatabaseChanges).first().lostZones, QStringList{kSyncZone});
    b.events.clear();
    ASSERT_TRUE(run(engineB->fetchChanges()));
    // The loss was reported by the fetch before and the zone's traces were dropped with it, so a
    // further fetch has nothing to say.
    EXPECT_TRUE(b.of(CloudEvent::Kind::FetchedDatabaseChanges).isEmpty());
}
