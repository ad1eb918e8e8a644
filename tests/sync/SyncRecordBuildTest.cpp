/*
 * Builds sync records from files laid out in a test storage root and checks what each carries. A
 * test writes meetings, the manifest or other library files, calls reload() where the store must
 * see them, then asks for a record by name; the name tells a meeting from a project, person,
 * attachment, audio or the settings. Names with nothing valid behind them must give no record.
 * Some tests also follow a record further: built ahead by prepare(), remembered in the cache, or
 * confirmed through recordShadow(). takeLog() is called before a step to drop older lines, so that
 * only that step's lines are compared.
 */
#include "Core/store/ProjectFiles.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "tests/sync/SyncRecordFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Serves both as the name of the meeting's folder and as the name of its record.
const QString kID = u"2025-03-04_10-00-00"_qs;

class SyncRecordBuildTest : public SyncRecordTest
{
protected:
    // The id depends on the name alone, so a test can work out the expected record name without
    // reading it back from the manifest.
    static QString idOf(const QString &project) { return FoldersManifest::stableProjectID(project); }
    // Writes the JSON as given instead of going through FoldersManifest, so a test can set up
    // states such as a listed project without an id.
    void writeManifest(const QByteArray &json) { writeFile(root() + u"/_folders.json"_qs, json); }
};

// Field names of a record, sorted.
QStringList fieldsOf(const SyncRecord &record)
{
    // Sorted so that a whole set of fields can be compared at once: an unexpected extra field
    // fails the test just as a missing one does.
    QStringList keys = record.keys();
    keys.sort();
    return keys;
}

} // namespace

// The folder holds more than a record may carry: mic.wav and moments.json are there to be left
// out, and the formatted transcript is missing on purpose.
TEST_F(SyncRecordBuildTest, MeetingRecordCarriesEveryField)
{
    const QString folder = meeting(kID,
        {{u"notes.md"_qs, "# Budget\n- [x] Inviare il verbale\n- [ ] Chiamare\n"},
            {u"mynotes.md"_qs, "appunti"},
            {u"meta.json"_qs,
                R"({"taccuino":true,"title":"Budget","folder":"Clienti","duration":61.5,"b":1,"a":{"z":1,"y":"\/"},"dateOverride":1700000000.5})"},
            {u"transcript.txt"_qs, "testo"},
            {u"transcript.json"_qs, "[]"},
            {u"chat.json"_qs, "[]"},
            {u"mic.wav"_qs, "RIFF"},
            {u"moments.json"_qs, "[]"}});
    // The ids are keyed by the lower-case project name, while the folders list and the meeting's
    // meta keep "Clienti" as written.
    writeManifest(
        R"({"folders":["Clienti"],"tombstones":{},"ids":{"clienti":")" + idOf(u"Clienti"_qs).toUtf8() + "\"}}");
    reload();

    const SyncRecord record = built(kID);
    EXPECT_EQ(record.type(), u"Meeting"_qs);
    EXPECT_EQ(record.id().zone, u"NorvaneZone"_qs);
    EXPECT_EQ(fieldsOf(record),
        (QStringList{u"chat"_qs,
            u"dateOverride"_qs,
            u"duration"_qs,
            u"meta"_qs,
            u"mynotes"_qs,
            u"notes"_qs,
            u"notesEditedAt"_qs,
            u"startedAt"_qs,
            u"taccuino"_qs,
            u"title"_qs,
            u"transcript"_qs,
            u"transcriptSegments"_qs,
            u"trashed"_qs}))
        << "no transcriptFormatted without its file; no wav, moments or attachments";
    EXPECT_EQ(record.string(u"notes"_qs), u"# Budget\n- [x] Inviare il verbale\n- [ ] Chiamare\n"_qs);
    EXPECT_EQ(record.string(u"mynotes"_qs), u"appunti"_qs);
    EXPECT_EQ(record.string(u"title"_qs), u"Budget"_qs);
    EXPECT_EQ(record.real(u"duration"_qs), 61.5);
    // The meta holds seconds with a fraction, so 1700000000.5 must become 1700000000500 ms without
    // losing the half second.
    EXPECT_EQ(record.date(u"dateOverride"_qs), QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC));
    EXPECT_EQ(record.date(u"startedAt"_qs), store().meetings().value(0).date);
    EXPECT_EQ(record.integer(u"trashed"_qs), 0);
    EXPECT_EQ(record.integer(u"taccuino"_qs), 1);
    // Title, duration and dateOverride stay in the meta text although they also have fields of
    // their own; only taccuino is taken out. The escaped slash comes back plain.
    EXPECT_EQ(record.string(u"meta"_qs),
        uR"({"a":{"y":"/","z":1},"b":1,"dateOverride":1700000000.5,"duration":61.5,"folder":"Clienti","title":"Budget"})"_qs)
        << "without taccuino, keys sorted at every depth";
    // The asset points at the file in the meeting's folder, not at a copy.
    EXPECT_EQ(record.asset(u"transcript"_qs)->path, folder + u"/transcript.txt"_qs);
    EXPECT_EQ(record.parent(), u"prj-"_qs + idOf(u"Clienti"_qs));
    const std::optional<QDateTime> edited = record.date(u"notesEditedAt"_qs);
    ASSERT_TRUE(edited);
    // The edit time is the modification time of notes.md, compared to the millisecond.
    EXPECT_EQ(edited->toMSecsSinceEpoch(), QFileInfo(folder + u"/notes.md"_qs).lastModified().toMSecsSinceEpoch());
    // The log names the ticked item only; "Chiamare" is still open and is not listed.
    EXPECT_EQ(takeLog(), QStringList{u"invio "_qs + kID + u" — notes[Inviare il verbale]"_qs});
}

// Records built ahead, side by side, are the records built one by one; what the confirmation
// needs of them (the chat sent, the transcripts as built) is kept all the same.
TEST_F(SyncRecordBuildTest, RecordsBuiltAheadAreTheRecordsBuiltOneByOne)
{
    // Twelve meetings with two-digit seconds, from 10-00-00 to 10-00-11, which differ only in
    // their names and the number in their notes.
    QStringList ids;
    for (int i = 0; i < 12; ++i) {
        ids.append(u"2025-03-04_10-00-%1"_qs.arg(i, 2, 10, QLatin1Char('0')));
        meeting(ids.last(),
            {{u"notes.md"_qs, "# Nota " + QByteArray::number(i)},
                {u"meta.json"_qs, R"({"title":"Riunione"})"},
                {u"transcript.txt"_qs, "parole"},
                {u"chat.json"_qs, R"([{"q":"d","a":"r"}])"}});
    }
    reload();
    // The reference has to be built before prepare(), because afterwards a request may be answered
    // with what was built ahead.
    QList<SyncRecord> oneByOne;
    for (const QString &id : std::as_const(ids))
        oneByOne.append(built(id));
    // The list also holds the settings and a meeting that does not exist; neither may disturb the
    // twelve real ones.
    records().prepare(ids + QStringList{u"settings"_qs, u"2025-01-01_00-00-00"_qs});
    // A file changed after the records were built ahead is as it was when they were built.
    writeFile(root() + u'/' + ids.first() + u"/notes.md"_qs, "# Cambiata dopo");
    // Emptied after prepare(), so the twelve lines counted below can come only from the requests
    // in the loop.
    takeLog();
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(built(ids.at(i)), oneByOne.at(i)) << qPrintable(ids.at(i));
    EXPECT_EQ(takeLog().size(), ids.size()) << "each logged as it is asked for";
    // Asked again, one is built anew.
    EXPECT_EQ(built(ids.first()).string(u"notes"_qs), u"# Cambiata dopo"_qs);

    // Confirmed: the chat's base is the bytes it carried.
    SyncRecord confirmed = oneByOne.at(1);
    // Stands in for the server's answer: the record gets a tag and is then handed over as
    // confirmed.
    confirmed.system().tag = u"3"_qs;
    records().recordShadow(confirmed);
    // The chat's base is the text exactly as sent, with its keys still in the order q, a and not
    // sorted as in the meta text.
    EXPECT_EQ(SyncShadow::base(ids.at(1), u"chat.json"_qs), uR"([{"q":"d","a":"r"}])"_qs);
}

// A folder moved by hand after its record was built ahead, or before: the record goes from
// where the meeting is now, or not at all, never with the empty texts of a folder not there.
TEST_F(SyncRecordBuildTest, ARecordBuiltAheadOfAFolderMovedByHandGoesFromWhereItIsNow)
{
    // One meeting for each moment of the move: before prepare(), after it, and out of the library
    // altogether.
    const QStringList ids{u"2025-03-04_10-00-01"_qs, u"2025-03-04_10-00-02"_qs, u"2025-03-04_10-00-03"_qs};
    for (const QString &id : ids)
        meeting(id, {{u"notes.md"_qs, "# Da non perdere " + id.toUtf8()}, {u"mynotes.md"_qs, "miei"}});
    // The only reload. From here on the store still places all three in the storage root, so the
    // builder has to find out for itself that they moved.
    reload();
    // QDir::rename() does not create the target's parent folder, so the trash must exist first.
    QDir().mkpath(root() + u"/_Cestino"_qs);
    // A target that starts with a slash is taken as an absolute path, any other as relative to the
    // storage root.
    const auto move = [&](const QString &from, const QString &to) {
        ASSERT_TRUE(QDir().rename(root() + u'/' + from, to.startsWith(u'/') ? to : root() + u'/' + to));
    };
    // Moved before it was built ahead: its files did not read where the library said.
    move(ids.at(0), u"_Cestino/"_qs + ids.at(0));
    records().prepare(ids);
    // Moved after: what was built ahead is not what is there now.
    move(ids.at(1), u"_Cestino/"_qs + ids.at(1));
    // Moved out of the library altogether.
    const QTemporaryDir away;
    move(ids.at(2), away.filePath(ids.at(2)));
    for (const QString &id : ids.mid(0, 2)) {
        const SyncRecord record = built(id);
        EXPECT_EQ(record.string(u"notes"_qs), u"# Da non perdere "_qs + id) << qPrintable(id);
        EXPECT_EQ(record.string(u"mynotes"_qs), u"miei"_qs) << qPrintable(id);
        // Trashed is 1 although the store was not reloaded: it follows the place where the folder
        // was found.
        EXPECT_EQ(record.integer(u"trashed"_qs), 1) << qPrintable(id);
    }
    EXPECT_FALSE(records().record(ids.at(2)));
}

// Equal contents must give equal text, or a file merely rewritten by another program would look
// changed. Key order, spaces and 2.0 against 2 make no difference here, and a taccuino of false is
// dropped just like a true one.
TEST_F(SyncRecordBuildTest, MetaTextDoesNotDependOnKeyOrder)
{
    const QString a = meeting(u"2025-03-04_10-00-00"_qs, {{u"meta.json"_qs, R"({"b":2,"a":1,"taccuino":false})"}});
    const QString b = meeting(u"2025-03-04_11-00-00"_qs, {{u"meta.json"_qs, "{\n  \"a\" : 1,\n  \"b\" : 2.0\n}"}});
    EXPECT_EQ(SyncRecords::metaJSON(a), uR"({"a":1,"b":2})"_qs);
    EXPECT_EQ(SyncRecords::metaJSON(b), SyncRecords::metaJSON(a));
}

// Three kinds of bad input: a folder with no files, a meta that is valid JSON but not an object,
// and notes that are not UTF-8 next to meta values of the wrong type.
TEST_F(SyncRecordBuildTest, MissingAndOddFilesGiveEmptyTextsAndRemovedFields)
{
    const QString noFiles = u"2025-03-05_10-00-00"_qs;
    const QString arrayMeta = u"2025-03-06_10-00-00"_qs;
    const QString notUtf8 = u"2025-03-07_10-00-00"_qs;
    meeting(noFiles);
    meeting(arrayMeta, {{u"meta.json"_qs, "[1,2]"}, {u"mynotes.md"_qs, "solo miei"}});
    // The bytes 0xFF and 0xFE never occur in UTF-8. In the meta, "true" is a text and not a
    // boolean, and "ieri" is not a number of seconds.
    meeting(notUtf8, {{u"notes.md"_qs, "\xff\xfe"}, {u"meta.json"_qs, R"({"taccuino":"true","dateOverride":"ieri"})"}});
    reload();

    for (const QString &id : {noFiles, arrayMeta, notUtf8}) {
        SCOPED_TRACE(qPrintable(id));
        const SyncRecord record = built(id);
        // Only the third meeting has an object for its meta. The unusable dateOverride stays in
        // the text, while the field of that name is left out and the taccuino text counts as 0.
        EXPECT_EQ(record.string(u"meta"_qs), id == notUtf8 ? uR"({"dateOverride":"ieri"})"_qs : QString());
        EXPECT_FALSE(record.contains(u"dateOverride"_qs));
        EXPECT_EQ(record.integer(u"taccuino"_qs), 0);
        EXPECT_EQ(record.string(u"notes"_qs), QString());
        // Left out rather than sent as 0, which would read as a known length.
        EXPECT_FALSE(record.contains(u"duration"_qs));
        EXPECT_FALSE(record.parent());
        for (const QString &asset : {u"transcript"_qs, u"transcriptSegments"_qs, u"transcriptFormatted"_qs, u"chat"_qs})
            EXPECT_FALSE(record.contains(asset)) << qPrintable(asset);
    }
    // Whether this field is there depends on notes.md existing, not on its text being readable.
    EXPECT_FALSE(built(noFiles).contains(u"notesEditedAt"_qs));
    EXPECT_EQ(built(noFiles).string(u"mynotes"_qs), QString());
    EXPECT_EQ(built(arrayMeta).string(u"mynotes"_qs), u"solo miei"_qs);
    EXPECT_TRUE(built(notUtf8).contains(u"notesEditedAt"_qs)) << "the file is there, only its text is unreadable";
}

TEST_F(SyncRecordBuildTest, TrashNotebookAndNamesOfOtherKinds)
{
    meeting(kID, {{u"notes.md"_qs, "qui"}});
    // The same id in the root and in the trash, with different notes to show which of the two was
    // read.
    makeMeetingFolder(root() + u"/_Cestino"_qs, kID, {{u"notes.md"_qs, "nel cestino"}});
    makeMeetingFolder(root() + u"/_Cestino"_qs, u"2025-01-01_09-00-00"_qs, {{u"notes.md"_qs, "via"}});
    makeMeetingFolder(root() + u"/_Taccuino"_qs,
        u"2025-02-02_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"taccuino":true})"}});
    // A meeting folder whose name begins like a project's record name. It is listed among the
    // known ids below, yet no record may be built under that name.
    meeting(u"prj-riunione"_qs, {{u"notes.md"_qs, "non sono un progetto"}});
    const QString hidden = root() + u"/.nascosta"_qs;
    QDir().mkpath(hidden);
    reload();

    EXPECT_EQ(built(kID).string(u"notes"_qs), u"qui"_qs) << "the storage root's meeting comes first";
    EXPECT_EQ(built(kID).integer(u"trashed"_qs), 0);
    EXPECT_EQ(built(u"2025-01-01_09-00-00"_qs).integer(u"trashed"_qs), 1);
    const SyncRecord notebook = built(u"2025-02-02_09-00-00"_qs);
    EXPECT_EQ(notebook.integer(u"trashed"_qs), 0);
    EXPECT_EQ(notebook.integer(u"taccuino"_qs), 1);
    // An object left empty once taccuino is taken out, unlike the empty text given when there is
    // no usable meta at all.
    EXPECT_EQ(notebook.string(u"meta"_qs), u"{}"_qs);
    // The root comes first, then the trash, then the notebook. Duplicates are kept, so kID appears
    // twice, and the hidden folder is not listed.
    EXPECT_EQ(SyncRecords::knownMeetingIDs(store()),
        (QStringList{kID, u"prj-riunione"_qs, kID, u"2025-01-01_09-00-00"_qs, u"2025-02-02_09-00-00"_qs}));

    takeLog();
    for (const QString &name : {u"prj-riunione"_qs, u"_Cestino"_qs, u".nascosta"_qs, u"2025-12-12_00-00-00"_qs})
        EXPECT_FALSE(records().record(name)) << qPrintable(name);
    const QStringList log = takeLog();
    // Four names are refused but only three lines are logged; the size is asserted first because
    // the next check reads an element.
    ASSERT_EQ(log.size(), 3) << qPrintable(log.join(u'\n'));
    EXPECT_TRUE(log.at(0).startsWith(u"⚠️ invio: nome di record non valido «prj-riunione»"_qs));
}

TEST_F(SyncRecordBuildTest, ACachedRecordLendsItsTagButNoFields)
{
    meeting(kID,
        {{u"notes.md"_qs, "uno"}, {u"meta.json"_qs, R"({"folder":"Clienti"})"}, {u"transcript-formatted.txt"_qs, "x"}});
    reload();
    SyncRecord first = built(kID);
    // Parent and formatted transcript must be there in the first record, or their absence from the
    // second would prove nothing.
    ASSERT_TRUE(first.parent());
    ASSERT_TRUE(first.contains(u"transcriptFormatted"_qs));
    first.system().tag = u"12"_qs;
    // From here the cache holds a record with a tag, a parent and a formatted transcript; the next
    // build may take over the tag alone.
    SyncRecordCache::remember(first);

    // Taken out of its project and without the formatted transcript.
    writeFile(root() + u'/' + kID + u"/meta.json"_qs, "{}");
    QFile::remove(root() + u'/' + kID + u"/transcript-formatted.txt"_qs);
    reload();
    // Everything but the tag is read from the library again. If the old record were only updated
    // in place, what has since gone from the disk would linger in it.
    const SyncRecord second = built(kID);
    EXPECT_EQ(second.system().tag, u"12"_qs);
    EXPECT_FALSE(second.parent()) << "the parent set earlier is cleared";
    EXPECT_FALSE(second.contains(u"transcriptFormatted"_qs));
    EXPECT_EQ(second.string(u"notes"_qs), u"uno"_qs);
}

TEST_F(SyncRecordBuildTest, BuildingAMeetingOfANewProjectMintsItsID)
{
    meeting(kID, {{u"meta.json"_qs, R"({"folder":"Nuovo"})"}});
    reload();
    // A manifest from before identities: the project is listed without one.
    writeManifest(R"({"folders":["Nuovo"],"tombstones":{}})");
    // Shows that the id is missing just before the build, so the one found afterwards can only
    // have been written by it.
    ASSERT_FALSE(FoldersManifest::read().ids.contains(u"nuovo"_qs));
    const SyncRecord record = built(kID);
    EXPECT_EQ(FoldersManifest::read().ids.value(u"nuovo"_qs), idOf(u"Nuovo"_qs));
    // The parent already uses the id minted during this same build.
    EXPECT_EQ(record.parent(), u"prj-"_qs + idOf(u"Nuovo"_qs));
}

// One builder serves both halves of the test, so anything it kept from the first build would show
// up as a stale parent or as a record for a deleted meeting.
TEST_F(SyncRecordBuildTest, LaterRecordsFollowTheStoreAndTheManifest)
{
    const QString other = u"2025-03-05_10-00-00"_qs;
    meeting(kID, {{u"meta.json"_qs, R"({"folder":"Clienti"})"}});
    reload();
    writeManifest(R"({"folders":["Clienti"],"ids":{"clienti":")" + idOf(u"Clienti"_qs).toUtf8() + R"("}})");
    EXPECT_EQ(built(kID).parent(), u"prj-"_qs + idOf(u"Clienti"_qs));

    // Another computer gave the project another id; a meeting came and the first one went.
    writeManifest(R"({"folders":["Clienti"],"ids":{"clienti":")" + idOf(u"Altro"_qs).toUtf8() + R"("}})");
    // In the same project as the first meeting, so only the manifest's new id can account for a
    // different parent.
    meeting(other, {{u"meta.json"_qs, R"({"folder":"Clienti"})"}});
    ASSERT_TRUE(QDir(root() + u'/' + kID).removeRecursively());
    reload();
    EXPECT_EQ(built(other).parent(), u"prj-"_qs + idOf(u"Altro"_qs));
    EXPECT_FALSE(records().record(kID));
}

TEST_F(SyncRecordBuildTest, ProjectRecords)
{
    const QString clienti = idOf(u"Clienti"_qs);
    const QString interno = u"11111111-2222-3333-4444-555555555555"_qs;
    // An id whose project, "vecchio", is missing from the folders list.
    const QString gone = u"99999999-2222-3333-4444-555555555555"_qs;
    // The list and the colours use the name as written, CLIENTI, while the ids use its lower-case
    // form; the record has to bring the two together.
    writeManifest(R"({"folders":["Interno","CLIENTI"],"tombstones":{},"colors":{"CLIENTI":"verde"},"ids":{"clienti":")"
        + clienti.toUtf8() + R"(","interno":")" + interno.toUtf8() + R"(","vecchio":")" + gone.toUtf8() + "\"}}");
    ASSERT_TRUE(ProjectFiles::writeDictionary({{u"CLIENTI"_qs, {u"ACME"_qs, u"Rossi"_qs}}}));
    ASSERT_TRUE(ProjectFiles::writeSyntheses({{u"CLIENTI"_qs, {.sig = u"s1"_qs, .text = u"sintesi"_qs}}}));

    const SyncRecord c = built(u"prj-"_qs + clienti);
    EXPECT_EQ(c.type(), u"Project"_qs);
    EXPECT_EQ(c.string(u"name"_qs), u"CLIENTI"_qs);
    EXPECT_EQ(c.string(u"colorHex"_qs), u"verde"_qs);
    // The index is the position in the folders list: Interno is 0 and CLIENTI is 1.
    EXPECT_EQ(c.integer(u"sortIndex"_qs), 1);
    // Dictionary and synthesis travel as JSON text inside a single string field.
    EXPECT_EQ(c.string(u"dictionary"_qs), uR"(["ACME","Rossi"])"_qs);
    EXPECT_EQ(c.string(u"synthesis"_qs), uR"({"sig":"s1","text":"sintesi"})"_qs);
    EXPECT_FALSE(c.parent());

    const SyncRecord i = built(u"prj-"_qs + interno);
    EXPECT_EQ(i.string(u"name"_qs), u"Interno"_qs);
    EXPECT_EQ(i.integer(u"sortIndex"_qs), 0);
    // What a project does not have is left out instead of being sent empty.
    EXPECT_EQ(fieldsOf(i), (QStringList{u"name"_qs, u"sortIndex"_qs})) << "no colour, terms or synthesis";

    EXPECT_FALSE(records().record(u"prj-"_qs + gone)) << "its id is known, its project is no longer listed";
    EXPECT_FALSE(records().record(u"prj-"_qs + idOf(u"Ignoto"_qs)));

    const FoldersManifest manifest = FoldersManifest::read();
    // The local state keeps only the signature of the synthesis, not its text, and leaves out the
    // position in the list.
    EXPECT_EQ(SyncRecords::localProject(clienti, u"CLIENTI"_qs, manifest),
        (ProjectBase{.name = u"CLIENTI"_qs,
            .color = u"verde"_qs,
            .dictionary = {u"ACME"_qs, u"Rossi"_qs},
            .synthesisSig = u"s1"_qs}));
    EXPECT_EQ(SyncRecords::localProject(interno, u"Interno"_qs, manifest), ProjectBase{.name = u"Interno"_qs});
}

TEST_F(SyncRecordBuildTest, PersonAndSettingsRecords)
{
    writeFile(root() + u"/_people.json"_qs, R"({"Anna Rossi":["Anna","A. Rossi"],"Bruno":[]})");
    // The id is asked for in lower case and still finds "Anna Rossi", so case does not count in
    // it, while the record keeps the name as written.
    const SyncRecord anna = built(u"per-"_qs + idOf(u"anna rossi"_qs));
    EXPECT_EQ(anna.type(), u"Person"_qs);
    EXPECT_EQ(anna.string(u"canonical"_qs), u"Anna Rossi"_qs);
    EXPECT_EQ(anna.string(u"aliases"_qs), uR"(["Anna","A. Rossi"])"_qs);
    // A person without aliases carries an empty list, unlike a project without terms, whose field
    // is absent.
    EXPECT_EQ(built(u"per-"_qs + idOf(u"Bruno"_qs)).string(u"aliases"_qs), u"[]"_qs);
    EXPECT_FALSE(records().record(u"per-"_qs + idOf(u"Carla"_qs)));

    takeLog();
    const SyncRecord settings = built(u"settings"_qs);
    EXPECT_EQ(settings.type(), u"Settings"_qs);
    // All four fields are there even when nothing was ever set.
    EXPECT_EQ(fieldsOf(settings), (QStringList{u"editedAt"_qs, u"prefs"_qs, u"profile"_qs, u"theme"_qs}));
    EXPECT_EQ(settings.date(u"editedAt"_qs), m_clock.now()) << "never edited here: the time of building";
    EXPECT_EQ(settings.string(u"theme"_qs), u"{}"_qs);
    EXPECT_EQ(takeLog(), QStringList{u"invio impostazioni (profilo, alias, tema, preferenze)"_qs});
    const QDateTime edited(QDate(2025, 12, 1), QTime(8, 0), Qt::UTC);
    // Once an edit time is stored it replaces the time of building, so building the record again
    // does not make old settings look new.
    Defaults::shared().set(u"syncSettingsEditedAt"_qs, edited);
    EXPECT_EQ(built(u"settings"_qs).date(u"editedAt"_qs), edited);
}

TEST_F(SyncRecordBuildTest, AttachmentRecords)
{
    const QString folder = meeting(kID);
    writeFile(folder + u"/attachments/report.pdf"_qs, QByteArray(1000, 'x'));
    // A hidden file and a directory beside the real attachment; neither may become a record.
    writeFile(folder + u"/attachments/.nascosto"_qs, "x");
    QDir().mkpath(folder + u"/attachments/cartella"_qs);
    reload();
    const QString name = SyncAttachmentID::recordName(kID, u"report.pdf"_qs);

    takeLog();
    const SyncRecord record = built(name);
    EXPECT_EQ(record.type(), u"Attachment"_qs);
    EXPECT_EQ(record.string(u"meeting"_qs), kID);
    EXPECT_EQ(record.string(u"name"_qs), u"report.pdf"_qs);
    EXPECT_EQ(record.asset(u"file"_qs)->path, folder + u"/attachments/report.pdf"_qs);
    EXPECT_EQ(record.parent(), kID);
    // Building also notes the size and modification time of the file, under the record's name.
    EXPECT_EQ(records().sentAttachmentFingerprint().value(name).size, 1000);
    EXPECT_EQ(records().sentAttachmentFingerprint().value(name).mtime,
        SyncFiles::fileMTime(folder + u"/attachments/report.pdf"_qs));
    EXPECT_EQ(takeLog(), QStringList{u"invio allegato "_qs + kID + u"/report.pdf (1000 byte)"_qs});

    EXPECT_FALSE(records().record(SyncAttachmentID::recordName(kID, u".nascosto"_qs)));
    EXPECT_FALSE(records().record(SyncAttachmentID::recordName(kID, u"cartella"_qs)));
    ASSERT_TRUE(QFile::rename(folder + u"/attachments/report.pdf"_qs, folder + u"/attachments/report 1.pdf"_qs));
    // The old name gives no record, even though it was valid a moment ago.
    EXPECT_FALSE(records().record(name)) << "renamed after it was queued";
    // Found with no reload() in between: the attachments are looked up on disk at each request.
    EXPECT_TRUE(records().record(SyncAttachmentID::recordName(kID, u"report 1.pdf"_qs)));
}

TEST_F(SyncRecordBuildTest, AudioRecordsOnlyWhileAudioSyncIsOn)
{
    // The meeting is in the trash, which does not keep its audio from being carried.
    const QString folder = makeMeetingFolder(root() + u"/_Cestino"_qs, kID, {{u"audio.m4a"_qs, "m4a"}});
    meeting(u"2025-03-05_10-00-00"_qs);
    reload();
    const QString name = SyncAudioID::recordName(kID);
    EXPECT_FALSE(records().record(name)) << "syncAudio unset";
    // The setting is read at each request, so the same builder starts and stops giving audio
    // records as it changes.
    Defaults::shared().set(u"syncAudio"_qs, true);
    takeLog();
    const SyncRecord record = built(name);
    EXPECT_EQ(record.type(), u"Audio"_qs);
    EXPECT_EQ(record.string(u"meeting"_qs), kID);
    EXPECT_EQ(record.string(u"name"_qs), u"audio.m4a"_qs);
    EXPECT_EQ(record.asset(u"file"_qs)->path, folder + u"/audio.m4a"_qs);
    EXPECT_EQ(record.parent(), kID);
    EXPECT_EQ(records().sentAudioFingerprint().value(name).size, 3);
    EXPECT_EQ(takeLog(), QStringList{u"invio audio "_qs + kID + u" (3 byte)"_qs});
    EXPECT_FALSE(records().record(SyncAudioID::recordName(u"2025-03-05_10-00-00"_qs))) << "no audio.m4a";
    Defaults::shared().set(u"syncAudio"_qs, false);
    // The file is still there and its record was built before, yet nothing is given once the
    // setting is off.
    EXPECT_FALSE(records().record(name));
}

TEST_F(SyncRecordBuildTest, LinkedFilesAreNotCarried)
{
    // The links below all lead to this file. Following one of them would send contents that do not
    // belong to the library.
    const QString outside = tempPath(u"segreto.txt"_qs);
    writeFile(outside, "fuori dalla libreria");
    const QString folder = meeting(kID);
    ASSERT_TRUE(QFile::link(outside, folder + u"/transcript.txt"_qs));
    ASSERT_TRUE(QFile::link(outside, folder + u"/notes.md"_qs));
    // A plain file first, so that the attachments folder exists: QFile::link() does not create it.
    writeFile(folder + u"/attachments/x"_qs, "x");
    ASSERT_TRUE(QFile::link(outside, folder + u"/attachments/collegato.txt"_qs));
    reload();
    const SyncRecord record = built(kID);
    EXPECT_FALSE(record.contains(u"transcript"_qs));
    // Linked notes are treated like missing ones: the record is still built, with an empty text.
    EXPECT_EQ(record.string(u"notes"_qs), QString());
    EXPECT_FALSE(records().record(SyncAttachmentID::recordName(kID, u"collegato.txt"_qs)));
}
