#include "Core/services/ShareConfig.h"
#include "Core/ai/SecretStore.h"
#include "Core/files/Defaults.h"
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
        SecretStore::setBackendForTests(std::make_unique<MemorySecretBackend>());
        ShareConfig::setTokenStoreForTests(nullptr); // the secret store
    }
    void TearDown() override
    {
        ShareConfig::setTokenStoreForTests(nullptr);
        SecretStore::setBackendForTests(nullptr);
        NorvaneTest::TearDown();
    }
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
        {u"https://mine.example/api\n"_qs, u"https://mine.example/api\n"_qs}, // line breaks are kept
        {u"   "_qs, u"https://share.norvane.app/api.php"_qs},
    };
    for (const Case &c : cases) {
        ShareConfig::set(c.stored, u"0123456789abcdef0123456789abcdef"_qs);
        EXPECT_EQ(ShareConfig::endpoint(), c.effective) << c.stored.toStdString();
    }
    EXPECT_EQ(Defaults::shared().string(u"shareEndpoint"_qs), QString()); // spaces only stored as empty
}

TEST_F(ShareConfigTest, TheTokenIsACredentialKeptOutOfTheDefaults)
{
    ShareConfig::set(u"https://mine.example/api"_qs, u"  secret-token-42\t"_qs);
    EXPECT_EQ(ShareConfig::token(), u"secret-token-42");
    EXPECT_TRUE(ShareConfig::configured());
    EXPECT_EQ(SecretStore::load(SecretShareTokenStore::account), u"secret-token-42");
    EXPECT_FALSE(Defaults::shared().contains(u"shareToken"_qs));
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains("secret-token-42"));

    // An empty token means the default again, which is none.
    ShareConfig::set(u"https://mine.example/api"_qs, u" "_qs);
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

TEST_F(ShareConfigTest, TheLegacyTokenStaysWhenTheStoreCannotTakeIt)
{
    const auto store = std::make_shared<FakeTokenStore>();
    store->failSaves = true;
    ShareConfig::setTokenStoreForTests(store);
    Defaults::shared().set(u"shareToken"_qs, u"legacy-token"_qs);

    (void)ShareConfig::token();
    EXPECT_EQ(Defaults::shared().string(u"shareToken"_qs), u"legacy-token"_qs);

    // A token already in the store is the newer one: the old value is just dropped.
    store->failSaves = false;
    store->token = u"newer"_qs;
    EXPECT_EQ(ShareConfig::token(), u"newer");
    EXPECT_FALSE(Defaults::shared().contains(u"shareToken"_qs));
}

} // namespace
