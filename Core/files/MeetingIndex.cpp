/*
 * Keeps a full-text index of meetings in an SQLite file and answers searches from it. Writes and
 * reads go through two serial queues, each with its own thread and connection: a write is posted
 * and the caller goes on, while a search blocks for its answer. A sync compares stored
 * fingerprints with the given ones, rewrites the meetings that differ and removes those no longer
 * listed. A search turns the text into quoted prefix terms and runs them as one FTS5 match. The
 * schema is prepared before anything else is queued, and on destruction the read side stops before
 * the write side.
 */
#include "Core/files/MeetingIndex.h"

#include "Core/files/Storage.h"
#include "Core/files/TermSplit.h"
#include "Core/files/TextKit.h"

#include <QFile>
#include <QSet>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

// One thread that runs its tasks in the order they were posted.
class MeetingIndex::SerialQueue
{
public:
    SerialQueue()
        : m_thread([this] { loop(); })
    {
    }
    // Lets pending tasks run, then joins. After an earlier shutdown() this does nothing, because
    // m_closing is already set and a thread can be joined only once.
    ~SerialQueue() { shutdown({}, false); }

    bool post(std::function<void()> task)
    {
        {
            // The closing test and the push share one lock, so no task can land behind the last
            // one that shutdown() appends.
            std::lock_guard lock(m_mutex);
            if (m_closing)
                return false;
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return true;
    }

    // Runs the function on the thread and waits for its result.
    template <typename R> R run(std::function<R()> function, R fallback)
    {
        // The promise cannot be copied but std::function needs a copyable callable, hence the
        // shared pointer. Never call run() from a task of the same queue: the thread would wait
        // for a task that only it can run.
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> result = promise->get_future();
        if (!post([promise, function = std::move(function)] { promise->set_value(function()); }))
            return fallback;
        return result.get();
    }

    void waitForIdle()
    {
        std::unique_lock lock(m_mutex);
        // An empty deque is not enough: a task is taken out before it runs, and m_busy covers that
        // time.
        m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
    }

    // True once shutdown began: a long task may end early.
    bool closing() const { return m_closingFlag.load(std::memory_order_relaxed); }

    // Runs `last` after the task in progress and joins the thread. With dropPending the
    // tasks that have not started are dropped, otherwise they run first.
    void shutdown(std::function<void()> last, bool dropPending)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closing)
                return;
            m_closing = true;
            // The flag follows dropPending, so a shutdown that drains its queue does not cut a
            // long task short. It is atomic because the running task reads it without the mutex.
            m_closingFlag.store(dropPending, std::memory_order_relaxed);
            if (dropPending)
                m_tasks.clear();
            // Pushed directly, since post() already refuses, and after the clear, so that it is
            // not dropped with the rest.
            if (last)
                m_tasks.push_back(std::move(last));
        }
        m_wake.notify_one();
        // Joined without the lock held, because loop() needs the mutex to take its remaining tasks
        // and to end.
        m_thread.join();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty() || m_closing; });
                // Woken with nothing left to do means closing; while tasks remain they are run
                // first, even after closing began.
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
                m_busy = true;
            }
            // Runs without the lock, so other threads can go on posting during a long task.
            task();
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_closing = false;
    std::atomic<bool> m_closingFlag{false};
    std::thread m_thread; // last: starts once the members above exist
};

namespace {

// Holds the fingerprint under which each meeting was last written; a sync compares it to tell
// whether the text must be written again.
constexpr const char *kCreateDocs = "CREATE TABLE IF NOT EXISTS docs (\n"
                                    "    id TEXT PRIMARY KEY,\n"
                                    "    fingerprint TEXT NOT NULL\n"
                                    ");";
// The id is stored but not searchable. The tokenizer strips diacritics, so a search for "perche"
// also finds "perché".
constexpr const char *kCreateFts = "CREATE VIRTUAL TABLE IF NOT EXISTS docs_fts USING fts5(\n"
                                   "    id UNINDEXED,\n"
                                   "    title,\n"
                                   "    body,\n"
                                   "    tokenize = 'unicode61 remove_diacritics 2'\n"
                                   ");";
// Columns count from 0, so the snippet is cut from column 2, the body, with at most 14 tokens.
// bm25 gives smaller values to better matches, so ascending order puts the best first.
constexpr const char *kSearch = "SELECT id,\n"
                                "       snippet(docs_fts, 2, '\u2068', '\u2069', '\u2026', 14) AS snip\n"
                                "FROM docs_fts\n"
                                "WHERE docs_fts MATCH ?\n"
                                "ORDER BY bm25(docs_fts, 10.0, 1.0)\n"
                                "LIMIT ?;";
// Raise this whenever a table definition changes: CREATE ... IF NOT EXISTS leaves an existing
// table as it is, and only a differing version makes openAndPrepare() drop and recreate both.
constexpr int kSchemaVersion = 1;

// SQLite copies every bound text (SQLITE_TRANSIENT, written without its C cast).
const sqlite3_destructor_type kTransient = reinterpret_cast<sqlite3_destructor_type>(intptr_t(-1));

// A prepared statement, finalized when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        // A null connection or a failed prepare leaves the statement null, so callers test it
        // before they bind or step.
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

    // Parameters are numbered from 1, whereas the columns read below are numbered from 0.
    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), kTransient, SQLITE_UTF8);
    }
    void bind(int index, int value) { sqlite3_bind_int(m_statement, index, value); }
    int step() { return sqlite3_step(m_statement); }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    QString text(int column) const
    {
        // The text is fetched before its byte count, because the fetch may convert the value and
        // so change its length.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column)) : QString();
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};

void exec(sqlite3 *db, const char *sql)
{
    if (db)
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Prepared, bound with the id, stepped once and finalized; skipped when it cannot be prepared.
void execWithID(sqlite3 *db, const char *sql, const QString &id)
{
    Statement statement(db, sql);
    if (!statement)
        return;
    statement.bind(1, id);
    statement.step();
}

// A quoted FTS5 prefix term: nothing in it can act as an operator or a column filter.
QString prefixTerm(const QString &piece)
{
    // Inner quotes are doubled and the star stays outside the quotes: a"b becomes "a""b"*, and rep
    // becomes "rep"*, which also finds "report".
    QString quoted = piece;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QStringLiteral("\"*");
}

// Looked up with lower-case, NFC-composed words, so entries must be written that way. Words under
// three characters are dropped by length and need no entry.
const QSet<QString> &stopwords()
{
    static const QSet<QString> words{
        // Italian
        QStringLiteral("che"),
        QStringLiteral("chi"),
        QStringLiteral("cosa"),
        QStringLiteral("come"),
        QStringLiteral("quando"),
        QStringLiteral("dove"),
        QStringLiteral("perche"),
        QStringLiteral("perché"),
        QStringLiteral("quale"),
        QStringLiteral("quali"),
        QStringLiteral("con"),
        QStringLiteral("per"),
        QStringLiteral("del"),
        QStringLiteral("della"),
        QStringLiteral("dei"),
        QStringLiteral("delle"),
        QStringLiteral("degli"),
        QStringLiteral("nel"),
        QStringLiteral("nella"),
        QStringLiteral("sul"),
        QStringLiteral("sulla"),
        QStringLiteral("una"),
        QStringLiteral("uno"),
        QStringLiteral("gli"),
        QStringLiteral("abbiamo"),
        QStringLiteral("hanno"),
        QStringLiteral("sono"),
        QStringLiteral("essere"),
        QStringLiteral("stato"),
        QStringLiteral("stata"),
        // English
        QStringLiteral("the"),
        QStringLiteral("and"),
        QStringLiteral("for"),
        QStringLiteral("with"),
        QStringLiteral("what"),
        QStringLiteral("when"),
        QStringLiteral("where"),
        QStringLiteral("which"),
        QStringLiteral("have"),
        QStringLiteral("has"),
        QStringLiteral("did"),
        QStringLiteral("was"),
        QStringLiteral("were"),
    };
    return words;
}

std::mutex &sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<MeetingIndex> &sharedSlot()
{
    // Destroyed at exit: the threads are joined and the connections closed.
    static std::unique_ptr<MeetingIndex> index;
    return index;
}

} // namespace

MeetingIndex &MeetingIndex::shared()
{
    // The lock covers the creation too, so threads that make the first call together get one
    // index; the later ones wait until its database is prepared.
    std::lock_guard lock(sharedMutex());
    std::unique_ptr<MeetingIndex> &slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<MeetingIndex>(defaultDatabasePath());
    return *slot;
}

void MeetingIndex::resetSharedForTests()
{
    // Declared outside the locked block so that the old index is destroyed, and its two threads
    // joined, after the mutex is released.
    std::unique_ptr<MeetingIndex> old;
    {
        std::lock_guard lock(sharedMutex());
        old = std::move(sharedSlot());
    }
}

QString MeetingIndex::defaultDatabasePath()
{
    return Storage::appSupportDirectory() + QStringLiteral("/index.sqlite");
}

MeetingIndex::MeetingIndex(const QString &databasePath)
    : m_path(databasePath)
    , m_queue(std::make_unique<SerialQueue>())
    , m_readQueue(std::make_unique<SerialQueue>())
{
    // The schema is in place before any write is queued.
    m_queue->run<bool>(
        [this] {
            // Runs on the write thread, so the connection is opened where it will be used, while
            // the constructor waits for it.
            openAndPrepare();
            return true;
        },
        false);
}

MeetingIndex::~MeetingIndex()
{
    // Pending searches are run, not dropped: their callers are blocked on a future, and a dropped
    // task would destroy its promise and make get() throw. Closing comes as the last task, on the
    // thread that used the connection.
    m_readQueue->shutdown(
        [this] {
            sqlite3_close(m_readDB);
            m_readDB = nullptr;
        },
        false);
    // Nobody waits for the result of a pending write, so these are dropped, and the closing flag
    // lets a running sync stop between two meetings.
    m_queue->shutdown(
        [this] {
            sqlite3_close(m_db);
            m_db = nullptr;
        },
        true);
}

void MeetingIndex::sync(QList<MeetingIndexInput> inputs)
{
    // The body functions go along with the inputs and are called later on the write thread, so
    // whatever they capture must still be valid and usable there.
    m_queue->post([this, inputs = std::move(inputs)] { syncNow(inputs); });
}

void MeetingIndex::update(MeetingIndexInput input)
{
    // Rewrites the meeting without comparing fingerprints. No row map is passed, so the old text
    // is deleted by id; an input without a body function is stored with an empty body.
    m_queue->post([this, input = std::move(input)] {
        if (!m_db)
            return;
        upsert(input.id, input.title, input.body ? input.body() : QString(), input.fingerprint);
    });
}

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::search(const QString &text, int limit)
{
    return query(ftsQuery(text), limit);
}

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::searchAny(const QString &text, int limit)
{
    return query(ftsQueryAny(text), limit);
}

void MeetingIndex::waitForIdle()
{
    m_queue->waitForIdle();
}

std::optional<QString> MeetingIndex::ftsQuery(const QString &from)
{
    const QStringList pieces = TermSplit::pieces(from);
    if (pieces.isEmpty())
        return std::nullopt;
    QStringList terms;
    terms.reserve(pieces.size());
    for (const QString &piece : pieces)
        terms.append(prefixTerm(piece));
    // Terms side by side mean AND in FTS5: the pieces budget and rep give "budget"* "rep"*, and a
    // meeting must match both.
    return terms.join(QLatin1Char(' '));
}

std::optional<QString> MeetingIndex::ftsQueryAny(const QString &from)
{
    QStringList terms;
    // Lower-cased first because the stopword set is. The pieces what, budget and plan give
    // "budget"* OR "plan"*, where one match is enough; if only stopwords or short pieces remain,
    // there is no query.
    for (const QString &piece : TermSplit::pieces(from.toLower())) {
        // Characters, not code units: "è" written with a combining accent is one.
        if (TextKit::graphemeCount(piece) < 3 || stopwords().contains(TextKit::nfc(piece)))
            continue;
        terms.append(prefixTerm(piece));
    }
    if (terms.isEmpty())
        return std::nullopt;
    return terms.join(QStringLiteral(" OR "));
}

// ---- Write thread

void MeetingIndex::openAndPrepare()
{
    if (!m_db) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(m_path).constData(), &db) != SQLITE_OK) {
            sqlite3_close(db); // a handle comes back even when the open fails
            return;
        }
        m_db = db;
    }
    // With a write-ahead log the read connection can go on searching while a sync holds its
    // transaction open.
    exec(m_db, "PRAGMA journal_mode=WAL;");
    // In this mode a power cut may lose the latest commits but does not corrupt the file, which
    // suits an index that can be rebuilt.
    exec(m_db, "PRAGMA synchronous=NORMAL;");

    std::optional<int> version;
    {
        // The inner block finalizes this statement before the tables are dropped; a read still in
        // progress on the same connection would make DROP TABLE fail.
        Statement statement(m_db, "PRAGMA user_version;");
        if (statement && statement.step() == SQLITE_ROW)
            version = sqlite3_column_int(statement.get(), 0);
    }

    // A version that could not be read compares unequal and leads to the rebuild below, as does a
    // new file, whose user_version is 0.
    if (version == kSchemaVersion) {
        Statement check(m_db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='docs_fts';");
        if (check && check.step() == SQLITE_ROW)
            return;
        exec(m_db, kCreateDocs);
        exec(m_db, kCreateFts);
        return;
    }

    // Both tables go together: fingerprints that outlived their text would make the next sync take
    // those meetings as up to date.
    exec(m_db, "DROP TABLE IF EXISTS docs;");
    exec(m_db, "DROP TABLE IF EXISTS docs_fts;");
    exec(m_db, kCreateDocs);
    exec(m_db, kCreateFts);
    // Written last, so that a rebuild interrupted before this point is started again at the next
    // open.
    setUserVersion(kSchemaVersion);
}

void MeetingIndex::setUserVersion(int version)
{
    // A pragma takes no parameters; the text is built from our own number only.
    const QByteArray sql = "PRAGMA user_version=" + QByteArray::number(version) + ';';
    exec(m_db, sql.constData());
}

QHash<QString, QString> MeetingIndex::loadFingerprints()
{
    QHash<QString, QString> stored;
    Statement statement(m_db, "SELECT id, fingerprint FROM docs;");
    if (!statement)
        return stored;
    while (statement.step() == SQLITE_ROW) {
        // SQLite allows NULL in a TEXT primary key, so the id is checked as well.
        if (statement.isNull(0) || statement.isNull(1))
            continue;
        stored.insert(statement.text(0), statement.text(1));
    }
    return stored;
}

MeetingIndex::TextRows MeetingIndex::loadTextRows()
{
    // Each id maps to a list because the text table enforces no unique id and may hold several
    // rows for one.
    TextRows rows;
    Statement statement(m_db, "SELECT rowid, id FROM docs_fts;");
    if (!statement)
        return rows;
    while (statement.step() == SQLITE_ROW) {
        if (!statement.isNull(1))
            rows[statement.text(1)].append(sqlite3_column_int64(statement.get(), 0));
    }
    return rows;
}

void MeetingIndex::deleteText(const QString &id, TextRows *rows)
{
    if (!rows) {
        execWithID(m_db, "DELETE FROM docs_fts WHERE id = ?;", id);
        return;
    }
    // Taking the id out of the map keeps stale rowids from being used again later in the pass;
    // upsert() then adds the new one.
    const QList<qint64> found = rows->take(id);
    if (found.isEmpty())
        return;
    Statement statement(m_db, "DELETE FROM docs_fts WHERE rowid = ?;");
    if (!statement)
        return;
    for (qint64 rowid : found) {
        sqlite3_bind_int64(statement.get(), 1, rowid);
        statement.step();
        // A stepped statement must be reset before it can be bound to the next rowid and run
        // again.
        sqlite3_reset(statement.get());
    }
}

void MeetingIndex::upsert(
    const QString &id, const QString &title, const QString &body, const QString &fingerprint, TextRows *rows)
{
    // The text table has no unique key, so an insert without this delete would leave the old text
    // beside the new and give the meeting two hits.
    deleteText(id, rows);
    execWithID(m_db, "DELETE FROM docs WHERE id = ?;", id);
    {
        Statement insert(m_db, "INSERT INTO docs_fts (id, title, body) VALUES (?, ?, ?);");
        if (insert) {
            insert.bind(1, id);
            insert.bind(2, title);
            insert.bind(3, body);
            // Recorded so that an id listed twice in one sync replaces its own first row instead
            // of adding a second. The rowid is read at once, because the insert into docs below
            // changes it.
            if (insert.step() == SQLITE_DONE && rows)
                (*rows)[id].append(sqlite3_last_insert_rowid(m_db));
        }
    }
    Statement insert(m_db, "INSERT OR REPLACE INTO docs (id, fingerprint) VALUES (?, ?);");
    if (insert) {
        insert.bind(1, id);
        insert.bind(2, fingerprint);
        insert.step();
    }
}

void MeetingIndex::removeMeeting(const QString &id, TextRows *rows)
{
    deleteText(id, rows);
    execWithID(m_db, "DELETE FROM docs WHERE id = ?;", id);
}

void MeetingIndex::syncNow(const QList<MeetingIndexInput> &inputs)
{
    if (!m_db)
        return;
    const QHash<QString, QString> stored = loadFingerprints();
    // Filled from all inputs before any write, so a pass that stops early does not mistake the
    // meetings it never reached for removed ones.
    QSet<QString> listed;
    listed.reserve(inputs.size());
    for (const MeetingIndexInput &input : inputs)
        listed.insert(input.id);

    // One transaction for the whole pass: writes first, then removals.
    exec(m_db, "BEGIN;");
    TextRows rows = loadTextRows();
    for (const MeetingIndexInput &input : inputs) {
        // At exit the rest is left to the next pass, which sees the old fingerprints.
        if (m_queue->closing())
            break;
        // Compares with the state before the pass: a stored "a" against a given "a" is skipped
        // without reading the body, while a given "b" or an unknown id is written.
        const auto found = stored.constFind(input.id);
        if (found != stored.cend() && *found == input.fingerprint)
            continue;
        upsert(input.id, input.title, input.body ? input.body() : QString(), input.fingerprint, &rows);
    }
    // Walks the snapshot in memory, so deleting rows does not disturb the loop. An empty input
    // list removes every stored meeting.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!listed.contains(it.key()))
            removeMeeting(it.key(), &rows);
    }
    // Reached after an early stop too, so the meetings already written are kept. Until here the
    // read connection sees the index as it was before the pass.
    exec(m_db, "COMMIT;");
}

// ---- Read thread

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::query(const std::optional<QString> &fts, int limit)
{
    // Text without a usable term gives an empty list; none is kept for an index that cannot
    // answer.
    if (!fts)
        return QList<Hit>();
    return m_readQueue->run<std::optional<QList<Hit>>>([this, fts, limit] { return hits(*fts, limit); }, std::nullopt);
}

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::hits(const QString &matching, int limit)
{
    // Opened by the first search, on the read thread. A failed open is not remembered, so the next
    // search tries again.
    if (!m_readDB) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || !db) {
            sqlite3_close(db);
            return std::nullopt;
        }
        m_readDB = db;
    }
    // Preparing fails when the text table does not exist, for example, and the caller then gets
    // none rather than an empty list.
    Statement statement(m_readDB, kSearch);
    if (!statement)
        return std::nullopt;
    statement.bind(1, matching);
    // SQLite takes a negative limit as no limit at all, and 0 gives no rows.
    statement.bind(2, limit);
    QList<Hit> found;
    while (statement.step() == SQLITE_ROW) {
        if (statement.isNull(0))
            continue;
        found.append(Hit{statement.text(0), statement.isNull(1) ? QString() : statement.text(1)});
    }
    return found;
}
