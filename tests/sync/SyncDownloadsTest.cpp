/*
 * Drives the sync engine against a live test server through cut connections, refused calls and
 * full accounts, and checks that a file which could not move is listed or held and goes in a later
 * pass. Faults come from two layers: a proxy that cuts the byte stream, and a wrapper around the
 * database that refuses calls and counts them. A test chooses its layers before launching the
 * engine on them, then sets up a second computer's saves, a quota or a cut, and runs passes by
 * hand. Results are read from the log, the files on disk, the engine's queue, the retry list kept
 * in Defaults and the server's own rows.
 */
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncFiles.h"
#include "tests/support/FaultProxy.h"
#include "tests/sync/FaultyDatabase.h"
#include "tests/sync/SyncServerFixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

// Holds the optional layers a test can put between the engine and the server. The engine gets a
// plain pointer to the outermost one, so a layer has to outlive the engine launched on it.
class SyncDownloadsTest : public SyncServerTest
{
protected:
    void TearDown() override
    {
        // The engine goes before the databases it was handed, and they before the proxy.
        m_engine.reset();
        m_faulty.reset();
        m_viaProxy.reset();
        m_proxy.reset();
        // The base comes last: m_faulty may wrap the m_database that the base fixture provides.
        SyncServerTest::TearDown();
    }
    FaultProxy &proxy()
    {
        // Built on first use and then shared, so a cut set through proxy() strikes the same
        // connection that viaProxy() gave the engine.
        if (!m_proxy)
            m_proxy = std::make_unique<FaultProxy>(quint16(SyncTestServer::shared().port()));
        return *m_proxy;
    }
    // A connection through the proxy.
    PgCloudDatabase &viaProxy()
    {
        if (!m_viaProxy)
            m_viaProxy = database(proxy().port());
        return *m_viaProxy;
    }
    // Faults in front of the given connection.
    FaultyDatabase &faulty(CloudDatabase &inner)
    {
        // A second call destroys the wrapper made by the first, and an engine launched on that one
        // would be left with a dangling pointer. Call it once, before launch().
        m_faulty = std::make_unique<FaultyDatabase>(inner);
        return *m_faulty;
    }

    // The record name is derived from the meeting and the file name, so a test can work out the
    // name of a record that was never sent, as it does for "mai.pdf".
    static SyncRecord attachment(const QString &meeting, const QString &name, const SyncAsset &file)
    {
        SyncRecord record(SyncRecordType::attachment, SyncAttachmentID::recordName(meeting, name));
        record.setString(u"meeting"_qs, meeting);
        record.setString(u"name"_qs, name);
        record.setAsset(u"file"_qs, file);
        record.setParent(meeting);
        return record;
    }
    static SyncRecord audio(const QString &meeting, const SyncAsset &file)
    {
        // The name depends on the meeting alone, so a meeting has one audio record and its name
        // can be rebuilt anywhere from the id.
        SyncRecord record(SyncRecordType::audio, SyncAudioID::recordName(meeting));
        record.setString(u"meeting"_qs, meeting);
        record.setString(u"name"_qs, u"audio.m4a"_qs);
        record.setAsset(u"file"_qs, file);
        record.setParent(meeting);
        return record;
    }
    static QByteArray noise(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The fixed seed gives the same bytes for the same size, so a downloaded file can be
        // compared with what was sent. Only whole 32-bit words are filled: the size must be a
        // multiple of 4, or the last bytes stay uninitialised.
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return bytes;
    }
    std::unique_ptr<FaultProxy> m_proxy;
    std::unique_ptr<PgCloudDatabase> m_viaProxy;
    std::unique_ptr<FaultyDatabase> m_faulty;

    static QStringList retryList()
    {
        // A missing key and an empty list both come back empty here; a test that needs to tell
        // them apart has to ask Defaults for the key.
        return Defaults::shared().stringArray(u"syncAttachmentsToRetry"_qs).value_or(QStringList());
    }
    static void queue(SyncEngine &engine, const QStringList &names)
    {
        QList<PendingRecordZoneChange> changes;
        // Only names are queued. The content is asked of the record builder when the engine sends,
        // so the builder must know these names by then.
        for (const QString &name : names)
            changes.append(PendingRecordZoneChange::save({.name = name}));
        engine.engine()->state().add(changes);
    }
    // The administrator's first value, with "%1" standing for this account's id.
    QString value(const QString &sql) const
    {
        return SyncTestServer::shared().adminValue(
            sql.arg(QStringLiteral("(SELECT id FROM norvane.accounts WHERE role = '%1')").arg(m_account.role)));
    }
    QString completeFiles() const
    {
        // A refused upload does not count, since its asset is not marked complete. The number
        // comes back as text, hence the comparisons with "0", "1" and "2".
        return value(u"SELECT count(*) FROM norvane.assets WHERE account = %1 AND complete"_qs);
    }
    QStringList pendingNames() const
    {
        // Saves and deletions are listed alike, in queue order, and the tests compare that order
        // too.
        QStringList names;
        for (const PendingRecordZoneChange &change : m_engine->engine()->state().pendingRecordZoneChanges())
            names.append(change.id.name);
        return names;
    }
};

// In the tests kHere is a meeting with a folder on this computer, while kLater has none unless the
// test makes it.
const QString kHere = u"2026-03-04_09-00-00"_qs;
const QString kLater = u"2026-03-05_10-00-00"_qs;

} // namespace

TEST_F(SyncDownloadsTest, RetriedDownloadsLandOrLeaveTheList)
{
    const QString here = makeMeetingFolder(m_root, kHere);
    m_store->reload();
    FaultyDatabase &faults = faulty(*m_database);
    SyncEngine &engine = launch(&faults);
    startQuietly(engine);

    Elsewhere other(m_account, m_rootKey);
    const SyncRecord verbale = attachment(kHere, u"verbale.pdf"_qs, file("il verbale"));
    const SyncRecord suono = audio(kLater, file(QByteArray(5000, 's')));
    const SyncRecord scheda = attachment(kLater, u"scheda.txt"_qs, file("la scheda"));
    SyncRecord note(SyncRecordType::meeting, u"2026-03-06_11-00-00"_qs);
    note.setString(u"notes"_qs, u"dal server"_qs);
    ASSERT_TRUE(other.send({verbale, suono, scheda, note}));
    const QString gone = SyncAttachmentID::recordName(kHere, u"mai.pdf"_qs);
    // One name for each outcome: a file whose meeting is here, an audio and an attachment whose
    // meeting is not, and a name the server does not know.
    Defaults::shared().set(u"syncAttachmentsToRetry"_qs,
        QStringList{verbale.name(), suono.name(), scheda.name(), gone});
    // Meeting records wait in a list of their own, but the log line counts both lists: 4 files and
    // 2 meetings make the 6 expected below.
    engine.addRecordToRetry(note.name());
    engine.addRecordToRetry(u"2026-03-07_12-00-00"_qs); // never on the server
    QSignalSpy reloads(m_store.get(), &MeetingStore::meetingsReloaded);
    // The expectations give the busy answer to verbale alone, so they rely on the first listed
    // file being fetched first and by itself.
    faults.failFetchRows = 1; // the first fetch finds the server busy
    takeLog();

    run(engine.retryFailedDownloads());
    QStringList lines = takeLog();
    EXPECT_EQ(lines.first(), u"ri-chiedo 6 allegati scesi male"_qs);
    EXPECT_TRUE(
        lines.contains(u"allegato "_qs + verbale.name() + u": ancora non recuperabile — CloudError 6: occupato"_qs))
        << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines.contains(u"audio di "_qs + kLater + u" rimandato: la nota non è ancora atterrata qui"_qs));
    EXPECT_TRUE(lines.contains(
        u"allegato «scheda.txt» arrivato prima della sua nota ("_qs + kLater + u"): messo in attesa"_qs));
    EXPECT_EQ(count(lines, gone), 0) << "a record the server no longer has leaves without a word";
    // Three stay, in their old order: one because the server was busy, two because their meeting
    // has no folder yet.
    EXPECT_EQ(retryList(), (QStringList{verbale.name(), suono.name(), scheda.name()}));
    // Both meetings leave this list, the one that was fetched and the one the server never had.
    EXPECT_TRUE(engine.recordsToRetry().isEmpty());
    // One reload serves the whole retry, however many records it handled.
    EXPECT_EQ(reloads.count(), 1);

    // The meeting arrives: the next retry writes its audio and its attachment, and the list empties.
    const QString later = makeMeetingFolder(m_root, kLater);
    run(engine.retryFailedDownloads());
    EXPECT_EQ(readFile(here + u"/attachments/verbale.pdf"_qs), "il verbale");
    EXPECT_EQ(readFile(later + u"/audio.m4a"_qs), QByteArray(5000, 's'));
    EXPECT_EQ(readFile(later + u"/attachments/scheda.txt"_qs), "la scheda");
    EXPECT_TRUE(SyncAudioIndex::entries().contains(suono.name()));
    EXPECT_TRUE(retryList().isEmpty());
    // The key itself is removed, which retryList() cannot show because it reads a missing key as
    // empty.
    EXPECT_FALSE(Defaults::shared().contains(u"syncAttachmentsToRetry"_qs));

    // Nothing listed: no line, no fetch, no reload.
    takeLog();
    reloads.clear();
    // Armed as a tripwire: a fetch would use the fault up, so finding it still at 1 afterwards
    // proves that none was made.
    faults.failFetchRows = 1;
    run(engine.retryFailedDownloads());
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_EQ(faults.failFetchRows, 1);
    EXPECT_EQ(reloads.count(), 0);
}

TEST_F(SyncDownloadsTest, AFullServerHoldsBackQueuedAudioOnly)
{
    const QStringList meetings{u"2026-03-04_09-00-00"_qs, u"2026-03-04_10-00-00"_qs, u"2026-03-04_11-00-00"_qs};
    QStringList audioNames;
    for (const QString &id : meetings) {
        makeMeetingFolder(m_root, id, {{u"notes.md"_qs, "nota"}, {u"audio.m4a"_qs, id.toUtf8()}});
        audioNames.append(SyncAudioID::recordName(id));
    }
    m_store->reload();
    SyncEngine &engine = launch();
    // Notes as written here; audio from the library.
    engine.setRecordBuilder([this](const SyncRecordID &id) -> std::optional<SyncRecord> {
        // The two notes are made up here and have no folder; other names go to the engine's own
        // builder, which reads the audio from the meeting folders.
        if (id.name.startsWith(u"nota-"_qs)) {
            SyncRecord record(SyncRecordType::meeting, id.name);
            record.setString(u"notes"_qs, u"testo"_qs);
            return record;
        }
        return m_engine->records()->record(id.name);
    });
    startQuietly(engine);
    // Audio sync switched on once the meetings are on the server: their audio is still to go.
    Defaults::shared().set(u"syncAudio"_qs, true);
    // A quota equal to the bytes in use leaves no room at all, so notes are refused as well as
    // audio. What differs is what happens next: notes stay queued, audio leaves the queue.
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = used_bytes WHERE id = %1"_qs), QString());
    queue(engine, audioNames + QStringList{u"nota-1"_qs, u"nota-2"_qs});

    run(engine.syncNow());
    EXPECT_EQ(pendingNames(), (QStringList{u"nota-1"_qs, u"nota-2"_qs})) << "the notes wait for space";
    // Two sets record the drop under different keys: audioHeld() has meeting ids, failedAudio()
    // has record names.
    EXPECT_EQ(engine.audioHeld(), QSet<QString>(meetings.begin(), meetings.end()));
    for (const QString &id : meetings) {
        EXPECT_TRUE(MeetingStore::audioHeldElsewhere(Meeting{.id = id, .folder = m_root + u'/' + id}))
            << qPrintable(id);
        EXPECT_TRUE(engine.failedAudio().contains(SyncAudioID::recordName(id)));
    }
    EXPECT_EQ(engine.status(), SyncEngine::Status::failed);

    // The drop itself: exactly the audio saves go, a meeting that is not here holds nothing,
    // and with none queued it says so.
    engine.failedAudio().clear();
    const QString stranger = SyncAudioID::recordName(u"2026-01-01_08-00-00"_qs);
    // Two audio saves, one for a meeting in the library and one for a meeting unknown here. Both
    // are dropped and counted in the log line.
    queue(engine, {audioNames.first(), stranger});
    engine.engine()->state().add(
        QList<PendingRecordZoneChange>{PendingRecordZoneChange::remove({.name = SyncAudioID::recordName(kLater)})});
    takeLog();
    EXPECT_TRUE(engine.dropQueuedAudio());
    EXPECT_EQ(takeLog(),
        QStringList{u"spazio sul server esaurito: tolgo 2 audio dalla coda — le note continuano a salire"_qs});
    // The deletion carries an audio record name too, so it survives only if the drop looks at the
    // kind of change as well as the name.
    EXPECT_EQ(pendingNames(), (QStringList{u"nota-1"_qs, u"nota-2"_qs, SyncAudioID::recordName(kLater)}))
        << "a queued deletion stays";
    EXPECT_EQ(engine.failedAudio(), (QSet<QString>{audioNames.first(), stranger}));
    // The stranger enters failedAudio() but adds nothing here, as there is no local meeting to
    // mark.
    EXPECT_EQ(engine.audioHeld(), QSet<QString>(meetings.begin(), meetings.end()));
    EXPECT_EQ(engine.pendingCount(), 3);
    EXPECT_FALSE(engine.dropQueuedAudio());
    EXPECT_TRUE(takeLog().isEmpty());
}

TEST_F(SyncDownloadsTest, AnUploadCutHalfwayResumesWithOnlyTheMissingChunks)
{
    FaultProxy &cutter = proxy();
    Defaults::shared().set(u"syncAudio"_qs, true);
    SyncEngine &engine = launch(&viaProxy());
    const QString audioName = SyncAudioID::recordName(kHere);
    // Only the audio goes: a meeting record the scan may queue is left out.
    engine.setRecordBuilder([this, audioName](const SyncRecordID &id) -> std::optional<SyncRecord> {
        return id.name == audioName ? m_engine->records()->record(id.name) : std::nullopt;
    });
    startQuietly(engine);
    const qint64 size = 20LL << 20; // five chunks
    makeMeetingFolder(m_root, kHere, {{u"audio.m4a"_qs, noise(size)}});
    m_store->reload();

    // Taken after the start, so the traffic of signing in and the first fetch is left out of the
    // sum.
    const qint64 before = cutter.bytesFromClients();
    // With chunks of 4 MiB, 10 MiB falls inside the third one (8 to 12). That request still
    // reaches the server and only its answer is lost, so the engine must learn from the server
    // that the chunk is there.
    cutter.cutAnswerAfterRequestOf(10LL << 20);
    queue(engine, {audioName});
    run(engine.syncNow());
    ASSERT_TRUE(cutter.cut());
    // The three chunks that reached the server before the cut are not sent again.
    const qint64 sent = cutter.bytesFromClients() - before;
    EXPECT_GT(sent, size) << qPrintable(takeLog().join(u'\n'));
    // The allowance of 1 MiB covers protocol overhead and small requests. Sending even one 4 MiB
    // chunk twice would bring the total to at least 24 MiB and fail here.
    EXPECT_LT(sent, size + (1LL << 20)) << sent;
    EXPECT_FALSE(pendingNames().contains(audioName));
    // The block raises an error when a count is not 1, so an empty answer means that all three
    // hold: one operation, one record with content, one complete file. A save repeated after the
    // cut would show up as a second operation.
    EXPECT_EQ(admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.operations WHERE account = %1) <> 1 "
                    u"OR (SELECT count(*) FROM norvane.records WHERE account = %1 AND payload IS NOT NULL) <> 1 "
                    u"OR (SELECT count(*) FROM norvane.assets WHERE account = %1 AND complete) <> 1 "
                    u"THEN RAISE EXCEPTION 'not saved once'; END IF; END $$"_qs),
        QString());
}

TEST_F(SyncDownloadsTest, ADownloadCutMidwayLeavesTheRecordListedUntilItLands)
{
    FaultProxy &cutter = proxy();
    // The wrapper sits outside the proxied connection, so one test can both cut the bytes of an
    // answer and refuse a whole call.
    FaultyDatabase &faults = faulty(viaProxy());
    const QString folder = makeMeetingFolder(m_root, kHere);
    m_store->reload();
    SyncEngine &engine = launch(&faults);
    startQuietly(engine);

    const QByteArray bytes = noise(12LL << 20); // three chunks
    const SyncRecord record = attachment(kHere, u"registrazione.wav"_qs, file(bytes));
    Elsewhere other(m_account, m_rootKey);
    ASSERT_TRUE(other.send({record}));
    Defaults::shared().set(u"syncAttachmentsToRetry"_qs, QStringList{record.name()});

    // 6 MiB ends inside the second of the three 4 MiB chunks, so part of the file has already
    // arrived when the connection drops.
    cutter.cutAfterAnswersOf(6LL << 20);
    takeLog();
    run(engine.retryFailedDownloads());
    ASSERT_TRUE(cutter.cut());
    QStringList lines = takeLog();
    EXPECT_TRUE(lines.contains(
        u"⚠️ allegato "_qs + record.name() + u": record incompleto o asset non scaricato, lo ri-chiederò"_qs))
        << qPrintable(lines.join(u'\n'));
    // Nothing may appear under the final name until the whole file is here, or a truncated
    // recording would pass for a good one.
    EXPECT_FALSE(QFile::exists(folder + u"/attachments/registrazione.wav"_qs));
    EXPECT_EQ(retryList(), QStringList{record.name()});

    run(engine.retryFailedDownloads());
    EXPECT_EQ(readFile(folder + u"/attachments/registrazione.wav"_qs), bytes);
    EXPECT_TRUE(SyncAttachmentIndex::entries().contains(record.name()));
    EXPECT_TRUE(retryList().isEmpty());

    // Cut while a pass fetches it, and its retry in that pass refused: listed, and placed by the
    // next pass.
    run(engine.syncNow()); // the zone read up to here
    const SyncRecord second = attachment(kHere, u"seconda.wav"_qs, file(noise(12LL << 20)));
    ASSERT_TRUE(other.send({second}));
    cutter.cutAfterAnswersOf(6LL << 20);
    // Without this refusal the retry within the same pass could already place the file, and the
    // list would be empty when the pass ends.
    faults.failFetchRows = 1;
    takeLog();
    run(engine.syncNow());
    lines = takeLog();
    EXPECT_TRUE(lines.contains(
        u"⚠️ allegato "_qs + second.name() + u": record incompleto o asset non scaricato, lo ri-chiederò"_qs))
        << qPrintable(lines.join(u'\n'));
    // Exactly one such line: the pass retries the record once and leaves the rest to the next
    // pass.
    EXPECT_EQ(count(lines, u"allegato "_qs + second.name() + u": ancora non recuperabile"_qs), 1);
    EXPECT_EQ(retryList(), QStringList{second.name()});
    EXPECT_FALSE(QFile::exists(folder + u"/attachments/seconda.wav"_qs));
    run(engine.syncNow());
    EXPECT_EQ(SyncFiles::fileSize(folder + u"/attachments/seconda.wav"_qs), 12LL << 20);
    EXPECT_TRUE(retryList().isEmpty());
}

// Each try of a file while the server is full costs an upload chunk: a held file goes again only
// once the room the server shows fits it, at a whole pass or when a save the server took shows it.
TEST_F(SyncDownloadsTest, FilesHeldForRoomGoOnlyOnceTheServerShowsRoomForThem)
{
    const QString folder = makeMeetingFolder(m_root, kHere, {{u"notes.md"_qs, "# Riunione\n"}});
    m_store->reload();
    FaultyDatabase &faults = faulty(*m_database);
    SyncEngine &engine = launch(&faults);
    startQuietly(engine);
    // 2000 free bytes are enough for the short note saved further down but for neither file, of
    // 20,000 and 60,000 bytes.
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = used_bytes + 2000 WHERE id = %1"_qs), QString());
    writeFile(folder + u"/attachments/piccolo.bin"_qs, noise(20'000));
    writeFile(folder + u"/attachments/grande.bin"_qs, noise(60'000));
    m_store->reload();
    run(engine.syncNow());
    ASSERT_EQ(faults.puts, 2) << "one refused chunk each";
    EXPECT_EQ(completeFiles(), u"0"_qs);

    // Still full: whole passes, and one that saves a note, send no chunk.
    for (int pass = 0; pass < 3; ++pass)
        run(engine.syncNow());
    writeFile(folder + u"/notes.md"_qs, "# Riunione\nuna riga\n");
    run(engine.syncNow());
    EXPECT_EQ(faults.puts, 2) << qPrintable(takeLog().join(u'\n'));
    // Shows that the passes did ask the server for its room, and sent no chunk because of the
    // answer.
    EXPECT_GT(faults.rooms, 0);

    // Room for the smaller one: it goes, the other waits.
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = used_bytes + 30000 WHERE id = %1"_qs), QString());
    takeLog();
    run(engine.syncNow());
    // With 30,000 bytes free the 20,000-byte file fits and the 60,000-byte one does not, so just
    // one more chunk is sent, 2 + 1.
    EXPECT_EQ(faults.puts, 3);
    EXPECT_EQ(completeFiles(), u"1"_qs);
    EXPECT_TRUE(takeLog().contains(u"spazio sul server: 30000 byte liberi, ritento 1 file trattenuti"_qs));

    // The quota lifted while the other computer saves: a pass that its notice starts sends a note
    // here, the server's answer shows the room, and the file goes in the same pass.
    ASSERT_EQ(admin(u"UPDATE norvane.accounts SET quota_bytes = NULL WHERE id = %1"_qs), QString());
    Elsewhere other(m_account, m_rootKey);
    SyncRecord note(SyncRecordType::meeting, kLater);
    note.setString(u"notes"_qs, u"dall'altro"_qs);
    ASSERT_TRUE(other.send({note}));
    writeFile(folder + u"/notes.md"_qs, "# Riunione\nuna riga\ne un'altra\n");
    // A notice pass differs from the whole passes above: here the room is learned from the answer
    // to the note's save, so the edited note is needed for the file to go.
    run(engine.syncNow(SyncEngine::PassKind::notice));
    EXPECT_EQ(faults.puts, 4) << qPrintable(takeLog().join(u'\n'));
    EXPECT_EQ(completeFiles(), u"2"_qs);
}

// A server whose schema cannot tell its room (version 2, its owner not yet come by) still syncs:
// the held files are tried once an hour.
TEST_F(SyncDownloadsTest, OnAServerThatCannotTellItsRoomHeldFilesAreTriedOnceAnHour)
{
    SyncTestServer &server = SyncTestServer::shared();
    // The schema is altered below, so the test works on a database of its own, named after the
    // account's role to keep it apart from others on the shared server.
    const QString name = u"v2_"_qs + m_account.role;
    ASSERT_EQ(server.admin(u"CREATE DATABASE %1 TEMPLATE norvane_template OWNER norvane_owner"_qs.arg(name)),
        QString());
    const auto older = [&](const QString &sql) { return server.admin(sql.arg(m_account.role), name); };
    // Roles belong to the whole PostgreSQL server, but the accounts table belongs to one database,
    // so the account's row has to be added to the copy by hand.
    ASSERT_EQ(older(u"DROP FUNCTION norvane.room(); UPDATE norvane.schema_version SET version = 2; "
                    u"INSERT INTO norvane.accounts (role) VALUES ('%1')"_qs),
        QString());
    QMap<QString, QString> options = SyncTestServer::shared().options(m_account);
    options.insert(u"dbname"_qs, name);
    PgCloudDatabase database({.options = options, .password = m_account.password, .device = u"questo"_qs});
    const QString folder = makeMeetingFolder(m_root, kHere, {{u"notes.md"_qs, "# Riunione\n"}});
    m_store->reload();
    FaultyDatabase &faults = faulty(database);
    SyncEngine &engine = launch(&faults);
    startQuietly(engine);
    ASSERT_EQ(engine.status(), SyncEngine::Status::idle);
    // Filled in two steps. The two-argument arg() puts the amount in place of %2 and a literal
    // "%1" in place of %1, which older() then replaces with the role.
    const QString quota = u"UPDATE norvane.accounts SET quota_bytes = %2 WHERE role = '%1'"_qs;
    ASSERT_EQ(older(quota.arg(u"%1"_qs, u"used_bytes + 2000"_qs)), QString());
    writeFile(folder + u"/attachments/grande.bin"_qs, noise(60'000));
    m_store->reload();
    run(engine.syncNow());
    ASSERT_EQ(faults.puts, 1);

    // The delay counts from the previous step, while puts is the running total since the engine
    // was launched.
    struct Step {
        std::chrono::minutes later;
        bool roomMade;
        int puts;
    };
    // At 30 minutes nothing is tried; at 61 the file is tried and refused, making 2. One minute
    // later there is room, but this server cannot say so and the hour starts from the last try, so
    // the total stays at 2. After 61 more minutes the third try goes through.
    for (const Step &step : {Step{std::chrono::minutes(30), false, 1},
             Step{std::chrono::minutes(31), false, 2},
             Step{std::chrono::minutes(1), true, 2},
             Step{std::chrono::minutes(61), true, 3}}) {
        if (step.roomMade) {
            ASSERT_EQ(older(quota.arg(u"%1"_qs, u"NULL"_qs)), QString());
        }
        m_clock.advance(step.later);
        run(engine.syncNow());
        EXPECT_EQ(faults.puts, step.puts) << step.later.count();
    }
    EXPECT_TRUE(engine.engine()->state().pendingRecordZoneChanges().isEmpty());
    // The connection is a local of this test and is destroyed before TearDown() runs, so the
    // engine and then the wrapper must let go of it here.
    m_engine.reset();
    m_faulty.reset();
}
