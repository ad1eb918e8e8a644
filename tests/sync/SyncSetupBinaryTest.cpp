#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct SetupRun {
    QString output;
    int status = -1;
};

// `norvane --sync-setup` with its answers typed on standard input; in `home` when given (another
// computer), else in the test's own.
SetupRun setup(const QStringList &answers, const QString &home = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        environment.insert(u"HOME"_qs, home);
        environment.insert(u"XDG_CONFIG_HOME"_qs, home + u"/.config"_qs);
        environment.insert(u"XDG_DATA_HOME"_qs, home + u"/.local/share"_qs);
        environment.insert(u"XDG_CACHE_HOME"_qs, home + u"/.cache"_qs);
    }
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(NORVANE_BINARY), {u"--sync-setup"_qs});
    EXPECT_TRUE(process.waitForStarted());
    process.write((answers.join(u'\n') + u'\n').toUtf8());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120'000));
    return {QString::fromUtf8(process.readAllStandardOutput()), process.exitCode()};
}

class SyncSetupBinaryTest : public NorvaneTest
{
};

QString textOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// A cluster made as the README's set-up says, for one test: stopped and removed with it.
class StockCluster
{
public:
    StockCluster()
    {
        QProcess start;
        start.start(u"bash"_qs,
            {QStringLiteral(NORVANE_SOURCE_DIR "/scripts/sync-test-server"), u"start"_qs, u"--stock"_qs});
        if (!start.waitForFinished(120'000) || start.exitCode() != 0) {
            m_error = QString::fromUtf8(start.readAllStandardError());
            return;
        }
        m_dir = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        port = textOf(m_dir + u"/port"_qs);
        password = textOf(m_dir + u"/password"_qs);
    }
    ~StockCluster()
    {
        if (!m_dir.isEmpty())
            QProcess::execute(u"bash"_qs,
                {QStringLiteral(NORVANE_SOURCE_DIR "/scripts/sync-test-server"), u"stop"_qs, m_dir});
    }
    [[nodiscard]] bool started() const { return !m_dir.isEmpty(); }
    [[nodiscard]] const QString &error() const { return m_error; }
    // The superuser's SQL, as `sudo -u postgres psql` runs it; its output.
    QString postgres(const QString &sql) const
    {
        QProcess psql;
        psql.start(u"psql"_qs,
            {u"-X"_qs,
                u"-q"_qs,
                u"-At"_qs,
                u"-h"_qs,
                m_dir,
                u"-p"_qs,
                port,
                u"-U"_qs,
                u"postgres"_qs,
                u"-d"_qs,
                u"norvane"_qs,
                u"-c"_qs,
                sql});
        psql.waitForFinished(30'000);
        return QString::fromUtf8(psql.readAllStandardOutput() + psql.readAllStandardError()).trimmed();
    }

    QString port;
    QString password;

private:
    QString m_dir;
    QString m_error;
};

} // namespace

TEST_F(SyncSetupBinaryTest, SyncSetupJoinsFromTheTerminalAndKeepsNoSecretInTheClear)
{
    SyncTestServer &server = SyncTestServer::shared();
    NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
    const SyncTestServer::Account account = server.newAccount(false);
    QStringList options;
    const QMap<QString, QString> map = server.options(account);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        options.append(it.key() + u'=' + it.value());
    const QString conninfo = options.join(u' ');
    const QString passphrase = u"una frase segreta lunga"_qs;

    const SetupRun first = setup({conninfo, account.password, passphrase});
    EXPECT_EQ(first.status, 0) << qPrintable(first.output);
    EXPECT_TRUE(first.output.contains(u"Fatto: account e chiavi creati, la sincronizzazione è attiva."_qs))
        << qPrintable(first.output);
    EXPECT_FALSE(first.output.contains(account.password));

    // Nothing under the home holds the password or the passphrase as typed.
    QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QByteArray bytes = readFile(it.next());
        ++files;
        EXPECT_FALSE(bytes.contains(account.password.toUtf8())) << qPrintable(it.filePath());
        EXPECT_FALSE(bytes.contains(passphrase.toUtf8())) << qPrintable(it.filePath());
    }
    EXPECT_GT(files, 0);

    // The stored connection is offered again (an empty answer keeps it); another passphrase does
    // not open the keys, and a connection naming a password is refused before anything is asked.
    const SetupRun wrong = setup({QString(), account.password, u"un'altra frase ancora"_qs});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.output.contains(conninfo)) << qPrintable(wrong.output);
    EXPECT_TRUE(wrong.output.contains(u"la frase segreta non apre le chiavi di questo account"_qs))
        << qPrintable(wrong.output);
    const SetupRun refused = setup({conninfo + u" password=x"_qs});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.output.contains(u"Connessione non valida"_qs)) << qPrintable(refused.output);
}

TEST_F(SyncSetupBinaryTest, TheReadmesStepsOnAStockClusterJoinTwoComputers)
{
    const StockCluster cluster;
    ASSERT_TRUE(cluster.started()) << qPrintable(cluster.error());
    // The connection as the README writes it: loopback, no TLS option, the role that owns its
    // database and has no other right.
    const QString conninfo = u"host=127.0.0.1 port=%1 dbname=norvane user=norvane"_qs.arg(cluster.port);
    const QString passphrase = u"una frase segreta lunga"_qs;
    const SetupRun first = setup({conninfo, cluster.password, passphrase}, tempPath(u"primo"_qs));
    EXPECT_EQ(first.status, 0) << qPrintable(first.output);
    EXPECT_TRUE(first.output.contains(u"Fatto: account e chiavi creati, la sincronizzazione è attiva."_qs))
        << qPrintable(first.output);
    const SetupRun second = setup({conninfo, cluster.password, passphrase}, tempPath(u"secondo"_qs));
    EXPECT_EQ(second.status, 0) << qPrintable(second.output);
    EXPECT_TRUE(second.output.contains(u"Fatto: chiavi dell'account aperte, la sincronizzazione è attiva."_qs))
        << qPrintable(second.output);
    // One account, one key, and no role made on the way.
    EXPECT_EQ(cluster.postgres(u"SELECT count(*) FROM norvane.accounts"_qs), u"1"_qs);
    EXPECT_EQ(cluster.postgres(u"SELECT count(*) FROM norvane.keyring"_qs), u"1"_qs);
    EXPECT_EQ(cluster.postgres(u"SELECT count(*) FROM pg_roles WHERE rolname LIKE 'norvane%'"_qs), u"1"_qs);

    // Another login role of the cluster, which the administrator has not let in: the set-up
    // says what the administrator must run, and once run the role joins.
    EXPECT_EQ(cluster.postgres(u"CREATE ROLE ospite LOGIN PASSWORD 'pw-ospite'"_qs), QString());
    const QString guest = u"host=127.0.0.1 port=%1 dbname=norvane user=ospite"_qs.arg(cluster.port);
    const SetupRun refused = setup({guest, u"pw-ospite"_qs, passphrase}, tempPath(u"ospite"_qs));
    EXPECT_EQ(refused.status, 1);
    const qsizetype at = refused.output.indexOf(u"CREATE ROLE"_qs);
    ASSERT_GE(at, 0) << qPrintable(refused.output);
    const QString statements = refused.output.mid(at).section(u'\n', 0, 0).trimmed();
    EXPECT_EQ(cluster.postgres(statements).contains(u"ERROR"_qs), false) << qPrintable(statements);
    const SetupRun admitted = setup({guest, u"pw-ospite"_qs, u"la frase dell'ospite"_qs}, tempPath(u"ospite"_qs));
    EXPECT_EQ(admitted.status, 0) << qPrintable(admitted.output);
    EXPECT_EQ(cluster.postgres(u"SELECT count(*) FROM norvane.accounts"_qs), u"2"_qs);
}
