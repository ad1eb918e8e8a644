/*
 * Applies deletions that come from the server to a small library on disk, and checks what becomes
 * of the files and of the bookkeeping kept beside them: cached records, shadow bases, indexes,
 * conflict marks. The tests first build a state as after a confirmed send, then change what the
 * case needs, hand the deletion to the engine, and read back files, stores and log. The order
 * matters: a file rewritten after its base or index entry was recorded is what stands for a local
 * change. Taking the log also empties it, so a count covers only the lines written since the last
 * take. The last two tests run on a small tmpfs, where a write or the Trash can be made to fail.
 */
#include "Core/base/FileIO.h"
#include "Core/store/NoteDeletions.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "tests/sync/SyncApplyTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Serves both as the meeting's folder name and as the name of its record.
const QString kID = u"2026-01-01_09-00-00"_qs;

// Matches by prefix, so a log line may go on after the part a test checks.
qsizetype count(const QStringList &lines, const QString &start)
{
    return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
}

class SyncDeletionTest : public SyncApplyTest
{
protected:
    // The Trash is flat: a meeting lies there under its id, an attachment under its bare file
    // name, without its meeting's folder.
    QString trashed(const QString &name) const { return dataHome() + u"/Trash/files/"_qs + name; }
    // A meeting the server knows: its cached record and bases as after a confirmed send.
    QString confirmed(const QString &place, const QString &id, const QByteArray &notes = "nota")
    {
        // File, cached record and base all get the same text, so the meeting has no unsent change
        // until a test rewrites the notes. `place` carries its own trailing slash, or is empty for
        // the top of the library.
        const QString folder = meeting(place + id, {{u"notes.md"_qs, notes}});
        SyncRecord record = meetingRecord(id, QString::fromUtf8(notes));
        SyncRecordCache::remember(record);
        SyncShadow::record(QString::fromUtf8(notes), id, u"notes.md"_qs);
        return folder;
    }
    // An attachment as confirmed: file and index entry.
    QString attachment(const QString &id, const QString &name)
    {
        // Built straight under the root, so this fits only meetings made with an empty `place`.
        const QString path = root() + u"/"_qs + id + u"/attachments/"_qs + name;
        writeFile(path, "pdf");
        // Starts from the present entries so that those of other attachments are written back too.
        SyncAttachmentIndex::Index index = SyncAttachmentIndex::entries();
        // Size and time are read from the file just written, so the entry matches it; a test that
        // rewrites the file afterwards makes the two disagree.
        index.insert(SyncAttachmentID::recordName(id, name),
            SyncAttachmentIndex::Entry{.meeting = id,
                .name = name,
                .size = SyncFiles::fileSize(path),
                .mtime = SyncFiles::fileMTime(path)});
        SyncAttachmentIndex::write(index);
        SyncRecordCache::remember(SyncRecord(SyncRecordType::attachment, SyncAttachmentID::recordName(id, name)));
        return path;
    }
    // Whether the outbound scan's change test is there to say that a meeting differs.
    bool scanCanTell(const QString &id, const QString &folder) { return engine().localDiffers(id, folder); }
};

} // namespace

// Each case ends the same way: folder in the Trash, cached record and base gone. The combination
// missing here, a confirmed meeting outside the local trash with an unsent edit, is the one that
// is spared, and has its own test below.
TEST_F(SyncDeletionTest, AMeetingGoesToTheTrashWithEverythingKeptAboutIt)
{
    struct Case {
        const char *what;
        QString place;
        // False drops the cached record that `confirmed` always leaves, as if the server had never
        // confirmed the meeting.
        bool cached;
        // True rewrites the notes after their base was recorded, so that file and base differ.
        bool localEdit;
    };
    const Case cases[] = {
        {"confirmed, unchanged", QString(), true, false},
        {"in the local trash, even with unsent changes", u"_Cestino/"_qs, true, true},
        {"never confirmed by the server, whatever its state", QString(), false, true},
        {"a notebook entry", u"_Taccuino/"_qs, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The counter is padded to two digits, so the cases run from 2026-01-01_09-00-00 to
        // 2026-01-01_09-00-03. An id of its own for each case keeps one case's folder in the Trash
        // from being taken for another's.
        const QString id = u"2026-01-01_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        const QString folder = confirmed(c.place, id);
        if (!c.cached)
            SyncRecordCache::forget(id);
        if (c.localEdit)
            writeFile(folder + u"/notes.md"_qs, "cambiata qui");
        engine().applyDeletion(id);
        EXPECT_FALSE(FileIO::exists(folder)) << c.what;
        EXPECT_TRUE(QFileInfo(trashed(id) + u"/notes.md"_qs).isFile()) << c.what;
        EXPECT_FALSE(SyncRecordCache::base(id)) << c.what;
        EXPECT_TRUE(SyncShadow::base(id, u"notes.md"_qs).isEmpty()) << c.what;
    }
}

// No folder is ever made for this id: it is known only to the stores filled here, and the deletion
// must clear it from them without a file to lead it there.
TEST_F(SyncDeletionTest, AMeetingWithNoFolderStillLosesItsBookkeeping)
{
    SyncShadow::record(u"b"_qs, kID, u"notes.md"_qs);
    SyncRecordCache::remember(meetingRecord(kID, u"b"_qs));
    // The fixture's clock is shared just for the marking and withdrawn at once, so the deletion
    // runs without it.
    Clock::setShared(&m_clock);
    NoteDeletions::markNoteDeleted(kID);
    Clock::setShared(nullptr);
    // Two meetings have an attachment of the same name; only the entry of the deleted one may go,
    // so removal has to go by meeting and not by file name.
    SyncAttachmentIndex::write({{SyncAttachmentID::recordName(kID, u"a.pdf"_qs), {.meeting = kID, .name = u"a.pdf"_qs}},
        {SyncAttachmentID::recordName(u"altra"_qs, u"a.pdf"_qs), {.meeting = u"altra"_qs, .name = u"a.pdf"_qs}}});
    SyncAudioIndex::write({{SyncAudioID::recordName(kID), {.meeting = kID}}});
    SyncTranscriptIndex::write({{kID, {{u"transcript.txt"_qs, {.size = 1, .mtime = 1}}}}});
    engine().conflicts().markConflict(kID);

    engine().applyDeletion(kID);
    EXPECT_TRUE(SyncShadow::base(kID, u"notes.md"_qs).isEmpty());
    EXPECT_FALSE(SyncRecordCache::base(kID));
    EXPECT_FALSE(NoteDeletions::noteDeletedAt(kID));
    EXPECT_EQ(SyncAttachmentIndex::entries().keys(),
        QStringList{SyncAttachmentID::recordName(u"altra"_qs, u"a.pdf"_qs)});
    EXPECT_TRUE(SyncAudioIndex::entries().isEmpty());
    EXPECT_TRUE(SyncTranscriptIndex::entries().isEmpty());
    EXPECT_FALSE(engine().conflicts().conflicted().contains(kID));
}

TEST_F(SyncDeletionTest, PeopleAndProjects)
{
    // A person's deletion changes nothing, its cached record included.
    const QString person = u"per-11111111-2222-3333-4444-555555555555"_qs;
    // A person is set up in three places, the cache, the shadow and the people file, and each is
    // checked to be untouched.
    SyncRecordCache::remember(SyncRecord(SyncRecordType::person, person));
    // People and projects keep their base under the shared meta owner with the record name as key,
    // while a meeting is the owner of its own bases.
    SyncShadow::record(u"[\"a\"]"_qs, SyncShadow::metaOwner, person);
    writeFile(root() + u"/_people.json"_qs, R"({"Anna":["Anna"]})");
    engine().applyDeletion(person);
    EXPECT_TRUE(SyncRecordCache::base(person));
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, person), u"[\"a\"]"_qs);
    EXPECT_EQ(readFile(root() + u"/_people.json"_qs), R"({"Anna":["Anna"]})");

    FoldersManifest manifest;
    manifest.folders = {u"Clienti"_qs, u"Altro"_qs};
    // Ids are keyed by the lower-case name, while folders and colours keep the spelling shown. The
    // third key has an id but no folder, to cover a project known by its id alone.
    manifest.ids = {{u"clienti"_qs, u"11111111-2222-3333-4444-555555555555"_qs},
        {u"altro"_qs, u"22222222-2222-3333-4444-555555555555"_qs},
        {u"senzanome"_qs, u"33333333-2222-3333-4444-555555555555"_qs}};
    manifest.colors = {{u"Clienti"_qs, u"blu"_qs}};
    ASSERT_TRUE(FoldersManifest::write(manifest));
    struct Case {
        // The bare id as the manifest holds it; the record name puts "prj-" in front.
        QString id;
        QString logged; // "" when the manifest has no such project
    };
    // The first id leads to the key "clienti" and is logged with the folder's spelling, "Clienti".
    // The second has no folder to take a spelling from, so its key is logged. The third is in no
    // manifest entry: nothing is logged and the manifest stays equal.
    const Case cases[] = {{u"11111111-2222-3333-4444-555555555555"_qs, u"Clienti"_qs},
        {u"33333333-2222-3333-4444-555555555555"_qs, u"senzanome"_qs},
        {u"44444444-2222-3333-4444-555555555555"_qs, QString()}};
    for (const Case &c : cases) {
        const QString name = u"prj-"_qs + c.id;
        SyncRecordCache::remember(SyncRecord(SyncRecordType::project, name));
        SyncShadow::record(u"{}"_qs, SyncShadow::metaOwner, name);
        // Read afresh in each turn, since the cases before have already changed the manifest.
        const FoldersManifest before = FoldersManifest::read();
        takeLog();
        engine().applyDeletion(name);
        const QStringList log = takeLog();
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(log.isEmpty());
            EXPECT_EQ(FoldersManifest::read(), before);
        } else {
            EXPECT_EQ(count(log, u"progetto cancellato su un altro computer: rimosso «"_qs + c.logged + u"»"_qs), 1)
                << qPrintable(log.join(u'\n'));
            // Tombstones are keyed in lower case like the ids: "Clienti" is looked up as
            // "clienti".
            EXPECT_TRUE(FoldersManifest::read().tombstones.contains(c.logged.toLower()));
        }
        // Record and base go in all three cases, also for the project the manifest does not know.
        EXPECT_FALSE(SyncRecordCache::base(name));
        EXPECT_TRUE(SyncShadow::base(SyncShadow::metaOwner, name).isEmpty());
    }
    // After all three cases only the project nobody deleted is left; the single colour belonged to
    // "Clienti" and went with it.
    const FoldersManifest after = FoldersManifest::read();
    EXPECT_EQ(after.folders, QStringList{u"Altro"_qs});
    EXPECT_TRUE(after.colors.isEmpty());
    EXPECT_EQ(after.ids.keys(), QStringList{u"altro"_qs});
}

// The steps build on one another: the same meeting is used throughout, and its notes stay changed
// from the first step on.
TEST_F(SyncDeletionTest, AttachmentsAndAudio)
{
    confirmed(QString(), kID);
    // Indexed, unchanged: removed, even while its meeting has unsent changes.
    const QString indexed = attachment(kID, u"a.pdf"_qs);
    // Only the notes differ from their base; the attachment still matches its index entry. The
    // meeting's own deletion is not asked for, so its unsent change does not hold the attachment
    // back.
    writeFile(root() + u"/"_qs + kID + u"/notes.md"_qs, "cambiata qui");
    const QString record = SyncAttachmentID::recordName(kID, u"a.pdf"_qs);
    // A pending copy is named after the record, not the file, and has to go with it.
    writeFile(Storage::appSupportDirectory() + u"/pending-attachments/"_qs + record + u".bin"_qs, "x");
    engine().applyDeletion(record);
    EXPECT_FALSE(FileIO::exists(indexed));
    EXPECT_TRUE(QFile::exists(trashed(u"a.pdf"_qs)));
    EXPECT_FALSE(SyncAttachmentIndex::entries().contains(record));
    EXPECT_FALSE(SyncRecordCache::base(record));
    EXPECT_FALSE(QFile::exists(Storage::appSupportDirectory() + u"/pending-attachments/"_qs + record + u".bin"_qs));
    EXPECT_EQ(count(takeLog(), u"allegato rimosso su un altro computer: "_qs + kID + u"/a.pdf"_qs), 1);

    // Without an index entry it is found by its record name.
    reload();
    const QString unindexed = root() + u"/"_qs + kID + u"/attachments/b.pdf"_qs;
    writeFile(unindexed, "b");
    engine().applyDeletion(SyncAttachmentID::recordName(kID, u"b.pdf"_qs));
    EXPECT_FALSE(FileIO::exists(unindexed));
    // Found nowhere: only the bookkeeping goes, and no line is written.
    takeLog();
    engine().applyDeletion(SyncAttachmentID::recordName(kID, u"nessuno.pdf"_qs));
    EXPECT_TRUE(takeLog().isEmpty());

    // Audio: removed and logged once; a meeting's missing file is not logged.
    const QString audio = root() + u"/"_qs + kID + u"/audio.m4a"_qs;
    writeFile(audio, "m4a");
    const QString audioRecord = SyncAudioID::recordName(kID);
    // The size is that of "m4a", three bytes, but the time is not the file's. The audio is
    // expected to go all the same.
    SyncAudioIndex::write({{audioRecord, {.meeting = kID, .size = 3, .mtime = 1}}});
    SyncRecordCache::remember(SyncRecord(SyncRecordType::audio, audioRecord));
    SyncRecordCache::forget(kID); // not a meeting the keep test spares
    engine().applyDeletion(audioRecord);
    EXPECT_FALSE(FileIO::exists(audio));
    EXPECT_TRUE(SyncAudioIndex::entries().isEmpty());
    EXPECT_FALSE(SyncRecordCache::base(audioRecord));
    // The entry is put back while the file is already gone, so the second deletion finds
    // bookkeeping but no audio. Both deletions fall in one take of the log, and a single line is
    // expected from the two.
    SyncAudioIndex::write({{audioRecord, {.meeting = kID, .size = 3, .mtime = 1}}});
    engine().applyDeletion(audioRecord);
    EXPECT_EQ(count(takeLog(), u"audio rimosso su un altro computer: "_qs + kID), 1);
}

TEST_F(SyncDeletionTest, AnAttachmentChangedHereSurvivesItsDeletion)
{
    confirmed(QString(), kID);
    const QString path = attachment(kID, u"contratto.pdf"_qs);
    const QString record = SyncAttachmentID::recordName(kID, u"contratto.pdf"_qs);
    // Longer than the three bytes indexed, so the change shows in the size even if the two writes
    // share a modification time.
    writeFile(path, "contratto firmato, più lungo");
    engine().applyDeletion(record);
    EXPECT_EQ(readFile(path), "contratto firmato, più lungo");
    // The file stays but its index entry and cached record go, so nothing here still ties it to
    // the record deleted on the server.
    EXPECT_FALSE(SyncAttachmentIndex::entries().contains(record));
    EXPECT_FALSE(SyncRecordCache::base(record));
    EXPECT_EQ(count(takeLog(), u"allegato di "_qs + kID + u": cancellato su un altro computer, ma qui è cambiato"_qs),
        1);
}

// Both deletions come in one batch. The attachment itself is unchanged, so it can only be kept on
// account of its meeting.
TEST_F(SyncDeletionTest, AMeetingWithUnsentChangesIsSparedWithItsAttachmentsWhateverTheOrder)
{
    const QString folder = confirmed(QString(), kID, "base");
    const QString file = attachment(kID, u"a.pdf"_qs);
    writeFile(folder + u"/notes.md"_qs, "cambiata qui, mai inviata");
    // Without a working change test the engine could not tell this meeting from an unchanged one,
    // and the expectations below would mean nothing.
    if (!scanCanTell(kID, folder))
        GTEST_SKIP() << "the outbound change test is not on this branch";
    const QString record = SyncAttachmentID::recordName(kID, u"a.pdf"_qs);
    // The meeting listed before its attachment: its cached record is gone by the time the
    // attachment's deletion runs, and the attachment stays all the same.
    engine().applyBatch({}, {kID, record});
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), "cambiata qui, mai inviata");
    EXPECT_EQ(readFile(file), "pdf");
    // Unlike a meeting that goes to the Trash, a spared one loses its cached record but keeps its
    // base, still the text before the local edit.
    EXPECT_FALSE(SyncRecordCache::base(kID));
    EXPECT_FALSE(SyncAttachmentIndex::entries().contains(record));
    EXPECT_EQ(SyncShadow::base(kID, u"notes.md"_qs), u"base"_qs);
    const QStringList log = takeLog();
    EXPECT_EQ(count(log, u"⚠️ nota "_qs + kID + u": cancellata su un altro computer, ma qui è viva"_qs), 1);
    // The reason logged is the living note, not a change to the attachment, which has a wording of
    // its own in the test above.
    EXPECT_EQ(count(log, u"allegato di "_qs + kID + u": cancellato su un altro computer, ma la nota qui è viva"_qs), 1);
}

// Faults mended: a write that does not land, and a Trash that does not take.

TEST_F(SyncDeletionTest, AFailedWriteKeepsTheBaseAndTheRecordLandsNextTime)
{
    // Empty when the mount cannot be made, and then the test is skipped.
    const std::optional<QString> mount = smallTmpfs(64 * 1024);
    if (!mount)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    Defaults::shared().set(u"recordingsFolder"_qs, *mount);
    // The folder and its notes must be written before the mount is filled, or there would be no
    // room for them.
    const QString folder = makeMeetingFolder(*mount, kID, {{u"notes.md"_qs, "riga\n"}});
    SyncShadow::record(u"riga\n"_qs, kID, u"notes.md"_qs);
    SyncRecord known = meetingRecord(kID, u"riga\n"_qs);
    // The two tags, 5 here and 9 on the incoming record, tell later which version the cache holds.
    known.system().tag = u"5"_qs;
    SyncRecordCache::remember(known);
    const QString filler = fill(*mount);

    // 5 + 20000 + 1 = 20006 bytes: too many for the filled mount, yet well within its 65536 once
    // the filler is removed.
    SyncRecord record = meetingRecord(kID, u"riga\n"_qs + QString(u'x').repeated(20000) + u"\n"_qs);
    record.system().tag = u"9"_qs;
    engine().apply(record);
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), "riga\n");
    // The base must not run ahead of the file. Had it moved to the text that never landed, the old
    // notes would look like an edit made here.
    EXPECT_EQ(SyncShadow::base(kID, u"notes.md"_qs), u"riga\n"_qs);
    ASSERT_TRUE(SyncRecordCache::base(kID));
    // The cache stays at the old tag too, and the id goes on the retry list, so the new version is
    // not taken for applied.
    EXPECT_EQ(SyncRecordCache::base(kID)->system().tag, u"5"_qs);
    EXPECT_EQ(engine().recordsToRetry(), QStringList{kID});
    EXPECT_GE(count(takeLog(), u"⚠️ "_qs + kID + u": scrittura locale non riuscita"_qs), 1);

    // Space again; the record fetched once more lands, and leaves the list.
    ASSERT_TRUE(QFile::remove(filler));
    engine().apply(record);
    EXPECT_EQ(text(folder + u"/notes.md"_qs), record.string(u"notes"_qs));
    EXPECT_EQ(SyncShadow::base(kID, u"notes.md"_qs), record.string(u"notes"_qs));
    EXPECT_EQ(SyncRecordCache::base(kID)->system().tag, u"9"_qs);
    EXPECT_TRUE(engine().recordsToRetry().isEmpty());
}

// The Trash is blocked by a plain file standing where its folder would go, not by permissions:
// mounting needs root, and root would pass those.
TEST_F(SyncDeletionTest, WhereTheTrashFailsTheMeetingGoesAsideAndNothingIsDeleted)
{
    const std::optional<QString> mount = smallTmpfs(256 * 1024);
    if (!mount)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    Defaults::shared().set(u"recordingsFolder"_qs, *mount);
    for (const QString &id : {kID, u"2026-01-01_10-00-00"_qs}) {
        makeMeetingFolder(*mount, id, {{u"notes.md"_qs, "nota"}});
        SyncShadow::record(u"nota"_qs, id, u"notes.md"_qs);
    }
    // An earlier removal of the same day already took the name.
    const QString day = m_clock.now().toLocalTime().toString(u"yyyy-MM-dd"_qs);
    makeMeetingFolder(*mount + u"/.sync-removed/"_qs + day, kID);
    // No Trash folder can be made at the top of this mount (as on a drive the user may not write
    // there), and the home Trash lies on another file system.
    writeFile(*mount + u"/.Trash-%1"_qs.arg(::getuid()), "non una cartella");

    for (const QString &id : {kID, u"2026-01-01_10-00-00"_qs})
        engine().applyDeletion(id);
    const QString aside = *mount + u"/.sync-removed/"_qs + day + u"/"_qs;
    // The name was taken, so this meeting gets " 2" after its id; the other, with no namesake,
    // keeps its own.
    EXPECT_EQ(readFile(aside + kID + u" 2/notes.md"_qs), "nota");
    EXPECT_EQ(readFile(aside + u"2026-01-01_10-00-00/notes.md"_qs), "nota");
    EXPECT_FALSE(FileIO::exists(*mount + u"/"_qs + kID));
    const QStringList log = takeLog();
    // The prefix ends at the day's folder, so it matches the lines of both meetings.
    EXPECT_EQ(count(log, u"rimosso in .sync-removed: "_qs + aside), 2) << qPrintable(log.join(u'\n'));
    store().reload();
    // The folders set aside still lie inside the library, and a reload must not list them as
    // meetings.
    EXPECT_TRUE(store().meetings().isEmpty());
}
