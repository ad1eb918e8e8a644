/*
 * Hands attachment and audio records straight to a SyncEngine and checks what lands in the
 * library, the parked folder, the fingerprint indexes, the retry list, the conflict marks and the
 * sync log. A record that arrives is written into its meeting's folder, set beside a differing
 * local file, parked until its meeting exists, listed to be fetched again, or refused because its
 * names could leave their folder. The fingerprint (size and modification time) stored in the index
 * decides whether a local file still is what was last synced. The tests share process-wide state
 * (Defaults, the log sink, the write gate, the indexes), so they clear it between steps where a
 * leftover would make a check pass by itself.
 */
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "platform/crypto/Crypto.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A library with a store, the engine over it (no server: records are handed to its dispatch as
// a fetch would), downloaded files in a folder of their own, and the sync log.
class SyncAttachmentsTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_root = Storage::recordingsDirectory();
        // The sink captures this, so TearDown has to remove it before the fixture is gone. Lines
        // of other areas are dropped, which lets tests compare the whole log.
        Log::setSinkForTests([this](Log::Area area, const QString &line) {
            if (area == Log::Area::sync)
                m_log.append(line);
        });
        m_store = std::make_unique<MeetingStore>();
        // The engine sees later changes of m_clock: tests move the clock with set() and expect the
        // next flush to use the new time.
        m_engine = std::make_unique<SyncEngine>(Defaults::shared(), m_clock);
        m_engine->setStore(m_store.get());
    }
    void TearDown() override
    {
        // The gate is global. Clearing it here covers a test that ended before it removed its own
        // gate, which would otherwise block writes in the next one.
        FileIO::setWriteGate(nullptr);
        // The engine was given a bare pointer to the store, so it has to go first.
        m_engine.reset();
        m_store.reset();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // A verified download, as the engine hands it to an applier.
    QString downloaded(const QByteArray &bytes)
    {
        // The counter gives each download its own path, so a second record never replaces the
        // bytes a first one still points to.
        const QString path = tempPath(u"downloads/%1"_qs.arg(++m_downloads));
        writeFile(path, bytes);
        return path;
    }
    // With nullopt the record still has a "file" asset, but one with no path and no hash: the
    // shape of a record whose download did not come with it.
    SyncRecord attachment(const QString &meeting, const QString &name, std::optional<QByteArray> bytes)
    {
        SyncRecord record(SyncRecordType::attachment, SyncAttachmentID::recordName(meeting, name));
        record.setString(u"meeting"_qs, meeting);
        record.setString(u"name"_qs, name);
        record.setParent(meeting);
        record.system().tag = u"9"_qs;
        if (bytes)
            record.setAsset(u"file"_qs, SyncAsset{.path = downloaded(*bytes), .sha256 = Crypto::sha256(*bytes)});
        else
            record.setAsset(u"file"_qs, SyncAsset{});
        return record;
    }
    // Unlike attachment(), nullopt here leaves the "file" field out altogether, and no parent is
    // set.
    SyncRecord audio(const QString &meeting, std::optional<QByteArray> bytes)
    {
        SyncRecord record(SyncRecordType::audio, SyncAudioID::recordName(meeting));
        record.setString(u"meeting"_qs, meeting);
        record.setString(u"name"_qs, u"audio.m4a"_qs);
        record.system().tag = u"9"_qs;
        if (bytes)
            record.setAsset(u"file"_qs, SyncAsset{.path = downloaded(*bytes), .sha256 = Crypto::sha256(*bytes)});
        return record;
    }
    // Every file under a folder with its bytes, by path relative to it.
    static QMap<QString, QByteArray> tree(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        // Hidden and system files are listed too, so a stray dot file left by a write shows up in
        // the comparisons. A folder that does not exist gives an empty map, which is what the
        // checks on the parked folder rely on.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The extra 1 skips the slash, so the folder must be passed without one at its end:
            // "/r/m" and "/r/m/attachments/a.pdf" give "attachments/a.pdf".
            files.insert(path.mid(folder.size() + 1), readFile(path));
        }
        return files;
    }
    QMap<QString, QByteArray> library() const
    {
        QMap<QString, QByteArray> files = tree(m_root);
        // The sync's own marker file is left out, so that an untouched library compares as empty
        // or equal whether or not the marker has been written.
        files.remove(u".norvane-prova-sync"_qs);
        return files;
    }
    static void indexAs(
        const QString &recordName, const QString &meeting, const QString &name, qint64 size, double mtime)
    {
        // Reads the whole index, sets one entry and writes it all back, so the other entries stay.
        // Passing a size or time that differs from the file's makes the file look changed since
        // the last sync.
        SyncAttachmentIndex::Index index = SyncAttachmentIndex::entries();
        index.insert(recordName, {.meeting = meeting, .name = name, .size = size, .mtime = mtime});
        SyncAttachmentIndex::write(index);
    }
    static QStringList retryList()
    {
        // A list that was never stored and an empty one both read as empty here.
        return Defaults::shared().stringArray(u"syncAttachmentsToRetry"_qs).value_or(QStringList());
    }
    static void setMTime(const QString &path, qint64 seconds)
    {
        // The first element is the access time and the second the modification time, both with
        // zero nanoseconds, so ages can be tested to the exact second. The ASSERT below only
        // leaves this helper; the calling test goes on.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    // Returns the lines and leaves the log empty, so each check sees only what happened since the
    // last call.
    QStringList takeLog() { return std::exchange(m_log, {}); }
    static qsizetype warnings(const QStringList &lines)
    {
        return std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(u"⚠️"_qs); });
    }

    QString m_root;
    // Declared before the engine that uses it, so it is destroyed after it.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<MeetingStore> m_store;
    std::unique_ptr<SyncEngine> m_engine;
    QStringList m_log;
    int m_downloads = 0;
};

const QString kMeeting = u"2026-03-04_09-00-00"_qs;

} // namespace

// Each case prepares one local state, applies the same record carrying "nuovo", and checks files,
// conflict mark, log and index together. The rule under test: the arrived file takes the name in
// every case, and a local file is moved to a free name only if it differs both from what was last
// synced and from the arrived bytes.
TEST_F(SyncAttachmentsTest, AnArrivedAttachmentReplacesOnlyWhatWasSyncedOrIsEqual)
{
    struct Case {
        const char *what;
        QString home; // where the meeting folder lies under the root
        std::function<void(const QString &folder)> local;
        QMap<QString, QByteArray> after; // the meeting folder's files
        // Also fixes the number of warnings: exactly one with a conflict, none without.
        bool conflict;
        // Left empty where the wording of the log is not checked.
        QString line;
    };
    const QString received = u"allegato ricevuto: "_qs + kMeeting + u"/report.pdf"_qs;
    const auto localFile = [](const QByteArray &bytes) {
        // The bytes are captured by copy, because the returned function runs later, in the loop,
        // when the argument is gone.
        return [bytes](const QString &folder) { writeFile(folder + u"/attachments/report.pdf"_qs, bytes); };
    };
    const QString recordName = SyncAttachmentID::recordName(kMeeting, u"report.pdf"_qs);
    const QList<Case> cases{
        {"nothing there: written", {}, {}, {{u"attachments/report.pdf"_qs, "nuovo"}}, false, received},
        {"as last synced, other bytes: replaced",
            {},
            [&](const QString &folder) {
                const QString path = folder + u"/attachments/report.pdf"_qs;
                writeFile(path, "vecchio");
                // Size and time are measured from the file just written, so the index matches it.
                // "vecchio" therefore counts as already synced and may be replaced without keeping
                // a copy.
                indexAs(recordName, kMeeting, u"report.pdf"_qs, SyncFiles::fileSize(path), SyncFiles::fileMTime(path));
            },
            {{u"attachments/report.pdf"_qs, "nuovo"}},
            false,
            received},
        {"never synced, the same bytes: written over",
            {},
            localFile("nuovo"),
            {{u"attachments/report.pdf"_qs, "nuovo"}},
            false,
            received},
        {"changed here and different: both kept",
            {},
            [&](const QString &folder) {
                const QString path = folder + u"/attachments/report.pdf"_qs;
                writeFile(path, "mio, cambiato");
                // The index says 7 bytes while "mio, cambiato" has 13. The time is the file's own,
                // so the size alone has to reveal the local change.
                indexAs(recordName, kMeeting, u"report.pdf"_qs, 7, SyncFiles::fileMTime(path));
            },
            {{u"attachments/report.pdf"_qs, "nuovo"}, {u"attachments/report 1.pdf"_qs, "mio, cambiato"}},
            true,
            u"⚠️ "_qs + kMeeting
                + u": «report.pdf» esisteva già ed è un file DIVERSO — il mio diventa «report 1.pdf», li tengo entrambi"_qs},
        {"an index time with no whole seconds matches no file",
            {},
            [&](const QString &folder) {
                writeFile(folder + u"/attachments/report.pdf"_qs, "vecchio");
                // "vecchio" does have 7 bytes, so only the time can tell them apart. 1e300 is far
                // outside the range of a 64-bit integer, and the entry must neither match by
                // accident nor break the comparison.
                indexAs(recordName, kMeeting, u"report.pdf"_qs, 7, 1e300);
            },
            {{u"attachments/report.pdf"_qs, "nuovo"}, {u"attachments/report 1.pdf"_qs, "vecchio"}},
            true,
            {}},
        {"the next free number",
            {},
            [](const QString &folder) {
                writeFile(folder + u"/attachments/report.pdf"_qs, "mio");
                // With "report 1.pdf" taken by an unrelated file, the local one has to become
                // "report 2.pdf", and "altro" must stay as it is.
                writeFile(folder + u"/attachments/report 1.pdf"_qs, "altro");
            },
            {{u"attachments/report.pdf"_qs, "nuovo"},
                {u"attachments/report 1.pdf"_qs, "altro"},
                {u"attachments/report 2.pdf"_qs, "mio"}},
            true,
            {}},
        {"a meeting in the trash", u"_Cestino"_qs, {}, {{u"attachments/report.pdf"_qs, "nuovo"}}, false, received},
        {"a meeting in the notebook", u"_Taccuino"_qs, {}, {{u"attachments/report.pdf"_qs, "nuovo"}}, false, received},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same engine and the same meeting id, so the files, the index and the
        // conflict mark of the previous case have to go. A mark left over would make a later case
        // without conflict fail.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        SyncAttachmentIndex::forgetAll();
        m_engine->conflicts().clearAttachmentConflict(kMeeting);
        const QString folder = makeMeetingFolder(c.home.isEmpty() ? m_root : m_root + u'/' + c.home, kMeeting);
        if (c.local)
            c.local(folder);
        // Drops whatever the preparation logged, since the warnings are counted below.
        takeLog();

        m_engine->apply(attachment(kMeeting, u"report.pdf"_qs, QByteArray("nuovo")));

        QMap<QString, QByteArray> files = tree(folder);
        // The folder's metadata is not part of the expected files.
        files.remove(u"meta.json"_qs);
        EXPECT_EQ(files, c.after);
        EXPECT_EQ(m_engine->conflicts().attachmentConflicted().contains(kMeeting), c.conflict);
        const QStringList lines = takeLog();
        EXPECT_EQ(warnings(lines), c.conflict ? 1 : 0) << qPrintable(lines.join(u'\n'));
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(lines.contains(c.line)) << qPrintable(lines.join(u'\n'));
        }
        // The index holds the file as it now is, so the scan finds it unchanged.
        const SyncAttachmentIndex::Entry entry = SyncAttachmentIndex::entries().value(recordName);
        // Compared with the file on disk rather than with fixed numbers, because the modification
        // time is whatever the write gave it.
        EXPECT_EQ(entry.fingerprint(), SyncFiles::fingerprint(folder + u"/attachments/report.pdf"_qs));
        EXPECT_EQ(entry.meeting, kMeeting);
        EXPECT_TRUE(retryList().isEmpty());
    }
}

// Goes through four ways in which a record cannot be written: no downloaded file, a local file
// that cannot be moved aside, a folder that cannot be made, and names that are not plain path
// components. The first three must end in the retry list; the last is refused for good.
TEST_F(SyncAttachmentsTest, WhatCannotLandComesAgainAndNothingIsLost)
{
    const QString folder = makeMeetingFolder(m_root, kMeeting);
    const QString name = SyncAttachmentID::recordName(kMeeting, u"report.pdf"_qs);

    // No file with the record: the cached copy goes, the name is listed, nothing else changes.
    const QMap<QString, QByteArray> before = library();
    SyncRecord incomplete = attachment(kMeeting, u"report.pdf"_qs, std::nullopt);
    m_engine->apply(incomplete);
    EXPECT_EQ(library(), before);
    EXPECT_FALSE(SyncRecordCache::base(name));
    EXPECT_EQ(retryList(), QStringList{name});
    EXPECT_EQ(takeLog(),
        QStringList{u"⚠️ allegato "_qs + name + u": record incompleto o asset non scaricato, lo ri-chiederò"_qs});
    // The asset now has a path to a real file, so the absent meeting field is the only reason left
    // to treat the record as incomplete.
    incomplete.remove(u"meeting"_qs);
    incomplete.setAsset(u"file"_qs, SyncAsset{.path = downloaded("x")});
    m_engine->apply(incomplete);
    EXPECT_EQ(library(), before) << "a record without its meeting is incomplete too";

    // A different local file that cannot be set aside is never written over.
    writeFile(folder + u"/attachments/report.pdf"_qs, "mio");
    // The gate refuses just the name the local file would be moved to. Other writes go through, so
    // if "mio" survives it is because the engine stopped, not because the final write was blocked
    // too.
    FileIO::setWriteGate([](const QString &path) { return !path.endsWith(u"report 1.pdf"_qs); });
    // The name is already listed from the first step. Without clearing it, the check below would
    // pass even if this attempt listed nothing.
    Defaults::shared().remove(u"syncAttachmentsToRetry"_qs);
    takeLog();
    m_engine->apply(attachment(kMeeting, u"report.pdf"_qs, QByteArray("nuovo")));
    EXPECT_EQ(readFile(folder + u"/attachments/report.pdf"_qs), "mio");
    EXPECT_FALSE(QFile::exists(folder + u"/attachments/report 1.pdf"_qs));
    // No second copy was made, so there is no conflict to show the user yet.
    EXPECT_FALSE(m_engine->conflicts().attachmentConflicted().contains(kMeeting));
    EXPECT_EQ(retryList(), QStringList{name});
    EXPECT_TRUE(m_engine->recordsToRetry().contains(name));
    // An entry here would make the local file pass for the synced one, and the next arrival could
    // then replace it without keeping it.
    EXPECT_FALSE(SyncAttachmentIndex::entries().contains(name));
    FileIO::setWriteGate(nullptr);

    // A failed write: an "attachments" that is a file, not a folder.
    const QString other = makeMeetingFolder(m_root, u"2026-03-05_10-00-00"_qs, {{u"attachments"_qs, "un file"}});
    const QString otherName = SyncAttachmentID::recordName(u"2026-03-05_10-00-00"_qs, u"a.txt"_qs);
    m_engine->apply(attachment(u"2026-03-05_10-00-00"_qs, u"a.txt"_qs, QByteArray("testo")));
    EXPECT_EQ(readFile(other + u"/attachments"_qs), "un file");
    EXPECT_TRUE(retryList().contains(otherName));
    EXPECT_TRUE(m_engine->recordsToRetry().contains(otherName));

    // Names from the server that would leave their folder are dropped and write nothing.
    struct Bad {
        QString meeting;
        QString name;
    };
    // Taken after the steps above, so any file a refused record wrote or changed shows as a
    // difference.
    const QMap<QString, QByteArray> kept = library();
    // The list covers the parent folder as meeting and as name, a path inside either field, and
    // each field empty.
    for (const Bad &bad : QList<Bad>{{u".."_qs, u"x.txt"_qs},
             {kMeeting, u"../x.txt"_qs},
             {kMeeting, u".."_qs},
             {u"a/b"_qs, u"x.txt"_qs},
             {QString(), u"x.txt"_qs},
             {kMeeting, QString()}}) {
        SCOPED_TRACE(qPrintable(bad.meeting + u" | "_qs + bad.name));
        SyncRecord record(SyncRecordType::attachment, SyncAttachmentID::recordName(bad.meeting, bad.name));
        record.setString(u"meeting"_qs, bad.meeting);
        record.setString(u"name"_qs, bad.name);
        record.setAsset(u"file"_qs, SyncAsset{.path = downloaded("fuori")});
        // Called directly instead of through apply(), to see the result: refused is its own
        // outcome, apart from a failure that is tried again.
        EXPECT_EQ(m_engine->applyAttachment(record), SyncEngine::Applied::refused);
        EXPECT_EQ(library(), kept);
        // A meeting that is not found normally leads to parking, so the check of the names has to
        // come before that step as well.
        EXPECT_TRUE(tree(SyncEngine::parkedDirectory()).isEmpty());
    }
}

// An index grown past the size the JSON side files are read to (8 MiB: 100,000 entries): every
// entry stays when a received attachment adds one. It was once read as empty, and written back
// with that one entry.
TEST_F(SyncAttachmentsTest, AnIndexPastTheReadLimitKeepsEveryEntry)
{
    constexpr int entries = 100'000;
    // Must give the same meeting and name as the JSON built below, or the lookups at the end would
    // miss. For i = 61 the meeting ends in "-01", since 61 % 60 is 1 padded to two digits, and the
    // file is "file-61.pdf".
    const auto nameOf = [](int i) {
        return SyncAttachmentID::recordName(u"2024-01-01_00-00-%1"_qs.arg(i % 60, 2, 10, QLatin1Char('0')),
            u"file-%1.pdf"_qs.arg(i));
    };
    // Put together as text and written straight to the index's file, so the entries are there
    // without having passed through the index's own write.
    QByteArray json = "{";
    for (int i = 0; i < entries; ++i) {
        if (i > 0)
            json += ',';
        json += '"' + nameOf(i).toUtf8() + R"(":{"meeting":"2024-01-01_00-00-)"
            + QByteArray::number(i % 60).rightJustified(2, '0') + R"(","name":"file-)" + QByteArray::number(i)
            + R"(.pdf","size":123456,"mtime":1700000000.123456})";
    }
    json += '}';
    // Below the limit the test would prove nothing, so it stops here if entries get shorter or the
    // limit is raised.
    ASSERT_GT(json.size(), FileIO::jsonLimit);
    writeFile(Storage::appSupportDirectory() + u"/attachments.json"_qs, json);
    makeMeetingFolder(m_root, kMeeting);
    // The folder was made behind the store's back; the reload lets it know the meeting before the
    // batch arrives.
    m_store->reload();

    const SyncRecord arrived = attachment(kMeeting, u"nuovo.pdf"_qs, QByteArray("pdf"));
    m_engine->applyBatch({arrived}, {});
    EXPECT_EQ(readFile(m_root + u'/' + kMeeting + u"/attachments/nuovo.pdf"_qs), "pdf");

    const SyncAttachmentIndex::Index index = SyncAttachmentIndex::entries();
    // The 100,000 old entries and the new one. An index read as empty would give 1 here.
    EXPECT_EQ(index.size(), entries + 1);
    // Looks up the last entry written, i = 99,999, so an index cut off at some length is noticed
    // too.
    EXPECT_EQ(index.value(nameOf(entries - 1)).name, u"file-%1.pdf"_qs.arg(entries - 1));
    EXPECT_EQ(index.value(arrived.name()).name, u"nuovo.pdf"_qs);
}

// Follows a parked pair, <record name>.bin with the bytes and <record name>.json with what is
// needed to place them, through its possible ends: replaced by a later arrival, thrown away after
// a week, or placed once the meeting exists. Two incomplete pairs lie beside it the whole time and
// must outlast every flush.
TEST_F(SyncAttachmentsTest, AttachmentsBeforeTheirMeetingWaitAWeek)
{
    const QString parked = SyncEngine::parkedDirectory();
    const QString name = SyncAttachmentID::recordName(kMeeting, u"scheda.pdf"_qs);
    m_engine->apply(attachment(kMeeting, u"scheda.pdf"_qs, QByteArray("prima")));
    // A second arrival replaces the pair.
    m_engine->apply(attachment(kMeeting, u"scheda.pdf"_qs, QByteArray("seconda")));
    EXPECT_TRUE(library().isEmpty());
    EXPECT_EQ(readFile(parked + u'/' + name + u".bin"_qs), "seconda");
    const QJsonObject pair = QJsonDocument::fromJson(readFile(parked + u'/' + name + u".json"_qs)).object();
    // The whole object is compared, so a field added to the pair's JSON has to be added here as
    // well.
    EXPECT_EQ(pair,
        (QJsonObject{{u"meeting"_qs, kMeeting},
            {u"name"_qs, u"scheda.pdf"_qs},
            {u"sha256"_qs, QString::fromLatin1(Crypto::sha256("seconda").toHex())}}));
    EXPECT_EQ(takeLog().last(),
        u"allegato «scheda.pdf» arrivato prima della sua nota ("_qs + kMeeting + u"): messo in attesa"_qs);
    // The bytes are held on this computer, so there is nothing to fetch again.
    EXPECT_TRUE(retryList().isEmpty());

    // Pairs that are not whole are left alone at every flush.
    const QString lonely = SyncAttachmentID::recordName(kMeeting, u"solo.txt"_qs);
    const QString spoiled = SyncAttachmentID::recordName(kMeeting, u"rotto.txt"_qs);
    // This JSON is valid and names a meeting that exists later on; only the absent .bin keeps it
    // from being placed.
    writeFile(parked + u'/' + lonely + u".json"_qs, R"({"meeting":"2026-03-04_09-00-00","name":"solo.txt"})");
    writeFile(parked + u'/' + spoiled + u".json"_qs, "{non json");
    writeFile(parked + u'/' + spoiled + u".bin"_qs, "contenuto");

    // One week exactly still waits; a second more and the pair is thrown away.
    const qint64 parkedAt = 1'772'600'000;
    // The age is counted from the modification time of the .bin file, so the test sets that and
    // then moves the clock against it.
    setMTime(parked + u'/' + name + u".bin"_qs, parkedAt);
    // 604,800 is 7 × 86,400 seconds. At that exact age the pair stays, so the limit is "more
    // than", not "at least".
    m_clock.set(QDateTime::fromSecsSinceEpoch(parkedAt + 604'800, Qt::UTC));
    takeLog();
    m_engine->flushParkedAttachments();
    EXPECT_TRUE(QFile::exists(parked + u'/' + name + u".bin"_qs));
    EXPECT_TRUE(takeLog().isEmpty());
    m_clock.set(QDateTime::fromSecsSinceEpoch(parkedAt + 604'801, Qt::UTC));
    m_engine->flushParkedAttachments();
    EXPECT_FALSE(QFile::exists(parked + u'/' + name + u".bin"_qs));
    EXPECT_FALSE(QFile::exists(parked + u'/' + name + u".json"_qs));
    EXPECT_EQ(takeLog(),
        QStringList{u"allegato in attesa da oltre una settimana ("_qs + kMeeting
            + u"/scheda.pdf): la sua nota non esiste, lo butto"_qs});
    // The keys come out of a QMap in sorted order, so the expected list has to be sorted as well;
    // QStringList compares by position.
    EXPECT_EQ(tree(parked).keys(), (QStringList{lonely + u".json"_qs, spoiled + u".bin"_qs, spoiled + u".json"_qs}));

    // Parked, then the meeting arrives with a different file of that name already in it: the
    // flush places the parked one and keeps the local one beside it.
    m_engine->apply(attachment(kMeeting, u"scheda.pdf"_qs, QByteArray("arrivata")));
    const QString folder = makeMeetingFolder(m_root, kMeeting, {{u"attachments/scheda.pdf"_qs, "locale"}});
    takeLog();
    m_engine->flushParkedAttachments();
    EXPECT_EQ(readFile(folder + u"/attachments/scheda.pdf"_qs), "arrivata");
    EXPECT_EQ(readFile(folder + u"/attachments/scheda 1.pdf"_qs), "locale");
    EXPECT_TRUE(m_engine->conflicts().attachmentConflicted().contains(kMeeting));
    EXPECT_EQ(SyncAttachmentIndex::entries().value(name).fingerprint(),
        SyncFiles::fingerprint(folder + u"/attachments/scheda.pdf"_qs));
    // The hash stored with the pair reaches the index when the file is placed, just as for a
    // direct arrival.
    EXPECT_EQ(SyncAttachmentIndex::entries().value(name).sha256, Crypto::sha256("arrivata"));
    const QStringList lines = takeLog();
    EXPECT_EQ(lines.last(), u"allegato in attesa posato: "_qs + kMeeting + u"/scheda.pdf"_qs);
    EXPECT_EQ(warnings(lines), 1);
    EXPECT_EQ(tree(parked).keys(), (QStringList{lonely + u".json"_qs, spoiled + u".bin"_qs, spoiled + u".json"_qs}));
}

// The number goes before the last extension. A dot at the start or at the end of a name does not
// begin an extension, so there the number follows the whole name.
TEST_F(SyncAttachmentsTest, FreeNamesCountFromOne)
{
    const QString dir = m_root + u"/x/"_qs;
    for (const QString &taken :
        {u"report.pdf"_qs, u"report 1.pdf"_qs, u"LEGGIMI"_qs, u"archive.tar.gz"_qs, u".nascosto"_qs, u"punto."_qs})
        writeFile(dir + taken, "x");
    struct Case {
        QString name;
        QString free;
    };
    // "libero.txt" is not on disk and comes back unchanged. "report.pdf" and "report 1.pdf" are
    // both taken, which gives "report 2.pdf"; of "archive.tar.gz" only ".gz" counts as the
    // extension.
    for (const Case &c : QList<Case>{{u"libero.txt"_qs, u"libero.txt"_qs},
             {u"report.pdf"_qs, u"report 2.pdf"_qs},
             {u"LEGGIMI"_qs, u"LEGGIMI 1"_qs},
             {u"archive.tar.gz"_qs, u"archive.tar 1.gz"_qs},
             {u".nascosto"_qs, u".nascosto 1"_qs},
             {u"punto."_qs, u"punto. 1"_qs}})
        EXPECT_EQ(SyncEngine::freeName(dir + c.name), dir + c.free) << qPrintable(c.name);
}

// Audio resolves a clash the other way round from attachments: the local file keeps its name and
// the arrived one is put among the attachments. The steps build on each other, each starting from
// the file and index entry the previous one left.
TEST_F(SyncAttachmentsTest, ArrivedAudioNeverOverwritesAudioChangedHere)
{
    const QString recordName = SyncAudioID::recordName(kMeeting);
    const QString folder = makeMeetingFolder(m_root, kMeeting);
    const QString target = folder + u"/audio.m4a"_qs;
    // Makes sure the setting is off, so the writes below show that arrived audio is stored
    // regardless of it.
    ASSERT_FALSE(SyncEngine::syncsAudio(Defaults::shared()));

    // Written while audio sync is off here, and indexed.
    m_engine->apply(audio(kMeeting, QByteArray(1000, 'a')));
    EXPECT_EQ(readFile(target), QByteArray(1000, 'a'));
    EXPECT_EQ(SyncAudioIndex::entries().value(recordName).fingerprint(), SyncFiles::fingerprint(target));
    EXPECT_EQ(takeLog().last(), u"audio ricevuto: "_qs + kMeeting + u" (1000 byte)"_qs);

    // Unchanged since then: the next version replaces it.
    m_engine->apply(audio(kMeeting, QByteArray(1200, 'b')));
    EXPECT_EQ(readFile(target), QByteArray(1200, 'b'));

    // Compressed again here: the local audio stays (the scan sends it), the arrived one is kept
    // among the attachments under a free name, and the meeting is marked.
    writeFile(target, QByteArray(800, 'c'));
    // Takes the plain name among the attachments, so the arrived audio has to become "audio 1.m4a"
    // without touching this file.
    writeFile(folder + u"/attachments/audio.m4a"_qs, "un allegato con quel nome");
    takeLog();
    m_engine->apply(audio(kMeeting, QByteArray(1500, 'd')));
    EXPECT_EQ(readFile(target), QByteArray(800, 'c'));
    EXPECT_EQ(readFile(folder + u"/attachments/audio 1.m4a"_qs), QByteArray(1500, 'd'));
    EXPECT_EQ(readFile(folder + u"/attachments/audio.m4a"_qs), "un allegato con quel nome");
    EXPECT_TRUE(m_engine->conflicts().attachmentConflicted().contains(kMeeting));
    EXPECT_NE(SyncAudioIndex::entries().value(recordName).fingerprint(), SyncFiles::fingerprint(target))
        << "the local audio still differs from what was synced, so it is sent";
    const QStringList lines = takeLog();
    EXPECT_EQ(warnings(lines), 1) << qPrintable(lines.join(u'\n'));

    // The same bytes as the local file: written over without a mark.
    m_engine->conflicts().clearAttachmentConflict(kMeeting);
    m_engine->apply(audio(kMeeting, QByteArray(800, 'c')));
    EXPECT_EQ(SyncAudioIndex::entries().value(recordName).fingerprint(), SyncFiles::fingerprint(target));
    EXPECT_FALSE(m_engine->conflicts().attachmentConflicted().contains(kMeeting));
    // "audio 2.m4a" would be the next free name, so it would exist if the equal bytes had been
    // kept as a second copy.
    EXPECT_FALSE(QFile::exists(folder + u"/attachments/audio 2.m4a"_qs));
}

TEST_F(SyncAttachmentsTest, AudioWithoutItsMeetingOrFileIsFetchedAgain)
{
    const QString recordName = SyncAudioID::recordName(kMeeting);
    struct Case {
        const char *what;
        std::optional<QByteArray> bytes;
        QString line;
    };
    // Neither case has a meeting folder. The second still reports the record as incomplete, so the
    // file is checked before the meeting is looked up.
    for (const Case &c :
        QList<Case>{{"no meeting anywhere",
                        QByteArray("suono"),
                        u"audio di "_qs + kMeeting + u" rimandato: la nota non è ancora atterrata qui"_qs},
            {"no file",
                std::nullopt,
                u"⚠️ audio "_qs + recordName + u": record incompleto o asset non scaricato, lo ri-chiederò"_qs}}) {
        SCOPED_TRACE(c.what);
        Defaults::shared().remove(u"syncAttachmentsToRetry"_qs);
        // Puts a copy in the cache beforehand, so that finding none after apply() means it was
        // removed and not that it was never there.
        SyncRecordCache::remember(audio(kMeeting, std::nullopt));
        m_engine->apply(audio(kMeeting, c.bytes));
        EXPECT_TRUE(library().isEmpty());
        EXPECT_TRUE(tree(SyncEngine::parkedDirectory()).isEmpty()) << "audio is never parked";
        EXPECT_FALSE(SyncRecordCache::base(recordName));
        EXPECT_EQ(retryList(), QStringList{recordName});
        EXPECT_EQ(takeLog(), QStringList{c.line});
    }
    // A meeting id that is not one path component writes nothing anywhere.
    SyncRecord outside = audio(u".."_qs, QByteArray("x"));
    EXPECT_EQ(m_engine->applyAudio(outside), SyncEngine::Applied::refused);
    // This is where the file would end up if ".." were joined to the root as a meeting folder.
    EXPECT_FALSE(QFile::exists(m_root + u"/../audio.m4a"_qs));
}

// The held audio is stored twice: as a set of meeting ids in Defaults, which a new engine reads
// back, and as a mark in each meeting's own metadata. Holding and releasing have to change both.
TEST_F(SyncAttachmentsTest, HeldAudioIsMarkedReleasedAndRemembered)
{
    const QString a = makeMeetingFolder(m_root, kMeeting);
    // Has the mark in its metadata but is not in the engine's set, so the two disagree on purpose
    // for the release below.
    const QString b
        = makeMeetingFolder(m_root, u"2026-03-05_10-00-00"_qs, {{u"meta.json"_qs, R"({"audioHeld":true})"}});
    const QStringList ids{u"2026-03-05_10-00-00"_qs, kMeeting};

    // The record name has to correspond to one of the ids handed in; this one belongs to neither
    // meeting, so nothing is marked.
    m_engine->holdAudio(SyncAudioID::recordName(u"altrove"_qs), ids);
    EXPECT_TRUE(m_engine->audioHeld().isEmpty()) << "no local meeting has that audio";
    m_engine->holdAudio(SyncAudioID::recordName(kMeeting), ids);
    EXPECT_EQ(m_engine->audioHeld(), QSet<QString>{kMeeting});
    EXPECT_TRUE(MeetingStore::audioHeldElsewhere(Meeting{.id = kMeeting, .folder = a}));

    // The set outlives the engine.
    SyncEngine again(Defaults::shared(), m_clock);
    EXPECT_EQ(again.audioHeld(), QSet<QString>{kMeeting});

    // Releasing a meeting the set does not hold leaves its metadata as it is.
    const QByteArray meta = readFile(b + u"/meta.json"_qs);
    // The set decides, not the metadata: the file must stay the same byte for byte, including its
    // "audioHeld" mark.
    again.releaseAudio(u"2026-03-05_10-00-00"_qs);
    EXPECT_EQ(readFile(b + u"/meta.json"_qs), meta);
    again.releaseAudio(kMeeting);
    EXPECT_TRUE(again.audioHeld().isEmpty());
    EXPECT_FALSE(MeetingStore::audioHeldElsewhere(Meeting{.id = kMeeting, .folder = a}));
    // A third engine reads the stored set afresh, which shows that the release was saved and not
    // only made in memory.
    EXPECT_TRUE(SyncEngine(Defaults::shared(), m_clock).audioHeld().isEmpty());
}
