#include "Core/files/index/MeetingIndex.h"
#include "Core/files/index/SearchHighlight.h"
#include "Core/files/index/WordTokenizer.h"

#include "tests/ai/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// ---- Query builders

struct QueryCase {
    const char *name;
    QString text;
    std::optional<QString> expected;
};

std::ostream &operator<<(std::ostream &out, const QueryCase &c)
{
    return out << c.name;
}

class FtsQueryTest : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(FtsQueryTest, BuildsQuotedPrefixTermsJoinedByAnd)
{
    EXPECT_EQ(MeetingIndex::ftsQuery(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts,
    FtsQueryTest,
    ::testing::Values(QueryCase{"two_terms", QStringLiteral("Bilancio Q3"), QStringLiteral("\"Bilancio\"* \"Q3\"*")},
        QueryCase{"empty", QString(), std::nullopt},
        QueryCase{"punctuation_only", QStringLiteral(" ?!,.-\"* "), std::nullopt},
        QueryCase{"accents_stay_in_words",
            QStringLiteral("perché l'Università"),
            QStringLiteral("\"perché\"* \"l\"* \"Università\"*")},
        QueryCase{"combining_mark_stays", QStringLiteral("perche\u0301!"), QStringLiteral("\"perche\u0301\"*")},
        // The index keeps no word of marks only: the query asks for none either.
        QueryCase{"marks_alone_are_no_word", QStringLiteral("\u20E8 \u0301\u0302 a"), QStringLiteral("\"a\"*")},
        QueryCase{"only_marks", QStringLiteral("\u20E8"), std::nullopt},
        // Nothing of the syntax survives: no column filter, operator, group or quote.
        QueryCase{"operators_are_words",
            QStringLiteral("title:x OR NEAR(a b) \"c\" -d^"),
            QStringLiteral("\"title\"* \"x\"* \"OR\"* \"NEAR\"* \"a\"* \"b\"* \"c\"* \"d\"*")},
        QueryCase{"other_scripts_and_emoji",
            QStringLiteral("会议👍🏽Ωμέγα 2025"),
            QStringLiteral("\"会议\"* \"Ωμέγα\"* \"2025\"*")}),
    [](const auto &info) { return std::string(info.param.name); });

class FtsQueryAnyTest : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(FtsQueryAnyTest, KeepsMeaningfulWordsJoinedByOr)
{
    EXPECT_EQ(MeetingIndex::ftsQueryAny(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Questions,
    FtsQueryAnyTest,
    ::testing::Values(QueryCase{"question",
                          QStringLiteral("Che cosa abbiamo deciso sul budget?"),
                          QStringLiteral("\"deciso\"* OR \"budget\"*")},
        QueryCase{"only_stopwords_and_short", QStringLiteral("chi è?"), std::nullopt},
        QueryCase{"perche_in_every_spelling",
            QStringLiteral("Perché PERCHE perche\u0301 costi"),
            QStringLiteral("\"costi\"*")},
        QueryCase{"english_stopwords",
            QStringLiteral("What did we decide with the vendor?"),
            QStringLiteral("\"decide\"* OR \"vendor\"*")},
        QueryCase{
            "lower_cased_and_digits", QStringLiteral("Città del 2025 Q3"), QStringLiteral("\"città\"* OR \"2025\"*")},
        // Two characters, though "è" written with a combining accent makes three code units.
        QueryCase{"characters_not_code_units", QStringLiteral("e\u0300e ab città"), QStringLiteral("\"città\"*")},
        QueryCase{"empty", QString(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The index on a real database

class MeetingIndexTest : public NorvaneTest
{
protected:
    QString dbPath() const { return tempPath(QStringLiteral("index.sqlite")); }

    MeetingIndexInput input(const QString &id, const QString &title, const QString &fingerprint, const QString &body)
    {
        return MeetingIndexInput{id, title, fingerprint, [this, body] {
                                     ++m_bodyCalls;
                                     return body;
                                 }};
    }

    int takeBodyCalls() { return m_bodyCalls.exchange(0); }

    static QStringList ids(const std::optional<QList<MeetingIndex::Hit>> &hits)
    {
        QStringList out;
        if (hits)
            for (const MeetingIndex::Hit &hit : *hits)
                out.append(hit.id);
        return out;
    }

    // What lies in the two tables, read straight from the file.
    QStringList column(const char *sql) const
    {
        QStringList out;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            (void)WordTokenizer::registerWith(db); // the table cannot be read without its tokenizer
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW)
                    out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        out.sort();
        return out;
    }

    void execRaw(const char *sql) const
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath()).constData(), &db), SQLITE_OK);
        (void)WordTokenizer::registerWith(db);
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    std::atomic<int> m_bodyCalls{0};
};

TEST_F(MeetingIndexTest, SyncWritesOnlyNewAndChangedMeetingsAndRemovesMissingOnes)
{
    MeetingIndex index(dbPath());
    index.sync({input(QStringLiteral("a"), QStringLiteral("Alfa"), QStringLiteral("1"), QStringLiteral("budget")),
        input(QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("1"), QStringLiteral("fornitore vecchio")),
        input(QStringLiteral("c"), QStringLiteral("Gamma"), QStringLiteral("1"), QStringLiteral("roadmap"))});
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 3);
    EXPECT_EQ(column("SELECT id FROM docs;"), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));

    // Unchanged: not one body is read.
    index.sync({input(QStringLiteral("a"), QStringLiteral("Alfa"), QStringLiteral("1"), QStringLiteral("x")),
        input(QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("1"), QStringLiteral("x")),
        input(QStringLiteral("c"), QStringLiteral("Gamma"), QStringLiteral("1"), QStringLiteral("x"))});
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 0);
    EXPECT_EQ(ids(index.search(QStringLiteral("budget"), 10)), QStringList{u"a"_qs});

    // One changed, one gone, one new: written and removed in the same pass.
    index.sync({input(QStringLiteral("a"), QStringLiteral("Alfa"), QStringLiteral("1"), QStringLiteral("x")),
        input(QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("2"), QStringLiteral("fornitore nuovo")),
        input(QStringLiteral("d"), QStringLiteral("Delta"), QStringLiteral("1"), QStringLiteral("roadmap"))});
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 2);
    EXPECT_EQ(column("SELECT id FROM docs;"), (QStringList{u"a"_qs, u"b"_qs, u"d"_qs}));
    EXPECT_EQ(column("SELECT id FROM docs_fts;"), (QStringList{u"a"_qs, u"b"_qs, u"d"_qs}));
    EXPECT_EQ(column("SELECT fingerprint FROM docs WHERE id = 'b';"), QStringList{u"2"_qs});
    EXPECT_EQ(ids(index.search(QStringLiteral("fornitore nuovo"), 10)), QStringList{u"b"_qs});
    EXPECT_EQ(ids(index.search(QStringLiteral("vecchio"), 10)), QStringList());
    EXPECT_EQ(ids(index.search(QStringLiteral("roadmap"), 10)), QStringList{u"d"_qs});

    index.sync({});
    index.waitForIdle();
    EXPECT_TRUE(column("SELECT id FROM docs;").isEmpty());
    EXPECT_TRUE(column("SELECT id FROM docs_fts;").isEmpty());
}

TEST_F(MeetingIndexTest, UpdateAlwaysRewritesAndRunsInQueueOrder)
{
    MeetingIndex index(dbPath());
    index.update(input(QStringLiteral("m"), QStringLiteral("Titolo"), QStringLiteral("f1"), QStringLiteral("prima")));
    index.update(input(QStringLiteral("m"), QStringLiteral("Titolo"), QStringLiteral("f2"), QStringLiteral("seconda")));
    // Same fingerprint as the last update: nothing to rewrite.
    index.sync({input(QStringLiteral("m"), QStringLiteral("Titolo"), QStringLiteral("f2"), QStringLiteral("terza"))});
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 2);
    EXPECT_EQ(column("SELECT id FROM docs_fts;"), QStringList{u"m"_qs}); // one row per id
    EXPECT_EQ(ids(index.search(QStringLiteral("seconda"), 10)), QStringList{u"m"_qs});
    EXPECT_EQ(ids(index.search(QStringLiteral("prima"), 10)), QStringList());
    EXPECT_EQ(ids(index.search(QStringLiteral("terza"), 10)), QStringList());

    // An update with an unchanged fingerprint still reads its body.
    index.update(input(QStringLiteral("m"), QStringLiteral("Titolo"), QStringLiteral("f2"), QStringLiteral("quarta")));
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 1);
    EXPECT_EQ(ids(index.search(QStringLiteral("quarta"), 10)), QStringList{u"m"_qs});
}

TEST_F(MeetingIndexTest, MatchesPrefixesOfEveryTermIgnoringCaseAndDiacritics)
{
    MeetingIndex index(dbPath());
    index.sync({input(QStringLiteral("both"),
                    QStringLiteral("Bilancio trimestrale"),
                    QStringLiteral("1"),
                    QStringLiteral("Chiusura del q3. Perché la Città?")),
        input(QStringLiteral("short"),
            QStringLiteral("Bilanci"),
            QStringLiteral("1"),
            QStringLiteral("Q3 e perche citta")),
        input(QStringLiteral("accents"), QStringLiteral("Note"), QStringLiteral("1"), QStringLiteral("PERCHÉ CITTÀ"))});
    index.waitForIdle();

    EXPECT_EQ(ids(index.search(QStringLiteral("Bilancio Q3"), 10)), QStringList{u"both"_qs});
    QStringList found = ids(index.search(QStringLiteral("perche citta"), 10));
    found.sort();
    EXPECT_EQ(found, (QStringList{u"accents"_qs, u"both"_qs, u"short"_qs}));
    EXPECT_EQ(ids(index.search(QStringLiteral("Città"), 10)).size(), 3);

    // Syntax in the text is only words.
    EXPECT_EQ(ids(index.search(QStringLiteral("title:Bilancio"), 10)), QStringList());
    EXPECT_TRUE(index.search(QStringLiteral("\"NEAR(q3 OR"), 10).has_value());

    // Blank text: an empty list, not "no answer".
    EXPECT_EQ(index.search(QStringLiteral(" ?! "), 10), QList<MeetingIndex::Hit>());
    EXPECT_EQ(index.searchAny(QStringLiteral("chi è?"), 10), QList<MeetingIndex::Hit>());

    found = ids(index.searchAny(QStringLiteral("Quali bilanci per la chiusura?"), 10));
    found.sort();
    EXPECT_EQ(found, (QStringList{u"both"_qs, u"short"_qs}));
}

// Characters SQLite's tokenizer alone keeps inside words (bidi isolates, newer emoji and
// currency signs, private use) separate words in notes as they do in the search text.
TEST_F(MeetingIndexTest, NotesAndSearchesCutWordsByOneRule)
{
    MeetingIndex index(dbPath());
    index.sync({input(QStringLiteral("isolates"),
                    QStringLiteral("A"),
                    QStringLiteral("1"),
                    QStringLiteral("\u2068Marco\u2069 ha chiamato")),
        input(QStringLiteral("alone"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("\u2068t")),
        input(QStringLiteral("emoji"),
            QStringLiteral("C"),
            QStringLiteral("1"),
            QStringLiteral("grazie\U0001F970mille")),
        input(QStringLiteral("money"),
            QStringLiteral("D"),
            QStringLiteral("1"),
            QStringLiteral("prezzo 5\u20BA o 7\u20BD o 1\u20BFbitcoin \uE000privato")),
        // A letter that SQLite's own tables, older, take for a separator.
        input(QStringLiteral("newer"),
            QStringLiteral("E"),
            QStringLiteral("1"),
            QStringLiteral("il segno `\uFFFD$\u1CF3\uFFFD"))});
    index.waitForIdle();

    const struct {
        QString text;
        QStringList ids;
    } cases[] = {
        {QStringLiteral("Marco"), {u"isolates"_qs}},
        {QStringLiteral("\u2068Marco\u2069 chiamato"), {u"isolates"_qs}},
        {QStringLiteral("\u2068t"), {u"alone"_qs}},
        {QStringLiteral("mille"), {u"emoji"_qs}},
        {QStringLiteral("grazie\U0001F970"), {u"emoji"_qs}},
        {QStringLiteral("bitcoin"), {u"money"_qs}},
        {QStringLiteral("privato"), {u"money"_qs}},
        {QStringLiteral("7\u20BD"), {u"money"_qs}},
        {QStringLiteral("`\uFFFD$\u1CF3"), {u"newer"_qs}},
        {QStringLiteral("segno \u1CF3"), {u"newer"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ids(index.search(c.text, 10)), c.ids);
    }

    // The note's own isolates are not taken for the marks of a match.
    const std::optional<QList<MeetingIndex::Hit>> hits = index.search(QStringLiteral("chiamato"), 10);
    ASSERT_TRUE(hits && hits->size() == 1);
    QStringList marked;
    for (const SearchHighlight::Run &run : SearchHighlight::snippetRuns(hits->first().snippet))
        if (run.marked)
            marked.append(run.text);
    EXPECT_EQ(marked, QStringList{u"chiamato"_qs});
}

TEST_F(MeetingIndexTest, AnIndexOfTheEarlierWordRuleIsRebuilt)
{
    // Version 1 cut words with SQLite's own tokenizer: "\u2068Marco\u2069" was one word.
    execRaw("CREATE TABLE docs (id TEXT PRIMARY KEY, fingerprint TEXT NOT NULL);"
            "CREATE VIRTUAL TABLE docs_fts USING fts5(id UNINDEXED, title, body, "
            "tokenize = 'unicode61 remove_diacritics 2');"
            "INSERT INTO docs VALUES ('m', '1');"
            "INSERT INTO docs_fts VALUES ('m', 'T', '\u2068Marco\u2069 ha chiamato');"
            "PRAGMA user_version=1;");
    MeetingIndex index(dbPath());
    index.sync({input(QStringLiteral("m"),
        QStringLiteral("T"),
        QStringLiteral("1"),
        QStringLiteral("\u2068Marco\u2069 ha chiamato"))});
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 1); // the same fingerprint, read again
    EXPECT_EQ(ids(index.search(QStringLiteral("Marco"), 10)), QStringList{u"m"_qs});
}

TEST_F(MeetingIndexTest, SnippetsMarkMatchesInTheBodyAndHitsComeInRankOrder)
{
    MeetingIndex index(dbPath());
    index.sync({input(QStringLiteral("once"),
                    QStringLiteral("Riunione"),
                    QStringLiteral("1"),
                    QStringLiteral("Abbiamo parlato a lungo di molte cose diverse, tra cui una volta del budget, e "
                                   "poi di tutto il resto che non c'entra nulla con l'argomento")),
        input(QStringLiteral("often"),
            QStringLiteral("Riunione"),
            QStringLiteral("1"),
            QStringLiteral("Budget, budget e ancora budget.")),
        input(QStringLiteral("title"),
            QStringLiteral("Budget"),
            QStringLiteral("1"),
            QStringLiteral("Nel testo la parola non compare.")),
        input(QStringLiteral("none"), QStringLiteral("Altro"), QStringLiteral("1"), QStringLiteral("Niente"))});
    index.waitForIdle();

    const std::optional<QList<MeetingIndex::Hit>> hits = index.search(QStringLiteral("budget"), 10);
    ASSERT_TRUE(hits);
    ASSERT_EQ(ids(hits).size(), 3);
    EXPECT_EQ(hits->at(0).id, u"often"_qs);
    EXPECT_EQ(hits->at(0).snippet,
        QStringLiteral("\u2068Budget\u2069, \u2068budget\u2069 e ancora \u2068budget\u2069."));

    for (const MeetingIndex::Hit &hit : *hits) {
        if (hit.id == u"title") {
            // Matched in the title only: the snippet still comes from the body, without marks.
            EXPECT_EQ(hit.snippet, QStringLiteral("Nel testo la parola non compare."));
        } else if (hit.id == u"once") {
            EXPECT_TRUE(hit.snippet.contains(QStringLiteral("del \u2068budget\u2069")));
            EXPECT_TRUE(
                hit.snippet.startsWith(QStringLiteral("\u2026")) || hit.snippet.endsWith(QStringLiteral("\u2026")))
                << hit.snippet.toStdString();
        }
    }

    EXPECT_EQ(ids(index.search(QStringLiteral("budget"), 1)), QStringList{u"often"_qs});
}

TEST_F(MeetingIndexTest, OtherSchemaVersionIsDroppedAndMissingTablesAreCreated)
{
    // An older file: version 0 and a table of another shape.
    execRaw("CREATE TABLE docs (id TEXT, other TEXT); INSERT INTO docs VALUES ('old', 'x');");
    {
        MeetingIndex index(dbPath());
        EXPECT_EQ(column("PRAGMA user_version;"), QStringList{u"2"_qs});
        EXPECT_EQ(column("PRAGMA journal_mode;"), QStringList{u"wal"_qs});
        EXPECT_TRUE(column("SELECT id FROM docs;").isEmpty());
        // Nothing is stored, so every meeting is written again.
        index.sync({input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("uno"))});
        index.waitForIdle();
        EXPECT_EQ(takeBodyCalls(), 1);
    }

    // The current version without the text table: created, the fingerprints kept.
    execRaw("DROP TABLE docs_fts;");
    {
        MeetingIndex index(dbPath());
        EXPECT_EQ(column("SELECT id FROM docs;"), QStringList{u"a"_qs});
        EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE name = 'docs_fts';"), QStringList{u"docs_fts"_qs});
        index.sync({input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("uno"))});
        index.waitForIdle();
        EXPECT_EQ(takeBodyCalls(), 0);
    }

    // A healthy file survives a restart as it is.
    {
        MeetingIndex index(dbPath());
        index.sync({input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("uno due"))});
        index.waitForIdle();
    }
    MeetingIndex index(dbPath());
    EXPECT_EQ(ids(index.search(QStringLiteral("due"), 10)), QStringList{u"a"_qs});
}

TEST_F(MeetingIndexTest, EveryWriteLeavesOneTextRowPerMeeting)
{
    {
        MeetingIndex index(dbPath());
    }
    // Rows of an update that never got its fingerprint written (the process ended between them).
    execRaw("INSERT INTO docs_fts (id, title, body) VALUES ('a', 'A', 'vecchio'), ('a', 'A', 'vecchio');");
    MeetingIndex index(dbPath());
    index.sync({input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("nuovo")),
        input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("ultimo"))});
    index.waitForIdle();
    EXPECT_EQ(column("SELECT body FROM docs_fts;"), QStringList{u"ultimo"_qs});
    EXPECT_EQ(column("SELECT fingerprint FROM docs;"), QStringList{u"2"_qs});

    index.update(input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("3"), QStringLiteral("aggiornato")));
    index.waitForIdle();
    EXPECT_EQ(column("SELECT body FROM docs_fts;"), QStringList{u"aggiornato"_qs});
}

TEST_F(MeetingIndexTest, AnIndexThatCannotOpenGivesNoAnswer)
{
    // A file where the folder should be: nothing can be created under it.
    writeFile(tempPath(QStringLiteral("blocked")), "x");
    MeetingIndex index(tempPath(QStringLiteral("blocked/index.sqlite")));
    index.sync({input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("uno"))});
    index.update(input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("uno")));
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 0);
    EXPECT_EQ(index.search(QStringLiteral("uno"), 10), std::nullopt);
    EXPECT_EQ(index.searchAny(QStringLiteral("uno dos tres"), 10), std::nullopt);
    // No term: answered without the database.
    EXPECT_EQ(index.search(QString(), 10), QList<MeetingIndex::Hit>());

    // A folder in place of the file: opened, but no statement can run.
    ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("dir/index.sqlite"))));
    MeetingIndex folder(tempPath(QStringLiteral("dir/index.sqlite")));
    EXPECT_EQ(folder.search(QStringLiteral("uno"), 10), std::nullopt);
}

TEST_F(MeetingIndexTest, ClosingDropsQueuedWritesAndTheNextSyncCatchesUp)
{
    QList<MeetingIndexInput> many;
    for (int i = 0; i < 500; ++i)
        many.append(input(QString::number(i), QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("testo")));
    {
        MeetingIndex index(dbPath());
        index.sync(many);
        index.sync(many);
    } // closed at once, whatever was still queued

    MeetingIndex index(dbPath());
    const int written = int(column("SELECT id FROM docs;").size());
    takeBodyCalls();
    index.sync(many);
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 500 - written);
    EXPECT_EQ(column("SELECT id FROM docs;").size(), 500);
    EXPECT_EQ(column("SELECT id FROM docs_fts;").size(), 500);
}

// ---- A damaged file

enum class Damage {
    Garbage, // not a database at all
    TextPages, // a sound database whose text-table pages were overwritten
    ReadOnly, // a sound database the process may read but not write (another user's, mode 0444)
    NoAccess, // a sound database the process may not open at all (mode 000)
};

struct OpenedIndex {
    std::unique_ptr<MeetingIndex> index;
    bool fileWritable = false; // to the index's threads, just before it opened
};

// Opens an index whose two threads meet the permission bits as an ordinary user does: root's
// capabilities to pass over them are dropped on the thread that starts them, and threads
// inherit that. Nothing changes for a user who has none.
OpenedIndex openWithoutPermissionOverride(const QString &path)
{
    OpenedIndex opened;
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) == 0) {
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            ::syscall(SYS_capset, &header, data);
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        opened.fileWritable = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        opened.index = std::make_unique<MeetingIndex>(path);
    }).join();
    return opened;
}

struct DamageCase {
    const char *name;
    Damage damage;
    bool searchFirst; // the reader meets the damage before any sync does
};

std::ostream &operator<<(std::ostream &out, const DamageCase &c)
{
    return out << c.name;
}

class DamagedIndexTest : public MeetingIndexTest, public ::testing::WithParamInterface<DamageCase>
{
protected:
    // "rara" changes between the fill and the later passes: a sync finds the damage only in
    // the pages it has to touch.
    QList<MeetingIndexInput> library(const QString &rareFingerprint = QStringLiteral("2"))
    {
        QList<MeetingIndexInput> inputs;
        for (int i = 0; i < 300; ++i)
            inputs.append(input(QString::number(i),
                QStringLiteral("Riunione %1").arg(i),
                QStringLiteral("1"),
                QStringLiteral("budget del progetto %1 con il fornitore ").arg(i).repeated(20)));
        inputs.append(
            input(QStringLiteral("rara"), QStringLiteral("Rara"), rareFingerprint, QStringLiteral("zafferano")));
        return inputs;
    }

    // Overwrites the first page of every table behind the text index; the rest stays sound.
    void overwriteTextPages()
    {
        const QStringList roots = column("SELECT rootpage FROM sqlite_master WHERE name LIKE 'docs_fts_%';");
        const int pageSize = column("PRAGMA page_size;").value(0).toInt();
        ASSERT_GE(roots.size(), 4);
        ASSERT_GT(pageSize, 0);
        ASSERT_FALSE(QFileInfo(dbPath() + QStringLiteral("-wal")).size() > 0); // all in the main file
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (const QString &root : roots) {
            ASSERT_TRUE(file.seek(qint64(root.toInt() - 1) * pageSize));
            file.write(QByteArray(pageSize, '\xAB'));
        }
    }

    // The moved-aside databases, without the journal files that went with them.
    QStringList asideFiles() const
    {
        QStringList files;
        for (const QString &name :
            QDir(tempPath(QString())).entryList({QStringLiteral("index.sqlite.damaged-*")}, QDir::Files, QDir::Name)) {
            if (!name.endsWith(QStringLiteral("-wal")) && !name.endsWith(QStringLiteral("-shm")))
                files.append(name);
        }
        return files;
    }

    // Open descriptors of this process that still point at a moved-aside file.
    static QStringList openAsideHandles()
    {
        QStringList open;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
            const QString target = fd.symLinkTarget();
            if (target.contains(QStringLiteral(".damaged-")))
                open.append(target);
        }
        return open;
    }
};

TEST_P(DamagedIndexTest, IsMovedAsideAndRebuiltByTheNextSync)
{
    const DamageCase &c = GetParam();
    if (c.damage == Damage::Garbage) {
        writeFile(dbPath(), QByteArray("these bytes are no database\n").repeated(200));
    } else {
        {
            MeetingIndex index(dbPath());
            index.sync(library(QStringLiteral("1")));
            index.waitForIdle();
        }
        if (c.damage == Damage::TextPages)
            overwriteTextPages();
        else
            ASSERT_EQ(::chmod(QFile::encodeName(dbPath()).constData(), c.damage == Damage::ReadOnly ? 0444 : 0), 0);
    }
    const QByteArray damagedBytes = readFile(dbPath());
    takeBodyCalls();

    const OpenedIndex opened = openWithoutPermissionOverride(dbPath());
    if (opened.fileWritable && (c.damage == Damage::ReadOnly || c.damage == Damage::NoAccess))
        GTEST_SKIP() << "the permission bits cannot be made to apply here";
    MeetingIndex &index = *opened.index;
    if (c.searchFirst) {
        // No answer, so the store scans the folders: neither the damaged file nor the fresh,
        // still empty one can say what is not there.
        EXPECT_EQ(index.search(QStringLiteral("zafferano"), 10), std::nullopt);
        EXPECT_EQ(index.searchAny(QStringLiteral("zafferano budget"), 10), std::nullopt);
        index.waitForIdle();
        EXPECT_EQ(asideFiles().size(), 1);
        EXPECT_EQ(index.search(QStringLiteral("zafferano"), 10), std::nullopt);
    }

    index.sync(library());
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 301); // every meeting written into the fresh file
    EXPECT_EQ(ids(index.search(QStringLiteral("zafferano"), 10)), QStringList{u"rara"_qs});
    EXPECT_EQ(ids(index.search(QStringLiteral("budget fornitore"), 500)).size(), 300);
    EXPECT_EQ(column("PRAGMA user_version;"), QStringList{u"2"_qs});
    EXPECT_EQ(column("SELECT id FROM docs;").size(), 301);

    // The damaged file sits next to the new one, as it was, and nothing holds it open.
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    EXPECT_TRUE(aside.first().startsWith(QStringLiteral("index.sqlite.damaged-")));
    EXPECT_EQ(readFile(tempPath(aside.first())), damagedBytes);
    EXPECT_EQ(openAsideHandles(), QStringList());

    // Sound again: the next sync writes nothing and nothing more is moved.
    index.sync(library());
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 0);
    EXPECT_EQ(asideFiles().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Damages,
    DamagedIndexTest,
    ::testing::Values(DamageCase{"garbage_file", Damage::Garbage, true},
        DamageCase{"text_pages_found_by_sync", Damage::TextPages, false},
        DamageCase{"text_pages_found_by_search", Damage::TextPages, true},
        // Searches would otherwise answer from rows no write can change.
        DamageCase{"read_only_file", Damage::ReadOnly, true},
        DamageCase{"file_without_access", Damage::NoAccess, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MeetingIndexTest, AnUpdateIntoADamagedFileLandsInTheFreshOne)
{
    writeFile(dbPath(), QByteArray(8192, 'x'));
    MeetingIndex index(dbPath());
    index.update(input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("uno")));
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 1);
    EXPECT_EQ(column("SELECT id FROM docs;"), QStringList{u"a"_qs});
    // One meeting is no library: still no answer until a sync has run.
    EXPECT_EQ(index.search(QStringLiteral("uno"), 10), std::nullopt);
    index.sync({input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("uno"))});
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 0);
    EXPECT_EQ(ids(index.search(QStringLiteral("uno"), 10)), QStringList{u"a"_qs});
}

TEST_F(MeetingIndexTest, OnlyTheNewestDamagedCopiesAreKept)
{
    // Older copies, one with its journal files, and a file that only looks like one.
    const QStringList older{QStringLiteral("index.sqlite.damaged-1000"),
        QStringLiteral("index.sqlite.damaged-1000-2"),
        QStringLiteral("index.sqlite.damaged-1000-10"),
        QStringLiteral("index.sqlite.damaged-2000")};
    for (const QString &name : older)
        writeFile(tempPath(name), "old");
    writeFile(tempPath(QStringLiteral("index.sqlite.damaged-1000-2-wal")), "old");
    writeFile(tempPath(QStringLiteral("index.sqlite.damaged-1000-2-shm")), "old");
    writeFile(tempPath(QStringLiteral("index.sqlite.damaged-notes")), "mine");
    writeFile(dbPath(), QByteArray(8192, 'x'));

    MeetingIndex index(dbPath());
    QStringList left = QDir(tempPath(QString())).entryList({QStringLiteral("index.sqlite.damaged-*")}, QDir::Files);
    // The copy just made, under the time of the move.
    const QStringList made = left.filter(QRegularExpression(QStringLiteral("^index\\.sqlite\\.damaged-\\d{10,}$")));
    ASSERT_EQ(made.size(), 1) << left.join(u' ').toStdString();
    EXPECT_EQ(readFile(tempPath(made.first())), QByteArray(8192, 'x'));
    left.removeAll(made.first());
    left.sort();
    EXPECT_EQ(left,
        (QStringList{QStringLiteral("index.sqlite.damaged-1000-10"),
            QStringLiteral("index.sqlite.damaged-2000"),
            QStringLiteral("index.sqlite.damaged-notes")}));
}

TEST_F(MeetingIndexTest, AMeetingWhoseTextCannotBeWrittenIsTriedAgain)
{
    {
        MeetingIndex index(dbPath());
    }
    // The text table refuses one body, as a full disk would.
    execRaw("CREATE TRIGGER refuse BEFORE INSERT ON docs_fts_content WHEN new.c2 LIKE '%rifiutato%' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    MeetingIndex index(dbPath());
    const QList<MeetingIndexInput> library{
        input(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("uno")),
        input(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("testo rifiutato"))};
    index.sync(library);
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 2);
    EXPECT_EQ(column("SELECT id FROM docs;"), QStringList{u"a"_qs});
    // Not damage: the file stays and answers.
    EXPECT_EQ(ids(index.search(QStringLiteral("uno"), 10)), QStringList{u"a"_qs});

    index.update(input(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("rifiutato")));
    index.waitForIdle();
    EXPECT_EQ(column("SELECT id FROM docs;"), QStringList{u"a"_qs});

    takeBodyCalls();
    execRaw("DROP TRIGGER refuse;");
    index.sync(library);
    index.waitForIdle();
    EXPECT_EQ(takeBodyCalls(), 1);
    EXPECT_EQ(ids(index.search(QStringLiteral("rifiutato"), 10)), QStringList{u"b"_qs});
}

// ---- Reading while a sync writes

TEST_F(MeetingIndexTest, SearchAnswersFromTheLastCommitWhileASyncHoldsItsTransaction)
{
    MeetingIndex index(dbPath());
    index.sync(
        {input(QStringLiteral("old"), QStringLiteral("Vecchia"), QStringLiteral("1"), QStringLiteral("budget"))});
    index.waitForIdle();

    // The second new meeting's body waits, with a bound, until the test lets it go: by then the
    // first one is written inside the open transaction.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    std::atomic<bool> heldToTheEnd{false};
    QList<MeetingIndexInput> inputs{
        input(QStringLiteral("old"), QStringLiteral("Vecchia"), QStringLiteral("1"), QStringLiteral("budget"))};
    for (int i = 0; i < 200; ++i)
        inputs.append(input(QStringLiteral("new%1").arg(i),
            QStringLiteral("Nuova"),
            QStringLiteral("1"),
            QStringLiteral("budget fornitore %1").arg(i)));
    inputs[2].body = [&] {
        entered.set_value();
        heldToTheEnd = released.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        return QStringLiteral("budget fornitore");
    };
    index.sync(inputs);
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    // Answered at once, from the state before the sync.
    EXPECT_EQ(ids(index.search(QStringLiteral("budget"), 500)), QStringList{u"old"_qs});
    EXPECT_EQ(ids(index.searchAny(QStringLiteral("fornitore"), 500)), QStringList());
    release.set_value();
    index.waitForIdle();
    EXPECT_TRUE(heldToTheEnd) << "the search waited for the sync";

    EXPECT_EQ(ids(index.search(QStringLiteral("budget"), 500)).size(), 201);
    EXPECT_EQ(ids(index.searchAny(QStringLiteral("fornitore"), 500)).size(), 200);
}

} // namespace
