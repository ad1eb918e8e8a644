// norvane-sync-host: one computer for the sync tests, headless, with its own home and storage
// root, running the real SyncEngine against the test server. Its arguments name the account
// (test program only: the application itself never takes a password in its arguments):
//   norvane-sync-host HOME ROLE PASSWORD DEVICE ROOTKEY_BASE64
// Commands, one a line on standard input, each answered by "ok" on standard output:
//   start                     starts the engine
//   queue NAME TEXT...        queues a Meeting record NAME whose notes are TEXT
//   pass                      runs one pass to its end
//   status                    prints "status <n> pending <n>"
//   quit
// The sync log lines go to standard output as well.
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncEngine.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void reply(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fputs("usage: norvane-sync-host HOME ROLE PASSWORD DEVICE ROOTKEY_BASE64\n", stderr);
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(home);
    isolateEnvironment(home);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Norvane"));

    const SyncTestServer::Account account{QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])};
    const QString device = QString::fromLocal8Bit(argv[4]);
    const QByteArray root = QByteArray::fromBase64(QByteArray(argv[5]));
    Defaults::shared().set(QStringLiteral("syncEnabled"), true);
    QFile marker(Storage::recordingsDirectory() + QStringLiteral("/.norvane-prova-sync"));
    if (!marker.open(QIODevice::WriteOnly))
        return 1;
    marker.close();

    PgCloudDatabase database(
        {.options = SyncTestServer::shared().options(account), .password = account.password, .device = device});
    SyncEngine engine(Defaults::shared(), Clock::shared());
    engine.setBackend(&database, [root] { return std::optional<Keyring>(Keyring(1, root)); });
    QHash<QString, QString> notes;
    engine.setRecordBuilder([&notes](const SyncRecordID &id) -> std::optional<SyncRecord> {
        if (!notes.contains(id.name))
            return std::nullopt;
        SyncRecord record(SyncRecordType::meeting, id.name);
        record.setString(QStringLiteral("notes"), notes.value(id.name));
        return record;
    });

    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line).trimmed();
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        if (verb == u"quit")
            break;
        if (verb == u"start") {
            QCoro::waitFor(engine.start());
        } else if (verb == u"queue" && engine.engine()) {
            const QString name = command.section(QLatin1Char(' '), 1, 1);
            notes.insert(name, command.section(QLatin1Char(' '), 2));
            engine.engine()->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save({.name = name})});
        } else if (verb == u"pass") {
            QCoro::waitFor(engine.syncNow());
        } else if (verb == u"status") {
            reply(QStringLiteral("status %1 pending %2").arg(int(engine.status())).arg(engine.pendingCount()));
        } else {
            reply(QStringLiteral("unknown ") + command);
            continue;
        }
        reply(QStringLiteral("ok"));
    }
    return 0;
}
