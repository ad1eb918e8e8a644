// norvane-sync-host: one computer for the sync tests, headless, with its own home and storage
// root, running the real SyncEngine over the real meeting store against the test server. Its
// arguments name the account (test program only: the application itself never takes a password
// in its arguments):
//   norvane-sync-host HOME ROLE PASSWORD DEVICE ROOTKEY_BASE64
// Commands, one a line on standard input, each answered by "ok" on standard output (or by
// "error <why>"). PATH is relative to the storage root and may not leave it; TEXT runs to the
// end of the line, with "\n" for a line break and "\\" for a backslash.
//   start                     starts the engine
//   start still               starts it without the triggers of its own passes (the watcher,
//                             the poll, the server's notices): passes run when asked
//   queue NAME TEXT           queues a Meeting record NAME whose notes are TEXT, built as
//                             written rather than from the library
//   pass                      runs one pass to its end
//   fetch / send              the engine's fetch, or its send of what is queued, alone: two
//                             computers that fetched the same row before either sent
//   status                    prints "status <n> pending <n>"
//   root                      prints "root <storage root>"
//   write PATH TEXT           writes a file, making its folders
//   append PATH TEXT          adds to the end of a file
//   cat PATH                  prints "text <TEXT>" of a file, or "missing" (PATH to the end of
//                             the line)
//   remove PATH               removes a file or a folder with what it holds
//   move FROM TO              renames a file or folder
//   tree                      prints "file <PATH> <size>" for every file under the root, sorted,
//                             then "end"
//   memory                    prints "memory <key>" for every entry of the sync store, keyed as
//                             the files it replaced ("shadow/ID/notes.md", "records/NAME.ckrec",
//                             "attachments.json/NAME"…), then "end"
//   reload                    reloads the store
//   rss                       prints "rss <kB> peak <kB>": the resident memory now and at its highest
// The library's own operations, as the application makes them (ID names a meeting of the
// library, the trash or the notebook; NAME is one file or project name):
//   notes ID TEXT             saves the meeting's notes
//   trash ID / restore ID     moves the meeting to the trash and back
//   delete ID                 deletes a trashed meeting for good
//   attach ID NAME TEXT       adds an attachment NAME holding TEXT
//   detach ID NAME            removes the attachment NAME
//   project NAME              creates a project
//   renameproject OLD NEW     renames a project
//   deleteproject NAME        deletes a project
// And of sync:
//   scan                      runs the outbound scan alone
//   queued                    prints "queued save|delete NAME" for every pending change, then "end"
//   message                   prints "message <the failure text of the status>"
//   notice                    prints "notice <the full-server notice>"
//   dropzone                  deletes the zone on the server, as another computer's reset would
//   idle                      waits until no pass runs and the engine is not syncing
//   conflicts                 prints "conflict ID" for every meeting marked as conflicted, then "end"
//   damaged                   prints "damaged NAME" for every record held back as damaged, then "end"
//   replace NAME              replaces the server's damaged copy with this computer's, as the
//                             settings do
//   history ID FILE           prints "history <n>": the versions the note history keeps of the file
//   audio on|off              the audio-sync switch ("syncAudio")
//   enable on|off             switches sync on or off, as the settings do
//   resync                    starts over from scratch, as the settings do once confirmed
//   quit
// Commands are read while the event loop runs, so the engine's triggers (the storage root's
// watcher, the poll, the server's notices) work between them. The sync log lines go to
// standard output as well, and "syncing" whenever the engine's status turns to syncing.
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncRecords.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/sync/SyncStoreView.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>

#include <QCoro/QCoroTask>

#include <cstdio>

#include <unistd.h>

namespace {

void reply(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            out += next == u'n' ? QChar(u'\n') : next;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

// The absolute path of PATH under the root; none for a path that would leave it.
std::optional<QString> underRoot(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/'))
        return std::nullopt;
    for (const QString &part : relative.split(QLatin1Char('/')))
        if (part.isEmpty() || part == u"." || part == u"..")
            return std::nullopt;
    return Storage::recordingsDirectory() + QLatin1Char('/') + relative;
}

// One plain name: a file or project name that is no path.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

// What one command line asks; the engine and the store it runs on.
struct Host {
    SyncEngine &engine;
    MeetingStore &store;
    QHash<QString, QString> &notes;
    QString home;

    std::optional<Meeting> meeting(const QString &id) const
    {
        for (const QList<Meeting> &list : {store.meetings(), store.trashedMeetings(), store.taccuinoMeetings()}) {
            for (const Meeting &candidate : list) {
                if (candidate.id == id)
                    return candidate;
            }
        }
        return std::nullopt;
    }

    // The answer of a library operation.
    static QString done(const StoreResult &result)
    {
        return result ? QStringLiteral("ok") : QStringLiteral("error refused");
    }

    // The library's operations; none for a verb that is not one of them.
    std::optional<QString> runLibrary(const QString &verb, const QString &first, const QString &tail)
    {
        if (verb == u"project")
            return done(store.createFolder(QString(first + (tail.isEmpty() ? QString() : u' ' + tail))));
        if (verb == u"renameproject")
            return done(store.renameFolder(first, tail));
        if (verb == u"deleteproject")
            return done(store.deleteFolder(QString(first + (tail.isEmpty() ? QString() : u' ' + tail))));
        if (verb != u"notes" && verb != u"trash" && verb != u"restore" && verb != u"delete" && verb != u"attach"
            && verb != u"detach")
            return std::nullopt;
        const std::optional<Meeting> found = meeting(first);
        if (!found)
            return QStringLiteral("error no meeting");
        if (verb == u"notes")
            return done(store.saveNotes(unescaped(tail), *found, true));
        if (verb == u"trash")
            return done(store.trash(*found));
        if (verb == u"restore")
            return done(store.restore(*found));
        if (verb == u"delete")
            return done(store.deleteForever(*found));
        const QString name = tail.section(QLatin1Char(' '), 0, 0);
        if (!isPlainName(name))
            return QStringLiteral("error bad name");
        if (verb == u"detach")
            return done(MeetingStore::removeAttachment(found->folder + QStringLiteral("/attachments/") + name));
        // The file is picked from elsewhere, as the user picks one.
        const QString source = home + QStringLiteral("/picked/") + name;
        QDir().mkpath(QFileInfo(source).path());
        if (!FileIO::writeText(source, unescaped(tail.section(QLatin1Char(' '), 1))))
            return QStringLiteral("error not written");
        const MeetingStore::AttachmentResult added = MeetingStore::addAttachment(source, *found);
        QFile::remove(source);
        store.reload();
        return added.kind == AttachmentFolder::AddResult::Kind::failed ? QStringLiteral("error not added")
                                                                       : QStringLiteral("ok");
    }

    // The answer, or none for an unknown verb.
    std::optional<QString> run(const QString &verb, const QString &rest)
    {
        const QString first = rest.section(QLatin1Char(' '), 0, 0);
        const QString tail = rest.section(QLatin1Char(' '), 1);
        if (std::optional<QString> answer = runLibrary(verb, first, tail))
            return answer;
        if (verb == u"start") {
            QCoro::waitFor(engine.start());
            // "start still": passes run only when a command asks for one.
            if (first == u"still")
                engine.stopWatching();
        } else if (verb == u"scan") {
            QCoro::waitFor(engine.scanLocalChanges());
        } else if (verb == u"queued") {
            if (engine.engine()) {
                for (const PendingRecordZoneChange &change : engine.engine()->state().pendingRecordZoneChanges())
                    reply((change.kind == PendingRecordZoneChange::Kind::saveRecord ? QStringLiteral("queued save ")
                                                                                    : QStringLiteral("queued delete "))
                        + change.id.name);
            }
            reply(QStringLiteral("end"));
        } else if (verb == u"message") {
            reply(QStringLiteral("message ") + engine.failureMessage());
        } else if (verb == u"notice") {
            reply(QStringLiteral("notice ") + engine.quotaNotice());
        } else if (verb == u"dropzone") {
            if (!engine.engine())
                return QStringLiteral("error no engine");
            engine.engine()->state().add(
                QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::deleteZone, kSyncZone}});
            // The zone alone: no record of the queue goes with it.
            const auto sent
                = QCoro::waitFor(engine.engine()->sendChanges(SendChangesOptions{.scope = CloudScope::ofRecords({})}));
            if (!sent)
                return QStringLiteral("error not sent");
        } else if (verb == u"queue") {
            if (!engine.engine())
                return QStringLiteral("error no engine");
            notes.insert(first, unescaped(tail));
            engine.engine()->state().add(
                QList<PendingRecordZoneChange>{PendingRecordZoneChange::save({.name = first})});
        } else if (verb == u"pass") {
            QCoro::waitFor(engine.syncNow());
        } else if (verb == u"fetch" || verb == u"send") {
            if (!engine.engine())
                return QStringLiteral("error no engine");
            if (verb == u"fetch")
                (void)QCoro::waitFor(engine.engine()->fetchChanges());
            else
                (void)QCoro::waitFor(engine.engine()->sendChanges());
            engine.settleState();
        } else if (verb == u"status") {
            reply(QStringLiteral("status %1 pending %2").arg(int(engine.status())).arg(engine.pendingCount()));
        } else if (verb == u"root") {
            reply(QStringLiteral("root ") + Storage::recordingsDirectory());
        } else if (verb == u"write" || verb == u"append") {
            const std::optional<QString> path = underRoot(first);
            if (!path)
                return QStringLiteral("error bad path");
            QDir().mkpath(QFileInfo(*path).path());
            QString text = unescaped(tail);
            if (verb == u"append") {
                const FileIO::TextRead read = FileIO::readText(*path);
                text = (read.ok() ? read.text : QString()) + text;
            }
            if (!FileIO::writeText(*path, text))
                return QStringLiteral("error not written");
        } else if (verb == u"cat") {
            // The whole rest of the line: a file name may hold spaces ("report 1.pdf").
            const std::optional<QString> path = underRoot(rest);
            if (!path)
                return QStringLiteral("error bad path");
            const FileIO::TextRead read = FileIO::readText(*path);
            reply(read.ok() ? QStringLiteral("text ") + escaped(read.text) : QStringLiteral("missing"));
        } else if (verb == u"remove") {
            if (!underRoot(first))
                return QStringLiteral("error bad path");
            const QString root = Storage::recordingsDirectory();
            const QString path = root + QLatin1Char('/') + first;
            const bool removed = QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()
                ? FileIO::removeTreeUnder(root, first)
                : QFile::remove(path);
            if (!removed)
                return QStringLiteral("error not removed");
        } else if (verb == u"move") {
            const std::optional<QString> from = underRoot(first);
            const std::optional<QString> to = underRoot(tail);
            if (!from || !to)
                return QStringLiteral("error bad path");
            QDir().mkpath(QFileInfo(*to).path());
            if (!QDir().rename(*from, *to))
                return QStringLiteral("error not moved");
        } else if (verb == u"tree") {
            const QString root = QDir(Storage::recordingsDirectory()).canonicalPath();
            QStringList lines;
            QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                lines.append(QStringLiteral("file %1 %2").arg(path.mid(root.size() + 1)).arg(QFileInfo(path).size()));
            }
            lines.sort();
            for (const QString &line : std::as_const(lines))
                reply(line);
            reply(QStringLiteral("end"));
        } else if (verb == u"memory") {
            const QMap<QString, QByteArray> view = syncStoreView();
            for (auto it = view.constBegin(); it != view.constEnd(); ++it)
                reply(QStringLiteral("memory ") + it.key());
            reply(QStringLiteral("end"));
        } else if (verb == u"reload") {
            store.reload();
        } else if (verb == u"rss") {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return QStringLiteral("error no status");
            QString rss;
            QString peak;
            for (const QByteArray &line : status.readAll().split('\n')) {
                const QString text = QString::fromLatin1(line).simplified();
                if (text.startsWith(u"VmRSS:"))
                    rss = text.section(u' ', 1, 1);
                else if (text.startsWith(u"VmHWM:"))
                    peak = text.section(u' ', 1, 1);
            }
            reply(QStringLiteral("rss %1 peak %2").arg(rss, peak));
        } else if (verb == u"idle") {
            if (!waitUntil([&] { return !engine.isPassRunning() && engine.status() != SyncEngine::Status::syncing; },
                    std::chrono::seconds(60)))
                return QStringLiteral("error still busy");
        } else if (verb == u"damaged") {
            for (const QString &name : engine.damagedRecords())
                reply(QStringLiteral("damaged ") + name);
            reply(QStringLiteral("end"));
        } else if (verb == u"replace") {
            QCoro::waitFor(engine.replaceServerCopy(first));
        } else if (verb == u"conflicts") {
            for (const QString &id : engine.conflicts().conflictedList())
                reply(QStringLiteral("conflict ") + id);
            reply(QStringLiteral("end"));
        } else if (verb == u"history") {
            reply(QStringLiteral("history %1").arg(NoteHistory::versions(first, tail).size()));
        } else if (verb == u"audio" && (first == u"on" || first == u"off")) {
            Defaults::shared().set(QStringLiteral("syncAudio"), first == u"on");
        } else if (verb == u"enable" && (first == u"on" || first == u"off")) {
            QCoro::waitFor(engine.setEnabled(first == u"on"));
        } else if (verb == u"resync") {
            QCoro::waitFor(engine.resyncFromScratch());
        } else {
            return std::nullopt;
        }
        return QStringLiteral("ok");
    }
};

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
    MeetingStore &store = MeetingStore::shared();
    store.reload();
    SyncEngine engine(Defaults::shared(), Clock::shared());
    engine.setBackend(&database, [root] { return std::optional<Keyring>(Keyring(1, root)); });
    engine.setStore(&store);
    // A record queued by name is built from its text; every other one from the library.
    QHash<QString, QString> notes;
    engine.setRecordBuilder([&notes, &engine](const SyncRecordID &id) -> std::optional<SyncRecord> {
        if (!notes.contains(id.name))
            return engine.records() ? engine.records()->record(id.name) : std::nullopt;
        SyncRecord record(SyncRecordType::meeting, id.name);
        record.setString(QStringLiteral("notes"), notes.value(id.name));
        return record;
    });
    Host host{engine, store, notes, home};
    QObject::connect(&engine, &SyncEngine::statusChanged, &app, [&engine] {
        if (engine.status() == SyncEngine::Status::syncing)
            reply(QStringLiteral("syncing"));
    });

    // Standard input is read as it comes, the commands one after another: a command that waits
    // runs the event loop, and lines that arrive meanwhile wait their turn.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffer;
    QStringList queue;
    bool running = false;
    bool ended = false;
    const auto drain = [&] {
        if (running)
            return;
        running = true;
        while (!queue.isEmpty()) {
            const QString command = queue.takeFirst().trimmed();
            const QString verb = command.section(QLatin1Char(' '), 0, 0);
            if (verb == u"quit") {
                ended = true;
                queue.clear();
                break;
            }
            const std::optional<QString> answer = host.run(verb, command.section(QLatin1Char(' '), 1));
            reply(answer.value_or(QStringLiteral("unknown ") + command));
        }
        running = false;
        if (ended)
            QCoreApplication::quit();
    };
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t read = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (read <= 0) {
            input.setEnabled(false);
            ended = true;
        } else {
            buffer.append(chunk, read);
        }
        for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
            queue.append(QString::fromUtf8(buffer.left(end)));
            buffer.remove(0, end + 1);
        }
        drain();
    });
    QCoreApplication::exec();
    return 0;
}
