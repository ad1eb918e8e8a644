// Two computers on one account, each a norvane-sync-host process with its own home and storage
// root, against the private test server.
#include "Core/sync/cloud/Keyring.h"
#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kID = u"2026-03-04_14-00-00"_qs;

// One computer: a command goes in, and its answer ("ok" or "error …") with the lines before it
// comes back.
class Computer
{
public:
    Computer(const QString &home, const SyncTestServer::Account &account, const QString &device, const QByteArray &key)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(NORVANE_SYNC_HOST),
            {home, account.role, account.password, device, QString::fromLatin1(key.toBase64())});
    }
    ~Computer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(30'000))
            m_process.kill();
    }

    bool started() { return m_process.waitForStarted(); }
    // The lines printed for the command, its answer last.
    QStringList run(const QString &command)
    {
        m_process.write((command + u'\n').toUtf8());
        QStringList lines;
        const bool answered = waitUntil(
            [&] {
                m_buffer += QString::fromUtf8(m_process.readAllStandardOutput());
                qsizetype end;
                while ((end = m_buffer.indexOf(u'\n')) >= 0) {
                    lines.append(m_buffer.left(end));
                    m_buffer.remove(0, end + 1);
                    const QString &last = lines.constLast();
                    if (last == u"ok" || last.startsWith(u"error") || last.startsWith(u"unknown "))
                        return true;
                }
                return false;
            },
            120s);
        m_log += lines;
        EXPECT_TRUE(answered) << qPrintable(command) << qPrintable(lines.join(u'\n'));
        EXPECT_EQ(lines.value(lines.size() - 1), u"ok"_qs) << qPrintable(command) << qPrintable(lines.join(u'\n'));
        return lines;
    }
    // The text of a file of the storage root, or none.
    std::optional<QString> cat(const QString &path)
    {
        for (const QString &line : run(u"cat "_qs + path)) {
            if (line.startsWith(u"text "))
                return line.mid(5).replace(u"\\n"_qs, u"\n"_qs);
        }
        return std::nullopt;
    }
    bool has(const QString &path) { return cat(path).has_value(); }
    [[nodiscard]] const QStringList &log() const { return m_log; }
    [[nodiscard]] bool logged(const QString &part) const
    {
        return std::any_of(m_log.begin(), m_log.end(), [&](const QString &line) { return line.contains(part); });
    }

private:
    QProcess m_process;
    QString m_buffer;
    QStringList m_log;
};

class SyncInboundHostTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SyncTestServer &server = SyncTestServer::shared();
        NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
        const SyncTestServer::Account account = server.newAccount();
        const QByteArray key = Keyring::newRootKey();
        m_a = std::make_unique<Computer>(tempPath(u"a"_qs), account, u"computer-a"_qs, key);
        m_b = std::make_unique<Computer>(tempPath(u"b"_qs), account, u"computer-b"_qs, key);
        ASSERT_TRUE(m_a->started() && m_b->started());
        // The passes run when a step asks: a push heard between two steps would reorder them.
        m_a->run(u"start still"_qs);
        m_b->run(u"start still"_qs);
    }
    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
        NorvaneTest::TearDown();
    }
    // A meeting made on A and received by B.
    void shared(const QString &id, const QString &notes)
    {
        a().run(u"write "_qs + id + u"/notes.md "_qs + notes);
        a().run(u"reload"_qs);
        a().run(u"pass"_qs);
        b().run(u"pass"_qs);
        ASSERT_EQ(b().cat(id + u"/notes.md"_qs), QString(notes).replace(u"\\n"_qs, u"\n"_qs));
    }
    // Passes on both until neither has anything queued; B first.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            b().run(u"pass"_qs);
            a().run(u"pass"_qs);
        }
        b().run(u"pass"_qs);
    }
    Computer &a() { return *m_a; }
    Computer &b() { return *m_b; }

private:
    std::unique_ptr<Computer> m_a;
    std::unique_ptr<Computer> m_b;
};

} // namespace

TEST_F(SyncInboundHostTest, OneNoteEditedOnBothAtOnceKeepsBothEdits)
{
    const QString other = u"2026-03-04_15-00-00"_qs;
    shared(kID, u"# Riunione\\nprima riga\\nseconda riga\\nterza riga\\n"_qs);
    shared(other, u"# Altra\\nla stessa riga\\n"_qs);

    // Different lines of one note, and the same line of another, saved on both before either sends.
    a().run(u"notes "_qs + kID + u" # Riunione\\nprima riga, scritta su A\\nseconda riga\\nterza riga\\n"_qs);
    b().run(u"notes "_qs + kID + u" # Riunione\\nprima riga\\nseconda riga\\nterza riga, scritta su B\\n"_qs);
    a().run(u"notes "_qs + other + u" # Altra\\nla riga di A\\n"_qs);
    b().run(u"notes "_qs + other + u" # Altra\\nla riga di B\\n"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    settle();

    const QString merged = u"# Riunione\nprima riga, scritta su A\nseconda riga\nterza riga, scritta su B\n"_qs;
    EXPECT_EQ(a().cat(kID + u"/notes.md"_qs), merged);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), merged);
    // The same line: both versions inside the note, alike on both computers, marked where the
    // merge wrote the block, and what it overwrote kept in the history.
    const std::optional<QString> onA = a().cat(other + u"/notes.md"_qs);
    ASSERT_TRUE(onA);
    EXPECT_TRUE(onA->contains(u"la riga di A"_qs) && onA->contains(u"la riga di B"_qs)) << qPrintable(*onA);
    EXPECT_EQ(b().cat(other + u"/notes.md"_qs), onA);
    const bool markedA = a().run(u"conflicts"_qs).contains(u"conflict "_qs + other);
    const bool markedB = b().run(u"conflicts"_qs).contains(u"conflict "_qs + other);
    EXPECT_TRUE(markedA || markedB);
    Computer &merger = markedA ? a() : b();
    EXPECT_FALSE(merger.run(u"history "_qs + other + u" notes.md"_qs).contains(u"history 0"_qs));
    EXPECT_TRUE(merger.logged(u"conflitto in "_qs + other + u": tenute entrambe le versioni"_qs));
}

TEST_F(SyncInboundHostTest, ATrashMoveAndARestoreReachTheOtherComputer)
{
    shared(kID, u"nota\\n"_qs);
    a().run(u"trash "_qs + kID);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    EXPECT_TRUE(b().has(u"_Cestino/"_qs + kID + u"/notes.md"_qs));
    EXPECT_FALSE(b().has(kID + u"/notes.md"_qs));

    // Restored on B before A sent anything more; A follows, and neither moves it back.
    b().run(u"restore "_qs + kID);
    settle();
    for (Computer *computer : {&a(), &b()}) {
        EXPECT_TRUE(computer->has(kID + u"/notes.md"_qs));
        EXPECT_FALSE(computer->has(u"_Cestino/"_qs + kID + u"/notes.md"_qs));
    }
}

TEST_F(SyncInboundHostTest, AMeetingDeletedOnOneWhileTheOtherEditsItIsSparedAndComesBack)
{
    // A library that the deletion leaves empty sends no deletion at all: another meeting stays.
    shared(u"2026-03-01_09-00-00"_qs, u"resta\\n"_qs);
    shared(kID, u"nota\\n"_qs);
    a().run(u"trash "_qs + kID);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    a().run(u"delete "_qs + kID);
    a().run(u"pass"_qs);
    // B edits the meeting in its trash, and restores it, before it hears of the deletion.
    b().run(u"restore "_qs + kID);
    b().run(u"notes "_qs + kID + u" nota, ripresa su B\\n"_qs);
    b().run(u"pass"_qs);
    EXPECT_TRUE(b().logged(u"⚠️ nota "_qs + kID + u": cancellata su un altro computer, ma qui è viva"_qs))
        << qPrintable(a().log().join(u'\n')) << qPrintable(b().log().join(u'\n'));
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"nota, ripresa su B\n"_qs);
    settle();
    // Sent again as a new record, newer than A's deletion: A has it back.
    EXPECT_EQ(a().cat(kID + u"/notes.md"_qs), u"nota, ripresa su B\n"_qs);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"nota, ripresa su B\n"_qs);
}

TEST_F(SyncInboundHostTest, AMeetingBroughtBackByANewerRecordLosesItsQueuedDeletion)
{
    shared(u"2026-03-01_09-00-00"_qs, u"resta\\n"_qs);
    shared(kID, u"nota\\n"_qs);
    // A deletes it for good and queues the deletion, but has not sent it yet.
    a().run(u"trash "_qs + kID);
    a().run(u"delete "_qs + kID);
    a().run(u"scan"_qs);
    ASSERT_TRUE(a().run(u"queued"_qs).contains(u"queued delete "_qs + kID)) << qPrintable(a().log().join(u'\n'));
    // Meanwhile B edits it and sends.
    b().run(u"notes "_qs + kID + u" nota, scritta dopo su B\\n"_qs);
    b().run(u"pass"_qs);
    // A's pass fetches first: the newer record brings the meeting back, and no deletion leaves.
    a().run(u"pass"_qs);
    EXPECT_EQ(a().cat(kID + u"/notes.md"_qs), u"nota, scritta dopo su B\n"_qs);
    EXPECT_FALSE(a().run(u"queued"_qs).contains(u"queued delete "_qs + kID));
    // B hears of no deletion: its meeting never leaves, not even for a pass.
    b().run(u"pass"_qs);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"nota, scritta dopo su B\n"_qs);
    settle();
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"nota, scritta dopo su B\n"_qs);
    EXPECT_EQ(a().cat(kID + u"/notes.md"_qs), u"nota, scritta dopo su B\n"_qs);
}
