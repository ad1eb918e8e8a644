/*
 * Applies records and deletions to real meeting folders through SyncEngine and checks the result
 * in the files on disk, in the merge bases held by SyncShadow and in the log lines. A typical case
 * writes the local meeting, records as base what both sides last agreed on, builds a record with
 * the other computer's state and applies it. The side that differs from the base is the one that
 * changed. Whole passes go through applyBatch, single meetings through apply or applyMeeting, and
 * single steps such as writeMeta or applyTrashed are called directly. takeLog hands over the lines
 * logged so far and clears them, so it is also called just before a step whose own lines are to be
 * counted. The rows of a case table share one root and one store, which is why each row builds its
 * own meeting id.
 */
#include "Core/base/FileIO.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/NoteDeletions.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "tests/sync/SyncApplyTestSupport.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

// The meeting id for tests that need a single folder; tests with a case table build their ids
// themselves.
const QString kID = u"2026-01-01_09-00-00"_qs;
// kEarly and kLate lie a year apart, so a file dated with one and a record dated with the other
// compare clearly, while using kEarly on both sides makes an exact tie.
const QDateTime kEarly(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
const QDateTime kLate(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);

// Every path under a folder with its bytes, to see that nothing changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // A QMap keeps its keys sorted, so two snapshots compare equal whatever order the iterator
    // walks the disk in. Keys are paths relative to the folder.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder,
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A directory cannot be opened for reading, so it gets the marker instead of bytes. That
        // way an empty folder that appears or vanishes also changes the snapshot.
        files.insert(path.mid(folder.size()), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>"));
    }
    return files;
}

// Counts by prefix because log lines go on with digests, times or reasons that a test does not
// want to spell out.
qsizetype count(const QStringList &lines, const QString &start)
{
    return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); });
}

} // namespace

// Batches

TEST_F(SyncApplyTest, ABatchAppliesByTypeInDeliveredOrderThenReloadsAndPrunes)
{
    // Type names match by exact case: "meeting" ranks 5, the same as the unknown "Altro", while
    // "Meeting" ranks 2. Settings shares that last rank.
    EXPECT_EQ((QList<int>{SyncEngine::rank(u"Project"_qs),
                  SyncEngine::rank(u"Person"_qs),
                  SyncEngine::rank(u"Meeting"_qs),
                  SyncEngine::rank(u"Attachment"_qs),
                  SyncEngine::rank(u"Audio"_qs),
                  SyncEngine::rank(u"Settings"_qs),
                  SyncEngine::rank(u"meeting"_qs),
                  SyncEngine::rank(u"Altro"_qs)}),
        (QList<int>{0, 1, 2, 3, 4, 5, 5, 5}));

    // Two meetings in the order B, A, with a record of no known type between them.
    const QString a = u"2026-01-01_10-00-00"_qs;
    // This id sorts after the one above, so delivering B before A below shows that meetings of
    // equal rank keep the delivered order and are not sorted by name.
    const QString b = u"2026-01-01_11-00-00"_qs;
    meeting(a, {{u"notes.md"_qs, "locale A"}});
    meeting(b, {{u"notes.md"_qs, "locale B"}});
    SyncShadow::record(u"vecchia"_qs, u"2020-01-01_00-00-00"_qs, u"notes.md"_qs); // no folder anywhere
    // This base belongs to no meeting folder either, but its owner is the reserved one, so pruning
    // has to spare it.
    SyncShadow::record(u"x"_qs, SyncShadow::metaOwner, u"order"_qs);
    SyncRecord unknown(u"Sconosciuto"_qs, u"2026-01-01_12-00-00"_qs);
    unknown.system().tag = u"3"_qs;
    // A root without the marker of the one synchronised here: every base stays.
    engine().applyBatch({}, {});
    EXPECT_EQ(SyncShadow::base(u"2020-01-01_00-00-00"_qs, u"notes.md"_qs), u"vecchia"_qs);
    // With the marker in place the root is known to be the synchronised one, and the next batch
    // may drop bases whose meeting has no folder.
    engine().writeRootMarker();
    // Both meetings have local text and no recorded base, so each one goes through a merge and
    // leaves a log line whose position shows when it was applied.
    engine().applyBatch({meetingRecord(b, u"da B"_qs), unknown, meetingRecord(a, u"da A"_qs)}, {});

    const QStringList log = takeLog();
    // A merge line names the meeting, then a slash and the file. Cutting at the first slash leaves
    // "merge " and the id, which is all the order check needs.
    QStringList merges;
    for (const QString &line : log)
        if (line.startsWith(u"merge "))
            merges.append(line.section(u'/', 0, 0));
    EXPECT_EQ(merges, (QStringList{u"merge "_qs + b, u"merge "_qs + a}));
    // The unknown record is only remembered.
    ASSERT_TRUE(SyncRecordCache::base(unknown.name()));
    EXPECT_EQ(SyncRecordCache::base(unknown.name())->system().tag, u"3"_qs);
    // A record of unknown type must not turn into a folder, even though its name looks like a
    // meeting id.
    EXPECT_FALSE(QFile::exists(root() + u"/"_qs + unknown.name()));
    // One reload shows both meetings; the bases of a meeting that is nowhere are gone.
    EXPECT_EQ(store().meetings().size(), 2);
    QStringList owners(SyncStore::current().owners().begin(), SyncStore::current().owners().end());
    // A QSet has no fixed order, so the owners are sorted before they are compared with a list.
    owners.sort();
    EXPECT_EQ(owners, (QStringList{a, b, SyncShadow::metaOwner}));
    EXPECT_EQ(SyncShadow::base(SyncShadow::metaOwner, u"order"_qs), u"x"_qs);

    // An empty batch still reloads and prunes.
    meeting(u"2026-01-02_10-00-00"_qs, {{u"notes.md"_qs, "nuova"}});
    // A second base without a folder, recorded after the first prune, so that its removal can come
    // only from the empty batch.
    SyncShadow::record(u"y"_qs, u"2019-01-01_00-00-00"_qs, u"notes.md"_qs);
    engine().applyBatch({}, {});
    EXPECT_EQ(store().meetings().size(), 3);
    EXPECT_TRUE(SyncShadow::base(u"2019-01-01_00-00-00"_qs, u"notes.md"_qs).isEmpty());
    // The surviving base is the text the record brought, "da A", and not the merged file, which
    // also holds "locale A".
    EXPECT_EQ(SyncShadow::base(a, u"notes.md"_qs), u"da A"_qs);
}

TEST_F(SyncApplyTest, AllModificationsComeBeforeTheFirstDeletion)
{
    // The batch deletes the meeting its record also brings: the record lands first, and the
    // deletion (no unsent work here) then takes the folder away.
    engine().applyBatch({meetingRecord(kID, u"nota"_qs)}, {kID});
    EXPECT_FALSE(FileIO::exists(root() + u"/"_qs + kID));
    // The remembered record and the merge base go together with the folder. A base left behind
    // would make a later meeting of this id merge against text that is no longer here.
    EXPECT_FALSE(SyncRecordCache::base(kID));
    EXPECT_TRUE(SyncShadow::base(kID, u"notes.md"_qs).isEmpty());
}

// Notes

TEST_F(SyncApplyTest, NotesMergeAgainstTheirBase)
{
    // One three-way merge of a note. An empty "expected" marks a conflict, where the test asks
    // only that both edits are still in the file and not how they are laid out.
    struct Case {
        const char *what;
        QString base, mine, theirs;
        std::optional<QDateTime> editedAt; // the record's "notesEditedAt"; the file is dated kEarly
        QString expected;
        QString lastMergeWord; // "" when no merge line is expected
        int versions; // history versions kept of the overwritten file
        bool conflict;
    };
    // In the last three rows line two goes from "b" to "mia" here and to "loro" there, so both
    // sides clash. The edit time does not avoid the conflict, it only sets mineNewer: kLate
    // against a file dated kEarly gives false, while a tie or a missing time gives true.
    const Case cases[] = {
        {"same text: nothing written, logged or kept",
            u"b"_qs,
            u"uguale\n"_qs,
            u"uguale\n"_qs,
            kLate,
            u"uguale\n"_qs,
            {},
            0,
            false},
        {"only theirs changed: taken",
            u"riga\n"_qs,
            u"riga\n"_qs,
            u"riga\naltra\n"_qs,
            kLate,
            u"riga\naltra\n"_qs,
            u"mineNewer=false"_qs,
            1,
            false},
        {"edited there later: mine is not newer",
            u"a\nb\nc\n"_qs,
            u"a\nmia\nc\n"_qs,
            u"a\nloro\nc\n"_qs,
            kLate,
            {},
            u"mineNewer=false"_qs,
            1,
            true},
        {"equal times: mine is newer",
            u"a\nb\nc\n"_qs,
            u"a\nmia\nc\n"_qs,
            u"a\nloro\nc\n"_qs,
            kEarly,
            {},
            u"mineNewer=true"_qs,
            1,
            true},
        {"no edit time: mine is newer",
            u"a\nb\nc\n"_qs,
            u"a\nmia\nc\n"_qs,
            u"a\nloro\nc\n"_qs,
            std::nullopt,
            {},
            u"mineNewer=true"_qs,
            1,
            true},
    };
    // The counter becomes the seconds of the id, padded to two digits: the fourth row gets
    // 2026-01-01_09-00-03. No row can then see the files, bases or conflicts of another.
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"2026-01-01_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        const QString folder = meeting(id, {{u"notes.md"_qs, c.mine.toUtf8()}});
        // Writing the file stamped it with the current time, so the date is set afterwards. The
        // tie row depends on it matching the record's kEarly exactly.
        setMTime(folder + u"/notes.md"_qs, kEarly);
        // The text comes first here, then the meeting and the file name, whereas reading the base
        // back takes only the last two.
        SyncShadow::record(c.base, id, u"notes.md"_qs);
        SyncRecord record = meetingRecord(id, c.theirs);
        // Without this call the field is absent from the record, which is the "no edit time" row.
        if (c.editedAt)
            record.setDate(u"notesEditedAt"_qs, *c.editedAt);
        takeLog();
        EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied) << c.what;
        const QStringList log = takeLog();
        if (!c.expected.isEmpty())
            EXPECT_EQ(text(folder + u"/notes.md"_qs), c.expected) << c.what;
        else
            EXPECT_TRUE(text(folder + u"/notes.md"_qs).contains(u"mia"_qs)
                && text(folder + u"/notes.md"_qs).contains(u"loro"_qs))
                << c.what;
        // The new base is their text, also when the file now holds a merge. Lines that exist only
        // here therefore still differ from the base and count as a local change next time.
        EXPECT_EQ(SyncShadow::base(id, u"notes.md"_qs), c.theirs) << c.what;
        EXPECT_EQ(NoteHistory::versions(id, u"notes.md"_qs).size(), c.versions) << c.what;
        if (c.lastMergeWord.isEmpty()) {
            EXPECT_EQ(count(log, u"merge "_qs), 0) << c.what;
            // The date set before the apply is still there, so the file was not rewritten even
            // with identical bytes.
            EXPECT_EQ(SyncFiles::modified(folder + u"/notes.md"_qs), kEarly) << c.what;
        } else {
            ASSERT_EQ(count(log, u"merge "_qs + id + u"/notes.md"_qs), 1) << c.what;
            // The merge line has to be the first one logged, ahead of the result and conflict
            // lines, and it ends with the mineNewer verdict.
            EXPECT_TRUE(log.at(0).endsWith(c.lastMergeWord)) << c.what << qPrintable(log.at(0));
            EXPECT_EQ(count(log, u"  → "_qs + id + u"/notes.md risultato["_qs), 1) << c.what;
        }
        EXPECT_EQ(engine().conflicts().conflicted().contains(id), c.conflict) << c.what;
        // The conflict is logged once for the meeting, and in rows without a clash that line must
        // not appear at all.
        EXPECT_EQ(count(log, u"conflitto in "_qs + id), c.conflict ? 1 : 0) << c.what;
        if (!c.lastMergeWord.isEmpty()) {
            // These rows keep exactly one version, so index 0 is the overwritten text. Its reason
            // tells a copy made by synchronisation from one made by local editing.
            EXPECT_EQ(NoteHistory::versions(id, u"notes.md"_qs).value(0).reason, NoteHistory::Reason::sync) << c.what;
        }
    }
}

// A save that another computer built on a version older than the one this computer took (it
// joined after an older row was put back): merged against the text it was built on where this
// computer still has it, against nothing where it has not, so that no line is lost either way.
TEST_F(SyncApplyTest, ASaveBuiltOnAnOlderVersionIsMergedAgainstTheTextItWasBuiltOn)
{
    const QString older = u"# Riunione\nuno\nfine\n"_qs;
    // Against the older text, this side changed line two and the other side added a line at the
    // end, so the two edits combine without a clash. With this text as base, only the other side
    // would seem to have changed, and taking it would lose "uno cambiata".
    const QString mine = u"# Riunione\nuno cambiata\nfine\n"_qs;
    const QString theirs = u"# Riunione\nuno\nfine\nda I\n"_qs;
    struct Case {
        const char *what;
        bool inHistory; // the older text is among the note's earlier versions
        QString base; // the merge base this computer holds
        bool named; // the save names the digests of what it was built on
        QString expected; // empty: a conflict keeping both whole versions
    };
    const QString merged = u"# Riunione\nuno cambiata\nfine\nda I\n"_qs;
    // The older text can be found in the history or as the merge base itself. In the last row it
    // is in the history too, but a save that names no digest gives nothing to look it up by, so it
    // ends like a text that is not here.
    const Case cases[] = {
        {"in the note history", true, mine, true, merged},
        {"the merge base itself", false, older, true, merged},
        {"nowhere here: merged against nothing", false, mine, true, {}},
        {"a save of an earlier build names nothing", true, mine, false, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"2026-01-02_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        const QString folder = meeting(id, {{u"notes.md"_qs, older.toUtf8()}});
        // The snapshot copies what is on disk now, so it has to run while the file still holds the
        // older text, before the next write puts the local edit in its place.
        if (c.inHistory)
            NoteHistory::snapshotBeforeWriting(folder + u"/notes.md"_qs, id, NoteHistory::Reason::edit, true);
        writeFile(folder + u"/notes.md"_qs, mine.toUtf8());
        SyncShadow::record(c.base, id, u"notes.md"_qs);
        SyncRecord record = meetingRecord(id, theirs);
        // Marks the save as built on a version older than the one this computer took. All four
        // rows set it, and they differ only in whether the older text can be found.
        record.system().builtOnOlder = true;
        // The field is three digests written one after the other. The first is the digest of the
        // older note text, the one the lookup must match; the other two are digests of an empty
        // text.
        if (c.named)
            record.system().builtOn
                = SyncShadow::digest(older) + SyncShadow::digest(QString()) + SyncShadow::digest(QString());
        takeLog();
        engine().apply(record);
        const QString result = text(folder + u"/notes.md"_qs);
        if (c.expected.isEmpty()) {
            for (const QString &line : {u"uno cambiata"_qs, u"da I"_qs})
                EXPECT_TRUE(result.contains(line)) << c.what << "\n" << qPrintable(result);
            // The heading is the same in both versions, so a line-by-line merge would keep it
            // once. Finding it twice shows that both versions were kept whole.
            EXPECT_EQ(result.count(u"# Riunione"_qs), 2) << c.what << "\n" << qPrintable(result);
        } else {
            EXPECT_EQ(result, c.expected) << c.what;
        }
        EXPECT_EQ(engine().conflicts().conflicted().contains(id), c.expected.isEmpty()) << c.what;
        // The base moves on to their text even after a conflict, so the next record is compared
        // with what was just received and not with the older text again.
        EXPECT_EQ(SyncShadow::base(id, u"notes.md"_qs), theirs) << c.what;
        const QStringList log = takeLog();
        // Exactly one warning per meeting, and its ending tells whether the older text was found
        // again or is missing here.
        EXPECT_EQ(
            count(log,
                u"⚠️ "_qs + id
                    + (c.expected.isEmpty()
                            ? u": modifica fatta su una versione più vecchia di quella che ho: non ho la versione"_qs
                            : u": modifica fatta su una versione più vecchia di quella che ho: ritrovata"_qs)),
            1)
            << c.what << qPrintable(log.join(u'\n'));
    }
}

TEST_F(SyncApplyTest, TwoConflictBlocksAreCountedAndMarked)
{
    // Lines two and six differ in all three texts, while "due", "tre" and "quattro" between them
    // are unchanged. Those shared lines keep the clashes apart, so they make two blocks and not
    // one.
    const QString folder = meeting(kID, {{u"notes.md"_qs, "uno\nmia1\ndue\ntre\nquattro\nmia2\ncinque\n"}});
    SyncShadow::record(u"uno\nx\ndue\ntre\nquattro\ny\ncinque\n"_qs, kID, u"notes.md"_qs);
    engine().applyMeeting(meetingRecord(kID, u"uno\nloro1\ndue\ntre\nquattro\nloro2\ncinque\n"_qs));
    const QStringList log = takeLog();
    EXPECT_EQ(count(log, u"  → "_qs + kID + u"/notes.md risultato[∅] conflitti=2"_qs), 1)
        << qPrintable(log.join(u'\n'));
    // The result line counts blocks, the conflict line counts meetings: two blocks in one note
    // still give a single line here.
    EXPECT_EQ(count(log, u"conflitto in "_qs + kID + u": tenute entrambe le versioni"_qs), 1);
    EXPECT_TRUE(engine().conflicts().conflicted().contains(kID));
    for (const QString &word : {u"mia1"_qs, u"mia2"_qs, u"loro1"_qs, u"loro2"_qs})
        EXPECT_TRUE(text(folder + u"/notes.md"_qs).contains(word)) << qPrintable(word);
}

TEST_F(SyncApplyTest, ANoteThatDoesNotReadIsNeverWrittenOver)
{
    // The byte E8 followed by a space is not valid UTF-8, so the file cannot be decoded to text.
    // The space also ends the hex escape, which would otherwise swallow any hex digits after it.
    const QByteArray latin1 = "caff\xe8 non UTF-8\n";
    const QString folder = meeting(kID, {{u"notes.md"_qs, latin1}});
    SyncShadow::record(u"base"_qs, kID, u"notes.md"_qs);
    EXPECT_EQ(engine().applyMeeting(meetingRecord(kID, u"loro"_qs)), SyncEngine::Applied::writeFailed);
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), latin1);
    // Because the base has not moved, the incoming text still counts as not taken, and a later
    // attempt merges from the same starting point.
    EXPECT_EQ(SyncShadow::base(kID, u"notes.md"_qs), u"base"_qs);
}

// Meetings that are not here

TEST_F(SyncApplyTest, AMeetingDeletedForGoodHereComesBackOnlyFromANewerRecord)
{
    // The deletion is stamped through the shared clock, so the test clock is installed just for
    // that call. This gives the exact time that the two records below are measured against.
    Clock::setShared(&m_clock);
    NoteDeletions::markNoteDeleted(kID);
    Clock::setShared(nullptr);
    const QDateTime deleted = m_clock.now();

    // A record dated exactly at the deletion is refused, and one dated a single millisecond later,
    // further down, is applied. The tie goes to the deletion because this computer's own sending
    // can come back with that time.
    EXPECT_EQ(engine().applyMeeting(meetingRecord(kID, u"eco"_qs, deleted)), SyncEngine::Applied::refused);
    EXPECT_FALSE(FileIO::exists(root() + u"/"_qs + kID));
    // The whole log is compared, so the refusal has to leave this one line and nothing about
    // merging or creating files.
    EXPECT_EQ(takeLog(),
        QStringList{
            u"nota "_qs + kID + u": cancellata per sempre qui, il record è l'eco del mio invio — non la resuscito"_qs});

    EXPECT_EQ(engine().applyMeeting(meetingRecord(kID, u"riscritta altrove"_qs, deleted.addMSecs(1))),
        SyncEngine::Applied::applied);
    EXPECT_EQ(text(root() + u"/"_qs + kID + u"/notes.md"_qs), u"riscritta altrove"_qs);
}

TEST_F(SyncApplyTest, ARecordForAMeetingNowhereCreatesItsFolderInItsPlace)
{
    struct Case {
        const char *what;
        // The two flags as the record carries them, 0 or 1. They are independent of each other,
        // and when both are set the trash decides the place.
        qint64 trashed, taccuino;
        QString place;
    };
    const Case cases[] = {
        {"root", 0, 0, QString()},
        {"trash", 1, 0, u"_Cestino/"_qs},
        {"notebook", 0, 1, u"_Taccuino/"_qs},
        {"trashed notebook entry", 1, 1, u"_Cestino/"_qs},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"2026-02-01_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        SyncRecord record = meetingRecord(id, u"# Titolo\n"_qs);
        // With the field gone from the record, the check below shows that the new meeting gets its
        // "mynotes.md" all the same.
        record.remove(u"mynotes"_qs);
        record.setInt(u"trashed"_qs, c.trashed);
        record.setInt(u"taccuino"_qs, c.taccuino);
        EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied) << c.what;
        const QString folder = root() + u"/"_qs + c.place + id;
        EXPECT_EQ(text(folder + u"/notes.md"_qs), u"# Titolo\n"_qs) << c.what;
        EXPECT_TRUE(QFile::exists(folder + u"/mynotes.md"_qs)) << c.what;
        // "0" is what a state never agreed weighs as: only a "1" needs a base.
        EXPECT_EQ(SyncShadow::base(id, u"trashed"_qs), c.trashed ? u"1"_qs : QString()) << c.what;
        EXPECT_EQ(SyncShadow::base(id, u"taccuino"_qs), c.taccuino ? u"1"_qs : QString()) << c.what;
        // The flag is stored with the meeting and not derived from where the folder is. An entry
        // in the trash keeps it, and that is how a later restore knows to put it back in the
        // notebook.
        EXPECT_EQ(SyncEngine::isTaccuino(folder), c.taccuino == 1) << c.what;
    }
    // A new folder has no local text, so its files are written directly without a merge.
    EXPECT_EQ(count(takeLog(), u"merge"_qs), 0);
}

TEST_F(SyncApplyTest, NamesThatMayNotBeAFolderChangeNothing)
{
    meeting(kID, {{u"notes.md"_qs, "x"}});
    // The snapshot covers the whole root, so a stray folder made anywhere inside it would show up,
    // not just damage to the one meeting.
    const auto before = snapshot(root());
    const QSet<QString> owners = SyncStore::current().owners();
    // The two reserved folders, a hidden name, a nested path, a path that climbs out of the root
    // and an empty name. Joined to the root, the empty one would be the root itself.
    for (const QString &name :
        {u"_Cestino"_qs, u"_Taccuino"_qs, u".nascosta"_qs, u"a/b"_qs, u"../fuori"_qs, QString()}) {
        EXPECT_EQ(engine().applyMeeting(meetingRecord(name, u"intrusa"_qs)), SyncEngine::Applied::refused)
            << qPrintable(name);
        // Deletion takes the name straight from the batch, so it needs the same check: here
        // "_Cestino" would otherwise mean the whole trash.
        engine().applyDeletion(name);
    }
    EXPECT_EQ(snapshot(root()), before);
    // A refused name must not leave bases or remembered records behind either, since those would
    // be rows for a meeting that cannot exist.
    EXPECT_EQ(SyncStore::current().owners(), owners);
    EXPECT_EQ(SyncStore::current().records().size(), 0);
}

// Metadata

TEST_F(SyncApplyTest, MetaMergesKeyByKey)
{
    // One merge of plain JSON objects with no files involved. The newer flag matters only for a
    // key that both sides changed in different ways.
    struct Case {
        const char *what;
        QJsonObject base, mine, theirs;
        bool theirsNewer;
        QJsonObject expected;
    };
    const QJsonObject base{{u"a"_qs, 1}, {u"b"_qs, u"x"_qs}};
    // Take "a", which is 1 in the base, 3 here and 2 there: both sides changed it, so the result
    // is 2 when theirs is newer and 3 otherwise. Removing a key counts as a change like any other,
    // so a key removed here comes back if theirs is newer and changed it.
    const Case cases[] = {
        {"changed there only: taken",
            base,
            base,
            {{u"a"_qs, 2}, {u"b"_qs, u"x"_qs}},
            false,
            {{u"a"_qs, 2}, {u"b"_qs, u"x"_qs}}},
        {"changed here only: kept",
            base,
            {{u"a"_qs, 3}, {u"b"_qs, u"x"_qs}},
            base,
            true,
            {{u"a"_qs, 3}, {u"b"_qs, u"x"_qs}}},
        {"removed there only: removed", base, base, {{u"a"_qs, 1}}, false, {{u"a"_qs, 1}}},
        {"added there only: added",
            base,
            base,
            {{u"a"_qs, 1}, {u"b"_qs, u"x"_qs}, {u"c"_qs, true}},
            false,
            {{u"a"_qs, 1}, {u"b"_qs, u"x"_qs}, {u"c"_qs, true}}},
        {"both changed, theirs newer",
            base,
            {{u"a"_qs, 3}, {u"b"_qs, u"x"_qs}},
            {{u"a"_qs, 2}, {u"b"_qs, u"x"_qs}},
            true,
            {{u"a"_qs, 2}, {u"b"_qs, u"x"_qs}}},
        {"both changed, mine newer or equal",
            base,
            {{u"a"_qs, 3}, {u"b"_qs, u"x"_qs}},
            {{u"a"_qs, 2}, {u"b"_qs, u"x"_qs}},
            false,
            {{u"a"_qs, 3}, {u"b"_qs, u"x"_qs}}},
        {"both made one change", base, {{u"a"_qs, 5}}, {{u"a"_qs, 5}}, true, {{u"a"_qs, 5}}},
        {"removed here, changed there, theirs newer: back",
            base,
            {{u"a"_qs, 1}},
            {{u"a"_qs, 1}, {u"b"_qs, u"y"_qs}},
            true,
            {{u"a"_qs, 1}, {u"b"_qs, u"y"_qs}}},
        {"numbers compare by value", {{u"d"_qs, 2}}, {{u"d"_qs, 2.0}}, {{u"d"_qs, 2}}, true, {{u"d"_qs, 2.0}}},
        {"a local key no one else has stays", {}, {{u"taccuino"_qs, true}}, {}, true, {{u"taccuino"_qs, true}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SyncEngine::mergeMeta(c.base, c.mine, c.theirs, c.theirsNewer), c.expected) << c.what;
}

TEST_F(SyncApplyTest, MetaTakesTheProjectFromTheParentAndNeverKeepsTrashed)
{
    FoldersManifest manifest;
    manifest.folders = {u"Clienti"_qs};
    // The ids are keyed by the folder name in lower case, while the list above keeps it as
    // written. A parent of "prj-" plus this id therefore leads to "clienti" and from there to the
    // stored "Clienti".
    manifest.ids = {{u"clienti"_qs, u"11111111-2222-3333-4444-555555555555"_qs}};
    ASSERT_TRUE(FoldersManifest::write(manifest));
    const auto meta = [](const QString &folder) { return MetaFile::read(folder); };

    struct Case {
        const char *what;
        QByteArray local; // "meta.json" here
        QString base;
        std::optional<QString> parent;
        QJsonValue folder; // expected "folder"; undefined: absent
        QDateTime modified = kLate; // of the record; "meta.json" here is dated kEarly
    };
    // A record without a parent removes the folder unless it was changed here and the record is
    // not newer. In the fourth row file and record are both dated kEarly, so a tie keeps "Nuovo";
    // in the fifth the record has kLate and the folder goes.
    const Case cases[] = {
        {"known project",
            R"({"folder":"Vecchio"})",
            uR"({"folder":"Vecchio"})"_qs,
            u"prj-11111111-2222-3333-4444-555555555555"_qs,
            u"Clienti"_qs},
        {"unknown project id: local kept",
            R"({"folder":"Mio"})",
            uR"({"folder":"Mio"})"_qs,
            u"prj-99999999-2222-3333-4444-555555555555"_qs,
            u"Mio"_qs},
        {"no parent, unchanged here: removed",
            R"({"folder":"Mio"})",
            uR"({"folder":"Mio"})"_qs,
            std::nullopt,
            QJsonValue(QJsonValue::Undefined)},
        {"no parent, moved here later: kept",
            R"({"folder":"Nuovo"})",
            uR"({"folder":"Mio"})"_qs,
            std::nullopt,
            u"Nuovo"_qs,
            kEarly},
        {"no parent, moved here earlier: the record wins",
            R"({"folder":"Nuovo"})",
            uR"({"folder":"Mio"})"_qs,
            std::nullopt,
            QJsonValue(QJsonValue::Undefined)},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"2026-03-01_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        const QString folder = meeting(id, {{u"meta.json"_qs, c.local}});
        setMTime(folder + u"/meta.json"_qs, kEarly);
        SyncShadow::record(c.base, id, u"meta"_qs);
        SyncRecord record = meetingRecord(id, QString(), c.modified);
        record.setParent(c.parent);
        // Calls the metadata step alone, so the outcome depends on nothing but the base, the local
        // file and the record.
        ASSERT_TRUE(engine().writeMeta(record, folder, id)) << c.what;
        // Looking up a missing key gives an undefined value, which is what the removal rows
        // expect. A null value would not compare equal to it.
        EXPECT_EQ(meta(folder).value(u"folder"_qs), c.folder) << c.what;
    }

    // The record's own fields fill what its meta lacks; "trashed" never survives.
    const QString folder = meeting(kID, {{u"meta.json"_qs, R"({"trashed":true,"keep":1})"}});
    SyncRecord record = meetingRecord(kID, QString(), kLate);
    record.setString(u"meta"_qs, uR"({"keep":1,"x":"y"})"_qs);
    record.setString(u"title"_qs, u"Titolo"_qs);
    record.setDouble(u"duration"_qs, 61.5);
    record.setDate(u"dateOverride"_qs, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied);
    // "keep" is the same on both sides, "x" comes from the record's meta, and the other three come
    // from the record's own fields because its meta lacks them. The date is stored as seconds
    // since 1970, and the local "trashed" is gone.
    EXPECT_EQ(meta(folder),
        (QJsonObject{{u"keep"_qs, 1},
            {u"x"_qs, u"y"_qs},
            {u"title"_qs, u"Titolo"_qs},
            {u"duration"_qs, 61.5},
            {u"dateOverride"_qs, 1700000000.0}}));
    // The base is the meta text as the record carried it, without the title, duration and date
    // that were filled in afterwards.
    EXPECT_EQ(SyncShadow::base(kID, u"meta"_qs), uR"({"keep":1,"x":"y"})"_qs);

    // A meeting that stores no title and shows its note's heading does not store that heading:
    // applying its own record again leaves it as it was built from.
    const QString untitled = meeting(u"2026-03-03_09-00-00"_qs, {{u"meta.json"_qs, R"({"keep":1})"}});
    SyncRecord heading = meetingRecord(u"2026-03-03_09-00-00"_qs, u"# Il titolo della nota\ntesto"_qs, kLate);
    heading.setString(u"meta"_qs, uR"({"keep":1})"_qs);
    heading.setString(u"title"_qs, u"Il titolo della nota"_qs);
    EXPECT_EQ(engine().applyMeeting(heading), SyncEngine::Applied::applied);
    EXPECT_EQ(meta(untitled), (QJsonObject{{u"keep"_qs, 1}}));
    // A title that differs from the note's heading was given on purpose, so this time it has to be
    // stored.
    heading.setString(u"title"_qs, u"Un altro titolo"_qs);
    EXPECT_EQ(engine().applyMeeting(heading), SyncEngine::Applied::applied);
    EXPECT_EQ(meta(untitled), (QJsonObject{{u"keep"_qs, 1}, {u"title"_qs, u"Un altro titolo"_qs}}));

    // A damaged "meta.json" is left as it is, and its base stays.
    const QString damaged = meeting(u"2026-03-02_09-00-00"_qs, {{u"meta.json"_qs, "{\"cut"}});
    SyncShadow::record(u"{}"_qs, u"2026-03-02_09-00-00"_qs, u"meta"_qs);
    SyncRecord other = meetingRecord(u"2026-03-02_09-00-00"_qs, QString(), kLate);
    other.setString(u"meta"_qs, uR"({"x":"y"})"_qs);
    EXPECT_EQ(engine().applyMeeting(other), SyncEngine::Applied::writeFailed);
    EXPECT_EQ(readFile(damaged + u"/meta.json"_qs), "{\"cut");
    EXPECT_EQ(SyncShadow::base(u"2026-03-02_09-00-00"_qs, u"meta"_qs), u"{}"_qs);
}

// Chat

TEST_F(SyncApplyTest, ChatMergesAsOneValue)
{
    // Chat is taken whole from one side and never mixed. When both sides differ from the base, the
    // date of the local file against that of the record decides.
    struct Case {
        const char *what;
        std::optional<QByteArray> local;
        QString base;
        std::optional<QByteArray> theirs; // none: the record has no chat
        QDateTime localTime;
        std::optional<QByteArray> expected; // none: no "chat.json"
    };
    const Case cases[] = {
        {"record without chat: local stays", QByteArray("[1]"), QString(), std::nullopt, kEarly, QByteArray("[1]")},
        {"empty here: takes theirs", std::nullopt, QString(), QByteArray("[2]"), kEarly, QByteArray("[2]")},
        {"changed there only", QByteArray("[1]"), u"[1]"_qs, QByteArray("[3]"), kLate, QByteArray("[3]")},
        {"changed here only", QByteArray("[4]"), u"[1]"_qs, QByteArray("[1]"), kEarly, QByteArray("[4]")},
        {"both, mine later", QByteArray("[5]"), u"[1]"_qs, QByteArray("[6]"), kLate, QByteArray("[5]")},
        {"both, mine earlier", QByteArray("[5]"), u"[1]"_qs, QByteArray("[6]"), kEarly, QByteArray("[6]")},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"2026-04-01_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        const QString folder = meeting(id);
        if (c.local) {
            writeFile(folder + u"/chat.json"_qs, *c.local);
            // Set after the write, which would otherwise leave the current time on the file.
            setMTime(folder + u"/chat.json"_qs, c.localTime);
        }
        SyncShadow::record(c.base, id, u"chat.json"_qs);
        // No time is passed, so the record has the helper's default. The last two rows need it to
        // lie between kEarly and kLate, because they differ only in the date of the local file.
        SyncRecord record = meetingRecord(id, QString());
        if (c.theirs)
            record.setAsset(u"chat"_qs, download(*c.theirs));
        EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied) << c.what;
        if (c.expected)
            EXPECT_EQ(readFile(folder + u"/chat.json"_qs), *c.expected) << c.what;
        else
            EXPECT_FALSE(QFile::exists(folder + u"/chat.json"_qs)) << c.what;
        // The base follows the record even when the local chat is kept. A record without a chat
        // leaves an empty base, so the local one still counts as never agreed.
        EXPECT_EQ(SyncShadow::base(id, u"chat.json"_qs), QString::fromUtf8(c.theirs.value_or(QByteArray()))) << c.what;
    }
}

// Transcripts and the safe copy

TEST_F(SyncApplyTest, TranscriptsReplaceOnlyWhatIsAsLastSynchronised)
{
    const QString folder = meeting(kID, {{u"notes.md"_qs, "n"}});
    const QString file = folder + u"/transcript.txt"_qs;
    SyncRecord record = meetingRecord(kID, u"n"_qs);

    // No asset: the local file is untouched.
    writeFile(file, "mia trascrizione");
    EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied);
    EXPECT_EQ(readFile(file), "mia trascrizione");

    // The same bytes: nothing copied, the file becomes the synchronised one.
    record.setAsset(u"transcript"_qs, download("mia trascrizione"));
    setMTime(file, kEarly);
    EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied);
    // The old date shows that no copy was made. The index nevertheless takes these bytes as the
    // synchronised ones, which lets the next step replace the file.
    EXPECT_EQ(SyncFiles::modified(file), kEarly);
    EXPECT_FALSE(SyncTranscriptIndex::differs(kID, folder));

    // Unchanged since: a newer copy replaces it, even with an older date on the record.
    record.setAsset(u"transcript"_qs, download("trascrizione corretta altrove"));
    // The record is now thirty days older than the file was, yet it still replaces it. What counts
    // is that the local bytes are those last synchronised, not which date is later.
    record.system().modified = kEarly.addDays(-30);
    EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied);
    EXPECT_EQ(readFile(file), "trascrizione corretta altrove");
    EXPECT_FALSE(SyncTranscriptIndex::differs(kID, folder));
    // Copies on their way have hidden names ending in ".part", and none may remain among the
    // meeting's files.
    EXPECT_TRUE(QDir(folder).entryList({u".*.part"_qs}, QDir::Hidden | QDir::Files).isEmpty());

    // A download that failed is a write that did not land.
    record.setAsset(u"transcriptSegments"_qs, SyncAsset{});
    EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::writeFailed);
}

TEST_F(SyncApplyTest, ARetranscribedFileSurvivesAnOlderRecordAndCountsAsChanged)
{
    const QString folder = meeting(kID, {{u"notes.md"_qs, "n"}});
    const QString file = folder + u"/transcript.txt"_qs;
    SyncRecord record = meetingRecord(kID, u"n"_qs);
    record.setAsset(u"transcript"_qs, download("prima trascrizione"));
    ASSERT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied);
    ASSERT_FALSE(SyncTranscriptIndex::differs(kID, folder));

    // Transcribed again here; the other computer's next record still carries the first copy.
    writeFile(file, "trascrizione rifatta qui, più lunga");
    EXPECT_TRUE(SyncTranscriptIndex::differs(kID, folder));
    // The notes change as well, so the record brings real news while its transcript is just the
    // old copy carried along.
    record.setString(u"notes"_qs, u"n\naltro\n"_qs);
    record.setAsset(u"transcript"_qs, download("prima trascrizione"));
    takeLog();
    EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied);
    // The local bytes no longer match the last synchronised ones, so the incoming copy is skipped,
    // yet the meeting counts as applied and not as failed.
    EXPECT_EQ(readFile(file), "trascrizione rifatta qui, più lunga");
    EXPECT_TRUE(SyncTranscriptIndex::differs(kID, folder));
    EXPECT_EQ(count(takeLog(), u"trascrizione "_qs + kID + u"/transcript.txt: cambiata qui"_qs), 1);

    // Once sent and confirmed, it is the synchronised copy.
    reload();
    const SyncRecord sent = built(kID);
    // Recording what was sent makes the new transcript the agreed one. From then on the file
    // counts as unchanged here, and a copy from elsewhere may replace it again.
    records().recordShadow(sent);
    EXPECT_FALSE(SyncTranscriptIndex::differs(kID, folder));
}

TEST_F(SyncApplyTest, TheSafeCopyReplacesOnlyAPlainFile)
{
    const QString folder = meeting(kID);
    const QString outside = tempPath(u"fuori.txt"_qs);
    writeFile(outside, "non mio");
    // A link stands where the transcript should go, and on the next line a directory takes the
    // place of the JSON file. Neither is a plain file, so both writes have to be refused.
    ASSERT_TRUE(QFile::link(outside, folder + u"/transcript.txt"_qs));
    QDir().mkpath(folder + u"/transcript.json"_qs);
    const SyncAsset asset = download("nuovo");

    EXPECT_FALSE(engine().writeAtomically(asset.path, folder + u"/transcript.txt"_qs, u"t"_qs));
    // The link was not followed: writing through it would have changed a file outside the meeting
    // folder.
    EXPECT_EQ(readFile(outside), "non mio");
    EXPECT_TRUE(QFileInfo(folder + u"/transcript.txt"_qs).isSymLink());
    EXPECT_FALSE(engine().writeAtomically(asset.path, folder + u"/transcript.json"_qs, u"t"_qs));
    EXPECT_EQ(count(takeLog(), u"⚠️ allegato t non scritto: "_qs), 2);

    EXPECT_TRUE(engine().writeAtomically(asset.path, folder + u"/nuovo.txt"_qs, u"t"_qs));
    EXPECT_EQ(readFile(folder + u"/nuovo.txt"_qs), "nuovo");
    // A source that does not exist fails as well and must not leave an empty target or a partial
    // copy, which the listing below would show.
    EXPECT_FALSE(engine().writeAtomically(tempPath(u"assente"_qs), folder + u"/altro.txt"_qs, u"t"_qs));
    // The filter takes files only, so the directory "transcript.json" is left out, while the link
    // is listed because it points to a file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot),
        (QStringList{u"nuovo.txt"_qs, u"transcript.txt"_qs}));
}

// Trash and notebook

TEST_F(SyncApplyTest, TrashFollowsTheRecordUnlessALocalGestureIsNewer)
{
    struct Case {
        const char *what;
        qint64 trashed;
        bool localInTrash;
        bool localTaccuino;
        // The trash state both sides last agreed on, as text. It tells who moved when the two
        // differ: if the record still equals it, the change was made here, otherwise it was made
        // there.
        QString agreed;
        SyncEngine::Placement result;
        QString place; // where the folder ends
        QString line; // expected keep-local word, if any
    };
    using P = SyncEngine::Placement;
    // Second row: the record says 1, the folder is not in the trash and the agreed state is 1. The
    // record has not moved since, so the restore made here is newer and stays. With nothing
    // agreed, or with text other than "1", the state counts as 0, so a record of 1 is a change
    // made there.
    const Case cases[] = {
        {"trashed there", 1, false, false, u"0"_qs, P::settled, u"_Cestino/"_qs, {}},
        {"restored here since", 1, false, false, u"1"_qs, P::keptLocal, QString(), u"ripristinata"_qs},
        {"restored there", 0, true, false, u"1"_qs, P::settled, QString(), {}},
        {"restored there, a notebook entry", 0, true, true, u"1"_qs, P::settled, u"_Taccuino/"_qs, {}},
        {"trashed here since", 0, true, false, u"0"_qs, P::keptLocal, u"_Cestino/"_qs, u"cestinata"_qs},
        {"nothing agreed, in the trash here",
            0,
            true,
            false,
            QString(),
            P::keptLocal,
            u"_Cestino/"_qs,
            u"cestinata"_qs},
        {"nothing agreed, trashed there", 1, false, false, QString(), P::settled, u"_Cestino/"_qs, {}},
        {"same state", 1, true, false, u"0"_qs, P::settled, u"_Cestino/"_qs, {}},
        {"other text counts as 0", 1, false, false, u"sì"_qs, P::settled, u"_Cestino/"_qs, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"2026-05-01_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        const QString folder = meeting((c.localInTrash ? u"_Cestino/"_qs : QString()) + id,
            c.localTaccuino ? QMap<QString, QByteArray>{{u"meta.json"_qs, R"({"taccuino":true})"}}
                            : QMap<QString, QByteArray>{});
        SyncShadow::record(c.agreed, id, u"trashed"_qs);
        SyncRecord record = meetingRecord(id, QString());
        record.setInt(u"trashed"_qs, c.trashed);
        takeLog();
        EXPECT_EQ(engine().applyTrashed(record, id, folder), c.result) << c.what;
        EXPECT_TRUE(QFileInfo(root() + u"/"_qs + c.place + id).isDir()) << c.what;
        const QStringList log = takeLog();
        if (c.line.isEmpty()) {
            // Following the record, or already agreeing with it, is the normal course and logs
            // nothing. Only a local gesture that is kept gets a line.
            EXPECT_TRUE(log.isEmpty()) << c.what;
        } else {
            EXPECT_EQ(log,
                QStringList{u"cestino "_qs + id + u": tengo il gesto locale ("_qs + c.line
                    + u") — il record era fermo all'ultimo accordo, è l'eco del nostro invio"_qs})
                << c.what;
        }
    }
}

TEST_F(SyncApplyTest, ABlockedMoveIsLoggedOnceUntilAMoveSucceeds)
{
    const QString folder = meeting(kID);
    // A different folder with the same id already sits in the trash. Moving there would have to
    // overwrite or mix two meetings, so the move is refused.
    meeting(u"_Cestino/"_qs + kID, {{u"notes.md"_qs, "un'altra"}});
    SyncShadow::record(u"0"_qs, kID, u"trashed"_qs);
    SyncRecord record = meetingRecord(kID, QString());
    record.setInt(u"trashed"_qs, 1);
    // The same record fails on each of the three passes, but the warning may appear just once so
    // that repeated passes do not fill the log.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::writeFailed);
    const QStringList blocked = takeLog();
    EXPECT_EQ(count(blocked, u"⚠️ cestino "_qs + kID + u": non sposto, «"_qs), 1)
        << qPrintable(blocked.join(u'\n'));
    // The agreed state must stay at 0 while the move has not happened. If it became 1 with the
    // folder still outside the trash, the next pass would take that for a restore made here and
    // stop trying.
    EXPECT_EQ(SyncShadow::base(kID, u"trashed"_qs), u"0"_qs);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // With the obstacle gone, the same record goes through, and that success also allows a later
    // blocked move to be logged again.
    ASSERT_TRUE(QDir(root() + u"/_Cestino/"_qs + kID).removeRecursively());
    EXPECT_EQ(engine().applyMeeting(record), SyncEngine::Applied::applied);
    EXPECT_EQ(SyncShadow::base(kID, u"trashed"_qs), u"1"_qs);
    // Restored there while a folder of that name is back here: blocked again, logged again, once.
    meeting(kID);
    // Now the agreed state is 1 and the record says 0, so this is a restore made there. The folder
    // just created under the root blocks it in the opposite direction.
    record.setInt(u"trashed"_qs, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(engine().applyTrashed(record, kID, root() + u"/_Cestino/"_qs + kID), SyncEngine::Placement::failed);
    }
    EXPECT_EQ(count(takeLog(), u"⚠️ cestino "_qs + kID + u": non sposto, «"_qs), 1);
}

TEST_F(SyncApplyTest, ACopyIntoPlaceLeavesNothingInTheMeetingFolderAndThePassEmptiesWhatAKillLeft)
{
    const QString folder = meeting(kID, {{u"notes.md"_qs, "n"}});
    const QString root = Storage::recordingsDirectory();
    // Copies under way are kept in a folder of their own under the root, beside the meetings and
    // not inside them. An interrupted copy then never looks like a meeting's file.
    const QString parts = root + u'/' + SyncEngine::partsFolder();
    // What a process ended in the middle of a copy left behind.
    writeFile(parts + u"/.0f1e2d3c-0000-4000-8000-000000000000.part"_qs, "mezza copia");
    ASSERT_TRUE(engine().writeAtomically(download("trascrizione").path, folder + u"/transcript.txt"_qs, kID));
    EXPECT_EQ(readFile(folder + u"/transcript.txt"_qs), "trascrizione");
    EXPECT_TRUE(QDir(folder).entryList({u".*.part"_qs}, QDir::Hidden | QDir::Files).isEmpty());
    engine().removeStaleParts();
    // The folder itself goes too, not just the leftover copy in it.
    EXPECT_FALSE(QFileInfo::exists(parts));
    // The next copy makes its folder again.
    ASSERT_TRUE(engine().writeAtomically(download("di nuovo").path, folder + u"/transcript.txt"_qs, kID));
    EXPECT_EQ(readFile(folder + u"/transcript.txt"_qs), "di nuovo");
    // Once a copy has landed, nothing is left in the parts folder, because the finished file has
    // been moved to its place.
    EXPECT_TRUE(QDir(parts).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SyncApplyTest, TheNotebookFollowsItsFlag)
{
    struct Case {
        const char *what;
        qint64 taccuino;
        QString localPlace;
        // The notebook flag lives in this file, so a meeting without it is not a notebook entry.
        QByteArray localMeta; // empty: none
        QString agreed;
        SyncEngine::Placement result;
        QString place;
        bool flag;
        bool metaExists;
    };
    using P = SyncEngine::Placement;
    // The agreed flag decides as it does for the trash: when the record still equals it, the
    // change made here stays. If clearing the flag leaves the file without keys, the file is
    // removed, but with another key such as "a" it remains. A folder in the trash stays there and
    // changes its flag only, and one whose flag already agrees is still moved to its proper place.
    const Case cases[] = {
        {"filed there", 1, QString(), {}, u"0"_qs, P::settled, u"_Taccuino/"_qs, true, true},
        {"promoted there: the only key goes with meta.json",
            0,
            u"_Taccuino/"_qs,
            R"({"taccuino":true})",
            u"1"_qs,
            P::settled,
            QString(),
            false,
            false},
        {"promoted there while in the trash: only the flag",
            0,
            u"_Cestino/"_qs,
            R"({"taccuino":true,"a":1})",
            u"1"_qs,
            P::settled,
            u"_Cestino/"_qs,
            false,
            true},
        {"flag agrees, folder out of place",
            1,
            QString(),
            R"({"taccuino":true})",
            u"1"_qs,
            P::settled,
            u"_Taccuino/"_qs,
            true,
            true},
        {"filed here since",
            0,
            u"_Taccuino/"_qs,
            R"({"taccuino":true})",
            u"0"_qs,
            P::keptLocal,
            u"_Taccuino/"_qs,
            true,
            true},
        {"nothing agreed, filed here",
            0,
            u"_Taccuino/"_qs,
            R"({"taccuino":true})",
            QString(),
            P::keptLocal,
            u"_Taccuino/"_qs,
            true,
            true},
        {"promoted here since", 1, QString(), {}, u"1"_qs, P::keptLocal, QString(), false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = u"2026-06-01_09-00-%1"_qs.arg(n++, 2, 10, QLatin1Char('0'));
        const QString folder = meeting(c.localPlace + id,
            c.localMeta.isEmpty() ? QMap<QString, QByteArray>{}
                                  : QMap<QString, QByteArray>{{u"meta.json"_qs, c.localMeta}});
        SyncShadow::record(c.agreed, id, u"taccuino"_qs);
        SyncRecord record = meetingRecord(id, QString());
        record.setInt(u"taccuino"_qs, c.taccuino);
        takeLog();
        EXPECT_EQ(engine().applyTaccuino(record, id, folder), c.result) << c.what;
        const QString now = root() + u"/"_qs + c.place + id;
        EXPECT_TRUE(QFileInfo(now).isDir()) << c.what;
        // The flag is read again from the folder's final place, so the move and the change to its
        // metadata are checked together.
        EXPECT_EQ(SyncEngine::isTaccuino(now), c.flag) << c.what;
        EXPECT_EQ(QFile::exists(now + u"/meta.json"_qs), c.metaExists) << c.what;
        EXPECT_EQ(count(takeLog(), u"taccuino "_qs + id + u": tengo il gesto locale"_qs),
            c.result == P::keptLocal ? 1 : 0)
            << c.what;
    }
}

TEST_F(SyncApplyTest, AVersionAppliedWholeIsNotAppliedAgain)
{
    const QString folder = meeting(kID, {{u"notes.md"_qs, "riga\n"}});
    SyncShadow::record(u"riga\n"_qs, kID, u"notes.md"_qs);
    SyncRecord record = meetingRecord(kID, u"riga\naltra\n"_qs);
    // Goes through apply and not applyMeeting, because the check for a version already applied
    // whole is what this test is about.
    engine().apply(record);
    ASSERT_EQ(text(folder + u"/notes.md"_qs), u"riga\naltra\n"_qs);
    // An old date makes a rewrite visible: writing the file again, even with the same text, would
    // give it a new one.
    setMTime(folder + u"/notes.md"_qs, kEarly);
    takeLog();
    // Delivered again: nothing is read into a merge, written or logged.
    engine().apply(record);
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_EQ(SyncFiles::modified(folder + u"/notes.md"_qs), kEarly);
}
