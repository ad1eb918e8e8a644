#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

// One meeting handed to the full-text index. The body is read only when the index must
// (re)write the meeting.
struct MeetingIndexInput {
    QString id;
    QString title;
    QString fingerprint;
    std::function<QString()> body;
};

// The full-text index of every meeting's notes ("index.sqlite", SQLite FTS5). A cache that
// can be rebuilt from the folders at any time. Writes run on one thread of their own, reads on
// another; each connection is used only on the thread that opened it.
class MeetingIndex
{
public:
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

    // Tests: closes the shared instance; the next shared() opens one at the default location
    // of that moment (each test has its own data folder).
    static void resetSharedForTests();

    static std::optional<QString> ftsQuery(const QString &from);
    static std::optional<QString> ftsQueryAny(const QString &from);

private:
    class SerialQueue;

    // Write thread.
    void openAndPrepare();
    void setUserVersion(int version);
    QHash<QString, QString> loadFingerprints();
    // Rowids of the text table by meeting id. Its id column cannot be indexed, so a delete by
    // id reads the whole table; a library pass looks every row up once and deletes by rowid.
    using TextRows = QHash<QString, QList<qint64>>;
    TextRows loadTextRows();
    void deleteText(const QString &id, TextRows *rows);
    // The four statements that (re)write one meeting, and the two that remove one.
    void upsert(const QString &id,
        const QString &title,
        const QString &body,
        const QString &fingerprint,
        TextRows *rows = nullptr);
    void removeMeeting(const QString &id, TextRows *rows);
    void syncNow(const QList<MeetingIndexInput> &inputs);

    // Read thread.
    std::optional<QList<Hit>> hits(const QString &matching, int limit);
    std::optional<QList<Hit>> query(const std::optional<QString> &fts, int limit);

    QString m_path;
    sqlite3 *m_db = nullptr; // write thread only
    sqlite3 *m_readDB = nullptr; // read thread only
    std::unique_ptr<SerialQueue> m_queue;
    std::unique_ptr<SerialQueue> m_readQueue;
};
