/*
 * Runs a MeetingStore on real folders under the fixture's root and checks what trashing,
 * restoring, emptying, notebook saves and sharing leave on disk. The usual order is to write
 * folders, call reload so the store sees them, act, then compare the store's lists and the exact
 * bytes of meta.json. The web side is faked: the test keeps the same service objects the store
 * uses, so a withdrawal the store sends or queues can be read from the fakes. Some work ends in
 * the background, and those tests wait for it before they check.
 */
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "Core/store/NoteSharing.h"
#include "Core/store/TaccuinoFilter.h"
#include "tests/store/FakeStoreServices.h"
#include "tests/store/StoreFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>

#include <QCoro/QCoroTimer>

#include <memory>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Holds the store under test and its services. Tests that need other services change the store or
// a copy, so m_services keeps pointing at the original fakes.
class TrashNotebookTest : public StoreTest
{
protected:
    // The base set-up has to run first, because the store is built on the defaults it prepares.
    void SetUp() override
    {
        StoreTest::SetUp();
        // Made after the fresh defaults, so it starts from this test's own settings.
        m_store = std::make_unique<MeetingStore>();
        m_services = fakeServices();
        m_store->setServices(m_services);
        // A frozen clock makes new notebook ids predictable: the first entry is
        // 2025-03-03_09-30-00, and a second one cannot get a different id just by being saved
        // later.
        m_store->setClock([] { return QDateTime(QDate(2025, 3, 3), QTime(9, 30, 0)); });
    }

    // The cast is unchecked; it holds as long as m_services.share is the object that
    // fakeServices() made. A share service given only to the store is not reached from here.
    FakeShareService &share() { return static_cast<FakeShareService &>(*m_services.share); }
    FakePendingUnpublish &pending() { return static_cast<FakePendingUnpublish &>(*m_services.pendingUnpublish); }
    QString trashPath(const QString &id) const { return root() + u"/_Cestino/" + id; }
    // Hidden names are listed too, so a hidden leftover in the trash fails a test that expects an
    // exact list. A directory that does not exist gives an empty list.
    QStringList entries(const QString &dir) const
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    StoreServices m_services;
    std::unique_ptr<MeetingStore> m_store;
};

// The id is also the folder's name, which is why the tests can build paths from it.
const QString s_id = QStringLiteral("2025-03-01_10-00-00");

TEST_F(TrashNotebookTest, TrashingReplacesAnOlderCopyAndWithdrawsTheWebCopy)
{
    // The folder key and the publication keys sit together in one file, so the test can show that
    // trashing removes the publication ones and leaves the project alone.
    meeting(s_id,
        {{u"notes.md"_qs, "# Nuova"},
            {u"meta.json"_qs,
                R"({"folder":"Alpha","publishedHash":"h","publishedId":"page1","publishedKey":"k","publishedTranscript":true,"publishedURL":"https://x/p#k"})"}});
    // The trash already holds this id with other notes; the trashed meeting must take its place.
    makeMeetingFolder(root() + u"/_Cestino", s_id, {{u"notes.md"_qs, "# Vecchia"}});
    m_store->reload();
    // The withdrawal is made to fail so that its entry remains in the queue, where the test can
    // see it.
    share().failWith = ShareService::ShareError{ShareService::ShareError::Kind::network, u"giù"_qs};

    (void)m_store->trash(*find(*m_store, s_id));
    EXPECT_TRUE(m_store->meetings().isEmpty());
    EXPECT_EQ(readFile(trashPath(s_id) + u"/notes.md"), QByteArray("# Nuova"));
    EXPECT_EQ(metaBytes(trashPath(s_id)), QByteArray(R"({"folder":"Alpha"})"));
    // Exactly one entry: the older copy is not kept under another name.
    EXPECT_EQ(entries(root() + u"/_Cestino"), QStringList{s_id});
    // Withdrawn at once; the failure stays queued for the next reload's retry (a trash moves
    // the one row and reads nothing else again).
    EXPECT_EQ(share().unpublished, QStringList({u"page1|k"_qs}));
    EXPECT_EQ(pending().ids, QStringList{u"page1"_qs});
    // The queue must carry the key itself, since meta.json in the trash no longer has it for a
    // later retry.
    EXPECT_EQ(pending().keys.value(u"page1"_qs), u"k");
    ASSERT_EQ(m_store->trashedMeetings().size(), 1);
}

TEST_F(TrashNotebookTest, AFailedMoveToTheTrashLosesNothing)
{
    meeting(s_id, {{u"notes.md"_qs, "# Riunione"}, {u"meta.json"_qs, R"({"publishedId":"p"})"}});
    // A plain file at the trash's path stops the folder from being created there, so the move has
    // to fail.
    writeFile(root() + u"/_Cestino", "a file where the trash folder should be");
    m_store->reload();
    (void)m_store->trash(*find(*m_store, s_id));
    ASSERT_TRUE(find(*m_store, s_id));
    EXPECT_EQ(readFile(folder(s_id) + u"/notes.md"), QByteArray("# Riunione"));
    // The publication keys must still be there after a failed move, or the meeting would remain in
    // the library with no record of its web copy.
    EXPECT_EQ(metaBytes(folder(s_id)), QByteArray(R"({"publishedId":"p"})"));
    EXPECT_EQ(readFile(root() + u"/_Cestino"), QByteArray("a file where the trash folder should be"));
}

TEST_F(TrashNotebookTest, RestoreRoundTrips)
{
    meeting(s_id, {{u"meta.json"_qs, R"({"folder":"Alpha","title":"Con progetto"})"}});
    meeting(u"2025-03-02_10-00-00"_qs, {{u"meta.json"_qs, R"({"folder":"Gone","title":"Senza"})"}});
    m_store->reload();
    (void)m_store->trash(*find(*m_store, s_id));
    (void)m_store->trash(*find(*m_store, u"2025-03-02_10-00-00"_qs));
    (void)m_store->deleteFolder(u"Gone"_qs); // also rewrites the trashed meeting
    // Deleting a project finishes later, so the trashed meta.json is read only after the store has
    // settled.
    ASSERT_TRUE(settled(*m_store));
    // The folder key is gone from the trashed copy. The next step writes it back by hand, which
    // gives restore a meeting that names a project no longer there.
    EXPECT_EQ(metaBytes(trashPath(u"2025-03-02_10-00-00"_qs)), QByteArray(R"({"title":"Senza"})"));
    (void)MeetingStore::writeMeta(trashPath(u"2025-03-02_10-00-00"_qs),
        QJsonObject{{u"folder"_qs, u"Gone"_qs}, {u"title"_qs, u"Senza"_qs}});

    for (const Meeting &m : m_store->trashedMeetings())
        (void)m_store->restore(m);
    EXPECT_EQ(m_store->meetings().size(), 2);
    EXPECT_EQ(find(*m_store, s_id)->folderName, u"Alpha"_qs);
    // Restore drops the name of the missing project rather than bringing the project back, while
    // Alpha, which still exists, is kept.
    EXPECT_EQ(metaBytes(folder(u"2025-03-02_10-00-00"_qs)), QByteArray(R"({"title":"Senza"})"));
    EXPECT_EQ(m_store->folders(), QStringList{u"Alpha"_qs});

    // A meeting of the same id in the library: both stay where they are.
    (void)m_store->trash(*find(*m_store, s_id));
    // The id is free again after the trashing, so a second meeting can take it; restoring the
    // first would now overwrite these notes.
    meeting(s_id, {{u"notes.md"_qs, "# Nuova"}});
    m_store->reload();
    (void)m_store->restore(m_store->trashedMeetings().first());
    EXPECT_EQ(readFile(folder(s_id) + u"/notes.md"), QByteArray("# Nuova"));
    EXPECT_EQ(m_store->trashedMeetings().size(), 1);
}

TEST_F(TrashNotebookTest, EmptyingTheTrashRecordsEachDeletionAndKeepsLinkedFiles)
{
    // This folder is reached only through a symbolic link inside a meeting. Emptying the trash
    // must remove the link without following it.
    const QString outside = tempPath(u"outside"_qs);
    writeFile(outside + u"/keep.txt", "keep");
    meeting(u"2025-03-01_10-00-00"_qs, {{u"meta.json"_qs, R"({"publishedId":"p1","publishedKey":"k1"})"}});
    meeting(u"2025-03-02_10-00-00"_qs, {{u"meta.json"_qs, R"({"publishedId":"p2"})"}});
    ASSERT_TRUE(QFile::link(outside, folder(u"2025-03-02_10-00-00"_qs) + u"/link"));
    m_store->reload();
    // Loops over a copy, because each trash call changes the store's own list.
    for (const Meeting &m : QList<Meeting>(m_store->meetings()))
        (void)m_store->trash(m);
    // Forgets the withdrawals made by the trashing, so anything recorded from here on would come
    // from emptyTrash.
    share().unpublished.clear();
    // Trashing withdrew the copies and cleared the keys, so emptying sends nothing more.
    (void)m_store->emptyTrash();
    EXPECT_TRUE(entries(root() + u"/_Cestino").isEmpty());
    EXPECT_TRUE(share().unpublished.isEmpty());
    // The deletion record is looked up by id alone and has to outlast the folder, which is already
    // gone.
    EXPECT_TRUE(MeetingStore::noteDeletedAt(u"2025-03-01_10-00-00"_qs));
    EXPECT_TRUE(MeetingStore::noteDeletedAt(u"2025-03-02_10-00-00"_qs));
    EXPECT_EQ(readFile(outside + u"/keep.txt"), QByteArray("keep"));
}

TEST_F(TrashNotebookTest, ThePublicationKeysGoOnlyWhenTheWithdrawalCanHappen)
{
    const QString plain = u"2025-03-02_10-00-00"_qs;
    const QByteArray plainMeta = R"({"title":"Privata"})";
    meeting(plain, {{u"meta.json"_qs, plainMeta}});
    const QByteArray publishedMeta = R"({"publishedId":"p","publishedKey":"k","publishedURL":"https://x/p#k"})";
    meeting(s_id, {{u"meta.json"_qs, publishedMeta}});
    m_store->reload();
    // Gives the modification time in nanoseconds, so that a rewrite within the same second still
    // shows: 5 seconds and 7 nanoseconds become 5000000007. A failed stat gives -1.
    const auto mtime = [](const QString &path) {
        struct stat st {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return qint64(-1);
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    };

    // An unpublished meeting's meta.json travels untouched.
    const qint64 before = mtime(folder(plain) + u"/meta.json");
    (void)m_store->trash(*find(*m_store, plain));
    EXPECT_EQ(metaBytes(trashPath(plain)), plainMeta);
    // A rename keeps the file's time, while writing the same bytes again would change it.
    // Comparing the content alone would not tell the two apart.
    EXPECT_EQ(mtime(trashPath(plain) + u"/meta.json"), before);

    // A store that can neither withdraw nor queue keeps the keys, and says so once.
    QStringList logged;
    // The sink holds a reference to the local list, so it has to be taken off again before the
    // test ends.
    Log::setSinkForTests([&](Log::Area area, const QString &text) { logged.append(Log::prefix(area) + text); });
    // With no services at all, the store has neither a share service to call nor a queue to write
    // to.
    m_store->setServices({});
    (void)m_store->trash(*find(*m_store, s_id));
    Log::setSinkForTests({});
    // The keys are the only means left to withdraw the copy, so they stay in the trashed
    // meta.json.
    EXPECT_EQ(metaBytes(trashPath(s_id)), publishedMeta);
    EXPECT_EQ(logged.filter(u"copia web"_qs).size(), 1) << logged.join(u'\n').toStdString();
    // The published address ends in #k, its key, which must not reach the log.
    EXPECT_FALSE(logged.join(u'\n').contains(u"#k"));

    // So the withdrawal still happens once the store can make it.
    m_store->setServices(m_services);
    // Both meetings are in the trash, but only the published one is deleted for good; its kept id
    // and key make the recorded entry p|k.
    for (const Meeting &m : m_store->trashedMeetings()) {
        if (m.id == s_id)
            (void)m_store->deleteForever(m);
    }
    EXPECT_EQ(share().unpublished, QStringList{u"p|k"_qs});
}

TEST_F(TrashNotebookTest, ReloadRetriesPendingWithdrawalsOneRunAtATime)
{
    m_store->reload();
    // An empty queue starts no run, so the retry counter stays at zero.
    EXPECT_EQ(pending().retries, 0);
    EXPECT_FALSE(m_store->retryingUnpublish());

    // The slow service keeps the first run going long enough for the second reload to arrive
    // during it.
    const auto slow = std::make_shared<SlowShareService>();
    // Only the copy's share service is replaced. The queue is still the shared object, so
    // pending() shows what the store works on.
    StoreServices services = m_services;
    services.share = slow;
    m_store->setServices(services);
    pending().queue(u"a"_qs, u"ka"_qs);
    // An entry can be queued without a key, and the retry has to send it as well.
    pending().queue(u"b"_qs, std::nullopt);
    m_store->reload();
    m_store->reload();
    EXPECT_TRUE(m_store->retryingUnpublish());
    // Two reloads, one run: the second one finds the first still going and does not start another.
    EXPECT_EQ(pending().retries, 1);
    ASSERT_TRUE(waitUntil([&] { return !m_store->retryingUnpublish(); }));
    EXPECT_EQ(slow->calls, QStringList({u"a"_qs, u"b"_qs}));
    EXPECT_TRUE(pending().ids.isEmpty());
}

TEST_F(TrashNotebookTest, NotebookEntriesSavePromoteAndComeBackFromTheTrash)
{
    // The title is trimmed before it is stored. The blank one below is left out of meta.json
    // altogether, and the entry shows a default title instead.
    const Meeting first = m_store->saveToTaccuino(u"  Risposta \n"_qs, u"# Testo"_qs, false).value();
    const Meeting second = m_store->saveToTaccuino(u"   "_qs, u"riflessione"_qs, true).value();
    EXPECT_EQ(first.id, u"2025-03-03_09-30-00");
    // Both saves see 09:30:00 on the frozen clock, so the second moves on by one second to find a
    // free id.
    EXPECT_EQ(second.id, u"2025-03-03_09-30-01");
    EXPECT_EQ(metaBytes(first.folder), QByteArray(R"({"taccuino":true,"title":"Risposta"})"));
    EXPECT_EQ(metaBytes(second.folder), QByteArray(R"({"debrief":true,"taccuino":true})"));
    EXPECT_EQ(readFile(first.folder + u"/notes.md"), QByteArray("# Testo"));
    EXPECT_TRUE(second.title.startsWith(u"Riunione del "));
    EXPECT_TRUE(m_store->meetings().isEmpty()); // the notebook is not the library

    const QList<Meeting> entries = m_store->taccuinoMeetings();
    ASSERT_EQ(entries.size(), 2);
    // The newest comes first, so the entry ending in 01 is ahead of the one ending in 00.
    EXPECT_EQ(entries.first().id, second.id);
    EXPECT_EQ(TaccuinoFilters::label(TaccuinoFilter::debrief), u"Mettiti in discussione");
    EXPECT_TRUE(TaccuinoFilters::shows(TaccuinoFilter::debrief, entries.first()));
    EXPECT_FALSE(TaccuinoFilters::shows(TaccuinoFilter::notes, entries.first()));
    EXPECT_TRUE(TaccuinoFilters::shows(TaccuinoFilter::all, entries.first()));

    (void)m_store->trash(entries.first());
    (void)m_store->restore(m_store->trashedMeetings().first());
    // A restored notebook entry goes back to the notebook, which again counts two, and not to the
    // library.
    EXPECT_EQ(m_store->taccuinoMeetings().size(), 2);

    // Promoting: into the library, in a project; a taken name leaves the entry alone.
    meeting(second.id, {{u"notes.md"_qs, "# Occupato"}});
    (void)m_store->promoteFromTaccuino(second, u"Clienti"_qs);
    // The library already has a meeting with this id, so the promotion is refused and neither
    // folder changes place.
    EXPECT_EQ(m_store->taccuinoMeetings().size(), 2);
    EXPECT_EQ(readFile(folder(second.id) + u"/notes.md"), QByteArray("# Occupato"));

    (void)m_store->promoteFromTaccuino(first, u"Clienti"_qs);
    // Promotion swaps the taccuino mark for the project's name and keeps the title; the project
    // then appears among the folders.
    EXPECT_EQ(metaBytes(folder(first.id)), QByteArray(R"({"folder":"Clienti","title":"Risposta"})"));
    EXPECT_EQ(m_store->folders(), QStringList{u"Clienti"_qs});
    EXPECT_EQ(m_store->taccuinoMeetings().size(), 1);
}

TEST_F(TrashNotebookTest, ANotebookEntryTakesANameNoMeetingHolds)
{
    // The id is also the sync record name: the library and the trash count as much as the notebook.
    meeting(u"2025-03-03_09-30-00"_qs, {{u"notes.md"_qs, "# Riunione"}});
    // Nothing reloads the store after these folders are written, so a list loaded earlier could
    // not reveal them. 00 is taken in the library and 01 in the trash, which leaves 02.
    writeFile(trashPath(u"2025-03-03_09-30-01"_qs) + u"/notes.md", "# Nel cestino");
    EXPECT_EQ(m_store->saveToTaccuino(u"Risposta"_qs, u"testo"_qs, false).value().id, u"2025-03-03_09-30-02");
}

TEST_F(TrashNotebookTest, TranscriptChoiceOfAWebCopy)
{
    // The formatted transcript holds only white space, so it counts as absent and the raw one is
    // used, trimmed to a single word.
    const QString f = meeting(s_id,
        {{u"meta.json"_qs, R"({"publishedId":"p","publishedTranscript":true})"},
            {u"transcript-formatted.txt"_qs, " \n\n "},
            {u"transcript.txt"_qs, "\n grezzo \n"}});
    m_store->reload();
    const Meeting published = *find(*m_store, s_id);
    EXPECT_TRUE(NoteSharing::includesTranscript(published));
    EXPECT_EQ(NoteSharing::transcriptForShare(published), u"grezzo"_qs);
    // A choice saved in the defaults for this id wins over what the published copy recorded.
    Defaults::shared().set(u"share.transcript."_qs + s_id, false);
    EXPECT_FALSE(NoteSharing::includesTranscript(published));

    Meeting unpublished = published;
    // Without a published id there is no web copy, so the recorded transcript flag has no meaning
    // and none is reported.
    unpublished.publishedId.reset();
    EXPECT_EQ(NoteSharing::publishedTranscript(unpublished), std::nullopt);

    NoteSharing::forgetPublishedTranscript(published);
    EXPECT_EQ(metaBytes(f), QByteArray(R"({"publishedId":"p"})"));
    // The flag is the only key here. Forgetting it leaves nothing to store, so the file itself
    // goes away.
    const QString bare = meeting(u"2025-03-02_10-00-00"_qs, {{u"meta.json"_qs, R"({"publishedTranscript":false})"}});
    Meeting other = published;
    other.folder = bare;
    NoteSharing::forgetPublishedTranscript(other);
    EXPECT_FALSE(hasMeta(bare));
    NoteSharing::recordPublishedTranscript(true, other);
    EXPECT_FALSE(hasMeta(bare)); // never created here
    // With the raw file gone, only the blank formatted one remains, and there is nothing to share.
    QFile::remove(f + u"/transcript.txt");
    EXPECT_EQ(NoteSharing::transcriptForShare(published), std::nullopt);
}

TEST_F(TrashNotebookTest, KnownNamesAndTheProjectDigest)
{
    static_cast<FakeUserProfile &>(*m_services.profile).userName = u"Marta Rossi"_qs;
    meeting(u"2025-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"P","title":"Kickoff"})"}, {u"notes.md"_qs, "x"}});
    meeting(u"2025-03-10_10-00-00"_qs, {{u"meta.json"_qs, R"({"folder":"P","title":"Review"})"}});
    m_store->reload();
    QStringList terms;
    // 45 terms and the user's name make 46, more than the 40 that knownNames gives back.
    for (int i = 0; i < 45; ++i)
        terms.append(QStringLiteral("Termine %1").arg(i));
    int changes = 0;
    QObject::connect(m_store.get(), &MeetingStore::objectWillChange, m_store.get(), [&] { ++changes; });
    (void)m_store->saveProjectDictionary(u"P"_qs, terms + QStringList{u"marta rossi"_qs});
    // Saving the whole dictionary announces one change, not one per term.
    EXPECT_EQ(changes, 1);
    const QStringList known = m_store->knownNames(u"P"_qs);
    ASSERT_EQ(known.size(), 40);
    // Dictionary terms come ahead of the automatic names, whereas autoKnownNames starts with the
    // user.
    EXPECT_EQ(known.first(), u"Termine 0");
    EXPECT_EQ(m_store->knownNames(std::nullopt), QStringList{u"Marta Rossi"_qs});
    EXPECT_EQ(m_store->autoKnownNames(u"P"_qs).first(), u"Marta Rossi");

    const MeetingStore::ProjectDigest digest = m_store->projectDigest(u"P"_qs);
    EXPECT_EQ(digest.context, u"Riunioni:\n- Review (10 mar 2025)\n- Kickoff (3 mar 2025)\n");
    // The signature includes the time of notes.md in whole seconds, which is known only once the
    // file is written, so it is read back from disk.
    const qint64 notesTime
        = QFileInfo(folder(u"2025-03-03_10-00-00"_qs) + u"/notes.md").lastModified().toSecsSinceEpoch();
    // Ids run from newest to oldest, and only the meeting with notes has a time after its id.
    // Changed notes therefore give another signature even when the titles stay the same.
    EXPECT_EQ(digest.sig, u"2025-03-10_10-00-00|2025-03-03_10-00-00:"_qs + QString::number(notesTime) + u"|d0a0");
}

TEST_F(TrashNotebookTest, TheDigestGathersTheProjectsDecisionsAndOpenActions)
{
    static_cast<FakeUserProfile &>(*m_services.profile).userName = u"Marta Rossi"_qs;
    // Actions are spread over notes.md and mynotes.md to show that both are read. The escaped
    // bytes are an en dash in UTF-8, between the person and the task.
    meeting(u"2025-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"P"})"},
            {u"notes.md"_qs,
                "# Kickoff\n## Decisioni\n- Budget **approvato**\n## Azioni\n"
                "- [ ] **Luca** \xe2\x80\x93 Inviare il preventivo\n- [x] **Team** \xe2\x80\x93 Fatto\n"},
            {u"mynotes.md"_qs, "- [ ] **tutti** \xe2\x80\x93 leggere\n- [ ] **luca** \xe2\x80\x93 ancora\n"}});
    // This meeting has no project, so its decision and Anna's action must stay out of P's digest
    // and names.
    meeting(u"2025-03-04_10-00-00"_qs,
        {{u"notes.md"_qs, "# Altro\n## Decisioni\n- Fuori progetto\n- [ ] **Anna** \xe2\x80\x93 altrove\n"}});
    m_store->reload();
    m_store->reloadDecisions();

    // Generic labels never become names; the user's own name comes first.
    EXPECT_EQ(m_store->autoKnownNames(u"P"_qs), (QStringList{u"Marta Rossi"_qs, u"Luca"_qs}));

    const MeetingStore::ProjectDigest digest = m_store->projectDigest(u"P"_qs);
    // Bold marks are stripped and the ticked action is left out. Unlike the names, the open
    // actions are not merged: tutti and luca stay as written, after those from notes.md.
    EXPECT_EQ(digest.context.toStdString(),
        QString(
            u"Riunioni:\n- Kickoff (3 mar 2025)\n\nDecisioni prese:\n- Budget approvato\n"
            u"\nAzioni ancora aperte:\n- Luca \u2013 Inviare il preventivo\n- tutti \u2013 leggere\n- luca \u2013 ancora\n"_qs)
            .toStdString());
    // The ending agrees with the text above: one decision and three open actions.
    EXPECT_TRUE(digest.sig.endsWith(u"|d1a3")) << digest.sig.toStdString();
}

} // namespace

namespace {

// The trash and the notebook keep counts of their own: counted after each load without
// listing the meetings, moved at once by the store's moves, and brought back in line with
// the folders by the next load when something else changed them.
TEST_F(TrashNotebookTest, TheTrashAndTheNotebookCountWithoutBeingListed)
{
    meeting(u"2025-03-01_10-00-00"_qs, {{u"notes.md"_qs, "# Uno"}});
    meeting(u"2025-03-02_10-00-00"_qs, {{u"notes.md"_qs, "# Due"}});
    makeMeetingFolder(root() + u"/_Cestino", u"2025-02-01_10-00-00"_qs, {{u"notes.md"_qs, "# Vecchia"}});
    makeMeetingFolder(root() + u"/_Taccuino", u"2025-02-02_10-00-00"_qs, {{u"notes.md"_qs, "# Appunto"}});
    // The spy is connected before the reload, so it cannot miss the first announcement.
    QSignalSpy told(m_store.get(), &MeetingStore::shelfCountsChanged);
    m_store->reload();
    ASSERT_TRUE(waitUntil([&] { return m_store->trashCount() == 1 && m_store->taccuinoCount() == 1; }));
    EXPECT_GE(told.count(), 1);

    // The store's own moves count at once.
    const Meeting first = *find(*m_store, u"2025-03-01_10-00-00"_qs);
    ASSERT_TRUE(m_store->trash(first).has_value());
    // Checked without waiting, since the store's own move must adjust the count before trash
    // returns.
    EXPECT_EQ(m_store->trashCount(), 2);
    // Reads the one trashed meeting straight from its folder, so the trash is still not listed.
    const std::optional<Meeting> trashed = MeetingStore::meeting(trashPath(first.id));
    ASSERT_TRUE(trashed);
    ASSERT_TRUE(m_store->restore(*trashed).has_value());
    EXPECT_EQ(m_store->trashCount(), 1);

    // Folders moved by another hand are counted at the next load; a count that was running
    // when a move came is taken again.
    makeMeetingFolder(root() + u"/_Cestino", u"2025-02-03_10-00-00"_qs, {{u"notes.md"_qs, "# Altra"}});
    m_store->reload();
    ASSERT_TRUE(m_store->trash(*find(*m_store, u"2025-03-02_10-00-00"_qs)).has_value());
    // One old copy, one folder added by hand and the meeting just trashed make three.
    ASSERT_TRUE(waitUntil([&] { return m_store->trashCount() == 3; }));
    // Lets running counts finish and delivers their results. A count begun before the move could
    // otherwise arrive after the check and put back a lower number.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_store->trashCount(), 3);
    EXPECT_EQ(m_store->taccuinoCount(), 1);

    // A library with no trash yet: the first meeting trashed while the load's count runs makes
    // the folder, and the count taken again finds it.
    for (const char *name : {"/_Cestino", "/_Taccuino"})
        ASSERT_TRUE(QDir(root() + QLatin1String(name)).removeRecursively());
    meeting(u"2025-03-04_10-00-00"_qs, {{u"notes.md"_qs, "# Quattro"}});
    m_store->reload();
    ASSERT_TRUE(m_store->trash(*find(*m_store, u"2025-03-04_10-00-00"_qs)).has_value());
    QThreadPool::globalInstance()->waitForDone();
    // Delivering one result may start another count, so events and pool work are drained in turns
    // until the repeated count has also been delivered.
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
    }
    EXPECT_EQ(m_store->trashCount(), 1);
    // The notebook's folder was removed and nothing made it again, so a missing folder counts as
    // zero.
    EXPECT_EQ(m_store->taccuinoCount(), 0);
}

} // namespace
