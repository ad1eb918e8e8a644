/*
 * Drives NoteSearch over a meeting list, a library and an index that the tests own, and checks
 * note writes, indexed search and the fallback used when the index cannot answer. Meetings are
 * made on disk, loaded into the list and synced to the index; searches then turn index hits into
 * meetings of the current list. With an index that cannot open, title matches come back at once
 * and a file scan reports later through a callback. The last part makes both kinds of note write
 * fail and checks the error, the notice, the disk and the index. Index writes happen in the
 * background, so tests wait for idle before they ask.
 */
#include "Core/store/NoteSearch.h"

#include "Core/base/Log.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingLibrary.h"
#include "tests/ai/QtPrinters.h"
#include "tests/store/StoreFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

namespace {

// Expected in full: the tests compare these with the returned error and also look for the title
// and body in the log, so the caller and the user are held to the same wording.
const StoreError kNotesNotSaved{.kind = StoreError::Kind::notSaved,
    .title = QStringLiteral("Norvane · Modifica non salvata"),
    .body = QStringLiteral("Non sono riuscito a salvare le note (disco pieno o cartella non scrivibile). "
                           "Copia il testo altrove per non perderlo.")};
const StoreError kNoteNotAppended{.kind = StoreError::Kind::notSaved,
    .title = QStringLiteral("Norvane · Appunto non salvato"),
    .body = QStringLiteral("Non sono riuscito a scrivere l'appunto (disco pieno o cartella non scrivibile).")};

// An ASSERT here leaves this helper and not the test that called it, which goes on with the
// failure recorded. The file is closed when the function returns, so a reader after the call sees
// the bytes.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// with non-empty content to prove that the file is still there.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kFirst = QStringLiteral("2025-03-01_10-00-00");
const QString kSecond = QStringLiteral("2025-03-02_10-00-00");

// The component over a library of its own and an index in the test's folder: nothing here
// goes through the store or the shared index.
class NoteSearchComponentTest : public StoreTest
{
protected:
    // The sink captures this fixture, so it has to be taken out again in TearDown before the
    // fixture is destroyed.
    void SetUp() override
    {
        StoreTest::SetUp();
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_lines.append(line); });
        m_index = std::make_unique<MeetingIndex>(tempPath(QStringLiteral("own-index.sqlite")));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the index goes while the sink and the base fixture
        // are still in place.
        m_index.reset();
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    // Assigns into the same list object that m_search was built with, so a reload reaches the
    // component without any further call.
    void load() { m_meetings = m_library.load(root()); }

    // Gives a copy, so a test may change the meeting without touching the list. An unknown id is
    // recorded as a failure and yields a default Meeting, which lets the test run on.
    Meeting loaded(const QString &id) const
    {
        for (const Meeting &m : m_meetings)
            if (m.id == id)
                return m;
        ADD_FAILURE() << "no meeting " << id.toStdString();
        return {};
    }

    // Without a desktop session a notice ends up as a log line.
    bool noticed(const StoreError &notice) const
    {
        // Runs what is queued on this thread first, so that a notice delivered through the event
        // loop is in m_lines before it is read. Title and body have to be in the same line.
        QCoreApplication::processEvents();
        for (const QString &line : m_lines)
            if (line.contains(notice.title) && line.contains(notice.body))
                return true;
        return false;
    }

    QStringList hits(const QString &query)
    {
        // Index writes are queued; asking before they are done could miss a text that was just
        // saved.
        m_index->waitForIdle();
        QStringList ids;
        for (const NoteSearch::SearchResult &result : m_search.searchResults(query))
            ids.append(result.meeting.id);
        return ids;
    }

    // Null until SetUp makes it, which is why the lambda handed to m_search looks it up at call
    // time and does not bind the index during construction.
    std::unique_ptr<MeetingIndex> m_index;
    MeetingLibrary m_library;
    QList<Meeting> m_meetings;
    // Declared after the list and the library it is built from, so it is constructed after them
    // and destroyed before them.
    NoteSearch m_search{m_meetings, m_library, [this]() -> MeetingIndex & { return *m_index; }};
    QStringList m_lines;
};

TEST_F(NoteSearchComponentTest, WritesAndSearchesUseTheIndexItWasHanded)
{
    const QString dir = meeting(kFirst, {{QStringLiteral("notes.md"), "# Vecchie"}});
    load();
    m_search.syncIndex();

    ASSERT_TRUE(m_search.saveNotes(QStringLiteral("# Nuove\nfornitore scelto"), loaded(kFirst), false));
    EXPECT_EQ(readFile(dir + QStringLiteral("/notes.md")), "# Nuove\nfornitore scelto");
    ASSERT_TRUE(m_search.appendPersonalNote(QStringLiteral("promemoria zebra"), loaded(kFirst)));
    EXPECT_EQ(readFile(dir + QStringLiteral("/mynotes.md")), "promemoria zebra");
    EXPECT_EQ(hits(QStringLiteral("fornitore")), QStringList{kFirst});
    EXPECT_EQ(hits(QStringLiteral("zebra")), QStringList{kFirst});
    EXPECT_TRUE(m_lines.isEmpty()) << m_lines.join(u'\n').toStdString();

    // One word is in mynotes.md and the other in notes.md: either is enough for a match, and the
    // meeting is still given once.
    const std::optional<QStringList> any = m_search.searchAny()(QStringLiteral("zebra o fornitore?"), 5);
    EXPECT_EQ(any, std::optional<QStringList>(QStringList{kFirst}));
    // The shared index was never opened.
    EXPECT_FALSE(QFileInfo::exists(MeetingIndex::defaultDatabasePath()));
}

TEST_F(NoteSearchComponentTest, FollowsTheListItWasHandedAtEveryCall)
{
    meeting(kFirst, {{QStringLiteral("notes.md"), "# Uno\nbudget approvato"}});
    meeting(kSecond, {{QStringLiteral("transcript.txt"), "si parla del budget"}});
    load();
    m_search.syncIndex();
    EXPECT_EQ(hits(QStringLiteral("budget")).size(), 2);
    EXPECT_EQ(m_search.search(QStringLiteral("BUDGET")).size(), 2);

    // A later list (as a reload publishes it) is what the results are drawn from.
    QDir(folder(kSecond)).removeRecursively();
    load();
    ASSERT_EQ(m_meetings.size(), 1);
    // The index still knows kSecond here, so its hit is dropped because the list no longer has
    // that id.
    EXPECT_EQ(hits(QStringLiteral("budget")), QStringList{kFirst});
    EXPECT_EQ(m_search.search(QStringLiteral("budget")).size(), 1);
    // The index still holds the folder that is gone until the next sync.
    const std::optional<QList<MeetingIndex::Hit>> stale = m_index->search(QStringLiteral("parla"), 10);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->size(), 1);
    m_search.syncIndex();
    m_index->waitForIdle();
    // An empty list, not nullopt: the index did answer and found nothing. A failed query would not
    // compare equal.
    EXPECT_EQ(m_index->search(QStringLiteral("parla"), 10), QList<MeetingIndex::Hit>());

    // A meeting the library has not read yet is indexed with a fingerprint of its own.
    meeting(kSecond, {{QStringLiteral("notes.md"), "# Due\ncalendario nuovo"}});
    // Appended by hand from a separate listing, so m_library has no record of the files of this
    // meeting when syncIndex asks for it.
    for (const Meeting &m : MeetingLibrary::list(root()))
        if (m.id == kSecond)
            m_meetings.append(m);
    ASSERT_EQ(m_meetings.size(), 2);
    m_search.syncIndex();
    EXPECT_EQ(hits(QStringLiteral("calendario")), QStringList{kSecond});
}

TEST_F(NoteSearchComponentTest, WithoutAnAnsweringIndexTitlesAnswerAtOnceAndTheFilesAreScannedElsewhere)
{
    const QString third = QStringLiteral("2025-03-03_10-00-00");
    meeting(kFirst, {{QStringLiteral("meta.json"), R"({"title":"Revisione BUDGET"})"}});
    meeting(kSecond, {{QStringLiteral("mynotes.md"), "budget solo nei miei appunti"}});
    meeting(third, {{QStringLiteral("notes.md"), "# Terza\nil budget sta nelle note"}});
    load();
    // A folder where the database file should be: this index cannot answer.
    const QString path = tempPath(QStringLiteral("broken-index.sqlite"));
    ASSERT_TRUE(QDir().mkpath(path));
    MeetingIndex broken(path);
    // Shares the list and library with m_search but has its own index. The lambda holds a
    // reference to broken, which is declared first and so outlives this object.
    NoteSearch scanning(m_meetings, m_library, [&broken]() -> MeetingIndex & { return broken; });
    QObject context;
    int scans = 0;
    scanning.setScanned(&context, [&scans] { ++scans; });
    scanning.syncIndex();
    broken.waitForIdle();
    const auto ids = [](const QList<NoteSearch::SearchResult> &results) {
        QStringList out;
        for (const NoteSearch::SearchResult &result : results)
            out.append(result.meeting.id);
        return out;
    };

    // A text typed and replaced before its scan is done is never told.
    (void)scanning.searchResults(QStringLiteral("zzz"));
    // The tab and the space are trimmed: the scan started here answers the plain "budget" asked
    // further down.
    const QList<NoteSearch::SearchResult> found = scanning.searchResults(QStringLiteral("\tbudget "));
    EXPECT_EQ(ids(found), QStringList{kFirst}); // the titles, at once
    ASSERT_TRUE(waitUntil([&] { return scans >= 1; }));
    // One more pass over the events, so that a late report for "zzz" would be counted and break
    // the check for exactly one.
    QCoreApplication::processEvents();
    EXPECT_EQ(scans, 1);
    const QList<NoteSearch::SearchResult> scanned = scanning.searchResults(QStringLiteral("budget"));
    EXPECT_EQ(ids(scanned), (QStringList{third, kFirst})); // list order; personal notes are not searched
    for (const NoteSearch::SearchResult &result : scanned)
        EXPECT_TRUE(result.snippet.isEmpty());
    // No answer at all, which a caller can tell from an empty list meaning nothing was found.
    EXPECT_EQ(scanning.searchAny()(QStringLiteral("budget"), 5), std::nullopt);

    // A sync drops the scan: the notes may have changed.
    scanning.syncIndex();
    // Back to the title match alone, because the scanned results are gone; this call also starts
    // the scan counted next.
    EXPECT_EQ(ids(scanning.searchResults(QStringLiteral("budget"))), QStringList{kFirst});
    ASSERT_TRUE(waitUntil([&] { return scans == 2; }));
}

// The search the window makes: the index asked and the hits looked up on another thread, over
// the list of that moment, then taken on this one. The results are those of the list published
// by then, whether the index answers or not.
TEST_F(NoteSearchComponentTest, AnAnswerMadeElsewhereGivesTheResultsOfTheListOfTheMoment)
{
    const QString third = QStringLiteral("2025-03-03_10-00-00");
    meeting(kFirst, {{QStringLiteral("meta.json"), R"({"title":"Budget di marzo"})"}});
    meeting(kSecond, {{QStringLiteral("notes.md"), "# Due\nil budget approvato"}});
    meeting(third, {{QStringLiteral("transcript.txt"), "si parla di altro"}});
    load();
    const QString path = tempPath(QStringLiteral("broken-index.sqlite"));
    ASSERT_TRUE(QDir().mkpath(path));
    MeetingIndex broken(path);
    NoteSearch scanning(m_meetings, m_library, [&broken]() -> MeetingIndex & { return broken; });
    QObject context;
    int scans = 0;
    scanning.setScanned(&context, [&scans] { ++scans; });
    m_search.syncIndex();
    scanning.syncIndex();
    m_index->waitForIdle();
    broken.waitForIdle();

    // launch::async forces a real second thread, and get() blocks until it is done, so holding the
    // index by reference is fine. The lookup is moved in, having been taken on the calling thread.
    const auto elsewhere = [](MeetingIndex &index, const QString &query, NoteSearch::Lookup lookup) {
        return std::async(std::launch::async, [&index, query, lookup = std::move(lookup)] {
            return NoteSearch::answer(index, query, lookup);
        }).get();
    };
    // Id, title and snippet joined by spaces. An empty snippet leaves a trailing space, hence the
    // expected " Budget di marzo " below.
    const auto shown = [](const QList<NoteSearch::SearchResult> &results) {
        QStringList out;
        for (const NoteSearch::SearchResult &result : results)
            out.append(result.meeting.id + u' ' + result.meeting.title + u' ' + result.snippet);
        return out;
    };
    const auto ids = [](const QList<NoteSearch::SearchResult> &results) {
        QStringList out;
        for (const NoteSearch::SearchResult &result : results)
            out.append(result.meeting.id);
        return out;
    };

    // Nothing changed meanwhile: the same results as asked here, snippets included.
    for (const QString &query : {QStringLiteral("budget"), QStringLiteral(" \t"), QStringLiteral("nessuno")})
        EXPECT_EQ(shown(m_search.resultsOf(query, elsewhere(*m_index, query, m_search.lookup()))),
            shown(m_search.searchResults(query)))
            << query.toStdString();
    // The index gave no answer, so the title match is returned and the scan is started from this
    // thread, in resultsOf.
    const QList<NoteSearch::SearchResult> titles
        = scanning.resultsOf(QStringLiteral("budget"), elsewhere(broken, QStringLiteral("budget"), scanning.lookup()));
    EXPECT_EQ(shown(titles), QStringList{kFirst + QStringLiteral(" Budget di marzo ")});
    ASSERT_TRUE(waitUntil([&] { return scans == 1; }));
    const QList<NoteSearch::SearchResult> scanned
        = scanning.resultsOf(QStringLiteral("budget"), elsewhere(broken, QStringLiteral("budget"), scanning.lookup()));
    // kSecond matches in its notes and kFirst in its title; the third meeting does not contain the
    // word.
    EXPECT_EQ(ids(scanned), (QStringList{kSecond, kFirst}));
    EXPECT_EQ(shown(scanned), shown(scanning.searchResults(QStringLiteral("budget"))));

    // A new list published while the worker looked: a meeting gone and one retitled.
    const NoteSearch::Lookup before = m_search.lookup();
    // Both lookups are taken before load() below, so the answers are made over a list that still
    // has kSecond and the old title of kFirst.
    const NoteSearch::Lookup beforeScan = scanning.lookup();
    put(folder(kFirst) + QStringLiteral("/meta.json"), R"({"title":"Budget di aprile"})");
    QDir(folder(kSecond)).removeRecursively();
    load();
    const QList<NoteSearch::SearchResult> indexed
        = m_search.resultsOf(QStringLiteral("budget"), elsewhere(*m_index, QStringLiteral("budget"), before));
    // The snippet is borrowed from the result itself, so this line checks the id, the new title
    // and that there is one result; value(0) gives a default on an empty list instead of
    // asserting. The next line compares the snippet with that of a direct search.
    EXPECT_EQ(shown(indexed), QStringList{kFirst + QStringLiteral(" Budget di aprile ") + indexed.value(0).snippet});
    EXPECT_EQ(shown(indexed), shown(m_search.searchResults(QStringLiteral("budget"))));
    // The earlier scan had found kSecond too; it must not come back from a lookup older than its
    // removal.
    EXPECT_EQ(
        shown(scanning.resultsOf(QStringLiteral("budget"), elsewhere(broken, QStringLiteral("budget"), beforeScan))),
        QStringList{kFirst + QStringLiteral(" Budget di aprile ")});
}

// How a note write is made to fail, and what must stay on disk afterwards.
struct FailedWrite {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Runs on the test's own copy after the meeting was loaded and indexed in good order. It may
    // damage the disk or the Meeting itself.
    std::function<void(Meeting &meeting)> spoil;
    // Called with the meeting's folder after both writes were refused, so one check covers the
    // pair.
    std::function<void(const QString &folder)> checkKept;
};

// Lets gtest print the case by name instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &out, const FailedWrite &c)
{
    return out << c.name;
}

class NoteWriteFailureTest : public NoteSearchComponentTest, public ::testing::WithParamInterface<FailedWrite>
{
};

TEST_P(NoteWriteFailureTest, TheNoticeShownIsTheErrorReturnedAndNothingIsIndexed)
{
    const FailedWrite &c = GetParam();
    meeting(kFirst, {{QStringLiteral("notes.md"), "# Note"}});
    load();
    m_search.syncIndex();
    Meeting m = loaded(kFirst);
    c.spoil(m);

    const StoreResult saved = m_search.saveNotes(QStringLiteral("# Nuove\nzafferano"), m, true);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kNotesNotSaved);
    EXPECT_TRUE(noticed(kNotesNotSaved));

    const StoreResult appended = m_search.appendPersonalNote(QStringLiteral("cardamomo"), m);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(), kNoteNotAppended);
    EXPECT_TRUE(noticed(kNoteNotAppended));

    c.checkKept(m.folder);
    // Both words occur only in the refused texts, so a hit would mean that the index holds
    // something the disk does not.
    EXPECT_TRUE(hits(QStringLiteral("zafferano")).isEmpty());
    EXPECT_TRUE(hits(QStringLiteral("cardamomo")).isEmpty());
}

const FailedWrite kFailedWrites[] = {
    {"file_where_the_meeting_folder_was",
        [](Meeting &m) {
            ASSERT_TRUE(QDir(m.folder).removeRecursively());
            put(m.folder, "non una cartella");
        },
        [](const QString &folder) { EXPECT_EQ(bytesOf(folder), "non una cartella"); }},
    {"notes_that_are_not_utf8",
        [](Meeting &m) {
            // Neither file is valid UTF-8. In the second, \xc3 opens a two-byte sequence and needs
            // a byte from \x80 to \xbf after it, but \x28 is a plain parenthesis.
            put(m.folder + QStringLiteral("/notes.md"), "# Note \xe8\xff");
            put(m.folder + QStringLiteral("/mynotes.md"), "mie \xc3\x28");
        },
        [](const QString &folder) {
            EXPECT_EQ(bytesOf(folder + QStringLiteral("/notes.md")), "# Note \xe8\xff");
            EXPECT_EQ(bytesOf(folder + QStringLiteral("/mynotes.md")), "mie \xc3\x28");
        }},
    {"folders_where_the_notes_should_be",
        [](Meeting &m) {
            // The file has to go first, since mkpath cannot make a folder where a file has that
            // name.
            ASSERT_TRUE(QFile::remove(m.folder + QStringLiteral("/notes.md")));
            ASSERT_TRUE(QDir().mkpath(m.folder + QStringLiteral("/notes.md")));
            ASSERT_TRUE(QDir().mkpath(m.folder + QStringLiteral("/mynotes.md")));
        },
        [](const QString &folder) {
            EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/notes.md")).isDir());
            EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/mynotes.md")).isDir());
        }},
    {"an_id_that_is_not_one_path_component",
        [](Meeting &m) { m.id = QStringLiteral(".."); },
        [](const QString &folder) {
            // Only the id was changed and the folder still points at a writable place, so the
            // refusal comes from the id.
            EXPECT_EQ(bytesOf(folder + QStringLiteral("/notes.md")), "# Note");
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/mynotes.md")));
        }},
};

INSTANTIATE_TEST_SUITE_P(Notes, NoteWriteFailureTest, ::testing::ValuesIn(kFailedWrites), [](const auto &info) {
    return std::string(info.param.name);
});

} // namespace
