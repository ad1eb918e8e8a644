/*
 * Checks which saves and deletions the sync engine's scan puts in its queue, in what order and
 * with which log lines. A typical test launches the engine, writes files, uses confirm() for what
 * the server has accepted, and compares the scan's list of "save name" and "delete name" entries.
 * The scan weighs the disk against state kept between scans: the record cache, the bases, the file
 * indexes and the marker that names the storage root. An entry that is not confirmed comes back at
 * the next scan, so later lists repeat earlier entries. The last two tests call the file
 * comparison and the record cache directly.
 */
#include "Core/base/FileIO.h"
#include "Core/store/FoldersManifest.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "platform/crypto/Crypto.h"
#include "tests/sync/SyncOutboundFixture.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kA = u"2026-03-01_09-00-00"_qs;
const QString kB = u"2026-03-02_09-00-00"_qs;
const QString kC = u"2026-03-03_09-00-00"_qs;

class SyncScanTest : public OutboundTest
{
protected:
    // A record the server is known to hold, with nothing local behind it.
    static void cached(const QString &type, const QString &name)
    {
        SyncRecord record(type, name);
        record.system().tag = u"7"_qs;
        SyncRecordCache::remember(record);
    }
    // A project the server holds under that last agreed name.
    static QString cachedProject(const QString &name)
    {
        // The record name is derived from the project's name, so a project made here later under
        // the same name falls on the same record. That is how deletedHere() can give this one a
        // tombstone.
        const QString recordName = u"prj-"_qs + MeetingStore::stableProjectID(name);
        cached(SyncRecordType::project, recordName);
        SyncRecord record(SyncRecordType::project, recordName);
        record.setString(u"name"_qs, name);
        SyncBases::rememberProjectBase(record);
        return recordName;
    }
    // A file of this many bytes that takes no room on disk.
    static void sparse(const QString &path, qint64 size)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Growing an empty file by resize leaves a hole, so the tests at the size limits need not
        // write hundreds of megabytes.
        ASSERT_TRUE(file.resize(size));
    }
    static QString attachment(const QString &meeting, const QString &name)
    {
        return SyncAttachmentID::recordName(meeting, name);
    }
    static QString projectRecord(const QString &name)
    {
        // The manifest keys its ids by the lower-case name: "Alfa" is looked up as "alfa". The
        // project must exist, since an unknown name would give a bare "prj-".
        return u"prj-"_qs + FoldersManifest::read().ids.value(name.toLower());
    }
    // A project made and deleted here: the manifest keeps its tombstone.
    void deletedHere(const QString &name)
    {
        // Both steps are needed: the project must first be in the manifest for its deletion to
        // leave a tombstone there.
        ASSERT_TRUE(m_store->createFolder(name));
        ASSERT_TRUE(m_store->deleteFolder(name));
    }
    void removeFolder(const QString &relative) { ASSERT_TRUE(FileIO::removeTreeUnder(root(), relative)); }
};

} // namespace

TEST_F(SyncScanTest, ATrashedMeetingIsSavedAndOnlyWhatTheServerHeldIsDeleted)
{
    launch();
    meeting(kA);
    meeting(kB);
    meeting(kC);
    confirm(kA);
    confirm(kB);
    m_store->reload();
    // A and B are as the server holds them, so only C, never confirmed, has something to send.
    EXPECT_EQ(scanned(), QStringList{u"save "_qs + kC});

    // A goes to the trash, B was confirmed and C never was: both leave the disk.
    m_store->reload();
    // The list runs from the newest meeting to the oldest, so the last one is A.
    ASSERT_TRUE(m_store->trash(m_store->meetings().last()));
    removeFolder(kB);
    removeFolder(kC);
    m_store->reload();
    takeLog();
    // A still exists, in the trash, so its new state is saved and not deleted. C left the disk
    // before the server ever held it, so its save disappears and no deletion takes its place.
    const QStringList expected{u"save "_qs + kA, u"delete "_qs + kB};
    EXPECT_EQ(scanned(), expected);
    const QString deleting = u"cancellazione da propagare: la nota %1 non c'è più su questo computer"_qs;
    QStringList lines = takeLog();
    EXPECT_TRUE(lines.contains(deleting.arg(kB))) << qPrintable(lines.join(u'\n'));
    EXPECT_FALSE(lines.contains(deleting.arg(kC)));

    // Until the server confirms it, every scan asks for the deletion again, and says so.
    EXPECT_EQ(scanned(), expected);
    EXPECT_EQ(count(takeLog(), deleting.arg(kB)), 1);
    // A change of a transcript or of the audio alone is no change of the meeting.
    writeFile(root() + u"/_Cestino/"_qs + kA + u"/transcript.txt"_qs, "parole");
    writeFile(root() + u"/_Cestino/"_qs + kA + u"/audio.m4a"_qs, "suono");
    confirm(kA);
    // Confirming A settles its move to the trash. The deletion of B has not been confirmed and
    // stays in the queue.
    EXPECT_EQ(scanned(), QStringList{u"delete "_qs + kB});
    EXPECT_FALSE(QFile::exists(root() + u"/_Taccuino"_qs)) << "the scan makes no folder of the store";
}

TEST_F(SyncScanTest, DeletionsWaitForTheRootThatWasSynchronised)
{
    launch();
    ASSERT_TRUE(m_engine->rootMatches());
    const QString synced = root();
    meeting(kA);
    meeting(kB); // stays: a library with no meeting left propagates no deletion
    writeFile(synced + u"/"_qs + kA + u"/attachments/a.txt"_qs, "allegato");
    Defaults::shared().set(u"syncAudio"_qs, true);
    writeFile(synced + u"/"_qs + kA + u"/audio.m4a"_qs, "suono");
    confirm(kA);
    confirm(kB);
    confirm(attachment(kA, u"a.txt"_qs));
    confirm(SyncAudioID::recordName(kA));
    // The server holds this project but the manifest here has no tombstone for it, so the scan
    // below finds nothing to do.
    const QString project = cachedProject(u"Vecchio"_qs);
    ASSERT_TRUE(scanned().isEmpty());
    // From here on A, its attachment and its audio are due for deletion. The roots below must hold
    // these back, and B as well, which is missing from each of them.
    removeFolder(kA);

    const QString another = tempPath(u"altra"_qs);
    writeFile(another + u"/2026-01-05_10-00-00/notes.md"_qs, "altrui");
    writeFile(another + u"/2026-01-06_10-00-00/notes.md"_qs, "altrui");
    // This library has a marker of its own, so it is told apart by name and not by a missing
    // marker.
    writeFile(another + u"/.norvane-root"_qs, "00000000-0000-0000-0000-000000000000");
    struct Root {
        const char *what;
        std::function<QString()> make; // the folder that becomes the storage root
        QStringList queued;
        // Two different refusals are told apart here: an empty or unreachable root only logs this
        // warning, while another library also puts the engine in the failed state.
        QString warning; // empty: the root is another library
    };
    const QString empty
        = u"⚠️ cancellazioni NON propagate: la cartella delle note è vuota o irraggiungibile — non è "
          u"la nostra cartella, e in dubbio non si cancella"_qs;
    const QList<Root> roots{
        {"hidden entries and the store's own only: projects are still deleted",
            [&] {
                const QString folder = tempPath(u"vuota"_qs);
                writeFile(folder + u"/.nascosto"_qs, "x");
                QDir().mkpath(folder + u"/_Cestino"_qs);
                QDir().mkpath(folder + u"/_Taccuino"_qs);
                // Set here already, ahead of the loop, because the project must be made and
                // deleted in the manifest of this folder for the tombstone to be found there. A
                // project's deletion rests on that tombstone and not on a missing folder, so it
                // goes out even from an empty root.
                Defaults::shared().set(u"recordingsFolder"_qs, folder);
                m_store->reload();
                deletedHere(u"Vecchio"_qs);
                return folder;
            },
            {u"delete "_qs + project},
            empty},
        {"gone (a drive not mounted)", [&] { return tempPath(u"non-montato"_qs); }, {}, empty},
        {"made again empty, with the trash, the notebook and one arriving meeting",
            [&] {
                // The arriving meeting means that this root does not count as empty. What stops
                // the deletions is that it lacks the marker of the synchronised root; its own new
                // meeting is still saved.
                const QString folder = tempPath(u"rifatta"_qs);
                QDir().mkpath(folder + u"/_Cestino"_qs);
                QDir().mkpath(folder + u"/_Taccuino"_qs);
                writeFile(folder + u"/2026-02-01_10-00-00/notes.md"_qs, "arrivata");
                return folder;
            },
            {u"save 2026-02-01_10-00-00"_qs},
            {}},
        {"another library in its place",
            [&] { return another; },
            {u"save 2026-01-06_10-00-00"_qs, u"save 2026-01-05_10-00-00"_qs},
            {}},
    };
    for (const Root &r : roots) {
        SCOPED_TRACE(r.what);
        const QString folder = r.make();
        Defaults::shared().set(u"recordingsFolder"_qs, folder);
        m_store->reload();
        // Drops what making the folder and reloading the store logged, so that the lines read
        // below come from the scan.
        takeLog();
        EXPECT_EQ(scanned(), r.queued);
        const QStringList lines = takeLog();
        if (!r.warning.isEmpty()) {
            EXPECT_TRUE(lines.contains(r.warning)) << qPrintable(lines.join(u'\n'));
            EXPECT_FALSE(m_engine->rootMismatch());
        } else {
            EXPECT_TRUE(lines.contains(
                u"⚠️ cancellazioni NON propagate: la cartella delle note non è quella sincronizzata"_qs))
                << qPrintable(lines.join(u'\n'));
            EXPECT_TRUE(m_engine->rootMismatch());
            EXPECT_EQ(m_engine->status(), SyncEngine::Status::failed);
            EXPECT_EQ(m_engine->failureMessage(),
                u"La cartella delle note non è quella che questo computer sincronizzava: le cancellazioni restano "
                u"ferme."_qs);
        }
    }
    // Looking for the missing folder must not create it, or a drive that is not mounted would turn
    // into an empty library at the same path.
    EXPECT_FALSE(QFile::exists(tempPath(u"non-montato"_qs)));

    // Back on the synchronised root, what is gone from it is deleted.
    Defaults::shared().remove(u"recordingsFolder"_qs);
    m_store->reload();
    EXPECT_EQ(scanned(),
        (QStringList{u"delete "_qs + kA,
            u"delete "_qs + attachment(kA, u"a.txt"_qs),
            u"delete "_qs + SyncAudioID::recordName(kA)}));
    EXPECT_FALSE(m_engine->rootMismatch());
}

TEST_F(SyncScanTest, TheRootIsNamedWhenItsSyncBegins)
{
    launch();
    const QString marker = QString::fromUtf8(readFile(SyncEngine::rootMarkerPath()));
    // The name is as long as a UUID with its dashes, 36 characters. It is kept twice, in a file
    // inside the root and in the settings, and the root is recognised when the two agree.
    EXPECT_EQ(marker.size(), 36);
    EXPECT_EQ(Defaults::shared().string(u"syncRootID"_qs), marker);

    // A later start on a cache that holds records keeps the name.
    meeting(kA);
    // The confirmed record is what makes the next launch a continuation: with records in the cache
    // the root keeps its name, and with none it gets a new one, as the end of this test shows.
    confirm(kA);
    launch();
    EXPECT_EQ(readFile(SyncEngine::rootMarkerPath()), marker.toUtf8());
    EXPECT_TRUE(m_engine->rootMatches());

    // A marker that is a link, or one holding another name, is not this root's.
    const QString elsewhere = tempPath(u"copia"_qs);
    writeFile(elsewhere, marker.toUtf8());
    ASSERT_TRUE(QFile::remove(SyncEngine::rootMarkerPath()));
    // The link leads to a file with the right name in it, so comparing the text alone would accept
    // it. The marker must be a plain file of this root.
    ASSERT_TRUE(QFile::link(elsewhere, SyncEngine::rootMarkerPath()));
    EXPECT_FALSE(m_engine->rootMatches());
    ASSERT_TRUE(QFile::remove(SyncEngine::rootMarkerPath()));
    writeFile(SyncEngine::rootMarkerPath(), "11111111-2222-3333-4444-555555555555");
    EXPECT_FALSE(m_engine->rootMatches());

    // With the cache forgotten, the next start names the root anew.
    SyncRecordCache::forgetAll();
    launch();
    EXPECT_TRUE(m_engine->rootMatches());
    EXPECT_NE(readFile(SyncEngine::rootMarkerPath()), marker.toUtf8());
}

TEST_F(SyncScanTest, AttachmentsWaitForTheirMeetingAndKeepToTheLimits)
{
    launch();
    meeting(kA);
    writeFile(root() + u"/"_qs + kA + u"/attachments/a.txt"_qs, "allegato");
    // A hidden file is no attachment: it appears in none of the lists below.
    writeFile(root() + u"/"_qs + kA + u"/attachments/.nascosto"_qs, "no");
    m_store->reload();
    const QString waiting = u"allegato %1/a.txt rimandato: la sua nota non è ancora sul server"_qs.arg(kA);
    takeLog();
    EXPECT_EQ(scanned(), QStringList{u"save "_qs + kA});
    EXPECT_EQ(count(takeLog(), waiting), 1);
    EXPECT_EQ(scanned(), QStringList{u"save "_qs + kA});
    EXPECT_EQ(count(takeLog(), waiting), 1) << "said at every scan until the note is on the server";

    // With the note on the server its attachment is free to go, and the scan no longer holds it
    // back.
    confirm(kA);
    EXPECT_EQ(scanned(), QStringList{u"save "_qs + attachment(kA, u"a.txt"_qs)});
    confirm(attachment(kA, u"a.txt"_qs));
    EXPECT_TRUE(scanned().isEmpty());

    // 25 MiB is sent, one byte more is not, and said once.
    Defaults::shared().set(u"syncAudio"_qs, true);
    // The limit for an attachment is 25 × 1,048,576 = 26,214,400 bytes, and for audio 200 ×
    // 1,048,576 = 209,715,200. Both limits are inclusive, so each is tried at the exact size and
    // at one byte more.
    sparse(root() + u"/"_qs + kA + u"/attachments/limite.bin"_qs, 26'214'400);
    sparse(root() + u"/"_qs + kA + u"/attachments/oltre.bin"_qs, 26'214'401);
    sparse(root() + u"/"_qs + kA + u"/audio.m4a"_qs, 209'715'200);
    // A meeting has one audio file, so the audio that is too large needs a second meeting. It is
    // confirmed at once to keep its own save out of the list.
    meeting(kB);
    confirm(kB);
    sparse(root() + u"/"_qs + kB + u"/audio.m4a"_qs, 209'715'201);
    takeLog();
    EXPECT_EQ(scanned(),
        (QStringList{u"save "_qs + attachment(kA, u"limite.bin"_qs), u"save "_qs + SyncAudioID::recordName(kA)}));
    QStringList lines = takeLog();
    EXPECT_TRUE(lines.contains(u"allegato non sincronizzato, troppo grande (26214401 byte): %1/oltre.bin"_qs.arg(kA)));
    EXPECT_TRUE(lines.contains(u"audio non sincronizzato, troppo grande (209715201 byte): %1"_qs.arg(kB)));
    // The same files are still too large, but the scan has already said so and stays silent.
    scanned();
    lines = takeLog();
    EXPECT_EQ(count(lines, u"allegato non sincronizzato"_qs), 0);
    EXPECT_EQ(count(lines, u"audio non sincronizzato"_qs), 0);
    Defaults::shared().set(u"syncAudio"_qs, false);
    EXPECT_EQ(scanned(), QStringList{u"save "_qs + attachment(kA, u"limite.bin"_qs)}) << "no audio while it is off";

    // A file gone is deleted, said once; the file back cancels the deletion and lets it be said
    // again.
    const QString a = attachment(kA, u"a.txt"_qs);
    const QString gone = u"cancellazione da propagare: l'allegato «a.txt» non c'è più in %1"_qs.arg(kA);
    // This file was queued but never confirmed, so when it goes its save simply leaves the queue.
    // The other one, a.txt, was confirmed and needs a deletion.
    QFile::remove(root() + u"/"_qs + kA + u"/attachments/limite.bin"_qs);
    QFile::remove(root() + u"/"_qs + kA + u"/attachments/a.txt"_qs);
    m_store->reload();
    takeLog();
    EXPECT_EQ(scanned(), QStringList{u"delete "_qs + a});
    EXPECT_EQ(count(takeLog(), gone), 1);
    run(m_engine->scanLocalChanges());
    EXPECT_EQ(count(takeLog(), gone), 0);
    // The file is back with other content, so the deletion gives way to a save of the same record;
    // the two never stand in the queue together.
    writeFile(root() + u"/"_qs + kA + u"/attachments/a.txt"_qs, "allegato rifatto");
    run(m_engine->scanLocalChanges());
    EXPECT_EQ(queued(), QStringList{u"save "_qs + a});
    QFile::remove(root() + u"/"_qs + kA + u"/attachments/a.txt"_qs);
    run(m_engine->scanLocalChanges());
    EXPECT_EQ(queued(), QStringList{u"delete "_qs + a});
    // The return of the file made the scan forget that it had spoken, so this second loss is
    // reported again.
    EXPECT_EQ(count(takeLog(), gone), 1);

    // A folder listed long after its last change keeps its listing until an entry comes or goes.
    const QByteArray attachments = QFile::encodeName(root() + u"/"_qs + kA + u"/attachments"_qs);
    // A directory's own modification time moves when an entry is added or removed. Setting it far
    // in the past lets the scan trust the listing it keeps; the new file then gives the directory
    // a fresh time and the listing has to be read again.
    const timespec old[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, attachments.constData(), old, 0), 0);
    EXPECT_EQ(scanned(), QStringList{u"delete "_qs + a});
    writeFile(root() + u"/"_qs + kA + u"/attachments/tardi.txt"_qs, "t");
    EXPECT_EQ(scanned(), (QStringList{u"save "_qs + attachment(kA, u"tardi.txt"_qs), u"delete "_qs + a}));
    // Never confirmed, so it leaves no deletion behind in the next list.
    QFile::remove(root() + u"/"_qs + kA + u"/attachments/tardi.txt"_qs);

    // Audio sync off, the audio of a meeting gone from everywhere is still deleted.
    SyncAudioIndex::Index audio = SyncAudioIndex::entries();
    // C has no folder here and no confirmed record. The entry in the index is all that tells the
    // scan of its audio on the server, and it is enough for a deletion.
    audio.insert(SyncAudioID::recordName(kC), SyncAudioIndex::Entry{.meeting = kC, .size = 3, .mtime = 5});
    SyncAudioIndex::write(audio);
    QFile::remove(root() + u"/"_qs + kA + u"/audio.m4a"_qs);
    EXPECT_EQ(scanned(), (QStringList{u"delete "_qs + a, u"delete "_qs + SyncAudioID::recordName(kC)}))
        << "the audio of a meeting still here stays on the server";
    EXPECT_TRUE(
        takeLog().contains(u"cancellazione da propagare: la nota %1 non c'è più, con lei il suo audio"_qs.arg(kC)));
}

TEST_F(SyncScanTest, ProjectsPeopleAndSettings)
{
    launch();
    ASSERT_TRUE(m_store->createFolder(u"Alfa"_qs));
    ASSERT_TRUE(m_store->createFolder(u"Beta"_qs));
    ASSERT_TRUE(m_store->setFolderColor(u"Alfa"_qs, u"verde"_qs));
    const QString alfa = projectRecord(u"Alfa"_qs);
    const QString beta = projectRecord(u"Beta"_qs);
    // The project made last stands first in the folder order, and the queue follows that order.
    EXPECT_EQ(scanned(), (QStringList{u"save "_qs + beta, u"save "_qs + alfa}));
    confirm(alfa);
    confirm(beta);
    EXPECT_TRUE(scanned().isEmpty());

    // Without an order change only the project that changed goes.
    ASSERT_TRUE(m_store->setFolderColor(u"Alfa"_qs, u"rosso"_qs));
    EXPECT_EQ(scanned(), QStringList{u"save "_qs + alfa});
    // No order is being sent, so there is no group of projects to wait for.
    EXPECT_TRUE(m_engine->records()->orderInFlight().isEmpty());
    // A new order sends every project, in front of everything else, and waits for them all.
    ASSERT_TRUE(m_store->setFolderColor(u"Alfa"_qs, u"verde"_qs));
    // Beta goes one place down, behind Alfa, and the queue below shows the new order.
    ASSERT_TRUE(m_store->moveFolder(u"Beta"_qs, true));
    meeting(kA);
    m_store->reload();
    EXPECT_EQ(scanned(), (QStringList{u"save "_qs + alfa, u"save "_qs + beta, u"save "_qs + kA}));
    EXPECT_EQ(m_engine->records()->orderInFlight(), (QSet<QString>{alfa, beta}));

    // A project gone from here is deleted only with its tombstone.
    confirm(alfa);
    confirm(beta);
    confirm(kA);
    // Both projects are held by the server and absent here. Only Gamma gets a tombstone below;
    // Delta never does, so it appears in no list to the end of the test.
    const QString gamma = cachedProject(u"Gamma"_qs);
    cachedProject(u"Delta"_qs);
    EXPECT_TRUE(scanned().isEmpty()) << "no tombstone: the projects stay on the server";
    deletedHere(u"Gamma"_qs);
    takeLog();
    EXPECT_EQ(scanned(), QStringList{u"delete "_qs + gamma});
    EXPECT_TRUE(takeLog().contains(u"cancellazione da propagare: il progetto «Gamma» è stato eliminato qui"_qs));

    // People are sent when their variants change as a set, and never deleted; nor is the settings
    // record.
    const QString anna = u"per-"_qs + MeetingStore::stableProjectID(u"Anna"_qs);
    writeFile(root() + u"/_people.json"_qs, R"({"Anna":["Annina","Anna B."]})");
    EXPECT_EQ(scanned(), (QStringList{u"save "_qs + anna, u"delete "_qs + gamma}));
    confirm(anna);
    // The same two variants in the other order are the same set, so Anna is not sent. The deletion
    // of Gamma stays in each list because it is never confirmed.
    writeFile(root() + u"/_people.json"_qs, R"({"Anna":["Anna B.","Annina"]})");
    EXPECT_EQ(scanned(), QStringList{u"delete "_qs + gamma});
    Defaults::shared().set(u"userName"_qs, u"Giulia"_qs);
    EXPECT_EQ(scanned(), (QStringList{u"save settings"_qs, u"delete "_qs + gamma}));
    confirm(u"settings"_qs);
    // Losing the whole file of people deletes nothing on the server.
    QFile::remove(root() + u"/_people.json"_qs);
    EXPECT_EQ(scanned(), QStringList{u"delete "_qs + gamma});
}

TEST_F(SyncScanTest, TheQueueHasItsOrder)
{
    launch();
    Defaults::shared().set(u"syncAudio"_qs, true);
    // Known to the server and unchanged: the meeting whose files change below.
    meeting(kA);
    writeFile(root() + u"/"_qs + kA + u"/attachments/vecchio.txt"_qs, "x");
    confirm(kA);
    confirm(attachment(kA, u"vecchio.txt"_qs));
    // In the cache but with no folder on disk: this one gives the deletion of a meeting.
    cached(SyncRecordType::meeting, u"2025-12-01_10-00-00"_qs);
    // An audio entry whose meeting does not exist gives the deletion of an audio record.
    SyncAudioIndex::write({{SyncAudioID::recordName(u"2025-12-02_10-00-00"_qs),
        SyncAudioIndex::Entry{.meeting = u"2025-12-02_10-00-00"_qs, .size = 1, .mtime = 1}}});
    const QString gone = cachedProject(u"Sparito"_qs);
    deletedHere(u"Sparito"_qs);
    ASSERT_TRUE(m_store->createFolder(u"Nuovo"_qs));

    // And one change of every kind.
    meeting(kB);
    meeting(u"_Cestino/2026-02-01_10-00-00"_qs);
    meeting(u"_Taccuino/2026-02-02_10-00-00"_qs);
    // The flag in the metadata goes with the place: this meeting lies in the notebook folder and
    // is marked as belonging to it.
    writeFile(root() + u"/_Taccuino/2026-02-02_10-00-00/meta.json"_qs, R"({"taccuino":true})");
    writeFile(root() + u"/"_qs + kA + u"/attachments/nuovo.txt"_qs, "y");
    QFile::remove(root() + u"/"_qs + kA + u"/attachments/vecchio.txt"_qs);
    writeFile(root() + u"/"_qs + kA + u"/audio.m4a"_qs, "suono");
    writeFile(root() + u"/_people.json"_qs, R"({"Anna":["Annina"]})");
    Defaults::shared().set(u"userName"_qs, u"Giulia"_qs);
    m_store->reload();
    // Saves come before deletions. Among the saves, projects lead, then meetings (listed, in the
    // trash, in the notebook), attachments, audio, people and settings, so a meeting goes ahead of
    // the files that hang on it. Deletions run through meetings, attachments and audio, with
    // projects last.
    const QStringList expected{
        u"save "_qs + projectRecord(u"Nuovo"_qs),
        u"save "_qs + kB,
        u"save 2026-02-01_10-00-00"_qs,
        u"save 2026-02-02_10-00-00"_qs,
        u"save "_qs + attachment(kA, u"nuovo.txt"_qs),
        u"save "_qs + SyncAudioID::recordName(kA),
        u"save per-"_qs + MeetingStore::stableProjectID(u"Anna"_qs),
        u"save settings"_qs,
        u"delete 2025-12-01_10-00-00"_qs,
        u"delete "_qs + attachment(kA, u"vecchio.txt"_qs),
        u"delete "_qs + SyncAudioID::recordName(u"2025-12-02_10-00-00"_qs),
        u"delete "_qs + gone,
    };
    takeLog();
    EXPECT_EQ(scanned(), expected);
    EXPECT_EQ(m_engine->pendingCount(), expected.size());
    // The count in the log covers both directions: 8 saves and 4 deletions make 12.
    EXPECT_TRUE(takeLog().contains(u"in coda 12 record da caricare"_qs));
}

TEST_F(SyncScanTest, AnEditIsSeenWhateverItsStamp)
{
    launch();
    meeting(kA, u"prima"_qs);
    confirm(kA);
    const QString folder = root() + u"/"_qs + kA;
    EXPECT_FALSE(m_engine->localDiffers(kA, folder));

    // Written in the tick of the look: the same size and time once more must still be seen.
    const QByteArray path = QFile::encodeName(folder + u"/notes.md"_qs);
    struct stat before {
    };
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    // "prima" and "dopo!" are both 5 bytes long, and the old times are put back below. Size and
    // modification time then match the confirmed file exactly, and a check that relied on them
    // alone would miss the edit.
    writeFile(folder + u"/notes.md"_qs, "dopo!");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    EXPECT_TRUE(m_engine->localDiffers(kA, folder));
    confirm(kA);
    EXPECT_FALSE(m_engine->localDiffers(kA, folder));

    // Each input of the test makes a meeting differ on its own.
    struct Change {
        const char *what;
        std::function<void()> make;
    };
    const QList<Change> changes{
        {"personal notes", [&] { writeFile(folder + u"/mynotes.md"_qs, "miei"); }},
        {"chat", [&] { writeFile(folder + u"/chat.json"_qs, "[]"); }},
        {"metadata", [&] { writeFile(folder + u"/meta.json"_qs, R"({"title":"Nuovo"})"); }},
        {"filed in the notebook", [&] { writeFile(folder + u"/meta.json"_qs, R"({"taccuino":true})"); }},
        {"its base", [&] { SyncShadow::record(u"altro"_qs, kA, u"notes.md"_qs); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        EXPECT_TRUE(m_engine->localDiffers(kA, folder));
        // Both forms of the question must agree on each change.
        EXPECT_TRUE(m_engine->localDiffersOnDisk(kA, folder));
        // Two of the changes write this file, so it is removed before the state is confirmed and
        // the next one starts without it. The personal notes and the chat stay and become part of
        // what is confirmed.
        QFile::remove(folder + u"/meta.json"_qs);
        confirm(kA);
        EXPECT_FALSE(m_engine->localDiffers(kA, folder));
    }
}

TEST_F(SyncScanTest, ATranscriptWhoseTimeAloneMovedIsNoChange)
{
    launch();
    meeting(kA, u"prima"_qs);
    const QString folder = root() + u"/"_qs + kA;
    const QString path = folder + u"/transcript.txt"_qs;
    writeFile(path, "parole dette");
    confirm(kA);
    // The index holds the digest of the bytes as the server has them, which gives the check
    // something to compare when the time no longer matches.
    SyncTranscriptIndex::setFiles(kA,
        {{u"transcript.txt"_qs, SyncTranscriptIndex::entryOf(path, Crypto::sha256("parole dette"))}});
    ASSERT_FALSE(m_engine->localDiffersOnDisk(kA, folder));
    // A day later by the times the disk reports (a clock, a time zone that moved them).
    const QByteArray name = QFile::encodeName(path);
    struct stat before {
    };
    ASSERT_EQ(::stat(name.constData(), &before), 0);
    timespec times[2] = {before.st_atim, before.st_mtim};
    // 86,400 seconds are one day. The size and the bytes stay as they were, so only the time
    // disagrees with the index.
    times[1].tv_sec += 86'400;
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    EXPECT_FALSE(m_engine->localDiffersOnDisk(kA, folder));
    // Other bytes of the same size at that time are an edit.
    writeFile(path, "parole DETTE");
    // Both texts are 12 bytes long and the time is the one accepted just above. Accepting a moved
    // time must therefore not make any later content with that size and time pass as unchanged.
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    EXPECT_TRUE(m_engine->localDiffersOnDisk(kA, folder));
}

TEST_F(SyncScanTest, AnAttachmentOrAudioWhoseTimeAloneMovedIsNotSentAgain)
{
    Defaults::shared().set(u"syncAudio"_qs, true);
    launch();
    meeting(kA);
    const QString folder = root() + u"/"_qs + kA;
    const QString verbale = folder + u"/attachments/verbale.pdf"_qs;
    const QString suono = folder + u"/audio.m4a"_qs;
    writeFile(verbale, "il verbale");
    writeFile(suono, "suono registrato");
    m_store->reload();
    // Through the server: the digests are those of the bytes it took.
    run(m_engine->syncNow());
    const QString attachmentName = attachment(kA, u"verbale.pdf"_qs);
    const QString audioName = SyncAudioID::recordName(kA);
    // An absent entry becomes an empty one, whose digest does not match, so the test fails cleanly
    // instead of reading an empty optional.
    ASSERT_EQ(SyncAttachmentIndex::entry(attachmentName).value_or(SyncAttachmentIndex::Entry{}).sha256,
        Crypto::sha256("il verbale"));
    ASSERT_EQ(SyncAudioIndex::entry(audioName).value_or(SyncAudioIndex::Entry{}).sha256,
        Crypto::sha256("suono registrato"));
    // The counts of requests so far. After the times have moved, another pass must leave both as
    // they are.
    const int modifies = m_faulty->modifies;
    const int puts = m_faulty->puts;

    // A day later by the times the disk reports (a clock, a time zone that moved them).
    const auto later = [](const QString &path, int days) {
        const QByteArray name = QFile::encodeName(path);
        struct stat before {
        };
        ASSERT_EQ(::stat(name.constData(), &before), 0);
        timespec times[2] = {before.st_atim, before.st_mtim};
        times[1].tv_sec += 86'400 * days;
        ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    };
    later(verbale, 1);
    later(suono, 1);
    takeLog();
    EXPECT_TRUE(scanned().isEmpty());
    const QString weighed = u"è cambiata solo l'ora del file"_qs;
    QStringList lines = takeLog();
    // One line for each file whose bytes were read and found unchanged: the attachment and the
    // audio.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(weighed); }), 2)
        << qPrintable(lines.join(u'\n'));
    // The entries took the new times: the files are read once, and a pass sends nothing.
    EXPECT_EQ(SyncAttachmentIndex::entry(attachmentName)->mtime, SyncFiles::fileMTime(verbale));
    run(m_engine->syncNow());
    lines = takeLog();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(weighed); }));
    EXPECT_EQ(m_faulty->modifies, modifies);
    EXPECT_EQ(m_faulty->puts, puts);

    // Other bytes of the same size, at a moved time, are an edit; and so is another size.
    writeFile(verbale, "IL VERBALE");
    later(verbale, 2);
    writeFile(suono, "suono registrato di nuovo");
    QStringList queuedNow = scanned();
    // Sorted so that the comparison does not depend on the queue's order, which has its own test.
    // "per-att-" sorts before "per-aud-".
    queuedNow.sort();
    EXPECT_EQ(queuedNow, (QStringList{u"save "_qs + attachmentName, u"save "_qs + audioName}));
}

TEST_F(SyncScanTest, SameContentReadsBothFilesWhole)
{
    const QString dir = tempPath(u"confronto"_qs);
    QByteArray big(3 << 20, 'a');
    writeFile(dir + u"/a"_qs, big);
    writeFile(dir + u"/a2"_qs, big);
    // The two files of 3 MiB differ only in their last byte, so a comparison that stopped after a
    // first block would call them equal.
    big[big.size() - 1] = 'b';
    writeFile(dir + u"/b"_qs, big);
    writeFile(dir + u"/short"_qs, "aaa");
    writeFile(dir + u"/e1"_qs, {});
    writeFile(dir + u"/e2"_qs, {});
    ASSERT_TRUE(QFile::link(dir + u"/a"_qs, dir + u"/link"_qs));
    // A pipe with nobody at the other end would block a plain open for reading. The comparison has
    // to answer no without waiting, even when both paths name the same pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + u"/fifo"_qs).constData(), 0600), 0);
    struct Pair {
        const char *a;
        const char *b;
        bool same;
    };
    // Two empty files are equal, while a missing file equals nothing. A link is refused even
    // though it leads to the very file it is compared with.
    for (const Pair &p : {Pair{"a", "a2", true},
             Pair{"a", "b", false},
             Pair{"a", "short", false},
             Pair{"e1", "e2", true},
             Pair{"a", "missing", false},
             Pair{"a", "link", false},
             Pair{"fifo", "fifo", false}}) {
        SCOPED_TRACE(std::string(p.a) + " " + p.b);
        EXPECT_EQ(SyncEngine::sameContent(dir + u'/' + QLatin1String(p.a), dir + u'/' + QLatin1String(p.b)), p.same);
    }
}

TEST_F(SyncScanTest, TheRecordCacheKnowsItsTypesInStepWithItsEntries)
{
    // Asks the cache anew at each call, so every check sees the state at that moment.
    const auto meetings = [] { return SyncRecordCache::recordNamesOfType(SyncRecordType::meeting); };
    cached(SyncRecordType::meeting, kA);
    cached(SyncRecordType::meeting, kB);
    cached(SyncRecordType::project, u"prj-"_qs + MeetingStore::stableProjectID(u"Alfa"_qs));
    EXPECT_EQ(meetings(), (QSet<QString>{kA, kB}));
    EXPECT_EQ(SyncRecordCache::recordTypes().size(), 3);

    // Its own changes, one by one.
    SyncRecordCache::forget(kA);
    cached(SyncRecordType::meeting, kC);
    EXPECT_EQ(meetings(), (QSet<QString>{kB, kC}));

    // Read again from the database when the store opens anew (another folder, then this one).
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    // The database is found through this variable. Pointing it at an empty folder makes the cache
    // open another store, in which none of the names may show up.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tempPath(u"altrove"_qs)));
    EXPECT_TRUE(meetings().isEmpty());
    qputenv("XDG_DATA_HOME", data);
    // The names return after the switch, so they were read from the database and did not merely
    // survive in memory.
    EXPECT_EQ(meetings(), (QSet<QString>{kB, kC}));
    EXPECT_EQ(SyncRecordCache::recordTypes().size(), 3);

    // Clearing must empty both views, the names of one type and the map of all types.
    SyncRecordCache::forgetAll();
    EXPECT_TRUE(meetings().isEmpty());
    EXPECT_TRUE(SyncRecordCache::recordTypes().isEmpty());
}
