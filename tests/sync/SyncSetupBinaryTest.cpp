#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct SetupRun {
    QString output;
    int status = -1;
};

// `norvane --sync-setup` with its answers typed on standard input.
SetupRun setup(const QStringList &answers)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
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

} // namespace

TEST_F(SyncSetupBinaryTest, SyncSetupJoinsFromTheTerminalAndKeepsNoSecretInTheClear)
{
    SyncTestServer &server = SyncTestServer::shared();
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.error());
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
