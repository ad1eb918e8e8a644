/*
 * Drives the trash through moving a meeting in, restoring it, deleting it for good and withdrawing
 * its published web copy, and checks both the files on disk and what the trash asked of its
 * surroundings. The disk is real, while the sharing service and the queue of pending withdrawals
 * are fakes held in m_services. Calls to the hooks end up in m_calls and m_reloads, which tests
 * reset between steps when they count again. Moves and deletions are checked as soon as the call
 * returns; withdrawals that fail or are retried finish later, so those tests poll with waitUntil.
 */
#include "Core/store/TrashBin.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryLock.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/NoteDeletions.h"
#include "tests/store/FakeStoreServices.h"
#include "tests/store/StoreFixture.h"

#include <QDir>
#include <QFile>

#include <QCoro/QCoroTimer>

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The ids have the form of dates, and s_other is one day later than s_id. Tests that expect newest
// first depend on that order.
const QString s_id = QStringLiteral("2025-03-01_10-00-00");
const QString s_other = QStringLiteral("2025-03-02_10-00-00");

// The trash alone, over a fresh storage root; the store's part is played by hooks that
// record what they were asked, with the library paths relative to the root.
class TrashBinTest : public StoreTest
{
public:
    // For the cases of the parameterised tests below.
    using NorvaneTest::makeMeetingFolder;
    using NorvaneTest::tempPath;
    using NorvaneTest::writeFile;
    using StoreTest::folder;
    using StoreTest::meeting;
    using StoreTest::root;

    // The order matters: the base class sets the root that the lock is given, and the services
    // must be filled before makeBin hands them to the trash.
    void SetUp() override
    {
        StoreTest::SetUp();
        // The write gate the store installs, over this test's root.
        LibraryLock::setRoot(root());
        LibraryLock::install();
        m_services = fakeServices();
        m_bin = makeBin();
    }

    // The trash works on the fixture's own m_services and not on a snapshot: tests replace
    // services there after this call and expect the existing trash to use the new ones. The hooks
    // capture the fixture, so the trash must not call them once the fixture is gone.
    std::unique_ptr<TrashBin> makeBin()
    {
        return std::make_unique<TrashBin>(m_services,
            TrashBin::Hooks{.reload = [this] { ++m_reloads; },
                .removeReminders
                = [this](const QString &folder, const QString &id) { record(u"remove "_qs + id, folder); },
                .restoreReminders
                = [this](const QString &folder, const QString &id) { record(u"restore "_qs + id, folder); },
                .isListedProject = [this](const QString &project) { return m_listed.contains(project); },
                .dropProject = [this](const QString &folder) { record(u"drop"_qs, folder); }});
    }

    // A reminder removal in the trash reads "remove 2025-03-01_10-00-00 in
    // _Cestino/2025-03-01_10-00-00". The relative path keeps the temporary root out of the
    // expectations and shows where the folder lay at the time of the call.
    void record(const QString &what, const QString &folder)
    {
        m_calls.append(what + u" in " + QDir(root()).relativeFilePath(folder));
    }

    QString trashPath(const QString &id) const { return root() + u"/_Cestino/" + id; }
    // Puts a meeting straight into the trash folder without going through trash(), so the restore
    // and deletion tests start with no hook calls or reloads recorded.
    QString trashed(const QString &id, const QMap<QString, QByteArray> &files = {}) const
    {
        return makeMeetingFolder(root() + u"/_Cestino", id, files);
    }
    // A folder that does not load marks the test as failed but lets it go on with an empty
    // Meeting, since an ASSERT cannot be used in a function that returns a value.
    static Meeting loaded(const QString &folder)
    {
        const std::optional<Meeting> meeting = MeetingStore::meeting(folder);
        EXPECT_TRUE(meeting) << folder.toStdString();
        return meeting.value_or(Meeting());
    }
    // Makes a Meeting without reading the disk, for folders that are gone or that are not ordinary
    // meetings. Fields other than id and folder keep their defaults.
    static Meeting at(const QString &folder, const QString &id)
    {
        Meeting meeting;
        meeting.id = id;
        meeting.folder = folder;
        return meeting;
    }
    // Hidden and system entries are listed too, so a leftover under a dotted name would make the
    // comparison fail.
    static QStringList entries(const QString &dir)
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The cast is unchecked: it holds only while m_services.share is the fake that SetUp put
    // there. Tests that swap or reset the service must not call this afterwards.
    FakeShareService &share() { return static_cast<FakeShareService &>(*m_services.share); }
    FakePendingUnpublish &pending() { return static_cast<FakePendingUnpublish &>(*m_services.pendingUnpublish); }

    StoreServices m_services;
    std::unique_ptr<TrashBin> m_bin;
    // The only project the isListedProject hook knows; a meeting of any other project counts as
    // belonging to one that is gone.
    QStringList m_listed{u"Alpha"_qs};
    QStringList m_calls;
    int m_reloads = 0;
};

// For calls that must fail. An unexpected success has no error to read, so the test is marked
// failed and notSaved is returned merely to have a value; the caller's comparison may then still
// match.
StoreError::Kind kindOf(const StoreResult &result)
{
    EXPECT_FALSE(result.has_value());
    return result ? StoreError::Kind::notSaved : result.error().kind;
}

TEST_F(TrashBinTest, TrashingMovesTheMeetingClearsItsWebCopyAndTakesItsReminders)
{
    const QByteArray notes = "# Nuova\n- [ ] Pagare \xf0\x9f\x93\x85 2025-03-10\n";
    // The metadata has no title, so the title expected at the end can come only from the heading
    // in the notes.
    meeting(s_id,
        {{u"notes.md"_qs, notes},
            {u"meta.json"_qs,
                R"({"folder":"Alpha","publishedHash":"h","publishedId":"page1","publishedKey":"k","publishedTranscript":true,"publishedURL":"https://x/p#k"})"}});
    // An older copy already lies in the trash under the same id, so the move has to deal with an
    // occupied destination.
    trashed(s_id, {{u"notes.md"_qs, "# Vecchia"}});

    ASSERT_TRUE(m_bin->trash(loaded(folder(s_id))));
    EXPECT_FALSE(QFileInfo::exists(folder(s_id)));
    EXPECT_EQ(entries(root() + u"/_Cestino"), QStringList{s_id}) << "the older copy is replaced, nothing set aside";
    EXPECT_EQ(readFile(trashPath(s_id) + u"/notes.md"), notes);
    // The publication keys go, but the project stays, because restoring needs it to put the
    // meeting back under Alpha.
    EXPECT_EQ(metaBytes(trashPath(s_id)), QByteArray(R"({"folder":"Alpha"})"));
    // The reminders are read from the folder where it now lies.
    EXPECT_EQ(m_calls, QStringList{u"remove "_qs + s_id + u" in _Cestino/" + s_id});
    // The fake notes each withdrawal as id and key joined by a bar. The key must be picked up
    // before the metadata is cleared, or the page could not be withdrawn with it.
    EXPECT_EQ(share().unpublished, QStringList{u"page1|k"_qs});
    EXPECT_EQ(m_reloads, 1);

    const QList<Meeting> inTrash = m_bin->trashedMeetings();
    ASSERT_EQ(inTrash.size(), 1);
    EXPECT_EQ(inTrash.first().title, u"Nuova");
}

// One way for trash() to be refused. The meeting is prepared by a function and not stored
// ready-made, because the cases are created before any fixture has a root to build folders in.
struct TrashRefusal {
    const char *name;
    std::function<Meeting(TrashBinTest &)> prepare;
    StoreError::Kind kind;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const TrashRefusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class TrashRefusalTest : public TrashBinTest, public ::testing::WithParamInterface<TrashRefusal>
{
};

// A refusal must come before any side effect: metadata unchanged, no reminder removed, no
// withdrawal sent or queued. The library is still reloaded once, so a list that showed a stale
// meeting is corrected.
TEST_P(TrashRefusalTest, NothingMovesAndTheCallerLearnsWhy)
{
    const Meeting target = GetParam().prepare(*this);
    const QByteArray metaBefore = metaBytes(target.folder);

    EXPECT_EQ(kindOf(m_bin->trash(target)), GetParam().kind);
    EXPECT_EQ(metaBytes(target.folder), metaBefore);
    EXPECT_TRUE(m_calls.isEmpty()) << m_calls.join(u'\n').toStdString();
    EXPECT_TRUE(share().unpublished.isEmpty());
    EXPECT_TRUE(pending().ids.isEmpty());
    EXPECT_EQ(m_reloads, 1);
}

INSTANTIATE_TEST_SUITE_P(TrashBin,
    TrashRefusalTest,
    ::testing::Values(
        TrashRefusal{"TrashFolderIsAFile",
            [](TrashBinTest &t) {
                // A plain file occupies the trash folder's path, so the folder cannot be made and
                // the move has no destination.
                t.writeFile(t.root() + u"/_Cestino", "a file where the trash folder should be");
                return TrashBinTest::loaded(t.meeting(s_id, {{u"meta.json"_qs, R"({"publishedId":"p"})"}}));
            },
            StoreError::Kind::notSaved},
        TrashRefusal{"MeetingIsGone",
            [](TrashBinTest &t) {
                // The meeting is loaded first and its folder removed afterwards, as when a list
                // still shows something already deleted from disk.
                Meeting gone = TrashBinTest::loaded(t.meeting(s_id, {{u"meta.json"_qs, R"({"publishedId":"p"})"}}));
                EXPECT_TRUE(QDir(gone.folder).removeRecursively());
                return gone;
            },
            StoreError::Kind::notFound},
        TrashRefusal{"MeetingFolderIsALink",
            [](TrashBinTest &t) {
                // The link has a valid meeting id as its name but leads outside the root. The
                // publishedId is set by hand, so a withdrawal attempted before the refusal would
                // show up in the fakes.
                const QString outside = t.makeMeetingFolder(t.tempPath(u"outside"_qs), s_id, {{u"notes.md"_qs, "x"}});
                EXPECT_TRUE(QFile::link(outside, t.folder(s_id)));
                Meeting linked = TrashBinTest::at(t.folder(s_id), s_id);
                linked.publishedId = u"p"_qs;
                return linked;
            },
            StoreError::Kind::refused},
        TrashRefusal{"StoreFolder",
            [](TrashBinTest &t) {
                // The notebook folder exists directly under the root like a meeting does, so being
                // there is not enough to be accepted.
                EXPECT_TRUE(QDir().mkpath(t.root() + u"/_Taccuino"));
                return TrashBinTest::at(t.root() + u"/_Taccuino", u"_Taccuino"_qs);
            },
            StoreError::Kind::refused}),
    [](const ::testing::TestParamInfo<TrashRefusal> &info) { return std::string(info.param.name); });

TEST_F(TrashBinTest, RestoreReturnsEachMeetingWhereItCameFrom)
{
    trashed(s_id, {{u"meta.json"_qs, R"({"folder":"Alpha"})"}});
    trashed(s_other, {{u"meta.json"_qs, R"({"folder":"Gone"})"}});
    const QString entry = u"2025-03-03_10-00-00"_qs;
    trashed(entry, {{u"meta.json"_qs, R"({"folder":"Gone","taccuino":true})"}});

    // Only strings are kept here; each meeting is loaded inside the loop, just before its own
    // restore. In the second case the expected order is project first, reminders after, both with
    // the folder already at its destination.
    const struct {
        QString id;
        QString destination;
        QStringList calls;
    } cases[] = {
        {s_id, s_id, {u"restore "_qs + s_id + u" in " + s_id}},
        // A project no longer listed is dropped from the restored meeting.
        {s_other, s_other, {u"drop in "_qs + s_other, u"restore "_qs + s_other + u" in " + s_other}},
        // A notebook entry goes back to the notebook, its project key as it was.
        {entry, u"_Taccuino/"_qs + entry, {u"restore "_qs + entry + u" in _Taccuino/" + entry}},
    };
    for (const auto &c : cases) {
        m_calls.clear();
        m_reloads = 0;
        EXPECT_TRUE(m_bin->restore(loaded(trashPath(c.id)))) << c.id.toStdString();
        EXPECT_TRUE(QFileInfo(root() + u'/' + c.destination).isDir()) << c.id.toStdString();
        EXPECT_EQ(m_calls, c.calls);
        EXPECT_EQ(m_reloads, 1);
    }
    EXPECT_TRUE(m_bin->trashedMeetings().isEmpty());
}

TEST_F(TrashBinTest, ARestoreThatCannotHappenLeavesEverythingWhereItIs)
{
    // The library holds a meeting of the same id: neither is touched.
    trashed(s_id, {{u"notes.md"_qs, "# Nel cestino"}});
    meeting(s_id, {{u"notes.md"_qs, "# Nella libreria"}});
    // A notebook entry whose notebook cannot be made.
    const QString entry = u"2025-03-03_10-00-00"_qs;
    trashed(entry, {{u"meta.json"_qs, R"({"taccuino":true})"}});
    writeFile(root() + u"/_Taccuino", "a file where the notebook should be");
    meeting(s_other);

    // The meetings are loaded while the table is built, before the first restore is tried. Each
    // case then expects its own kind of error and still one reload.
    const struct {
        const char *name;
        Meeting meeting;
        StoreError::Kind kind;
    } cases[] = {
        {"name taken", loaded(trashPath(s_id)), StoreError::Kind::refused},
        {"not in the trash", loaded(folder(s_other)), StoreError::Kind::refused},
        {"gone from the trash",
            at(trashPath(u"2025-03-05_10-00-00"_qs), u"2025-03-05_10-00-00"_qs),
            StoreError::Kind::notFound},
        {"no notebook", loaded(trashPath(entry)), StoreError::Kind::notSaved},
    };
    for (const auto &c : cases) {
        m_reloads = 0;
        EXPECT_EQ(kindOf(m_bin->restore(c.meeting)), c.kind) << c.name;
        EXPECT_EQ(m_reloads, 1) << c.name;
    }
    EXPECT_TRUE(m_calls.isEmpty()) << m_calls.join(u'\n').toStdString();
    EXPECT_EQ(readFile(trashPath(s_id) + u"/notes.md"), QByteArray("# Nel cestino"));
    EXPECT_EQ(readFile(folder(s_id) + u"/notes.md"), QByteArray("# Nella libreria"));
    EXPECT_TRUE(QFileInfo(folder(s_other)).isDir());
    // The two left are s_id and the notebook entry; s_other was in the library from the start.
    EXPECT_EQ(m_bin->trashedMeetings().size(), 2);
}

TEST_F(TrashBinTest, DeletingForGoodRecordsTheDeletionAndWithdrawsWhatIsStillPublished)
{
    trashed(s_id, {{u"meta.json"_qs, R"({"publishedId":"p1","publishedKey":"k1"})"}});
    trashed(s_other);
    const QString third = u"2025-03-03_10-00-00"_qs;
    trashed(third, {{u"meta.json"_qs, R"({"publishedId":"p3"})"}});
    // A library meeting shares its id with the one in the trash, so a deletion that went by id
    // instead of by folder would hit the wrong one.
    meeting(s_id, {{u"notes.md"_qs, "# Nella libreria"}});

    ASSERT_TRUE(m_bin->deleteForever(loaded(trashPath(s_id))));
    EXPECT_FALSE(FileIO::exists(trashPath(s_id)));
    EXPECT_TRUE(NoteDeletions::noteDeletedAt(s_id));
    EXPECT_EQ(share().unpublished, QStringList{u"p1|k1"_qs});
    EXPECT_EQ(m_calls, QStringList{u"remove "_qs + s_id + u" in _Cestino/" + s_id});
    EXPECT_EQ(m_reloads, 1);

    // Only what lies in the trash is deleted: not the library's meeting of that id, nor a folder
    // that is gone. Neither leaves a deletion record.
    NoteDeletions::clearNoteDeleted(s_id);
    // Cleared together with the deletion record above, so the checks after the two refused calls
    // see only what those calls did.
    m_calls.clear();
    EXPECT_EQ(kindOf(m_bin->deleteForever(loaded(folder(s_id)))), StoreError::Kind::refused);
    EXPECT_EQ(kindOf(m_bin->deleteForever(at(trashPath(s_id), s_id))), StoreError::Kind::notFound);
    EXPECT_EQ(readFile(folder(s_id) + u"/notes.md"), QByteArray("# Nella libreria"));
    EXPECT_FALSE(NoteDeletions::noteDeletedAt(s_id));
    EXPECT_TRUE(m_calls.isEmpty()) << m_calls.join(u'\n').toStdString();

    // Emptying: every meeting, newest first, with one reload at the end.
    share().unpublished.clear();
    m_reloads = 0;
    ASSERT_TRUE(m_bin->emptyTrash());
    EXPECT_TRUE(entries(root() + u"/_Cestino").isEmpty());
    EXPECT_TRUE(NoteDeletions::noteDeletedAt(s_other));
    EXPECT_TRUE(NoteDeletions::noteDeletedAt(third));
    // The dash stands for a missing key. s_other was never published, so p3 is the only withdrawal
    // although two meetings are deleted.
    EXPECT_EQ(share().unpublished, QStringList{u"p3|-"_qs});
    // The meeting of 3 March comes before that of 2 March, and each one's reminders are removed
    // while its path is still the one in the trash.
    EXPECT_EQ(m_calls,
        QStringList(
            {u"remove "_qs + third + u" in _Cestino/" + third, u"remove "_qs + s_other + u" in _Cestino/" + s_other}));
    EXPECT_EQ(m_reloads, 1);
}

TEST_F(TrashBinTest, WhileAnotherCopyWritesTheLibraryNothingIsDeletedAndTheCallerIsTold)
{
    trashed(s_id, {{u"notes.md"_qs, "# Uno"}});
    trashed(s_other, {{u"notes.md"_qs, "# Due"}});
    // flock conflicts between open files, so this holds the lock as another process would.
    const QByteArray lockFile = QFile::encodeName(Storage::appSupportDirectory() + u"/library.lock");
    // O_CREAT covers the case where no lock file has been made yet.
    const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes a lock that is already taken fail the test at once instead of hanging it.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(kindOf(m_bin->deleteForever(loaded(trashPath(s_id)))), StoreError::Kind::notSaved);
    EXPECT_EQ(kindOf(m_bin->emptyTrash()), StoreError::Kind::notSaved);
    EXPECT_EQ(readFile(trashPath(s_id) + u"/notes.md"), QByteArray("# Uno"));
    EXPECT_EQ(readFile(trashPath(s_other) + u"/notes.md"), QByteArray("# Due"));
    ::close(fd);

    // Closing the descriptor released the lock, so the same call that was refused now succeeds:
    // the refusal left nothing behind that blocks a later try.
    EXPECT_TRUE(m_bin->emptyTrash());
    EXPECT_TRUE(entries(root() + u"/_Cestino").isEmpty());
}

TEST_F(TrashBinTest, AFailedWithdrawalIsQueuedWithItsKeyOrKeptWhenItCannotBe)
{
    share().failWith = ShareService::ShareError{ShareService::ShareError::Kind::network, u"giù"_qs};
    // The same page is withdrawn twice with different keys, then another page without one. The
    // queue must end with p1 once, holding the later key k2, and p2 with no entry among the keys.
    m_bin->revokePublication(u"p1"_qs, u"k1"_qs);
    m_bin->revokePublication(u"p1"_qs, u"k2"_qs);
    m_bin->revokePublication(u"p2"_qs, std::nullopt);
    // The failures arrive later, so the queue is polled. Two entries are awaited for three calls
    // because the second p1 joins the first.
    ASSERT_TRUE(waitUntil([&] { return pending().ids.size() == 2; }));
    EXPECT_EQ(pending().ids, QStringList({u"p1"_qs, u"p2"_qs}));
    EXPECT_EQ(pending().keys, (QHash<QString, QString>{{u"p1"_qs, u"k2"_qs}}));

    // With nowhere to send the withdrawal it is queued at once; with no queue either, only logged.
    StoreServices queueOnly = m_services;
    // Resetting the share in a copy and assigning it back leaves the queue in place. The existing
    // trash sees the change through m_services.
    queueOnly.share.reset();
    m_services = queueOnly;
    m_bin->revokePublication(u"p3"_qs, u"k3"_qs);
    // Checked without waiting, unlike above: with no service to ask, the entry is in the queue
    // when the call returns.
    EXPECT_EQ(pending().ids, QStringList({u"p1"_qs, u"p2"_qs, u"p3"_qs}));

    QStringList logged;
    Log::setSinkForTests([&](Log::Area, const QString &text) { logged.append(text); });
    m_services = {};
    m_bin->revokePublication(u"p4"_qs, u"k4"_qs);
    // The sink refers to the local list, so it is removed before the test ends and that list goes
    // out of scope.
    Log::setSinkForTests({});
    EXPECT_EQ(logged.filter(u"copia web non ritirata"_qs).size(), 1);
    EXPECT_FALSE(logged.join(u'\n').contains(u"k4")) << "a key never reaches the log";
}

TEST_F(TrashBinTest, QueuedWithdrawalsAreRetriedOneRunAtATimeEvenAfterTheTrashIsGone)
{
    // With an empty queue no run is started: the retry count stays at 0 and the running flag is
    // down.
    m_bin->retryPendingUnpublish();
    EXPECT_EQ(pending().retries, 0);
    EXPECT_FALSE(m_bin->retryingUnpublish());

    // A service that takes its time keeps the first run unfinished while the second request comes
    // in; with an immediate answer the overlap could not be tested.
    const auto slow = std::make_shared<SlowShareService>();
    m_services.share = slow;
    pending().queue(u"a"_qs, u"ka"_qs);
    pending().queue(u"b"_qs, std::nullopt);
    m_bin->retryPendingUnpublish();
    m_bin->retryPendingUnpublish();
    EXPECT_TRUE(m_bin->retryingUnpublish());
    // The second request is dropped while the first run is going, so the count is 1 and not 2, and
    // each page below is asked for once.
    EXPECT_EQ(pending().retries, 1);
    ASSERT_TRUE(waitUntil([&] { return !m_bin->retryingUnpublish(); }));
    EXPECT_EQ(slow->calls, QStringList({u"a"_qs, u"b"_qs}));
    EXPECT_TRUE(pending().ids.isEmpty());

    // A retry still running when its trash goes finishes on its own, touching nothing of it.
    pending().queue(u"c"_qs, std::nullopt);
    m_bin->retryPendingUnpublish();
    // The trash is destroyed with the run still waiting for the service. The run must therefore
    // hold what it needs by itself; the queue emptying afterwards shows that it reached its end.
    m_bin.reset();
    ASSERT_TRUE(waitUntil([&] { return pending().ids.isEmpty(); }));
    EXPECT_EQ(slow->calls.last(), u"c");
}

} // namespace
