/*
 * Tests the queue of share withdrawals that are still to be sent: how ids and keys are stored, and
 * what a retry leaves behind. The queue is written through a member object but read back through
 * static functions and the shared defaults, so the checks see what was stored rather than the
 * object's own state. The retry test runs the real HTTP service against a local server whose
 * replies decide which withdrawals succeed.
 */
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/services/PendingUnpublishDefaults.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/ShareServiceHttp.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;

namespace {

class PendingUnpublishTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        auto tokens = std::make_shared<FakeTokenStore>();
        tokens->token = u"0123456789abcdef0123456789abcdef"_qs;
        ShareConfig::setTokenStore(tokens);
    }
    void TearDown() override
    {
        // The store was installed through a static call, so it is taken out here rather than left
        // in place for later tests.
        ShareConfig::setTokenStore(nullptr);
        NorvaneTest::TearDown();
    }

    PendingUnpublishDefaults m_pending;
};

TEST_F(PendingUnpublishTest, QueueKeepsEachIdOnceAndItsLatestKey)
{
    m_pending.queue(u"a"_qs, u"key-a1"_qs);
    m_pending.queue(u"b"_qs, std::nullopt);
    m_pending.queue(u"a"_qs, u"key-a2"_qs);
    m_pending.queue(u"a"_qs, std::nullopt); // without a key the stored one stays
    // "a" was queued three times but is listed once, in its first place; "b" came without a key
    // and so has no entry in the map.
    EXPECT_EQ(PendingUnpublishDefaults::ids(), QStringList({u"a"_qs, u"b"_qs}));
    EXPECT_EQ(PendingUnpublishDefaults::keys(), (QMap<QString, QString>{{u"a"_qs, u"key-a2"_qs}}));

    // Values of another shape read as empty and are replaced by the next write.
    Defaults::shared().set(u"pendingUnpublish"_qs, QVariantList{u"a"_qs, 3});
    Defaults::shared().set(u"pendingUnpublishKeys"_qs, QVariantMap{{u"a"_qs, 1}});
    // One wrong element empties the whole list: the valid "a" next to the number 3 is not kept.
    EXPECT_TRUE(PendingUnpublishDefaults::ids().isEmpty());
    EXPECT_TRUE(PendingUnpublishDefaults::keys().isEmpty());
    m_pending.queue(u"c"_qs, u"key-c"_qs);
    EXPECT_EQ(PendingUnpublishDefaults::ids(), QStringList{u"c"_qs});
    EXPECT_EQ(PendingUnpublishDefaults::keys(), (QMap<QString, QString>{{u"c"_qs, u"key-c"_qs}}));
}

TEST_F(PendingUnpublishTest, RetryKeepsOnlyTheWithdrawalsThatFailed)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    Defaults::shared().set(u"shareEndpoint"_qs, QString(server.baseUrl().toString() + u"/api.php"));
    const QString keyB = ShareServiceHttp::keyText(QByteArray(32, 'b'));
    server.setHandler([&](const HttpTestServer::Request &request) {
        const QJsonObject body = Json::parseObject(request.body).value_or(QJsonObject());
        // Something queued while the run goes on waits for the next run.
        if (body.value(u"id"_qs).toString() == u"a")
            m_pending.queue(u"late"_qs, std::nullopt);
        // Only "b" is refused, so it is the one sent id that must stay queued, together with its
        // key.
        if (body.value(u"id"_qs).toString() == u"b")
            return HttpTestServer::Reply::json(R"({"code":"forbidden_edit"})", 403);
        return HttpTestServer::Reply::json("{}");
    });

    m_pending.queue(u"a"_qs, ShareServiceHttp::keyText(QByteArray(32, 'a')));
    m_pending.queue(u"b"_qs, keyB);
    m_pending.queue(u"c"_qs, std::nullopt);

    ShareServiceHttp service({.timeout = 2s, .retryDelay = 10ms});
    QCoro::waitFor(m_pending.retry(service));
    // One request each for "a", "b" and "c": the 403 is not repeated, and "late", queued during
    // the run, is not sent.
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(PendingUnpublishDefaults::ids(), QStringList({u"b"_qs, u"late"_qs}));
    EXPECT_EQ(PendingUnpublishDefaults::keys(), (QMap<QString, QString>{{u"b"_qs, keyB}}));
    // Each withdrawal carried its own key's proof, or none.
    const QList<HttpTestServer::Request> requests = server.requests();
    // Requests follow the queue order, so index 1 is "b" and index 2 is "c", which was queued
    // without a key.
    EXPECT_EQ(Json::parseObject(requests.at(1).body)->value(u"edit"_qs).toString(),
        ShareServiceHttp::editProof(QByteArray(32, 'b')));
    EXPECT_FALSE(Json::parseObject(requests.at(2).body)->contains(u"edit"_qs));
}

} // namespace
