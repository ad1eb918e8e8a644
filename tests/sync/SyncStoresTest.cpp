/*
 * Tests what the sync remembers on this computer: the base texts behind SyncShadow, the system
 * fields behind SyncRecordCache, the attachment, audio and transcript indexes, and the rows of the
 * engine's CloudState. These all live in one SQLite database that SyncStore::current() finds
 * through XDG_DATA_HOME. A test typically writes through one of the front ends, calls reopen() and
 * reads again, so that the answer comes from the database and not from memory. Failing writes are
 * produced by lowering the file size limit of the process, and older data by preparing a folder
 * before the variable is pointed at it.
 */
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "platform/crypto/Crypto.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString kMeeting = u"2025-03-04_10-00-00"_qs;
// Used as a slot below SyncShadow::metaOwner, whereas kMeeting is an owner with slots of its own.
const QString kProject = u"prj-0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"_qs;

class SyncStoresTest : public NorvaneTest
{
protected:
    static QString support() { return Storage::appSupportDirectory(); }
    // Everything below the application-support folder but the store's own files, as relative
    // paths.
    static QStringList tree()
    {
        QStringList out;
        QDir dir(support());
        const QFileInfoList all = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : all) {
            // Compared by prefix, so the "-wal" and "-shm" files and a database set aside as
            // ".damaged-*" are left out as well.
            if (info.fileName().startsWith(SyncStore::fileName()))
                continue;
            out.append(info.fileName());
            if (info.isDir()) {
                // Goes one level down and no further; something nested deeper shows only through
                // the folder that holds it.
                for (const QString &child :
                    QDir(info.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                    out.append(info.fileName() + u'/' + child);
            }
        }
        // Entries and their children are gathered folder by folder, so the list is sorted to be
        // comparable with a fixed one.
        out.sort();
        return out;
    }
    // The database and its journal as bytes: what reaches the disk.
    static QByteArray onDisk()
    {
        // In write-ahead mode a fresh commit may sit in the "-wal" file until a checkpoint moves
        // it to the database. Searching only the main file could miss text that has already
        // reached the disk.
        const QString path = SyncStore::databasePath(support());
        return readFile(path) + (QFile::exists(path + u"-wal"_qs) ? readFile(path + u"-wal"_qs) : QByteArray());
    }
    // The store of another folder and back: what it holds is read again from its database.
    void reopen()
    {
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        // The call to current() while the variable points elsewhere is what makes the store let go
        // of its folder; changing the variable and putting it back with no call between would go
        // unnoticed. The old folder is opened again by the next call to current() after this
        // method returns.
        qputenv("XDG_DATA_HOME", QFile::encodeName(tempPath(u"altrove"_qs)));
        (void)SyncStore::current();
        qputenv("XDG_DATA_HOME", data);
    }
};

// Writes past this many bytes fail with EFBIG while it lives: a failing write, also as root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Has to come before the limit is set: the default action of SIGXFSZ ends the process, and
        // only with the signal ignored does the write return EFBIG.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the old values so that rlim_max stays as it was. Only the soft limit is
        // lowered, and a process may raise that again up to the hard one without privileges.
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undone in the reverse order: the limit is lifted while the signal is still ignored, so no
    // write in between can end the process. The limit holds for the whole process, so an object of
    // this class should live no longer than the writes meant to fail.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would put the old limit and handler back a second time, perhaps while another object
    // still relies on its own.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

TEST_F(SyncStoresTest, BaseReadsWritesAndForgets)
{
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), QString());
    SyncShadow::record(QString(), kMeeting, u"notes.md"_qs);
    // The store returns an optional, where SyncShadow::base() gives an empty string for a missing
    // base too. An absent row would be nullopt and unequal to QString(), so this line proves that
    // the empty text was stored.
    EXPECT_EQ(SyncStore::current().base(kMeeting, u"notes.md"_qs), QString()) << "written, and empty";
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), QString());

    SyncShadow::record(u"# Nota\nè così"_qs, kMeeting, u"notes.md"_qs);
    SyncShadow::record(u"1"_qs, kMeeting, u"trashed"_qs);
    SyncShadow::record(u"altro"_qs, kMeeting, u"uno-slot-qualsiasi"_qs);
    SyncShadow::record(u"{}"_qs, SyncShadow::metaOwner, kProject);
    // Everything read from here on has to come from the database.
    reopen();
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"# Nota\nè così"_qs);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"uno-slot-qualsiasi"_qs), u"altro"_qs);
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, kProject), u"{}"_qs);

    // A meeting's six bases at once; a chat left out keeps its base.
    SyncShadow::record(u"chat di prima"_qs, kMeeting, u"chat.json"_qs);
    SyncShadow::recordMeeting(kMeeting,
        {.notes = u"n"_qs,
            .mynotes = u"m"_qs,
            .chat = std::nullopt,
            .meta = u"{}"_qs,
            .trashed = u"0"_qs,
            .taccuino = u"1"_qs});
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"n"_qs);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"chat.json"_qs), u"chat di prima"_qs);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"taccuino"_qs), u"1"_qs);

    // Only the difference between the two numbers counts, so the test does not fix how far one
    // change moves the revision.
    const quint64 before = SyncStore::current().revision(kMeeting);
    SyncShadow::forget(kMeeting, u"notes.md"_qs);
    EXPECT_NE(SyncStore::current().revision(kMeeting), before) << "the scan's memo sees every change";
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), QString());
    // Asked of the store as well, because the empty string on the line above would also fit a row
    // that exists and is empty.
    EXPECT_FALSE(SyncStore::current().base(kMeeting, u"notes.md"_qs));
    EXPECT_EQ(SyncShadow::base(kMeeting, u"trashed"_qs), u"0"_qs);
    // Without a slot the whole owner goes, including "uno-slot-qualsiasi", which is not one of the
    // six bases of a meeting.
    SyncShadow::forget(kMeeting);
    EXPECT_FALSE(SyncStore::current().owners().contains(kMeeting));
    EXPECT_EQ(SyncShadow::base(kMeeting, u"uno-slot-qualsiasi"_qs), QString());
    SyncShadow::record(u"x"_qs, SyncShadow::metaOwner, u"order"_qs);
    SyncShadow::forgetAll();
    EXPECT_TRUE(SyncStore::current().owners().isEmpty());
    reopen();
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, u"order"_qs), QString());
}

TEST_F(SyncStoresTest, UnsafeOwnersAndSlotsAreNeitherWrittenNorRead)
{
    // A file that unsafe names could hit if they were used as paths: shadow/<owner>/<slot> with
    // the owner ".." and the slot "sync-state.dat" leads right to it. Its bytes are checked again
    // at the end.
    writeFile(support() + u"/sync-state.dat"_qs, "stato");
    // Parent references, separators, control characters, an empty owner and an overlong slot.
    // Where the owner is kMeeting, which is accepted elsewhere, the refusal has to come from the
    // slot.
    const struct {
        QString owner;
        QString slot;
    } unsafe[] = {
        {SyncShadow::metaOwner, u"prj-../../sync-state.dat"_qs},
        {u".."_qs, u"sync-state.dat"_qs},
        {u"a/b"_qs, u"notes.md"_qs},
        {kMeeting, u"notes"_qs + QChar(0) + u".md"_qs},
        {kMeeting, u"note\n.md"_qs},
        {QString(), u"notes.md"_qs},
        {kMeeting, QString(300, u'a')},
    };
    for (const auto &c : unsafe) {
        SCOPED_TRACE(qPrintable(c.owner + u" | "_qs + c.slot));
        SyncShadow::record(u"sovrascritto"_qs, c.owner, c.slot);
        EXPECT_EQ(SyncShadow::base(c.owner, c.slot), QString());
        // Forgetting goes by the same names, so it must not reach outside the store either.
        SyncShadow::forget(c.owner, c.slot);
        SyncShadow::forget(c.owner);
    }
    EXPECT_TRUE(SyncStore::current().owners().isEmpty());
    EXPECT_EQ(readFile(support() + u"/sync-state.dat"_qs), QByteArray("stato"));
    // The store's own files are left out by tree(), so the bait file is all that may remain.
    EXPECT_EQ(tree(), QStringList{u"sync-state.dat"_qs}) << "nothing made below the folder";
}

TEST_F(SyncStoresTest, PruneKeepsOnlyTheNamedOwners)
{
    SyncShadow::record(u"a"_qs, kMeeting, u"notes.md"_qs);
    SyncShadow::record(u"b"_qs, u"2025-01-01_09-00-00"_qs, u"notes.md"_qs);
    SyncShadow::record(u"c"_qs, u"2025-01-02_09-00-00"_qs, u"altro"_qs);
    SyncShadow::record(u"{}"_qs, SyncShadow::metaOwner, kProject);

    // The meta owner is pruned like a meeting, so a caller that wants to keep the project bases
    // has to name it.
    SyncShadow::prune({kMeeting, SyncShadow::metaOwner});
    EXPECT_EQ(SyncStore::current().owners(), (QSet<QString>{kMeeting, SyncShadow::metaOwner}));
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, kProject), u"{}"_qs);
    // Shows that the rows left the database and not just the copy in memory.
    reopen();
    EXPECT_EQ(SyncStore::current().owners(), (QSet<QString>{kMeeting, SyncShadow::metaOwner}));

    // Without "_meta" the project, person, order and settings bases go too.
    SyncShadow::prune({kMeeting});
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, kProject), QString());
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"a"_qs);
}

TEST_F(SyncStoresTest, AFailedWriteKeepsWhatWasThereInMemoryAndOnDisk)
{
    const QString att = u"per-att-0123456789abcdef0123456789abcdef"_qs;
    // One row of each kind is stored while writes still work: a base, a record and an index entry.
    // They are the values to fall back on.
    SyncShadow::record(u"vecchio"_qs, kMeeting, u"notes.md"_qs);
    SyncRecord record(SyncRecordType::meeting, kMeeting);
    record.system().tag = u"41"_qs;
    SyncRecordCache::remember(record);
    SyncAttachmentIndex::set(att, {.meeting = kMeeting, .name = u"a.pdf"_qs, .size = 1, .mtime = 2});
    // Run twice in each round: straight after the failure for what memory holds, then after a
    // reopen for what the database holds. The owner from January must be in neither, because its
    // only write failed.
    const auto unchanged = [&] {
        EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"vecchio"_qs);
        EXPECT_EQ(SyncRecordCache::tag(kMeeting), u"41"_qs);
        EXPECT_EQ(SyncAttachmentIndex::entry(att)->size, 1);
        EXPECT_FALSE(SyncStore::current().owners().contains(u"2026-01-01_09-00-00"_qs));
    };
    // One write at a time, and a batch whose commit fails: all of it or nothing.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batch" : "single writes");
        {
            // Declared before the batch on purpose. Locals are destroyed in reverse order, so the
            // batch commits while the limit still holds; the other way round the commit would
            // succeed.
            const FileSizeLimit limit(1);
            std::optional<SyncStore::Batch> batch;
            if (batched)
                batch.emplace();
            // Without a batch, each of these calls is a commit that fails by itself. With one they
            // are gathered, and the single commit at the end of the block fails for all of them.
            SyncShadow::record(QString(4096, u'n'), kMeeting, u"notes.md"_qs);
            SyncShadow::record(QString(4096, u'x'), u"2026-01-01_09-00-00"_qs, u"notes.md"_qs);
            record.system().tag = QString(4096, u'4');
            SyncRecordCache::remember(record);
            SyncAttachmentIndex::set(att, {.meeting = kMeeting, .name = u"a.pdf"_qs, .size = 99, .mtime = 2});
        }
        unchanged();
        reopen();
        unchanged();
    }
}

TEST_F(SyncStoresTest, ABatchIsCommittedOnceAndReadsItsOwnWrites)
{
    {
        const SyncStore::Batch outer;
        SyncShadow::record(u"uno"_qs, kMeeting, u"notes.md"_qs);
        {
            // A nested batch joins the outer one: its end commits nothing, as the search of the
            // disk below shows, and the outermost batch writes both rows.
            const SyncStore::Batch inner;
            SyncShadow::record(u"due"_qs, kMeeting, u"mynotes.md"_qs);
        }
        EXPECT_EQ(SyncShadow::base(kMeeting, u"mynotes.md"_qs), u"due"_qs);
        // Not yet on disk: another connection sees the last commit only.
        EXPECT_FALSE(onDisk().contains("due"));
    }
    // Texts are stored as plain UTF-8, so a committed value can be found by searching the raw
    // bytes.
    EXPECT_TRUE(onDisk().contains("due") && onDisk().contains("uno"));
    reopen();
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"uno"_qs);
}

TEST_F(SyncStoresTest, BatchesCommittedInTheBackgroundKeepTheirOrderAndFailTogether)
{
    using P = PendingRecordZoneChange;
    const QString other = u"2026-01-01_09-00-00"_qs;
    const auto remember = [](const QString &name, const QString &tag) {
        SyncRecord record(SyncRecordType::meeting, name);
        record.system().tag = tag;
        SyncRecordCache::remember(record);
    };
    CloudState state;
    state.setAccount(u"server/conto/1"_qs);
    state.add(QList<P>{P::save(SyncRecordID{.zone = kSyncZone, .name = kMeeting})});

    // Batches queued one behind the other: memory changes at once, the database takes them in
    // their order, and a read inside a batch sees that batch's rows.
    const quint64 before = SyncStore::current().failedCommits();
    {
        const SyncStore::Batch batch(SyncStore::Commit::inBackground);
        remember(kMeeting, u"1"_qs);
        // The engine's changes go into the same batch as the record tag, so both are committed or
        // neither is.
        SyncStore::current().writeCloudState(state.takeChanges());
    }
    {
        const SyncStore::Batch batch(SyncStore::Commit::inBackground);
        // Writes the row of the first batch again. Were the two commits to change places, the tag
        // read after the reopen would be "1" and not "2".
        remember(kMeeting, u"2"_qs);
        EXPECT_EQ(SyncRecordCache::tag(kMeeting), u"2"_qs);
    }
    {
        const SyncStore::Batch batch(SyncStore::Commit::inBackground);
        remember(other, u"5"_qs);
        EXPECT_EQ(SyncStore::current().record(other)->system().tag, u"5"_qs);
    }
    // The test does not wait for the background commits itself, so it relies on failedCommits()
    // having dealt with the queue before it answers.
    EXPECT_EQ(SyncStore::current().failedCommits(), before);
    EXPECT_EQ(SyncRecordCache::tag(other), u"5"_qs);
    reopen();
    EXPECT_EQ(SyncRecordCache::tag(kMeeting), u"2"_qs);
    EXPECT_EQ(SyncRecordCache::tag(other), u"5"_qs);
    EXPECT_EQ(SyncStore::current().cloudState().pending.size(), 1);

    // A batch whose commit fails takes the one queued behind it along: both are rolled back,
    // counted once, and memory follows the database.
    {
        // Spans both batches and the count below, so the queued commits run while writes still
        // fail.
        const FileSizeLimit limit(1);
        {
            const SyncStore::Batch batch(SyncStore::Commit::inBackground);
            remember(kMeeting, QString(4096, u'7'));
        }
        {
            const SyncStore::Batch batch(SyncStore::Commit::inBackground);
            remember(other, u"6"_qs);
        }
        // Memory still shows the new tag, although its batch can no longer succeed. The rollback
        // becomes visible once the failed commits have been collected, which the next line does.
        EXPECT_EQ(SyncRecordCache::tag(other), u"6"_qs);
        // One failure is counted for two batches, because the second was queued behind the first
        // and is rolled back with it.
        EXPECT_EQ(SyncStore::current().failedCommits(), before + 1);
    }
    EXPECT_EQ(SyncRecordCache::tag(kMeeting), u"2"_qs);
    EXPECT_EQ(SyncRecordCache::tag(other), u"5"_qs);
    reopen();
    EXPECT_EQ(SyncRecordCache::tag(kMeeting), u"2"_qs);
    EXPECT_EQ(SyncRecordCache::tag(other), u"5"_qs);
}

TEST_F(SyncStoresTest, RecordCacheKeepsSystemFieldsOnly)
{
    SyncRecord record(SyncRecordType::meeting, kMeeting);
    // A field and a parent are set only so that the test can show they are not kept.
    record.setString(u"notes"_qs, u"testo segreto"_qs);
    record.setParent(kProject);
    // Both times carry milliseconds, 123 and 456, so a cache that rounded to whole seconds would
    // fail the comparison below.
    record.system() = SyncSystemFields{.tag = u"17"_qs,
        .created = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC),
        .modified = QDateTime::fromMSecsSinceEpoch(1'700'000'100'456, Qt::UTC),
        .modifiedBy = u"device-a"_qs};
    SyncRecordCache::remember(record);
    reopen();

    const std::optional<SyncRecord> cached = SyncRecordCache::base(kMeeting);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->type(), SyncRecordType::meeting);
    EXPECT_EQ(cached->id(), record.id());
    EXPECT_EQ(cached->system(), record.system());
    EXPECT_TRUE(cached->fields().isEmpty());
    EXPECT_FALSE(cached->parent());
    // The cached record having no fields does not prove that the text was never written, so the
    // raw bytes are searched too.
    EXPECT_FALSE(onDisk().contains("segreto"));
    EXPECT_EQ(SyncRecordCache::tag(kMeeting), u"17"_qs);
    EXPECT_EQ(SyncRecordCache::recordTypes().value(kMeeting), SyncRecordType::meeting);

    EXPECT_FALSE(SyncRecordCache::base(u"2025-01-01_09-00-00"_qs)) << "missing";
    SyncRecordCache::forget(kMeeting);
    EXPECT_FALSE(SyncRecordCache::base(kMeeting));
    SyncRecordCache::remember(record);
    SyncRecordCache::forgetAll();
    EXPECT_TRUE(SyncRecordCache::knownRecordNames().isEmpty());
    // The cache has to accept the record again after it was emptied.
    SyncRecordCache::remember(record);
    EXPECT_TRUE(SyncRecordCache::base(kMeeting));
}

TEST_F(SyncStoresTest, RecordCacheRefusesNamesOfTheWrongShape)
{
    writeFile(support() + u"/sync-state.dat"_qs, "stato");
    // The "per-att-" name fails only by its capitals: the same digits in lower case are used as an
    // attachment name in the index tests. The last one is refused at 256 characters.
    for (const QString &name : {u"prj-../../sync-state.dat"_qs,
             u"../sync-state.dat"_qs,
             u"a/b"_qs,
             u"_Cestino"_qs,
             QString(u"x"_qs + QChar(0)),
             u"per-att-0123456789ABCDEF0123456789ABCDEF"_qs,
             QString(256, u'a')}) {
        SCOPED_TRACE(qPrintable(name));
        SyncRecordCache::remember(SyncRecord(SyncRecordType::meeting, name));
        EXPECT_FALSE(SyncRecordCache::base(name));
        // Forgetting a refused name must leave the bait file alone too.
        SyncRecordCache::forget(name);
    }
    EXPECT_TRUE(SyncRecordCache::knownRecordNames().isEmpty());
    EXPECT_EQ(readFile(support() + u"/sync-state.dat"_qs), QByteArray("stato"));
}

TEST_F(SyncStoresTest, IndexesKeepTheirEntriesAndFingerprints)
{
    const QString att = u"per-att-0123456789abcdef0123456789abcdef"_qs;
    const QString aud = u"per-aud-0123456789abcdef0123456789abcdef"_qs;
    EXPECT_TRUE(SyncAttachmentIndex::entries().isEmpty());
    const SyncAttachmentIndex::Entry entry{.meeting = kMeeting,
        .name = u"a.pdf"_qs,
        .size = 10,
        .mtime = 1700000000.987654321};
    SyncAttachmentIndex::write({{att, entry}});
    reopen();
    EXPECT_EQ(SyncAttachmentIndex::entries().value(att), entry) << "the time keeps its fraction";
    // Size, a dash, then the time in whole seconds. The fraction .987654321 is cut off and not
    // rounded up, while the stored entry keeps it.
    EXPECT_EQ(entry.fingerprint(), u"10-1700000000"_qs);
    // The cut goes toward zero: -1.5 gives -1, where rounding down would give -2. The first dash
    // is the separator and the second the sign.
    EXPECT_EQ((SyncAttachmentIndex::Entry{.size = 3, .mtime = -1.5}).fingerprint(), u"3--1"_qs);
    // A time too large for a whole number gives "?", so the conversion never overflows.
    EXPECT_EQ((SyncAttachmentIndex::Entry{.size = 3, .mtime = 1e300}).fingerprint(), u"3-?"_qs);

    SyncAudioIndex::write({{aud, {.meeting = kMeeting, .size = 5, .mtime = 6.5}}});
    // Writing back exactly what was read must leave the entry as it was.
    SyncAudioIndex::write(SyncAudioIndex::entries());
    EXPECT_EQ(SyncAudioIndex::entries().value(aud).mtime, 6.5);
    // The digests of the files synchronised, kept as they are.
    SyncAttachmentIndex::set(att, {.meeting = kMeeting, .name = u"a.pdf"_qs, .sha256 = Crypto::sha256("a")});
    SyncAudioIndex::set(aud, {.meeting = kMeeting, .size = 5, .mtime = 6.5, .sha256 = Crypto::sha256("b")});
    reopen();
    EXPECT_EQ(SyncAttachmentIndex::entry(att)->sha256, Crypto::sha256("a"));
    EXPECT_EQ(SyncAudioIndex::entry(aud)->sha256, Crypto::sha256("b"));
    const quint64 revision = SyncStore::current().indexRevision();
    SyncAudioIndex::forget(u"2025-01-01_09-00-00"_qs);
    EXPECT_EQ(SyncStore::current().indexRevision(), revision) << "nothing to forget writes nothing";
    // Takes a meeting and not a record name: the entry under aud goes because its meeting field is
    // kMeeting.
    SyncAudioIndex::forget(kMeeting);
    EXPECT_TRUE(SyncAudioIndex::entries().isEmpty());

    SyncTranscriptIndex::setFiles(kMeeting,
        {{u"transcript.txt"_qs, {.size = 3, .mtime = 4.25, .sha256 = Crypto::sha256("abc")}}});
    reopen();
    EXPECT_EQ(SyncTranscriptIndex::filesOf(kMeeting).value(u"transcript.txt"_qs).sha256, Crypto::sha256("abc"));
    SyncTranscriptIndex::forget(kMeeting);
    // Clears the attachments alone; the transcripts were removed by meeting just above, so both
    // indexes are empty after the reopen.
    SyncAttachmentIndex::forgetAll();
    reopen();
    EXPECT_TRUE(SyncTranscriptIndex::entries().isEmpty());
    EXPECT_TRUE(SyncAttachmentIndex::entries().isEmpty());
}

TEST_F(SyncStoresTest, TextsThatDifferInALoneSurrogateStayApart)
{
    // A name from another computer's record may hold a lone surrogate, which UTF-8 has no form
    // for: each keeps its own, across a reopening of the store.
    const QString high = u"nota"_qs + QChar(0xd800) + u".pdf"_qs;
    // The two names differ only in the surrogate. A plain conversion to UTF-8 would lose that
    // difference, and after a reopen the two attachments would carry the same name.
    const QString low = u"nota"_qs + QChar(0xdc00) + u".pdf"_qs;
    const QString first = u"per-att-0123456789abcdef0123456789abcdef"_qs;
    const QString second = u"per-att-fedcba9876543210fedcba9876543210"_qs;
    SyncAttachmentIndex::write({{first, {.meeting = kMeeting, .name = high, .size = 1, .mtime = 2}},
        {second, {.meeting = kMeeting, .name = low, .size = 1, .mtime = 2}}});
    // Base texts need the same care as names, since a text can hold such a character as well.
    SyncShadow::record(high, kMeeting, u"notes.md"_qs);
    reopen();
    EXPECT_EQ(SyncAttachmentIndex::entries().value(first).name, high);
    EXPECT_EQ(SyncAttachmentIndex::entries().value(second).name, low);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), high);
    // A text without one is stored as plain UTF-8, as earlier builds stored it.
    SyncShadow::record(u"perché"_qs, kMeeting, u"notes.md"_qs);
    // Searching for the UTF-8 bytes of "perché" shows that the special form is used only where it
    // is needed.
    EXPECT_TRUE(onDisk().contains(u"perché"_qs.toUtf8()));
}

// What older versions kept in files is taken in once, then removed; a file that does not read
// whole is left where it is and not taken for an empty index.
TEST_F(SyncStoresTest, TheFilesOfAnOlderVersionAreTakenInOnce)
{
    // A separate data folder that the store has not opened yet. The files are taken in when the
    // store opens, so all of them have to be in place before the variable is changed.
    const QString old = tempPath(u"vecchia"_qs);
    const QString folder = old + u"/Norvane"_qs;
    writeFile(folder + u"/shadow/"_qs + kMeeting + u"/notes.md"_qs, "# Nota");
    // The bytes 0xff and 0xfe never occur in UTF-8, so this base cannot be decoded.
    writeFile(folder + u"/shadow/"_qs + kMeeting + u"/meta"_qs, "\xff\xfe");
    writeFile(folder + u"/shadow/_meta/order"_qs, R"(["A"])");
    SyncRecord record(SyncRecordType::meeting, kMeeting);
    record.system().tag = u"12"_qs;
    writeFile(folder + u"/records/"_qs + kMeeting + u".ckrec"_qs, Json::write(record.systemJson()));
    // A lone brace is not complete JSON, so this record has a name but no content to read.
    writeFile(folder + u"/records/rotto.ckrec"_qs, "{");
    // A copy under another name does not lend its tag.
    writeFile(folder + u"/records/2025-02-02_09-00-00.ckrec"_qs, Json::write(record.systemJson()));
    const QString att = u"per-att-0123456789abcdef0123456789abcdef"_qs;
    writeFile(folder + u"/attachments.json"_qs,
        R"({")" + att.toUtf8() + R"(":{"meeting":"2025-03-04_10-00-00","name":"a.pdf","size":7,"mtime":8.5}})");
    // An entry without a key: the whole file stays as it is.
    const QByteArray audio = R"({"a":{"meeting":"m","size":1,"mtime":2},"b":{"meeting":"m","size":1}})";
    // Entry "b" lacks its mtime. Entry "a" is complete but is not taken either: a file goes in
    // whole or not at all.
    writeFile(folder + u"/audio-sync.json"_qs, audio);
    writeFile(folder + u"/transcripts.json"_qs,
        R"({"2025-03-04_10-00-00":{"transcript.txt":{"size":3,"mtime":4,"sha256":")" + Crypto::sha256("abc").toHex()
            + R"("}}})");
    // From here on current() means the prepared folder; the first read below opens its store and
    // takes the files in.
    qputenv("XDG_DATA_HOME", QFile::encodeName(old));

    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"# Nota"_qs);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"meta"_qs), QString()) << "bytes that are not UTF-8 read as empty";
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, u"order"_qs), u"[\"A\"]"_qs);
    EXPECT_EQ(SyncRecordCache::tag(kMeeting), u"12"_qs);
    // This file's content names kMeeting, so it gives no base for the name it was stored under.
    // Accepting it would tie the tag "12" to the wrong record.
    EXPECT_FALSE(SyncRecordCache::base(u"2025-02-02_09-00-00"_qs));
    EXPECT_FALSE(SyncRecordCache::base(u"rotto"_qs));
    // Sorted first, because the test does not rely on the order in which names are returned.
    QStringList known = SyncRecordCache::knownRecordNames();
    known.sort();
    EXPECT_EQ(known, (QStringList{u"2025-02-02_09-00-00"_qs, kMeeting, u"rotto"_qs}))
        << "undecodable entries are listed, as their files were";
    EXPECT_EQ(SyncAttachmentIndex::entry(att)->mtime, 8.5);
    EXPECT_TRUE(SyncAudioIndex::entries().isEmpty());
    EXPECT_EQ(SyncTranscriptIndex::filesOf(kMeeting).value(u"transcript.txt"_qs).size, 3);

    // Both folders go completely, although each held one item that could not be decoded. The index
    // files are treated differently: one that does not read whole stays.
    EXPECT_FALSE(QFile::exists(folder + u"/shadow"_qs));
    EXPECT_FALSE(QFile::exists(folder + u"/records"_qs));
    EXPECT_FALSE(QFile::exists(folder + u"/attachments.json"_qs));
    EXPECT_FALSE(QFile::exists(folder + u"/transcripts.json"_qs));
    EXPECT_EQ(readFile(folder + u"/audio-sync.json"_qs), audio) << "not read whole: left where it is";

    // Once: a file that comes back later is not taken in again.
    writeFile(folder + u"/shadow/"_qs + kMeeting + u"/notes.md"_qs, "# Un'altra");
    // The store opens the folder again with the new notes.md in it, and the base must still be the
    // text from the first time.
    reopen();
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"# Nota"_qs);
}

// A store of an earlier build has no digests of its files: it takes the column, keeps its rows,
// and stays one an earlier build can open.
TEST_F(SyncStoresTest, AStoreOfAnEarlierBuildTakesTheDigestsOfItsFiles)
{
    const QString old = tempPath(u"precedente"_qs);
    const QString path = SyncStore::databasePath(old + u"/Norvane"_qs);
    // sqlite3_open creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QString att = u"per-att-0123456789abcdef0123456789abcdef"_qs;
    // Built by hand with neither table having a sha256 column, and marked as version 1. The
    // attachment row is there to show that adding the column loses nothing.
    const QByteArray earlier = "CREATE TABLE attachments (name TEXT PRIMARY KEY, meeting TEXT NOT NULL, file TEXT "
                               "NOT NULL, size INTEGER NOT NULL, mtime REAL NOT NULL) WITHOUT ROWID;"
                               "CREATE TABLE audio (name TEXT PRIMARY KEY, meeting TEXT NOT NULL, size INTEGER NOT "
                               "NULL, mtime REAL NOT NULL) WITHOUT ROWID;"
                               "INSERT INTO attachments VALUES ('"
        + att.toLatin1() + "', '2025-03-04_10-00-00', 'a.pdf', 7, 8.5); PRAGMA user_version=1;";
    EXPECT_EQ(sqlite3_exec(db, earlier.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the store opens the same file, so the two connections do not get in each
    // other's way.
    sqlite3_close(db);
    qputenv("XDG_DATA_HOME", QFile::encodeName(old));

    ASSERT_TRUE(SyncStore::current().isOpen());
    // The expected entry sets no sha256, so an old row has to come back with an empty digest and
    // its other values unchanged.
    EXPECT_EQ(SyncAttachmentIndex::entry(att),
        (SyncAttachmentIndex::Entry{.meeting = kMeeting, .name = u"a.pdf"_qs, .size = 7, .mtime = 8.5}));
    SyncAttachmentIndex::set(att,
        {.meeting = kMeeting, .name = u"a.pdf"_qs, .size = 7, .mtime = 9.5, .sha256 = Crypto::sha256("a")});
    reopen();
    EXPECT_EQ(SyncAttachmentIndex::entry(att)->sha256, Crypto::sha256("a"));
    // What an earlier build writes, without the digest, still goes in, and its version stands.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The statement names four columns and leaves the digest out. It succeeds only if the added
    // column may be omitted from an insert; a NOT NULL column with no default would refuse it.
    EXPECT_EQ(sqlite3_exec(db,
                  "INSERT OR REPLACE INTO audio (name, meeting, size, mtime) VALUES ('a', 'm', 1, 2);",
                  nullptr,
                  nullptr,
                  nullptr),
        SQLITE_OK);
    // Starts at a value the database does not hold, so a callback that never ran would not pass
    // for version 1.
    int version = -1;
    EXPECT_EQ(sqlite3_exec(
                  db,
                  "PRAGMA user_version;",
                  [](void *out, int, char **values, char **) {
                      *static_cast<int *>(out) = std::atoi(values[0]);
                      // Any other value would make sqlite3_exec stop and report SQLITE_ABORT.
                      return 0;
                  },
                  &version,
                  nullptr),
        SQLITE_OK);
    // Adding the column must not raise the number by which an earlier build recognises the file.
    EXPECT_EQ(version, 1);
    sqlite3_close(db);
}

TEST_F(SyncStoresTest, ADamagedOrLinkedDatabaseLosesNothing)
{
    // Not a database: set aside whole, and a new one made.
    const QString path = SyncStore::databasePath(support());
    // 8192 bytes of 'd' have no SQLite header, so this cannot be opened as a database.
    const QByteArray damaged(8192, 'd');
    // Leaves the store on the other folder: the variable is back, but current() has not been
    // called since. The files here can be replaced while no connection has them open.
    reopen();
    // These two belong to the database that is about to be replaced. A journal left beside the new
    // bytes could be applied to them, and the file would no longer be the one the test compares.
    QFile::remove(path + u"-wal"_qs);
    QFile::remove(path + u"-shm"_qs);
    writeFile(path, damaged);
    (void)SyncStore::current();
    SyncShadow::record(u"nuova"_qs, kMeeting, u"notes.md"_qs);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"nuova"_qs);
    const QStringList aside = QDir(support()).entryList({SyncStore::fileName() + u".damaged-*"_qs});
    // Has to hold before first() is called on the list.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(support() + u'/' + aside.first()), damaged);

    // A link in its place is not followed: the file it points at stays as it was.
    const QString outside = tempPath(u"fuori.txt"_qs);
    writeFile(outside, "da non toccare");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QString other = tempPath(u"collegata"_qs);
    // The file itself does not matter; writing it creates the folder in which the link is placed.
    writeFile(other + u"/Norvane/x"_qs, "");
    ASSERT_TRUE(QFile::link(outside, SyncStore::databasePath(other + u"/Norvane"_qs)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(other));
    // Drops the log lines while the store has no usable database; the empty sink set below ends
    // that.
    Log::setSinkForTests([](Log::Area, const QString &) {});
    // With the link refused there is nowhere to store the text. The call has to return normally,
    // and the read after it gives an empty base.
    SyncShadow::record(u"testo"_qs, kMeeting, u"notes.md"_qs);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), QString());
    Log::setSinkForTests({});
    qputenv("XDG_DATA_HOME", data);
    EXPECT_EQ(readFile(outside), "da non toccare");
}

TEST_F(SyncStoresTest, TheEngineStateKeptApartReadsBackAsItWasAfterEveryChange)
{
    using P = PendingRecordZoneChange;
    const auto id = [](const QString &name) { return SyncRecordID{.zone = kSyncZone, .name = name}; };
    CloudState state;
    state.setAccount(u"server/conto/1"_qs);
    state.setZoneToken(kSyncZone, 12);
    // Written as the sync engine writes it, read back from the database after a reopen.
    const auto written = [&](CloudState &from) {
        SyncStore::current().writeCloudState(from.takeChanges());
        reopen();
        std::optional<CloudState> back
            = CloudState::fromSerialization(from.smallSerialization(), SyncStore::current().cloudState());
        EXPECT_TRUE(back);
        // An empty state is returned when nothing could be read, so the checks that follow fail
        // one by one and do not crash the test.
        return back.value_or(CloudState());
    };
    state.add(QList<P>{P::save(id(u"a"_qs)), P::save(id(u"b"_qs)), P::save(id(u"c"_qs))});
    state.setKnown("rid-a", {.zone = kSyncZone, .name = u"a"_qs, .type = u"Meeting"_qs});
    state.setKnown("rid-z", {.zone = u"Altra"_qs, .name = u"z"_qs, .type = u"Person"_qs});
    // The operation hangs on the key of the queued save of "a", which lets the test see below
    // whether it goes when that save is confirmed.
    state.setOperation(CloudState::key(P::save(id(u"a"_qs))), {.op = "op", .digest = "d", .version = 7});
    CloudState back = written(state);
    EXPECT_EQ(back.account(), u"server/conto/1"_qs);
    EXPECT_EQ(back.zoneToken(kSyncZone), 12);
    EXPECT_EQ(back.pendingRecordZoneChanges(), state.pendingRecordZoneChanges());
    ASSERT_TRUE(back.operation(CloudState::key(P::save(id(u"a"_qs)))));
    EXPECT_EQ(back.operation(CloudState::key(P::save(id(u"a"_qs))))->version, 7);
    EXPECT_EQ(back.known("rid-z")->type, u"Person"_qs);

    // Confirmed, turned into a deletion, queued again: each row moves as the queue does.
    state.remove(QList<P>{P::save(id(u"a"_qs))});
    state.add(QList<P>{P::remove(id(u"b"_qs))});
    state.add(QList<P>{P::save(id(u"a"_qs))});
    state.forget("rid-a");
    back = written(state);
    const QList<P> queue{P::save(id(u"c"_qs)), P::remove(id(u"b"_qs)), P::save(id(u"a"_qs))};
    EXPECT_EQ(back.pendingRecordZoneChanges(), queue);
    // The operation belonged to the save that was confirmed. The new save of "a" has the same key
    // and must not inherit it.
    EXPECT_FALSE(back.operation(CloudState::key(P::save(id(u"a"_qs)))));
    EXPECT_FALSE(back.known("rid-a"));

    // A state read from the rows queues after them, and writes only what it changed.
    back.add(QList<P>{P::save(id(u"d"_qs))});
    back.forgetZone(u"Altra"_qs);
    CloudState again = written(back);
    EXPECT_EQ(again.pendingRecordZoneChanges(), queue + QList<P>{P::save(id(u"d"_qs))});
    // The only known record in the zone "Altra", so forgetting that zone has to remove its row
    // too.
    EXPECT_FALSE(again.known("rid-z"));

    // A new account keeps the queue alone.
    again.setKnown("rid-c", {.zone = kSyncZone, .name = u"c"_qs, .type = u"Meeting"_qs});
    (void)written(again);
    // "rid-c" was written to the database just before, so the reset has a stored row to remove and
    // not only an entry in memory.
    again.resetForAccount(u"server/altro/1"_qs);
    back = written(again);
    EXPECT_EQ(back.account(), u"server/altro/1"_qs);
    EXPECT_EQ(back.pendingRecordZoneChanges(), again.pendingRecordZoneChanges());
    EXPECT_FALSE(back.known("rid-c"));

    // The small form never reads without its rows; a commit that fails keeps the last rows.
    EXPECT_FALSE(CloudState::fromSerialization(back.smallSerialization()));
    back.add(QList<P>{P::save(id(u"e"_qs))});
    const quint64 failed = SyncStore::current().failedCommits();
    {
        const FileSizeLimit limit(1);
        // Called outside a batch, so the commit is tried at once, while the limit holds.
        SyncStore::current().writeCloudState(back.takeChanges());
    }
    EXPECT_EQ(SyncStore::current().failedCommits(), failed + 1);
    reopen();
    // "e" is missing from the queue read back, although back still holds it in memory: its row
    // never reached the database. The expected queue is taken from again, to which "e" was never
    // added.
    EXPECT_EQ(CloudState::fromSerialization(back.smallSerialization(), SyncStore::current().cloudState())
                  ->pendingRecordZoneChanges(),
        again.pendingRecordZoneChanges());
}
