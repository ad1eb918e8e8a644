// The full-text index over a generated library: the first sync into an empty database, a
// sync that finds nothing changed, and the searches of the sidebar and the question context.
// The "Notes5k" runs use notes of about 5 KB and measure the index against plain FTS5 work on
// the same rows, with the same schema and pragmas, in the same run, once on the generator's own
// note text and once on text with the word frequencies of real minutes.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/files/index/WordTokenizer.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The index inputs of one generated library per size, as reload() builds them.
const QList<MeetingIndexInput> &inputsOf(int count)
{
    static QMap<int, QList<MeetingIndexInput>> made;
    if (!made.contains(count)) {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/lib%1").arg(count);
        MeetingFixtures::generate(root, count);
        QList<MeetingIndexInput> inputs;
        for (const Meeting &meeting : MeetingStore::list(root))
            inputs.append(MeetingStore::indexInput(meeting));
        made.insert(count, inputs);
    }
    return made[count];
}

QString freshDatabase()
{
    static int serial = 0;
    return BenchWorkspace::folder().path() + QStringLiteral("/index%1.sqlite").arg(++serial);
}

void removeDatabase(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

void indexFirstSync(benchmark::State &state)
{
    const QList<MeetingIndexInput> &inputs = inputsOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshDatabase();
        auto index = std::make_unique<MeetingIndex>(path);
        state.ResumeTiming();

        index->sync(inputs);
        index->waitForIdle();

        state.PauseTiming();
        index.reset();
        removeDatabase(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void indexUnchangedSync(benchmark::State &state)
{
    const QList<MeetingIndexInput> &inputs = inputsOf(int(state.range(0)));
    MeetingIndex index(freshDatabase());
    index.sync(inputs);
    index.waitForIdle();
    for (auto _ : state) {
        index.sync(inputs);
        index.waitForIdle();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One index of the library for every search run, filled once.
MeetingIndex &filledIndex()
{
    static MeetingIndex index(freshDatabase());
    static const bool filled = [] {
        index.sync(inputsOf(BenchWorkspace::librarySize(10000)));
        index.waitForIdle();
        return true;
    }();
    Q_UNUSED(filled);
    return index;
}

// A common pair of words (every meeting matches, 200 rows are read) and a rare one.
void indexSearch(benchmark::State &state)
{
    MeetingIndex &index = filledIndex();
    const QString query = state.range(0) == 0 ? QStringLiteral("budget fornitore") : QStringLiteral("progetto 4242");
    for (auto _ : state) {
        const std::optional<QList<MeetingIndex::Hit>> hits = index.search(query, 200);
        if (!hits || hits->isEmpty()) {
            state.SkipWithError("the index gave no hits");
            break;
        }
        benchmark::DoNotOptimize(hits->size());
    }
}

void indexSearchAny(benchmark::State &state)
{
    MeetingIndex &index = filledIndex();
    for (auto _ : state) {
        const std::optional<QList<MeetingIndex::Hit>> hits
            = index.searchAny(QStringLiteral("Che cosa abbiamo deciso sul rilascio del progetto 4242?"), 8);
        benchmark::DoNotOptimize(hits);
    }
}

// ---- Against plain FTS5, on notes of about 5 KB

const int kLibrary = BenchWorkspace::librarySize(10000);
constexpr int kNotesBytes = 5000;

// The note text of the 10,000 meetings, as the benchmarks' argument.
//
// generatorText: the discussion the meeting generator writes. It draws on about 2,900 words
// with a tail so heavy that even its rarest word turns up in some 500 meetings, so every query
// word matches hundreds or thousands of them.
//
// zipfText: the generator's meetings with their notes' fixed part, followed by minutes drawn as
// real text is: by Zipf's law (the r-th most common word has weight 1/r) over a vocabulary of
// 30,000 words, the generator's words first, then made-up ones. Most words are rare; a few
// function words make a large share of the text.
enum Corpus : int64_t {
    generatorText = 0,
    zipfText = 1,
};

constexpr qsizetype kVocabulary = 30000;
// The generator's first words are function words ("il", "di", ... "abbiamo"), which nobody
// searches for.
constexpr qsizetype kFunctionWords = 19;

// A fixed sequence of pseudo-random numbers (splitmix64): the same text on every run.
class Random
{
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    {
    }
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) / double(1ull << 53); } // in [0, 1)
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 m_state;
};

// Most common first: the generator's words, then words made of Italian-looking syllables.
const QStringList &zipfVocabulary()
{
    static const QStringList words = [] {
        QStringList made = MeetingFixtures::discussionWords();
        QSet<QString> seen(made.cbegin(), made.cend());
        const QStringList onsets
            = QStringLiteral("b c d f g l m n p r s t v z br cr dr fr gr pr tr st sp sc ch gl").split(QLatin1Char(' '));
        const QStringList vowels = QStringLiteral("a e i o u ia io").split(QLatin1Char(' '));
        Random random(20250630);
        while (made.size() < kVocabulary) {
            QString word;
            const int syllables = 2 + random.below(3);
            for (int k = 0; k < syllables; ++k)
                word += onsets.at(random.below(int(onsets.size()))) + vowels.at(random.below(int(vowels.size())));
            if (!seen.contains(word)) {
                seen.insert(word);
                made.append(word);
            }
        }
        return made;
    }();
    return words;
}

// A word of the vocabulary, the r-th most common with weight 1/(r+1).
QString zipfWord(Random &random)
{
    static const std::vector<double> cumulative = [] {
        std::vector<double> sums;
        sums.reserve(size_t(kVocabulary));
        double sum = 0;
        for (qsizetype r = 0; r < kVocabulary; ++r)
            sums.push_back(sum += 1.0 / double(r + 1));
        return sums;
    }();
    const double u = random.unit() * cumulative.back();
    const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin();
    return zipfVocabulary().at(std::min<qsizetype>(at, kVocabulary - 1));
}

// Minutes shaped as the generator's (sentences of 8 to 17 words, some commas, paragraphs, one
// word in 40 a number), the same for the same meeting.
QByteArray zipfDiscussion(int meeting, qsizetype bytes)
{
    Random random(quint64(meeting) * 7919u + 1);
    QString out = QStringLiteral("\n## Discussione\n");
    int inSentence = 0;
    bool capital = true;
    qsizetype size = out.toUtf8().size();
    while (size < bytes) {
        QString word = random.below(40) == 0 ? QString::number(random.below(10000)) : zipfWord(random);
        if (capital)
            word[0] = word.at(0).toUpper();
        capital = false;
        QString piece = word;
        if (++inSentence >= 8 + random.below(10)) {
            piece += random.below(5) == 0 ? QStringLiteral(".\n\n") : QStringLiteral(". ");
            inSentence = 0;
            capital = true;
        } else {
            piece += random.below(12) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
        }
        out += piece;
        size += piece.toUtf8().size();
    }
    return out.toUtf8() + '\n';
}

// The library of one corpus, generated once, and its index inputs as reload() builds them.
const QList<MeetingIndexInput> &largeInputs(int64_t corpus)
{
    static QMap<int64_t, QList<MeetingIndexInput>> made;
    if (!made.contains(corpus)) {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/large%1").arg(corpus);
        MeetingFixtures::Options options;
        if (corpus == generatorText)
            options.notesBytes = kNotesBytes;
        const QStringList names = MeetingFixtures::generate(root, kLibrary, options);
        if (corpus == zipfText) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                QFile notes(root + QLatin1Char('/') + names.at(i) + QStringLiteral("/notes.md"));
                if (notes.open(QIODevice::ReadWrite | QIODevice::Append) && notes.size() < kNotesBytes)
                    notes.write(zipfDiscussion(int(i), kNotesBytes - notes.size()));
            }
        }
        QList<MeetingIndexInput> inputs;
        for (const Meeting &meeting : MeetingStore::list(root))
            inputs.append(MeetingStore::indexInput(meeting));
        made.insert(corpus, inputs);
    }
    return made[corpus];
}

struct RawRow {
    QByteArray id;
    QByteArray title;
    QByteArray body;
};

// The rows the index writes, read once, ready to insert.
const std::vector<RawRow> &largeRows(int64_t corpus)
{
    static QMap<int64_t, std::vector<RawRow>> made;
    if (!made.contains(corpus)) {
        std::vector<RawRow> rows;
        for (const MeetingIndexInput &input : largeInputs(corpus))
            rows.push_back({input.id.toUtf8(), input.title.toUtf8(), input.body().toUtf8()});
        made.insert(corpus, rows);
    }
    return made[corpus];
}

void check(int rc, int expected, benchmark::State *state)
{
    if (rc != expected && state)
        state->SkipWithError(sqlite3_errstr(rc));
}

// A fresh database with the index's schema and pragmas, filled with plain prepared inserts in
// one transaction; returns the seconds from BEGIN to COMMIT. The handle stays open.
double rawFill(sqlite3 *db, int64_t corpus, benchmark::State *state)
{
    sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    check(sqlite3_exec(db,
              "CREATE TABLE IF NOT EXISTS docs (\n    id TEXT PRIMARY KEY,\n    fingerprint TEXT NOT NULL\n);"
              "CREATE VIRTUAL TABLE IF NOT EXISTS docs_fts USING fts5(\n    id UNINDEXED,\n    title,\n    body,\n"
              "    tokenize = 'norvane_words unicode61 remove_diacritics 2'\n);",
              nullptr,
              nullptr,
              nullptr),
        SQLITE_OK,
        state);
    const std::vector<RawRow> &rows = largeRows(corpus);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs_fts (id, title, body) VALUES (?, ?, ?);", -1, &insert, nullptr);
    for (const RawRow &row : rows) {
        sqlite3_bind_text(insert, 1, row.id.constData(), int(row.id.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, row.title.constData(), int(row.title.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, row.body.constData(), int(row.body.size()), SQLITE_STATIC);
        check(sqlite3_step(insert), SQLITE_DONE, state);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK, state);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    (void)WordTokenizer::registerWith(db); // the index's own tokenizer, for the same rows
    return db;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration: the index's first sync of the library, then the plain inserts of its rows
// (bodies already in memory) into another fresh database. The time is the sync's.
void indexFirstSyncNotes5k(benchmark::State &state)
{
    const int64_t corpus = state.range(0);
    largeRows(corpus); // files generated and read once, outside the timing
    double syncTotal = 0;
    double rawTotal = 0;
    for (auto _ : state) {
        const QString path = freshDatabase();
        auto index = std::make_unique<MeetingIndex>(path);
        const auto start = std::chrono::steady_clock::now();
        index->sync(largeInputs(corpus));
        index->waitForIdle();
        const double seconds = secondsSince(start);
        index.reset();
        removeDatabase(path);

        const QString rawPath = freshDatabase();
        sqlite3 *db = openRaw(rawPath);
        const double raw = rawFill(db, corpus, &state);
        sqlite3_close(db);
        removeDatabase(rawPath);

        state.SetIterationTime(seconds);
        syncTotal += seconds;
        rawTotal += raw;
    }
    state.counters["raw_ms"] = benchmark::Counter(rawTotal * 1000.0 / double(state.iterations()));
    state.counters["x_raw"] = benchmark::Counter(syncTotal / rawTotal);
}

void indexUnchangedSyncNotes5k(benchmark::State &state)
{
    const QList<MeetingIndexInput> &inputs = largeInputs(state.range(0));
    MeetingIndex index(freshDatabase());
    index.sync(inputs);
    index.waitForIdle();
    for (auto _ : state) {
        index.sync(inputs);
        index.waitForIdle();
    }
    state.SetItemsProcessed(state.iterations() * kLibrary);
}

MeetingIndex &largeIndex(int64_t corpus)
{
    static QMap<int64_t, std::shared_ptr<MeetingIndex>> made;
    if (!made.contains(corpus)) {
        auto index = std::make_shared<MeetingIndex>(freshDatabase());
        index->sync(largeInputs(corpus));
        index->waitForIdle();
        made.insert(corpus, index);
    }
    return *made[corpus];
}

// The same rows in a database filled by plain inserts.
sqlite3 *largeRawDatabase(int64_t corpus)
{
    static QMap<int64_t, sqlite3 *> made;
    if (!made.contains(corpus)) {
        sqlite3 *db = openRaw(freshDatabase());
        rawFill(db, corpus, nullptr);
        made.insert(corpus, db);
    }
    return made[corpus];
}

// 200 fixed texts of the kind typed in the search box or asked of the question context:
// single words, pairs, a word and a number, word beginnings; questions in four shapes.
QStringList queryTextsFrom(bool question, const std::function<QString(int k, int which)> &word)
{
    QStringList texts;
    for (int k = 0; k < 200; ++k) {
        const QString a = word(k, 0);
        const QString b = word(k, 1);
        if (question) {
            switch (k % 4) {
            case 0:
                texts.append(QStringLiteral("Che cosa abbiamo deciso sul %1?").arg(a));
                break;
            case 1:
                texts.append(QStringLiteral("Quando abbiamo parlato di %1 e %2?").arg(a, b));
                break;
            case 2:
                texts.append(QStringLiteral("Chi segue %1 per il progetto %2?").arg(a).arg(k * 41 % 10000));
                break;
            default:
                texts.append(QStringLiteral("What did we say about %1 %2").arg(a, b));
                break;
            }
            continue;
        }
        switch (k % 4) {
        case 0:
            texts.append(a);
            break;
        case 1:
            texts.append(a + QLatin1Char(' ') + b);
            break;
        case 2:
            texts.append(QStringLiteral("%1 %2").arg(a).arg(k * 41 % 10000));
            break;
        default:
            texts.append(a.left(std::max<qsizetype>(3, a.size() - 3)) + QLatin1Char(' ') + b.left(4));
            break;
        }
    }
    return texts;
}

// How the query words are picked, function words always skipped.
enum Pick : int64_t {
    // Every word of the vocabulary as likely as any other: mostly rare words, the names and
    // terms a search is usually for.
    anyWord = 0,
    // Words as often as they occur in the notes (under Zipf's law a log-uniform rank), so the
    // common words are asked as often as the rarest tenth of the vocabulary: the hard case.
    asInText = 1,
};

QStringList queryTexts(int64_t corpus, int64_t pick, bool question)
{
    if (corpus == generatorText) {
        // Words spread evenly over the generator's list, past its first dozen (function words).
        const QStringList &words = MeetingFixtures::discussionWords();
        const int n = int(words.size());
        return queryTextsFrom(question,
            [&words, n](int k, int which) { return words.at(12 + (which == 0 ? k * 37 : k * 53 + 11) % (n - 12)); });
    }
    auto random = std::make_shared<Random>(question ? 4242 : 2424);
    return queryTextsFrom(question, [random, pick](int, int) {
        const double low = double(kFunctionWords);
        const double rank = pick == asInText ? low * std::pow(double(kVocabulary) / low, random->unit())
                                             : low + random->unit() * (double(kVocabulary) - low);
        return zipfVocabulary().at(std::min<qsizetype>(qsizetype(rank), kVocabulary - 1));
    });
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[at];
}

// The index's own statement, and the one with the ranking written as an ORDER BY term, which
// SQLite sorts itself, building a snippet for every match that enters the running best rows.
constexpr const char *kRawSearch = "SELECT id,\n       snippet(docs_fts, 2, '\u2068', '\u2069', '\u2026', 14) AS snip\n"
                                   "FROM docs_fts\nWHERE docs_fts MATCH ? AND rank MATCH 'bm25(10.0, 1.0)'\n"
                                   "ORDER BY rank\nLIMIT ?;";
constexpr const char *kOrderBySearch
    = "SELECT id,\n       snippet(docs_fts, 2, '\u2068', '\u2069', '\u2026', 14) AS snip\nFROM docs_fts\n"
      "WHERE docs_fts MATCH ?\nORDER BY bm25(docs_fts, 10.0, 1.0)\nLIMIT ?;";

// Steps the statement over one MATCH text; the rows are handed to `row` (may be empty).
qint64 runRaw(sqlite3_stmt *statement,
    const QByteArray &match,
    int limit,
    const std::function<void(const char *, const char *)> &row = {})
{
    qint64 rows = 0;
    if (match.isEmpty())
        return rows;
    sqlite3_bind_text(statement, 1, match.constData(), int(match.size()), SQLITE_STATIC);
    sqlite3_bind_int(statement, 2, limit);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *id = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        const auto *snippet = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(snippet);
        if (row)
            row(id, snippet);
        ++rows;
    }
    sqlite3_reset(statement);
    return rows;
}

// Whether two lists of rows (id, then snippet) found for one text are the same rows up to ties:
// the same ranks in the same order, the same rows above the last rank, and the same snippet for
// a row both hold. Among matches of equal rank the limit may take others, in another order: the
// two databases hold the same rows under other row numbers, and SQLite's sorter breaks no tie.
bool sameUpToTies(const QList<std::pair<QByteArray, QByteArray>> &a,
    const QList<std::pair<QByteArray, QByteArray>> &b,
    const QHash<QByteArray, double> &rankOf)
{
    if (a.size() != b.size())
        return false;
    const auto rank
        = [&rankOf](const QByteArray &id) { return rankOf.value(id, std::numeric_limits<double>::quiet_NaN()); };
    const auto same = [](double x, double y) { return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(x)); };
    QHash<QByteArray, QByteArray> snippetOf;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(rank(a.at(i).first), rank(b.at(i).first)))
            return false;
        snippetOf.insert(a.at(i).first, a.at(i).second);
    }
    const double last = a.isEmpty() ? 0 : rank(a.last().first);
    for (const auto &[id, snippet] : b) {
        const auto found = snippetOf.constFind(id);
        if (found != snippetOf.cend() ? *found != snippet : !same(rank(id), last))
            return false;
    }
    return true;
}

// Each iteration runs the 200 queries through the index and, interleaved, the same MATCH text
// through the same statement prepared once on the plain database, and through the ORDER BY
// form. Per-query times give the counters. Before the timing, one untimed pass checks that
// all three give the same rows up to ties and counts the matches before the limit.
void searchAgainstRaw(benchmark::State &state, bool any)
{
    const int64_t corpus = state.range(0);
    MeetingIndex &index = largeIndex(corpus);
    sqlite3 *raw = largeRawDatabase(corpus);
    const QStringList texts = queryTexts(corpus, state.range(1), any);
    // As the callers ask: the sidebar for 200 hits, the question context for 8 meetings.
    const int limit = any ? 8 : 200;
    std::vector<QByteArray> matches;
    for (const QString &text : texts) {
        const std::optional<QString> fts = any ? MeetingIndex::ftsQueryAny(text) : MeetingIndex::ftsQuery(text);
        matches.push_back(fts ? fts->toUtf8() : QByteArray());
    }
    sqlite3_stmt *statement = nullptr;
    sqlite3_stmt *orderBy = nullptr;
    sqlite3_stmt *count = nullptr;
    sqlite3_stmt *ranks = nullptr;
    const auto finalize = [&] {
        sqlite3_finalize(statement);
        sqlite3_finalize(orderBy);
        sqlite3_finalize(count);
        sqlite3_finalize(ranks);
    };
    if (sqlite3_prepare_v2(raw, kRawSearch, -1, &statement, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(raw, kOrderBySearch, -1, &orderBy, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(raw, "SELECT count(*) FROM docs_fts WHERE docs_fts MATCH ?;", -1, &count, nullptr)
            != SQLITE_OK
        || sqlite3_prepare_v2(raw,
               "SELECT id, bm25(docs_fts, 10.0, 1.0) FROM docs_fts WHERE docs_fts MATCH ?;",
               -1,
               &ranks,
               nullptr)
            != SQLITE_OK) {
        finalize();
        state.SkipWithError("a plain query does not prepare");
        return;
    }

    std::vector<double> matched;
    for (qsizetype q = 0; q < texts.size(); ++q) {
        const QByteArray &match = matches[size_t(q)];
        using Rows = QList<std::pair<QByteArray, QByteArray>>;
        Rows plainRows;
        Rows orderByRows;
        runRaw(statement, match, limit, [&](const char *id, const char *snippet) {
            plainRows.append({QByteArray(id), QByteArray(snippet ? snippet : "")});
        });
        runRaw(orderBy, match, limit, [&](const char *id, const char *snippet) {
            orderByRows.append({QByteArray(id), QByteArray(snippet ? snippet : "")});
        });
        Rows indexRows;
        const std::optional<QList<MeetingIndex::Hit>> hits
            = any ? index.searchAny(texts[q], limit) : index.search(texts[q], limit);
        for (const MeetingIndex::Hit &hit : hits.value_or(QList<MeetingIndex::Hit>()))
            indexRows.append({hit.id.toUtf8(), hit.snippet.toUtf8()});
        QHash<QByteArray, double> rankOf;
        if (!match.isEmpty()) {
            sqlite3_bind_text(ranks, 1, match.constData(), int(match.size()), SQLITE_STATIC);
            while (sqlite3_step(ranks) == SQLITE_ROW)
                rankOf.insert(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(ranks, 0))),
                    sqlite3_column_double(ranks, 1));
            sqlite3_reset(ranks);
        }
        if (!hits || !sameUpToTies(indexRows, plainRows, rankOf) || !sameUpToTies(plainRows, orderByRows, rankOf)) {
            finalize();
            state.SkipWithError("the index and the plain queries found different rows");
            return;
        }
        if (!match.isEmpty()) {
            sqlite3_bind_text(count, 1, match.constData(), int(match.size()), SQLITE_STATIC);
            matched.push_back(sqlite3_step(count) == SQLITE_ROW ? double(sqlite3_column_int(count, 0)) : 0);
            sqlite3_reset(count);
        }
    }

    std::vector<double> mine;
    std::vector<double> plain;
    std::vector<double> ordered;
    qint64 hitsMine = 0;
    qint64 hitsPlain = 0;
    bool answered = true;
    int round = 0;
    for (auto _ : state) {
        for (qsizetype q = 0; q < texts.size(); ++q) {
            const QByteArray &match = matches[size_t(q)];
            const std::function<void()> runs[] = {
                [&] {
                    const auto start = std::chrono::steady_clock::now();
                    const std::optional<QList<MeetingIndex::Hit>> hits
                        = any ? index.searchAny(texts[q], limit) : index.search(texts[q], limit);
                    mine.push_back(secondsSince(start));
                    answered = answered && hits;
                    hitsMine += hits ? hits->size() : 0;
                },
                [&] {
                    const auto start = std::chrono::steady_clock::now();
                    hitsPlain += runRaw(statement, match, limit);
                    plain.push_back(secondsSince(start));
                },
                [&] {
                    const auto start = std::chrono::steady_clock::now();
                    runRaw(orderBy, match, limit);
                    ordered.push_back(secondsSince(start));
                },
            };
            // The first of the three meets the pages of its text cold, the others find them
            // cached: the order turns with every text and round.
            for (qsizetype k = 0; k < 3; ++k)
                runs[(q + round + k) % 3]();
        }
        ++round;
    }
    if (!answered)
        state.SkipWithError("the index gave no answer");
    finalize();
    if (hitsMine != hitsPlain)
        state.SkipWithError("the index and the plain query found different rows");

    const double median = percentile(mine, 0.5);
    const double rawMedian = percentile(plain, 0.5);
    const double p99 = percentile(mine, 0.99);
    const double rawP99 = percentile(plain, 0.99);
    state.counters["median_ms"] = benchmark::Counter(median * 1000.0);
    state.counters["p99_ms"] = benchmark::Counter(p99 * 1000.0);
    state.counters["raw_median_ms"] = benchmark::Counter(rawMedian * 1000.0);
    state.counters["raw_p99_ms"] = benchmark::Counter(rawP99 * 1000.0);
    state.counters["x_raw_median"] = benchmark::Counter(rawMedian > 0 ? median / rawMedian : 0);
    state.counters["x_raw_p99"] = benchmark::Counter(rawP99 > 0 ? p99 / rawP99 : 0);
    state.counters["orderby_median_ms"] = benchmark::Counter(percentile(ordered, 0.5) * 1000.0);
    state.counters["orderby_p99_ms"] = benchmark::Counter(percentile(ordered, 0.99) * 1000.0);
    state.counters["hits_per_query"] = benchmark::Counter(double(hitsMine) / double(std::max<size_t>(1, mine.size())));
    state.counters["matches_median"] = benchmark::Counter(percentile(matched, 0.5));
    state.SetItemsProcessed(qint64(mine.size()));
}

void indexSearchNotes5k(benchmark::State &state)
{
    searchAgainstRaw(state, false);
}

void indexSearchAnyNotes5k(benchmark::State &state)
{
    searchAgainstRaw(state, true);
}

} // namespace

BENCHMARK(indexFirstSync)
    ->Arg(BenchWorkspace::librarySize(10000))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(indexUnchangedSync)->Arg(BenchWorkspace::librarySize(10000))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(indexSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(indexSearchAny)->Unit(benchmark::kMicrosecond)->UseRealTime();
// The argument names the note text: 0 the generator's, 1 drawn by Zipf's law.
BENCHMARK(indexFirstSyncNotes5k)
    ->ArgName("zipf")
    ->Arg(generatorText)
    ->Arg(zipfText)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK(indexUnchangedSyncNotes5k)
    ->ArgName("zipf")
    ->Arg(generatorText)
    ->Arg(zipfText)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The searches also name how the query words are picked (the generator's text has its own).
BENCHMARK(indexSearchNotes5k)
    ->ArgNames({"zipf", "asInText"})
    ->Args({generatorText, anyWord})
    ->Args({zipfText, anyWord})
    ->Args({zipfText, asInText})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(indexSearchAnyNotes5k)
    ->ArgNames({"zipf", "asInText"})
    ->Args({generatorText, anyWord})
    ->Args({zipfText, anyWord})
    ->Args({zipfText, asInText})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
