/*
 * Connects a test program to its PostgreSQL cluster: the constructor takes the cluster's folder
 * from the environment or runs the script to start one, then reads the port from a file there.
 * Administrator SQL goes through a fresh libpq connection per call, and newAccount builds on it to
 * make a role whose options a client then connects with. Failures are kept as text rather than
 * thrown, so a caller checks started() before using the rest.
 */
#include "tests/support/SyncTestServer.h"

#include <QFile>
#include <QProcess>
#include <QUuid>

#include <libpq-fe.h>

namespace {

QString script()
{
    return QStringLiteral(NORVANE_SOURCE_DIR "/scripts/sync-test-server");
}

} // namespace

SyncTestServer &SyncTestServer::shared()
{
    static SyncTestServer server;
    return server;
}

SyncTestServer::SyncTestServer()
{
    m_dir = qEnvironmentVariable("NORVANE_SYNC_TEST_SERVER");
    if (m_dir.isEmpty()) {
        QProcess start;
        start.start(QStringLiteral("bash"), {script(), QStringLiteral("start")});
        if (!start.waitForFinished(120'000) || start.exitCode() != 0) {
            m_startError = QString::fromUtf8(start.readAllStandardError()).trimmed();
            if (m_startError.isEmpty())
                m_startError = QStringLiteral("the start failed");
            m_error = m_startError;
            // m_owned is still false here, so the destructor doesn't run the stop command after a
            // failed start.
            return;
        }
        m_dir = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        m_owned = true;
        // The host processes a test starts use this cluster too, not one of their own.
        qputenv("NORVANE_SYNC_TEST_SERVER", m_dir.toUtf8());
    }
    QFile port(m_dir + QStringLiteral("/port"));
    if (!port.open(QIODevice::ReadOnly)) {
        m_startError = QStringLiteral("no port file in ") + m_dir;
        m_error = m_startError;
        return;
    }
    m_port = QString::fromLatin1(port.readAll()).trimmed().toInt();
}

SyncTestServer::~SyncTestServer()
{
    if (m_owned)
        QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_dir});
}

QString SyncTestServer::admin(const QString &sql, const QString &database)
{
    // With an absolute folder as host, libpq connects through the Unix socket in it, while the
    // options given to clients use TCP on 127.0.0.1.
    const QByteArray conninfo
        = QStringLiteral("host=%1 port=%2 dbname=%3 user=norvane_admin").arg(m_dir).arg(m_port).arg(database).toUtf8();
    PGconn *conn = PQconnectdb(conninfo.constData());
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult *result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
    }
    // A connection object needs PQfinish even when connecting failed, so both branches end here.
    PQfinish(conn);
    return error.isEmpty() ? QString() : error.trimmed();
}

QString SyncTestServer::adminValue(const QString &sql)
{
    const QByteArray conninfo
        = QStringLiteral("host=%1 port=%2 dbname=norvane user=norvane_admin").arg(m_dir).arg(m_port).toUtf8();
    PGconn *conn = PQconnectdb(conninfo.constData());
    QString value;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *result = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 && PQnfields(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

SyncTestServer::Account SyncTestServer::newAccount(bool withAccount)
{
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    Account account{QStringLiteral("acct_") + id, QStringLiteral("pw-") + QUuid::createUuid().toString(QUuid::Id128)};
    // PQexec runs both statements as one transaction, so a failed INSERT leaves no role behind.
    // The Id128 form is 32 hex digits, so the role name is 37 characters, under PostgreSQL's usual
    // limit of 63, and needs no quotes.
    QString sql = QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE norvane_client;")
                      .arg(account.role, account.password);
    if (withAccount)
        sql += QStringLiteral("INSERT INTO norvane.accounts (role) VALUES ('%1');").arg(account.role);
    const QString error = admin(sql);
    // The error sticks: a later success doesn't clear it, so isRunning() stays false. The account
    // is returned either way.
    if (!error.isEmpty())
        m_error = error;
    return account;
}

QMap<QString, QString> SyncTestServer::options(const Account &account) const
{
    return {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QString::number(m_port)},
        {QStringLiteral("dbname"), QStringLiteral("norvane")},
        {QStringLiteral("user"), account.role},
        {QStringLiteral("sslmode"), QStringLiteral("verify-full")},
        {QStringLiteral("sslrootcert"), caFile()}};
}
