/*
 * Checks what recordShadow leaves behind when a record is confirmed as saved: the bases that later
 * merges and scans compare against, the attachment and audio indexes, and the cached record. The
 * usual path is to build a record from the files, change the files while it is under way, and then
 * confirm it. The base must describe what was sent and not what the files hold by then, or the
 * later edit would never go out. What the record itself does not carry, such as chat bytes, file
 * fingerprints and the project order, is remembered in SyncRecords between building and
 * confirming.
 */
#include "Core/base/FileIO.h"
#include "Core/sync/MarkdownMerge.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/SyncShadow.h"
#include "tests/sync/SyncRecordFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kID = u"2025-03-04_10-00-00"_qs;
// Fixed record names for records filled in by hand; they are not computed from kID or from the
// file names used with them.
const QString kAtt = u"per-att-0123456789abcdef0123456789abcdef"_qs;
const QString kAud = u"per-aud-0123456789abcdef0123456789abcdef"_qs;

class SyncConfirmTest : public SyncRecordTest
{
protected:
    // QString treats null and empty as equal, so a comparison with QString() accepts both an empty
    // base and one that was never stored.
    static QString slot(const QString &owner, const QString &file) { return SyncShadow::base(owner, file); }
    // The bases of one meeting, in slot order.
    static QStringList meetingBases(const QString &id)
    {
        // The order is that of MeetingCase::bases; the two lists are compared by position and have
        // to be changed together.
        QStringList out;
        for (const QString &file :
            {u"notes.md"_qs, u"mynotes.md"_qs, u"chat.json"_qs, u"meta"_qs, u"trashed"_qs, u"taccuino"_qs})
            out.append(slot(id, file));
        return out;
    }
};

// One confirmed meeting: fill sets fields on a record that has only its type and name, and bases
// is what the slots must hold afterwards.
struct MeetingCase {
    const char *what;
    std::function<void(SyncRecord &)> fill;
    QStringList bases; // notes, mynotes, chat, meta, trashed, taccuino
};

} // namespace

TEST_F(SyncConfirmTest, MeetingBasesAreTheRecordsValues)
{
    // The cases run on the same id without clearing in between, so each also shows that fields
    // absent from its record replace what the case before stored: "miei" from the second is empty
    // again after the third. The chat base is empty throughout, because these records were not
    // built from files and no chat bytes are remembered for them.
    const MeetingCase cases[] = {
        {"all fields",
            [](SyncRecord &r) {
                r.setString(u"notes"_qs, u"nota"_qs);
                r.setString(u"mynotes"_qs, u"miei"_qs);
                r.setString(u"meta"_qs, uR"({"a":1})"_qs);
                r.setInt(u"trashed"_qs, 1);
                r.setInt(u"taccuino"_qs, 1);
            },
            {u"nota"_qs, u"miei"_qs, QString(), uR"({"a":1})"_qs, u"1"_qs, u"1"_qs}},
        {"no notes field stores an empty base, not the old one",
            [](SyncRecord &r) { r.setString(u"mynotes"_qs, u"miei"_qs); },
            {QString(), u"miei"_qs, QString(), QString(), u"0"_qs, u"0"_qs}},
        {"flags that are not the integer 1",
            [](SyncRecord &r) {
                r.setInt(u"trashed"_qs, 0);
                // A string "1" is not the integer 1 and leaves the flag at 0; likewise the integer
                // in "notes" below is not read as text and gives an empty base.
                r.setString(u"taccuino"_qs, u"1"_qs);
                r.setInt(u"notes"_qs, 5);
            },
            {QString(), QString(), QString(), QString(), u"0"_qs, u"0"_qs}},
    };
    for (const MeetingCase &c : cases) {
        SCOPED_TRACE(c.what);
        // An old base is put in first, so an empty slot afterwards means it was overwritten.
        SyncShadow::record(u"vecchia"_qs, kID, u"notes.md"_qs);
        SyncRecord record(SyncRecordType::meeting, kID);
        c.fill(record);
        record.system().tag = u"7"_qs;
        records().recordShadow(record);
        EXPECT_EQ(meetingBases(kID), c.bases);
        // Has to stop the test on failure, since the next line dereferences the result.
        ASSERT_TRUE(SyncRecordCache::base(kID));
        EXPECT_EQ(SyncRecordCache::base(kID)->system().tag, u"7"_qs);
    }
}

TEST_F(SyncConfirmTest, TheChatBaseIsWhatWasSentNotWhatTheFileHoldsLater)
{
    const QString folder = meeting(kID, {{u"chat.json"_qs, R"([{"q":"uno"}])"}});
    reload();
    // A recognisable earlier value, so the checks can tell a base that was left alone from one
    // that was written.
    SyncShadow::record(u"base precedente"_qs, kID, u"chat.json"_qs);

    // A question added while the save is in flight.
    const SyncRecord sent = built(kID);
    // The file now holds two questions, the record one. Storing the file's text as base would make
    // the second question look already sent.
    writeFile(folder + u"/chat.json"_qs, R"([{"q":"uno"},{"q":"due"}])");
    records().recordShadow(sent);
    EXPECT_EQ(slot(kID, u"chat.json"_qs), uR"([{"q":"uno"}])"_qs) << "so the next scan sends the second question";

    // After a restart nothing is remembered: the base stays and the chat goes out again.
    const SyncRecord again = built(kID);
    // A second SyncRecords over the same store and settings stands for the restarted program: the
    // record was built by the other object, so this one has no chat bytes for it.
    SyncRecords restarted(store(), Defaults::shared(), m_clock);
    SyncShadow::record(u"base precedente"_qs, kID, u"chat.json"_qs);
    restarted.recordShadow(again);
    EXPECT_EQ(slot(kID, u"chat.json"_qs), u"base precedente"_qs);

    // A record built twice: only the bytes of the build that was confirmed count.
    const SyncRecord older = built(kID);
    writeFile(folder + u"/chat.json"_qs, R"([])");
    const SyncRecord newer = built(kID);
    records().recordShadow(older);
    EXPECT_EQ(slot(kID, u"chat.json"_qs), u"base precedente"_qs);
    records().recordShadow(newer);
    EXPECT_EQ(slot(kID, u"chat.json"_qs), u"[]"_qs);

    // Chat gone when the record was built: an empty base.
    QFile::remove(folder + u"/chat.json"_qs);
    records().recordShadow(built(kID));
    EXPECT_EQ(slot(kID, u"chat.json"_qs), QString());
}

// Confirming a project stores its own base and clears its rename and colour marks. The order of
// the projects has a base of its own, which is written only when the last project sent with that
// order is confirmed.
TEST_F(SyncConfirmTest, ProjectsAndTheOrderBase)
{
    const QString a = MeetingStore::stableProjectID(u"A"_qs);
    const QString b = MeetingStore::stableProjectID(u"B"_qs);
    writeFile(root() + u"/_folders.json"_qs,
        R"({"folders":["B","A"],"tombstones":{},"ids":{"a":")" + a.toUtf8() + R"(","b":")" + b.toUtf8() + "\"}}");
    MeetingStore::markProjectRenamed(a);
    MeetingStore::markProjectColored(a);
    // The scan sent the order [B, A]; the user moves A up while those saves are in flight.
    records().setOrderInFlight({u"prj-"_qs + a, u"prj-"_qs + b}, {u"B"_qs, u"A"_qs});
    writeFile(root() + u"/_folders.json"_qs,
        R"({"folders":["A","B"],"tombstones":{},"ids":{"a":")" + a.toUtf8() + R"(","b":")" + b.toUtf8() + "\"}}");

    SyncRecord project(SyncRecordType::project, u"prj-"_qs + a);
    project.setString(u"name"_qs, u"A"_qs);
    project.setString(u"colorHex"_qs, u"verde"_qs);
    project.setString(u"dictionary"_qs, uR"(["x","y"])"_qs);
    project.setString(u"synthesis"_qs, uR"({"sig":"s","text":"t"})"_qs);
    records().recordShadow(project);
    // Only the signature of the synthesis goes into the base; its text "t" does not.
    EXPECT_EQ(SyncBases::projectBase(a),
        (ProjectBase{.name = u"A"_qs,
            .color = u"verde"_qs,
            .dictionary = {u"x"_qs, u"y"_qs},
            .synthesisSig = u"s"_qs}));
    EXPECT_FALSE(MeetingStore::projectRenamedAt(a));
    EXPECT_FALSE(MeetingStore::projectColoredAt(a));
    EXPECT_TRUE(SyncBases::orderBase().isEmpty()) << "B is still in flight";

    SyncRecord other(SyncRecordType::project, u"prj-"_qs + b);
    // This record has no name, colour or synthesis, and its dictionary is not JSON, so each part
    // of the base falls back to empty.
    other.setString(u"dictionary"_qs, u"non json"_qs);
    records().recordShadow(other);
    EXPECT_EQ(SyncBases::orderBase(), (QStringList{u"B"_qs, u"A"_qs}))
        << "the confirmation that empties the set stores the order sent, so the reorder made since is still sent";
    EXPECT_EQ(SyncBases::projectBase(b), ProjectBase{}) << "absent and unreadable fields give an empty base";

    // With no order kept in flight (as after a restart) a confirmed project stores none: the
    // next scan finds the order changed and sends it.
    records().recordShadow(other);
    EXPECT_EQ(SyncBases::orderBase(), (QStringList{u"B"_qs, u"A"_qs}));
    // Fills the set by hand without giving an order. Confirming A then empties it again, but with
    // nothing remembered to store the base has to stay as it was.
    records().orderInFlight() = {u"prj-"_qs + a};
    records().recordShadow(project);
    EXPECT_EQ(SyncBases::orderBase(), (QStringList{u"B"_qs, u"A"_qs}));
}

// The remaining record types in turn: people and settings are stored as text in slots of the
// shared meta owner, attachments and audio as index entries that take size and time from the
// fingerprint remembered at sending.
TEST_F(SyncConfirmTest, PeopleSettingsAttachmentsAndAudio)
{
    const QString person = u"per-"_qs + MeetingStore::stableProjectID(u"Anna"_qs);
    SyncRecord anna(SyncRecordType::person, person);
    // Kept as the exact string received, while personBase reads the same slot back as a list.
    anna.setString(u"aliases"_qs, u"[\"Annina\",\"AR\"]"_qs);
    records().recordShadow(anna);
    EXPECT_EQ(slot(SyncShadow::metaOwner, person), u"[\"Annina\",\"AR\"]"_qs) << "byte for byte";
    EXPECT_EQ(SyncBases::personBase(person), (QStringList{u"Annina"_qs, u"AR"_qs}));

    SyncRecord settings(SyncRecordType::settings, u"settings"_qs);
    settings.setString(u"profile"_qs, u"P"_qs);
    settings.setString(u"prefs"_qs, u"R"_qs);
    records().recordShadow(settings);
    // Three parts joined by the separator. The middle one is not set in this record, which is why
    // two separators stand side by side.
    EXPECT_EQ(slot(SyncShadow::metaOwner, u"settings"_qs),
        u"P"_qs + SyncSettings::separator + SyncSettings::separator + u"R"_qs);

    // An attachment without "name" adds nothing and keeps its fingerprint.
    records().sentAttachmentFingerprint().insert(kAtt, {.size = 5, .mtime = 9.25});
    SyncRecord incomplete(SyncRecordType::attachment, kAtt);
    incomplete.setString(u"meeting"_qs, kID);
    records().recordShadow(incomplete);
    EXPECT_TRUE(SyncAttachmentIndex::entries().isEmpty());
    EXPECT_TRUE(records().sentAttachmentFingerprint().contains(kAtt));

    SyncRecord attachment = incomplete;
    attachment.setString(u"name"_qs, u"a.pdf"_qs);
    records().recordShadow(attachment);
    EXPECT_EQ(SyncAttachmentIndex::entries().value(kAtt),
        (SyncAttachmentIndex::Entry{.meeting = kID, .name = u"a.pdf"_qs, .size = 5, .mtime = 9.25}));
    // The fingerprint is used up by the confirmation that indexes the file, so it cannot be
    // applied to a later one; the second confirmation below shows this with size 0.
    EXPECT_FALSE(records().sentAttachmentFingerprint().contains(kAtt));
    records().recordShadow(attachment);
    EXPECT_EQ(SyncAttachmentIndex::entries().value(kAtt).size, 0) << "confirmed without a fingerprint: 0 and 0";

    // Names from the record that may not become paths are not indexed.
    SyncRecord escaping = attachment;
    escaping.setString(u"name"_qs, u"../../x"_qs);
    records().recordShadow(escaping);
    EXPECT_EQ(SyncAttachmentIndex::entries().value(kAtt).name, u"a.pdf"_qs);

    QStringList released;
    records().setReleaseAudio([&](const QString &meeting) { released.append(meeting); });
    records().sentAudioFingerprint().insert(kAud, {.size = 3, .mtime = 4});
    SyncRecord audio(SyncRecordType::audio, kAud);
    // Without a meeting nothing is indexed and the fingerprint is kept, which is why the complete
    // record below still finds size 3 and time 4.
    records().recordShadow(audio);
    EXPECT_TRUE(SyncAudioIndex::entries().isEmpty()) << "no meeting field";
    audio.setString(u"meeting"_qs, kID);
    records().recordShadow(audio);
    EXPECT_EQ(SyncAudioIndex::entries().value(kAud), (SyncAudioIndex::Entry{.meeting = kID, .size = 3, .mtime = 4}));
    // One entry after two confirmations: the callback ran only for the record that named its
    // meeting.
    EXPECT_EQ(released, QStringList{kID});
}

TEST_F(SyncConfirmTest, AnAttachmentThatGrowsAfterBuildingIsSentAgain)
{
    const QString folder = meeting(kID);
    const QString file = folder + u"/attachments/report.pdf"_qs;
    writeFile(file, "prima");
    reload();
    const QString name = SyncAttachmentID::recordName(kID, u"report.pdf"_qs);
    // Building measures the file, here the 5 bytes of "prima", and remembers that under the
    // record's name until the confirmation.
    const SyncRecord sent = built(name);
    const QString builtFingerprint = SyncFiles::fingerprint(file);
    writeFile(file, "prima, e poi molto di più");
    records().recordShadow(sent);
    const SyncAttachmentIndex::Entry entry = SyncAttachmentIndex::entries().value(name);
    EXPECT_EQ(entry.size, 5);
    EXPECT_EQ(entry.fingerprint(), builtFingerprint);
    EXPECT_NE(entry.fingerprint(), SyncFiles::fingerprint(file)) << "the scan finds it changed";
}

TEST_F(SyncConfirmTest, ARecordOfTheWrongShapeIsDroppedWithAWarning)
{
    takeLog();
    // The prefix is that of a project while the type is meeting, and the rest is a path upwards.
    // Bases are stored under the record's id, so the name has to be rejected before anything is
    // written; the checks expect not even the shadow folder.
    SyncRecord record(SyncRecordType::meeting, u"prj-../../sync-state.dat"_qs);
    record.setString(u"notes"_qs, u"x"_qs);
    records().recordShadow(record);
    EXPECT_TRUE(SyncRecordCache::knownRecordNames().isEmpty());
    EXPECT_FALSE(FileIO::exists(Storage::appSupportDirectory() + u"/shadow"_qs));
    const QStringList log = takeLog();
    // Stops here if nothing was logged, because first() needs a list with at least one line.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(u"⚠️ conferma: nome di record non valido"_qs));
}

// Two storage roots, as two computers, against one agreed base: each builds its record from
// its files, the other merges it against the base the confirmation or arrival left.
TEST_F(SyncConfirmTest, TwoEditsOfOneNoteMergeThroughRecordsAndBases)
{
    // Both roots share one application support folder and so one set of bases. That fits the
    // agreed starting point; only the notes files differ between the two computers.
    const QString rootA = Storage::recordingsDirectory();
    const QString rootB = tempPath(u"computer-b"_qs);
    const QString base = u"# Budget\n- [ ] Inviare il verbale\n- [ ] Chiamare Rossi\n\nIntro comune.\n"_qs;
    const QString folderA = meeting(kID, {{u"notes.md"_qs, base.toUtf8()}});
    const QString folderB = makeMeetingFolder(rootB, kID, {{u"notes.md"_qs, base.toUtf8()}});
    reload();

    // A sends the agreed version and sees it confirmed; B has received it, so its base is the
    // record's own text.
    const SyncRecord agreed = built(kID);
    records().recordShadow(agreed);
    ASSERT_EQ(slot(kID, u"notes.md"_qs), base);

    // Both edit: A ticks one to-do, B ticks the other and rewrites the intro.
    const QString mineA = u"# Budget\n- [x] Inviare il verbale\n- [ ] Chiamare Rossi\n\nIntro comune.\n"_qs;
    const QString mineB = u"# Budget\n- [ ] Inviare il verbale\n- [x] Chiamare Rossi\n\nIntro riscritta da B.\n"_qs;
    writeFile(folderA + u"/notes.md"_qs, mineA.toUtf8());
    writeFile(folderB + u"/notes.md"_qs, mineB.toUtf8());

    // Has to be built before the switch below: built() reads through the store, which follows the
    // recordingsFolder setting after a reload.
    const SyncRecord fromA = built(kID);
    Defaults::shared().set(u"recordingsFolder"_qs, rootB);
    reload();
    const SyncRecord fromB = built(kID);
    // Proves that the switch took effect. Otherwise both records would carry A's text and the
    // merges would agree for the wrong reason.
    ASSERT_EQ(fromB.string(u"notes"_qs), mineB);

    const QString agreedBase = slot(kID, u"notes.md"_qs);
    // The computer's own text goes second and the arrived one third, so the next line is the same
    // merge seen from the other side. The edits touch different lines: A the first to-do, B the
    // second and the intro, so both are taken without a conflict.
    const MarkdownMerge::Result atB = MarkdownMerge::merge(agreedBase, mineB, *fromA.string(u"notes"_qs), false);
    const MarkdownMerge::Result atA = MarkdownMerge::merge(agreedBase, mineA, *fromB.string(u"notes"_qs), false);
    EXPECT_EQ(atB.conflicts, 0);
    EXPECT_EQ(atB.text, u"# Budget\n- [x] Inviare il verbale\n- [x] Chiamare Rossi\n\nIntro riscritta da B.\n"_qs);
    EXPECT_EQ(atA.text, atB.text) << "both computers end with both edits";

    // The same passage changed on both sides: nothing is lost, both versions stay.
    const QString otherA = u"# Budget\n- [ ] Inviare il verbale\n- [ ] Chiamare Rossi\n\nIntro di A.\n"_qs;
    const MarkdownMerge::Result clash = MarkdownMerge::merge(agreedBase, otherA, *fromB.string(u"notes"_qs), true);
    EXPECT_EQ(clash.conflicts, 1);
    EXPECT_TRUE(clash.text.contains(u"Intro di A."_qs));
    EXPECT_TRUE(clash.text.contains(u"Intro riscritta da B."_qs));
}
