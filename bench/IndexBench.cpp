// The full-text index over a generated library: the first sync into an empty database, a
// sync that finds nothing changed, and the searches of the sidebar and the question context.
// The "Notes5k" runs use notes of about 5 KB and measure the index against plain FTS5 work on
// the same rows, with the same schema and pragmas, in the same run.
#include "Core/files/Defaults.h"
#include "Core/files/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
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

// One index of the 10,000 meetings for every search run, filled once.
MeetingIndex &filledIndex()
{
    static MeetingIndex index(freshDatabase());
    static const bool filled = [] {
        index.sync(inputsOf(10000));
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

constexpr int kLibrary = 10000;
constexpr int kNotesBytes = 5000;

const QList<MeetingIndexInput> &largeInputs()
{
    static const QList<MeetingIndexInput> inputs = [] {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/large");
        MeetingFixtures::Options options;
        options.notesBytes = kNotesBytes;
        MeetingFixtures::generate(root, kLibrary, options);
        QList<MeetingIndexInput> made;
        for (const Meeting &meeting : MeetingStore::list(root))
            made.append(MeetingStore::indexInput(meeting));
        return made;
    }();
    return inputs;
}

struct RawRow {
    QByteArray id;
    QByteArray title;
    QByteArray body;
};

// The rows the index writes, read once, ready to insert.
const std::vector<RawRow> &largeRows()
{
    static const std::vector<RawRow> rows = [] {
        std::vector<RawRow> made;
        for (const MeetingIndexInput &input : largeInputs())
            made.push_back({input.id.toUtf8(), input.title.toUtf8(), input.body().toUtf8()});
        return made;
    }();
    return rows;
}

void check(int rc, int expected, benchmark::State *state)
{
    if (rc != expected && state)
        state->SkipWithError(sqlite3_errstr(rc));
}

// A fresh database with the index's schema and pragmas, filled with plain prepared inserts in
// one transaction; returns the seconds from BEGIN to COMMIT. The handle stays open.
double rawFill(sqlite3 *db, benchmark::State *state)
{
    sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    check(sqlite3_exec(db,
              "CREATE TABLE IF NOT EXISTS docs (\n    id TEXT PRIMARY KEY,\n    fingerprint TEXT NOT NULL\n);"
              "CREATE VIRTUAL TABLE IF NOT EXISTS docs_fts USING fts5(\n    id UNINDEXED,\n    title,\n    body,\n"
              "    tokenize = 'unicode61 remove_diacritics 2'\n);",
              nullptr,
              nullptr,
              nullptr),
        SQLITE_OK,
        state);
    const std::vector<RawRow> &rows = largeRows();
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
    largeRows(); // files generated and read once, outside the timing
    double syncTotal = 0;
    double rawTotal = 0;
    for (auto _ : state) {
        const QString path = freshDatabase();
        auto index = std::make_unique<MeetingIndex>(path);
        const auto start = std::chrono::steady_clock::now();
        index->sync(largeInputs());
        index->waitForIdle();
        const double seconds = secondsSince(start);
        index.reset();
        removeDatabase(path);

        const QString rawPath = freshDatabase();
        sqlite3 *db = openRaw(rawPath);
        const double raw = rawFill(db, &state);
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
    MeetingIndex index(freshDatabase());
    index.sync(largeInputs());
    index.waitForIdle();
    for (auto _ : state) {
        index.sync(largeInputs());
        index.waitForIdle();
    }
    state.SetItemsProcessed(state.iterations() * kLibrary);
}

MeetingIndex &largeIndex()
{
    static MeetingIndex index(freshDatabase());
    static const bool filled = [] {
        index.sync(largeInputs());
        index.waitForIdle();
        return true;
    }();
    Q_UNUSED(filled);
    return index;
}

// The same rows in a database filled by plain inserts.
sqlite3 *largeRawDatabase()
{
    static sqlite3 *db = [] {
        sqlite3 *made = openRaw(freshDatabase());
        rawFill(made, nullptr);
        return made;
    }();
    return db;
}

// 200 fixed texts of the kind typed in the search box or asked of the question context, drawn
// from the generated notes' words: single words, pairs, a word and a number, word beginnings.
QStringList queryTexts(bool question)
{
    const QStringList &words = MeetingFixtures::discussionWords();
    const int n = int(words.size());
    QStringList texts;
    for (int k = 0; k < 200; ++k) {
        // Skip the first dozen (function words): nobody searches for "il".
        const QString a = words.at(12 + (k * 37) % (n - 12));
        const QString b = words.at(12 + (k * 53 + 11) % (n - 12));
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

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[at];
}

// Each iteration runs the 200 queries through the index and, interleaved, the same MATCH text
// through one prepared statement on the plain database. Per-query times give the counters.
void searchAgainstRaw(benchmark::State &state, bool any)
{
    MeetingIndex &index = largeIndex();
    sqlite3 *raw = largeRawDatabase();
    const QStringList texts = queryTexts(any);
    std::vector<QByteArray> matches;
    for (const QString &text : texts) {
        const std::optional<QString> fts = any ? MeetingIndex::ftsQueryAny(text) : MeetingIndex::ftsQuery(text);
        matches.push_back(fts ? fts->toUtf8() : QByteArray());
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(raw,
            "SELECT id,\n       snippet(docs_fts, 2, '\u2068', '\u2069', '\u2026', 14) AS snip\nFROM docs_fts\n"
            "WHERE docs_fts MATCH ?\nORDER BY bm25(docs_fts, 10.0, 1.0)\nLIMIT ?;",
            -1,
            &statement,
            nullptr)
        != SQLITE_OK) {
        state.SkipWithError("the plain query does not prepare");
        return;
    }

    std::vector<double> mine;
    std::vector<double> plain;
    qint64 hitsMine = 0;
    qint64 hitsPlain = 0;
    for (auto _ : state) {
        for (qsizetype q = 0; q < texts.size(); ++q) {
            auto start = std::chrono::steady_clock::now();
            const std::optional<QList<MeetingIndex::Hit>> hits
                = any ? index.searchAny(texts[q], 200) : index.search(texts[q], 200);
            mine.push_back(secondsSince(start));
            if (!hits) {
                state.SkipWithError("the index gave no answer");
                break;
            }
            hitsMine += hits->size();

            start = std::chrono::steady_clock::now();
            if (!matches[size_t(q)].isEmpty()) {
                sqlite3_bind_text(statement,
                    1,
                    matches[size_t(q)].constData(),
                    int(matches[size_t(q)].size()),
                    SQLITE_STATIC);
                sqlite3_bind_int(statement, 2, 200);
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
                    ++hitsPlain;
                }
                sqlite3_reset(statement);
            }
            plain.push_back(secondsSince(start));
        }
    }
    sqlite3_finalize(statement);
    if (hitsMine != hitsPlain)
        state.SkipWithError("the index and the plain query found different rows");

    const double median = percentile(mine, 0.5);
    const double rawMedian = percentile(plain, 0.5);
    state.counters["median_ms"] = benchmark::Counter(median * 1000.0);
    state.counters["p99_ms"] = benchmark::Counter(percentile(mine, 0.99) * 1000.0);
    state.counters["raw_median_ms"] = benchmark::Counter(rawMedian * 1000.0);
    state.counters["raw_p99_ms"] = benchmark::Counter(percentile(plain, 0.99) * 1000.0);
    state.counters["x_raw_median"] = benchmark::Counter(rawMedian > 0 ? median / rawMedian : 0);
    state.counters["x_raw_p99"]
        = benchmark::Counter(percentile(plain, 0.99) > 0 ? percentile(mine, 0.99) / percentile(plain, 0.99) : 0);
    state.counters["hits_per_query"] = benchmark::Counter(double(hitsMine) / double(std::max<size_t>(1, mine.size())));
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

BENCHMARK(indexFirstSync)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(indexUnchangedSync)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(indexSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(indexSearchAny)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(indexFirstSyncNotes5k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(indexUnchangedSyncNotes5k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(indexSearchNotes5k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(indexSearchAnyNotes5k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
