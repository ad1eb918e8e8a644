/*
 * Keeps the sync bookkeeping (merge bases, record fields, file indexes, cloud rows) in one SQLite
 * database, with owner names, record types and file indexes mirrored in memory.
 * SyncStore::current() opens or reopens it; openAt() builds the schema, prepares the statements,
 * imports older files and fills memory through load(). Setters write through run() and then update
 * memory. In a background batch some writes are queued as closures, which commit() hands to a
 * single writer thread. run(), exec() and the reads on prepared statements call settle() and
 * materialise() first, and after a failed batch memory is read again from the database.
 */
#include "Core/sync/SyncStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/sync/LosslessText.h"
#include "Core/sync/SyncIndexFile.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <array>

#include <sys/stat.h>

namespace {

// SQLite copies every bound text (SQLITE_TRANSIENT, written without its C cast).
// NOLINTNEXTLINE(performance-no-int-to-ptr): SQLite defines the sentinel as this very cast.
const sqlite3_destructor_type kTransient = reinterpret_cast<sqlite3_destructor_type>(intptr_t(-1));

constexpr int kSchemaVersion = 1;
// The legacy indexes are read whole however large they grew: the old 8 MiB cap is what lost them.
constexpr qint64 kLegacyIndexLimit = qint64(1) << 30;
// Applies to each record file on its own: 1048576 bytes. A file that does not read is still listed
// by its name, without a type.
constexpr qint64 kLegacyRecordLimit = qint64(1) << 20;

const QString kShadow = QStringLiteral("shadow");
const QString kRecords = QStringLiteral("records");
const QString kRecordExtension = QStringLiteral(".ckrec");
const QString kMetaOwner = QStringLiteral("_meta");

// The slots of a meeting's own bases, one column each: a confirmed meeting writes one row.
struct MeetingSlot {
    // The name callers use for the base, compared exactly in meetingColumn().
    const char *slot;
    // Goes into SQL text by concatenation in meetingUpsert() and forgetBase(), so it must stay a
    // constant of this table.
    const char *column;
};
// The order is shared: an index here is also the index into Statements::meetingSlot and the result
// column of the SELECTs on meeting_bases in openAt() and basesOf(). "mynotes.md" is entry 1 and is
// read from result column 1. A new slot therefore needs its column at the same place in those
// SELECTs, in the schema and in the two statements that write a whole row.
constexpr MeetingSlot kMeetingSlots[] = {
    {"notes.md", "notes"},
    {"mynotes.md", "mynotes"},
    {"chat.json", "chat"},
    {"meta", "meta"},
    {"trashed", "trashed"},
    {"taccuino", "taccuino"},
};
constexpr int kMeetingSlotCount = int(std::size(kMeetingSlots));

// The column of a slot in the meeting table, or -1 when the base lives in the general table.
int meetingColumn(const QString &owner, const QString &slot)
{
    // The meta owner has no meeting row, even for a slot called "meta": its bases all live in the
    // general table.
    if (owner == kMetaOwner)
        return -1;
    for (int i = 0; i < kMeetingSlotCount; ++i) {
        if (slot == QLatin1String(kMeetingSlots[i].slot))
            return i;
    }
    return -1;
}

// Run in full at each open. IF NOT EXISTS leaves a table that is already there as it is, so a
// column added to one of these texts does not reach an older store; prepareSchema() adds such a
// column by ALTER TABLE, as it does for sha256.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS meeting_bases (owner TEXT PRIMARY KEY, notes TEXT, mynotes TEXT, chat TEXT, "
    "meta TEXT, trashed TEXT, taccuino TEXT) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS bases (owner TEXT NOT NULL, slot TEXT NOT NULL, text TEXT NOT NULL, "
    "PRIMARY KEY (owner, slot)) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS records (name TEXT PRIMARY KEY, zone TEXT, type TEXT, tag TEXT, created INTEGER, "
    "modified INTEGER, modified_by TEXT) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS attachments (name TEXT PRIMARY KEY, meeting TEXT NOT NULL, file TEXT NOT NULL, "
    "size INTEGER NOT NULL, mtime REAL NOT NULL, sha256 BLOB) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS audio (name TEXT PRIMARY KEY, meeting TEXT NOT NULL, size INTEGER NOT NULL, "
    "mtime REAL NOT NULL, sha256 BLOB) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS cloud_pending (key TEXT PRIMARY KEY, position INTEGER NOT NULL, kind INTEGER NOT "
    "NULL, zone TEXT NOT NULL, name TEXT NOT NULL) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS cloud_known (rid BLOB PRIMARY KEY, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT "
    "NOT NULL) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS cloud_operations (key TEXT PRIMARY KEY, op BLOB NOT NULL, digest BLOB NOT NULL, "
    "version INTEGER NOT NULL) WITHOUT ROWID;",
    "CREATE TABLE IF NOT EXISTS transcripts (meeting TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL, "
    "mtime REAL NOT NULL, sha256 BLOB, PRIMARY KEY (meeting, file)) WITHOUT ROWID;",
};

// Texts are kept without loss: two names that differ in a lone surrogate stay two names.
void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    // The bytes are a local that goes at the end of this function, which is why SQLite has to copy
    // them. The length is passed along, so the text does not end at an embedded zero.
    const QByteArray utf8 = LosslessText::toBytes(text);
    sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), kTransient, SQLITE_UTF8);
}

QString columnText(sqlite3_stmt *statement, int column)
{
    // The text is fetched before its length: sqlite3_column_text() may convert the value, and
    // sqlite3_column_bytes() then gives the size of the converted form. A NULL column comes back
    // as a null QString; callers that must tell it from an empty text ask isNull().
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return bytes ? LosslessText::fromBytes(bytes, sqlite3_column_bytes(statement, column)) : QString();
}

void bindBlob(sqlite3_stmt *statement, int index, const QByteArray &bytes)
{
    sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), kTransient);
}

// A digest, or none for an empty one.
void bindDigest(sqlite3_stmt *statement, int index, const QByteArray &digest)
{
    // NULL stands for "no digest known". columnBlob() turns it back into an empty array, so an
    // entry without a digest compares equal after a reload.
    if (digest.isEmpty())
        sqlite3_bind_null(statement, index);
    else
        bindBlob(statement, index, digest);
}

QByteArray columnBlob(sqlite3_stmt *statement, int column)
{
    // SQLite gives a null pointer both for NULL and for a blob of length zero; both come back as
    // an empty array.
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
    return bytes ? QByteArray(bytes, sqlite3_column_bytes(statement, column)) : QByteArray();
}

// One statement run and made ready for the next use; false when it failed.
bool stepOnce(sqlite3_stmt *statement)
{
    // SQLite refuses new bindings on a stepped statement until it is reset. Clearing the bindings
    // as well means that a parameter left unbound next time is NULL, not the value of the row
    // before; setRecord() relies on that for missing dates.
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// The store's writer: one thread, so background commits keep their order.
QThreadPool &writerPool()
{
    // The pool is never deleted, so it is still there when the static store's destructor waits for
    // its last commits.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        // With a second thread two batches could overlap on the one connection, and a later one
        // could begin before an earlier one had committed.
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// Tells a base that was never written from one whose text is empty.
bool isNull(sqlite3_stmt *statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

// A statement prepared for one use, finalised when it goes.
class Once
{
public:
    // A null database or SQL that does not prepare leaves the object empty, so it has to be tested
    // before get() is used. Finalising a null statement does nothing, which keeps the destructor
    // right in that case too.
    Once(sqlite3 *db, const char *sql)
    {
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Once() { sqlite3_finalize(m_statement); }
    // Two copies would finalise the same statement twice.
    Once(const Once &) = delete;
    Once &operator=(const Once &) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    [[nodiscard]] sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// The statement's row count and columns are ours: no outside text goes into SQL.
QByteArray meetingUpsert(int column)
{
    // For column 0 the text inserts (owner, notes) and, when the owner has a row, updates notes
    // alone, so the other bases of the meeting stay. The WHERE skips the write when the text is
    // unchanged. It uses IS NOT because a plain comparison with a NULL column gives NULL, and a
    // first write into an existing row would then be skipped.
    const QByteArray name = kMeetingSlots[column].column;
    return "INSERT INTO meeting_bases (owner, " + name + ") VALUES (?1, ?2) ON CONFLICT (owner) DO UPDATE SET " + name
        + " = excluded." + name + " WHERE " + name + " IS NOT excluded." + name + ';';
}

// What migrate() has taken in, gathered on the way and removed from the disk as its last step.
struct Legacy {
    QStringList removeTrees; // below the support folder
    QStringList removeFiles;
};

} // namespace

// The statements that live as long as the connection. They must be finalised before
// sqlite3_close(), which refuses a connection with open statements; close() and the failure path
// of openAt() therefore reset this struct first.
struct SyncStore::Statements {
    // One upsert for each entry of kMeetingSlots, at the same index.
    sqlite3_stmt *meetingSlot[kMeetingSlotCount] = {};
    sqlite3_stmt *meetingAll = nullptr;
    // Used when the bases carry no chat: it leaves the stored chat base alone.
    sqlite3_stmt *meetingAllKeepChat = nullptr;
    sqlite3_stmt *meetingRead = nullptr;
    sqlite3_stmt *baseRead = nullptr;
    sqlite3_stmt *baseWrite = nullptr;
    sqlite3_stmt *baseForget = nullptr;
    sqlite3_stmt *recordRead = nullptr;
    sqlite3_stmt *recordWrite = nullptr;
    sqlite3_stmt *recordForget = nullptr;
    sqlite3_stmt *attachmentWrite = nullptr;
    sqlite3_stmt *attachmentForget = nullptr;
    sqlite3_stmt *audioWrite = nullptr;
    sqlite3_stmt *audioForget = nullptr;
    sqlite3_stmt *transcriptsForget = nullptr;
    sqlite3_stmt *transcriptWrite = nullptr;
    sqlite3_stmt *pendingWrite = nullptr;
    sqlite3_stmt *pendingForget = nullptr;
    sqlite3_stmt *knownWrite = nullptr;
    sqlite3_stmt *knownForget = nullptr;
    sqlite3_stmt *operationWrite = nullptr;
    sqlite3_stmt *operationForget = nullptr;

    // Statements that were never prepared are null and finalising them does nothing, so a set that
    // is only partly filled can be destroyed as well.
    ~Statements()
    {
        for (sqlite3_stmt *statement : meetingSlot)
            sqlite3_finalize(statement);
        // A statement added to the struct must be added to this list, or it stays open and the
        // connection cannot be closed.
        for (sqlite3_stmt *statement : {meetingAll,
                 meetingAllKeepChat,
                 meetingRead,
                 baseRead,
                 baseWrite,
                 baseForget,
                 recordRead,
                 recordWrite,
                 recordForget,
                 attachmentWrite,
                 attachmentForget,
                 audioWrite,
                 audioForget,
                 transcriptsForget,
                 transcriptWrite,
                 pendingWrite,
                 pendingForget,
                 knownWrite,
                 knownForget,
                 operationWrite,
                 operationForget})
            sqlite3_finalize(statement);
    }
};

const QString &SyncStore::fileName()
{
    static const QString name = QStringLiteral("sync.sqlite");
    return name;
}

QString SyncStore::databasePath(const QString &support)
{
    return support + QLatin1Char('/') + fileName();
}

// Returns the one store, opened for the folder in force now. With no database behind it the store
// can still be used: its methods test m_db and then read as empty or write nothing.
SyncStore &SyncStore::current()
{
    static SyncStore store;
    // Inside a batch the store is not reopened, whatever happened to the folder or the file: the
    // rest of the batch belongs to the database it began on.
    if (store.m_depth > 0)
        return store;
    // The folder follows the environment it is made from: looked up again only when that moved.
    static QByteArray environment;
    // The zero byte keeps the two values apart. Without it "/a" with "/b" would look the same as
    // "/a/b" with an empty second value.
    const QByteArray now = qgetenv("XDG_DATA_HOME") + '\0' + qgetenv("HOME");
    if (now != environment || store.m_support.isEmpty()) {
        environment = now;
        const std::optional<QString> support = Storage::appSupportPath();
        if (!support) {
            // No support folder: closing clears m_support, so the next call looks the folder up
            // again.
            store.close();
            return store;
        }
        if (store.m_support != *support) {
            store.openAt(Storage::appSupportDirectory());
            return store;
        }
    }
    // An open store is reopened when its file is gone or replaced. A store that is not open is
    // tried again only if no failure was logged, so a database that cannot be opened is not
    // retried, and logged, on every call.
    if (store.m_db ? !store.stillThere() : !store.m_openLogged)
        store.openAt(Storage::appSupportDirectory());
    return store;
}

SyncStore::~SyncStore()
{
    close();
}

bool SyncStore::stillThere() const
{
    // An open connection goes on working on a file that was deleted or replaced under the same
    // path. Comparing device and inode with those noted in openAt() shows that the path now leads
    // elsewhere; a failed stat counts as gone.
    struct stat info {
    };
    return ::stat(QFile::encodeName(m_path).constData(), &info) == 0 && quint64(info.st_dev) == m_device
        && quint64(info.st_ino) == m_inode;
}

// Leaves the object as if never opened. Both openAt() and the destructor come through here, so it
// must also work when nothing is open.
void SyncStore::close()
{
    // First of all, since queued commits still use the connection and the prepared statements that
    // go below.
    settle();
    m_deferring = false;
    // Rows of a batch that has not been committed are dropped, not written.
    m_deferred.clear();
    m_statements.reset();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_support.clear();
    m_path.clear();
    m_openLogged = false;
    m_owners.clear();
    m_meetingOwners.clear();
    m_revisions.clear();
    m_records.clear();
    m_byType.clear();
    m_attachments.clear();
    m_audio.clear();
    m_transcripts.clear();
    // The indexes are now empty, so whoever compares this number has to see a change.
    ++m_indexRevision;
}

// Opens the database below support and makes it ready, in a fixed order: schema, prepared
// statements, import of older files, memory. A failure at the schema or at the statements leaves
// m_db null and m_openLogged set.
void SyncStore::openAt(const QString &support)
{
    close();
    m_support = Storage::appSupportPath().value_or(support);
    m_path = databasePath(support);
    // A random start for revision(), so that numbers handed out before the reopening are not met
    // again for other contents, although m_revisions starts from zero.
    m_epoch = QRandomGenerator::global()->generate64();
    ++m_indexRevision;

    // The message is read before the connection is closed, since it belongs to it. With no
    // connection the path is logged in its place.
    const auto fail = [&](const char *what) {
        Log::line(Log::Area::sync,
            QStringLiteral("⚠️ archivio di sincronizzazione non apribile (%1): %2")
                .arg(QString::fromUtf8(what), m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_path));
        m_statements.reset();
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
        m_openLogged = true;
    };

    // The second round is reached only after a damaged file was moved aside; damage found again
    // there ends in the failure path.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A link in its place would have the store write somewhere else.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
        // SQLite usually gives a handle even when opening fails, and that handle has to be closed
        // as well; fail() does so after reading the error from it. The full mutex mode is there
        // because the writer thread and the caller share this one connection.
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            fail("apertura");
            return;
        }
        // Waits up to 5000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(m_db, 5000);
        if (prepareSchema())
            break;
        // Keeps the primary code only. An extended code such as 267 (256 + 11) becomes 11, which
        // is SQLITE_CORRUPT. It has to be read before the connection is closed.
        const int code = sqlite3_errcode(m_db) & 0xff;
        if (attempt == 0 && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)) {
            // Not a database any more: set aside, so nothing of it is lost, and start afresh. The
            // next pass finds every local change again against empty bases.
            sqlite3_close(m_db);
            // Cleared at once: if the rename fails, fail() below must neither read from nor close
            // this handle again.
            m_db = nullptr;
            const QString aside
                = m_path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentSecsSinceEpoch());
            if (QFile::rename(m_path, aside)) {
                // These side files belong to the database just moved away and must not be met by
                // the new one made at the same path.
                QFile::remove(m_path + QStringLiteral("-wal"));
                QFile::remove(m_path + QStringLiteral("-shm"));
                Log::line(Log::Area::sync,
                    QStringLiteral("⚠️ archivio di sincronizzazione danneggiato: messo da parte come %1")
                        .arg(aside));
                continue;
            }
        }
        fail("schema");
        return;
    }

    struct stat info {
    };
    // Taken after the open, which creates the file if need be; stillThere() compares against these
    // two numbers.
    if (::stat(QFile::encodeName(m_path).constData(), &info) == 0) {
        m_device = quint64(info.st_dev);
        m_inode = quint64(info.st_ino);
    }

    m_statements = std::make_unique<Statements>();
    // Gives back whether the statement is there. The persistent flag tells SQLite that it will be
    // kept and used many times.
    const auto prepare = [&](const QByteArray &sql, sqlite3_stmt **into) {
        if (sqlite3_prepare_v3(m_db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, into, nullptr) != SQLITE_OK)
            *into = nullptr;
        return *into != nullptr;
    };
    Statements &s = *m_statements;
    bool prepared = true;
    // The call stands before "&& prepared", here and below, so that each statement is tried even
    // after one has failed.
    for (int i = 0; i < kMeetingSlotCount; ++i)
        prepared = prepare(meetingUpsert(i), &s.meetingSlot[i]) && prepared;
    // Replaces the whole row, the chat base included, so it is used only when the caller has all
    // six texts.
    prepared = prepare("INSERT OR REPLACE INTO meeting_bases (owner, notes, mynotes, chat, meta, trashed, taccuino) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);",
                   &s.meetingAll)
        && prepared;
    // The chat column is missing from both halves on purpose: an existing row keeps its chat base,
    // and a new row gets NULL there, which reads as never written.
    prepared = prepare("INSERT INTO meeting_bases (owner, notes, mynotes, meta, trashed, taccuino) VALUES (?1, ?2, "
                       "?3, ?4, ?5, ?6) ON CONFLICT (owner) DO UPDATE SET notes = excluded.notes, mynotes = "
                       "excluded.mynotes, meta = excluded.meta, trashed = excluded.trashed, taccuino = "
                       "excluded.taccuino;",
                   &s.meetingAllKeepChat)
        && prepared;
    prepared = prepare("SELECT notes, mynotes, chat, meta, trashed, taccuino FROM meeting_bases WHERE owner = ?1;",
                   &s.meetingRead)
        && prepared;
    prepared = prepare("SELECT text FROM bases WHERE owner = ?1 AND slot = ?2;", &s.baseRead) && prepared;
    // An unchanged text is not written again.
    prepared = prepare("INSERT INTO bases (owner, slot, text) VALUES (?1, ?2, ?3) ON CONFLICT (owner, slot) DO "
                       "UPDATE SET text = excluded.text WHERE text IS NOT excluded.text;",
                   &s.baseWrite)
        && prepared;
    prepared = prepare("DELETE FROM bases WHERE owner = ?1 AND slot = ?2;", &s.baseForget) && prepared;
    prepared
        = prepare("SELECT zone, type, tag, created, modified, modified_by FROM records WHERE name = ?1;", &s.recordRead)
        && prepared;
    prepared = prepare("INSERT OR REPLACE INTO records (name, zone, type, tag, created, modified, modified_by) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);",
                   &s.recordWrite)
        && prepared;
    prepared = prepare("DELETE FROM records WHERE name = ?1;", &s.recordForget) && prepared;
    prepared = prepare("INSERT OR REPLACE INTO attachments (name, meeting, file, size, mtime, sha256) VALUES (?1, "
                       "?2, ?3, ?4, ?5, ?6);",
                   &s.attachmentWrite)
        && prepared;
    prepared = prepare("DELETE FROM attachments WHERE name = ?1;", &s.attachmentForget) && prepared;
    prepared = prepare("INSERT OR REPLACE INTO audio (name, meeting, size, mtime, sha256) VALUES (?1, ?2, ?3, ?4, ?5);",
                   &s.audioWrite)
        && prepared;
    prepared = prepare("DELETE FROM audio WHERE name = ?1;", &s.audioForget) && prepared;
    prepared = prepare("DELETE FROM transcripts WHERE meeting = ?1;", &s.transcriptsForget) && prepared;
    prepared = prepare("INSERT OR REPLACE INTO transcripts (meeting, file, size, mtime, sha256) VALUES (?1, ?2, ?3, "
                       "?4, ?5);",
                   &s.transcriptWrite)
        && prepared;
    prepared = prepare("INSERT OR REPLACE INTO cloud_pending (key, position, kind, zone, name) VALUES (?1, ?2, ?3, ?4, "
                       "?5);",
                   &s.pendingWrite)
        && prepared;
    prepared = prepare("DELETE FROM cloud_pending WHERE key = ?1;", &s.pendingForget) && prepared;
    prepared
        = prepare("INSERT OR REPLACE INTO cloud_known (rid, zone, name, type) VALUES (?1, ?2, ?3, ?4);", &s.knownWrite)
        && prepared;
    prepared = prepare("DELETE FROM cloud_known WHERE rid = ?1;", &s.knownForget) && prepared;
    prepared = prepare("INSERT OR REPLACE INTO cloud_operations (key, op, digest, version) VALUES (?1, ?2, ?3, ?4);",
                   &s.operationWrite)
        && prepared;
    prepared = prepare("DELETE FROM cloud_operations WHERE key = ?1;", &s.operationForget) && prepared;
    // One missing statement closes the whole store, so other methods can use any member of
    // m_statements once m_db is set.
    if (!prepared) {
        fail("istruzioni");
        return;
    }

    // The import uses the setters and so needs the prepared statements. load() comes after it and
    // reads all rows again, imported ones included.
    migrate(support);
    load();
}

// Brings the file to the current schema and returns false if any step fails. It runs before the
// statements are prepared, so it works with exec() and Once alone.
bool SyncStore::prepareSchema()
{
    // With a write-ahead log, FULL has SQLite sync the log at each commit, so a committed batch
    // outlasts a power cut and not only a crash of the program.
    if (!exec("PRAGMA journal_mode=WAL;") || !exec("PRAGMA synchronous=FULL;"))
        return false;
    // A new database reports 0, and so counts as older than version 1.
    int version = 0;
    {
        Once statement(m_db, "PRAGMA user_version;");
        if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
            return false;
        version = sqlite3_column_int(statement.get(), 0);
    }
    if (version > kSchemaVersion) {
        // A newer version's store: not ours to change.
        Log::line(Log::Area::sync, QStringLiteral("⚠️ archivio di sincronizzazione di una versione più recente"));
        // No damage is reported here, so openAt() gives up and does not move the file aside.
        return false;
    }
    for (const char *sql : kSchema) {
        if (!exec(sql))
            return false;
    }
    // The digests of the files, a column that stores of earlier builds lack: those builds write
    // their rows without it, so the store keeps its version.
    for (const char *table : {"attachments", "audio"}) {
        // A table just made from kSchema has the column already; only one made earlier without it
        // is altered. Its old rows then hold NULL, which reads as no digest.
        if (!hasColumn(table, "sha256")
            && !exec(
                QByteArray(QByteArrayLiteral("ALTER TABLE ") + table + QByteArrayLiteral(" ADD COLUMN sha256 BLOB;"))
                    .constData()))
            return false;
    }
    // Written only after the tables and columns are in place.
    if (version != kSchemaVersion)
        return exec("PRAGMA user_version=1;");
    return true;
}

bool SyncStore::hasColumn(const char *table, const char *column)
{
    // The table name goes into the SQL as it is, so callers pass constants. In the rows of
    // table_info, result column 1 is the column's name.
    const QByteArray sql = QByteArrayLiteral("PRAGMA table_info(") + table + QByteArrayLiteral(");");
    Once statement(m_db, sql.constData());
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
        if (qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 1)), column) == 0)
            return true;
    }
    return false;
}

// Runs SQL that needs no bindings, after whatever was queued before it. It needs an open database
// and neither logs nor marks the batch as failed: callers inside a batch set m_failedInBatch
// themselves.
bool SyncStore::exec(const char *sql)
{
    settle();
    materialise();
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    // The message SQLite allocates is not used, as callers read sqlite3_errmsg(), but it still has
    // to be freed.
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

// Executes a statement the caller has already bound, and leaves it reset and unbound for the next
// use. Callers change memory only when this returns true. In a deferring batch the call to
// materialise() turns the batch into an ordinary transaction, so a single write through here ends
// the deferral.
bool SyncStore::run(sqlite3_stmt *statement)
{
    if (!statement)
        return false;
    settle();
    materialise();
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    // One line a batch: a full disk fails every write of it.
    if (!m_failedInBatch)
        Log::line(Log::Area::sync,
            QStringLiteral("⚠️ archivio di sincronizzazione non scritto: %1")
                .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    // Marks the batch so that commit() rolls it back as a whole. Outside a batch only this one
    // statement is lost and there is nothing to mark.
    if (m_depth > 0)
        m_failedInBatch = true;
    return false;
}

void SyncStore::begin(Commit commit)
{
    // Only the outermost batch opens a transaction, and its commit mode decides; that of a nested
    // one has no effect. The depth is counted even without a database, so that commit() can count
    // down the same way.
    if (m_depth++ > 0 || !m_db)
        return;
    if (commit == Commit::inBackground) {
        // The writer begins the transaction, with every row of the batch, after the batches
        // before it.
        m_deferring = true;
        m_failedInBatch = false;
        return;
    }
    settle();
    // IMMEDIATE takes the write lock at the start, so another writer shows up here and not halfway
    // through the batch.
    m_failedInBatch = !exec("BEGIN IMMEDIATE;");
}

// Turns a deferring batch into a transaction open on this thread, because something now needs its
// rows in the database: a read, or a write that is not deferred. The queued closures run in their
// order, and the batch goes on as if it had been in the foreground from the start.
void SyncStore::materialise()
{
    if (!m_deferring)
        return;
    // Cleared before exec() below, which calls materialise() again; with the flag down that inner
    // call returns at once.
    m_deferring = false;
    // settle() raises the counter when an earlier background commit failed, and the comparison
    // below notices it.
    const quint64 failed = m_failedCommits;
    settle();
    m_failedInBatch = !exec("BEGIN IMMEDIATE;");
    // A batch before it failed: its rows were made on memory that is now read again, and the
    // batch fails whole with it.
    if (m_failedCommits != failed) {
        m_failedInBatch = true;
        m_deferred.clear();
    }
    // After the first failure the rest are skipped, since commit() will roll back the transaction
    // anyway.
    for (const std::function<bool()> &write : m_deferred) {
        if (m_failedInBatch || write())
            continue;
        Log::line(Log::Area::sync,
            QStringLiteral("⚠️ archivio di sincronizzazione non scritto: %1")
                .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        m_failedInBatch = true;
    }
    m_deferred.clear();
}

// Waits for all background commits and takes note of a failure among them. Afterwards the writer
// is idle and memory agrees with the database again. It costs almost nothing when no commit is in
// flight.
void SyncStore::settle()
{
    if (m_writing.isEmpty())
        return;
    // In their order: a wait runs a commit not yet started on this thread, and no commit may
    // overtake the one before it.
    for (QFuture<void> &writing : m_writing)
        writing.waitForFinished();
    m_writing.clear();
    // The failure may be read here because every task that could write it has finished. A fresh
    // Writer takes its place, so the next batch does not inherit the old failure.
    const QString why = std::exchange(m_writer, std::make_shared<Writer>())->failure;
    if (why.isEmpty())
        return;
    Log::line(Log::Area::sync, QStringLiteral("⚠️ archivio di sincronizzazione: lotto non salvato (%1)").arg(why));
    ++m_failedCommits;
    // Memory was updated when the rows were queued; the lost ones have to go from it again.
    load();
}

// Ends one level of batch. At the outermost level it either queues the deferred rows for the
// writer and returns without waiting, or commits the open transaction here. A failure is not
// returned: it is logged, counted in m_failedCommits and answered by load().
void SyncStore::commit()
{
    if (--m_depth > 0 || !m_db)
        return;
    if (m_deferring) {
        m_deferring = false;
        // A batch that deferred nothing needs no transaction at all.
        if (m_deferred.empty())
            return;
        if (!m_writer)
            m_writer = std::make_shared<Writer>();
        // After a batch that failed, the ones queued behind it fail too: each was made on the
        // memory of the ones before, which the next settle() reads again from the database.
        while (!m_writing.isEmpty() && m_writing.first().isFinished())
            m_writing.removeFirst();
        // The task holds the raw connection, and its closures hold raw statements; close() keeps
        // them valid by calling settle() before it frees either.
        m_writing.append(
            QtConcurrent::run(&writerPool(), [db = m_db, writer = m_writer, writes = std::exchange(m_deferred, {})] {
                if (!writer->failure.isEmpty())
                    return;
                const auto failed = [&] {
                    // Read before the rollback, which would replace the message.
                    const QString why = QString::fromUtf8(sqlite3_errmsg(db));
                    // In autocommit mode SQLite has already ended the transaction by itself, and a
                    // second rollback would only fail.
                    if (!sqlite3_get_autocommit(db))
                        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
                    // An empty string means success to settle() and to the tasks behind, so a
                    // failure without a message is stored as "?".
                    writer->failure = why.isEmpty() ? QStringLiteral("?") : why;
                };
                if (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
                    return failed();
                for (const std::function<bool()> &write : writes) {
                    if (!write())
                        return failed();
                }
                if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
                    return failed();
            }));
        return;
    }
    // With a failed write in the batch the COMMIT is not even tried.
    if (!m_failedInBatch && exec("COMMIT;"))
        return;
    // All or nothing: memory is read again from what the database kept. (A failed write may
    // have rolled the transaction back already.)
    const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (!sqlite3_get_autocommit(m_db))
        (void)exec("ROLLBACK;");
    Log::line(Log::Area::sync, QStringLiteral("⚠️ archivio di sincronizzazione: lotto non salvato (%1)").arg(why));
    m_failedInBatch = false;
    ++m_failedCommits;
    load();
}

SyncStore::Batch::Batch(Commit commit)
    : m_store(SyncStore::current())
{
    // m_store was set before this call. From here the depth is above zero, so SyncStore::current()
    // does not reopen the store during the batch.
    m_store.begin(commit);
}

SyncStore::Batch::~Batch()
{
    m_store.commit();
}

// Rebuilds the memory side from the database, after opening and after a failed batch. Base texts
// are not held in memory: only the owners' names are, and base() reads the text when asked.
void SyncStore::load()
{
    m_owners.clear();
    m_meetingOwners.clear();
    m_records.clear();
    m_byType.clear();
    m_attachments.clear();
    m_audio.clear();
    m_transcripts.clear();
    // The contents may have gone back to an older state while the counts in m_revisions stay, so a
    // new start is needed for revision() to give other numbers.
    m_epoch = QRandomGenerator::global()->generate64();
    ++m_indexRevision;
    if (!m_db)
        return;
    {
        Once rows(m_db, "SELECT owner FROM meeting_bases;");
        while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
            const QString owner = columnText(rows.get(), 0);
            // m_owners is the union of both tables; m_meetingOwners holds only those with a row in
            // meeting_bases.
            m_owners.insert(owner);
            m_meetingOwners.insert(owner);
        }
    }
    {
        Once rows(m_db, "SELECT DISTINCT owner FROM bases;");
        while (rows && sqlite3_step(rows.get()) == SQLITE_ROW)
            m_owners.insert(columnText(rows.get(), 0));
    }
    {
        Once rows(m_db, "SELECT name, type, tag FROM records;");
        while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
            const QString name = columnText(rows.get(), 0);
            RecordInfo info{.type = columnText(rows.get(), 1), .tag = columnText(rows.get(), 2)};
            // Before the insert below, which moves info away. A record without a type is filed
            // under the empty one.
            m_byType[info.type].insert(name);
            m_records.insert(name, std::move(info));
        }
    }
    {
        Once rows(m_db, "SELECT name, meeting, file, size, mtime, sha256 FROM attachments;");
        while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
            m_attachments.insert(columnText(rows.get(), 0),
                SyncAttachmentIndex::Entry{.meeting = columnText(rows.get(), 1),
                    .name = columnText(rows.get(), 2),
                    .size = sqlite3_column_int64(rows.get(), 3),
                    .mtime = sqlite3_column_double(rows.get(), 4),
                    .sha256 = columnBlob(rows.get(), 5)});
        }
    }
    {
        Once rows(m_db, "SELECT name, meeting, size, mtime, sha256 FROM audio;");
        while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
            m_audio.insert(columnText(rows.get(), 0),
                SyncAudioIndex::Entry{.meeting = columnText(rows.get(), 1),
                    .size = sqlite3_column_int64(rows.get(), 2),
                    .mtime = sqlite3_column_double(rows.get(), 3),
                    .sha256 = columnBlob(rows.get(), 4)});
        }
    }
    {
        Once rows(m_db, "SELECT meeting, file, size, mtime, sha256 FROM transcripts;");
        while (rows && sqlite3_step(rows.get()) == SQLITE_ROW) {
            m_transcripts[columnText(rows.get(), 0)].insert(columnText(rows.get(), 1),
                SyncTranscriptIndex::Entry{.size = sqlite3_column_int64(rows.get(), 2),
                    .mtime = sqlite3_column_double(rows.get(), 3),
                    .sha256 = columnBlob(rows.get(), 4)});
        }
    }
}

// Bases.

quint64 SyncStore::revision(const QString &owner) const
{
    // With a start of 1000, an owner touched three times gives 1003 and one never touched gives
    // 1000. Only equality with an earlier number means something, as the start is random and
    // changes on each load().
    return m_epoch + m_revisions.value(owner);
}

void SyncStore::touchOwner(const QString &owner)
{
    ++m_revisions[owner];
}

void SyncStore::noteOwner(const QString &owner)
{
    // Counts a change, and makes sure that the owner is known, as base() and meetingBases() answer
    // nothing for an unknown owner.
    touchOwner(owner);
    m_owners.insert(owner);
}

std::optional<QString> SyncStore::base(const QString &owner, const QString &slot)
{
    // Owners without bases are answered from memory, without a query.
    if (!m_db || !m_owners.contains(owner))
        return std::nullopt;
    settle();
    materialise();
    // For a slot of the meeting table this is also the result column of meetingRead: "meta" gives
    // 3. With -1 the general table is asked, and its only result column is 0.
    const int column = meetingColumn(owner, slot);
    sqlite3_stmt *statement = column >= 0 ? m_statements->meetingRead : m_statements->baseRead;
    bindText(statement, 1, owner);
    if (column < 0)
        bindText(statement, 2, slot);
    std::optional<QString> text;
    // No row and a NULL column both mean "never written" and give nullopt; a stored empty text
    // gives an empty string.
    if (sqlite3_step(statement) == SQLITE_ROW && !isNull(statement, column >= 0 ? column : 0))
        text = columnText(statement, column >= 0 ? column : 0);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return text;
}

// Gathers the owner's bases from both tables, keyed by slot. It is const and leaves out settle()
// and materialise(), which change members that belong to the main thread.
QHash<QString, QString> SyncStore::basesOf(const QString &owner) const
{
    QHash<QString, QString> bases;
    if (!m_db || !m_owners.contains(owner))
        return bases;
    // Statements of its own: a worker never touches the main thread's prepared ones.
    {
        Once row(m_db, "SELECT notes, mynotes, chat, meta, trashed, taccuino FROM meeting_bases WHERE owner = ?1;");
        if (row) {
            bindText(row.get(), 1, owner);
            if (sqlite3_step(row.get()) == SQLITE_ROW) {
                for (int i = 0; i < kMeetingSlotCount; ++i) {
                    // A slot that was never written is left out of the result, so a missing key
                    // differs from an empty text.
                    if (!isNull(row.get(), i))
                        bases.insert(QString::fromLatin1(kMeetingSlots[i].slot), columnText(row.get(), i));
                }
            }
        }
    }
    Once rows(m_db, "SELECT slot, text FROM bases WHERE owner = ?1;");
    if (rows) {
        bindText(rows.get(), 1, owner);
        while (sqlite3_step(rows.get()) == SQLITE_ROW)
            bases.insert(columnText(rows.get(), 0), columnText(rows.get(), 1));
    }
    return bases;
}

void SyncStore::setBase(const QString &owner, const QString &slot, const QString &text)
{
    if (!m_db)
        return;
    // Chooses the table: "chat.json" of a meeting updates one column of its row, while a slot
    // outside kMeetingSlots, or any slot of the meta owner, becomes a row in the general table.
    const int column = meetingColumn(owner, slot);
    sqlite3_stmt *statement = column >= 0 ? m_statements->meetingSlot[column] : m_statements->baseWrite;
    bindText(statement, 1, owner);
    if (column >= 0) {
        bindText(statement, 2, text);
    } else {
        bindText(statement, 2, slot);
        bindText(statement, 3, text);
    }
    // Memory follows only a write that worked. This write is not deferred: in a background batch
    // run() first writes the rows queued before it.
    if (!run(statement))
        return;
    if (column >= 0)
        m_meetingOwners.insert(owner);
    noteOwner(owner);
}

std::optional<SyncStore::MeetingBases> SyncStore::meetingBases(const QString &owner)
{
    // An owner with bases only in the general table passes this test but has no meeting row, and
    // gets nullopt further down.
    if (!m_db || !m_owners.contains(owner))
        return std::nullopt;
    settle();
    materialise();
    sqlite3_stmt *statement = m_statements->meetingRead;
    bindText(statement, 1, owner);
    std::optional<MeetingBases> bases;
    // Only the chat base keeps the difference between never written and empty; the other five read
    // a NULL as the empty text. That difference lets setMeetingBases() leave a stored chat base
    // alone.
    if (sqlite3_step(statement) == SQLITE_ROW)
        bases = MeetingBases{.notes = columnText(statement, 0),
            .mynotes = columnText(statement, 1),
            .chat = isNull(statement, 2) ? std::nullopt : std::optional<QString>(columnText(statement, 2)),
            .meta = columnText(statement, 3),
            .trashed = columnText(statement, 4),
            .taccuino = columnText(statement, 5)};
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return bases;
}

void SyncStore::setMeetingBases(const QString &owner, const MeetingBases &bases)
{
    if (!m_db)
        return;
    // Without a chat base the statement with one parameter less is taken, and the stored chat base
    // survives.
    sqlite3_stmt *statement = bases.chat ? m_statements->meetingAll : m_statements->meetingAllKeepChat;
    // Captures copies, since the closure may run later on the writer thread, when the caller's
    // bases are gone. The running index follows the chosen statement: meta is parameter 5 with a
    // chat base and 4 without.
    const auto bind = [statement, owner, bases] {
        int index = 1;
        bindText(statement, index++, owner);
        bindText(statement, index++, bases.notes);
        bindText(statement, index++, bases.mynotes);
        if (bases.chat)
            bindText(statement, index++, *bases.chat);
        bindText(statement, index++, bases.meta);
        bindText(statement, index++, bases.trashed);
        bindText(statement, index++, bases.taccuino);
    };
    if (m_deferring) {
        // Memory is changed below before the row is in the database. If the batch fails, load()
        // puts memory back to what the database holds.
        m_deferred.emplace_back([statement, bind] {
            bind();
            return stepOnce(statement);
        });
    } else {
        bind();
        if (!run(statement))
            return;
    }
    m_meetingOwners.insert(owner);
    noteOwner(owner);
}

// Forgets one base. The owner stays in the sets even if this was its last one; forgetOwner() takes
// it out.
void SyncStore::forgetBase(const QString &owner, const QString &slot)
{
    if (!m_db || !m_owners.contains(owner))
        return;
    const int column = meetingColumn(owner, slot);
    if (column >= 0) {
        const QByteArray name = kMeetingSlots[column].column;
        // A meeting's base is a column, so it is set to NULL and the row with the other bases
        // stays.
        Once statement(m_db, QByteArray("UPDATE meeting_bases SET " + name + " = NULL WHERE owner = ?1;").constData());
        if (!statement)
            return;
        bindText(statement.get(), 1, owner);
        if (!run(statement.get()))
            return;
    } else {
        bindText(m_statements->baseForget, 1, owner);
        bindText(m_statements->baseForget, 2, slot);
        if (!run(m_statements->baseForget))
            return;
    }
    touchOwner(owner);
}

void SyncStore::forgetOwner(const QString &owner)
{
    if (!m_db || !m_owners.contains(owner))
        return;
    // Both are prepared before either runs, so a failure to prepare leaves the owner as it was.
    Once meeting(m_db, "DELETE FROM meeting_bases WHERE owner = ?1;");
    Once general(m_db, "DELETE FROM bases WHERE owner = ?1;");
    if (!meeting || !general)
        return;
    bindText(meeting.get(), 1, owner);
    bindText(general.get(), 1, owner);
    if (!run(meeting.get()) || !run(general.get()))
        return;
    m_owners.remove(owner);
    m_meetingOwners.remove(owner);
    // The count is raised and not removed, so an owner that comes back does not repeat a revision
    // from before.
    touchOwner(owner);
}

void SyncStore::forgetBases()
{
    if (!m_db)
        return;
    if (!exec("DELETE FROM meeting_bases;") || !exec("DELETE FROM bases;")) {
        // exec() does not mark the batch, so it is done here; otherwise commit() would keep a
        // batch with a step missing.
        if (m_depth > 0)
            m_failedInBatch = true;
        return;
    }
    // Done while the names are still in the set.
    for (const QString &owner : std::as_const(m_owners))
        touchOwner(owner);
    m_owners.clear();
    m_meetingOwners.clear();
}

// Records.

std::optional<SyncRecord> SyncStore::record(const QString &name)
{
    // A record listed without a type has no usable fields and is treated as unknown. The iterator
    // is not used after this test, as settle() may reload m_records and leave it invalid.
    const auto known = m_records.constFind(name);
    if (!m_db || known == m_records.constEnd() || known->type.isEmpty())
        return std::nullopt;
    settle();
    materialise();
    sqlite3_stmt *statement = m_statements->recordRead;
    bindText(statement, 1, name);
    std::optional<SyncRecord> record;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        // Rebuilds the JSON form that SyncRecord::fromSystemJson() reads. A row without a zone
        // gets kSyncZone, while absent tags, dates and authors are left out of the object instead
        // of being passed on as empty values.
        QJsonObject object{{QStringLiteral("zone"), isNull(statement, 0) ? kSyncZone : columnText(statement, 0)},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), columnText(statement, 1)}};
        if (const QString tag = columnText(statement, 2); !tag.isEmpty())
            object.insert(QStringLiteral("tag"), tag);
        if (!isNull(statement, 3))
            object.insert(QStringLiteral("created"), sqlite3_column_int64(statement, 3));
        if (!isNull(statement, 4))
            object.insert(QStringLiteral("modified"), sqlite3_column_int64(statement, 4));
        if (const QString by = columnText(statement, 5); !by.isEmpty())
            object.insert(QStringLiteral("modifiedBy"), by);
        record = SyncRecord::fromSystemJson(object);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return record;
}

// Only a reservation before many inserts, to spare repeated rehashing. No row is written, and a
// wrong number does no harm to the contents.
void SyncStore::expectRecords(qsizetype more)
{
    if (!m_db || more <= 0)
        return;
    m_records.reserve(m_records.size() + more);
    m_owners.reserve(m_owners.size() + more);
    m_meetingOwners.reserve(m_meetingOwners.size() + more);
    m_revisions.reserve(m_revisions.size() + more);
}

void SyncStore::removeType(const QString &name)
{
    // Finds the old type through m_records, so it has to be called before the entry there is
    // replaced or removed. A type whose last name goes is erased, so that m_byType does not
    // collect empty sets.
    if (const auto was = m_records.constFind(name); was != m_records.constEnd()) {
        const auto set = m_byType.find(was->type);
        if (set != m_byType.end()) {
            set->remove(name);
            if (set->isEmpty())
                m_byType.erase(set);
        }
    }
}

void SyncStore::setRecord(const SyncRecord &record)
{
    if (!m_db)
        return;
    sqlite3_stmt *statement = m_statements->recordWrite;
    const SyncSystemFields &system = record.system();
    // Captures the single fields by value, because in a deferring batch the closure outlives the
    // record passed in. Dates are stored as milliseconds since the epoch; one that is not set
    // stays unbound and is written as NULL.
    const auto bind
        = [statement,
              name = record.name(),
              zone = record.id().zone,
              type = record.type(),
              tag = system.tag,
              created = system.created ? std::optional<qint64>(system.created->toMSecsSinceEpoch()) : std::nullopt,
              modified = system.modified ? std::optional<qint64>(system.modified->toMSecsSinceEpoch()) : std::nullopt,
              by = system.modifiedBy] {
              bindText(statement, 1, name);
              bindText(statement, 2, zone);
              bindText(statement, 3, type);
              bindText(statement, 4, tag);
              if (created)
                  sqlite3_bind_int64(statement, 5, *created);
              if (modified)
                  sqlite3_bind_int64(statement, 6, *modified);
              bindText(statement, 7, by);
          };
    if (m_deferring) {
        // Queued for the writer, while the three memory steps below happen at once; a failed batch
        // is put right by load().
        m_deferred.emplace_back([statement, bind] {
            bind();
            return stepOnce(statement);
        });
    } else {
        bind();
        if (!run(statement))
            return;
    }
    // Takes the name out from under its old type first. For a record that changed type it would
    // otherwise stay listed under both.
    removeType(record.name());
    m_records.insert(record.name(), RecordInfo{.type = record.type(), .tag = system.tag});
    m_byType[record.type()].insert(record.name());
}

void SyncStore::forgetRecord(const QString &name)
{
    if (!m_db || !m_records.contains(name))
        return;
    bindText(m_statements->recordForget, 1, name);
    if (!run(m_statements->recordForget))
        return;
    // Before the removal from m_records, where the type is looked up.
    removeType(name);
    m_records.remove(name);
}

void SyncStore::forgetRecords()
{
    if (!m_db)
        return;
    // The memory maps are cleared only after the table is emptied, and a failure inside a batch is
    // marked by hand because exec() does not do it.
    if (!exec("DELETE FROM records;")) {
        if (m_depth > 0)
            m_failedInBatch = true;
        return;
    }
    m_records.clear();
    m_byType.clear();
}

// Indexes.

void SyncStore::setAttachment(const QString &name, const SyncAttachmentIndex::Entry &entry)
{
    if (!m_db)
        return;
    // An entry equal to the stored one costs no write and, just as important, leaves
    // m_indexRevision alone, so nobody takes it for a change.
    if (const auto was = m_attachments.constFind(name); was != m_attachments.constEnd() && *was == entry)
        return;
    sqlite3_stmt *statement = m_statements->attachmentWrite;
    bindText(statement, 1, name);
    bindText(statement, 2, entry.meeting);
    bindText(statement, 3, entry.name);
    sqlite3_bind_int64(statement, 4, entry.size);
    sqlite3_bind_double(statement, 5, entry.mtime);
    // An empty digest is stored as NULL.
    bindDigest(statement, 6, entry.sha256);
    if (!run(statement))
        return;
    m_attachments.insert(name, entry);
    ++m_indexRevision;
}

// True only when the name was listed and its row is deleted; an unknown name or a failed write
// gives false and changes nothing in memory.
bool SyncStore::removeAttachment(const QString &name)
{
    if (!m_db || !m_attachments.contains(name))
        return false;
    bindText(m_statements->attachmentForget, 1, name);
    if (!run(m_statements->attachmentForget))
        return false;
    m_attachments.remove(name);
    ++m_indexRevision;
    return true;
}

void SyncStore::forgetAttachments()
{
    if (!m_db)
        return;
    // Even an empty table counts as a change on success: the revision goes up whether or not there
    // were entries.
    if (!exec("DELETE FROM attachments;")) {
        if (m_depth > 0)
            m_failedInBatch = true;
        return;
    }
    m_attachments.clear();
    ++m_indexRevision;
}

void SyncStore::setAudio(const QString &name, const SyncAudioIndex::Entry &entry)
{
    if (!m_db)
        return;
    // As for attachments, an unchanged entry neither writes nor moves the revision.
    if (const auto was = m_audio.constFind(name); was != m_audio.constEnd() && *was == entry)
        return;
    sqlite3_stmt *statement = m_statements->audioWrite;
    bindText(statement, 1, name);
    bindText(statement, 2, entry.meeting);
    sqlite3_bind_int64(statement, 3, entry.size);
    sqlite3_bind_double(statement, 4, entry.mtime);
    bindDigest(statement, 5, entry.sha256);
    if (!run(statement))
        return;
    m_audio.insert(name, entry);
    ++m_indexRevision;
}

// Works as removeAttachment() does, with the same meaning of the result.
bool SyncStore::removeAudio(const QString &name)
{
    if (!m_db || !m_audio.contains(name))
        return false;
    bindText(m_statements->audioForget, 1, name);
    if (!run(m_statements->audioForget))
        return false;
    m_audio.remove(name);
    ++m_indexRevision;
    return true;
}

void SyncStore::forgetAudio()
{
    if (!m_db)
        return;
    // On failure the map stays as it is, and an enclosing batch is marked for rollback.
    if (!exec("DELETE FROM audio;")) {
        if (m_depth > 0)
            m_failedInBatch = true;
        return;
    }
    m_audio.clear();
    ++m_indexRevision;
}

// Replaces the whole list of a meeting's transcript files. Unlike attachments and audio, a change
// here also moves the meeting's own revision.
void SyncStore::setTranscripts(const QString &meeting, const SyncTranscriptIndex::Files &files)
{
    if (!m_db)
        return;
    const auto was = m_transcripts.constFind(meeting);
    // No change means two things: an empty list for a meeting that has none, or a list equal to
    // the stored one. The iterator is not used after this, since begin() may reload the map.
    if (was == m_transcripts.constEnd() ? files.isEmpty() : *was == files)
        return;
    // One meeting's rows replaced together, in a transaction of their own outside a batch.
    begin();
    // Balances begin() on every return below. A failed run() has marked the batch by then, so this
    // commit rolls back the deletion together with the inserts made so far.
    const auto end = qScopeGuard([this] { commit(); });
    // Deleting first also removes the rows of files that are no longer in the list.
    bindText(m_statements->transcriptsForget, 1, meeting);
    if (!run(m_statements->transcriptsForget))
        return;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        sqlite3_stmt *statement = m_statements->transcriptWrite;
        bindText(statement, 1, meeting);
        bindText(statement, 2, it.key());
        sqlite3_bind_int64(statement, 3, it->size);
        sqlite3_bind_double(statement, 4, it->mtime);
        bindDigest(statement, 5, it->sha256);
        if (!run(statement))
            return;
    }
    // A meeting without files has no entry at all, which is what the comparison above and load()
    // expect.
    if (files.isEmpty())
        m_transcripts.remove(meeting);
    else
        m_transcripts.insert(meeting, files);
    touchOwner(meeting);
    ++m_indexRevision;
}

void SyncStore::forgetTranscripts()
{
    if (!m_db)
        return;
    if (!exec("DELETE FROM transcripts;")) {
        if (m_depth > 0)
            m_failedInBatch = true;
        return;
    }
    // The keys are needed for the revisions, so this comes before the clear.
    for (auto it = m_transcripts.constBegin(); it != m_transcripts.constEnd(); ++it)
        touchOwner(it.key());
    m_transcripts.clear();
    ++m_indexRevision;
}

// The files of older versions, taken in once.

namespace {

// Every entry whole, or none: an index that does not read whole stays where it is.
template <typename Entry, typename Parse>
std::optional<QHash<QString, Entry>> legacyIndex(const QString &support, const QString &file, Parse parse)
{
    const QString path = support + QLatin1Char('/') + file;
    // A missing file is a complete, empty index and not a failure; nullopt is kept for a file that
    // is there but does not read whole.
    if (!FileIO::exists(path))
        return QHash<QString, Entry>();
    const std::optional<QJsonObject> object = SyncIndexFile::read(path, kLegacyIndexLimit);
    if (!object)
        return std::nullopt;
    QHash<QString, Entry> index;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        // One value of the wrong kind rejects the whole file, so no partial index is imported.
        if (!it.value().isObject())
            return std::nullopt;
        std::optional<Entry> entry = parse(it.value().toObject());
        if (!entry)
            return std::nullopt;
        index.insert(it.key(), std::move(*entry));
    }
    return index;
}

} // namespace

// Takes the files of older versions into the database, inside one batch, using the same setters as
// normal operation. A row under the key 'legacy' in the meta table marks it as done; a database
// started afresh lacks that row and goes through the import again.
void SyncStore::migrate(const QString &support)
{
    {
        Once done(m_db, "SELECT value FROM meta WHERE key = 'legacy';");
        if (done && sqlite3_step(done.get()) == SQLITE_ROW)
            return;
    }
    Legacy legacy;
    bool imported = true;
    begin();

    // Merge bases: "shadow/<owner>/<slot>", each file the text.
    const QString shadow = support + QLatin1Char('/') + kShadow;
    if (FileIO::realFolderUnder(support, kShadow, false)) {
        const QStringList owners = QDir(shadow).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &owner : owners) {
            // Owner names are folder names from the disk, so they pass the same check as names
            // given to SyncShadow; others are skipped.
            if (!SyncRecordName::isStoreComponent(owner)
                || !FileIO::realFolderUnder(support, kShadow + QLatin1Char('/') + owner, false))
                continue;
            const QStringList slots = QDir(shadow + QLatin1Char('/') + owner).entryList(QDir::Files | QDir::Hidden);
            for (const QString &slot : slots) {
                if (!SyncRecordName::isStoreComponent(slot))
                    continue;
                // A base that does not read as UTF-8 read as the empty text, as it does now.
                const FileIO::TextRead text
                    = FileIO::readText(shadow + QLatin1Char('/') + owner + QLatin1Char('/') + slot);
                setBase(owner, slot, text.ok() ? text.text : QString());
            }
        }
        legacy.removeTrees.append(kShadow);
    }

    // Record cache: "records/<file-safe name>.ckrec", the system fields as JSON.
    const QString records = support + QLatin1Char('/') + kRecords;
    if (FileIO::realFolderUnder(support, kRecords, false)) {
        const QStringList files = QDir(records).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &file : files) {
            if (!file.endsWith(kRecordExtension))
                continue;
            // The record's name is the file name without its extension: "abc.ckrec" gives "abc".
            const QString name = file.chopped(kRecordExtension.size());
            const FileIO::DataRead read = FileIO::readData(records + QLatin1Char('/') + file, kLegacyRecordLimit);
            const std::optional<QJsonObject> object = read.ok() ? Json::parseObject(read.data) : std::nullopt;
            const std::optional<SyncRecord> record = object ? SyncRecord::fromSystemJson(*object) : std::nullopt;
            // The name inside must match the name of the file. Otherwise the fields belong to some
            // other record, and only the file's own name is listed below.
            if (record && record->name() == name) {
                setRecord(*record);
                continue;
            }
            // Listed as known but without a type, as the file was.
            Once statement(m_db, "INSERT OR REPLACE INTO records (name) VALUES (?1);");
            if (statement) {
                bindText(statement.get(), 1, name);
                if (run(statement.get())) {
                    // The memory side of the same row: the name is known, its type is empty, and
                    // record() therefore answers nothing for it.
                    removeType(name);
                    m_records.insert(name, RecordInfo{});
                }
            }
        }
        legacy.removeTrees.append(kRecords);
    }

    // Decides about each index file after its import: one that was read whole is put on the list
    // for removal, and one that was not stays on the disk and is logged.
    const auto keepOrImport = [&](const QString &file, bool read) {
        if (read)
            legacy.removeFiles.append(file);
        else
            Log::line(Log::Area::sync,
                QStringLiteral("⚠️ %1 non si legge per intero: lasciato dov'è, non importato").arg(file));
    };
    const auto attachments = legacyIndex<SyncAttachmentIndex::Entry>(support,
        SyncAttachmentIndex::fileName,
        [](const QJsonObject &o) -> std::optional<SyncAttachmentIndex::Entry> {
            const std::optional<QString> meeting = Json::string(o, QStringLiteral("meeting"));
            const std::optional<QString> name = Json::string(o, QStringLiteral("name"));
            const std::optional<qint64> size = Json::integer(o, QStringLiteral("size"));
            const std::optional<double> mtime = Json::number(o, QStringLiteral("mtime"));
            // All four fields are required, and one entry without them makes legacyIndex() reject
            // the file. The digest is left empty, as this format is not read for one.
            if (!meeting || !name || !size || !mtime)
                return std::nullopt;
            return SyncAttachmentIndex::Entry{.meeting = *meeting, .name = *name, .size = *size, .mtime = *mtime};
        });
    if (attachments) {
        for (auto it = attachments->constBegin(); it != attachments->constEnd(); ++it)
            setAttachment(it.key(), it.value());
    }
    keepOrImport(SyncAttachmentIndex::fileName, attachments.has_value());

    const auto audio = legacyIndex<SyncAudioIndex::Entry>(support,
        SyncAudioIndex::fileName,
        [](const QJsonObject &o) -> std::optional<SyncAudioIndex::Entry> {
            const std::optional<QString> meeting = Json::string(o, QStringLiteral("meeting"));
            const std::optional<qint64> size = Json::integer(o, QStringLiteral("size"));
            const std::optional<double> mtime = Json::number(o, QStringLiteral("mtime"));
            // Required here are the three fields that an audio entry has besides its digest.
            if (!meeting || !size || !mtime)
                return std::nullopt;
            return SyncAudioIndex::Entry{.meeting = *meeting, .size = *size, .mtime = *mtime};
        });
    if (audio) {
        for (auto it = audio->constBegin(); it != audio->constEnd(); ++it)
            setAudio(it.key(), it.value());
    }
    keepOrImport(SyncAudioIndex::fileName, audio.has_value());

    const auto transcripts = legacyIndex<SyncTranscriptIndex::Files>(support,
        SyncTranscriptIndex::fileName,
        [](const QJsonObject &files) -> std::optional<SyncTranscriptIndex::Files> {
            // One level deeper than the other two indexes: the outer key is the meeting, and each
            // inner key a file name with its own entry.
            SyncTranscriptIndex::Files parsed;
            for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
                if (!file.value().isObject())
                    return std::nullopt;
                const QJsonObject entry = file.value().toObject();
                const std::optional<qint64> size = Json::integer(entry, QStringLiteral("size"));
                const std::optional<double> mtime = Json::number(entry, QStringLiteral("mtime"));
                if (!size || !mtime)
                    return std::nullopt;
                // The digest is optional. A SHA-256 has 32 bytes, written as 64 hex digits; any
                // other length, a missing value included, becomes an empty digest and does not
                // reject the file.
                const QByteArray sha
                    = QByteArray::fromHex(Json::string(entry, QStringLiteral("sha256")).value_or(QString()).toLatin1());
                parsed.insert(file.key(),
                    SyncTranscriptIndex::Entry{.size = *size,
                        .mtime = *mtime,
                        .sha256 = sha.size() == 32 ? sha : QByteArray()});
            }
            return parsed;
        });
    if (transcripts) {
        for (auto it = transcripts->constBegin(); it != transcripts->constEnd(); ++it)
            setTranscripts(it.key(), it.value());
    }
    keepOrImport(SyncTranscriptIndex::fileName, transcripts.has_value());

    // Written in the same transaction as the imported rows, so the database never holds the mark
    // without them.
    imported = exec("INSERT OR REPLACE INTO meta (key, value) VALUES ('legacy', 'imported');");
    if (!imported)
        m_failedInBatch = true;
    const bool failed = m_failedInBatch;
    commit();
    if (failed)
        return;
    // Only what is now in the database goes: a crash before this point takes it in again.
    for (const QString &tree : std::as_const(legacy.removeTrees))
        (void)FileIO::removeTreeUnder(support, tree);
    for (const QString &file : std::as_const(legacy.removeFiles))
        (void)FileIO::removeFile(support + QLatin1Char('/') + file);
}

// The engine's per-record state.

CloudState::Changes SyncStore::cloudState()
{
    CloudState::Changes rows;
    // Marks the result as the complete state and not a set of changes, also when there is no
    // database and it is empty. Handed to writeCloudState(), it would replace the three tables.
    rows.all = true;
    if (!m_db)
        return rows;
    settle();
    materialise();
    {
        Once read(m_db, "SELECT key, position, kind, zone, name FROM cloud_pending;");
        while (read && sqlite3_step(read.get()) == SQLITE_ROW) {
            // The kind is stored as a number: 1 is a deletion and any other value reads as a save.
            // writeCloudRows() writes 1 and 0 to match.
            rows.pending.insert(columnText(read.get(), 0),
                CloudState::PendingRow{.position = sqlite3_column_int64(read.get(), 1),
                    .change = {sqlite3_column_int(read.get(), 2) == 1 ? PendingRecordZoneChange::Kind::deleteRecord
                                                                      : PendingRecordZoneChange::Kind::saveRecord,
                        SyncRecordID{.zone = columnText(read.get(), 3), .name = columnText(read.get(), 4)}}});
        }
    }
    {
        Once read(m_db, "SELECT rid, zone, name, type FROM cloud_known;");
        while (read && sqlite3_step(read.get()) == SQLITE_ROW) {
            rows.known.insert(columnBlob(read.get(), 0),
                CloudState::Known{.zone = columnText(read.get(), 1),
                    .name = columnText(read.get(), 2),
                    .type = columnText(read.get(), 3)});
        }
    }
    {
        Once read(m_db, "SELECT key, op, digest, version FROM cloud_operations;");
        while (read && sqlite3_step(read.get()) == SQLITE_ROW) {
            rows.operations.insert(columnText(read.get(), 0),
                CloudState::Operation{.op = columnBlob(read.get(), 1),
                    .digest = columnBlob(read.get(), 2),
                    .version = sqlite3_column_int64(read.get(), 3)});
        }
    }
    return rows;
}

namespace {

// The rows of the changes, each statement through `step`; false when any failed.
bool writeCloudRows(const std::array<sqlite3_stmt *, 6> &statements,
    const CloudState::Changes &changes,
    const std::function<bool(sqlite3_stmt *)> &step)
{
    // Six pointers of one type, told apart only by position: this order must be the one in which
    // writeCloudState() fills the array, and the compiler would not notice a swap.
    const auto [pendingWrite, pendingForget, knownWrite, knownForget, operationWrite, operationForget] = statements;
    bool written = true;
    for (auto it = changes.pending.constBegin(); it != changes.pending.constEnd(); ++it) {
        // An entry without a value means that its row is to be deleted; with a value, the row is
        // written. The same holds for the two maps below.
        if (!*it) {
            bindText(pendingForget, 1, it.key());
            // The step stands before "&& written", so the remaining rows are still tried after a
            // failure. The statement is bound again in the next round, so step must reset it, as
            // both stepOnce() and run() do.
            written = step(pendingForget) && written;
            continue;
        }
        bindText(pendingWrite, 1, it.key());
        sqlite3_bind_int64(pendingWrite, 2, (*it)->position);
        sqlite3_bind_int(pendingWrite, 3, (*it)->change.kind == PendingRecordZoneChange::Kind::deleteRecord ? 1 : 0);
        bindText(pendingWrite, 4, (*it)->change.id.zone);
        bindText(pendingWrite, 5, (*it)->change.id.name);
        written = step(pendingWrite) && written;
    }
    for (auto it = changes.known.constBegin(); it != changes.known.constEnd(); ++it) {
        if (!*it) {
            // Known records are keyed by raw bytes, so this key is bound as a blob and not as
            // text.
            bindBlob(knownForget, 1, it.key());
            written = step(knownForget) && written;
            continue;
        }
        bindBlob(knownWrite, 1, it.key());
        bindText(knownWrite, 2, (*it)->zone);
        bindText(knownWrite, 3, (*it)->name);
        bindText(knownWrite, 4, (*it)->type);
        written = step(knownWrite) && written;
    }
    for (auto it = changes.operations.constBegin(); it != changes.operations.constEnd(); ++it) {
        if (!*it) {
            bindText(operationForget, 1, it.key());
            written = step(operationForget) && written;
            continue;
        }
        bindText(operationWrite, 1, it.key());
        bindBlob(operationWrite, 2, (*it)->op);
        bindBlob(operationWrite, 3, (*it)->digest);
        sqlite3_bind_int64(operationWrite, 4, (*it)->version);
        written = step(operationWrite) && written;
    }
    return written;
}

} // namespace

// Writes changes to the three cloud tables, either as single rows or, with all set, as a
// replacement of everything. No copy is kept in memory here; cloudState() reads the tables each
// time.
void SyncStore::writeCloudState(const CloudState::Changes &changes)
{
    if (!m_db)
        return;
    const Statements &s = *m_statements;
    const std::array<sqlite3_stmt *, 6> statements{s.pendingWrite,
        s.pendingForget,
        s.knownWrite,
        s.knownForget,
        s.operationWrite,
        s.operationForget};
    // Only single rows can wait for the writer. A full replacement needs the DELETEs below, which
    // go through exec() and run at once.
    if (m_deferring && !changes.all) {
        // The closure holds its own copy of the changes and reports a failed row, which makes the
        // writer roll back the batch.
        m_deferred.emplace_back([statements, changes] { return writeCloudRows(statements, changes, stepOnce); });
        return;
    }
    // Opens a transaction of its own, or joins the batch already running. In a deferring batch the
    // first exec() below writes the rows queued earlier, so the deletion comes after them and
    // clears them too.
    begin();
    const auto done = qScopeGuard([&] { commit(); });
    if (changes.all) {
        // exec() leaves the marking to its caller. With the mark set, commit() rolls back, and the
        // old rows stay instead of a half-emptied state.
        if (!exec("DELETE FROM cloud_pending;") || !exec("DELETE FROM cloud_known;")
            || !exec("DELETE FROM cloud_operations;"))
            m_failedInBatch = true;
    }
    (void)writeCloudRows(statements, changes, [this](sqlite3_stmt *statement) { return run(statement); });
}

void SyncStore::forgetCloudState()
{
    // A full replacement with no rows: the three tables are emptied in one transaction.
    writeCloudState(CloudState::Changes{.all = true});
}
