/*
 * Runs a MeetingStore on a real folder under hostile conditions: links leading out of the library,
 * FIFOs and endless files, oversized notes, damaged manifests, renames cut short, full disks and a
 * second process. The LibrarySafetyTest fixture puts bait files outside the storage root,
 * snapshots them before the store exists and compares them after each test, so a stray write fails
 * a test that did not look for it. Log lines land in m_log, where tests count what the user was
 * told. Tests that need another process start this same program again with a filter for one
 * LibrarySafetyChild test, and hand it the library through environment variables.
 */
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/PersonalNotes.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "Core/store/RenameJournal.h"
#include "tests/store/FakeStoreServices.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Tmpfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString s_id = QStringLiteral("2025-03-04_10-00-00");
const QString s_other = QStringLiteral("2025-03-05_10-00-00");
// These two variables tie parent and child: startChild() sets them, and the child fixture skips
// its tests when the first is missing.
const char *const s_childHome = "NORVANE_SAFETY_CHILD_HOME";
const char *const s_childRoot = "NORVANE_SAFETY_CHILD_ROOT";

// Everything below a folder, path to bytes (links by their target).
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // The iterator is not told to follow links, so it lists a linked folder but does not walk into
    // it.
    QDirIterator it(folder,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Links are asked about first, because isDir() looks through a link and would record a
        // linked folder as a plain "dir".
        if (info.isSymLink()) {
            files.insert(path, "-> " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            files.insert(path, "dir");
        } else {
            QFile file(path);
            files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
        }
    }
    return files;
}

// A FIFO read blocks for ever: the alarm turns a hang into a failed test.
class Watchdog
{
public:
    // SIGALRM ends the whole test program by default, and the destructor cancels it. A process has
    // a single alarm, so two of these must not overlap; the object also needs a name, or it would
    // be destroyed at the end of its own statement.
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
};

class LibrarySafetyTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_outside = tempPath(QStringLiteral("outside"));
        writeFile(m_outside + QStringLiteral("/secret.txt"), "root:x:0:0 segretissimo\n");
        writeFile(m_outside + QStringLiteral("/folders.json"), R"({"folders":["Esterno"],"tombstones":{}})");
        writeFile(m_outside + QStringLiteral("/meta.json"), R"({"title":"Fuori"})");
        writeFile(m_outside + u'/' + s_other + QStringLiteral("/notes.md"), "# Non della libreria\n");
        // Taken once the bait is complete and before a store exists, so whatever the store does
        // from its construction on is covered.
        m_before = snapshot(m_outside);
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_log.append(line); });
        m_services = fakeServices();
        m_store = makeStore();
    }
    void TearDown() override
    {
        // The store goes first: what it does while closing can still be logged through the sink,
        // which captures this fixture, and still counts in the comparison below.
        m_store.reset();
        Log::setSinkForTests({});
        EXPECT_EQ(snapshot(m_outside), m_before) << "a file outside the storage root changed";
        StoreTest::TearDown();
    }

    // Stores made in one test share the same services and a fixed clock, so a second one behaves
    // like a restart of the program with nothing kept in memory.
    std::unique_ptr<MeetingStore> makeStore()
    {
        auto store = std::make_unique<MeetingStore>();
        store->setServices(m_services);
        store->setClock([] { return QDateTime(QDate(2025, 3, 6), QTime(9, 30, 0)); });
        return store;
    }
    MeetingStore &store() { return *m_store; }
    // The cast is unchecked. It holds because m_services comes from fakeServices(), and would
    // break if a test put another reminders object there.
    FakeRemindersMirror &reminders() { return static_cast<FakeRemindersMirror &>(*m_services.reminders); }
    // Returns a copy, so a test can keep a meeting across a reload or rename that changes the
    // store's own list. An unknown id gives an empty optional, which tests use to check that a
    // meeting is not shown.
    std::optional<Meeting> loaded(const QString &id) const
    {
        if (const Meeting *found = find(*m_store, id))
            return *found;
        return std::nullopt;
    }
    static QStringList entries(const QString &dir)
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // "/home" has five characters: "/tmp/t1/home" becomes "/tmp/t1". The child fixture adds
    // "/home" again to find the same settings file.
    QString base() const { return home().chopped(5); } // the test's folder, above "home"

    // This test program again, running one child test against this test's own library.
    QProcess *startChild(
        const QString &test, const QStringList &arguments = {}, const QMap<QString, QString> &extra = {})
    {
        // The caller owns the process; the tests put it in a unique_ptr at once. It has been
        // started on return but may not be running yet, so callers wait for it to start, print or
        // finish.
        auto *child = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(s_childHome), base());
        env.insert(QString::fromLatin1(s_childRoot), root());
        // The extra variables go in last, so they win over an inherited value of the same name.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        child->setProcessEnvironment(env);
        // Both channels are merged, so one readAll() gives the child's log lines together with its
        // test failures.
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->start(QCoreApplication::applicationFilePath(),
            QStringList{QStringLiteral("--gtest_filter=LibrarySafetyChild.") + test} + arguments);
        return child;
    }

    // A library of `count` meetings in one project (listed in the manifest), oldest first.
    QStringList projectOf(int count, const QString &project);
    QString folderOf(const QString &id) const;
    // How many meetings the store shows in the project.
    int shownIn(const QString &project) const;

    QString m_outside;
    QMap<QString, QByteArray> m_before;
    QStringList m_log;
    StoreServices m_services;
    std::unique_ptr<MeetingStore> m_store;
};

// ---- Nothing outside the root is deleted, moved or written

TEST_F(LibrarySafetyTest, SpecialFoldersThatAreLinksAreRefused)
{
    // The link target holds a folder with a valid meeting name and notes in it, so a store that
    // followed the link would list that folder as a trashed or notebook meeting.
    ASSERT_TRUE(QFile::link(m_outside, root() + QStringLiteral("/_Cestino")));
    ASSERT_TRUE(QFile::link(m_outside, root() + QStringLiteral("/_Taccuino")));
    const QString folder = meeting(s_id, {{QStringLiteral("notes.md"), "# Riunione\n- [ ] Pagare 📅 2025-03-10\n"}});
    store().reload();
    const std::optional<Meeting> m = loaded(s_id);
    ASSERT_TRUE(m);

    EXPECT_TRUE(store().trashedMeetings().isEmpty());
    EXPECT_TRUE(store().taccuinoMeetings().isEmpty());
    (void)store().emptyTrash();
    EXPECT_FALSE(store().trash(*m));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(loaded(s_id));
    // The refused trash must leave the reminders alone, since the meeting with its dated task is
    // still in the library.
    EXPECT_TRUE(reminders().calls.isEmpty()) << reminders().calls.join(u'\n').toStdString();

    // Built by hand, because the store lists no such meeting. As text the path lies inside the
    // root, but the linked trash folder makes it resolve outside, so comparing path prefixes would
    // not catch it.
    Meeting outsider;
    outsider.id = s_other;
    outsider.folder = root() + QStringLiteral("/_Cestino/") + s_other;
    EXPECT_FALSE(store().deleteForever(outsider));
    EXPECT_FALSE(store().saveToTaccuino(QStringLiteral("Nota"), QStringLiteral("testo"), false));
    EXPECT_FALSE(store().restore(outsider));
}

TEST_F(LibrarySafetyTest, MeetingFolderThatIsALinkIsNeverMovedOrDeleted)
{
    (void)meeting(s_id);
    // Name and contents would pass for a meeting; that it is a link is what has to rule it out.
    ASSERT_TRUE(QFile::link(m_outside + u'/' + s_other, root() + u'/' + s_other));
    QDir().mkpath(root() + QStringLiteral("/_Cestino"));
    ASSERT_TRUE(QFile::link(m_outside + u'/' + s_other, root() + QStringLiteral("/_Cestino/2025-01-01_10-00-00")));
    store().reload();
    EXPECT_FALSE(loaded(s_other)) << "a link is not a meeting folder";

    Meeting linked;
    linked.id = s_other;
    linked.folder = root() + u'/' + s_other;
    EXPECT_FALSE(store().trash(linked));
    Meeting trashedLink;
    trashedLink.id = QStringLiteral("2025-01-01_10-00-00");
    trashedLink.folder = root() + QStringLiteral("/_Cestino/2025-01-01_10-00-00");
    EXPECT_FALSE(store().deleteForever(trashedLink));
    // Emptying a trash that holds nothing but a link counts as done, unlike deleting that link as
    // a meeting, which is refused. The comparison in TearDown() shows whether the link's target
    // survived.
    EXPECT_TRUE(store().emptyTrash());
}

TEST_F(LibrarySafetyTest, LinkedLibraryFilesAreNeitherReadNorWritten)
{
    // One meeting per kind of linked file, so a refusal in one cannot hide a read or write through
    // another. The texts behind the links ("segretissimo", "Fuori", "Esterno") appear nowhere else
    // in the library, so finding one in the store proves a link was read.
    const QString secret = m_outside + QStringLiteral("/secret.txt");
    const QString notesLinked = meeting(QStringLiteral("2025-03-01_10-00-00"));
    const QString mineLinked = meeting(QStringLiteral("2025-03-02_10-00-00"));
    const QString metaLinked = meeting(QStringLiteral("2025-03-03_10-00-00"));
    ASSERT_TRUE(QFile::link(secret, notesLinked + QStringLiteral("/notes.md")));
    ASSERT_TRUE(QFile::link(secret, mineLinked + QStringLiteral("/mynotes.md")));
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/meta.json"), metaLinked + QStringLiteral("/meta.json")));
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/folders.json"), root() + QStringLiteral("/_folders.json")));
    ASSERT_TRUE(QFile::link(m_outside + QStringLiteral("/folders.json"), root() + QStringLiteral("/_people.json")));

    store().reload();
    const std::optional<Meeting> notes = loaded(QStringLiteral("2025-03-01_10-00-00"));
    const std::optional<Meeting> mine = loaded(QStringLiteral("2025-03-02_10-00-00"));
    const std::optional<Meeting> meta = loaded(QStringLiteral("2025-03-03_10-00-00"));
    ASSERT_TRUE(notes && mine && meta);
    EXPECT_NE(meta->title, u"Fuori");
    EXPECT_FALSE(store().folders().contains(u"Esterno"_qs));
    EXPECT_FALSE(MeetingStore::indexInput(*notes).body().contains(u"segretissimo"));
    EXPECT_TRUE(store().searchResults(QStringLiteral("segretissimo")).isEmpty());

    // Saving here is refused although the last argument is the same as in the saves that succeed
    // elsewhere. Replacing the link with a plain file would be wrong as well, which the
    // isSymLink() check further down covers.
    EXPECT_FALSE(store().saveNotes(QStringLiteral("# Nuove"), *notes, true));
    EXPECT_FALSE(store().appendPersonalNote(QStringLiteral("Aggiunta"), *mine));
    // Shown at once, written on the store's write thread: refused there, told, and shown as before.
    EXPECT_TRUE(store().rename(*meta, QStringLiteral("Nuovo titolo")));
    store().waitForWrites();
    EXPECT_NE(loaded(QStringLiteral("2025-03-03_10-00-00"))->title, u"Nuovo titolo");
    EXPECT_EQ(m_log.filter(u"Titolo non salvato"_qs).size(), 1) << m_log.join(u'\n').toStdString();
    EXPECT_FALSE(store().mergePerson(QStringLiteral("Anna"), QStringLiteral("Anna Bianchi")).has_value());
    EXPECT_TRUE(store().createFolder(QStringLiteral("Progetto"))) << "the linked manifest was set aside";
    EXPECT_TRUE(QFileInfo(notesLinked + QStringLiteral("/notes.md")).isSymLink());
    // The manifest is treated differently from notes and people: its link is set aside at reload
    // and a real file takes its place, so projects can still be created.
    EXPECT_FALSE(QFileInfo(root() + QStringLiteral("/_folders.json")).isSymLink());
}

// ---- Nothing hangs, nothing is read without bound

TEST_F(LibrarySafetyTest, FifosAndEndlessFilesNeitherHangNorGrow)
{
    const QString fifoMeta = meeting(QStringLiteral("2025-03-01_10-00-00"));
    const QString fifoNotes = meeting(QStringLiteral("2025-03-02_10-00-00"));
    const QString endless = meeting(QStringLiteral("2025-03-03_10-00-00"));
    // Opening a FIFO for reading waits until someone opens it for writing, and here nobody does.
    // The link to /dev/zero is the opposite case: it opens at once and never reaches an end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoMeta + QStringLiteral("/meta.json")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoNotes + QStringLiteral("/notes.md")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless + QStringLiteral("/mynotes.md")));

    const Watchdog watchdog(60);
    store().reload();
    // A file that cannot be read must not cost the meeting its place in the list.
    ASSERT_EQ(store().meetings().size(), 3);
    const Meeting withFifoNotes = *loaded(QStringLiteral("2025-03-02_10-00-00"));
    EXPECT_FALSE(store().saveNotes(QStringLiteral("# Testo"), withFifoNotes, true));
    EXPECT_FALSE(store().appendPersonalNote(QStringLiteral("Riga"), *loaded(QStringLiteral("2025-03-03_10-00-00"))));
    // The rename is accepted and shown first; the write thread then meets the FIFO in place of
    // meta.json and refuses, so after waitForWrites() the new title is gone again.
    EXPECT_TRUE(store().rename(*loaded(QStringLiteral("2025-03-01_10-00-00")), QStringLiteral("Titolo")));
    store().waitForWrites();
    EXPECT_NE(loaded(QStringLiteral("2025-03-01_10-00-00"))->title, u"Titolo");
    // Trashing moves the folder as a whole, so a FIFO inside it is no obstacle.
    EXPECT_TRUE(store().trash(withFifoNotes));
    EXPECT_EQ(store().trashedMeetings().size(), 1);
}

TEST_F(LibrarySafetyTest, NotesOverTheCapAreNotParsedIndexedOrRewritten)
{
    // The task stands near the start and the filler alone is as long as the cap, so the file is
    // over it by the 32 bytes of these two lines. A reader that merely cut the text at the cap
    // would still find the task; an empty action list shows that nothing was parsed.
    QByteArray big = "# Enorme\n- [ ] Compito nascosto\n";
    big += QByteArray(FileIO::textLimit, 'x');
    const QString folder = meeting(s_id, {{QStringLiteral("notes.md"), big}});
    const QString notes = folder + QStringLiteral("/notes.md");
    struct stat before {
    };
    ASSERT_EQ(::stat(QFile::encodeName(notes).constData(), &before), 0);

    store().reload();
    const std::optional<Meeting> m = loaded(s_id);
    ASSERT_TRUE(m);
    EXPECT_TRUE(store().actions().isEmpty());
    EXPECT_TRUE(MeetingStore::indexInput(*m).body().isEmpty());
    (void)store().toggleTodoLine(*m, QStringLiteral("notes.md"), 1);
    EXPECT_FALSE(store().saveNotes(QStringLiteral("# Piccolo"), *m, true));
    store().reload();

    struct stat after {
    };
    ASSERT_EQ(::stat(QFile::encodeName(notes).constData(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    // Size alone would miss a rewrite with the same bytes, so the modification time is compared
    // too, down to nanoseconds.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // One line for the file in all, although two reloads, the index, a toggle and a save came
    // across it.
    EXPECT_EQ(m_log.filter(notes).size(), 1) << m_log.join(u'\n').toStdString();
}

// Notes that would not read back under the cap are never written, and the user is told why, not
// that the disk is full.
TEST_F(LibrarySafetyTest, NotesTooLargeToReadBackAreRefusedWithTheirOwnNotice)
{
    const Watchdog watchdog(120);
    const QString folder = meeting(s_id, {{QStringLiteral("notes.md"), "# Breve\n"}});
    const QString notes = folder + QStringLiteral("/notes.md");
    const QString mine = folder + QStringLiteral("/mynotes.md");
    store().reload();
    const Meeting m = *loaded(s_id);
    // Two bytes per character in UTF-8: under the cap in characters, over it in bytes.
    const QString huge(qsizetype(FileIO::textLimit / 2 + 1), QChar(0xE8));

    // The text has textLimit / 2 + 1 characters of two bytes each, so textLimit + 2 bytes: a check
    // on the character count would let it through.
    const StoreResult saved = store().saveNotes(huge, m, true);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().title, u"Norvane · Note troppo lunghe");
    EXPECT_TRUE(saved.error().body.contains(u"32 MB"));
    EXPECT_EQ(readFile(notes), "# Breve\n");
    EXPECT_FALSE(PersonalNotes::save(huge, folder, m.id));
    // A refused save must not leave an empty or partial file where there was none.
    EXPECT_FALSE(FileIO::exists(mine));
    EXPECT_TRUE(store().saveNotes(QStringLiteral("# Ancora breve"), m, true));

    // A quick note that would take the personal notes over the cap, and one after notes that are
    // already over it (written by another program): refused as too long, the file untouched.
    for (const qint64 size : {FileIO::textLimit - 8, FileIO::textLimit + 1}) {
        SCOPED_TRACE(size);
        // The note is 17 bytes long. Added to textLimit - 8 bytes it ends at least 9 over the cap,
        // so the sum has to be checked and not just the existing file. The second size is over the
        // cap before anything is added.
        writeFile(mine, QByteArray(size, 'a'));
        const StoreResult appended = store().appendPersonalNote(QStringLiteral("un appunto veloce"), m);
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error().title, u"Norvane · Appunto non salvato");
        EXPECT_TRUE(appended.error().body.contains(u"32 MB")) << appended.error().body.toStdString();
        EXPECT_EQ(QFileInfo(mine).size(), size);
    }
}

// ---- Damaged and interrupted

TEST_F(LibrarySafetyTest, DamagedManifestIsSetAsideNeverWrittenOver)
{
    (void)meeting(s_id, {{QStringLiteral("meta.json"), R"({"folder":"Beta"})"}});
    const QByteArray good
        = R"({"folders":["Alpha","Beta"],"ids":{"alpha":"CUSTOM-SYNC-ID","beta":"B"},"tombstones":{"gamma":4102444800}})";
    const QString manifest = root() + QStringLiteral("/_folders.json");
    writeFile(manifest, good);
    store().reload();
    ASSERT_EQ(store().folders(), (QStringList{u"Alpha"_qs, u"Beta"_qs}));

    // Dropping the final brace makes the JSON invalid while leaving all its data readable, which
    // is the mildest damage possible. Both changes below must be refused rather than saved over
    // it.
    const QByteArray cut = good.chopped(1);
    writeFile(manifest, cut);
    EXPECT_FALSE(store().createFolder(QStringLiteral("Delta")));
    EXPECT_FALSE(store().setFolderColor(QStringLiteral("Alpha"), QStringLiteral("blu")));
    EXPECT_EQ(readFile(manifest), cut) << "written over while damaged";
    EXPECT_FALSE(store().folders().contains(u"Delta"_qs));

    // The reload does the repair: the damaged bytes are kept unchanged under a new name and a
    // readable manifest takes their place. No meeting names Alpha, so its survival shows that the
    // list was not rebuilt from meetings alone.
    store().reload();
    QStringList damaged = QDir(root()).entryList({QStringLiteral("_folders.json.damaged-*")}, QDir::Files);
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(readFile(root() + u'/' + damaged.first()), cut);
    EXPECT_EQ(store().folders(), (QStringList{u"Alpha"_qs, u"Beta"_qs}));
    EXPECT_EQ(FoldersManifest::read().folders, (QStringList{u"Alpha"_qs, u"Beta"_qs}));
    EXPECT_FALSE(FoldersManifest::isDamaged());
}

// A manifest cut short, met by a fresh start (nothing of it in memory): what still reads stays
// (projects no meeting names, colours, sync ids), and the user is told.
TEST_F(LibrarySafetyTest, DamagedManifestKeepsWhatStillReadsAndSaysSo)
{
    (void)meeting(s_id, {{QStringLiteral("meta.json"), R"({"folder":"Beta"})"}});
    const QByteArray whole = R"({"folders":["Alpha","Beta","Gamma"],"colors":{"Alpha":"blu","Gamma":"verde"},)"
                             R"("ids":{"alpha":"SYNC-A","beta":"SYNC-B","gamma":"SYNC-G"},)"
                             R"("tombstones":{"delta":4102444800,"epsilon":4102444800}})";
    const QString manifest = root() + QStringLiteral("/_folders.json");
    // The last 20 bytes start inside the key "epsilon", so the cut falls among the tombstones, and
    // folders, colours and ids before it are whole.
    writeFile(manifest, whole.left(whole.size() - 20));
    m_log.clear();
    store().reload();

    EXPECT_EQ(store().folders(), (QStringList{u"Alpha"_qs, u"Beta"_qs, u"Gamma"_qs}));
    EXPECT_EQ(store().folderColors().value(u"Alpha"_qs), u"blu");
    EXPECT_EQ(store().folderColors().value(u"Gamma"_qs), u"verde");
    // Read from disk again, since the store could show the right projects while the repaired file
    // lacked the ids.
    const FoldersManifest now = FoldersManifest::read();
    EXPECT_EQ(now.ids.value(u"alpha"_qs), u"SYNC-A");
    EXPECT_EQ(now.ids.value(u"gamma"_qs), u"SYNC-G");
    EXPECT_EQ(QDir(root()).entryList({QStringLiteral("_folders.json.damaged-*")}, QDir::Files).size(), 1);
    EXPECT_EQ(m_log.filter(u"Elenco dei progetti danneggiato"_qs).size(), 1) << m_log.join(u'\n').toStdString();
}

// A library of `count` meetings in one project, the newest last in the list returned.
QStringList LibrarySafetyTest::projectOf(int count, const QString &project)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        // One hour apart, so ids are distinct and sort by age: index 0 is 2024-01-01 08:00 and
        // index 25 is 2024-01-02 09:00.
        const QDateTime at = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 3600);
        ids.append(MeetingStore::folderID(at));
        (void)meeting(ids.last(),
            {{QStringLiteral("meta.json"), MetaFile::bytes(QJsonObject{{u"folder"_qs, project}})}});
    }
    // Written as a file, not through the store: this process takes no lock of the library.
    writeFile(FoldersManifest::path(), R"({"folders":[")" + project.toUtf8() + R"("]})");
    return ids;
}

// Asks the disk, where shownIn() asks the store's memory. A rename shows in the store before the
// files follow, so tests need both to tell the two stages apart. Missing or unparsable metadata
// gives an empty string, which matches no project.
QString LibrarySafetyTest::folderOf(const QString &id) const
{
    return Json::string(Json::parseObject(metaBytes(folder(id))).value_or(QJsonObject()), u"folder"_qs)
        .value_or(QString());
}

int LibrarySafetyTest::shownIn(const QString &project) const
{
    return int(std::count_if(m_store->meetings().cbegin(), m_store->meetings().cend(), [&](const Meeting &m) {
        return m.folderName == project;
    }));
}

// The process ends during the rewrite of a large project's members: the next reload completes
// the rename on the write thread, not before it returns, and says so.
TEST_F(LibrarySafetyTest, RenameKilledPartWayIsCompletedAtReload)
{
    // Large enough that the child can end between the first file and the last. The asserts after
    // it check that this happened: newest meeting renamed, oldest not, journal still there.
    constexpr int count = 1500;
    const QStringList ids = projectOf(count, u"Vecchio"_qs);

    std::unique_ptr<QProcess> child(startChild(QStringLiteral("RenameProject"),
        {},
        {{QStringLiteral("NORVANE_SAFETY_NEWEST"), folder(ids.last())}}));
    ASSERT_TRUE(child->waitForFinished(120'000)) << child->readAll().toStdString();
    ASSERT_EQ(folderOf(ids.last()), u"Nuovo") << child->readAll().toStdString();
    ASSERT_EQ(folderOf(ids.first()), u"Vecchio") << "the rename finished before the process ended";
    ASSERT_TRUE(FileIO::exists(RenameJournal::path()));

    // A new store knows nothing of the rename, so what it finishes must come from the journal and
    // the files.
    m_store = makeStore();
    m_log.clear();
    store().reload();
    // Shown renamed at once; the files follow on the write thread, after the reload returned.
    EXPECT_EQ(shownIn(u"Nuovo"_qs), count);
    EXPECT_EQ(store().folders(), QStringList{u"Nuovo"_qs});
    EXPECT_TRUE(store().isProjectWorkRunning()) << "the reload waited for the rename's files";
    // The user hears of the completion, and the log shows how far it got.
    EXPECT_EQ(m_log.filter(u"Rinomina del progetto in corso"_qs).size(), 1) << m_log.join(u'\n').toStdString();
    ASSERT_TRUE(settled(store()));
    EXPECT_FALSE(m_log.filter(QStringLiteral("riunioni su ")).isEmpty());
    EXPECT_EQ(store().folders(), QStringList{u"Nuovo"_qs});
    // The journal may go once the files are written; removed earlier, a second interruption would
    // leave the project split with no record of it.
    EXPECT_FALSE(FileIO::exists(RenameJournal::path()));
    EXPECT_EQ(shownIn(u"Nuovo"_qs), count);
    EXPECT_EQ(folderOf(ids.first()), u"Nuovo");
    // A further rename must be possible once the completed one has settled.
    EXPECT_TRUE(store().renameFolder(QStringLiteral("Nuovo"), QStringLiteral("Terzo")));
    ASSERT_TRUE(settled(store()));
    EXPECT_EQ(store().folders(), QStringList{u"Terzo"_qs});
}

// The same cut short on a full disk: the completion cannot write, keeps the journal, tells the
// user, and completes the rename at a later reload once there is room again. Nothing is split
// for good.
TEST_F(LibrarySafetyTest, ARenameCompletedOnAFullDiskKeepsItsJournalUntilThereIsRoom)
{
    // Mounted before the library is written, so that its files land on the small disk of 4 MiB.
    const Tmpfs disk(root(), 4 << 20);
    if (!disk.mounted()) {
        // A skip on CI would go unnoticed, so there a missing mount is a failure.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "no tmpfs could be mounted over the storage root";
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root or CAP_SYS_ADMIN); CI runs as root";
    }
    constexpr int count = 100;
    const QStringList ids = projectOf(count, u"Alpha"_qs);
    // What a rename whose process ended right after the list changed leaves: its journal.
    writeFile(RenameJournal::path(), R"({"from":"Alpha","to":"Omega"})");
    const QString ballast = root() + QStringLiteral("/.ballast");
    {
        QFile fill(ballast);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'b');
        // QFile buffers its writes, so flush() is needed to learn in this loop that the disk is
        // full. The loop ends at the first write or flush that fails.
        while (fill.write(block) == block.size() && fill.flush()) { }
    }

    m_log.clear();
    store().reload();
    ASSERT_TRUE(settled(store()));
    EXPECT_TRUE(FileIO::exists(RenameJournal::path())) << "the journal went with the rename undone";
    EXPECT_EQ(m_log.filter(u"Rinomina del progetto non finita"_qs).size(), 1) << m_log.join(u'\n').toStdString();
    // The failure notice must not be followed by a line that calls the same rename completed.
    EXPECT_EQ(m_log.filter(u": completata"_qs).size(), 0) << m_log.join(u'\n').toStdString();
    EXPECT_EQ(folderOf(ids.first()), u"Alpha");

    // Room again: the next reload completes it.
    ASSERT_TRUE(QFile::remove(ballast));
    // The same store tries again, so a failed attempt must not keep it from reading the journal
    // once more.
    store().reload();
    ASSERT_TRUE(settled(store()));
    EXPECT_FALSE(FileIO::exists(RenameJournal::path()));
    for (const QString &id : ids)
        ASSERT_EQ(folderOf(id), u"Omega") << id.toStdString();
    EXPECT_EQ(shownIn(u"Omega"_qs), count);
    EXPECT_EQ(store().folders(), QStringList{u"Omega"_qs});
    // The manifest must carry the new name too, or the next start would bring back the old project
    // beside the new one.
    EXPECT_EQ(FoldersManifest::read().folders, QStringList{u"Omega"_qs});
    // Told once, not at every try.
    EXPECT_EQ(m_log.filter(u"Rinomina del progetto non finita"_qs).size(), 1);
}

// Another process reloads the same library in a loop while this one renames a project: the
// rename is this process's, not one cut short, and ends whole.
TEST_F(LibrarySafetyTest, ASecondProcessReloadingDuringARenameLeavesItToItsOwner)
{
    constexpr int count = 600;
    const QStringList ids = projectOf(count, u"Alpha"_qs);
    store().reload();
    ASSERT_TRUE(store().createFolder(QStringLiteral("Altro"))); // takes the library's lock

    const QString stop = tempPath(QStringLiteral("stop-reloading"));
    std::unique_ptr<QProcess> child(
        startChild(QStringLiteral("ReloadInALoop"), {}, {{QStringLiteral("NORVANE_SAFETY_STOP"), stop}}));
    // Waiting for its first output makes sure the child is reloading before the renames begin;
    // otherwise they could be over before it had started.
    ASSERT_TRUE(child->waitForReadyRead(60'000)); // it has reloaded once
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // The rounds swap direction: 0 and 2 go from Alpha to Omega, 1 and 3 back again. Each
        // round therefore starts from the result of the one before, and a file left behind would
        // show in the count.
        const QString from = round % 2 ? u"Omega"_qs : u"Alpha"_qs;
        const QString to = round % 2 ? u"Alpha"_qs : u"Omega"_qs;
        ASSERT_TRUE(store().renameFolder(from, to));
        ASSERT_TRUE(settled(store()));
        EXPECT_FALSE(FileIO::exists(RenameJournal::path()));
        int renamed = 0;
        for (const QString &id : ids)
            renamed += folderOf(id) == to ? 1 : 0;
        EXPECT_EQ(renamed, count);
        EXPECT_EQ(shownIn(to), count);
    }
    // The file is the signal to stop, so the child ends by itself and its exit code still reports
    // its own checks.
    writeFile(stop, "stop");
    ASSERT_TRUE(child->waitForFinished(60'000));
    const QString output = QString::fromUtf8(child->readAll());
    EXPECT_EQ(child->exitCode(), 0) << output.toStdString();
    // It never took the live rename for one cut short, nor tried to complete it.
    EXPECT_FALSE(output.contains(u"la completo"_qs)) << output.toStdString();
    EXPECT_FALSE(output.contains(u": completata"_qs)) << output.toStdString();
}

// ---- Failures reach the caller; nothing is half-done

TEST_F(LibrarySafetyTest, FullDiskFailuresAreReportedAndLeaveNothingHalfMade)
{
    const QString folder = meeting(s_id, {{QStringLiteral("meta.json"), R"({"folder":"Alpha","title":"Prima"})"}});
    store().reload();
    ASSERT_EQ(store().folders(), QStringList{u"Alpha"_qs});
    const Meeting m = *loaded(s_id);
    // Taken after the reload, so anything the store writes when it loads is already in it and does
    // not count as a change later.
    const QMap<QString, QByteArray> library = snapshot(root());
    const QStringList folders = store().folders();

    // What failed, as the caller sees it: a notice with words of its own (never the system's raw
    // message with a path), or for the plain writers only false.
    using Outcome = std::optional<StoreError>; // none: done
    // Store calls return results of different types; this brings them down to one, where an empty
    // value means success. A case that succeeds therefore fails the test.
    const auto of = [](const auto &result) -> Outcome {
        if (result)
            return std::nullopt;
        return result.error();
    };
    // Plain writers give no reason, so a stock error only marks the failure. Their cases have
    // noticed set to false, which leaves its wording unchecked.
    const auto plain = [](bool done) -> Outcome { return done ? std::nullopt : std::optional(StoreError::notSaved()); };
    struct Case {
        const char *name;
        std::function<Outcome()> run;
        bool noticed;
    };
    const std::vector<Case> cases{
        {"saveToTaccuino", [&] { return of(store().saveToTaccuino(u"Nota"_qs, u"# Testo"_qs, false)); }, true},
        {"newDraft", [&] { return of(store().newDraft(u"Riunione"_qs, u"CAL:E1"_qs)); }, true},
        {"createFolder", [&] { return of(store().createFolder(u"Nuovo progetto"_qs)); }, true},
        {"writeMeta",
            [&] {
                return plain(MeetingStore::writeMeta(folder, QJsonObject{{u"title"_qs, u"Altro"_qs}}));
            },
            false},
        {"setDuration", [&] { return plain(MeetingStore::setDuration(61.5, folder)); }, false},
        {"setFolderColor", [&] { return of(store().setFolderColor(u"Alpha"_qs, u"blu"_qs)); }, true},
        {"mergePerson", [&] { return of(store().mergePerson(u"Anna"_qs, u"Anna Bianchi"_qs)); }, true},
    };
    for (const Case &c : cases) {
        m_log.clear();
        Outcome failed;
        {
            // The limit ends with the inner block, before the checks, so the test program itself
            // can write again when it reports a failure.
            const FileSizeLimit full(0);
            failed = c.run();
        }
        ASSERT_TRUE(failed) << c.name;
        EXPECT_FALSE(m_log.isEmpty()) << c.name << ": no log line";
        if (c.noticed) {
            EXPECT_FALSE(failed->title.isEmpty()) << c.name;
            EXPECT_TRUE(failed->body.startsWith(u"Non sono riuscito")) << c.name << ": " << failed->body.toStdString();
            // The root stands for any raw system message here: such a message would carry the path
            // of the file that failed.
            EXPECT_FALSE(failed->body.contains(root())) << c.name;
        }
    }
    // A title is shown at once and written on the store's write thread: the failure there is
    // told, and the row shows what the disk still holds.
    m_log.clear();
    {
        const FileSizeLimit full(0);
        EXPECT_TRUE(store().rename(m, u"Titolo nuovo"_qs));
        EXPECT_EQ(loaded(s_id)->title, u"Titolo nuovo");
        // Has to run while the limit still holds. Outside the block, the write thread might get
        // its turn late and save the title after all.
        store().waitForWrites();
    }
    EXPECT_EQ(loaded(s_id)->title, u"Prima");
    ASSERT_EQ(m_log.filter(u"Titolo non salvato"_qs).size(), 1) << m_log.join(u'\n').toStdString();
    EXPECT_TRUE(m_log.filter(u"Titolo non salvato"_qs).first().contains(u"Non sono riuscito"_qs));
    EXPECT_FALSE(m_log.filter(u"Titolo non salvato"_qs).first().contains(root()));
    store().reload();
    QStringList made = entries(root());
    // Special folders and internal files start with an underscore or a dot; what is left should be
    // meetings, and a draft that failed half way would be among them.
    made.removeIf([](const QString &name) { return name.startsWith(u'_') || name.startsWith(u'.'); });
    EXPECT_EQ(made, QStringList{s_id}) << "a half-made meeting was left";
    EXPECT_TRUE(entries(root() + QStringLiteral("/_Taccuino")).isEmpty()) << "a half-made notebook entry was left";
    // Also shows that the failed writes left no temporary file beside meta.json.
    EXPECT_EQ(entries(folder), QStringList{u"meta.json"_qs});
    const QString manifest = root() + QStringLiteral("/_folders.json");
    // Compared with the bytes from before the failures: a writer that truncated the file before
    // filling it would fail here.
    EXPECT_EQ(readFile(manifest), library.value(manifest));
    EXPECT_EQ(readFile(folder + QStringLiteral("/meta.json")), library.value(folder + QStringLiteral("/meta.json")));
    EXPECT_EQ(store().folders(), folders);
    EXPECT_TRUE(store().folderColors().isEmpty());
    EXPECT_TRUE(store().personGroups().isEmpty());
    EXPECT_EQ(loaded(s_id)->title, u"Prima");
}

TEST_F(LibrarySafetyTest, TrashThatCannotMoveKeepsRemindersAndWebCopy)
{
    (void)meeting(s_id,
        {{QStringLiteral("notes.md"), "# Riunione\n- [ ] Pagare 📅 2025-03-10\n"},
            {QStringLiteral("meta.json"), R"({"publishedId":"P1"})"}});
    // With a plain file under this name the trash folder cannot be made, so the move fails before
    // the meeting is touched. Reminders and the published copy must then stay, as the meeting
    // does.
    writeFile(root() + QStringLiteral("/_Cestino"), "a file where the trash folder should be");
    store().reload();
    EXPECT_FALSE(store().trash(*loaded(s_id)));
    EXPECT_TRUE(loaded(s_id));
    EXPECT_TRUE(reminders().calls.isEmpty()) << reminders().calls.join(u'\n').toStdString();
    EXPECT_TRUE(static_cast<FakeShareService &>(*m_services.share).unpublished.isEmpty());
}

TEST_F(LibrarySafetyTest, DeletedActionStaysWhenItsRecordCannotBeStored)
{
    const QString notes = meeting(s_id, {{QStringLiteral("notes.md"), "# Riunione\n- [ ] Chiamare Anna\n"}})
        + QStringLiteral("/notes.md");
    store().reload();
    ASSERT_EQ(store().actions().size(), 1);
    const ActionItem item = store().actions().first();

    // The settings folder cannot hold a file: a file named like it is in the way.
    const QString settings = configHome() + QStringLiteral("/Norvane");
    // A file where the settings folder belongs blocks saving even for root, whom permission bits
    // would not stop.
    ASSERT_TRUE(QDir(settings).removeRecursively());
    writeFile(settings, "in the way");
    (void)store().deleteAction(item);
    // Without its record a removed line could not be offered for restoring, so the notes must keep
    // the line when the record cannot be stored.
    EXPECT_EQ(readFile(notes), QByteArray("# Riunione\n- [ ] Chiamare Anna\n"));
    EXPECT_TRUE(store().deletedTodos().isEmpty());

    // With the obstacle gone the same item works: the line leaves the notes and its exact text is
    // kept in the record.
    ASSERT_TRUE(QFile::remove(settings));
    (void)store().deleteAction(item);
    EXPECT_EQ(readFile(notes), QByteArray("# Riunione\n"));
    ASSERT_EQ(store().deletedTodos().size(), 1);
    EXPECT_EQ(store().deletedTodos().first().rawLine, u"- [ ] Chiamare Anna");
}

TEST_F(LibrarySafetyTest, MissingCustomRootIsNeverCreated)
{
    const QString drive = tempPath(QStringLiteral("drive/Registrazioni"));
    // Set before the new store is made, so the store starts out with the missing folder, as when
    // an external drive is not plugged in.
    Defaults::shared().set(QStringLiteral("recordingsFolder"), drive);
    m_store = makeStore();
    store().reload();
    EXPECT_TRUE(store().meetings().isEmpty());
    EXPECT_FALSE(store().newDraft(QStringLiteral("Riunione")).has_value());
    EXPECT_FALSE(store().saveToTaccuino(QStringLiteral("Nota"), QStringLiteral("testo"), false).has_value());
    EXPECT_FALSE(store().createFolder(QStringLiteral("Progetto")));
    store().reload();
    // Looks at the parent folder, because creating the path would have made that one too. A folder
    // made here would pass for the real library while the drive is away.
    EXPECT_FALSE(FileIO::exists(tempPath(QStringLiteral("drive")))) << "the custom root was recreated";
    EXPECT_FALSE(m_log.filter(drive).isEmpty());

    // The drive is back.
    (void)makeMeetingFolder(drive, s_id, {{QStringLiteral("notes.md"), "# Di nuovo qui\n"}});
    // A reload is enough to pick up the returned folder, and the draft after it shows that writing
    // works again as well.
    store().reload();
    ASSERT_EQ(store().meetings().size(), 1);
    EXPECT_EQ(store().meetings().first().title, u"Di nuovo qui");
    EXPECT_TRUE(store().newDraft(QStringLiteral("Dopo")).has_value());
}

// ---- One process writes a library at a time

TEST_F(LibrarySafetyTest, SecondProcessWritesNothingAndSaysSo)
{
    const QString mine = meeting(s_id, {{QStringLiteral("mynotes.md"), "inizio"}}) + QStringLiteral("/mynotes.md");
    store().reload();
    const Meeting m = *loaded(s_id);
    ASSERT_TRUE(store().appendPersonalNote(QStringLiteral("genitore 0"), m)); // takes the lock

    std::unique_ptr<QProcess> child(startChild(QStringLiteral("AppendNotes")));
    ASSERT_TRUE(child->waitForStarted());
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(store().appendPersonalNote(QStringLiteral("genitore %1").arg(i), m));
    ASSERT_TRUE(child->waitForFinished(120'000));
    const QString output = QString::fromUtf8(child->readAll());
    // Zero means that the child's own check held: none of its 20 notes was accepted.
    EXPECT_EQ(child->exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"archivio in uso")) << output.toStdString();

    QStringList expected{u"inizio"_qs};
    for (int i = 0; i <= 20; ++i)
        expected.append(QStringLiteral("genitore %1").arg(i));
    // An exact comparison catches a lost or reordered note as well as one from the child. The text
    // is "inizio" and the parent's 21 notes, separated by blank lines.
    EXPECT_EQ(QString::fromUtf8(readFile(mine)), expected.join(u"\n\n"));
}

// ---- Smaller

TEST_F(LibrarySafetyTest, FolderNameThatIsNotUtf8IsSkippedWithOneLine)
{
    (void)meeting(s_id);
    // The byte 0xff occurs in no valid UTF-8 text, so a QString could not carry this name to the
    // disk and back. That is why the folder is made and removed through raw system calls.
    const QByteArray raw = QFile::encodeName(root()) + "/2025-03-05_10-00-00\xff";
    ASSERT_EQ(::mkdir(raw.constData(), 0700), 0);
    store().reload();
    store().reload();
    ASSERT_EQ(store().meetings().size(), 1);
    EXPECT_EQ(store().meetings().first().id, s_id);
    // Two reloads met the folder, yet the log mentions it once.
    EXPECT_EQ(m_log.filter(u"non UTF-8"_qs).size(), 1) << m_log.join(u'\n').toStdString();
    ASSERT_EQ(::rmdir(raw.constData()), 0);
}

// ---- The other process of the tests above, started by them on their library

class LibrarySafetyChild : public NorvaneTest
{
protected:
    void SetUp() override
    {
        // These tests are in the same program, so a normal run reaches them too; without the
        // parent's variable they have no library to work on.
        if (!qEnvironmentVariableIsSet(s_childHome))
            GTEST_SKIP() << "run by the tests above only";
        NorvaneTest::SetUp();
        const QString parent = qEnvironmentVariable(s_childHome);
        // Comes after the base SetUp() so that the parent's folder has the last word. The shared
        // Defaults are then read again from the parent's settings file, which may name a custom
        // root.
        isolateEnvironment(parent);
        Defaults::resetSharedForTests(parent + QStringLiteral("/home/.config/Norvane/defaults.json"));
        // Stops a child that ended up on another library, where the parent's checks would pass or
        // fail for the wrong reason.
        ASSERT_EQ(Storage::recordingsDirectory(), qEnvironmentVariable(s_childRoot));
    }
};

// Renames, and ends at once as soon as the rewrite is under way (the newest meeting, written
// first, holds the new name), as a process that quits or is killed then would.
TEST_F(LibrarySafetyChild, RenameProject)
{
    MeetingStore store;
    store.reload();
    ASSERT_TRUE(store.folders().contains(u"Vecchio"_qs));
    (void)store.renameFolder(QStringLiteral("Vecchio"), QStringLiteral("Nuovo"));
    const QString newest = qEnvironmentVariable("NORVANE_SAFETY_NEWEST");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60'000) {
        // Reads the file itself, since the store shows the new name before anything is written.
        // _exit() runs no destructors and no exit handlers, so the store gets no chance to finish
        // or tidy up the rename.
        if (MetaFile::read(newest).value(u"folder"_qs) == QJsonValue(u"Nuovo"_qs))
            ::_exit(0);
        QThread::yieldCurrentThread();
    }
    FAIL() << "the rewrite never began";
}

// Reloads the library until told to stop, saying what the log says.
TEST_F(LibrarySafetyChild, ReloadInALoop)
{
    // The lines go to standard output, which the parent reads through its pipe and searches for
    // the texts of a completed rename.
    Log::setSinkForTests([](Log::Area, const QString &line) { std::printf("%s\n", qPrintable(line)); });
    MeetingStore store;
    store.reload();
    std::printf("loaded %d\n", int(store.meetings().size()));
    // Output to a pipe is held in a buffer, so without this flush the parent would wait for the
    // first line in vain.
    std::fflush(stdout);
    const QString stop = qEnvironmentVariable("NORVANE_SAFETY_STOP");
    while (!QFileInfo::exists(stop)) {
        store.reload();
        // No event loop runs in this test, so events queued for this thread are delivered here.
        QCoreApplication::processEvents();
        std::fflush(stdout);
    }
    Log::setSinkForTests({});
}

TEST_F(LibrarySafetyChild, AppendNotes)
{
    MeetingStore store;
    store.reload();
    // Reading is open to a second process; it is the writes below that the parent's lock refuses.
    ASSERT_EQ(store.meetings().size(), 1);
    int written = 0;
    for (int i = 0; i < 20; ++i)
        written += store.appendPersonalNote(QStringLiteral("figlio %1").arg(i), store.meetings().first()) ? 1 : 0;
    EXPECT_EQ(written, 0);
}

} // namespace
