/*
 * Exercises note writing, fingerprints and search through MeetingStore and the shared index, plus
 * the index input that NoteSearch makes from a library. Tests write meeting folders, reload the
 * store so that it lists them and feeds the index, wait for the index to be idle, then search.
 * Fingerprints tie an index entry to the title, the project and the modification times of three
 * files. Where a folder blocks the database path, the same searches go through titles and a file
 * scan. Failed writes must leave the disk as it was and show a notice, which the tests read from
 * the captured log.
 */
#include "Core/store/MeetingStore.h"

#include "Core/base/Log.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/NoteSearch.h"
#include "tests/ai/QtPrinters.h"
#include "tests/store/StoreFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Looked for as parts of a log line, title and body together, so whatever else the line holds does
// not matter.
const QString kNotesTitle = QStringLiteral("Norvane · Modifica non salvata");
const QString kNotesBody = QStringLiteral("Non sono riuscito a salvare le note (disco pieno o cartella non "
                                          "scrivibile). Copia il testo altrove per non perderlo.");
const QString kAppendTitle = QStringLiteral("Norvane · Appunto non salvato");
const QString kAppendBody
    = QStringLiteral("Non sono riuscito a scrivere l'appunto (disco pieno o cartella non scrivibile).");

class NoteSearchTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_lines.append(line); });
    }
    void TearDown() override
    {
        // The sink set in SetUp captures this fixture and appends to m_lines; left in place, it
        // would be called on a destroyed object by the next log line.
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    // Without a desktop session a notice ends up as a log line.
    bool noticed(const QString &title, const QString &body) const
    {
        // Lets queued events run before the lines are read, so a notice posted to this thread is
        // not missed.
        QCoreApplication::processEvents();
        for (const QString &line : m_lines)
            if (line.contains(title) && line.contains(body))
                return true;
        return false;
    }

    // Sets access and modification time alike, to the nanosecond. Qt's own file times stop at
    // milliseconds, too coarse for the fingerprint checks below.
    static void setModified(const QString &path, time_t seconds, long nanoseconds)
    {
        const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    // reload() feeds the shared index; wait until it has written.
    void reloadAndIndex()
    {
        // The order matters: reload() queues the index writes, and waiting before it would find
        // nothing to wait for.
        m_store.reload();
        MeetingIndex::shared().waitForIdle();
    }

    // Keeps the order of the results, so a comparison with a list checks the ranking as well as
    // the members.
    static QStringList ids(const QList<MeetingStore::SearchResult> &results)
    {
        QStringList out;
        for (const MeetingStore::SearchResult &result : results)
            out.append(result.meeting.id);
        return out;
    }

    // A copy, or a default Meeting when the store does not list the id; no failure is recorded
    // here, so a wrong id shows up in the checks that follow.
    Meeting loaded(const QString &id) const
    {
        const Meeting *found = find(m_store, id);
        return found ? *found : Meeting{};
    }

    MeetingStore m_store;
    QStringList m_lines;
};

TEST_F(NoteSearchTest, FingerprintIsTitleProjectAndThreeModificationTimes)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Budget | Q3"})"}, {QStringLiteral("notes.md"), "# Note"}});
    setModified(dir + QStringLiteral("/notes.md"), 1700000000, 250000000);
    m_store.reload();
    Meeting m = loaded(QStringLiteral("2025-03-04_10-00-00"));
    // 1700000000 s and 250000000 ns become 1700000000.25, and a missing file counts as 0.0. With
    // no project its field stays empty, hence the two bars in a row. The bar in the title is kept
    // as it is, without escaping.
    EXPECT_EQ(MeetingStore::fingerprint(m),
        QStringLiteral("Budget | Q3||notes.md:1700000000.25|mynotes.md:0.0|transcript.txt:0.0"));

    // Whole seconds keep a fraction; nanoseconds are not lost to milliseconds.
    writeFile(dir + QStringLiteral("/mynotes.md"), "mie");
    writeFile(dir + QStringLiteral("/transcript.txt"), "trascrizione");
    setModified(dir + QStringLiteral("/mynotes.md"), 1700000100, 0);
    setModified(dir + QStringLiteral("/transcript.txt"), 1700000200, 123456);
    m.folderName = QStringLiteral("Clienti");
    // The last stamp is 123456 ns past the second, yet .0001235 is expected. That is what a double
    // makes of it: near 1.7e9 neighbouring doubles lie about 238 ns apart, and the nearest one
    // stands for about 123501 ns, whose shortest exact spelling is this.
    EXPECT_EQ(MeetingStore::fingerprint(m),
        QStringLiteral("Budget | Q3|Clienti|notes.md:1700000000.25|mynotes.md:1700000100.0"
                       "|transcript.txt:1700000200.0001235"));

    const QString before = MeetingStore::fingerprint(m);
    m.title = QStringLiteral("Altro");
    EXPECT_NE(MeetingStore::fingerprint(m), before);
    // Put back, so that the time set next is the one difference from the fingerprint in before.
    m.title = QStringLiteral("Budget | Q3");
    // 544 ns later than the first stamp and within the same millisecond: a fingerprint cut to
    // milliseconds would not change here.
    setModified(dir + QStringLiteral("/transcript.txt"), 1700000200, 124000);
    EXPECT_NE(MeetingStore::fingerprint(m), before);
}

// The index gets a listed meeting's fingerprint as a digest, and the text made again from the
// stamps the library took only when it writes: both must be the ones the files give, or every
// start would write the whole library again.
TEST_F(NoteSearchTest, AListedMeetingsInputMakesTheFingerprintOfItsFilesAndTheFieldsItHasNow)
{
    const QString id = QStringLiteral("2025-03-04_10-00-00");
    const QString dir = meeting(id,
        {{QStringLiteral("meta.json"), R"({"title":"Budget","folder":"Clienti"})"},
            {QStringLiteral("notes.md"), "# Note"},
            {QStringLiteral("transcript.txt"), "parlato"}});
    setModified(dir + QStringLiteral("/notes.md"), 1700000000, 250000000);
    setModified(dir + QStringLiteral("/transcript.txt"), 1700000200, 123456);
    MeetingLibrary library;
    ASSERT_EQ(library.load(root()).size(), 1);
    Meeting listed = library.meetings().first();

    // Checks one input against the expected text: the fingerprint comes from a function and a
    // digest, the text field stays null, and the digest has to be that of the very text the
    // function makes.
    const auto expectInput = [&](const Meeting &m, const QString &text) {
        const MeetingIndexInput input = NoteSearch::libraryInput(m, library);
        ASSERT_TRUE(input.makeFingerprint);
        EXPECT_TRUE(input.fingerprint.isNull()); // not kept as text
        EXPECT_EQ(input.fingerprintText(), text);
        EXPECT_EQ(input.fingerprintDigest, MeetingIndex::digest(text));
        EXPECT_EQ(input.id, m.id);
        EXPECT_EQ(input.title, m.title);
    };
    expectInput(listed, MeetingStore::fingerprint(listed));
    // The literal is checked too, because the comparison above would also pass if both ways of
    // making the text changed together.
    EXPECT_EQ(MeetingStore::fingerprint(listed),
        QStringLiteral("Budget|Clienti|notes.md:1700000000.25|mynotes.md:0.0|transcript.txt:1700000200.0001235"));

    // Fields edited since the load: the stamps as taken, the fields as they are.
    listed.title = QStringLiteral("Altro");
    // A project that is not set gives an empty field, so the text expected next starts with
    // "Altro||".
    listed.folderName.reset();
    expectInput(listed,
        QStringLiteral("Altro||notes.md:1700000000.25|mynotes.md:0.0|transcript.txt:1700000200.0001235"));

    // A meeting the library does not list gets the text from its files now.
    Meeting other = listed;
    // Copied from the listed meeting, so it keeps the title "Altro" but has an id and a folder the
    // library did not load.
    other.id = QStringLiteral("2025-03-05_10-00-00");
    other.folder = meeting(other.id, {{QStringLiteral("notes.md"), "# Altra"}});
    const MeetingIndexInput input = NoteSearch::libraryInput(other, library);
    // No function this time: the text itself is in the input, and fingerprintText() returns it
    // unchanged.
    EXPECT_FALSE(input.makeFingerprint);
    EXPECT_EQ(input.fingerprint, MeetingStore::fingerprint(other));
    EXPECT_EQ(input.fingerprintText(), input.fingerprint);
}

TEST_F(NoteSearchTest, IndexInputReadsTheNoteTextsWhenAsked)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"),
        {{QStringLiteral("notes.md"), "# Note\nbudget"},
            {QStringLiteral("mynotes.md"), ""},
            {QStringLiteral("transcript.txt"), "parlato"}});
    m_store.reload();
    const MeetingIndexInput input = MeetingStore::indexInput(loaded(QStringLiteral("2025-03-04_10-00-00")));
    EXPECT_EQ(input.id, QStringLiteral("2025-03-04_10-00-00"));
    // There is no meta.json, so the title comes from the heading of notes.md.
    EXPECT_EQ(input.title, QStringLiteral("Note"));
    EXPECT_EQ(input.fingerprint, MeetingStore::fingerprint(loaded(QStringLiteral("2025-03-04_10-00-00"))));
    // The texts are joined by a blank line, and the empty mynotes.md adds neither text nor a
    // second separator between the notes and the transcript.
    EXPECT_EQ(input.body(), QStringLiteral("# Note\nbudget\n\nparlato"));

    // Read at call time; a file that is not UTF-8 is left out.
    writeFile(dir + QStringLiteral("/mynotes.md"), "mie note");
    // The byte \xff cannot occur in UTF-8, so the transcript drops out while the notes beside it
    // are still read. The same input object is used on purpose: body() must read the files again.
    writeFile(dir + QStringLiteral("/transcript.txt"), "\xff\xfe rotto");
    EXPECT_EQ(input.body(), QStringLiteral("# Note\nbudget\n\nmie note"));

    QDir(dir).removeRecursively();
    // Null and empty strings compare equal in Qt, so this asks for no text and not for a
    // particular kind of empty.
    EXPECT_EQ(input.body(), QString());
}

struct AppendCase {
    const char *name;
    // nullopt means that mynotes.md does not exist before the append, which is a different case
    // from a file holding only white space.
    std::optional<QByteArray> present;
    QString text;
    // The whole file after the append, byte for byte, so a stray line break at either end fails
    // the case.
    QByteArray expected;
};

// Lets gtest name the case in its messages instead of printing raw bytes.
std::ostream &operator<<(std::ostream &out, const AppendCase &c)
{
    return out << c.name;
}

class AppendPersonalNoteTest : public NoteSearchTest, public ::testing::WithParamInterface<AppendCase>
{
};

TEST_P(AppendPersonalNoteTest, AppendsAfterTheTrimmedNotes)
{
    const AppendCase &c = GetParam();
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"));
    if (c.present)
        writeFile(dir + QStringLiteral("/mynotes.md"), *c.present);
    m_store.reload();
    EXPECT_TRUE(m_store.appendPersonalNote(c.text, loaded(QStringLiteral("2025-03-04_10-00-00"))));
    EXPECT_EQ(readFile(dir + QStringLiteral("/mynotes.md")), c.expected);
    EXPECT_FALSE(noticed(kAppendTitle, kAppendBody));
}

// Notes already there are trimmed at both ends and parted from the new text by a blank line: "\n
// prima riga\n\n\n" and "altro" give "prima riga\n\naltro". Blank notes count as none, so no
// separator is written. The new text is not trimmed: "a" and "  b \n" give "a\n\n  b \n".
INSTANTIATE_TEST_SUITE_P(Notes,
    AppendPersonalNoteTest,
    ::testing::Values(AppendCase{"missing", std::nullopt, QStringLiteral("primo"), "primo"},
        AppendCase{"blank", QByteArray(" \n\n \t\n"), QStringLiteral("primo"), "primo"},
        AppendCase{
            "text_and_breaks", QByteArray("\n  prima riga\n\n\n"), QStringLiteral("altro"), "prima riga\n\naltro"},
        AppendCase{"given_text_untrimmed", QByteArray("a"), QStringLiteral("  b \n"), "a\n\n  b \n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NoteSearchTest, AppendKeepsNotesThatAreNotUtf8AndSaysSo)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"));
    // \xc3 asks for a continuation byte and \x28 is not one. The append trims the notes already
    // there, so it has to read them as text first; writing back a lossy decoding would destroy the
    // bytes that were damaged.
    const QByteArray damaged("appunti \xc3\x28 importanti");
    writeFile(dir + QStringLiteral("/mynotes.md"), damaged);
    m_store.reload();
    EXPECT_FALSE(m_store.appendPersonalNote(QStringLiteral("nuovo"), loaded(QStringLiteral("2025-03-04_10-00-00"))));
    EXPECT_EQ(readFile(dir + QStringLiteral("/mynotes.md")), damaged);
    EXPECT_TRUE(noticed(kAppendTitle, kAppendBody));
}

TEST_F(NoteSearchTest, AppendToAFolderThatIsGoneSaysSo)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"));
    m_store.reload();
    // Taken while the folder exists; it keeps the old path after the removal, as a caller holding
    // a stale meeting would.
    const Meeting m = loaded(QStringLiteral("2025-03-04_10-00-00"));
    QDir(dir).removeRecursively();
    EXPECT_FALSE(m_store.appendPersonalNote(QStringLiteral("nuovo"), m));
    // A write must not bring a deleted meeting back by making its folder again.
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(noticed(kAppendTitle, kAppendBody));
}

TEST_F(NoteSearchTest, SavedNotesAreWrittenAndIndexed)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"), {{QStringLiteral("notes.md"), "# Vecchie"}});
    reloadAndIndex();
    const Meeting m = loaded(QStringLiteral("2025-03-04_10-00-00"));

    ASSERT_TRUE(m_store.saveNotes(QStringLiteral("# Nuove\nfornitore scelto"), m, false));
    EXPECT_EQ(readFile(dir + QStringLiteral("/notes.md")), "# Nuove\nfornitore scelto");
    EXPECT_FALSE(noticed(kNotesTitle, kNotesBody));

    // No reload: the index alone knows the new text.
    MeetingIndex::shared().waitForIdle();
    const QList<MeetingStore::SearchResult> found = m_store.searchResults(QStringLiteral("fornitore"));
    ASSERT_EQ(ids(found), QStringList{QStringLiteral("2025-03-04_10-00-00")});
    // The match is set between U+2068 and U+2069, the Unicode marks that open and close an
    // isolate. They are invisible but part of the string, so plain text would not compare equal.
    EXPECT_EQ(found.first().snippet, QStringLiteral("# Nuove\n\u2068fornitore\u2069 scelto"));

    ASSERT_TRUE(m_store.appendPersonalNote(QStringLiteral("promemoria zebra"), m));
    MeetingIndex::shared().waitForIdle();
    EXPECT_EQ(ids(m_store.searchResults(QStringLiteral("zebra"))), QStringList{QStringLiteral("2025-03-04_10-00-00")});
}

TEST_F(NoteSearchTest, SavingKeepsNotesThatAreNotUtf8AndSaysSo)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"));
    const QByteArray damaged("# Note \xe8 importanti\n\xff\xfe");
    writeFile(dir + QStringLiteral("/notes.md"), damaged);
    reloadAndIndex();
    const Meeting m = loaded(QStringLiteral("2025-03-04_10-00-00"));

    // The autosave and a restore from the history alike.
    for (const bool force : {false, true}) {
        // Without this the notice of the first round would satisfy the check of the second.
        m_lines.clear();
        EXPECT_FALSE(m_store.saveNotes(QStringLiteral("# Nuove\nzafferano"), m, force));
        EXPECT_TRUE(noticed(kNotesTitle, kNotesBody));
    }
    EXPECT_EQ(readFile(dir + QStringLiteral("/notes.md")), damaged);
    MeetingIndex::shared().waitForIdle();
    // The word is only in the refused text, so finding it would mean that the index was fed
    // although the file was not written.
    EXPECT_TRUE(m_store.searchResults(QStringLiteral("zafferano")).isEmpty());
}

TEST_F(NoteSearchTest, SavingIntoAFolderThatIsGoneFailsAndSaysSo)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"));
    m_store.reload();
    const Meeting m = loaded(QStringLiteral("2025-03-04_10-00-00"));
    QDir(dir).removeRecursively();
    // Passing true here does not make the save recreate the folder either.
    EXPECT_FALSE(m_store.saveNotes(QStringLiteral("testo"), m, true));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(noticed(kNotesTitle, kNotesBody));
}

TEST_F(NoteSearchTest, AnIdThatIsNotOnePathComponentIsRefused)
{
    const QString dir = meeting(QStringLiteral("2025-03-04_10-00-00"), {{QStringLiteral("notes.md"), "vecchie"}});
    m_store.reload();
    // The parent folder, an id with a separator in it, and an empty one.
    for (const QString &id : {QStringLiteral(".."), QStringLiteral("a/b"), QString()}) {
        // A fresh copy for each id. Its folder stays the valid one, so a write that looked only at
        // the folder would succeed and be caught by the checks after the loop.
        Meeting m = loaded(QStringLiteral("2025-03-04_10-00-00"));
        m.id = id;
        // Cleared per id, so that each refusal has to show its own notices.
        m_lines.clear();
        EXPECT_FALSE(m_store.saveNotes(QStringLiteral("nuove"), m, false));
        EXPECT_TRUE(noticed(kNotesTitle, kNotesBody));
        EXPECT_FALSE(m_store.appendPersonalNote(QStringLiteral("nuovo"), m));
        EXPECT_TRUE(noticed(kAppendTitle, kAppendBody));
    }
    EXPECT_EQ(readFile(dir + QStringLiteral("/notes.md")), "vecchie");
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/mynotes.md")));
}

TEST_F(NoteSearchTest, SearchResultsFollowTheIndexAndDropMeetingsNoLongerListed)
{
    meeting(QStringLiteral("2025-03-01_10-00-00"),
        {{QStringLiteral("meta.json"), R"({"title":"Budget"})"}, {QStringLiteral("notes.md"), "budget budget budget"}});
    meeting(QStringLiteral("2025-03-02_10-00-00"),
        {{QStringLiteral("transcript.txt"), "si parla del budget una volta"}});
    meeting(QStringLiteral("2025-03-03_10-00-00"), {{QStringLiteral("notes.md"), "nulla"}});
    reloadAndIndex();
    // A meeting the index still holds but the library no longer lists.
    MeetingIndex::shared().update({QStringLiteral("sparita"), QStringLiteral("Budget"), QStringLiteral("x"), [] {
                                       return QStringLiteral("budget");
                                   }});
    MeetingIndex::shared().waitForIdle();

    // The expected order is taken from the index itself, less the id that is not listed, so the
    // test does not depend on how the index ranks its hits.
    QStringList expected;
    const std::optional<QList<MeetingIndex::Hit>> hits = MeetingIndex::shared().search(QStringLiteral("budget"), 200);
    ASSERT_TRUE(hits);
    for (const MeetingIndex::Hit &hit : *hits)
        if (hit.id != u"sparita")
            expected.append(hit.id);
    ASSERT_EQ(expected.size(), 2);
    EXPECT_EQ(ids(m_store.searchResults(QStringLiteral("\tbudget  "))), expected);

    // A query of spaces asks nothing; an empty answer of the index is final.
    EXPECT_TRUE(m_store.searchResults(QStringLiteral(" ")).isEmpty());
    // "udge" is inside "budget" but does not start a word. The index answers with nothing and that
    // stands, while search() on the next lines looks for the letters anywhere and finds both
    // meetings.
    EXPECT_TRUE(m_store.searchResults(QStringLiteral("udge")).isEmpty());
    EXPECT_EQ(m_store.search(QStringLiteral("udge")).size(), 2);

    // The next reload removes the folder that is gone from the index too.
    QDir(folder(QStringLiteral("2025-03-02_10-00-00"))).removeRecursively();
    reloadAndIndex();
    EXPECT_EQ(ids(m_store.searchResults(QStringLiteral("budget"))), QStringList{QStringLiteral("2025-03-01_10-00-00")});
    // The word was only in the removed transcript. Comparing with an empty list also proves that
    // the index answered, since nullopt would differ.
    EXPECT_EQ(MeetingIndex::shared().search(QStringLiteral("parla"), 200), QList<MeetingIndex::Hit>());
}

// Without an index that answers: the titles at once, then, once the store says the files were
// scanned, the scan's results.
QList<MeetingStore::SearchResult> scannedResults(MeetingStore &store, const QString &query)
{
    int told = 0;
    // Connected before the first search, so that the signal cannot come before anyone listens.
    const QMetaObject::Connection connection
        = QObject::connect(&store, &MeetingStore::searchResultsChanged, [&told] { ++told; });
    (void)store.searchResults(query);
    const bool scanned = waitUntil([&told] { return told > 0; });
    // The lambda refers to a local variable, so the connection has to end before this function
    // returns.
    QObject::disconnect(connection);
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE(scanned) << qPrintable(query);
    return store.searchResults(query);
}

TEST_F(NoteSearchTest, WithoutTheIndexTheSearchScansTheFiles)
{
    // A folder where the database file should be: the index cannot answer.
    ASSERT_TRUE(QDir().mkpath(MeetingIndex::defaultDatabasePath()));
    meeting(QStringLiteral("2025-03-01_10-00-00"), {{QStringLiteral("meta.json"), R"({"title":"Revisione BUDGET"})"}});
    meeting(QStringLiteral("2025-03-02_10-00-00"), {{QStringLiteral("transcript.txt"), "Il Budget è chiuso"}});
    meeting(QStringLiteral("2025-03-03_10-00-00"), {{QStringLiteral("notes.md"), "# Note\nbudget di marzo"}});
    meeting(QStringLiteral("2025-03-04_10-00-00"), {{QStringLiteral("mynotes.md"), "budget solo nei miei appunti"}});
    meeting(QStringLiteral("2025-03-05_10-00-00"), {{QStringLiteral("notes.md"), "\xff budget"}});
    reloadAndIndex();

    // The files have not been scanned yet, so the one meeting with the word in its title is all
    // there is.
    EXPECT_EQ(ids(m_store.searchResults(QStringLiteral(" budget\t"))),
        QStringList{QStringLiteral("2025-03-01_10-00-00")});
    const QList<MeetingStore::SearchResult> found = scannedResults(m_store, QStringLiteral(" budget\t"));
    // Latest first: the notes of the 3rd, the transcript of the 2nd, the title of the 1st. The 4th
    // has the word only in personal notes, which the scan leaves out, and the 5th is not valid
    // UTF-8, so its readable "budget" does not count.
    EXPECT_EQ(ids(found),
        (QStringList{QStringLiteral("2025-03-03_10-00-00"),
            QStringLiteral("2025-03-02_10-00-00"),
            QStringLiteral("2025-03-01_10-00-00")}));
    for (const MeetingStore::SearchResult &result : found)
        EXPECT_TRUE(result.snippet.isEmpty());
    EXPECT_TRUE(m_store.search(QStringLiteral(" \t")).isEmpty());
    // The query is matched as one phrase without regard to case; "Il Budget è chiuso" is the one
    // text that has both words in a row.
    EXPECT_EQ(m_store.search(QStringLiteral("IL BUDGET")).size(), 1);
}

TEST_F(NoteSearchTest, TheScanFindsTextsWrittenWithCombiningAccents)
{
    // Blocks the database file with a folder, so that the searches below go through titles and the
    // scan.
    ASSERT_TRUE(QDir().mkpath(MeetingIndex::defaultDatabasePath()));
    // Precomposed in the title, combining accents in the files.
    meeting(QStringLiteral("2025-03-01_10-00-00"), {{QStringLiteral("meta.json"), R"({"title":"Visita in città"})"}});
    // \xcc\x81 is U+0301, the combining acute: "e" followed by it has to match the single letter
    // "É" of the query, in the other case as well.
    meeting(QStringLiteral("2025-03-02_10-00-00"),
        {{QStringLiteral("notes.md"), "# Note\nIl perche\xcc\x81 del ritardo"}});
    meeting(QStringLiteral("2025-03-03_10-00-00"), {{QStringLiteral("transcript.txt"), "E\xcc\x80 deciso"}});
    reloadAndIndex();

    EXPECT_EQ(ids(scannedResults(m_store, QStringLiteral("PERCHÉ del"))),
        QStringList{QStringLiteral("2025-03-02_10-00-00")});
    // The other way round: here the query has the combining accent and the title the single
    // letter.
    EXPECT_EQ(ids(m_store.searchResults(QStringLiteral("citta\u0300"))), // a title: at once
        QStringList{QStringLiteral("2025-03-01_10-00-00")});
    EXPECT_EQ(ids(scannedResults(m_store, QStringLiteral("è deciso"))),
        QStringList{QStringLiteral("2025-03-03_10-00-00")});
    // Canonical equivalence only: a letter without its accent is another letter.
    EXPECT_TRUE(m_store.search(QStringLiteral("perche del")).isEmpty());
}

TEST_F(NoteSearchTest, TheQuestionContextAsksTheIndexByDefault)
{
    meeting(QStringLiteral("2025-03-01_10-00-00"),
        {{QStringLiteral("notes.md"), "# Fornitori\nScelto il fornitore Acme"}});
    // Five later meetings without the word: by date alone they would come before the one that
    // matches.
    for (int day = 2; day <= 6; ++day)
        meeting(QStringLiteral("2025-03-0%1_10-00-00").arg(day), {{QStringLiteral("notes.md"), "# Altro\nniente"}});
    reloadAndIndex();

    MeetingStore::AskContext context = m_store.askContext(QStringLiteral("Chi è il fornitore?"), 3, 200);
    ASSERT_FALSE(context.meetings.isEmpty());
    // The oldest of the six comes first, which only the match on "fornitore" can explain.
    EXPECT_EQ(context.meetings.first().id, QStringLiteral("2025-03-01_10-00-00"));

    // A search handed in replaces it.
    m_store.setSearchAny([](const QString &, int) { return std::optional<QStringList>(QStringList()); });
    context = m_store.askContext(QStringLiteral("Chi è il fornitore?"), 3, 200);
    ASSERT_FALSE(context.meetings.isEmpty());
    // The search handed in answers with an empty list, so nothing is favoured and the latest
    // meeting leads, although the index would still find the first one.
    EXPECT_EQ(context.meetings.first().id, QStringLiteral("2025-03-06_10-00-00"));
}

} // namespace
