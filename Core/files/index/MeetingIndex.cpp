#include "Core/files/index/MeetingIndex.h"

#include "Core/base/Clock.h"
#include "Core/base/SerialQueue.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/files/index/SearchHighlight.h"
#include "Core/files/index/TermSplit.h"
#include "Core/files/index/WordTokenizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

namespace {

constexpr const char *kCreateDocs = "CREATE TABLE IF NOT EXISTS docs (\n"
                                    "    id TEXT PRIMARY KEY,\n"
                                    "    fingerprint TEXT NOT NULL\n"
                                    ");";
constexpr const char *kCreateFts = "CREATE VIRTUAL TABLE IF NOT EXISTS docs_fts USING fts5(\n"
                                   "    id UNINDEXED,\n"
                                   "    title,\n"
                                   "    body,\n"
                                   "    tokenize = 'norvane_words unicode61 remove_diacritics 2'\n"
                                   ");";
// Ranked by bm25 with the weights 10.0 on id and 1.0 on title, best first. Handed to FTS5 as
// its rank function rather than written as "ORDER BY bm25(docs_fts, 10.0, 1.0)": the same rows
// in the same order, but FTS5 sorts the matches itself and builds a snippet only for the rows
// returned. Sorted by SQLite, every match that enters the running best `limit` gets one: with
// 200 hits asked of thousands of matches, about five times as many.
constexpr const char *kSearch = "SELECT id,\n"
                                "       snippet(docs_fts, 2, '\u2068', '\u2069', '\u2026', 14) AS snip\n"
                                "FROM docs_fts\n"
                                "WHERE docs_fts MATCH ? AND rank MATCH 'bm25(10.0, 1.0)'\n"
                                "ORDER BY rank\n"
                                "LIMIT ?;";
// 2: words cut by TermSplit's rule, the note's own snippet marks taken out of the text.
constexpr int kSchemaVersion = 2;
constexpr qsizetype kKeptCopies = 3; // damaged files kept next to the index

// SQLite copies every bound text (SQLITE_TRANSIENT, written without its C cast).
// NOLINTNEXTLINE(performance-no-int-to-ptr): SQLite defines the sentinel as this very cast.
const sqlite3_destructor_type kTransient = reinterpret_cast<sqlite3_destructor_type>(intptr_t(-1));

// Where a connection notes the results that show a file it cannot go on with.
struct Watch {
    bool *flag = nullptr;
    bool writer = false;
};

Watch reading(bool *flag)
{
    return {flag, false};
}

Watch writing(bool *flag)
{
    return {flag, true};
}

bool isDamage(int rc, bool writer)
{
    const int primary = rc & 0xff;
    // SQLite's word for a file it cannot trust: rebuilding is the only way on.
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return true;
    // The writer must also be able to open and change the file; one it cannot (another user's,
    // read-only, failing reads) would leave searches answering from rows that never change. A
    // busy file or a full disk is no fault of the file.
    return writer && (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR);
}

int note(int rc, Watch watch)
{
    if (watch.flag && isDamage(rc, watch.writer))
        *watch.flag = true;
    return rc;
}

// A prepared statement, finalized when it goes out of scope. Results that show a damaged
// file are noted in the watch.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql, Watch watch)
        : m_watch(watch)
    {
        if (db && note(sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr), m_watch) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), kTransient, SQLITE_UTF8);
    }
    void bind(int index, int value) { sqlite3_bind_int(m_statement, index, value); }
    int step() { return note(sqlite3_step(m_statement), m_watch); }
    void reset() { sqlite3_reset(m_statement); }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    QString text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column)) : QString();
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    Watch m_watch;
};

int exec(sqlite3 *db, const char *sql, Watch watch)
{
    if (!db)
        return SQLITE_MISUSE;
    return note(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), watch);
}

// Prepared, bound with the id, stepped once and finalized; skipped when it cannot be prepared.
void execWithID(sqlite3 *db, const char *sql, const QString &id, Watch watch)
{
    Statement statement(db, sql, watch);
    if (!statement)
        return;
    statement.bind(1, id);
    statement.step();
}

// A quoted FTS5 prefix term: nothing in it can act as an operator or a column filter.
QString prefixTerm(const QString &piece)
{
    QString quoted = piece;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QStringLiteral("\"*");
}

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
    std::lock_guard lock(sharedMutex());
    std::unique_ptr<MeetingIndex> &slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<MeetingIndex>(defaultDatabasePath());
    return *slot;
}

void MeetingIndex::resetSharedForTests()
{
    // A search a test left running on the pool holds the index: it answers before the index goes.
    QThreadPool::globalInstance()->waitForDone();
    reopenShared();
}

void MeetingIndex::reopenShared()
{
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
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("norvane.index.w")))
    , m_readQueue(std::make_unique<SerialQueue>(QStringLiteral("norvane.index.r")))
{
    // The schema is in place before any write is queued.
    m_queue->run<bool>(
        [this] {
            openAndPrepare();
            replaceIfDamaged();
            return true;
        },
        false);
}

MeetingIndex::~MeetingIndex()
{
    m_readQueue->shutdown([this] { closeReader(); }, false);
    m_queue->shutdown(
        [this] {
            sqlite3_close(m_db);
            m_db = nullptr;
        },
        true);
}

void MeetingIndex::sync(QList<MeetingIndexInput> inputs)
{
    m_queue->async([this, inputs = std::move(inputs)] { syncNow(inputs); });
}

void MeetingIndex::update(MeetingIndexInput input)
{
    m_queue->async([this, input = std::move(input)] {
        if (!m_db)
            return;
        const QString body = input.body ? input.body() : QString();
        const QString fingerprint = input.fingerprintText();
        upsert(input.id, input.title, body, fingerprint);
        if (replaceIfDamaged() && m_db) {
            upsert(input.id, input.title, body, fingerprint);
            replaceIfDamaged();
        }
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
    return terms.join(QLatin1Char(' '));
}

std::optional<QString> MeetingIndex::ftsQueryAny(const QString &from)
{
    QStringList terms;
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
        const int rc = sqlite3_open(QFile::encodeName(m_path).constData(), &db);
        if (rc != SQLITE_OK) {
            const int error = db ? sqlite3_system_errno(db) : 0;
            sqlite3_close(db); // a handle comes back even when the open fails
            // A file that is there but cannot be opened (no permission for it) is set aside
            // like a damaged one. Running out of descriptors or memory is no fault of the file.
            if ((rc & 0xff) == SQLITE_CANTOPEN && QFileInfo(m_path).isFile() && error != EMFILE && error != ENFILE
                && error != ENOMEM)
                m_damaged = true;
            return;
        }
        m_db = db;
        (void)WordTokenizer::registerWith(m_db);
        // SQLite falls back to reading when the file cannot be written (another user's, read-only).
        if (sqlite3_db_readonly(m_db, "main") == 1) {
            m_damaged = true;
            return;
        }
    }
    exec(m_db, "PRAGMA journal_mode=WAL;", writing(&m_damaged));
    exec(m_db, "PRAGMA synchronous=NORMAL;", writing(&m_damaged));
    if (m_damaged)
        return;

    std::optional<int> version;
    {
        Statement statement(m_db, "PRAGMA user_version;", writing(&m_damaged));
        if (statement && statement.step() == SQLITE_ROW)
            version = sqlite3_column_int(statement.get(), 0);
    }
    if (m_damaged)
        return;

    if (version == kSchemaVersion) {
        Statement check(m_db,
            "SELECT 1 FROM sqlite_master WHERE type='table' AND name='docs_fts';",
            writing(&m_damaged));
        if (check && check.step() == SQLITE_ROW)
            return;
        exec(m_db, kCreateDocs, writing(&m_damaged));
        exec(m_db, kCreateFts, writing(&m_damaged));
        return;
    }

    exec(m_db, "DROP TABLE IF EXISTS docs;", writing(&m_damaged));
    exec(m_db, "DROP TABLE IF EXISTS docs_fts;", writing(&m_damaged));
    exec(m_db, kCreateDocs, writing(&m_damaged));
    exec(m_db, kCreateFts, writing(&m_damaged));
    setUserVersion(kSchemaVersion);
}

void MeetingIndex::setUserVersion(int version)
{
    // A pragma takes no parameters; the text is built from our own number only.
    const QByteArray sql = "PRAGMA user_version=" + QByteArray::number(version) + ';';
    exec(m_db, sql.constData(), writing(&m_damaged));
}

quint64 MeetingIndex::digest(const QString &fingerprint)
{
    return quint64(qHash(QStringView(fingerprint), size_t(0x9e3779b97f4a7c15ULL)));
}

QHash<QString, MeetingIndex::Stored> MeetingIndex::loadFingerprints()
{
    QHash<QString, Stored> stored;
    Statement statement(m_db, "SELECT id, fingerprint FROM docs;", writing(&m_damaged));
    if (!statement)
        return stored;
    while (statement.step() == SQLITE_ROW) {
        if (statement.isNull(0) || statement.isNull(1))
            continue;
        stored.insert(statement.text(0), Stored{digest(statement.text(1)), 0});
    }
    return stored;
}

MeetingIndex::TextRows MeetingIndex::loadTextRows()
{
    TextRows rows;
    Statement statement(m_db, "SELECT rowid, id FROM docs_fts;", writing(&m_damaged));
    if (!statement)
        return rows;
    while (statement.step() == SQLITE_ROW) {
        if (!statement.isNull(1))
            rows[statement.text(1)].append(sqlite3_column_int64(statement.get(), 0));
    }
    return rows;
}

void MeetingIndex::upsert(const QString &id, const QString &title, const QString &body, const QString &fingerprint)
{
    // Unless the meeting's rows are all written, the kept fingerprints are read again rather
    // than guessed.
    std::optional<QHash<QString, Stored>> kept = std::exchange(m_stored, std::nullopt);
    execWithID(m_db, "DELETE FROM docs_fts WHERE id = ?;", id, writing(&m_damaged));
    execWithID(m_db, "DELETE FROM docs WHERE id = ?;", id, writing(&m_damaged));
    {
        Statement insert(m_db, "INSERT INTO docs_fts (id, title, body) VALUES (?, ?, ?);", writing(&m_damaged));
        if (!insert)
            return;
        insert.bind(1, id);
        insert.bind(2, title);
        insert.bind(3, SearchHighlight::indexedText(body));
        // Without its text the meeting keeps no fingerprint, so the next sync writes it again.
        if (insert.step() != SQLITE_DONE)
            return;
    }
    Statement insert(m_db, "INSERT OR REPLACE INTO docs (id, fingerprint) VALUES (?, ?);", writing(&m_damaged));
    if (!insert)
        return;
    insert.bind(1, id);
    insert.bind(2, fingerprint);
    if (insert.step() == SQLITE_DONE && !m_damaged && kept) {
        kept->insert(id, Stored{digest(fingerprint), 0});
        m_stored = std::move(kept);
    }
}

QHash<QString, MeetingIndex::Stored> &MeetingIndex::storedFingerprints()
{
    if (!m_stored)
        m_stored = loadFingerprints();
    return *m_stored;
}

void MeetingIndex::syncNow(const QList<MeetingIndexInput> &inputs)
{
    if (!m_db)
        return;
    bool complete = syncPass(inputs);
    // A damaged file found on the way is replaced; the fresh one is filled at once.
    if (replaceIfDamaged() && m_db) {
        complete = syncPass(inputs);
        if (replaceIfDamaged())
            complete = false; // damaged again: the next pass starts anew
    }
    if (complete)
        m_rebuilding.store(false);
}

bool MeetingIndex::syncPass(const QList<MeetingIndexInput> &inputs)
{
    QHash<QString, Stored> &stored = storedFingerprints();
    if (m_damaged) {
        forgetStored();
        return false;
    }
    // What the pass must do, known before any text row is read: an unchanged library reads
    // no table at all. Each meeting listed is marked with the pass, so the ones gone are those
    // left unmarked.
    const quint64 pass = ++m_pass;
    qsizetype marked = 0;
    QList<const MeetingIndexInput *> changed;
    for (const MeetingIndexInput &input : inputs) {
        const auto found = stored.find(input.id);
        if (found == stored.end()) {
            changed.append(&input);
            continue;
        }
        if (found->pass != pass) {
            found->pass = pass;
            ++marked;
        }
        const quint64 now = input.makeFingerprint ? input.fingerprintDigest : digest(input.fingerprint);
        if (found->fingerprint != now)
            changed.append(&input);
    }
    QStringList gone;
    if (marked != stored.size()) {
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (it->pass != pass)
                gone.append(it.key());
        }
    }
    if (changed.isEmpty() && gone.isEmpty())
        return true;

    // One transaction for the whole pass: writes first, then removals. The kept fingerprints
    // follow once it has committed.
    QHash<QString, QString> written;
    exec(m_db, "BEGIN;", writing(&m_damaged));
    bool cut = false;
    {
        TextRows rows = loadTextRows();
        // The statements of a meeting's write, prepared once for this pass and finalized with it.
        Statement deleteText(m_db, "DELETE FROM docs_fts WHERE rowid = ?;", writing(&m_damaged));
        Statement deleteDoc(m_db, "DELETE FROM docs WHERE id = ?;", writing(&m_damaged));
        Statement insertText(m_db, "INSERT INTO docs_fts (id, title, body) VALUES (?, ?, ?);", writing(&m_damaged));
        Statement insertDoc(m_db, "INSERT OR REPLACE INTO docs (id, fingerprint) VALUES (?, ?);", writing(&m_damaged));
        const auto remove = [&](const QString &id) {
            if (deleteText) {
                for (qint64 rowid : rows.take(id)) {
                    sqlite3_bind_int64(deleteText.get(), 1, rowid);
                    deleteText.step();
                    deleteText.reset();
                }
            }
            if (deleteDoc) {
                deleteDoc.bind(1, id);
                deleteDoc.step();
                deleteDoc.reset();
            }
        };
        for (const MeetingIndexInput *input : changed) {
            // At exit the rest is left to the next pass, which sees the old fingerprints.
            if (m_damaged || m_queue->closing()) {
                cut = true;
                break;
            }
            const QString body = input->body ? input->body() : QString();
            remove(input->id);
            written.insert(input->id, QString()); // no fingerprint unless the rows below go in
            bool textWritten = false;
            if (insertText) {
                insertText.bind(1, input->id);
                insertText.bind(2, input->title);
                insertText.bind(3, SearchHighlight::indexedText(body));
                textWritten = insertText.step() == SQLITE_DONE;
                if (textWritten)
                    rows[input->id].append(sqlite3_last_insert_rowid(m_db));
                insertText.reset();
            }
            // Without its text the meeting keeps no fingerprint, so the next pass writes it again.
            if (textWritten && insertDoc) {
                const QString fingerprint = input->fingerprintText();
                insertDoc.bind(1, input->id);
                insertDoc.bind(2, fingerprint);
                if (insertDoc.step() == SQLITE_DONE)
                    written.insert(input->id, fingerprint);
                insertDoc.reset();
            }
        }
        for (const QString &id : std::as_const(gone)) {
            if (m_damaged)
                break;
            remove(id);
        }
    }
    if (m_damaged) {
        forgetStored();
        return false; // rolled back when the file is replaced
    }
    const bool committed = exec(m_db, "COMMIT;", writing(&m_damaged)) == SQLITE_OK && !m_damaged;
    if (!committed) {
        if (!sqlite3_get_autocommit(m_db))
            exec(m_db, "ROLLBACK;", {});
        forgetStored();
        return false;
    }
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (it.value().isNull())
            stored.remove(it.key());
        else
            stored.insert(it.key(), Stored{digest(it.value()), pass});
    }
    if (!cut) {
        for (const QString &id : std::as_const(gone))
            stored.remove(id);
    } else {
        forgetStored();
    }
    return !cut;
}

bool MeetingIndex::replaceIfDamaged()
{
    if (!m_damaged)
        return false;
    m_damaged = false;
    forgetStored();
    m_rebuilding.store(true);
    m_generation.fetch_add(1);
    // The reader lets go of the file first, then the writer, keeping its write-ahead log
    // as it is: the file moves aside whole.
    m_readQueue->run<bool>(
        [this] {
            closeReader();
            return true;
        },
        false);
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db))
            exec(m_db, "ROLLBACK;", {});
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    moveAside();
    if (QFileInfo::exists(m_path) || QFileInfo::exists(m_path + QStringLiteral("-wal")))
        return true; // could not be moved: left closed, searches give no answer
    openAndPrepare();
    if (m_damaged) {
        // Not even a fresh file works here: give up until the next start.
        m_damaged = false;
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return true;
}

void MeetingIndex::moveAside()
{
    const QFileInfo info(m_path);
    if (!info.isFile())
        return;
    const QString stem
        = m_path + QStringLiteral(".damaged-") + QString::number(Clock::shared().now().toSecsSinceEpoch());
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo::exists(aside + QStringLiteral("-wal")); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    // The journal files go with it under SQLite's own names, so the pair still opens.
    if (!QFile::rename(m_path, aside))
        return;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QLatin1String tail(suffix);
        if (QFileInfo::exists(m_path + tail))
            QFile::rename(m_path + tail, aside + tail);
    }
    removeOldCopies();
}

void MeetingIndex::removeOldCopies()
{
    // A disk that keeps damaging the file must not fill up with copies: the newest few stay.
    const QFileInfo info(m_path);
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    struct Copy {
        qint64 seconds;
        int n;
        QString name;
    };
    QList<Copy> copies;
    for (const QString &name : QDir(info.path()).entryList({prefix + u'*'}, QDir::Files)) {
        // "<secs>" or "<secs>-<n>"; the journal files follow their database.
        const QStringList parts = name.mid(prefix.size()).split(u'-');
        bool secondsOK = false;
        bool nOK = parts.size() == 1;
        const qint64 seconds = parts.value(0).toLongLong(&secondsOK);
        const int n = parts.size() == 2 ? parts.at(1).toInt(&nOK) : 1;
        if (secondsOK && nOK && parts.size() <= 2)
            copies.append({seconds, n, name});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return a.seconds != b.seconds ? a.seconds > b.seconds : a.n > b.n;
    });
    for (qsizetype i = kKeptCopies; i < copies.size(); ++i) {
        const QString path = info.path() + u'/' + copies.at(i).name;
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString file = path + QLatin1String(suffix);
            if (QFileInfo(file).isFile())
                QFile::remove(file);
        }
    }
}

// ---- Read thread

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::query(const std::optional<QString> &fts, int limit)
{
    if (!fts)
        return QList<Hit>();
    return m_readQueue->run<std::optional<QList<Hit>>>([this, fts, limit] { return hits(*fts, limit); }, std::nullopt);
}

std::optional<QList<MeetingIndex::Hit>> MeetingIndex::hits(const QString &matching, int limit)
{
    // The generation before the flag: the writer raises the flag before it moves to a new
    // generation, so a reader that sees the new generation also sees the flag and never opens
    // the old file under the new generation's number.
    const int generation = m_generation.load();
    // A fresh file not yet filled would answer "nothing found".
    if (m_rebuilding.load())
        return std::nullopt;
    if (!m_readDB) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || !db) {
            sqlite3_close(db);
            return std::nullopt;
        }
        m_readDB = db;
        (void)WordTokenizer::registerWith(m_readDB);
        m_readGeneration = generation;
    }
    bool damaged = false;
    QList<Hit> found;
    {
        Statement statement(m_readDB, kSearch, reading(&damaged));
        if (statement) {
            statement.bind(1, matching);
            statement.bind(2, limit);
            while (statement.step() == SQLITE_ROW) {
                if (statement.isNull(0))
                    continue;
                found.append(Hit{statement.text(0), statement.isNull(1) ? QString() : statement.text(1)});
            }
        } else if (!damaged) {
            return std::nullopt;
        }
    }
    if (!damaged)
        return found;
    // The writer moves the file aside, unless it has already replaced the one read here.
    closeReader();
    m_queue->async([this, generation = m_readGeneration] {
        if (generation != m_generation.load())
            return;
        m_damaged = true;
        replaceIfDamaged();
    });
    return std::nullopt;
}

void MeetingIndex::closeReader()
{
    sqlite3_close(m_readDB);
    m_readDB = nullptr;
}
