#pragma once

#include "Core/sync/cloud/CloudError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <optional>

struct pg_conn;
struct pg_result;
class QSocketNotifier;

// Turns a socket becoming ready, or a time-out, into one signal a coroutine can await.
class PgSocketWait : public QObject
{
    Q_OBJECT

public:
    PgSocketWait(qintptr socket, bool forWriting, std::chrono::milliseconds timeout);
    ~PgSocketWait() override;
    // The socket is about to be closed: it is watched no more.
    void release();

Q_SIGNALS:
    void done(bool ready);

private:
    QSocketNotifier *m_notifier = nullptr;
};

// One libpq connection driven by the main thread's event loop: connecting, sending and reading
// never block (PQconnectStartParams/PQconnectPoll, PQsendQueryParams, the socket watched with
// QSocketNotifier). Statements are written in the order asked, each without waiting for the
// answers of those before it (libpq's pipeline mode), each in its own transaction, and their
// answers are read in the same order; a script runs alone. Parameters and results travel in
// binary. A lost connection is dropped and made again by the next statement.
class PgConnection : public QObject
{
    Q_OBJECT

public:
    // A parameter in binary form with its type.
    struct Param {
        unsigned int type = 0; // OID
        std::optional<QByteArray> value; // none: NULL

        static Param bytea(const QByteArray &bytes);
        static Param int8(qint64 value);
        static Param int4(qint32 value);
        static Param text(const QString &value);
        static Param uuid(const QByteArray &sixteenBytes);
        static Param byteaArray(const QList<QByteArray> &values);
        static Param int8Array(const QList<qint64> &values);
        static Param uuidArray(const QList<QByteArray> &values);
    };

    // The rows of one statement, each column in binary form (none: NULL).
    struct Rows {
        QList<QList<std::optional<QByteArray>>> rows;

        [[nodiscard]] static qint64 int8(const std::optional<QByteArray> &field);
        [[nodiscard]] static qint32 int4(const std::optional<QByteArray> &field);
        [[nodiscard]] static QString text(const std::optional<QByteArray> &field);
        [[nodiscard]] static QDateTime timestamptz(const std::optional<QByteArray> &field);
    };

    // `options` are libpq connection keywords (host, port, dbname, user, sslmode, sslrootcert…);
    // the password is handed separately and never logged.
    PgConnection(QMap<QString, QString> options, QString password, QObject *parent = nullptr);
    ~PgConnection() override;

    [[nodiscard]] QCoro::Task<std::expected<Rows, CloudError>> exec(QByteArray sql, QList<Param> params);
    // Several statements without parameters in one go (a schema script), as psql runs a file.
    [[nodiscard]] QCoro::Task<std::expected<Rows, CloudError>> execScript(QByteArray sql);
    // Closes the connection; a wait on its socket ends at once.
    void close();

    // A notice of NOTIFY on a channel this connection listens to.
    struct Notification {
        QString channel;
        QString payload;
    };
    // The notices that arrived, waiting up to `timeout` for some (none when it runs out); an
    // error when the connection is gone.
    [[nodiscard]] QCoro::Task<std::expected<QList<Notification>, CloudError>> notifications(
        std::chrono::milliseconds timeout);

    // How many connections were opened (tests: none while sync is off).
    [[nodiscard]] int connectionsOpened() const { return m_opened; }
    // The options as a log line may show them.
    [[nodiscard]] QString describe() const;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

Q_SIGNALS:
    void idle();
    // Before the socket closes, and once it is closed.
    void socketClosing();
    void closing();

private:
    QCoro::Task<std::expected<void, CloudError>> connect();
    QCoro::Task<std::expected<Rows, CloudError>> run(QByteArray sql, QList<Param> params, bool script);
    QCoro::Task<std::expected<Rows, CloudError>> runScript(QByteArray sql);
    // Writes out what libpq holds of the statements sent; the error when the connection went.
    QCoro::Task<std::optional<CloudError>> flushOut();
    // Until a result can be taken without blocking; the error when the connection went.
    QCoro::Task<std::optional<CloudError>> awaitResult();
    // Tells the waiting statements, on a later turn, that the connection's state changed.
    void wake();
    // Statements written whose answers are not read yet.
    [[nodiscard]] quint64 inFlight() const { return m_sentStatements - m_readStatements; }
    // A result's rows, or its error when it is the first.
    static void take(const pg_result *result, Rows &rows, std::optional<CloudError> &failure);
    // Reads the results of the statement whose turn it is: its rows, or the error it met.
    QCoro::Task<std::expected<Rows, CloudError>> readAnswer(bool pipelined);
    [[nodiscard]] static CloudError errorOf(const pg_result *result);
    // Waits until the socket can be read (or written); false on time-out or when closed.
    QCoro::Task<bool> waitSocket(bool forWriting, std::optional<std::chrono::milliseconds> timeout = {});
    QList<Notification> takeNotifications();
    CloudError lost(const QString &what);

    QMap<QString, QString> m_options;
    QString m_password;
    pg_conn *m_conn = nullptr;
    // Statements are written one at a time; those written wait for their answers in turn.
    bool m_writing = false;
    bool m_exclusive = false; // a script
    bool m_wakePosted = false;
    quint64 m_sentStatements = 0;
    quint64 m_readStatements = 0; // answered or failed; the rest are in flight
    int m_opened = 0;
    std::chrono::milliseconds m_timeout{30'000};
};

// The engine's code for a server error's SQLSTATE.
[[nodiscard]] int cloudCodeForSqlState(const QByteArray &sqlstate);
