/*
 * Runs the sync engine against a test server and checks what it remembers when sync is switched
 * off, started over, probed or has its zone reset. A test launches an engine, fills the local
 * memory with known entries, empties the log, runs one operation, then compares log lines and
 * memory with what it expects. Where a start would go on to write a memory of its own, a hook on
 * the log takes the snapshot as a given line appears, between the operation and the first pass.
 * The order therefore matters: entries are planted after the start that precedes them, and the log
 * is emptied just before the step under test.
 */
#include "Core/base/FileIO.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/cloud/RecordVersions.h"
#include "tests/sync/SyncServerFixture.h"
#include "tests/sync/SyncStoreView.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

namespace {

// The parked attachment's JSON in the fixture below spells this value out again, so the two must
// change together.
const QString kHere = u"2026-03-04_09-00-00"_qs;

class SyncSwitchTest : public SyncServerTest
{
protected:
    void TearDown() override
    {
        // The arguments sit on the shared defaults and would outlive the test: a leftover syncDump
        // or syncResetZone would probe or reset at the next test's first start.
        Defaults::shared().setArguments({});
        SyncServerTest::TearDown();
    }

    // What this computer remembers of the server, as files of the application-support folder.
    // Every file of the application-support folder but the sync store's own, and what the store
    // holds, keyed as the files it replaced.
    static QMap<QString, QByteArray> memory()
    {
        const QString support = Storage::appSupportDirectory();
        QMap<QString, QByteArray> files = syncStoreView();
        QDirIterator it(support, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The extra 1 drops the separator, so the key is relative: with a support folder
            // "/t/app" (6 characters), "/t/app/pending-attachments/x.bin" becomes
            // "pending-attachments/x.bin".
            const QString relative = path.mid(support.size() + 1);
            // A prefix test rather than equality, so files whose names extend the store's name are
            // left out too. The store is compared through its entries, not its bytes.
            if (!relative.startsWith(SyncStore::fileName()))
                files.insert(relative, readFile(path));
        }
        return files;
    }
    // Merge bases, a cached record, both indexes and a parked attachment.
    static void remember()
    {
        // The zone reset test looks for this very text under shadow/, so the value is part of that
        // check.
        SyncShadow::record(u"base"_qs, kHere, u"notes.md"_qs);
        SyncRecord cached(SyncRecordType::meeting, kHere);
        cached.system().tag = u"3"_qs;
        SyncRecordCache::remember(cached);
        SyncAttachmentIndex::write(
            {{SyncAttachmentID::recordName(kHere, u"a.pdf"_qs), {.meeting = kHere, .name = u"a.pdf"_qs, .size = 1}}});
        SyncAudioIndex::write({{SyncAudioID::recordName(kHere), {.meeting = kHere, .size = 2}}});
        SyncTranscriptIndex::setFiles(kHere, {{u"transcript.txt"_qs, {.size = 3, .mtime = 4, .sha256 = {}}}});
        RecordVersions versions(RecordVersions::defaultPath());
        versions.raise(QByteArray(32, 'r'), 5, QByteArray(32, 'd'));
        // Flushed explicitly, so that what later snapshots find does not hang on the lifetime of
        // this local object.
        versions.flush();
        // A parked attachment is two files sharing one record name, the bytes in .bin and the
        // description in .json. It uses b.pdf, distinct from the a.pdf of the index above.
        const QString parked = SyncEngine::parkedDirectory() + u'/' + SyncAttachmentID::recordName(kHere, u"b.pdf"_qs);
        writeFile(parked + u".bin"_qs, "in attesa");
        writeFile(parked + u".json"_qs, R"({"meeting":"2026-03-04_09-00-00","name":"b.pdf"})");
    }
    // True only when each place looked at is empty, and the parked folder itself must be gone, not
    // just emptied. The record versions and the state file are not looked at here, so a test that
    // cares about them has to check them itself.
    static bool remembersNothing()
    {
        return SyncShadow::base(kHere, u"notes.md"_qs).isEmpty() && !SyncRecordCache::base(kHere)
            && SyncAttachmentIndex::entries().isEmpty() && SyncAudioIndex::entries().isEmpty()
            && SyncTranscriptIndex::entries().isEmpty() && !QFile::exists(SyncEngine::parkedDirectory());
    }
    QString identity() const
    {
        // Gives an empty string when the status call yields no value.
        const auto status = QCoro::waitFor(m_database->accountStatus());
        return status ? status->identity : QString();
    }
    // Position of the first line with this prefix, or -1. Callers compare positions to prove the
    // order of log lines, so only the first match counts.
    static qsizetype indexOf(const QStringList &lines, const QString &start)
    {
        const auto it
            = std::find_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
        return it == lines.end() ? -1 : it - lines.begin();
    }
};

} // namespace

TEST_F(SyncSwitchTest, SwitchingOffKeepsWhatWasSynchronised)
{
    SyncEngine &engine = launch();
    run(engine.start());
    // Planted after the start, so that the start's own pass cannot overwrite the entries before
    // the snapshot.
    remember();
    const QMap<QString, QByteArray> kept = memory();
    // Without a state file the comparison after switching off could pass while saying nothing
    // about the bookmark.
    ASSERT_TRUE(kept.contains(u"sync-state.dat"_qs));
    takeLog();

    run(engine.setEnabled(false));
    // The whole log is compared, so one more line while switching off fails the test.
    EXPECT_EQ(takeLog(), QStringList{u"sincronizzazione disattivata su questo dispositivo"_qs});
    EXPECT_EQ(engine.status(), SyncEngine::Status::off);
    EXPECT_FALSE(engine.engine());
    EXPECT_EQ(Defaults::shared().boolean(u"syncEnabled"_qs), false);
    EXPECT_EQ(memory(), kept);
    // A pass asked for while off gets as far as the start guard, which logs its refusal and leaves
    // no engine behind.
    run(engine.syncNow());
    EXPECT_TRUE(takeLog().contains(u"motore NON avviato: sincronizzazione disattivata dall'utente"_qs));

    // On again: it goes on from where it stopped; on while running changes only the setting.
    run(engine.setEnabled(true));
    EXPECT_TRUE(takeLog().contains(u"stato precedente: presente (fetch incrementale)"_qs));
    ASSERT_TRUE(engine.engine());
    // The address is kept to show that a second switch-on does not replace the running engine.
    const CloudEngine *running = engine.engine();
    takeLog();
    run(engine.setEnabled(true));
    const QStringList again = takeLog();
    // The sum is zero only if neither a line about the previous state nor one about the engine was
    // logged, that is, if no second start was attempted.
    EXPECT_EQ(count(again, u"stato precedente: "_qs) + count(again, u"motore "_qs), 0) << qPrintable(again.join(u'\n'));
    EXPECT_EQ(engine.engine(), running);
}

TEST_F(SyncSwitchTest, StartingOverForgetsTheMemoryButKeepsTheNotices)
{
    makeMeetingFolder(m_root, kHere, {{u"notes.md"_qs, "nota"}});
    m_store->reload();
    SyncEngine &engine = launch();
    run(engine.start());
    remember();
    // These three notices concern the user's files rather than the server, and are expected to
    // survive the reset that empties the rest.
    engine.conflicts().markConflict(kHere);
    engine.conflicts().markAttachmentConflict(kHere);
    engine.setAudioHeld({kHere});
    takeLog();

    // What the new start finds: the first pass that follows writes a memory of its own.
    bool forgotten = false;
    // Evaluated while the line is being logged. Checking after the run would be too late, since
    // the first pass has refilled some of the memory by then.
    m_onLine = [&](const QString &line) {
        if (line.startsWith(u"stato precedente: "_qs))
            forgotten = remembersNothing();
    };
    run(engine.resyncFromScratch());
    QStringList lines = takeLog();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), u"«Risincronizza da capo»: dimentico segnalibro, ombre e buste"_qs);
    EXPECT_TRUE(lines.contains(u"stato precedente: NESSUNO (riparto da zero: devo scaricare tutto)"_qs));
    EXPECT_TRUE(forgotten);
    // The hook holds a reference to a local and would run again at later starts, so it is removed
    // once its answer has been read.
    m_onLine = {};
    EXPECT_TRUE(engine.engine());
    EXPECT_EQ(engine.conflicts().conflictedList(), QStringList{kHere});
    EXPECT_EQ(engine.conflicts().attachmentConflictedList(), QStringList{kHere});
    EXPECT_EQ(engine.audioHeld(), QSet<QString>{kHere});

    // Switched off: the memory goes all the same, and the start stops at its guard.
    run(engine.setEnabled(false));
    // Filled again while off, so that the second reset has something to forget.
    remember();
    takeLog();
    run(engine.resyncFromScratch());
    lines = takeLog();
    // No hook is needed this time: the start stops at its guard, so no pass writes anything before
    // this check.
    EXPECT_TRUE(remembersNothing());
    EXPECT_TRUE(lines.contains(u"motore NON avviato: sincronizzazione disattivata dall'utente"_qs));
    EXPECT_FALSE(engine.engine());
    EXPECT_EQ(engine.status(), SyncEngine::Status::off);

    // Nothing left to forget: no warning, and the engine starts.
    Defaults::shared().set(u"syncEnabled"_qs, true);
    ASSERT_FALSE(QFile::exists(SyncEngine::stateFilePath()));
    run(engine.resyncFromScratch());
    lines = takeLog();
    // Removing a state file that does not exist must not be reported as a failure.
    EXPECT_EQ(count(lines, u"⚠️"_qs), 0) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(engine.engine());
}

TEST_F(SyncSwitchTest, TheProbeLogsWhatTheServerHoldsAndChangesNothing)
{
    Elsewhere other(m_account, m_rootKey);
    ASSERT_TRUE(other.send({})); // an empty zone
    Defaults::shared().setArgument(u"syncDump"_qs, u"YES"_qs);

    // An empty zone: one page, nothing counted.
    takeLog();
    run(launch().start());
    QStringList lines = takeLog();
    // Fixed positions prove the order: the probe's lines come first, and the engine reads its
    // previous state only afterwards.
    EXPECT_EQ(lines.at(0),
        u"🔍 SONDA — applicazione "_qs + QCoreApplication::applicationName() + u" · container "_qs + identity());
    EXPECT_EQ(lines.at(1), u"🔍 zone sul server: NorvaneZone (1)"_qs);
    EXPECT_EQ(lines.at(2), u"🔍 record nella zona: 0 in 1 pagine → [:]"_qs);
    EXPECT_EQ(lines.at(3), u"stato precedente: NESSUNO (riparto da zero: devo scaricare tutto)"_qs);

    // Records of three types (this computer's first pass sent its settings), and the attachments
    // the index names, found or not, with a parent or not.
    SyncRecord note(SyncRecordType::meeting, kHere);
    note.setString(u"notes"_qs, u"nota"_qs);
    SyncRecord verbale(SyncRecordType::attachment, SyncAttachmentID::recordName(kHere, u"verbale.pdf"_qs));
    verbale.setString(u"name"_qs, u"verbale.pdf"_qs);
    verbale.setParent(kHere);
    SyncRecord orphan(SyncRecordType::attachment, SyncAttachmentID::recordName(kHere, u"solo.txt"_qs));
    orphan.setString(u"name"_qs, u"solo.txt"_qs);
    ASSERT_TRUE(other.send({note, verbale, orphan}));
    // This one goes into the index but is never sent, which makes it the attachment the server
    // lacks.
    const QString lost = SyncAttachmentID::recordName(kHere, u"perso.pdf"_qs);
    SyncAttachmentIndex::write({{verbale.name(), {.meeting = kHere, .name = u"verbale.pdf"_qs}},
        {orphan.name(), {.meeting = kHere, .name = u"solo.txt"_qs}},
        {lost, {.meeting = kHere, .name = u"perso.pdf"_qs}}});
    // Taken after the index is written, so that the later comparison covers only what the probe
    // does.
    const QMap<QString, QByteArray> before = memory();
    QMap<QString, QByteArray> afterProbe;
    m_onLine = [&](const QString &line) {
        if (line.startsWith(u"stato precedente: "_qs))
            afterProbe = memory();
    };
    takeLog();
    run(launch().start());
    m_onLine = {};
    lines = takeLog();
    const qsizetype state = indexOf(lines, u"stato precedente: "_qs);
    // Keeps the lines before the previous state is read, which are the probe's own. With no such
    // line, the position is -1 and mid returns the whole log.
    const QStringList probe = lines.mid(0, state);
    // The four are the meeting, the two attachments and the settings record left by the start
    // above.
    EXPECT_TRUE(
        probe.contains(u"🔍 record nella zona: 4 in 1 pagine → [\"Attachment\": 2, \"Meeting\": 1, \"Settings\": 1]"_qs))
        << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(probe.contains(
        u"🔍 allegato «verbale.pdf» → ✅ IL SERVER CE L'HA (tipo Attachment, padre "_qs + kHere + u")"_qs));
    EXPECT_TRUE(probe.contains(u"🔍 allegato «solo.txt» → ✅ IL SERVER CE L'HA (tipo Attachment, padre nessuno)"_qs));
    EXPECT_EQ(count(probe, u"🔍 allegato «perso.pdf» → ❌ IL SERVER NON CE L'HA — CloudError 11"_qs), 1);
    EXPECT_EQ(afterProbe, before) << "the probe writes nothing";

    // The option is never written to the defaults, and a stored value does not run the probe.
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains("syncDump"));
    // With the argument gone and the same name stored as true, only the stored value could trigger
    // the probe, and it must not.
    Defaults::shared().setArguments({});
    Defaults::shared().set(u"syncDump"_qs, true);
    run(launch().start());
    EXPECT_EQ(count(takeLog(), u"🔍"_qs), 0);
    Defaults::shared().remove(u"syncDump"_qs);

    // Without an account nothing of it runs.
    Defaults::shared().setArgument(u"syncDump"_qs, u"YES"_qs);
    // The backend is replaced before the start, and its key provider yields nothing, so the start
    // ends before the probe.
    launch().setBackend(m_database.get(), [] { return std::optional<Keyring>(); });
    run(m_engine->start());
    lines = takeLog();
    EXPECT_EQ(count(lines, u"🔍"_qs), 0);
    EXPECT_EQ(count(lines, u"motore NON avviato: account sul server di sincronizzazione non disponibile"_qs), 1);
}

TEST_F(SyncSwitchTest, TheProbeReadsEveryPageAndCountsWhatDoesNotOpen)
{
    Elsewhere other(m_account, m_rootKey);
    QList<SyncRecord> notes;
    for (int i = 0; i < 5; ++i) {
        // Gives the names 2026-03-01 to 2026-03-05, five distinct records of one type.
        notes.append(SyncRecord(SyncRecordType::meeting, u"2026-03-0%1_09-00-00"_qs.arg(i + 1)));
        notes.last().setString(u"notes"_qs, u"nota %1"_qs.arg(i));
    }
    ASSERT_TRUE(other.send(notes));
    // One record altered on the server, one deleted there (a tombstone is no record).
    ASSERT_EQ(admin(u"UPDATE norvane.records SET payload = set_byte(payload, 40, get_byte(payload, 40) # 1) "
                    u"WHERE account = %1 AND seq = (SELECT min(seq) FROM norvane.records WHERE account = %1)"_qs),
        QString());
    ASSERT_EQ(admin(u"UPDATE norvane.records SET payload = NULL "
                    u"WHERE account = %1 AND seq = (SELECT max(seq) FROM norvane.records WHERE account = %1)"_qs),
        QString());

    const Keyring key(1, m_rootKey);
    const QString account = identity();
    struct Case {
        int pageSize;
        int pages;
    };
    // Five rows: pages of two end on the third; a page of five ends at once; six leave room.
    for (const Case &c : QList<Case>{{2, 3}, {5, 1}, {6, 1}, {4, 2}}) {
        // The tombstone still takes a place in a page: size 4 gives 4 + 1 rows, hence two pages,
        // though only four records are counted.
        SCOPED_TRACE(c.pageSize);
        const CloudProbe probe = QCoro::waitFor(CloudEngine::probe(m_database.get(), key, account, {}, c.pageSize));
        ASSERT_TRUE(probe.records);
        EXPECT_EQ(probe.records->pages, c.pages);
        // Of five rows one is a tombstone, leaving 4. The altered record is in that total and also
        // in the unreadable count, but its type cannot be read, so the meetings are 3.
        EXPECT_EQ(probe.records->total, 4);
        EXPECT_EQ(probe.records->unreadable, 1);
        EXPECT_EQ(probe.records->byType, (QMap<QString, int>{{SyncRecordType::meeting, 3}}));
    }
    // With another key nothing opens.
    const Keyring foreign(1, Keyring::newRootKey());
    const CloudProbe stranger = QCoro::waitFor(CloudEngine::probe(m_database.get(), foreign, account, {}));
    ASSERT_TRUE(stranger.zones);
    EXPECT_EQ(stranger.zones->size(), 1);
    EXPECT_NE(stranger.zones->first(), kSyncZone) << "a zone this key does not name shows its id";
    EXPECT_FALSE(stranger.records) << "this key's zone is not there";
}

TEST_F(SyncSwitchTest, TheZoneResetForgetsWhatTheServerHeldEvenWhenItFails)
{
    Defaults::shared().setArgument(u"syncResetZone"_qs, u"YES"_qs);
    struct Case {
        const char *what;
        bool zoneThere;
    };
    // The order matters: the failing case needs an account whose zone was never created, and each
    // start leaves an engine running that may create one.
    for (const Case &c : QList<Case>{{"no zone yet: the deletion fails", false}, {"a zone", true}}) {
        SCOPED_TRACE(c.what);
        if (c.zoneThere) {
            // The option is lifted for one ordinary start, so that a zone exists, then put back
            // for the start under test.
            Defaults::shared().setArguments({});
            run(launch().start());
            Defaults::shared().setArgument(u"syncResetZone"_qs, u"YES"_qs);
        }
        remember();
        // Stands in for a bookmark, so that its absence from the snapshot shows the reset removed
        // it.
        writeFile(SyncEngine::stateFilePath(), "uno stato");
        // The memory when the reset is done; the pass after it finds the zone deleted and forgets
        // on its own account.
        QMap<QString, QByteArray> reset;
        m_onLine = [&](const QString &line) {
            if (line == u"zona azzerata: il server è vuoto"_qs)
                reset = memory();
        };
        takeLog();
        run(launch().start());
        m_onLine = {};
        const QStringList lines = takeLog();
        const qsizetype begun = indexOf(lines, u"⚠️ AZZERO LA ZONA sul server (attrezzo di servizio)"_qs);
        const qsizetype done = indexOf(lines, u"zona azzerata: il server è vuoto"_qs);
        EXPECT_GE(begun, 0) << qPrintable(lines.join(u'\n'));
        // Consecutive lines in both cases: a failed deletion puts nothing between them and does
        // not stop the local memory from being dropped.
        EXPECT_EQ(done, begun + 1);
        EXPECT_EQ(indexOf(lines, u"stato precedente: NESSUNO (riparto da zero: devo scaricare tutto)"_qs), done + 1);
        // The state file, the record cache and the indexes go; the merge bases and the parked
        // attachments stay.
        const QString parked = u"pending-attachments/"_qs + SyncAttachmentID::recordName(kHere, u"b.pdf"_qs);
        // If the hook never fired, the snapshot would be empty and the absence checks would pass
        // by themselves. The merge base and parked files expected below rule that out.
        EXPECT_FALSE(reset.contains(u"sync-state.dat"_qs));
        EXPECT_FALSE(std::any_of(reset.keyBegin(), reset.keyEnd(), [](const QString &path) {
            return path.startsWith(u"records/"_qs) || path.startsWith(u"attachments.json/"_qs)
                || path.startsWith(u"audio-sync.json/"_qs) || path.startsWith(u"transcripts.json/"_qs)
                || path == u"record-versions"_qs;
        }));
        EXPECT_EQ(reset.value(u"shadow/"_qs + kHere + u"/notes.md"_qs), "base");
        EXPECT_TRUE(reset.contains(parked + u".bin"_qs) && reset.contains(parked + u".json"_qs));
        EXPECT_EQ(count(lines, u"⚠️ AZZERO LA ZONA"_qs), 1) << "once a start";
        EXPECT_TRUE(m_engine->engine()) << qPrintable(lines.join(u'\n'));
    }
    // The block raises an error unless exactly one deletion is recorded, and the error would come
    // back as text. Two resets ran, but the one without a zone left no record.
    EXPECT_EQ(admin(u"DO $$ BEGIN IF (SELECT count(*) FROM norvane.database_changes WHERE account = %1 "
                    u"AND kind = 'delete') <> 1 THEN RAISE EXCEPTION 'not deleted once'; END IF; END $$"_qs),
        QString());
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains("syncResetZone"));
}
