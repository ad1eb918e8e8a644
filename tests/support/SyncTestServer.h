#pragma once

#include "tests/support/TestNeeds.h"

#include <QMap>
#include <QString>

// The private PostgreSQL cluster of scripts/sync-test-server, one per test program: the one
// scripts/test started (NORVANE_SYNC_TEST_SERVER), else one started on first use and stopped
// when the program ends. Every test takes an account of its own, so tests run in parallel.
class SyncTestServer
{
public:
    struct Account {
        QString role;
        QString password;
    };

    static SyncTestServer &shared();
    ~SyncTestServer();
    SyncTestServer(const SyncTestServer &) = delete;
    SyncTestServer &operator=(const SyncTestServer &) = delete;

    // Whether the cluster is there; when not, why (postgresql-15 missing, a start that failed).
    [[nodiscard]] bool started() const { return m_startError.isEmpty(); }
    [[nodiscard]] QString startError() const { return m_startError; }
    // Whether it is there and every administrator step so far succeeded.
    [[nodiscard]] bool isRunning() const { return m_error.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString folder() const { return m_dir; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QString caFile() const { return m_dir + QStringLiteral("/ca.crt"); }

    // A new login role with a random password; with `withAccount`, its account row too.
    [[nodiscard]] Account newAccount(bool withAccount = true);
    // The libpq options a client of that account uses: TLS verified against the test CA.
    [[nodiscard]] QMap<QString, QString> options(const Account &account) const;
    // Administrator SQL on the database "norvane", or another (faults: quota, purge, tampering…);
    // the error text, or empty on success.
    QString admin(const QString &sql, const QString &database = QStringLiteral("norvane"));
    // The first value the administrator's query gives, as text; empty when none or on error.
    QString adminValue(const QString &sql);

private:
    SyncTestServer();

    QString m_dir;
    int m_port = 0;
    bool m_owned = false;
    QString m_startError;
    QString m_error;
};

// Skips the running test (fails it under CI) when the program has no test cluster.
#define NORVANE_SKIP_WITHOUT_SYNC_SERVER(server)                                                                       \
    do {                                                                                                               \
        if (!(server).started())                                                                                       \
            NORVANE_SKIP_WITHOUT(                                                                                      \
                "no sync test server (scripts/sync-test-server): " << (server).startError().toStdString());            \
    } while (false)
