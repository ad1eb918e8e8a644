#include "Core/services/ShareConfig.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/services/SecretShareTokenStore.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

class ShareConfigTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        SecretStore::setBackend(std::make_unique<MemorySecretBackend>());
        ShareConfig::setTokenStore(nullptr); // the secret store
    }
    void TearDown() override
    {
        Log::setSinkForTests({});
        ShareConfig::setTokenStore(nullptr);
        SecretStore::setBackend(nullptr);
        NorvaneTest::TearDown();
    }

    // The log lines of the test from now on.
    void captureLog()
    {
        Log::setSinkForTests(
            [this](Log::Area area, const QString &text) { m_logged.append(Log::prefix(area) + text); });
    }

    QStringList m_logged;
};

TEST_F(ShareConfigTest, NothingStoredMeansTheDefaultEndpointAndNoToken)
{
    EXPECT_EQ(ShareConfig::endpoint(), u"https://share.norvane.app/api.php");
    EXPECT_EQ(ShareConfig::bareDomain(), u"norvane.app");
    EXPECT_EQ(ShareConfig::token(), QString());
    EXPECT_FALSE(ShareConfig::configured());
}

TEST_F(ShareConfigTest, EndpointIsTrimmedAndTheBareDomainGoesToTheServiceHost)
{
    struct Case {
        QString stored;
        QString effective;
    };
    const Case cases[] = {
        {u" \thttps://norvane.app/api.php  "_qs, u"https://share.norvane.app/api.php"_qs},
        {u"https://share.norvane.app/x"_qs, u"https://share.norvane.app/x"_qs},
        {u"https://example.org/norvane.app"_qs, u"https://example.org/norvane.app"_qs},
        // Only a host that is the bare domain itself; one that begins with it is another server.
        {u"https://norvane.app.example.com/api"_qs, u"https://norvane.app.example.com/api"_qs},
        {u"https://norvane.appliance.example/api"_qs, u"https://norvane.appliance.example/api"_qs},
        {u"https://norvane.app:8443/api?x=1"_qs, u"https://share.norvane.app:8443/api?x=1"_qs},
        {u"http://norvane.app"_qs, u"http://share.norvane.app"_qs},
        {u"https://mine.example/r?to=https://norvane.app/x"_qs,
            u"https://mine.example/r?to=https://share.norvane.app/x"_qs},
        {u"https://mine.example/api\n"_qs, u"https://mine.example/api\n"_qs}, // line breaks are kept
        {u"   "_qs, u"https://share.norvane.app/api.php"_qs},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(ShareConfig::set(c.stored, u"0123456789abcdef0123456789abcdef"_qs));
        EXPECT_EQ(ShareConfig::endpoint(), c.effective) << c.stored.toStdString();
    }
    EXPECT_EQ(Defaults::shared().string(u"shareEndpoint"_qs), QString()); // spaces only stored as empty
}

TEST_F(ShareConfigTest, TheTokenIsACredentialKeptOutOfTheDefaults)
{
    EXPECT_TRUE(ShareConfig::set(u"https://mine.example/api"_qs, u"  secret-token-42\t"_qs));
    EXPECT_EQ(ShareConfig::token(), u"secret-token-42");
    EXPECT_TRUE(ShareConfig::configured());
    EXPECT_EQ(SecretStore::load(SecretShareTokenStore::account), u"secret-token-42");
    EXPECT_FALSE(Defaults::shared().contains(u"shareToken"_qs));
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains("secret-token-42"));

    // An empty token means the default again, which is none.
    EXPECT_TRUE(ShareConfig::set(u"https://mine.example/api"_qs, u" "_qs));
    EXPECT_EQ(SecretStore::load(SecretShareTokenStore::account), std::nullopt);
    EXPECT_FALSE(ShareConfig::configured());
}

TEST_F(ShareConfigTest, ATokenLeftInTheDefaultsMovesIntoTheStoreOnce)
{
    Defaults::shared().set(u"shareToken"_qs, u"legacy-token"_qs);
    EXPECT_EQ(ShareConfig::token(), u"legacy-token");
    EXPECT_FALSE(Defaults::shared().contains(u"shareToken"_qs));
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains("legacy-token"));
    EXPECT_EQ(SecretStore::load(SecretShareTokenStore::account), u"legacy-token");
    EXPECT_EQ(ShareConfig::token(), u"legacy-token");
}

TEST_F(ShareConfigTest, ATokenEndingInALineBreakCountsAsSavedAndLeavesTheDefaults)
{
    // The secret store gives secrets back trimmed of line breaks: a save is judged on that.
    SecretShareTokenStore secrets;
    for (const QString &typed : {u"tok-1\n"_qs, u"tok-1\r\n"_qs, u" tok-1\t"_qs, u"tok-1"_qs}) {
        EXPECT_TRUE(secrets.save(typed)) << typed.toStdString();
        EXPECT_EQ(secrets.load(), u"tok-1"_qs) << typed.toStdString();
    }
    EXPECT_FALSE(secrets.save(u"\n"_qs));
    EXPECT_TRUE(secrets.remove());

    Defaults::shared().set(u"shareToken"_qs, u"legacy-token\n"_qs);
    EXPECT_EQ(ShareConfig::token(), u"legacy-token");
    EXPECT_FALSE(Defaults::shared().contains(u"shareToken"_qs));
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains("legacy-token"));
    EXPECT_EQ(SecretStore::load(SecretShareTokenStore::account), u"legacy-token");

    // Only line breaks: nothing to move, and nothing left behind.
    EXPECT_TRUE(SecretStore::remove(SecretShareTokenStore::account));
    ShareConfig::setTokenStore(nullptr);
    Defaults::shared().set(u"shareToken"_qs, u"\r\n"_qs);
    EXPECT_EQ(ShareConfig::token(), QString());
    EXPECT_FALSE(Defaults::shared().contains(u"shareToken"_qs));
}

TEST_F(ShareConfigTest, TheLegacyTokenStaysWhenTheStoreCannotTakeIt)
{
    const auto store = std::make_shared<FakeTokenStore>();
    store->failSaves = true;
    ShareConfig::setTokenStore(store);
    Defaults::shared().set(u"shareToken"_qs, u"legacy-token"_qs);
    captureLog();

    // Kept in the defaults and used for this run: sharing stays configured. The move is
    // tried once, not before every request.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ShareConfig::token(), u"legacy-token");
    EXPECT_TRUE(ShareConfig::configured());
    EXPECT_EQ(store->saveAttempts, 1);
    EXPECT_EQ(Defaults::shared().string(u"shareToken"_qs), u"legacy-token"_qs);
    ASSERT_EQ(m_logged.size(), 1);
    EXPECT_TRUE(m_logged.first().startsWith(u"[Norvane] "));
    EXPECT_FALSE(m_logged.first().contains(u"legacy-token"));

    // The next run tries again. A token already in the store is the newer one: the old value
    // is just dropped.
    store->failSaves = false;
    store->token = u"newer"_qs;
    ShareConfig::setTokenStore(store);
    EXPECT_EQ(ShareConfig::token(), u"newer");
    EXPECT_FALSE(Defaults::shared().contains(u"shareToken"_qs));

    // A token the user sets and the store refuses also serves the rest of the run.
    store->failSaves = true;
    store->token.reset();
    EXPECT_FALSE(ShareConfig::set(u"https://mine.example/api"_qs, u"typed"_qs));
    EXPECT_EQ(ShareConfig::token(), u"typed");
    EXPECT_EQ(m_logged.size(), 2);
    EXPECT_FALSE(m_logged.last().contains(u"typed"));
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains("typed"));
}

} // namespace
