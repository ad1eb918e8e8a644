// Every read-modify-write of a JSON side file, over a file that does not read: past its read
// limit, or cut short. Nothing may be written from such a read: the file keeps its bytes where it
// is, or is set aside whole beside the new one.
#include "Core/base/FileIO.h"
#include "Core/files/ChatStore.h"
#include "Core/files/MomentsStore.h"
#include "Core/store/MetaFile.h"
#include "Core/store/ProjectFiles.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "platform/crypto/Crypto.h"
#include "tests/sync/SyncApplyTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The meeting whose folder each test creates before it writes the side file. The index rows
// deliberately hold entries of a different meeting, so what arrives for this one has no reason to
// touch them.
const QString kID = u"2026-03-04_10-00-00"_qs;

// A person and a project record as another computer sends them.
SyncRecord person(const QString &canonical)
{
    // The record name is derived from the canonical name, so the record for "Marco" is tied to the
    // entry "Marco" that the people file already holds.
    SyncRecord record(SyncRecordType::person, u"per-"_qs + MeetingStore::stableProjectID(canonical));
    record.setString(u"canonical"_qs, canonical);
    record.setString(u"aliases"_qs, u"[\"M.\"]"_qs);
    record.system().tag = u"3"_qs;
    return record;
}

// One record serves two rows of the table: its dictionary field drives the _dictionary.json case
// and its synthesis field the _synthesis.json case. Both fields carry JSON as text inside a
// string, not as nested values.
SyncRecord project(const QString &name)
{
    SyncRecord record(SyncRecordType::project, u"prj-"_qs + MeetingStore::stableProjectID(name));
    record.setString(u"name"_qs, name);
    record.setInt(u"sortIndex"_qs, 0);
    record.setString(u"dictionary"_qs, u"[\"alfa\"]"_qs);
    record.setString(u"synthesis"_qs, u"{\"sig\":\"s\",\"text\":\"t\"}"_qs);
    record.system().tag = u"4"_qs;
    return record;
}

// The fixture's pieces, open to the cases of the table.
class SyncSideFilesTest : public SyncApplyTest
{
public:
    using NorvaneTest::configHome;
    using SyncApplyTest::download;
    using SyncApplyTest::engine;
    using SyncApplyTest::meetingRecord;
    using SyncRecordTest::root;
    using SyncRecordTest::store;
};

// The two failures differ in kind. The first leaves valid JSON that is merely too long, the second
// a short file whose JSON ends too early, so a check of the size alone or of the parse alone would
// miss one of them.
enum class Failure { pastTheLimit, cutShort };
// What the test expects to find on disk after the action; the switch at its end has one branch for
// each value.
enum class Kept {
    inPlace, // the file is as it was
    aside, // set aside whole, a new file beside it
    takenIn, // a sync index of an older version: taken into the store whole, or left as it was
};

struct Case {
    const char *what;
    QString file; // relative to the storage root; "<support>/", "<config>/" and "<meeting>/" name the others
    QByteArray valid; // what the file holds before the padding or the cut
    qint64 limit; // the size past which it does not read
    Kept kept;
    // Runs after the damaged file is in place. It gets the fixture as an argument because the
    // table is built outside any test object.
    std::function<void(SyncSideFilesTest &)> act;
    // Needed in the takenIn rows, the only ones where the test calls it; the other rows leave it
    // empty, and calling an empty std::function would throw.
    std::function<bool()> tookIn = {}; // for an index taken into the store: whether its entry is there
};

const QList<Case> &cases();

// The parameter is a pair: the index of a row in cases() and the way its file is damaged. The row
// itself is looked up when the test runs.
class SideFileCase : public SyncSideFilesTest, public ::testing::WithParamInterface<std::tuple<int, Failure>>
{
};

// The table is a static inside the function, so it is built on the first call and does not depend
// on the order in which globals are initialised. The JSON samples above it are made again on each
// call, but only the first call's values reach the table.
const QList<Case> &cases()
{
    // Both people are needed: the merge case joins Anna into Marco, and the arriving person record
    // is for Marco.
    const QByteArray people = R"({"Marco":["Marco R."],"Anna":["A."]})";
    // The id "ID-C" is what the deletion case refers to as "prj-ID-C". The case that mints an id
    // asks for "Nuovo", which has none here.
    const QByteArray manifest = R"({"folders":["Clienti","Interni"],"tombstones":{},"ids":{"clienti":"ID-C"}})";
    // The dictionary and the synthesis file know only "Clienti", while the cases that save locally
    // write for "Interni". A save that took the failed read for an empty file would therefore lose
    // the "Clienti" entry, and the byte comparison would show it.
    const QByteArray dictionary = R"({"Clienti":["alfa","beta"]})";
    const QByteArray synthesis = R"({"Clienti":{"sig":"x","text":"una sintesi"}})";
    const QByteArray meta = R"({"title":"Riunione","folder":"Clienti"})";
    const QByteArray chat = R"([{"q":"domanda","a":"risposta"}])";
    const QByteArray moments = R"([{"at":12.5}])";
    const QByteArray defaults = R"({"userName":"Marco"})";
    // Entries of another meeting, which what arrives leaves as they are.
    const QString other = u"2026-01-01_09-00-00"_qs;
    // The key has to be the name the index would give this meeting and file, since tookIn looks
    // the entry up by it. The lambdas capture it by value because the table outlives this call.
    const QString att = SyncAttachmentID::recordName(other, u"vecchio.pdf"_qs);
    const QByteArray attachments
        = R"({")" + att.toUtf8() + R"(":{"meeting":"2026-01-01_09-00-00","name":"vecchio.pdf","size":3,"mtime":4}})";
    const QString aud = SyncAudioID::recordName(other);
    const QByteArray audio = R"({")" + aud.toUtf8() + R"(":{"meeting":"2026-01-01_09-00-00","size":3,"mtime":4}})";
    const QByteArray transcripts = R"({"2026-01-01_09-00-00":{"transcript.txt":{"size":3,"mtime":4}}})";

    // Each row names one code path that reads a side file, changes it and writes it back. A new
    // path of that kind needs a row here, with the read limit that path applies: jsonLimit or
    // textLimit.
    static const QList<Case> all{
        {"a project id minted into _folders.json",
            u"_folders.json"_qs,
            manifest,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &) { (void)FoldersManifest::projectID(u"Nuovo"_qs); }},
        {"a project deleted on another computer, in _folders.json",
            u"_folders.json"_qs,
            manifest,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &t) { t.engine().applyDeletion(u"prj-ID-C"_qs); }},
        {"a person from another computer, in _people.json",
            u"_people.json"_qs,
            people,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &t) { t.engine().apply(person(u"Marco"_qs)); }},
        {"two people merged here, in _people.json",
            u"_people.json"_qs,
            people,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &t) {
                // The side file is written after the fixture is set up, so the store is reloaded
                // first and the merge starts from what is on disk now.
                t.store().reload();
                (void)t.store().mergePerson(u"Anna"_qs, u"Marco"_qs);
            }},
        {"a project from another computer, in _dictionary.json",
            u"_dictionary.json"_qs,
            dictionary,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &t) { t.engine().apply(project(u"Clienti"_qs)); }},
        {"terms saved here, in _dictionary.json",
            u"_dictionary.json"_qs,
            dictionary,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &) { (void)ProjectFiles::saveDictionary(u"Interni"_qs, {u"gamma"_qs}); }},
        {"a project from another computer, in _synthesis.json",
            u"_synthesis.json"_qs,
            synthesis,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &t) { t.engine().apply(project(u"Clienti"_qs)); }},
        {"a synthesis written here, in _synthesis.json",
            u"_synthesis.json"_qs,
            synthesis,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &) { ProjectFiles::saveSynthesis(u"Interni"_qs, u"testo"_qs, u"firma"_qs); }},
        {"a meeting from another computer, in meta.json",
            u"<meeting>/meta.json"_qs,
            meta,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &t) {
                SyncRecord record = SyncSideFilesTest::meetingRecord(kID, u"# Riunione"_qs);
                // A title other than the one in the file, so that a merge written out after the
                // failed read could not leave the same bytes.
                record.setString(u"meta"_qs, u"{\"title\":\"Altro titolo\"}"_qs);
                t.engine().apply(record);
            }},
        {"audio held here, in meta.json",
            u"<meeting>/meta.json"_qs,
            meta,
            FileIO::jsonLimit,
            Kept::inPlace,
            [](SyncSideFilesTest &t) { (void)MeetingStore::setAudioHeld(true, t.root() + u'/' + kID); }},
        {"a question answered, in chat.json",
            u"<meeting>/chat.json"_qs,
            chat,
            FileIO::textLimit,
            Kept::aside,
            [](SyncSideFilesTest &t) {
                // Load, append and save follow each other with no check in between, as a plain
                // caller would do it. The new pair is saved whatever the load gave back, so the
                // unread file has to be moved aside for its history to survive.
                const QString folder = t.root() + u'/' + kID;
                QList<QAPair> pairs = ChatStore::load(folder);
                pairs.append(QAPair{.question = u"nuova"_qs, .answer = u"sì"_qs});
                ChatStore::save(pairs, folder);
            }},
        {"a moment marked, in moments.json",
            u"<meeting>/moments.json"_qs,
            moments,
            FileIO::textLimit,
            Kept::aside,
            [](SyncSideFilesTest &t) {
                const QString folder = t.root() + u'/' + kID;
                QList<Moment> marked = MomentsStore::load(folder);
                marked.append(Moment{30});
                MomentsStore::save(marked, folder);
            }},
        {"a setting changed, in defaults.json",
            u"<config>/defaults.json"_qs,
            defaults,
            FileIO::textLimit,
            Kept::aside,
            [](SyncSideFilesTest &t) {
                // The same path that "<config>/defaults.json" expands to in the test, so the
                // object opens the damaged file.
                Defaults settings(t.configHome() + u"/Norvane/defaults.json"_qs);
                settings.set(u"theme"_qs, u"scuro"_qs);
            }},
        {"an attachment arrived, in the attachment index",
            u"<support>/attachments.json"_qs,
            attachments,
            FileIO::jsonLimit,
            Kept::takenIn,
            [](SyncSideFilesTest &t) {
                SyncRecord record(SyncRecordType::attachment, SyncAttachmentID::recordName(kID, u"nuovo.pdf"_qs));
                record.setString(u"meeting"_qs, kID);
                record.setString(u"name"_qs, u"nuovo.pdf"_qs);
                record.setAsset(u"file"_qs, t.download("pdf"));
                record.system().tag = u"5"_qs;
                t.engine().applyBatch({record}, {});
            },
            [att] { return SyncAttachmentIndex::entry(att).has_value(); }},
        {"audio arrived, in the audio index",
            u"<support>/audio-sync.json"_qs,
            audio,
            FileIO::jsonLimit,
            Kept::takenIn,
            [](SyncSideFilesTest &t) {
                // The audio record is named from the meeting alone, where an attachment also needs
                // its file name.
                SyncRecord record(SyncRecordType::audio, SyncAudioID::recordName(kID));
                record.setString(u"meeting"_qs, kID);
                record.setString(u"name"_qs, u"audio.m4a"_qs);
                record.setAsset(u"file"_qs, t.download("m4a"));
                record.system().tag = u"5"_qs;
                t.engine().applyBatch({record}, {});
            },
            [aud] { return SyncAudioIndex::entry(aud).has_value(); }},
        {"a transcript arrived, in the transcript index",
            u"<support>/transcripts.json"_qs,
            transcripts,
            FileIO::jsonLimit,
            Kept::takenIn,
            [](SyncSideFilesTest &t) {
                // A transcript has no record of its own: it travels as an asset of the meeting
                // record.
                SyncRecord record = SyncSideFilesTest::meetingRecord(kID, u"# Riunione"_qs);
                record.setAsset(u"transcript"_qs, t.download("parole"));
                t.engine().applyBatch({record}, {});
            },
            [other] { return !SyncTranscriptIndex::filesOf(other).isEmpty(); }},
    };
    return all;
}

} // namespace

TEST_P(SideFileCase, NothingIsWrittenFromAReadThatFailed)
{
    const Case &c = cases().at(std::get<0>(GetParam()));
    const bool big = std::get<1>(GetParam()) == Failure::pastTheLimit;
    SCOPED_TRACE(std::string(c.what) + (big ? ", past the read limit" : ", cut short"));
    // Creates the meeting folder first, so that the side files under "<meeting>/" have a place and
    // the actions find a meeting to work on.
    meeting(kID, {{u"notes.md"_qs, "# Riunione"}});
    QString path = c.file;
    path.replace(u"<support>"_qs, Storage::appSupportDirectory());
    path.replace(u"<config>"_qs, configHome() + u"/Norvane"_qs);
    path.replace(u"<meeting>"_qs, root() + u'/' + kID);
    // A path that began with a placeholder is absolute by now; what is still relative, such as
    // "_people.json", belongs below the storage root.
    if (!path.startsWith(u'/'))
        path = root() + u'/' + path;
    // Past the limit: valid JSON all the same, the rest white space.
    const QByteArray bytes
        = big ? c.valid + QByteArray(c.limit + 1 - c.valid.size(), ' ') : c.valid.left(c.valid.size() - 7);
    // The long form is exactly limit + 1 bytes, the smallest size that fails. The short form loses
    // its last 7 bytes: [{"at":12.5}] has 13 and becomes [{"at", which no longer parses.
    writeFile(path, bytes);

    c.act(*this);

    const QDir folder = QFileInfo(path).dir();
    const QString name = QFileInfo(path).fileName();
    switch (c.kept) {
    case Kept::inPlace:
        // Bytes are compared, not parsed JSON, so even a rewrite with equal content would fail
        // here because it drops the padding.
        EXPECT_EQ(readFile(path), bytes) << "written over";
        break;
    case Kept::aside: {
        const QStringList aside = folder.entryList({name + u".damaged-*"_qs}, QDir::Files);
        // An assertion and not an expectation, because first() below needs a list that is not
        // empty.
        ASSERT_EQ(aside.size(), 1) << "not set aside";
        EXPECT_EQ(readFile(folder.filePath(aside.first())), bytes) << "not kept whole";
        break;
    }
    // A file past the limit may end either way, taken in or left alone. One cut short has a single
    // right outcome, to stay, which is why big is part of the condition below.
    case Kept::takenIn:
        // Gone only once its entries were in the store; left as it was when it did not read whole.
        if (QFile::exists(path))
            EXPECT_EQ(readFile(path), bytes) << "written over";
        else
            EXPECT_TRUE(big && c.tookIn()) << "gone without its entries";
        break;
    }
}

// Pairs each of the 16 rows with both failures, which makes 32 tests. The range ends before
// cases().size(), so a row added to the table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(EverySideFile,
    SideFileCase,
    ::testing::Combine(::testing::Range(0, int(cases().size())),
        ::testing::Values(Failure::pastTheLimit, Failure::cutShort)));
