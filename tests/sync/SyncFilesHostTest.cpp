// Two computers with audio sync on, as two norvane-sync-host processes against the private test
// server: files of one name made on both, audio, and one computer switched off and on and
// started over.
#include "Core/sync/cloud/Keyring.h"
#include "tests/sync/SyncComputer.h"

#include <memory>

namespace {

const QString kID = u"2026-03-04_14-00-00"_qs;

class SyncFilesHostTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SyncTestServer &server = SyncTestServer::shared();
        NORVANE_SKIP_WITHOUT_SYNC_SERVER(server);
        const SyncTestServer::Account account = server.newAccount();
        const QByteArray key = Keyring::newRootKey();
        m_a = std::make_unique<SyncComputer>(tempPath(u"a"_qs), account, u"computer-a"_qs, key);
        m_b = std::make_unique<SyncComputer>(tempPath(u"b"_qs), account, u"computer-b"_qs, key);
        ASSERT_TRUE(m_a->started() && m_b->started());
        for (SyncComputer *computer : {m_a.get(), m_b.get()}) {
            computer->run(u"audio on"_qs);
            computer->run(u"start still"_qs); // passes only when a step asks
        }
    }
    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
        NorvaneTest::TearDown();
    }
    // Passes on both until neither has anything left to send; B first.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            b().run(u"pass"_qs);
            a().run(u"pass"_qs);
        }
        b().run(u"pass"_qs);
    }
    SyncComputer &a() { return *m_a; }
    SyncComputer &b() { return *m_b; }

private:
    std::unique_ptr<SyncComputer> m_a;
    std::unique_ptr<SyncComputer> m_b;
};

} // namespace

TEST_F(SyncFilesHostTest, FilesOfOneNameOnBothAndTheAudioReachBothComputers)
{
    a().run(u"write "_qs + kID + u"/notes.md # Riunione\\nprima riga\\nseconda riga\\nterza riga\\n"_qs);
    a().run(u"write "_qs + kID + u"/audio.m4a registrazione di A"_qs);
    a().run(u"reload"_qs);
    a().run(u"pass"_qs);
    a().run(u"pass"_qs); // the audio goes once its meeting is on the server
    b().run(u"pass"_qs);
    ASSERT_EQ(b().cat(kID + u"/audio.m4a"_qs), u"registrazione di A"_qs) << qPrintable(a().log().join(u'\n'));

    // On both before either sends: an attachment of one name with different contents, and an
    // edit of the note.
    a().run(u"attach "_qs + kID + u" report.pdf versione di A"_qs);
    a().run(u"notes "_qs + kID + u" # Riunione\\nprima riga, scritta su A\\nseconda riga\\nterza riga\\n"_qs);
    b().run(u"attach "_qs + kID + u" report.pdf versione di B"_qs);
    b().run(u"notes "_qs + kID + u" # Riunione\\nprima riga\\nseconda riga\\nterza riga, scritta su B\\n"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    settle();

    const QString merged = u"# Riunione\nprima riga, scritta su A\nseconda riga\nterza riga, scritta su B\n"_qs;
    for (SyncComputer *computer : {&a(), &b()}) {
        EXPECT_EQ(computer->cat(kID + u"/notes.md"_qs), merged);
        const std::optional<QString> first = computer->cat(kID + u"/attachments/report.pdf"_qs);
        const std::optional<QString> second = computer->cat(kID + u"/attachments/report 1.pdf"_qs);
        ASSERT_TRUE(first && second) << qPrintable(computer->log().join(u'\n'));
        EXPECT_EQ(QSet<QString>({*first, *second}), (QSet<QString>{u"versione di A"_qs, u"versione di B"_qs}));
        EXPECT_EQ(computer->cat(kID + u"/audio.m4a"_qs), u"registrazione di A"_qs);
    }
    EXPECT_EQ(a().cat(kID + u"/attachments/report.pdf"_qs), b().cat(kID + u"/attachments/report.pdf"_qs));
    const QString treeA = a().tree().join(u'\n');
    const QString treeB = b().tree().join(u'\n');

    // Switched off and on again, then started over, on B: neither library changes.
    b().run(u"enable off"_qs);
    a().run(u"pass"_qs);
    b().run(u"enable on"_qs);
    settle();
    EXPECT_EQ(a().tree().join(u'\n'), treeA);
    EXPECT_EQ(b().tree().join(u'\n'), treeB);
    b().run(u"resync"_qs);
    settle();
    EXPECT_EQ(a().tree().join(u'\n'), treeA);
    EXPECT_EQ(b().tree().join(u'\n'), treeB);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), merged);
}

TEST_F(SyncFilesHostTest, AMeetingsFilesGoInThePassThatSendsItsNote)
{
    // As after a start that finds a meeting the server never had, its files beside it.
    a().run(u"write "_qs + kID + u"/notes.md # Riunione\\n"_qs);
    a().run(u"write "_qs + kID + u"/attachments/lucidi.pdf lucidi"_qs);
    a().run(u"write "_qs + kID + u"/audio.m4a registrazione"_qs);
    a().run(u"reload"_qs);
    a().run(u"pass"_qs);
    b().run(u"pass"_qs);
    EXPECT_EQ(b().cat(kID + u"/notes.md"_qs), u"# Riunione\n"_qs);
    EXPECT_EQ(b().cat(kID + u"/attachments/lucidi.pdf"_qs), u"lucidi"_qs) << qPrintable(a().log().join(u'\n'));
    EXPECT_EQ(b().cat(kID + u"/audio.m4a"_qs), u"registrazione"_qs);
}
