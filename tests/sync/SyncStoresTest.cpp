#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString kMeeting = u"2025-03-04_10-00-00"_qs;
const QString kProject = u"prj-0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"_qs;

class SyncStoresTest : public NorvaneTest
{
protected:
    static QString support() { return Storage::appSupportDirectory(); }
    static QString shadowFile(const QString &owner, const QString &slot)
    {
        return support() + u"/shadow/"_qs + owner + u'/' + slot;
    }
    // Everything below the application-support folder, as relative paths.
    static QStringList tree()
    {
        QStringList out;
        QDir dir(support());
        const QFileInfoList all = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : all) {
            out.append(info.fileName());
            if (info.isDir()) {
                for (const QString &child :
                    QDir(info.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                    out.append(info.fileName() + u'/' + child);
            }
        }
        out.sort();
        return out;
    }
};

// Writes past this many bytes fail with EFBIG while it lives: a failing write, also as root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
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
    EXPECT_TRUE(QFileInfo::exists(shadowFile(kMeeting, u"notes.md"_qs)));
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), QString());

    SyncShadow::record(u"# Nota\nè così"_qs, kMeeting, u"notes.md"_qs);
    SyncShadow::record(u"1"_qs, kMeeting, u"trashed"_qs);
    // The file is the text: no header, no final line break.
    EXPECT_EQ(readFile(shadowFile(kMeeting, u"notes.md"_qs)), QByteArray("# Nota\n\xc3\xa8 cos\xc3\xac"));
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"# Nota\nè così"_qs);

    writeFile(shadowFile(kMeeting, u"meta"_qs), QByteArray("\xff\xfe"));
    EXPECT_EQ(SyncShadow::base(kMeeting, u"meta"_qs), QString()) << "bytes that are not UTF-8 read as empty";

    SyncShadow::forget(kMeeting, u"notes.md"_qs);
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), QString());
    EXPECT_EQ(SyncShadow::base(kMeeting, u"trashed"_qs), u"1"_qs);
    SyncShadow::forget(kMeeting);
    EXPECT_FALSE(QFileInfo::exists(support() + u"/shadow/"_qs + kMeeting));
    SyncShadow::record(u"x"_qs, SyncShadow::metaOwner, u"order"_qs);
    SyncShadow::forgetAll();
    EXPECT_FALSE(QFileInfo::exists(support() + u"/shadow"_qs));
}

TEST_F(SyncStoresTest, UnsafeOwnersAndSlotsAreNeitherWrittenNorRead)
{
    writeFile(support() + u"/sync-state.dat"_qs, "stato");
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
        SyncShadow::forget(c.owner, c.slot);
        SyncShadow::forget(c.owner);
    }
    EXPECT_EQ(readFile(support() + u"/sync-state.dat"_qs), QByteArray("stato"));
    EXPECT_EQ(tree(), QStringList{u"sync-state.dat"_qs}) << "nothing made below the folder";
}

TEST_F(SyncStoresTest, PruneKeepsOnlyTheNamedOwners)
{
    SyncShadow::record(u"a"_qs, kMeeting, u"notes.md"_qs);
    SyncShadow::record(u"b"_qs, u"2025-01-01_09-00-00"_qs, u"notes.md"_qs);
    SyncShadow::record(u"{}"_qs, SyncShadow::metaOwner, kProject);
    writeFile(support() + u"/shadow/.DS_Store"_qs, "x");
    writeFile(support() + u"/shadow/stray"_qs, "x");

    SyncShadow::prune({kMeeting, SyncShadow::metaOwner});
    EXPECT_EQ(tree(), (QStringList{u"shadow"_qs, u"shadow/"_qs + kMeeting, u"shadow/_meta"_qs}))
        << "the other meeting and the stray files, hidden ones too, went";
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, kProject), u"{}"_qs);

    // Without "_meta" the project, person, order and settings bases go too.
    SyncShadow::prune({kMeeting});
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, kProject), QString());
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"a"_qs);

    SyncShadow::forgetAll();
    SyncShadow::prune({}); // no folder: nothing to do
    EXPECT_FALSE(QFileInfo::exists(support() + u"/shadow"_qs));
}

TEST_F(SyncStoresTest, PruneDoesNotFollowALinkedOwner)
{
    const QString outside = tempPath(u"fuori"_qs);
    writeFile(outside + u"/tenere.txt"_qs, "x");
    SyncShadow::record(u"a"_qs, kMeeting, u"notes.md"_qs);
    ASSERT_TRUE(QFile::link(outside, support() + u"/shadow/collegato"_qs));
    SyncShadow::prune({kMeeting});
    EXPECT_TRUE(QFileInfo::exists(outside + u"/tenere.txt"_qs));
    EXPECT_FALSE(QFileInfo(support() + u"/shadow/collegato"_qs).isSymLink());
}

TEST_F(SyncStoresTest, AFailedWriteKeepsTheOldFile)
{
    SyncShadow::record(u"vecchio"_qs, kMeeting, u"notes.md"_qs);
    SyncRecord record(SyncRecordType::meeting, kMeeting);
    record.system().tag = u"41"_qs;
    SyncRecordCache::remember(record);
    SyncAttachmentIndex::write({{u"per-att-0123456789abcdef0123456789abcdef"_qs,
        {.meeting = kMeeting, .name = u"a.pdf"_qs, .size = 1, .mtime = 2}}});
    const QByteArray cached = readFile(SyncRecordCache::directory() + u'/' + kMeeting + u".ckrec"_qs);
    const QByteArray index = readFile(support() + u"/attachments.json"_qs);
    {
        const FileSizeLimit limit(1);
        SyncShadow::record(u"un testo nuovo più lungo"_qs, kMeeting, u"notes.md"_qs);
        record.system().tag = u"4242424242"_qs;
        SyncRecordCache::remember(record);
        SyncAttachmentIndex::write({});
    }
    EXPECT_EQ(SyncShadow::base(kMeeting, u"notes.md"_qs), u"vecchio"_qs);
    EXPECT_EQ(readFile(SyncRecordCache::directory() + u'/' + kMeeting + u".ckrec"_qs), cached);
    EXPECT_EQ(readFile(support() + u"/attachments.json"_qs), index);
}

TEST_F(SyncStoresTest, RecordCacheKeepsSystemFieldsOnly)
{
    SyncRecord record(SyncRecordType::meeting, kMeeting);
    record.setString(u"notes"_qs, u"testo segreto"_qs);
    record.setParent(kProject);
    record.system() = SyncSystemFields{.tag = u"17"_qs,
        .created = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC),
        .modified = QDateTime::fromMSecsSinceEpoch(1'700'000'100'456, Qt::UTC),
        .modifiedBy = u"device-a"_qs};
    SyncRecordCache::remember(record);

    const std::optional<SyncRecord> cached = SyncRecordCache::base(kMeeting);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->type(), SyncRecordType::meeting);
    EXPECT_EQ(cached->id(), record.id());
    EXPECT_EQ(cached->system(), record.system());
    EXPECT_TRUE(cached->fields().isEmpty());
    EXPECT_FALSE(cached->parent());
    EXPECT_FALSE(readFile(SyncRecordCache::directory() + u'/' + kMeeting + u".ckrec"_qs).contains("segreto"));

    EXPECT_FALSE(SyncRecordCache::base(u"2025-01-01_09-00-00"_qs)) << "missing";
    writeFile(SyncRecordCache::directory() + u"/2025-01-01_09-00-00.ckrec"_qs, "non json");
    EXPECT_FALSE(SyncRecordCache::base(u"2025-01-01_09-00-00"_qs)) << "undecodable";
    // A file copied under another name does not lend its tag.
    writeFile(SyncRecordCache::directory() + u"/2025-02-02_09-00-00.ckrec"_qs,
        readFile(SyncRecordCache::directory() + u'/' + kMeeting + u".ckrec"_qs));
    EXPECT_FALSE(SyncRecordCache::base(u"2025-02-02_09-00-00"_qs));
    writeFile(SyncRecordCache::directory() + u"/altro.txt"_qs, "x");
    QStringList known = SyncRecordCache::knownRecordNames();
    known.sort();
    EXPECT_EQ(known, (QStringList{u"2025-01-01_09-00-00"_qs, u"2025-02-02_09-00-00"_qs, kMeeting}))
        << "undecodable entries are listed, other files are not";

    SyncRecordCache::forget(kMeeting);
    EXPECT_FALSE(SyncRecordCache::base(kMeeting));
    SyncRecordCache::forgetAll();
    EXPECT_TRUE(SyncRecordCache::knownRecordNames().isEmpty());
    SyncRecordCache::remember(record);
    EXPECT_TRUE(SyncRecordCache::base(kMeeting)) << "the folder comes back at the next use";
}

TEST_F(SyncStoresTest, RecordCacheRefusesNamesOfTheWrongShape)
{
    writeFile(support() + u"/sync-state.dat"_qs, "stato");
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
        SyncRecordCache::forget(name);
    }
    EXPECT_TRUE(SyncRecordCache::knownRecordNames().isEmpty());
    EXPECT_EQ(readFile(support() + u"/sync-state.dat"_qs), QByteArray("stato"));
}

TEST_F(SyncStoresTest, IndexesReadWholeOrEmpty)
{
    const QString att = u"per-att-0123456789abcdef0123456789abcdef"_qs;
    const QString aud = u"per-aud-0123456789abcdef0123456789abcdef"_qs;
    EXPECT_TRUE(SyncAttachmentIndex::entries().isEmpty());
    const SyncAttachmentIndex::Entry entry{.meeting = kMeeting,
        .name = u"a.pdf"_qs,
        .size = 10,
        .mtime = 1700000000.987654321};
    SyncAttachmentIndex::write({{att, entry}});
    EXPECT_EQ(SyncAttachmentIndex::entries().value(att), entry) << "the time keeps its fraction";
    EXPECT_EQ(entry.fingerprint(), u"10-1700000000"_qs);
    EXPECT_EQ((SyncAttachmentIndex::Entry{.size = 3, .mtime = -1.5}).fingerprint(), u"3--1"_qs);
    EXPECT_EQ((SyncAttachmentIndex::Entry{.size = 3, .mtime = 1e300}).fingerprint(), u"3-?"_qs);

    writeFile(support() + u"/attachments.json"_qs,
        R"({"a":{"meeting":"m","name":"n","size":1,"mtime":2},"b":{"meeting":"m","size":1,"mtime":2}})");
    EXPECT_TRUE(SyncAttachmentIndex::entries().isEmpty()) << "an entry without a key spoils the whole file";

    SyncAudioIndex::write({{aud, {.meeting = kMeeting, .size = 5, .mtime = 6.5}}});
    SyncAudioIndex::write(SyncAudioIndex::entries());
    EXPECT_EQ(SyncAudioIndex::entries().value(aud).mtime, 6.5);

    // Forgetting a meeting without entries writes nothing.
    struct stat before {
    };
    ::stat(QFile::encodeName(support() + u"/audio-sync.json"_qs).constData(), &before);
    SyncAudioIndex::forget(u"2025-01-01_09-00-00"_qs);
    struct stat after {
    };
    ::stat(QFile::encodeName(support() + u"/audio-sync.json"_qs).constData(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    SyncAudioIndex::forget(kMeeting);
    EXPECT_TRUE(SyncAudioIndex::entries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(support() + u"/audio-sync.json"_qs));
    SyncAudioIndex::forgetAll();
    SyncAttachmentIndex::forgetAll();
    EXPECT_FALSE(QFileInfo::exists(support() + u"/audio-sync.json"_qs));
    EXPECT_FALSE(QFileInfo::exists(support() + u"/attachments.json"_qs));
}
