/*
 * Runs the PostgreSQL cloud client against a test server and checks both what each call answers
 * and what the server then holds. Fixture tests start from a new account, and reach states a
 * client cannot make, such as a tight quota or an oversized row, through the server's admin
 * connection. Coroutines are awaited with run(), so a test reads in sequence; where requests must
 * overlap, the tasks are created first and awaited later. Accepted writes to a zone take
 * consecutive sequence numbers, which later serve as tags, so adding or moving a write shifts the
 * numbers expected after it.
 */
#include "platform/syncpg/PgCloudDatabase.h"
#include "platform/crypto/Crypto.h"
#include "platform/syncpg/PgListener.h"
#include "platform/syncpg/PgSchema.h"
#include "platform/syncpg/PgSyncSetup.h"
#include "tests/support/FaultProxy.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <QCoro/QCoroTask>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two raw bytes rather than text, with the length given. The tests can share this one id because a
// zone belongs to an account and each fixture test has its own.
const QByteArray kZone("\x01\x02", 2);

// Tests share the server but not the account, so sequence numbers start at 1 and a quota or floor
// changed by one test does not reach the next.
class PgCloudDatabaseTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SyncTestServer &server = SyncTestServer::shared();
        NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
        m_account = server.newAccount();
        ASSERT_TRUE(server.isRunning()) << qPrintable(server.error());
    }

    std::unique_ptr<PgCloudDatabase> database(const QString &device = QStringLiteral("device-a"))
    {
        return database(m_account, device);
    }
    // Takes the account as an argument, for tests that connect as another role or with a wrong
    // password. Each call makes a separate client, so two devices in a test are two independent
    // objects on the same account.
    static std::unique_ptr<PgCloudDatabase> database(const SyncTestServer::Account &account, const QString &device)
    {
        return std::make_unique<PgCloudDatabase>(
            PgCloudDatabase::Settings{.options = SyncTestServer::shared().options(account),
                .password = account.password,
                .device = device});
    }
    // Names one attempt at a write. The server recognises a repeated id on the same record as a
    // retry and writes nothing, so a test that wants a second real write must call this again.
    static QByteArray op() { return Crypto::randomBytes(16); }

    SyncTestServer::Account m_account;
};

// Blocks the test until the task ends while the event loop keeps turning, so sockets and timers of
// this thread still work meanwhile. A task held in a variable has to be moved in.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

TEST_F(PgCloudDatabaseTest, AccountStatusAndItsIdentity)
{
    auto db = database();
    const auto status = run(db->accountStatus());
    ASSERT_TRUE(status) << qPrintable(status.error().message);
    EXPECT_EQ(status->status, 1);
    // Three parts separated by slashes, the last being the epoch of the keyring: 0 before there is
    // a key and 1 once the first is added, as the keyring test checks.
    EXPECT_EQ(status->identity.split(u'/').size(), 3);
    EXPECT_TRUE(status->identity.endsWith(u"/0"_qs)) << "no keyring yet";

    // A role without an account: status 3, and creating it gives status 1.
    const SyncTestServer::Account bare = SyncTestServer::shared().newAccount(false);
    auto other = database(bare, QStringLiteral("device-b"));
    EXPECT_EQ(run(other->accountStatus())->status, 3);
    // The answer tells whether this call made the account. A second call gets false and not an
    // error, so computers joining one after the other can both ask.
    EXPECT_EQ(run(other->createAccount()), true);
    EXPECT_EQ(run(other->createAccount()), false);
    const auto created = run(other->accountStatus());
    EXPECT_EQ(created->status, 1);
    EXPECT_NE(created->identity, status->identity);
    EXPECT_EQ(db->connection().connectionsOpened(), 1) << "one connection for every call";
}

TEST_F(PgCloudDatabaseTest, RefusedPasswordsAndCertificates)
{
    SyncTestServer::Account wrong = m_account;
    wrong.password = QStringLiteral("sbagliata");
    const auto refused = run(database(wrong, QStringLiteral("x"))->accountStatus());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, CloudError::notAuthenticated);
    EXPECT_FALSE(refused.error().message.contains(m_account.password));

    // The system's CA bundle does not know the test CA: the server is not trusted.
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    options.remove(QStringLiteral("sslrootcert"));
    PgCloudDatabase untrusted({.options = options, .password = m_account.password});
    const auto refusedCert = run(untrusted.accountStatus());
    ASSERT_FALSE(refusedCert);
    // The certificate is judged before the server asks for a password, so this is a connection
    // that could not be made and not a refused login.
    EXPECT_EQ(refusedCert.error().code, CloudError::cannotConnect);

    // Another name than the certificate's is refused too.
    options = SyncTestServer::shared().options(m_account);
    // libpq connects to hostaddr but checks the certificate against host. The pair reaches the
    // same test server under a name its certificate does not carry, so the name alone can cause
    // the refusal.
    options.insert(QStringLiteral("host"), QStringLiteral("127.0.0.2"));
    options.insert(QStringLiteral("hostaddr"), QStringLiteral("127.0.0.1"));
    PgCloudDatabase misnamed({.options = options, .password = m_account.password});
    EXPECT_FALSE(run(misnamed.accountStatus()));
}

TEST_F(PgCloudDatabaseTest, SafeOptionsKeepTlsOffTheLoopbackOnly)
{
    const auto safe = [](QMap<QString, QString> options) { return PgCloudDatabase::safeOptions(std::move(options)); };
    // One remote connection shows three rules at once: a weaker sslmode is raised to verify-full,
    // a missing root certificate becomes the system bundle, and a password among the options is
    // dropped.
    const QMap<QString, QString> remote
        = safe({{u"host"_qs, u"db.example.org"_qs}, {u"sslmode"_qs, u"disable"_qs}, {u"password"_qs, u"segreta"_qs}});
    EXPECT_EQ(remote.value(u"sslmode"_qs), u"verify-full"_qs);
    EXPECT_EQ(remote.value(u"sslrootcert"_qs), u"/etc/ssl/certs/ca-certificates.crt"_qs);
    EXPECT_FALSE(remote.contains(u"password"_qs));
    // The name localhost does not count as the loopback, since what a name leads to depends on how
    // it is resolved. Only the numeric address and the socket directory keep the disable that was
    // asked for.
    EXPECT_EQ(safe({{u"host"_qs, u"localhost"_qs}, {u"sslmode"_qs, u"disable"_qs}}).value(u"sslmode"_qs),
        u"verify-full"_qs);
    EXPECT_EQ(safe({{u"host"_qs, u"127.0.0.1"_qs}, {u"sslmode"_qs, u"disable"_qs}}).value(u"sslmode"_qs),
        u"disable"_qs);
    EXPECT_EQ(safe({{u"host"_qs, u"/run/postgresql"_qs}, {u"sslmode"_qs, u"disable"_qs}}).value(u"sslmode"_qs),
        u"disable"_qs);
    // A plain loopback connection asks for no TLS: it takes it when the server offers it.
    for (const QString &host : {u"127.0.0.1"_qs, u"::1"_qs, u"/run/postgresql"_qs}) {
        const QMap<QString, QString> plain = safe({{u"host"_qs, host}});
        EXPECT_EQ(plain.value(u"sslmode"_qs), u"prefer"_qs) << qPrintable(host);
        EXPECT_FALSE(plain.contains(u"sslrootcert"_qs)) << qPrintable(host);
    }
    EXPECT_EQ(safe({{u"host"_qs, u"db.example.org"_qs}}).value(u"sslmode"_qs), u"verify-full"_qs);
    // A root certificate chosen by the caller is kept; the system bundle fills in only when there
    // is none.
    EXPECT_EQ(safe({{u"host"_qs, u"db.example.org"_qs}, {u"sslrootcert"_qs, u"/ca.pem"_qs}}).value(u"sslrootcert"_qs),
        u"/ca.pem"_qs);
}

TEST_F(PgCloudDatabaseTest, OnlyAConnectionWhoseEveryAddressIsTheLoopbackGoesWithoutTls)
{
    struct Case {
        QMap<QString, QString> options;
        const char *sslmode;
    };
    // Where hostaddr is given, libpq connects to it, so it decides over host: a loopback host with
    // a remote hostaddr needs TLS, while a remote name with a loopback hostaddr does not. Lists
    // pair by position. In the sixth row hostaddr is empty for the socket directory and remote for
    // the second host, and one remote entry is enough for verify-full. A service can bring in
    // settings not seen here, so it gets verify-full too.
    const Case cases[] = {
        {{{u"host"_qs, u"127.0.0.1"_qs}, {u"hostaddr"_qs, u"192.0.2.7"_qs}}, "verify-full"},
        {{{u"host"_qs, u"127.0.0.1"_qs}, {u"hostaddr"_qs, u"127.0.0.2"_qs}}, "verify-full"},
        {{{u"host"_qs, u"db.example.org"_qs}, {u"hostaddr"_qs, u"127.0.0.1"_qs}}, "prefer"},
        {{{u"host"_qs, u"127.0.0.1,db.example.org"_qs}}, "verify-full"},
        {{{u"host"_qs, u"127.0.0.1,::1"_qs}}, "prefer"},
        {{{u"host"_qs, u"/run/postgresql,127.0.0.1"_qs}, {u"hostaddr"_qs, u",192.0.2.7"_qs}}, "verify-full"},
        {{{u"hostaddr"_qs, u"127.0.0.1"_qs}}, "prefer"},
        {{{u"host"_qs, u"127.0.0.1"_qs}, {u"service"_qs, u"altrove"_qs}}, "verify-full"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PgCloudDatabase::safeOptions(c.options).value(u"sslmode"_qs), QString::fromLatin1(c.sslmode))
            << qPrintable(PgSyncSetup::conninfo(c.options));
    }

    // Over the wire: a server at another address that offers no TLS and asks for the password
    // in clear, behind a connection whose host is the loopback's, never hears it.
    QTcpServer server;
    // Port 0 lets the system pick a free one, which is then read back for the client's options.
    ASSERT_TRUE(server.listen(QHostAddress(u"127.0.0.2"_qs), 0)) << qPrintable(server.errorString());
    QByteArray heard;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // What arrives is added to heard before any reply, so the closing check sees all the
        // client sent. A message starting with p is the client's password message and gets no
        // reply, since by then the test has its evidence.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&heard, socket] {
            const QByteArray bytes = socket->readAll();
            heard += bytes;
            // SSLRequest (or GSSENCRequest): no encryption here. The startup message: the password,
            // in clear please.
            if (bytes.size() == 8 && bytes.mid(4, 2) == QByteArray::fromHex("04d2"))
                socket->write("N");
            else if (!bytes.startsWith('p'))
                socket->write(QByteArray::fromHex("520000000800000003"));
        });
    });
    const QString password = u"segreta-in-chiaro"_qs;
    PgCloudDatabase db({.options = {{u"host"_qs, u"127.0.0.1"_qs},
                            {u"hostaddr"_qs, u"127.0.0.2"_qs},
                            {u"port"_qs, QString::number(server.serverPort())},
                            {u"dbname"_qs, u"norvane"_qs},
                            {u"user"_qs, u"io"_qs},
                            {u"connect_timeout"_qs, u"5"_qs}},
        .password = password,
        .device = u"a"_qs});
    // This server lives in the test's own thread and can answer because run() keeps the event loop
    // turning. The client's timeout of 5 seconds bounds the wait should the two stop talking.
    EXPECT_FALSE(run(db.accountStatus()));
    EXPECT_FALSE(heard.contains(password.toUtf8())) << "the password went in clear";
}

// Works on strings alone, so it runs outside the fixture and needs no server.
TEST(PgSyncSetupTest, TheConnectionsKeysAreLibpqsOwnAndEachRefusalNamesWhatIsWrong)
{
    ASSERT_TRUE(PgSyncSetup::checkConninfo(u"host=db.example port=5432 dbname=norvane user=io sslmode=require"_qs));
    struct Case {
        QString conninfo;
        QString says;
    };
    // Each fragment must appear in the refusal, so the user reads which key is at fault. The null
    // character has its own row because a C string ends there: libpq would see only the host and
    // the rest would vanish silently.
    const Case cases[] = {
        {u"host=db.example colore=blu"_qs, u"«colore» non è una chiave di connessione di PostgreSQL"_qs},
        {u"host=db.example"_qs + QChar(u'\0') + u" dbname=x"_qs, u"carattere nullo"_qs},
        {u"host=db.example password=x"_qs, u"la password non va scritta qui"_qs},
        {u"host=db.example passfile=/tmp/p"_qs, u"«passfile» non si usa"_qs},
        {u"host=db.example options=-csearch_path=x"_qs, u"«options» cambierebbe"_qs},
        {u"host='a b'"_qs, u"coppie chiave=valore"_qs},
        {u""_qs, u"coppie chiave=valore"_qs},
    };
    for (const Case &c : cases) {
        const auto checked = PgSyncSetup::checkConninfo(c.conninfo);
        ASSERT_FALSE(checked) << qPrintable(c.conninfo);
        EXPECT_TRUE(checked.error().contains(c.says)) << qPrintable(checked.error());
    }
}

TEST_F(PgCloudDatabaseTest, AMissingDatabaseIsToldAsOne)
{
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    // Role, password and server stay valid, so the missing database is the one thing that can stop
    // the join.
    options.insert(u"dbname"_qs, u"non_creato"_qs);
    const auto joined = run(PgSyncSetup::join(
        {.options = options, .password = m_account.password, .passphrase = "frase segreta", .device = u"a"_qs}));
    ASSERT_FALSE(joined);
    EXPECT_TRUE(joined.error().contains(u"il database «non_creato» non esiste sul server"_qs))
        << qPrintable(joined.error());
}

TEST_F(PgCloudDatabaseTest, ARowOverTheRecordLimitComesWithItsSizeOnly)
{
    auto db = database();
    ASSERT_TRUE(run(db->saveZone(kZone)));
    const QByteArray rid("rid-huge");
    ASSERT_EQ(run(db->modify(kZone, {{.rid = rid, .tag = 0, .op = op(), .payload = "piccolo"}}, {}))->at(0).code, 0);
    const qint64 size = CloudDatabase::maxRecordBytes + 1;
    // The admin call writes straight to the table, past the client and the function it saves
    // through, so the row keeps its sequence number. admin() returns the error text, and an empty
    // string means success; the other tests check it in the same way.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  u"UPDATE norvane.records SET payload = convert_to(repeat('a', %1), 'UTF8') WHERE rid = 'rid-huge' "
                  u"AND account = (SELECT id FROM norvane.accounts WHERE role = '%2')"_qs.arg(size)
                      .arg(m_account.role)),
        QString());
    const auto page = run(db->zoneChanges(kZone, 0, 10));
    ASSERT_TRUE(page) << qPrintable(page.error().message);
    ASSERT_EQ(page->rows.size(), 1);
    // A missing payload also marks a tombstone. The size is what tells an oversized row from a
    // deleted one, so both fields have to be looked at.
    EXPECT_FALSE(page->rows.first().payload);
    EXPECT_EQ(page->rows.first().oversize, size);
    const auto row = run(db->fetchRow(kZone, rid));
    ASSERT_TRUE(row && *row);
    EXPECT_FALSE((*row)->payload);
    EXPECT_EQ((*row)->oversize, size);
    // A save that meets it hears of its size only.
    const auto clash = run(db->modify(kZone, {{.rid = rid, .tag = 0, .op = op(), .payload = "altro"}}, {}));
    ASSERT_TRUE(clash);
    ASSERT_TRUE(clash->at(0).serverRow);
    EXPECT_FALSE(clash->at(0).serverRow->payload);
    EXPECT_EQ(clash->at(0).serverRow->oversize, size);
}

TEST_F(PgCloudDatabaseTest, SavesTagsConflictsAndTombstones)
{
    // Two clients on one account take turns on a single record. The accepted writes are A's save,
    // B's save and A's deletion, at 1, 2 and 3; the refused ones in between take no number.
    auto a = database(QStringLiteral("device-a"));
    auto b = database(QStringLiteral("device-b"));
    ASSERT_TRUE(run(a->saveZone(kZone)));
    ASSERT_TRUE(run(a->saveZone(kZone))) << "saving an existing zone is harmless";
    const QByteArray rid("rid-1");

    const auto first = run(a->modify(kZone, {{.rid = rid, .tag = 0, .op = op(), .payload = "v1"}}, {}));
    ASSERT_TRUE(first) << qPrintable(first.error().message);
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->at(0).code, 0);
    // This number is also the tag of the version just written. The next save has to send 1 to show
    // which version it replaces, while tag 0 claims that the record is new.
    EXPECT_EQ(first->at(0).seq, 1);

    // The other computer made the same record without a tag: 14 with the server's row.
    const auto clash = run(b->modify(kZone, {{.rid = rid, .tag = 0, .op = op(), .payload = "v-b"}}, {}));
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->at(0).code, CloudError::serverRecordChanged);
    ASSERT_TRUE(clash->at(0).serverRow);
    EXPECT_EQ(clash->at(0).serverRow->payload, QByteArray("v1"));
    EXPECT_EQ(clash->at(0).serverRow->modifiedBy, u"device-a"_qs);
    EXPECT_EQ(clash->at(0).serverRow->seq, 1);

    // With the tag it goes through; then A's stale tag is refused with B's version intact.
    const auto second = run(b->modify(kZone, {{.rid = rid, .tag = 1, .op = op(), .payload = "v2"}}, {}));
    // B sent tag 1 while the row was at 1, so it passed and moved the row to 2. A then sends the
    // same tag 1 against a row at 2 and is refused.
    EXPECT_EQ(second->at(0).code, 0);
    EXPECT_EQ(second->at(0).seq, 2);
    const auto stale = run(a->modify(kZone, {{.rid = rid, .tag = 1, .op = op(), .payload = "v1b"}}, {}));
    EXPECT_EQ(stale->at(0).code, CloudError::serverRecordChanged);
    EXPECT_EQ(stale->at(0).serverRow->payload, QByteArray("v2"));

    // A deletion leaves a tombstone; a tag over it is 11, a save without tag brings it back.
    const auto deleted = run(a->modify(kZone, {}, {{.rid = rid, .tag = 2, .op = op()}}));
    EXPECT_EQ(deleted->at(0).code, 0);
    EXPECT_EQ(run(b->modify(kZone, {{.rid = rid, .tag = 2, .op = op(), .payload = "x"}}, {}))->at(0).code,
        CloudError::unknownItem);
    // Deleting a record that never existed gets the same code as saving with a tag over a
    // tombstone: in both cases there is no live record to act on.
    EXPECT_EQ(run(b->modify(kZone, {}, {{.rid = QByteArray("nessuno"), .tag = 0, .op = op()}}))->at(0).code,
        CloudError::unknownItem);

    const auto page = run(b->zoneChanges(kZone, 0, 100));
    ASSERT_TRUE(page);
    // The feed holds the latest state of a record and not its history: three writes of rid-1 give
    // one row, at sequence number 3.
    ASSERT_EQ(page->rows.size(), 1);
    EXPECT_EQ(page->rows.at(0).seq, 3);
    EXPECT_FALSE(page->rows.at(0).payload) << "a tombstone";
    EXPECT_EQ(page->zoneSeq, 3);
    EXPECT_TRUE(run(b->zoneChanges(kZone, 3, 100))->rows.isEmpty());
    const auto row = run(a->fetchRow(kZone, rid));
    ASSERT_TRUE(row && *row);
    EXPECT_FALSE((*row)->payload);
    // The call succeeds and holds an empty optional, so an unknown record is not an error. A
    // deleted one is different: its row is still returned, without a payload.
    EXPECT_FALSE(*run(a->fetchRow(kZone, QByteArray("nessuno"))));
}

TEST_F(PgCloudDatabaseTest, ARetryOfACommittedSaveSucceeds)
{
    auto a = database();
    ASSERT_TRUE(run(a->saveZone(kZone)));
    const QByteArray sameOp = op();
    const auto first = run(a->modify(kZone, {{.rid = "r", .tag = 0, .op = sameOp, .payload = "v1"}}, {}));
    // The same request again, as after a lost answer. With a new op, tag 0 over a live record
    // would be a conflict; the repeated op makes the server give the first answer again.
    const auto retry = run(a->modify(kZone, {{.rid = "r", .tag = 0, .op = sameOp, .payload = "v1"}}, {}));
    ASSERT_TRUE(first && retry);
    EXPECT_EQ(retry->at(0).code, 0);
    EXPECT_EQ(retry->at(0).seq, first->at(0).seq);
    EXPECT_EQ(run(a->zoneChanges(kZone, 0, 10))->zoneSeq, 1) << "written once";
}

TEST_F(PgCloudDatabaseTest, OneCallJudgesEachItemInItsOrder)
{
    auto a = database(QStringLiteral("device-a"));
    ASSERT_TRUE(run(a->saveZone(kZone)));
    const QByteArray retriedOp = op();
    QList<CloudDatabase::Save> before;
    // Numbers follow the order of the list: live 1, stale 2, gone 3, del-1 4, del-2 5, del-stale 6
    // and retried 7. The tags used below are these numbers, so the order of the names matters.
    for (const char *name : {"live", "stale", "gone", "del-1", "del-2", "del-stale"})
        before.append({.rid = name, .tag = 0, .op = op(), .payload = QByteArray("v-") + name});
    before.append({.rid = "retried", .tag = 0, .op = retriedOp, .payload = "v-retried"});
    ASSERT_TRUE(run(a->modify(kZone, before, {}))); // seqs 1 to 7
    ASSERT_EQ(run(a->modify(kZone, {}, {{.rid = "gone", .tag = 3, .op = op()}}))->at(0).code, 0); // seq 8
    ASSERT_EQ(run(a->modify(kZone, {{.rid = "stale", .tag = 2, .op = op(), .payload = "v-stale-2"}}, {}))->at(0).code,
        0); // seq 9
    // Room for 20 more bytes: the 30-byte save is refused, the later smaller ones still fit.
    ASSERT_EQ(
        SyncTestServer::shared().admin(
            u"UPDATE norvane.accounts SET quota_bytes = used_bytes + 20 WHERE role = '%1'"_qs.arg(m_account.role)),
        QString());

    struct Expected {
        QByteArray rid;
        int code;
        qint64 seq; // the new seq, or the server row's for 14
        QByteArray serverPayload;
    };
    // Answers come as the saves in their order, then the deletions. Accepted items take 10 to 13
    // without gaps, since refused ones and the retry use no number.
    const QList<Expected> expected{
        {"new", 0, 10, {}},
        {"live", CloudError::serverRecordChanged, 1, "v-live"}, // no tag over a live record
        {"stale", CloudError::serverRecordChanged, 9, "v-stale-2"},
        {"gone", CloudError::unknownItem, 0, {}}, // a tag over a tombstone
        {"retried", 0, 7, {}}, // its first attempt committed
        {"big", CloudError::quotaExceeded, 0, {}},
        {"small", 0, 11, {}},
        {"del-1", 0, 12, {}},
        {"nothing", CloudError::unknownItem, 0, {}},
        {"del-stale", CloudError::serverRecordChanged, 6, "v-del-stale"},
        {"del-2", 0, 13, {}},
    };
    // Tag 8 for gone is the tombstone's current number, and it is refused all the same: a deleted
    // record comes back only through a save without a tag.
    const QList<CloudDatabase::Save> saves{{.rid = "new", .tag = 0, .op = op(), .payload = QByteArray(10, 'n')},
        {.rid = "live", .tag = 0, .op = op(), .payload = "x"},
        {.rid = "stale", .tag = 2, .op = op(), .payload = "x"},
        {.rid = "gone", .tag = 8, .op = op(), .payload = "x"},
        {.rid = "retried", .tag = 0, .op = retriedOp, .payload = "v-retried"},
        {.rid = "big", .tag = 0, .op = op(), .payload = QByteArray(30, 'b')},
        {.rid = "small", .tag = 0, .op = op(), .payload = QByteArray(5, 's')}};
    // Tag 0 means something else in a deletion: del-2 is live at 5 and is still removed, so no
    // version is checked. A tag that is given must match, as 4 does for del-1 and 1 does not for
    // del-stale, which is at 6.
    const QList<CloudDatabase::Delete> deletes{{.rid = "del-1", .tag = 4, .op = op()},
        {.rid = "nothing", .tag = 0, .op = op()},
        {.rid = "del-stale", .tag = 1, .op = op()},
        {.rid = "del-2", .tag = 0, .op = op()}};
    const auto results = run(a->modify(kZone, saves, deletes));
    ASSERT_TRUE(results) << qPrintable(results.error().message);
    ASSERT_EQ(results->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const CloudDatabase::ItemResult &item = results->at(i);
        const Expected &e = expected.at(i);
        EXPECT_EQ(item.rid, e.rid) << i;
        EXPECT_EQ(item.code, e.code) << e.rid.constData();
        // A 0 in the table means that the number is not checked for that row, not that the server
        // must answer 0.
        if (e.seq != 0) {
            EXPECT_EQ(item.seq, e.seq) << e.rid.constData();
        }
        // The server's row comes with a conflict and with no other code, so a caller must test for
        // it before reading it.
        EXPECT_EQ(item.serverRow.has_value(), e.code == CloudError::serverRecordChanged) << e.rid.constData();
        if (item.serverRow) {
            EXPECT_EQ(item.serverRow->payload, e.serverPayload) << e.rid.constData();
        }
    }

    // The feed holds what was written, each at the seq its answer gave.
    const auto page = run(a->zoneChanges(kZone, 9, 100));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->zoneSeq, 13);
    QList<std::pair<QByteArray, qint64>> feed;
    for (const CloudDatabase::SealedRow &row : page->rows)
        feed.append({row.rid, row.seq});
    // Reading after 9 gives just the four writes of this call. The retry is missing because its
    // row stayed at 7.
    EXPECT_EQ(feed, (QList<std::pair<QByteArray, qint64>>{{"new", 10}, {"small", 11}, {"del-1", 12}, {"del-2", 13}}));
    EXPECT_FALSE(page->rows.at(2).payload) << "a tombstone";
    EXPECT_EQ(run(a->fetchRow(kZone, "small"))->value().payload, QByteArray(5, 's'));

    // A record named twice in one call is refused whole, and nothing of it is written.
    const auto twice = run(a->modify(kZone,
        {{.rid = "again", .tag = 0, .op = op(), .payload = "1"},
            {.rid = "again", .tag = 0, .op = op(), .payload = "2"}},
        {}));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().code, CloudError::invalidArguments);
    // Tag 11 is the current number of small, so the save alone would pass. Naming the record among
    // the deletions as well is what makes the call invalid.
    const auto saveAndDelete = run(
        a->modify(kZone, {{.rid = "small", .tag = 11, .op = op(), .payload = "3"}}, {{.rid = "small", .op = op()}}));
    ASSERT_FALSE(saveAndDelete);
    EXPECT_EQ(saveAndDelete.error().code, CloudError::invalidArguments);
    EXPECT_EQ(run(a->zoneChanges(kZone, 0, 100))->zoneSeq, 13);
}

// What a call answers for the rows it wrote is what the rows then hold: the times and the
// device of an update, a tombstone brought back, a new record, a retried save and a deletion.
TEST_F(PgCloudDatabaseTest, TheAnswerForEachWriteIsTheRowItWrote)
{
    using Param = PgConnection::Param;
    using Rows = PgConnection::Rows;
    auto a = database(QStringLiteral("device-a"));
    ASSERT_TRUE(run(a->saveZone(kZone)));
    const QByteArray retriedOp = op();
    ASSERT_TRUE(run(a->modify(kZone,
        {{.rid = "live", .op = op(), .payload = "v1"},
            {.rid = "gone", .op = op(), .payload = "v1"},
            {.rid = "retried", .op = retriedOp, .payload = "v1"},
            {.rid = "del", .op = op(), .payload = "v1"}},
        {}))); // seqs 1 to 4
    ASSERT_EQ(run(a->modify(kZone, {}, {{.rid = "gone", .tag = 2, .op = op()}}))->at(0).code, 0); // seq 5
    // Read before the update, since afterwards the earlier creation time could be compared with
    // nothing.
    const auto liveBefore = run(a->fetchRow(kZone, "live"));
    ASSERT_TRUE(liveBefore && *liveBefore);
    QThread::msleep(20); // a later transaction, a later time

    // A plain connection calls the server's function by name, so the test can see the created,
    // modified and modified_by columns of its answer next to the rows read through the client.
    PgConnection raw(SyncTestServer::shared().options(m_account), m_account.password);
    const QList<QByteArray> saves{"live", "gone", "fresh", "retried"};
    // The arrays run in parallel: the nth tag, op and payload belong to the nth rid. Thus live
    // goes with tag 1, its current number, and retried with the op of its first attempt. The
    // deletion's arrays follow in the same way, with del at its current number 4.
    const auto answer = run(raw.exec("SELECT rid, code, seq, created, modified, modified_by"
                                     " FROM norvane.modify($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
        {Param::bytea(kZone),
            Param::text(QStringLiteral("device-b")),
            Param::byteaArray(saves),
            Param::int8Array({1, 0, 0, 0}),
            Param::uuidArray({op(), op(), op(), retriedOp}),
            Param::byteaArray({"v2", "v2", "v2", "v1"}),
            Param::byteaArray({"del"}),
            Param::int8Array({4}),
            Param::uuidArray({op()}),
            Param::byteaArray({"proof"})}));
    ASSERT_TRUE(answer) << qPrintable(answer.error().message);
    ASSERT_EQ(answer->rows.size(), 5);

    struct Expected {
        QByteArray rid;
        qint64 seq;
        bool created; // a save's answer names the row's creation; a deletion's none
        const char *device;
    };
    // The rows were at 1 to 5 before this call, so its writes take 6 to 9. For retried the answer
    // is the row of the first attempt, still at 3 and by device-a, although device-b is asking
    // now.
    const QList<Expected> expected{{"live", 6, true, "device-b"},
        {"gone", 7, true, "device-b"},
        {"fresh", 8, true, "device-b"},
        {"retried", 3, true, "device-a"},
        {"del", 9, false, "device-b"}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Expected &e = expected.at(i);
        SCOPED_TRACE(e.rid.constData());
        // The indexes below follow the column list of the query: rid 0, code 1, seq 2, created 3,
        // modified 4 and modified_by 5. A change to that list must be made here too.
        const QList<std::optional<QByteArray>> &fields = answer->rows.at(i);
        EXPECT_EQ(fields.value(0).value_or(QByteArray()), e.rid);
        EXPECT_EQ(Rows::int4(fields.value(1)), 0);
        EXPECT_EQ(Rows::int8(fields.value(2)), e.seq);
        const auto row = run(a->fetchRow(kZone, e.rid));
        ASSERT_TRUE(row && *row);
        EXPECT_EQ((*row)->seq, e.seq);
        EXPECT_EQ(Rows::timestamptz(fields.value(4)), (*row)->modified);
        EXPECT_EQ(Rows::text(fields.value(5)), QString::fromLatin1(e.device));
        EXPECT_EQ((*row)->modifiedBy, QString::fromLatin1(e.device));
        if (e.created)
            EXPECT_EQ(Rows::timestamptz(fields.value(3)), (*row)->created);
        else
            EXPECT_FALSE(fields.value(3));
    }
    // An update keeps the record's creation; a tombstone brought back is created anew.
    EXPECT_EQ(run(a->fetchRow(kZone, "live"))->value().created, (*liveBefore)->created);
    const CloudDatabase::SealedRow revived = run(a->fetchRow(kZone, "gone"))->value();
    EXPECT_EQ(revived.created, revived.modified);
    // gone was first saved in the same call as live, so live's old creation time stands in for its
    // own. The strict comparison relies on the pause before the second call.
    EXPECT_GT(revived.created, (*liveBefore)->created);
    EXPECT_EQ(revived.payload, QByteArray("v2"));
}

TEST_F(PgCloudDatabaseTest, StatementsAskedAtOnceAreAnsweredInTheirOrderEachInItsOwnTransaction)
{
    using Param = PgConnection::Param;
    PgConnection raw(SyncTestServer::shared().options(m_account), m_account.password);
    // Asked without waiting for one another: they go out together and are answered in turn.
    auto set = raw.exec("SELECT set_config('norvane.prova', 'uno', false)", {});
    // Dividing by a parameter makes the statement fail while it runs, in the middle of the queue
    // and with others already asked behind it.
    auto failing = raw.exec("SELECT 1 / $1", {Param::int4(0)});
    // The setting was made with false as its last argument, so it belongs to the session and
    // outlives its transaction. Reading it back shows that the statements share a session and ran
    // in order.
    auto read = raw.exec("SELECT current_setting('norvane.prova')", {});
    auto script = raw.execScript("SELECT 'a'; SELECT current_setting('norvane.prova')");
    auto after = raw.exec("SELECT $1", {Param::int8(7)});

    const auto setAnswer = run(std::move(set));
    ASSERT_TRUE(setAnswer) << qPrintable(setAnswer.error().message);
    EXPECT_EQ(PgConnection::Rows::text(setAnswer->rows.value(0).value(0)), u"uno"_qs);
    const auto failed = run(std::move(failing));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, CloudError::invalidArguments) << qPrintable(failed.error().message);
    // The failure ended its own transaction only: what came after it ran, after what came before.
    const auto readAnswer = run(std::move(read));
    ASSERT_TRUE(readAnswer) << qPrintable(readAnswer.error().message);
    EXPECT_EQ(PgConnection::Rows::text(readAnswer->rows.value(0).value(0)), u"uno"_qs);
    // A script of several statements waits for those before it and runs on its own.
    const auto scriptAnswer = run(std::move(script));
    ASSERT_TRUE(scriptAnswer) << qPrintable(scriptAnswer.error().message);
    // The rows of both statements in the script come back in one list: 'a' first, then the
    // setting, which is why the check reads the second row.
    ASSERT_EQ(scriptAnswer->rows.size(), 2);
    EXPECT_EQ(PgConnection::Rows::text(scriptAnswer->rows.at(1).value(0)), u"uno"_qs);
    const auto afterAnswer = run(std::move(after));
    ASSERT_TRUE(afterAnswer) << qPrintable(afterAnswer.error().message);
    EXPECT_EQ(PgConnection::Rows::int8(afterAnswer->rows.value(0).value(0)), 7);
    // The failed statement did not cost the connection, which would also have lost the session's
    // setting.
    EXPECT_EQ(raw.connectionsOpened(), 1);
}

TEST_F(PgCloudDatabaseTest, AConnectionCutWithStatementsOutFailsThemAllAndTheNextOneConnectsAgain)
{
    using Param = PgConnection::Param;
    FaultProxy proxy(quint16(SyncTestServer::shared().port()));
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    // Only the port changes, so the client passes through the proxy with the same role, password
    // and TLS options.
    options.insert(u"port"_qs, QString::number(proxy.port()));
    PgConnection raw(options, m_account.password);
    // Connects before the fault is armed, so the cut falls on an open connection and not on the
    // login.
    ASSERT_TRUE(run(raw.exec("SELECT 1", {})));
    // The first answer after about 30 KB of requests is cut, with two statements out.
    proxy.cutAnswerAfterRequestOf(20'000);
    // The parameter of 30,000 bytes takes this request past the threshold of 20,000. The second
    // statement goes out before this one is answered, so both are waiting when the connection
    // drops.
    auto first = raw.exec("SELECT length($1)", {Param::bytea(QByteArray(30'000, 'x'))});
    auto second = raw.exec("SELECT 2", {});
    const auto firstAnswer = run(std::move(first));
    const auto secondAnswer = run(std::move(second));
    // Without this check the two errors below could come from some other failure and the test
    // would still pass.
    ASSERT_TRUE(proxy.cut());
    ASSERT_FALSE(firstAnswer);
    EXPECT_EQ(firstAnswer.error().code, CloudError::connectionLost);
    ASSERT_FALSE(secondAnswer);
    // The short statement is lost with the long one. It is reported to the caller and not sent
    // again, because a client cannot know whether the server ran it.
    EXPECT_EQ(secondAnswer.error().code, CloudError::connectionLost);

    const auto again = run(raw.exec("SELECT 3", {}));
    ASSERT_TRUE(again) << qPrintable(again.error().message);
    EXPECT_EQ(PgConnection::Rows::int4(again->rows.value(0).value(0)), 3);
    EXPECT_EQ(raw.connectionsOpened(), 2);
    EXPECT_EQ(proxy.connections(), 2);
}

TEST_F(PgCloudDatabaseTest, PagesComeInSequenceOrder)
{
    auto a = database();
    ASSERT_TRUE(run(a->saveZone(kZone)));
    QList<CloudDatabase::Save> saves;
    // No tag is given, which counts as a new record, so the 25 rows get the numbers 1 to 25.
    for (int i = 0; i < 25; ++i)
        saves.append({.rid = QByteArray("r") + QByteArray::number(i), .op = op(), .payload = QByteArray(100, 'p')});
    const auto saved = run(a->modify(kZone, saves, {}));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 25);
    qint64 token = 0;
    QList<qint64> seen;
    // Each page starts after the token, which is the last number seen. With a limit of 10 the
    // tokens go 0, 10, 20, 25 and the fourth page, which is empty, ends the loop. Were the token
    // not moved, the same page would come back forever.
    while (true) {
        const auto page = run(a->zoneChanges(kZone, token, 10));
        ASSERT_TRUE(page);
        if (page->rows.isEmpty())
            break;
        for (const auto &row : page->rows)
            seen.append(row.seq);
        token = page->rows.last().seq;
    }
    ASSERT_EQ(seen.size(), 25);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(PgCloudDatabaseTest, ServerErrorsBecomeTheirCodes)
{
    auto a = database();
    // The zone was never saved here. One that was saved and then deleted gets a code of its own
    // below, so a client can tell the two apart.
    const auto missing = run(a->zoneChanges(kZone, 0, 10));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, CloudError::zoneNotFound);

    ASSERT_TRUE(run(a->saveZone(kZone)));
    ASSERT_TRUE(run(a->deleteZone(kZone)));
    const auto deleted = run(a->modify(kZone, {{.rid = "r", .op = op(), .payload = "v"}}, {}));
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().code, CloudError::zoneDeletedByUser);
    // Saving a deleted zone makes it usable again, and the list then holds it once.
    ASSERT_TRUE(run(a->saveZone(kZone)));
    EXPECT_TRUE(run(a->listZones())->size() == 1);

    // The account's quota.
    ASSERT_EQ(SyncTestServer::shared().admin(
                  QStringLiteral("UPDATE norvane.accounts SET quota_bytes = 10 WHERE role = '%1'").arg(m_account.role)),
        QString());
    // Over quota by one byte. For a record the call itself succeeds and the refusal is in the
    // item's code; a file chunk is a call of its own, so there the whole call fails.
    const auto full = run(a->modify(kZone, {{.rid = "big", .op = op(), .payload = QByteArray(11, 'x')}}, {}));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->at(0).code, CloudError::quotaExceeded);
    // Files count too: a chunk that does not fit is refused, and takes nothing of the room.
    const auto chunk = run(a->putAssetChunk("file", 20, 1, 0, QByteArray(20, 'f')));
    ASSERT_FALSE(chunk);
    EXPECT_EQ(chunk.error().code, CloudError::quotaExceeded);
    // Still 0 after both refusals: neither the record of 11 bytes nor the chunk of 20 was counted.
    EXPECT_EQ(SyncTestServer::shared().adminValue(
                  QStringLiteral("SELECT used_bytes FROM norvane.accounts WHERE role = '%1'").arg(m_account.role)),
        u"0"_qs);
    ASSERT_TRUE(run(a->putAssetChunk("small", 4, 1, 0, "ffff")));
    EXPECT_EQ(SyncTestServer::shared().adminValue(
                  QStringLiteral("SELECT used_bytes FROM norvane.accounts WHERE role = '%1'").arg(m_account.role)),
        u"4"_qs);
    // A server whose disk is full is out of space as well, not unavailable.
    struct Code {
        const char *sqlstate;
        int code;
    };
    // 53200 and 53300 are PostgreSQL's codes for no memory and too many connections. Unlike a full
    // disk these may pass by themselves, so they count as the server being unavailable.
    for (const Code &c : {Code{"53100", CloudError::quotaExceeded},
             Code{"53200", CloudError::serverUnavailable},
             Code{"53300", CloudError::serverUnavailable},
             Code{"NV025", CloudError::quotaExceeded}})
        EXPECT_EQ(cloudCodeForSqlState(c.sqlstate), c.code) << c.sqlstate;

    // Compaction: tokens below the floor expire.
    ASSERT_TRUE(run(a->modify(kZone, {{.rid = "s", .op = op(), .payload = "v"}}, {})));
    ASSERT_EQ(SyncTestServer::shared().admin(
                  QStringLiteral("UPDATE norvane.zones SET floor = 5 WHERE account = (SELECT id FROM norvane.accounts"
                                 " WHERE role = '%1')")
                      .arg(m_account.role)),
        QString());
    // Token 1 lies below the floor of 5, so the client cannot be given a complete list of changes
    // from there. It gets an error instead of a page with gaps.
    const auto expired = run(a->zoneChanges(kZone, 1, 10));
    ASSERT_FALSE(expired);
    EXPECT_EQ(expired.error().code, CloudError::changeTokenExpired);

    // More than 200 items.
    QList<CloudDatabase::Save> many(201, {.rid = "m", .op = QByteArray(16, '\0'), .payload = "v"});
    // All 201 items also name the same record, which in a smaller call is an invalid argument. The
    // code expected here shows that the number of items is judged first.
    const auto tooMany = run(a->modify(kZone, many, {}));
    ASSERT_FALSE(tooMany);
    EXPECT_EQ(tooMany.error().code, CloudError::limitExceeded);
}

TEST_F(PgCloudDatabaseTest, AccountsSeeOnlyTheirOwnRows)
{
    auto a = database();
    ASSERT_TRUE(run(a->saveZone(kZone)));
    ASSERT_TRUE(run(a->modify(kZone, {{.rid = "r", .op = op(), .payload = "di A"}}, {})));
    const SyncTestServer::Account other = SyncTestServer::shared().newAccount();
    auto b = database(other, QStringLiteral("device-b"));
    const auto theirs = run(b->zoneChanges(kZone, 0, 10));
    ASSERT_FALSE(theirs);
    // The second account uses the very same zone id and is told that there is no such zone, so the
    // answer does not reveal that another account has one.
    EXPECT_EQ(theirs.error().code, CloudError::zoneNotFound);
    ASSERT_TRUE(run(b->saveZone(kZone)));
    EXPECT_TRUE(run(b->zoneChanges(kZone, 0, 10))->rows.isEmpty());

    // Tables are out of reach; only the functions answer.
    PgConnection raw(SyncTestServer::shared().options(other), other.password);
    // The same role has just used the functions with success, so the refusal concerns the table
    // and not the login.
    const auto direct = run(raw.exec("SELECT count(*) FROM norvane.records", {}));
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().code, CloudError::permission);
}

TEST_F(PgCloudDatabaseTest, AssetsResumeAndCompleteWhole)
{
    auto a = database();
    const QByteArray id = Crypto::sha256("contenuto");
    const QByteArray other = Crypto::sha256("altro");
    EXPECT_EQ(run(a->assetsMissing({id, other})), (QList<QByteArray>{id, other}));
    // The arguments after the id are the size of the whole file, the number of chunks, the index
    // from 0 and the bytes. Nine bytes go in three chunks, and sending 0 and 2 leaves a hole at 1.
    ASSERT_TRUE(run(a->putAssetChunk(id, 9, 3, 0, "abc")));
    ASSERT_TRUE(run(a->putAssetChunk(id, 9, 3, 2, "ghi")));
    // A cut upload: completing it says 17, and the next attempt sends only the missing chunk.
    const auto early = run(a->completeAsset(id));
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().code, CloudError::assetChanged);
    // The indexes of the chunks held, in ascending order. An upload that resumes sends those not
    // listed, here just 1.
    EXPECT_EQ(run(a->assetChunksPresent(id)), (QList<int>{0, 2}));
    EXPECT_FALSE(run(a->readAssetChunk(id, 0))) << "not readable before it is whole";
    ASSERT_TRUE(run(a->putAssetChunk(id, 9, 3, 1, "def")));
    ASSERT_TRUE(run(a->completeAsset(id)));
    EXPECT_EQ(run(a->assetsMissing({id, other})), QList<QByteArray>{other});
    EXPECT_EQ(run(a->readAssetChunk(id, 1))->data, QByteArray("def"));
    // Another size under the same id is another file: refused.
    const auto changed = run(a->putAssetChunk(id, 10, 3, 0, "abcd"));
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().code, CloudError::assetChanged);
    // With a single chunk the only index is 0, so index 1 is out of range. This is a fault in the
    // call and gets another code than a file that differs.
    const auto outOfRange = run(a->putAssetChunk(other, 3, 1, 1, "x"));
    ASSERT_FALSE(outOfRange);
    EXPECT_EQ(outOfRange.error().code, CloudError::invalidArguments);
}

TEST_F(PgCloudDatabaseTest, KeyringSubscriptionsAndDatabaseChanges)
{
    auto a = database();
    EXPECT_TRUE(run(a->keyring())->isEmpty());
    const CloudDatabase::WrappedKey first{.epoch = 1, .wrapped = "avvolta", .params = "sale"};
    EXPECT_EQ(run(a->addKey(first)), true);
    // An epoch that is already there is not overwritten: the answer is false, and the keyring read
    // next still holds the first key.
    EXPECT_EQ(run(a->addKey({.epoch = 1, .wrapped = "un'altra", .params = "x"})), false) << "append-only";
    EXPECT_EQ(run(a->keyring()), QList<CloudDatabase::WrappedKey>{first});
    EXPECT_TRUE(run(a->accountStatus())->identity.endsWith(u"/1"_qs)) << "the identity names the epoch";

    const QString channel = u"norvane_0123456789abcdef0123456789abcdef"_qs;
    // Saved twice under one id, as by a client that starts again; the list read next holds it
    // once.
    ASSERT_TRUE(run(a->saveSubscription(QStringLiteral("norvane-zone-changes"), kZone, channel)));
    ASSERT_TRUE(run(a->saveSubscription(QStringLiteral("norvane-zone-changes"), kZone, channel)));
    EXPECT_EQ(run(a->subscriptions()),
        (QList<CloudDatabase::Subscription>{{.id = u"norvane-zone-changes"_qs, .zone = kZone, .channel = channel}}));
    // Only a name of the listener's own shape is a channel.
    const auto odd = run(a->saveSubscription(QStringLiteral("norvane-zone-changes"), kZone, u"pg_catalog"_qs));
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error().code, CloudError::invalidArguments);

    ASSERT_TRUE(run(a->saveZone(kZone)));
    ASSERT_TRUE(run(a->deleteZone(kZone)));
    ASSERT_TRUE(run(a->saveZone(kZone)));
    // Saving, deleting and saving the zone again make three changes, 1 to 3. The keys and
    // subscriptions stored earlier are not among them.
    const auto changes = run(a->databaseChanges(0));
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->size(), 3);
    EXPECT_EQ(changes->at(1), (CloudDatabase::DatabaseChange{.seq = 2, .zone = kZone, .kind = u"delete"_qs}));
    // The number given is excluded: after 2 there is just the last save of the zone.
    EXPECT_EQ(run(a->databaseChanges(2))->size(), 1);
}

TEST_F(PgCloudDatabaseTest, TheListenerHearsOtherComputersOnTheAccountsChannelOnlyAndComesBackAfterACut)
{
    using namespace std::chrono_literals;
    auto a = database(QStringLiteral("device-a"));
    auto b = database(QStringLiteral("device-b"));
    ASSERT_TRUE(run(a->saveZone(kZone)));
    // 16 random bytes give the 32 lowercase hex digits a channel name must have.
    const QString channel = u"norvane_"_qs + QString::fromLatin1(Crypto::randomBytes(16).toHex());
    // modify() is not told a channel, so the server can learn it only from the subscription, which
    // has to be there before the first write.
    ASSERT_TRUE(run(a->saveSubscription(u"norvane-zone-changes"_qs, kZone, channel)));
    // The device is the one client a uses. The listener drops notices that carry its own device,
    // so with another name here a's save would be reported as well.
    PgListener listener({.options = SyncTestServer::shared().options(m_account),
                            .password = m_account.password,
                            .device = QStringLiteral("device-a")},
        kZone,
        channel);
    // Short waits, so that the reconnection further down comes within the time the test waits for
    // it.
    listener.setBackoff(50ms, 200ms);
    int connections = 0;
    QList<std::pair<QByteArray, PgListener::Notice>> heard;
    QObject::connect(&listener, &PgListener::connected, [&] { ++connections; });
    QObject::connect(&listener,
        &PgListener::zoneChanged,
        [&](const QByteArray &zone, qint64 seq, const QString &device) {
            heard.append({zone, {seq, device}});
        });
    listener.start();
    // PostgreSQL delivers a notice only to sessions already listening when it is sent. A write
    // made before this point could be missed for good.
    ASSERT_TRUE(waitUntil([&] { return connections == 1; }));

    // Another login role of the server listens where notices went before, looks at what the
    // server shows of other sessions and asks for the account's subscriptions: it learns nothing.
    const SyncTestServer::Account stranger = SyncTestServer::shared().newAccount();
    QStringList parts;
    const QMap<QString, QString> options = SyncTestServer::shared().options(stranger);
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        parts.append(it.key() + u'=' + it.value());
    // The password is kept apart from the options, so it is added by hand for this direct libpq
    // connection.
    parts.append(u"password="_qs + stranger.password);
    PGconn *eavesdropper = PQconnectdb(parts.join(u' ').toUtf8().constData());
    ASSERT_EQ(PQstatus(eavesdropper), CONNECTION_OK) << PQerrorMessage(eavesdropper);
    // A channel named after the account's id, which anyone knowing that id could work out. The
    // random name has no such link.
    const QString oldChannel = u"norvane_"_qs
        + SyncTestServer::shared().adminValue(
            u"SELECT id FROM norvane.accounts WHERE role = '%1'"_qs.arg(m_account.role));
    PQclear(PQexec(eavesdropper, (u"LISTEN "_qs + oldChannel).toUtf8().constData()));
    // The LISTEN statement of the real listener contains the channel's name, so it would show here
    // if the server let one role read another's queries.
    PGresult *activity = PQexec(eavesdropper, "SELECT coalesce(string_agg(query, ' '), '') FROM pg_stat_activity");
    EXPECT_FALSE(QString::fromUtf8(PQgetvalue(activity, 0, 0)).contains(channel));
    PQclear(activity);
    auto theirs = database(stranger, QStringLiteral("estraneo"));
    EXPECT_TRUE(run(theirs->subscriptions())->isEmpty());

    // Its own save is dropped; the other computer's arrives after it, so by then it was seen.
    ASSERT_TRUE(run(a->modify(kZone, {{.rid = "own", .tag = 0, .op = op(), .payload = "a"}}, {})));
    ASSERT_TRUE(run(b->modify(kZone, {{.rid = "other", .tag = 0, .op = op(), .payload = "b"}}, {})));
    ASSERT_TRUE(waitUntil([&] { return !heard.isEmpty(); }));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.first().first, kZone);
    // The own save took 1 and was dropped, so the first notice heard is number 2.
    EXPECT_EQ(heard.first().second.seq, 2);
    EXPECT_EQ(heard.first().second.device, u"device-b"_qs);
    // The eavesdropper heard nothing of either.
    PQconsumeInput(eavesdropper);
    // PQnotifies looks only at input already read, so PQconsumeInput has to come first; otherwise
    // a null result would prove nothing.
    EXPECT_EQ(PQnotifies(eavesdropper), nullptr);
    PQfinish(eavesdropper);

    // The server cuts the listening connection: it comes back by itself and says so.
    ASSERT_EQ(SyncTestServer::shared().admin(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                             u"WHERE usename = '%1' AND query LIKE 'LISTEN%'"_qs.arg(m_account.role)),
        QString());
    // The admin query picks the session of this role whose last statement was LISTEN and spares
    // the two clients. The new connection must be up before the next write, as notices sent while
    // nobody listens are not kept.
    ASSERT_TRUE(waitUntil([&] { return connections == 2; }));
    ASSERT_TRUE(run(b->modify(kZone, {{.rid = "later", .tag = 0, .op = op(), .payload = "c"}}, {})));
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard.last().second.seq, 3);

    listener.stop();
    EXPECT_FALSE(listener.isListening());
    // The background work may end a little after stop() returns, so this is waited for, while
    // isListening() has to be false at once.
    EXPECT_TRUE(waitUntil([&] { return !listener.isRunning(); }));

    struct Case {
        QString payload;
        bool reads;
    };
    // A notice reads as number, colon, device. The split is at the first colon, so 7:dev:ice gives
    // 7 and the device dev:ice; a missing number, a number that is not one or no colon at all
    // gives nothing.
    for (const Case &c :
        QList<Case>{{u"7:dev:ice"_qs, true}, {u"x:dev"_qs, false}, {u":dev"_qs, false}, {u"7"_qs, false}})
        EXPECT_EQ(PgListener::parse(c.payload).has_value(), c.reads) << qPrintable(c.payload);
    EXPECT_EQ(PgListener::parse(u"7:dev:ice"_qs)->device, u"dev:ice"_qs);
    EXPECT_TRUE(PgListener::isChannelName(channel));
    // LISTEN takes an identifier and no parameters, so the name becomes part of the statement's
    // text. The check therefore demands the exact form and refuses a short name, uppercase digits
    // and SQL.
    for (const QString &name : {u"norvane_1"_qs, u"norvane_0123456789ABCDEF0123456789ABCDEF"_qs, u"x; DROP"_qs})
        EXPECT_FALSE(PgListener::isChannelName(name)) << qPrintable(name);
}

TEST_F(PgCloudDatabaseTest, JoiningMakesTheAccountAndKeyringOnceAndUnwrapsThemAfter)
{
    // False leaves the role without an account, so the first join has to make it.
    const SyncTestServer::Account fresh = SyncTestServer::shared().newAccount(false);
    PgSyncSetup::Answers answers{.options = SyncTestServer::shared().options(fresh),
        .password = fresh.password,
        .passphrase = "una frase lunga",
        .device = QStringLiteral("primo"),
        .costLog2 = 10};
    const auto first = run(PgSyncSetup::join(answers));
    ASSERT_TRUE(first) << qPrintable(first.error());
    EXPECT_TRUE(first->createdAccount);
    EXPECT_TRUE(first->createdKeyring);
    EXPECT_FALSE(first->identity.isEmpty());

    // The second computer finds both and opens the same root key.
    answers.device = QStringLiteral("secondo");
    const auto second = run(PgSyncSetup::join(answers));
    ASSERT_TRUE(second) << qPrintable(second.error());
    EXPECT_FALSE(second->createdAccount);
    EXPECT_FALSE(second->createdKeyring);
    // The second computer unwraps the stored key instead of making one. Were the keys different,
    // neither could read what the other saved.
    EXPECT_EQ(second->keyring.rootKey(1), first->keyring.rootKey(1));
    EXPECT_EQ(second->identity, first->identity);

    answers.passphrase = "un'altra";
    // The login still works here, so the failure comes from opening the keyring and is told as a
    // wrong passphrase.
    const auto wrong = run(PgSyncSetup::join(answers));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), u"la frase segreta non apre le chiavi di questo account"_qs);
    // Now both secrets are wrong. The server refuses the login before the keyring can be read, so
    // the password is the one reported.
    answers.password = QStringLiteral("sbagliata");
    EXPECT_EQ(run(PgSyncSetup::join(answers)).error(), u"il server ha rifiutato utente o password"_qs);

    // What the secret store and the defaults keep.
    const auto back = PgSyncSetup::keyringFromSecret(PgSyncSetup::keyringSecret(first->keyring));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rootKey(1), first->keyring.rootKey(1));
    EXPECT_FALSE(PgSyncSetup::keyringFromSecret(u"1:corta"_qs));
    const auto options = PgSyncSetup::parseConninfo(u"host=db.example port=5432 dbname=norvane user=io"_qs);
    ASSERT_TRUE(options);
    // The keys come out in alphabetical order and not as typed, because a QMap keeps them sorted.
    EXPECT_EQ(PgSyncSetup::conninfo(*options), u"dbname=norvane host=db.example port=5432 user=io"_qs);
    for (const QString &refused : {u"host=a password=x"_qs, u"host='a b'"_qs, u"host"_qs, u""_qs})
        EXPECT_FALSE(PgSyncSetup::parseConninfo(refused)) << qPrintable(refused);
}

TEST_F(PgCloudDatabaseTest, JoiningADatabaseTheRoleOwnsInstallsTheSchemaFirst)
{
    SyncTestServer &server = SyncTestServer::shared();
    const SyncTestServer::Account owner = server.newAccount(false);
    // Roles differ between accounts, so the database name is not shared with another test.
    const QString name = u"own_"_qs + owner.role;
    ASSERT_EQ(server.admin(u"CREATE DATABASE %1 OWNER %2"_qs.arg(name, owner.role)), QString());
    QMap<QString, QString> options = server.options(owner);
    options.insert(u"dbname"_qs, name);
    PgSyncSetup::Answers answers{.options = options,
        .password = owner.password,
        .passphrase = "frase del proprietario",
        .device = QStringLiteral("primo"),
        .costLog2 = 10};
    const auto first = run(PgSyncSetup::join(answers));
    ASSERT_TRUE(first) << qPrintable(first.error());
    EXPECT_TRUE(first->installedSchema);
    EXPECT_TRUE(first->createdAccount);
    // Joining again with the same answers changes nothing: the schema is current and the same root
    // key is opened.
    const auto again = run(PgSyncSetup::join(answers));
    ASSERT_TRUE(again) << qPrintable(again.error());
    EXPECT_FALSE(again->installedSchema) << "the version is current";
    EXPECT_EQ(again->keyring.rootKey(1), first->keyring.rootKey(1));

    // A schema left at an earlier version is brought up to date by its owner's engine itself.
    PgCloudDatabase owned({.options = options, .password = owner.password, .device = QStringLiteral("primo")});
    // Only the recorded version goes back to 1, while the objects stay as installed. Bringing it
    // up to date must therefore cope with objects that already exist.
    ASSERT_TRUE(run(owned.connection().exec("UPDATE norvane.schema_version SET version = 1", {})));
    const auto status = run(owned.accountStatus());
    ASSERT_TRUE(status) << qPrintable(status.error().message);
    EXPECT_EQ(status->status, 1);
    const auto version = run(owned.connection().exec("SELECT max(version) FROM norvane.schema_version", {}));
    ASSERT_TRUE(version);
    // The newest version recorded is compared, so it does not matter whether an update changes the
    // row or adds another.
    EXPECT_EQ(PgConnection::Rows::int4(version->rows.first().value(0)), PgSchema::version);

    // The shared database belongs to someone else: its schema is left alone.
    const SyncTestServer::Account client = server.newAccount(false);
    const auto joined = run(PgSyncSetup::join({.options = server.options(client),
        .password = client.password,
        .passphrase = "frase",
        .device = QStringLiteral("c"),
        .costLog2 = 10}));
    ASSERT_TRUE(joined) << qPrintable(joined.error());
    EXPECT_FALSE(joined->installedSchema);
}

TEST_F(PgCloudDatabaseTest, TheRoomIsToldWhereTheSchemaCanAndAnOlderSchemaStillServes)
{
    SyncTestServer &server = SyncTestServer::shared();
    auto db = database();
    // Uses 100 bytes, so that the last quota below, 10 less than what is used, is still a positive
    // number.
    ASSERT_TRUE(run(db->putAssetChunk("file", 100, 1, 0, QByteArray(100, 'f'))));
    struct Case {
        const char *quota;
        std::optional<qint64> free;
    };
    // No quota means that the room is known but has no limit, so free is empty. A quota of 150
    // leaves 50, and one of 90 would leave -10, which is told as 0.
    for (const Case &c : {Case{"NULL", std::nullopt}, Case{"used_bytes + 50", 50}, Case{"used_bytes - 10", 0}}) {
        ASSERT_EQ(server.admin(u"UPDATE norvane.accounts SET quota_bytes = %1 WHERE role = '%2'"_qs.arg(
                      QString::fromLatin1(c.quota),
                      m_account.role)),
            QString());
        const auto room = run(db->room());
        ASSERT_TRUE(room) << qPrintable(room.error().message);
        EXPECT_EQ(*room, (CloudDatabase::Room{.known = true, .free = c.free})) << c.quota;
    }

    // A database still at version 2, which a role that does not own it cannot bring up to date:
    // the role syncs on, without knowing its room.
    const QString name = u"v2_"_qs + m_account.role;
    ASSERT_EQ(server.admin(u"CREATE DATABASE %1 TEMPLATE norvane_template OWNER norvane_owner"_qs.arg(name)),
        QString());
    // A current database is made old by hand: the room function goes, the version is set to 2, and
    // the role gets an account here, because accounts belong to a database and not to the server.
    ASSERT_EQ(server.admin(u"DROP FUNCTION norvane.room(); UPDATE norvane.schema_version SET version = 2; "
                           u"INSERT INTO norvane.accounts (role) VALUES ('%1')"_qs.arg(m_account.role),
                  name),
        QString());
    QMap<QString, QString> options = server.options(m_account);
    options.insert(u"dbname"_qs, name);
    PgCloudDatabase older({.options = options, .password = m_account.password, .device = u"c"_qs});
    const auto status = run(older.accountStatus());
    ASSERT_TRUE(status) << qPrintable(status.error().description);
    EXPECT_EQ(status->status, 1);
    // The function this call needs is gone, yet the client answers with a default Room and not
    // with an error, so a caller has to look at known before free.
    const auto room = run(older.room());
    ASSERT_TRUE(room) << qPrintable(room.error().message);
    EXPECT_EQ(*room, CloudDatabase::Room{});
    EXPECT_TRUE(run(older.saveZone(kZone)));
    const auto version = run(older.connection().exec("SELECT schema_version FROM norvane.hello()", {}));
    ASSERT_TRUE(version);
    EXPECT_EQ(PgConnection::Rows::int4(version->rows.first().value(0)), 2) << "left as its owner made it";
    // Older than that, the role is told who must bring it up to date.
    for (const int at : {PgSchema::oldestServed, PgSchema::oldestServed - 1}) {
        // Filled in by hand, so both versions are judged without a database for each. The oldest
        // one served raises no complaint about its version, and the one just below it does.
        const PgSchema::Found found{.user = m_account.role,
            .database = name,
            .present = true,
            .version = at,
            .clientRoleExists = true,
            .inClientRole = true};
        EXPECT_EQ(PgSchema::obstacle(found).contains(u"versione precedente"_qs), at < PgSchema::oldestServed) << at;
    }
}
