// Two computers on one account against a server whose administrator acts as an attacker would:
// rows turned into tombstones, older payloads put back, rows damaged, the zone lost; and a
// meeting folder moved by hand while the engine runs. Nothing of the library may be lost on
// either computer.
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/cloud/RecordSealer.h"
#include "tests/sync/SyncComputer.h"

#include <memory>

namespace {

const QString kID = u"2026-03-04_14-00-00"_qs;
const QString kOther = u"2026-03-01_09-00-00"_qs;

class SyncTrustHostTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SyncTestServer &server = SyncTestServer::shared();
        NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
        m_account = server.newAccount();
        m_key = Keyring::newRootKey();
        m_a = std::make_unique<SyncComputer>(tempPath(u"a"_qs), m_account, u"computer-a"_qs, m_key);
        m_b = std::make_unique<SyncComputer>(tempPath(u"b"_qs), m_account, u"computer-b"_qs, m_key);
        ASSERT_TRUE(m_a->started() && m_b->started());
        // Passes run when a step asks: a notice heard between two steps would reorder them.
        a().run(u"start still"_qs);
        b().run(u"start still"_qs);
    }
    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
        NorvaneTest::TearDown();
    }

    SyncComputer &a() { return *m_a; }
    SyncComputer &b() { return *m_b; }

    // A meeting made on A and received by B.
    void shared(const QString &id, const QString &notes)
    {
        a().run(u"write "_qs + id + u"/notes.md "_qs + notes);
        a().run(u"reload"_qs);
        a().run(u"pass"_qs);
        b().run(u"pass"_qs);
        ASSERT_EQ(b().cat(id + u"/notes.md"_qs), QString(notes).replace(u"\\n"_qs, u"\n"_qs));
    }
    // A meeting shared with `first`, then edited on A to `second` and received by B: the payload
    // of its first version, sealed by A itself, as hex.
    QString olderAfterAnEdit(const QString &first, const QString &second, const QString &id = kID)
    {
        shared(id, first);
        const QString older = value(u"SELECT encode(payload, 'hex') FROM norvane.records WHERE %1"_qs.arg(row(id)));
        EXPECT_FALSE(older.isEmpty());
        a().run(u"notes "_qs + id + u" "_qs + second);
        a().run(u"pass"_qs);
        b().run(u"pass"_qs);
        EXPECT_EQ(b().cat(id + u"/notes.md"_qs), QString(second).replace(u"\\n"_qs, u"\n"_qs));
        return older;
    }
    // The server's id of a record, as the account's computers make it.
    QString rid(const QString &name) const
    {
        const RecordSealer sealer(Keyring(1, m_key), QString());
        return QString::fromLatin1(sealer.recordID({.name = name}).toHex());
    }
    QString account() const { return u"(SELECT id FROM norvane.accounts WHERE role = '%1')"_qs.arg(m_account.role); }
    QString row(const QString &name) const
    {
        return u"account = %1 AND rid = decode('%2', 'hex')"_qs.arg(account(), rid(name));
    }
    // Administrator SQL; the error text, or empty.
    static QString admin(const QString &sql) { return SyncTestServer::shared().admin(sql); }
    static QString value(const QString &sql) { return SyncTestServer::shared().adminValue(sql); }
    // What an administrator writes into a row so that the computers fetch it: the zone's next seq.
    QString rewrite(const QString &name, const QString &assignments) const
    {
        return admin(u"WITH z AS (UPDATE norvane.zones SET seq = seq + 1 WHERE account = %1 RETURNING seq) "
                     u"UPDATE norvane.records SET %2, seq = (SELECT seq FROM z), modified = now(), "
                     u"modified_by = 'admin' WHERE %3"_qs.arg(account(), assignments, row(name)));
    }
    static bool logged(const SyncComputer &computer, const QString &part)
    {
        const QStringList &lines = computer.log();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(part); });
    }
    static QString message(SyncComputer &computer)
    {
        for (const QString &line : computer.run(u"message"_qs)) {
            if (line.startsWith(u"message "))
                return line.mid(8);
        }
        return {};
    }
    static QStringList damaged(SyncComputer &computer)
    {
        QStringList names;
        for (const QString &line : computer.run(u"damaged"_qs)) {
            if (line.startsWith(u"damaged "))
                names.append(line.mid(8));
        }
        return names;
    }

    SyncTestServer::Account m_account;
    QByteArray m_key;
    std::unique_ptr<SyncComputer> m_a;
    std::unique_ptr<SyncComputer> m_b;
};

} // namespace

TEST_F(SyncTrustHostTest, ATombstoneWithoutProofDeletesNothingAndTheMeetingIsSentAgain)
{
    shared(kOther, u"resta\\n"_qs);
    shared(kID, u"# Riunione\\nda tenere\\n"_qs);
    ASSERT_EQ(rewrite(kID, u"payload = NULL, proof = NULL"_qs), QString());

    b().run(u"pass"_qs);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"# Riunione\nda tenere\n"_qs);
    EXPECT_TRUE(logged(b(), u"cancellazione rifiutata"_qs));
    EXPECT_EQ(message(b()),
        u"Il server ha proposto 1 modifica che nessun tuo computer ha fatto: l'ho rifiutata e ho "
        u"rimandato la copia di questo computer."_qs);
    // B sent its copy again: the row is a record once more, and A keeps its note.
    EXPECT_EQ(value(u"SELECT payload IS NOT NULL FROM norvane.records WHERE %1"_qs.arg(row(kID))), u"t"_qs);
    a().run(u"pass"_qs);
    EXPECT_EQ(a().cat(kID + u"/notes.md"_qs), u"# Riunione\nda tenere\n"_qs);
    EXPECT_FALSE(logged(a(), u"rimosso su un altro computer"_qs));

    // A deletion made on a computer of the account still reaches the other one.
    a().run(u"trash "_qs + kID);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    a().run(u"delete "_qs + kID);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    EXPECT_FALSE(b().cat(u"_Cestino/"_qs + kID + u"/notes.md"_qs));
    EXPECT_FALSE(b().cat(kID + u"/notes.md"_qs));
    EXPECT_EQ(b().cat(kOther + u"/notes.md"_qs), u"resta\n"_qs);
}

TEST_F(SyncTrustHostTest, AnOlderPayloadPutBackIsRefusedAndTheNewerNoteStays)
{
    const QString older
        = olderAfterAnEdit(u"# Riunione\\nprima versione\\n"_qs, u"# Riunione\\nseconda versione\\n"_qs);

    // The genuine older version, sealed by A itself, goes back in the row.
    ASSERT_EQ(rewrite(kID, u"payload = decode('%1', 'hex')"_qs.arg(older)), QString());
    b().run(u"pass"_qs);
    a().run(u"pass"_qs);
    for (SyncComputer *computer : {&a(), &b()})
        EXPECT_EQ(computer->cat(kID + u"/notes.md"_qs), u"# Riunione\nseconda versione\n"_qs);
    EXPECT_TRUE(logged(b(), u"versione più vecchia"_qs));
    // The server holds the newer note again: a third computer would find it.
    b().run(u"pass"_qs);
    EXPECT_NE(value(u"SELECT encode(payload, 'hex') FROM norvane.records WHERE %1"_qs.arg(row(kID))), older);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"# Riunione\nseconda versione\n"_qs);
}

TEST_F(SyncTrustHostTest, ADamagedRowIsShownHeldBackAndReplacedFromThisComputer)
{
    shared(kOther, u"altra\\n"_qs);
    shared(kID, u"# Riunione\\nriga\\n"_qs);
    ASSERT_EQ(rewrite(kID, u"payload = set_byte(payload, 40, get_byte(payload, 40) # 1)"_qs), QString());

    // B learns of it from the feed, A when its next save meets it; both go on with the rest.
    b().run(u"pass"_qs);
    a().run(u"notes "_qs + kID + u" # Riunione\\nriga\\nscritta su A\\n"_qs);
    a().run(u"notes "_qs + kOther + u" altra, cambiata su A\\n"_qs);
    a().run(u"pass"_qs);
    for (SyncComputer *computer : {&a(), &b()}) {
        EXPECT_EQ(damaged(*computer), QStringList{kID});
        EXPECT_EQ(message(*computer), u"1 nota non si può sincronizzare: la copia sul server è danneggiata"_qs);
    }
    a().run(u"pass"_qs);
    EXPECT_FALSE(logged(a(), u"giro interrotto"_qs));
    b().run(u"pass"_qs);
    EXPECT_EQ(b().cat(kOther + u"/notes.md"_qs), u"altra, cambiata su A\n"_qs);

    // The way out: A's copy replaces the server's, after A's note went into its history.
    a().run(u"replace "_qs + kID);
    EXPECT_TRUE(damaged(a()).isEmpty());
    EXPECT_FALSE(a().run(u"history "_qs + kID + u" notes.md"_qs).contains(u"history 0"_qs));
    b().run(u"pass"_qs);
    EXPECT_TRUE(damaged(b()).isEmpty());
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"# Riunione\nriga\nscritta su A\n"_qs)
        << qPrintable(b().log().join(u'\n')) << qPrintable(a().log().join(u'\n'));
    EXPECT_EQ(message(b()), QString());
}

TEST_F(SyncTrustHostTest, AZoneLostOnTheServerIsMadeAgainAndFilledFromTheComputers)
{
    shared(kOther, u"altra\\n"_qs);
    shared(kID, u"# Riunione\\nda ricaricare\\n"_qs);
    a().run(u"project Clienti"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    const QString before = value(u"SELECT count(*) FROM norvane.records WHERE account = %1"_qs.arg(account()));

    // The administrator's mistake: the zone and its rows are gone, with no word in the feed.
    ASSERT_EQ(admin(u"DELETE FROM norvane.zones WHERE account = %1"_qs.arg(account())), QString());
    a().run(u"pass"_qs);
    EXPECT_EQ(value(u"SELECT count(*) FROM norvane.zones WHERE account = %1"_qs.arg(account())), u"1"_qs);
    EXPECT_EQ(
        value(u"SELECT count(*) FROM norvane.records WHERE account = %1 AND payload IS NOT NULL"_qs.arg(account())),
        before);
    b().run(u"pass"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    for (SyncComputer *computer : {&a(), &b()}) {
        EXPECT_EQ(computer->cat(kID + u"/notes.md"_qs), u"# Riunione\nda ricaricare\n"_qs);
        EXPECT_EQ(computer->cat(kOther + u"/notes.md"_qs), u"altra\n"_qs);
        EXPECT_EQ(message(*computer), QString());
    }
    // What one writes afterwards reaches the other.
    b().run(u"notes "_qs + kID + u" # Riunione\\nda ricaricare\\npoi scritta su B\\n"_qs);
    b().run(u"pass"_qs);
    a().run(u"pass"_qs);
    EXPECT_EQ(a().cat(kID + u"/notes.md"_qs), u"# Riunione\nda ricaricare\npoi scritta su B\n"_qs);
}

TEST_F(SyncTrustHostTest, AFolderMovedByHandWhileTheEngineRunsSendsNoEmptyNote)
{
    shared(kOther, u"altra\\n"_qs);
    shared(kID, u"# Riunione\\ntesto da non perdere\\n"_qs);
    a().run(u"write "_qs + kID + u"/mynotes.md appunti\\n"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    // A's own records do not come back to it: its next fetches bring nothing, and reload nothing.
    a().run(u"pass"_qs);
    a().run(u"pass"_qs);
    // A file manager moves the folder into the trash with rename(2): the library still lists it
    // where it was when the pass runs.
    a().run(u"move "_qs + kID + u" _Cestino/"_qs + kID);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    const QString trashed = u"_Cestino/"_qs + kID;
    for (SyncComputer *computer : {&a(), &b()}) {
        EXPECT_EQ(computer->cat(trashed + u"/notes.md"_qs), u"# Riunione\ntesto da non perdere\n"_qs)
            << qPrintable(computer->log().join(u'\n'));
        EXPECT_EQ(computer->cat(trashed + u"/mynotes.md"_qs), u"appunti\n"_qs);
        EXPECT_FALSE(computer->cat(kID + u"/notes.md"_qs));
    }
    // Out of the trash by hand, sent once the library knows where it is (its watcher reloads it):
    // the pass does not fetch this computer's own records back, so nothing else reloads it.
    a().run(u"move "_qs + trashed + u" "_qs + kID);
    a().run(u"reload"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    for (SyncComputer *computer : {&a(), &b()})
        EXPECT_EQ(computer->cat(kID + u"/notes.md"_qs), u"# Riunione\ntesto da non perdere\n"_qs);
}

TEST_F(SyncTrustHostTest, AudioOverTheQuotaIsHeldWhileTheNoteTravels)
{
    a().run(u"audio on"_qs);
    shared(kID, u"# Riunione\\nprima\\n"_qs);
    // Room for notes, none for a recording of 60 KB.
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = used_bytes + 20000 WHERE id = %1"_qs.arg(account())),
        QString());
    a().run(u"write "_qs + kID + u"/audio.m4a "_qs + QString(60'000, u'a'));
    a().run(u"notes "_qs + kID + u" # Riunione\\nseconda\\n"_qs);
    a().run(u"pass"_qs);
    EXPECT_TRUE(a().run(u"notice"_qs)
                    .contains(u"notice Il server di sincronizzazione è pieno: l'audio di una registrazione è rimasto "
                              u"su questo dispositivo. "
                              u"La nota e la trascrizione arrivano comunque sugli altri. Liberando spazio sul server "
                              u"di sincronizzazione, "
                              u"Norvane lo carica da solo."_qs));
    EXPECT_TRUE(logged(a(), u"code 25"_qs));
    // The held mark in the meeting's metadata goes with the next pass.
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);

    EXPECT_EQ(value(u"SELECT used_bytes <= quota_bytes FROM norvane.accounts WHERE id = %1"_qs.arg(account())),
        u"t"_qs);
    EXPECT_EQ(
        value(u"SELECT count(*) FROM norvane.asset_chunks WHERE account = %1 AND octet_length(data) > 50000"_qs.arg(
            account())),
        u"0"_qs);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"# Riunione\nseconda\n"_qs);
    EXPECT_FALSE(b().cat(kID + u"/audio.m4a"_qs));
    const std::optional<QString> meta = b().cat(kID + u"/meta.json"_qs);
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->contains(u"\"audioHeld\":true"_qs)) << qPrintable(*meta);
}

TEST_F(SyncTrustHostTest, AComputerThatJoinsAfterAnOlderVersionWasPutBackLosesNoLineAnywhere)
{
    // The administrator puts A's own older version back, with no notice; a new computer joins
    // and takes it, having seen nothing newer, and its user adds a line at the end. The version
    // it built on is in A's note history (and B's): merged against it, the note keeps each line
    // once. Where the joiner's line and the newer lines meet at the end of the note, both tails
    // stay in one block, as for any two computers that appended at once.
    const QString conflict
        = u"> ⚠️ Conflitto: due versioni di questo passaggio, tenute entrambe. Cancella quella che non vuoi."_qs;
    struct Case {
        QString id;
        QString older;
        QString newer;
        QString merged;
    };
    const QList<Case> cases{
        {kOther,
            u"# Riunione\\nDecisione importante v1\\n## Azioni\\n"_qs,
            u"# Riunione\\nDecisione importante v2\\nW1\\n## Azioni\\n"_qs,
            u"# Riunione\nDecisione importante v2\nW1\n## Azioni\naggiunta su I\n"_qs},
        {kID,
            u"# Riunione\\nDecisione importante v1\\n"_qs,
            u"# Riunione\\nDecisione importante v2\\nW1\\n"_qs,
            u"# Riunione\n"_qs + conflict
                + u"\nDecisione importante v2\nW1\n> ── oppure ──\nDecisione importante v1\naggiunta su I\n"_qs},
    };
    for (const Case &c : cases) {
        const QString older = olderAfterAnEdit(c.older, c.newer, c.id);
        ASSERT_EQ(rewrite(c.id, u"payload = decode('%1', 'hex')"_qs.arg(older)), QString());
        SyncComputer joiner(tempPath(u"i-"_qs + c.id), m_account, u"computer-i-"_qs + c.id, m_key);
        ASSERT_TRUE(joiner.started());
        joiner.run(u"start still"_qs);
        const QString seen = QString(c.older).replace(u"\\n"_qs, u"\n"_qs);
        ASSERT_EQ(joiner.cat(c.id + u"/notes.md"_qs), seen);
        joiner.run(u"notes "_qs + c.id + u" "_qs + c.older + u"aggiunta su I\\n"_qs);
        joiner.run(u"pass"_qs);
        for (int round = 0; round < 2; ++round) {
            a().run(u"pass"_qs);
            b().run(u"pass"_qs);
            joiner.run(u"pass"_qs);
        }
        for (SyncComputer *computer : {&a(), &b(), &joiner})
            EXPECT_EQ(computer->cat(c.id + u"/notes.md"_qs), c.merged) << qPrintable(c.id);
        // A said what it did with each: the older version refused, the save built on it merged.
        EXPECT_TRUE(logged(a(), u"versione più vecchia"_qs));
        EXPECT_TRUE(logged(a(),
            u"⚠️ "_qs + c.id
                + u": modifica fatta su una versione più vecchia di quella che ho: ritrovata la versione su cui è fatta"_qs))
            << qPrintable(a().log().join(u'\n'));
    }
}

TEST_F(SyncTrustHostTest, AMeetingDeletedFromTheTrashByHandIsDeletedEverywhere)
{
    shared(kOther, u"resta\\n"_qs);
    shared(kID, u"# Riunione\\nda cancellare\\n"_qs);
    a().run(u"attach "_qs + kID + u" a.txt allegato"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    const QString trashed = u"_Cestino/"_qs + kID;
    // The file manager: into the trash, then deleted for good from it, while the engine runs.
    a().run(u"move "_qs + kID + u" "_qs + trashed);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    ASSERT_EQ(b().cat(trashed + u"/notes.md"_qs), u"# Riunione\nda cancellare\n"_qs);
    a().run(u"remove "_qs + trashed);
    a().run(u"reload"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    for (SyncComputer *computer : {&a(), &b()}) {
        EXPECT_FALSE(computer->cat(kID + u"/notes.md"_qs)) << qPrintable(computer->log().join(u'\n'));
        EXPECT_FALSE(computer->cat(trashed + u"/notes.md"_qs));
        EXPECT_EQ(computer->cat(kOther + u"/notes.md"_qs), u"resta\n"_qs);
    }
    EXPECT_TRUE(logged(a(), u"cancellazione da propagare: la nota "_qs + kID + u" non c'è più su questo computer"_qs));
    // A sealed deletion, not a save of a meeting brought back.
    EXPECT_EQ(value(u"SELECT payload IS NULL AND proof IS NOT NULL FROM norvane.records WHERE %1"_qs.arg(row(kID))),
        u"t"_qs);
    a().run(u"pass"_qs);
    EXPECT_FALSE(a().cat(kID + u"/notes.md"_qs));
}

TEST_F(SyncTrustHostTest, ChangesHeldOverADamagedRowReachTheZoneMadeAgainAndANewComputer)
{
    shared(kOther, u"altra\\n"_qs);
    shared(kID, u"# Riunione\\nriga\\n"_qs);
    ASSERT_EQ(rewrite(kID, u"payload = set_byte(payload, 40, get_byte(payload, 40) # 1)"_qs), QString());
    b().run(u"pass"_qs);
    a().run(u"notes "_qs + kID + u" # Riunione\\nriga\\nscritta su A\\n"_qs);
    a().run(u"pass"_qs);
    ASSERT_EQ(damaged(a()), QStringList{kID});
    // The edit held back still waits to leave this computer.
    EXPECT_TRUE(a().run(u"status"_qs).contains(u"status 3 pending 1"_qs));

    // The administrator renames the zone: its rows go with it, out of the computers' sight.
    ASSERT_EQ(
        admin(u"BEGIN; "
              u"INSERT INTO norvane.zones (account, zone, seq, floor, deleted) SELECT account, zone || "
              u"'\\x01'::bytea, seq, floor, deleted FROM norvane.zones WHERE account = %1; "
              u"UPDATE norvane.records SET zone = zone || '\\x01'::bytea WHERE account = %1; "
              u"DELETE FROM norvane.zones WHERE account = %1 AND octet_length(zone) = 16; COMMIT"_qs.arg(account())),
        QString());
    for (int round = 0; round < 2; ++round) {
        a().run(u"pass"_qs);
        b().run(u"pass"_qs);
    }
    for (SyncComputer *computer : {&a(), &b()}) {
        EXPECT_TRUE(damaged(*computer).isEmpty());
        EXPECT_EQ(computer->cat(kID + u"/notes.md"_qs), u"# Riunione\nriga\nscritta su A\n"_qs)
            << qPrintable(computer->log().join(u'\n'));
        EXPECT_EQ(message(*computer), QString());
    }
    EXPECT_FALSE(logged(a(), u"code 11"_qs));
    EXPECT_FALSE(logged(a(), u"giro interrotto"_qs)) << qPrintable(a().log().join(u'\n'));

    SyncComputer joiner(tempPath(u"c"_qs), m_account, u"computer-c"_qs, m_key);
    ASSERT_TRUE(joiner.started());
    joiner.run(u"start still"_qs);
    EXPECT_EQ(joiner.cat(kID + u"/notes.md"_qs), u"# Riunione\nriga\nscritta su A\n"_qs);
    EXPECT_EQ(joiner.cat(kOther + u"/notes.md"_qs), u"altra\n"_qs);
}

TEST_F(SyncTrustHostTest, AFileHeldByTheQuotaGoesOnceTheQuotaIsRaised)
{
    shared(kID, u"# Riunione\\n"_qs);
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = used_bytes + 2000 WHERE id = %1"_qs.arg(account())),
        QString());
    const QString big(30'000, u'x');
    a().run(u"attach "_qs + kID + u" grande.txt "_qs + big);
    a().run(u"pass"_qs);
    EXPECT_TRUE(logged(a(), u"code 25"_qs));
    // A refusal for room is not taken for a conflict, nor tried again in the same pass.
    EXPECT_FALSE(logged(a(), u"collisione concorrente"_qs));
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = NULL WHERE id = %1"_qs.arg(account())), QString());
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    EXPECT_EQ(b().cat(kID + u"/attachments/grande.txt"_qs), big) << qPrintable(a().log().join(u'\n'));
}

TEST_F(SyncTrustHostTest, AnOlderVersionRefusedOnBothComputersEndsInOnePassOnEach)
{
    a().run(u"write "_qs + kID + u"/transcript.txt parole dette\\n"_qs);
    const QString older
        = olderAfterAnEdit(u"# Riunione\\nprima versione\\n"_qs, u"# Riunione\\nseconda versione\\n"_qs);
    ASSERT_EQ(rewrite(kID, u"payload = decode('%1', 'hex')"_qs.arg(older)), QString());
    // Both fetch it before either sends and refuse it; A's copy goes first, and B's meets it, which
    // comes back with its transcript.
    b().run(u"fetch"_qs);
    a().run(u"pass"_qs);
    b().run(u"send"_qs);
    ASSERT_TRUE(logged(b(), u"il server aveva una versione più nuova"_qs));
    EXPECT_EQ(message(b()),
        u"Il server ha proposto 1 modifica che nessun tuo computer ha fatto: l'ho rifiutata e ho "
        u"rimandato la copia di questo computer."_qs);
    b().run(u"pass"_qs);
    for (const QString &line : {u"file non scaricato"_qs, u"scrittura locale non riuscita"_qs, u"giro interrotto"_qs})
        EXPECT_FALSE(logged(b(), line)) << qPrintable(line) << "\n" << qPrintable(b().log().join(u'\n'));
    for (SyncComputer *computer : {&a(), &b()}) {
        EXPECT_EQ(computer->cat(kID + u"/notes.md"_qs), u"# Riunione\nseconda versione\n"_qs);
        EXPECT_EQ(computer->cat(kID + u"/transcript.txt"_qs), u"parole dette\n"_qs);
    }
}

TEST_F(SyncTrustHostTest, ARowLargerThanARecordStaysOnTheServerAndIsHeldBack)
{
    shared(kOther, u"altra\\n"_qs);
    shared(kID, u"# Riunione\\nriga\\n"_qs);
    // One byte over what a record may be: never transferred, so it costs this computer nothing.
    ASSERT_EQ(rewrite(kID, u"payload = convert_to(repeat('a', %1), 'UTF8')"_qs.arg(CloudDatabase::maxRecordBytes + 1)),
        QString());
    b().run(u"pass"_qs);
    EXPECT_EQ(damaged(b()), QStringList{kID});
    EXPECT_EQ(message(b()), u"1 nota non si può sincronizzare: la copia sul server è danneggiata"_qs);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"# Riunione\nriga\n"_qs);
    EXPECT_TRUE(logged(b(), u"oltre il limite di un record: lasciata sul server"_qs));
}
