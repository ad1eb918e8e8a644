// A first sync killed at a random point, again and again: each time the next start converges
// with nothing lost and nothing sent twice. One norvane-sync-host process is the computer; the
// private test server is the other side.
#include "Core/base/FileIO.h"
#include "Core/sync/cloud/Keyring.h"
#include "tests/support/MeetingFixtures.h"
#include "tests/sync/SyncComputer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>

#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr int kRounds = 20;
constexpr int kMeetings = 40;

class SyncCrashTest : public NorvaneTest
{
protected:
    // The storage root of a host whose home is `home`.
    static QString rootOf(const QString &home) { return home + u"/home/.local/share/Norvane/Recordings"_qs; }
    // A library of meetings, some in a project, some with an attachment.
    static void makeLibrary(const QString &root)
    {
        MeetingFixtures::Options options;
        options.projectEvery = 5;
        options.projects = 2;
        const QStringList ids = MeetingFixtures::generate(root, kMeetings, options);
        for (qsizetype i = 0; i < ids.size(); i += 8)
            writeFile(root + u'/' + ids.at(i) + u"/attachments/verbale.txt"_qs, "verbale " + ids.at(i).toUtf8());
    }
    static void copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            writeFile(to + path.mid(from.size()), readFile(path));
        }
    }
    // The meetings' files of a host's library: what may be neither lost nor doubled.
    static QStringList meetingFiles(SyncComputer &computer)
    {
        QStringList files = computer.tree();
        files.removeIf([](const QString &line) { return !line.startsWith(u"file 20"_qs); });
        return files;
    }
    // The lines only one of the two lists has, each marked with the list it is in.
    static std::string differences(const QStringList &found, const QStringList &expected)
    {
        QStringList out;
        for (const QString &line : found) {
            if (!expected.contains(line))
                out.append(u"+ "_qs + line);
        }
        for (const QString &line : expected) {
            if (!found.contains(line))
                out.append(u"- "_qs + line);
        }
        return out.join(u'\n').toStdString();
    }
    // What the server holds of the account: every record saved once, and how many.
    static QString checkServer(const SyncTestServer::Account &account, int records)
    {
        return SyncTestServer::shared().admin(
            u"DO $$ DECLARE a bigint; saves bigint; live bigint; BEGIN "
            u"SELECT id INTO a FROM norvane.accounts WHERE role = '%1'; "
            u"SELECT coalesce(sum(seq), 0) INTO saves FROM norvane.zones WHERE account = a; "
            u"SELECT count(*) INTO live FROM norvane.records WHERE account = a AND payload IS NOT NULL; "
            u"IF saves <> live OR live <> %2 THEN "
            u"RAISE EXCEPTION '% saves for % records, % expected', saves, live, %2; END IF; END $$"_qs.arg(account.role)
                .arg(records));
    }
    // Passes until nothing is left to send.
    static void settle(SyncComputer &computer)
    {
        for (int pass = 0; pass < 4; ++pass) {
            computer.run(u"pass"_qs);
            if (computer.run(u"status"_qs).contains(u"status 1 pending 0"_qs))
                return;
        }
    }
};

} // namespace

TEST_F(SyncCrashTest, AFirstSyncKilledAnywhereConvergesWithNothingLostOrSentTwice)
{
    SyncTestServer &server = SyncTestServer::shared();
    NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
    QRandomGenerator random(seed);

    // The library every round starts from, and how long a whole first sync of it takes.
    const QString library = tempPath(u"biblioteca"_qs);
    makeLibrary(library);
    const int records = kMeetings + (kMeetings + 7) / 8 + 2 + 1; // meetings, attachments, projects, settings
    qint64 span = 0;
    QStringList files;
    // The engine's events of a whole first sync, each with the number of times it came so far:
    // the points a kill aims at (the moment a confirmation, a state update or a batch begins).
    QList<std::pair<QString, int>> events;
    {
        const SyncTestServer::Account account = server.newAccount();
        const QString home = tempPath(u"intera"_qs);
        copyTree(library, rootOf(home));
        SyncComputer whole(home, account, u"intero"_qs, Keyring::newRootKey());
        ASSERT_TRUE(whole.started());
        files = meetingFiles(whole);
        QElapsedTimer timer;
        timer.start();
        const QStringList lines = whole.run(u"start still"_qs);
        span = timer.elapsed();
        QHash<QString, int> seen;
        for (const QString &line : lines) {
            if (line.startsWith(u"[sync] evento: "_qs) || line.startsWith(u"[sync] in coda "_qs))
                events.append({line, ++seen[line]});
        }
        ASSERT_FALSE(events.isEmpty()) << qPrintable(lines.join(u'\n'));
        settle(whole);
        EXPECT_EQ(differences(meetingFiles(whole), files), "") << "a whole first sync changes nothing of the meetings";
        EXPECT_EQ(checkServer(account, records), QString());
    }

    for (int round = 0; round < kRounds; ++round) {
        // Every other round at a moment of the whole span, the others just after an event of it.
        const bool atEvent = round % 2 == 0;
        const std::pair<QString, int> event = events.at(qsizetype(random.bounded(quint32(events.size()))));
        const qint64 delay = atEvent ? qint64(random.bounded(3u)) : qint64(random.bounded(quint32(span + 1)));
        const QString point = atEvent
            ? QStringLiteral("%1 ms after «%2» (%3.)").arg(delay).arg(event.first).arg(event.second)
            : QStringLiteral("after %1 of %2 ms").arg(delay).arg(span);
        SCOPED_TRACE(QStringLiteral("round %1, killed %2").arg(round).arg(point).toStdString());
        const SyncTestServer::Account account = server.newAccount();
        const QByteArray key = Keyring::newRootKey();
        const QString home = tempPath(u"giro-%1"_qs.arg(round));
        copyTree(library, rootOf(home));
        {
            SyncComputer killed(home, account, u"computer-a"_qs, key);
            ASSERT_TRUE(killed.started());
            killed.send(u"start still"_qs);
            // Killed wherever the first sync is by then: scanning, sending, confirming, writing.
            if (atEvent)
                waitUntil([&] { return killed.output().count(event.first + u'\n') >= event.second; }, 60s);
            QElapsedTimer timer;
            timer.start();
            waitUntil([&] { return timer.elapsed() >= delay; }, 60s);
            killed.kill();
        }
        SyncComputer again(home, account, u"computer-a"_qs, key);
        ASSERT_TRUE(again.started());
        again.run(u"start still"_qs);
        settle(again);
        EXPECT_TRUE(again.run(u"status"_qs).contains(u"status 1 pending 0"_qs));
        EXPECT_EQ(differences(meetingFiles(again), files), "")
            << "the meetings are as they were: nothing lost, nothing doubled";
        EXPECT_EQ(checkServer(account, records), QString());
        if (round == kRounds - 1) {
            // Another computer of the account gets every meeting.
            SyncComputer other(tempPath(u"altro"_qs), account, u"computer-b"_qs, key);
            ASSERT_TRUE(other.started());
            other.run(u"start still"_qs);
            settle(other);
            // Its "meta.json" is written by its own applier, with the title the record carries.
            const auto withoutMeta = [](QStringList list) {
                list.removeIf([](const QString &line) { return line.contains(u"/meta.json "_qs); });
                return list;
            };
            EXPECT_EQ(differences(withoutMeta(meetingFiles(other)), withoutMeta(files)), "");
        }
    }
}
