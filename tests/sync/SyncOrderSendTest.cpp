#include "Core/store/FoldersManifest.h"
#include "Core/sync/SyncBases.h"
#include "tests/sync/SyncOutboundFixture.h"

namespace {

class SyncOrderSendTest : public OutboundTest
{
protected:
    QStringList queuedProjects() const
    {
        QStringList out;
        for (const QString &change : queued()) {
            if (change.startsWith(u"save prj-"))
                out.append(change);
        }
        return out;
    }
};

} // namespace

// The base of the order is the order the confirmed records carried: a reorder made while they
// were on their way is sent after them, so the other computer does not keep the older one.
TEST_F(SyncOrderSendTest, AReorderMadeWhileTheOrderIsInFlightIsSentAfterIt)
{
    launch();
    for (const QString &name : {u"Alfa"_qs, u"Beta"_qs, u"Gamma"_qs})
        ASSERT_TRUE(m_store->createFolder(name));
    m_store->reload();
    run(m_engine->syncNow());
    const QStringList first = FoldersManifest::read().folders;
    ASSERT_EQ(SyncBases::orderBase(), first);

    // Gamma moves up: the scan queues every project with the new order.
    ASSERT_TRUE(m_store->moveFolder(first.last(), true));
    const QStringList sent = FoldersManifest::read().folders;
    run(m_engine->scanLocalChanges());
    ASSERT_EQ(queuedProjects().size(), 3);
    // Once the records are built and sealed, before the server has them, it moves back.
    m_faulty->beforeModify = [&] { ASSERT_TRUE(m_store->moveFolder(first.last(), false)); };
    ASSERT_TRUE(QCoro::waitFor(m_engine->engine()->sendChanges()));
    ASSERT_EQ(FoldersManifest::read().folders, first);
    EXPECT_EQ(SyncBases::orderBase(), sent) << "the order those records carried";

    clearQueue();
    run(m_engine->scanLocalChanges());
    EXPECT_EQ(queuedProjects().size(), 3) << "the order made meanwhile goes too";
}
