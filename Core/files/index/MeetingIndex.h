#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SerialQueue;

struct sqlite3;

// One meeting handed to the full-text index. The body is read only when the index must
// (re)write the meeting.
struct MeetingIndexInput {
    QString id;
    QString title;
    QString fingerprint;
    std::function<QString()> body;
    // A library's worth of fingerprints is not kept as text: when `makeFingerprint` is set, it
    // makes the text again from the title for a write and `fingerprintDigest` (its digest)
    // stands for it.
    std::function<QString(const QString &title)> makeFingerprint;
    quint64 fingerprintDigest = 0;

    [[nodiscard]] QString fingerprintText() const { return makeFingerprint ? makeFingerprint(title) : fingerprint; }
};

// The full-text index of every meeting's notes ("index.sqlite", SQLite FTS5). A cache that
// can be rebuilt from the folders at any time. Writes run on one thread of their own, reads on
// another; each connection is used only on the thread that opened it.
class MeetingIndex
{
public:
    // What a fingerprint is kept and compared as.
    static quint64 digest(const QString &fingerprint);
    struct Hit {
        QString id;
        QString snippet; // matched tokens between U+2068 and U+2069

        friend bool operator==(const Hit &, const Hit &) = default;
    };

    static MeetingIndex &shared();

    // An index over the given database file (tests, tools); shared() uses defaultDatabasePath().
    // Opens and prepares the database before it returns.
    explicit MeetingIndex(const QString &databasePath);
    // Writes queued but not started are dropped (the next sync redoes them); the running one
    // ends early, then both connections are closed on their own threads.
    ~MeetingIndex();
    MeetingIndex(const MeetingIndex &) = delete;
    MeetingIndex &operator=(const MeetingIndex &) = delete;

    // "index.sqlite" in the application-support folder.
    static QString defaultDatabasePath();

    // Both return at once; the work runs later on the index's write thread.
    void sync(QList<MeetingIndexInput> inputs);
    void update(MeetingIndexInput input);

    // Block until the read thread answers; none when the index cannot answer.
    std::optional<QList<Hit>> search(const QString &text, int limit);
    std::optional<QList<Hit>> searchAny(const QString &text, int limit);

    // Blocks until every write queued so far has run (tests, tools).
    void waitForIdle();

    // Tests: waits for the work on the global thread pool, then closes the shared instance; the
    // next shared() opens one at the default location of that moment (each test has its own
    // data folder).
    static void resetSharedForTests();
    // Closes the shared instance; the next shared() opens the database at the default location
    // of that moment (a tool that has moved the data folder).
    static void reopenShared();

    static std::optional<QString> ftsQuery(const QString &from);
    static std::optional<QString> ftsQueryAny(const QString &from);

private:
    // Write thread.
    void openAndPrepare();
    void setUserVersion(int version);
    // The fingerprints the file holds, read once and then kept in step with every write: a
    // sync that finds nothing changed compares in memory and touches no table. Each is kept as
    // a digest of its text: a library's worth of texts would take megabytes.
    struct Stored {
        quint64 fingerprint = 0;
        quint64 pass = 0; // the last pass that listed the meeting
    };
    QHash<QString, Stored> loadFingerprints();
    QHash<QString, Stored> &storedFingerprints();
    void forgetStored() { m_stored.reset(); }
    // Rowids of the text table by meeting id. Its id column cannot be indexed, so a delete by
    // id reads the whole table; a library pass looks every row up once and deletes by rowid.
    using TextRows = QHash<QString, QList<qint64>>;
    TextRows loadTextRows();
    // The four statements that (re)write one meeting.
    void upsert(const QString &id, const QString &title, const QString &body, const QString &fingerprint);
    void syncNow(const QList<MeetingIndexInput> &inputs);
    // One pass in one transaction; true when it committed in full on a sound file.
    bool syncPass(const QList<MeetingIndexInput> &inputs);
    // A file SQLite calls corrupt or not a database, or one the writer cannot open or write, is
    // moved aside and a fresh, empty one takes its place; true when that happened. Searches give
    // no answer until a sync has filled the fresh file, so the store scans the folders meanwhile.
    bool replaceIfDamaged();
    void moveAside();
    // Only the newest few copies moved aside are kept.
    void removeOldCopies();

    // Read thread.
    std::optional<QList<Hit>> hits(const QString &matching, int limit);
    std::optional<QList<Hit>> query(const std::optional<QString> &fts, int limit);
    void closeReader();

    QString m_path;
    sqlite3 *m_db = nullptr; // write thread only
    sqlite3 *m_readDB = nullptr; // read thread only
    bool m_damaged = false; // write thread only: m_db found the file damaged or unusable
    std::optional<QHash<QString, Stored>> m_stored; // write thread only
    quint64 m_pass = 0; // write thread only
    int m_readGeneration = 0; // read thread only: the file generation m_readDB was opened on
    std::atomic<int> m_generation{0}; // bumped each time a damaged file is moved aside
    std::atomic<bool> m_rebuilding{false}; // a fresh file not yet filled by a sync
    std::unique_ptr<SerialQueue> m_queue;
    std::unique_ptr<SerialQueue> m_readQueue;
};
