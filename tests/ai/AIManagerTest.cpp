#include "Core/ai/AIManager.h"
#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AppLanguage.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "tests/ai/QtPrinters.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

const QString openaiKey = QStringLiteral("sk-openai-SECRET-1");
const QString anthropicKey = QStringLiteral("sk-ant-SECRET-2");
const QString geminiKey = QStringLiteral("AIza-SECRET-3");

QStringList s_messages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_messages.append(text);
}

QStringList ids(const QList<AIModel> &models)
{
    QStringList list;
    for (const AIModel &model : models)
        list.append(model.id);
    return list;
}

class AIManagerTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        writeFile(tempPath(QStringLiteral("machine-id")), "feedfacefeedfacefeedfacefeedface\n");
        SecretStore::setBackend(std::make_unique<SecretFileStore>(tempPath(QStringLiteral("keys")),
            tempPath(QStringLiteral("machine-id"))));
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
        s_messages.clear();
        m_previousHandler = qInstallMessageHandler(captureMessage);
        Log::setSinkForTests([](Log::Area, const QString &text) { s_messages.append(text); });
    }

    void TearDown() override
    {
        Log::setSinkForTests({});
        qInstallMessageHandler(m_previousHandler);
        for (const QString &message : s_messages)
            for (const QString &key : {openaiKey, anthropicKey, geminiKey})
                EXPECT_FALSE(message.contains(key)) << "a key reached the log";
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        SecretStore::setBackend(nullptr);
        NorvaneTest::TearDown();
    }

    static void storeKey(AIProvider provider, const QString &key)
    {
        EXPECT_TRUE(SecretStore::save(key, AIProviders::keyAccount(provider)));
    }

    // Runs one fetch to its end.
    static void refresh(AIManager &manager, AIProvider provider)
    {
        manager.refreshModels(provider);
        ASSERT_TRUE(waitUntil([&] { return manager.loadingModels().isEmpty(); }));
    }

    HttpTestServer m_server;
    QtMessageHandler m_previousHandler = nullptr;
};

struct Startup {
    const char *name;
    QVariant aiProvider; // invalid: absent
    QList<QPair<AIProvider, QString>> keys;
    AIProvider provider;
    QString model;

    friend void PrintTo(const Startup &c, std::ostream *out) { *out << c.name; }
};

class AIManagerStartupTest : public AIManagerTest, public ::testing::WithParamInterface<Startup>
{
};

TEST_P(AIManagerStartupTest, ProviderIsStoredOrInferredFromTheKeys)
{
    const Startup &c = GetParam();
    if (c.aiProvider.isValid())
        Defaults::shared().set(QStringLiteral("aiProvider"), c.aiProvider);
    for (const auto &[provider, key] : c.keys)
        storeKey(provider, key);
    AIManager manager;
    EXPECT_EQ(manager.provider(), c.provider);
    EXPECT_EQ(manager.model(), c.model);
    // Nothing inferred is written back.
    EXPECT_EQ(Defaults::shared().value(QStringLiteral("aiProvider")), c.aiProvider);
    EXPECT_FALSE(Defaults::shared().contains(QStringLiteral("aiModel_") + AIProviders::rawValue(c.provider)));
    EXPECT_TRUE(manager.fetchedModels().isEmpty());
    EXPECT_TRUE(manager.loadingModels().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases,
    AIManagerStartupTest,
    ::testing::Values(Startup{"nothing", {}, {}, AIProvider::norvane, QStringLiteral("claude-sonnet-4-6")},
        Startup{"openaiKey", {}, {{AIProvider::openai, openaiKey}}, AIProvider::openai, QStringLiteral("gpt-4.1")},
        Startup{
            "geminiKey", {}, {{AIProvider::gemini, geminiKey}}, AIProvider::gemini, QStringLiteral("gemini-2.5-flash")},
        Startup{"anthropicFirst",
            {},
            {{AIProvider::gemini, geminiKey}, {AIProvider::anthropic, anthropicKey}},
            AIProvider::anthropic,
            QStringLiteral("claude-sonnet-5")},
        Startup{"blankKey",
            {},
            {{AIProvider::openai, QStringLiteral(" \n")}},
            AIProvider::norvane,
            QStringLiteral("claude-sonnet-4-6")},
        Startup{"stored",
            QStringLiteral("gemini"),
            {{AIProvider::openai, openaiKey}},
            AIProvider::gemini,
            QStringLiteral("gemini-2.5-flash")},
        Startup{"storedNorvane",
            QStringLiteral("norvane"),
            {{AIProvider::openai, openaiKey}},
            AIProvider::norvane,
            QStringLiteral("claude-sonnet-4-6")},
        Startup{"wrongCase",
            QStringLiteral("OpenAI"),
            {{AIProvider::openai, openaiKey}},
            AIProvider::openai,
            QStringLiteral("gpt-4.1")},
        Startup{"notText", true, {}, AIProvider::norvane, QStringLiteral("claude-sonnet-4-6")}),
    [](const ::testing::TestParamInfo<Startup> &info) { return std::string(info.param.name); });

struct StoredModelCase {
    AIProvider provider;
    QVariant stored;
    QString expected;

    friend void PrintTo(const StoredModelCase &c, std::ostream *out)
    {
        *out << AIProviders::rawValue(c.provider).toStdString() << '|' << c.stored.toString().toStdString();
    }
};

class StoredModelTest : public AIManagerTest, public ::testing::WithParamInterface<StoredModelCase>
{
};

TEST_P(StoredModelTest, ReadsThePerProviderKeyWithItsDefault)
{
    const StoredModelCase &c = GetParam();
    if (c.stored.isValid())
        Defaults::shared().set(QStringLiteral("aiModel_") + AIProviders::rawValue(c.provider), c.stored);
    EXPECT_EQ(AIManager::storedModel(c.provider), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases,
    StoredModelTest,
    ::testing::Values(StoredModelCase{AIProvider::norvane, {}, QStringLiteral("claude-sonnet-4-6")},
        StoredModelCase{AIProvider::norvane, QStringLiteral("gpt-4o"), QStringLiteral("claude-sonnet-4-6")},
        StoredModelCase{AIProvider::anthropic, {}, QStringLiteral("claude-sonnet-5")},
        StoredModelCase{AIProvider::anthropic, QStringLiteral("claude-3-opus"), QStringLiteral("claude-3-opus")},
        StoredModelCase{AIProvider::openai, {}, QStringLiteral("gpt-4.1")},
        StoredModelCase{AIProvider::openai, QStringLiteral("not-in-any-list"), QStringLiteral("not-in-any-list")},
        StoredModelCase{AIProvider::openai, qint64(4), QStringLiteral("gpt-4.1")},
        StoredModelCase{AIProvider::gemini, {}, QStringLiteral("gemini-2.5-flash")},
        // Ids that would change the request's path are never used.
        StoredModelCase{AIProvider::gemini, QStringLiteral("../files"), QStringLiteral("gemini-2.5-flash")},
        StoredModelCase{
            AIProvider::gemini, QStringLiteral("gemini-pro:generateContent?x=1"), QStringLiteral("gemini-2.5-flash")},
        StoredModelCase{AIProvider::anthropic, QStringLiteral("claude sonnet"), QStringLiteral("claude-sonnet-5")},
        StoredModelCase{AIProvider::anthropic, QStringLiteral(""), QStringLiteral("claude-sonnet-5")}));

TEST(AIModelTest, OnlyPlainTokensAreValidIds)
{
    for (const char16_t *good :
        {u"gpt-4.1", u"claude-sonnet-4-6", u"gemini-2.5-pro", u"o3", u"ft:gpt-4o:org:x", u"a_b"})
        EXPECT_TRUE(AIModel::isValidID(QString::fromUtf16(good))) << QString::fromUtf16(good).toStdString();
    for (const char16_t *bad : {u"",
             u".",
             u"..",
             u"a/b",
             u"a?b",
             u"a#b",
             u"a%2Fb",
             u"a\\b",
             u"a b",
             u"a\tb",
             u"a\nb",
             u"a\u200Bb",
             u"a\u2028b",
             u"\u00A0x"})
        EXPECT_FALSE(AIModel::isValidID(QString::fromUtf16(bad))) << QString::fromUtf16(bad).toStdString();
    EXPECT_FALSE(AIModel::isValidID(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    EXPECT_FALSE(AIModel::isValidID(QString(201, QLatin1Char('a'))));
}

TEST_F(AIManagerTest, OtherSettingsReadWithTheirTypeRules)
{
    Defaults::shared().set(QStringLiteral("noteTemplate"), QStringLiteral("lezione"));
    Defaults::shared().set(QStringLiteral("summaryDetail"), QStringLiteral("dettagliato"));
    Defaults::shared().set(QStringLiteral("transcriptionLanguage"), QStringLiteral("pt"));
    {
        AIManager manager;
        EXPECT_EQ(manager.templateID(), QStringLiteral("lezione"));
        EXPECT_EQ(manager.summaryDetail(), SummaryDetail::dettagliato);
        EXPECT_EQ(manager.transcriptionLanguage(), TranscriptionLanguage::pt);
    }
    Defaults::shared().set(QStringLiteral("noteTemplate"), true);
    Defaults::shared().set(QStringLiteral("summaryDetail"), QStringLiteral("Dettagliato"));
    Defaults::shared().set(QStringLiteral("transcriptionLanguage"), QStringLiteral("br"));
    AIManager manager;
    EXPECT_EQ(manager.templateID(), QStringLiteral("generale"));
    EXPECT_EQ(manager.summaryDetail(), SummaryDetail::standard);
    EXPECT_EQ(manager.transcriptionLanguage(), TranscriptionLanguage::auto_);
    Defaults::shared().set(QStringLiteral("summaryDetail"), qint64(2));
    EXPECT_EQ(AIManager().summaryDetail(), SummaryDetail::standard);
}

TEST_F(AIManagerTest, ChangesAreWrittenAtOnce)
{
    AIManager manager;
    QSignalSpy providerSpy(&manager, &AIManager::providerChanged);
    QSignalSpy modelSpy(&manager, &AIManager::modelChanged);

    manager.setProvider(AIProvider::gemini);
    EXPECT_EQ(manager.model(), QStringLiteral("gemini-2.5-flash"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiProvider")), QStringLiteral("gemini"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiModel_gemini")), QStringLiteral("gemini-2.5-flash"));
    EXPECT_EQ(providerSpy.count(), 1);
    EXPECT_EQ(modelSpy.count(), 1);

    EXPECT_TRUE(manager.setModel(QStringLiteral("gemini-2.5-pro")));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiModel_gemini")), QStringLiteral("gemini-2.5-pro"));
    manager.setProvider(AIProvider::openai);
    EXPECT_EQ(manager.model(), QStringLiteral("gpt-4.1"));
    manager.setProvider(AIProvider::gemini);
    EXPECT_EQ(manager.model(), QStringLiteral("gemini-2.5-pro"));

    // A model id that could change a request's address is refused and never stored.
    for (const char *bad : {"gemini/../x", "gemini?key=1", "a b", ""}) {
        EXPECT_FALSE(manager.setModel(QLatin1String(bad))) << bad;
        EXPECT_EQ(manager.model(), QStringLiteral("gemini-2.5-pro"));
    }
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiModel_gemini")), QStringLiteral("gemini-2.5-pro"));

    manager.setTemplateID(QStringLiteral("intervista"));
    manager.setSummaryDetail(SummaryDetail::sintetico);
    manager.setTranscriptionLanguage(TranscriptionLanguage::de);
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("noteTemplate")), QStringLiteral("intervista"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("summaryDetail")), QStringLiteral("sintetico"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("transcriptionLanguage")), QStringLiteral("de"));
    manager.setTranscriptionLanguage(TranscriptionLanguage::auto_);
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("transcriptionLanguage")), QStringLiteral("auto"));

    AIManager reread;
    EXPECT_EQ(reread.provider(), AIProvider::gemini);
    EXPECT_EQ(reread.model(), QStringLiteral("gemini-2.5-pro"));
    EXPECT_EQ(reread.summaryDetail(), SummaryDetail::sintetico);
}

TEST_F(AIManagerTest, ProviderSwitchIsAnnouncedWithTheNewProvidersModel)
{
    Defaults::shared().set(QStringLiteral("aiModel_gemini"), QStringLiteral("gemini-2.5-pro"));
    AIManager manager;
    manager.setProvider(AIProvider::openai);
    QStringList seen;
    QObject::connect(&manager, &AIManager::providerChanged, &manager, [&] {
        seen.append(AIProviders::rawValue(manager.provider()) + QLatin1Char(' ') + manager.model());
        // A listener may pick another model for the new provider; nothing overwrites it afterwards.
        if (manager.provider() == AIProvider::anthropic) {
            EXPECT_TRUE(manager.setModel(QStringLiteral("claude-opus-4")));
        }
    });

    manager.setProvider(AIProvider::gemini);
    manager.setProvider(AIProvider::gemini); // no switch, nothing announced
    manager.setProvider(AIProvider::anthropic);

    EXPECT_EQ(seen,
        QStringList({QStringLiteral("gemini gemini-2.5-pro"), QStringLiteral("anthropic claude-sonnet-5")}));
    EXPECT_EQ(manager.model(), QStringLiteral("claude-opus-4"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiModel_anthropic")), QStringLiteral("claude-opus-4"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiModel_gemini")), QStringLiteral("gemini-2.5-pro"));
}

// Views reach the manager only through its meta-object: every published value is a
// property with its change signal, the enums carry their case names, the operations are invocable.
TEST_F(AIManagerTest, PublishedValuesAndOperationsAreInTheMetaObject)
{
    AIManager manager;
    const QMetaObject *meta = manager.metaObject();
    const struct {
        const char *property;
        const char *signal;
        bool writable;
    } properties[] = {
        {"provider", "providerChanged", true},
        {"model", "modelChanged", true},
        {"templateID", "templateIDChanged", true},
        {"summaryDetail", "summaryDetailChanged", true},
        {"transcriptionLanguage", "transcriptionLanguageChanged", true},
        {"recordingUse", "templateIDChanged", true},
        {"fetchedModels", "fetchedModelsChanged", false},
        {"loadingModels", "loadingModelsChanged", false},
    };
    for (const auto &p : properties) {
        const int index = meta->indexOfProperty(p.property);
        ASSERT_GE(index, 0) << p.property;
        const QMetaProperty property = meta->property(index);
        EXPECT_TRUE(property.hasNotifySignal()) << p.property;
        EXPECT_EQ(property.notifySignal().name(), QByteArray(p.signal)) << p.property;
        EXPECT_EQ(property.isWritable(), p.writable) << p.property;
    }
    for (const char *enumProperty : {"provider", "summaryDetail", "transcriptionLanguage", "recordingUse"})
        EXPECT_TRUE(meta->property(meta->indexOfProperty(enumProperty)).isEnumType()) << enumProperty;

    // A write through the meta-object is the setter's: stored and announced.
    QSignalSpy providerSpy(&manager, &AIManager::providerChanged);
    ASSERT_TRUE(manager.setProperty("provider", QVariant::fromValue(AIProvider::gemini)));
    EXPECT_EQ(manager.provider(), AIProvider::gemini);
    EXPECT_EQ(providerSpy.count(), 1);
    EXPECT_EQ(manager.property("model").toString(), QStringLiteral("gemini-2.5-flash"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiProvider")), QStringLiteral("gemini"));
    ASSERT_TRUE(manager.setProperty("summaryDetail", QVariant::fromValue(SummaryDetail::dettagliato)));
    EXPECT_EQ(manager.summaryDetail(), SummaryDetail::dettagliato);

    EXPECT_STREQ(QMetaEnum::fromType<AIProvider>().valueToKey(static_cast<int>(AIProvider::openai)), "openai");
    EXPECT_STREQ(QMetaEnum::fromType<SummaryDetail>().valueToKey(static_cast<int>(SummaryDetail::sintetico)),
        "sintetico");
    EXPECT_STREQ(
        QMetaEnum::fromType<TranscriptionLanguage>().valueToKey(static_cast<int>(TranscriptionLanguage::auto_)),
        "auto_");
    EXPECT_STREQ(QMetaEnum::fromType<AppLanguage>().valueToKey(static_cast<int>(AppLanguage::system)), "system");
    EXPECT_STREQ(QMetaEnum::fromType<RecordingUse>().valueToKey(static_cast<int>(RecordingUse::riunioni)), "riunioni");

    for (const char *method : {"hasKey(AIProviders::AIProvider)",
             "saveKey(QString,AIProviders::AIProvider)",
             "deleteKey(AIProviders::AIProvider)",
             "models(AIProviders::AIProvider)",
             "refreshModels(AIProviders::AIProvider)"})
        EXPECT_GE(meta->indexOfMethod(method), 0) << method;
    bool hasKey = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&manager,
        "hasKey",
        Q_RETURN_ARG(bool, hasKey),
        Q_ARG(AIProviders::AIProvider, AIProvider::norvane)));
    EXPECT_TRUE(hasKey);
    QList<AIModel> models;
    ASSERT_TRUE(QMetaObject::invokeMethod(&manager,
        "models",
        Q_RETURN_ARG(QList<AIModel>, models),
        Q_ARG(AIProviders::AIProvider, AIProvider::gemini)));
    EXPECT_EQ(models, AIProviders::models(AIProvider::gemini));
}

TEST_F(AIManagerTest, KeysAreTrimmedStoredAndDeleted)
{
    AIManager manager;
    EXPECT_EQ(manager.keyForCurrentProvider(), QString()); // norvane: present and empty
    EXPECT_TRUE(manager.keyForCurrentProvider().has_value());
    EXPECT_TRUE(manager.hasKey(AIProvider::norvane));
    EXPECT_FALSE(manager.hasKey(AIProvider::openai));

    QSignalSpy changed(&manager, &AIManager::changed);
    EXPECT_FALSE(manager.saveKey(QStringLiteral(" \t\n "), AIProvider::openai));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(manager.hasKey(AIProvider::openai));

    EXPECT_TRUE(manager.saveKey(QStringLiteral("  ") + openaiKey + QStringLiteral("\n"), AIProvider::openai));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(manager.hasKey(AIProvider::openai));
    manager.setProvider(AIProvider::openai);
    EXPECT_EQ(manager.keyForCurrentProvider(), openaiKey);
    EXPECT_EQ(SecretFileStore(tempPath(QStringLiteral("keys")), tempPath(QStringLiteral("machine-id")))
                  .load(QStringLiteral("apikey-openai")),
        openaiKey); // stored trimmed

    // Keys never reach the user defaults.
    EXPECT_FALSE(readFile(Defaults::shared().filePath()).contains(openaiKey.toUtf8()));

    changed.clear();
    EXPECT_TRUE(manager.deleteKey(AIProvider::openai));
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(manager.hasKey(AIProvider::openai));
    EXPECT_FALSE(manager.keyForCurrentProvider());
    EXPECT_TRUE(manager.deleteKey(AIProvider::openai)); // nothing left to delete
}

TEST_F(AIManagerTest, AKeyTheStoreCannotKeepIsReportedNotStored)
{
    // A file where the key folder should be: nothing can be written there.
    writeFile(tempPath(QStringLiteral("blocked")), "not a folder");
    SecretStore::setBackend(
        std::make_unique<SecretFileStore>(tempPath(QStringLiteral("blocked")), tempPath(QStringLiteral("machine-id"))));
    AIManager manager;
    EXPECT_FALSE(manager.saveKey(QStringLiteral("sk-lost"), AIProvider::openai));
    EXPECT_FALSE(manager.hasKey(AIProvider::openai));
}

TEST_F(AIManagerTest, OpenAIListIsFilteredAndSortedByPower)
{
    storeKey(AIProvider::openai, openaiKey);
    m_server.enqueue(HttpTestServer::Reply::json(R"({"object":"list","data":[
        {"id":"gpt-4.1"},{"id":"gpt-4o-mini"},{"id":"gpt-4o"},{"id":"o3"},{"id":"text-embedding-3-large"},
        {"id":"gpt-4o-realtime-preview"},{"id":"davinci-002"},{"id":"GPT-Image-1"},{"id":"chatgpt-4o-latest"},
        {"id":"gpt-4o-search-preview"},{"id":"omni-moderation-latest"},{"id":"o1-mini"},{"id":"gpt-5-codex"},
        {"id":"gpt-4o/../x"},{"id":12},{"name":"gpt-x"}]})"));
    AIManager manager;
    ASSERT_EQ(manager.provider(), AIProvider::openai);
    refresh(manager, AIProvider::openai);

    ASSERT_EQ(m_server.requestCount(), 1);
    const HttpTestServer::Request request = m_server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, QStringLiteral("/v1/models"));
    EXPECT_EQ(request.query, QString());
    EXPECT_EQ(request.header("Authorization"), "Bearer " + openaiKey.toUtf8());

    const QList<AIModel> models = manager.models(AIProvider::openai);
    EXPECT_EQ(ids(models),
        (QStringList{QStringLiteral("o3"),
            QStringLiteral("gpt-4o"),
            QStringLiteral("gpt-4.1"),
            QStringLiteral("chatgpt-4o-latest"),
            QStringLiteral("o1-mini"),
            QStringLiteral("gpt-4o-mini")}));
    EXPECT_EQ(models.first().label, QStringLiteral("o3"));
    EXPECT_EQ(manager.model(), QStringLiteral("gpt-4.1")); // still offered: kept
    EXPECT_EQ(manager.fetchedModels().value(QStringLiteral("openai")), models);
}

TEST_F(AIManagerTest, TheKeyFollowsRedirectsOnlyWithinTheSameOrigin)
{
    storeKey(AIProvider::openai, openaiKey);
    HttpTestServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    elsewhere.enqueue(HttpTestServer::Reply::json(R"({"data":[{"id":"gpt-4o"}]})"));
    const auto redirectTo = [](const QString &location) {
        HttpTestServer::Reply reply = HttpTestServer::Reply::bytes({}, "text/plain", 302);
        reply.headers.append({"Location", location.toUtf8()});
        return reply;
    };
    AIManager manager;

    // Another port is another origin: the redirect is not followed and the list stays as it was.
    m_server.enqueue(redirectTo(elsewhere.baseUrl().toString() + QStringLiteral("/v1/models")));
    refresh(manager, AIProvider::openai);
    EXPECT_EQ(elsewhere.requestCount(), 0);
    EXPECT_FALSE(manager.fetchedModels().contains(QStringLiteral("openai")));

    // Within the same origin it is followed, key and all.
    m_server.enqueue(redirectTo(QStringLiteral("/v2/models")));
    m_server.enqueue(HttpTestServer::Reply::json(R"({"data":[{"id":"gpt-4o"}]})"));
    refresh(manager, AIProvider::openai);
    ASSERT_EQ(m_server.requestCount(), 3);
    EXPECT_EQ(m_server.requests().last().path, QStringLiteral("/v2/models"));
    EXPECT_EQ(m_server.requests().last().header("Authorization"), "Bearer " + openaiKey.toUtf8());
    EXPECT_EQ(ids(manager.models(AIProvider::openai)), QStringList{QStringLiteral("gpt-4o")});
}

TEST_F(AIManagerTest, AnthropicListReplacesAModelItNoLongerOffers)
{
    storeKey(AIProvider::anthropic, anthropicKey);
    Defaults::shared().set(QStringLiteral("aiModel_anthropic"), QStringLiteral("claude-retired"));
    m_server.enqueue(HttpTestServer::Reply::json(R"({"data":[
        {"id":"claude-haiku-4-5","display_name":"Claude Haiku 4.5"},
        {"id":"claude-sonnet-5","display_name":"Claude Sonnet 5"},
        {"id":"claude-opus-4-8","display_name":7},
        {"display_name":"no id"},
        {"id":"claude/../../v1/files","display_name":"bad"}],"has_more":false})"));
    AIManager manager;
    manager.setProvider(AIProvider::anthropic);
    ASSERT_EQ(manager.model(), QStringLiteral("claude-retired"));
    refresh(manager, AIProvider::anthropic);

    const HttpTestServer::Request request = m_server.requests().value(0);
    EXPECT_EQ(request.path, QStringLiteral("/v1/models"));
    EXPECT_EQ(request.query, QStringLiteral("limit=100"));
    EXPECT_EQ(request.header("x-api-key"), anthropicKey.toUtf8());
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(request.hasHeader("Authorization"));

    const QList<AIModel> models = manager.models(AIProvider::anthropic);
    EXPECT_EQ(models,
        (QList<AIModel>{{QStringLiteral("claude-sonnet-5"), QStringLiteral("Claude Sonnet 5")},
            {QStringLiteral("claude-opus-4-8"), QStringLiteral("claude-opus-4-8")},
            {QStringLiteral("claude-haiku-4-5"), QStringLiteral("Claude Haiku 4.5")}}));
    EXPECT_EQ(manager.model(), QStringLiteral("claude-sonnet-5"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("aiModel_anthropic")), QStringLiteral("claude-sonnet-5"));

    // Deleting the key offers the built-in list again.
    EXPECT_TRUE(manager.deleteKey(AIProvider::anthropic));
    EXPECT_EQ(manager.models(AIProvider::anthropic), AIProviders::models(AIProvider::anthropic));
}

TEST_F(AIManagerTest, GeminiListKeepsGenerativeModelsOnceAndSendsTheKeyInAHeader)
{
    storeKey(AIProvider::gemini, geminiKey);
    m_server.enqueue(HttpTestServer::Reply::json(R"({"models":[
        {"name":"models/gemini-2.5-pro","displayName":"Gemini 2.5 Pro","supportedGenerationMethods":["generateContent","countTokens"]},
        {"name":"models/gemini-2.5-pro","displayName":"Duplicate","supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-embedding-001","supportedGenerationMethods":["generateContent","embedContent"]},
        {"name":"models/gemini-2.0-flash","supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-2.5-flash-lite","displayName":"Lite"},
        {"name":"models/gemini-1.0-pro-vision","supportedGenerationMethods":["generateContent"]},
        {"name":"models/aqa-gemini","supportedGenerationMethods":["generateContent"]},
        {"name":"models/Gemini-3","supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemma-3","supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-exp","supportedGenerationMethods":"generateContent"},
        {"name":42,"supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-3-pro","displayName":{"x":1},"supportedGenerationMethods":["generateContent"]}]})"));
    AIManager manager;
    ASSERT_EQ(manager.provider(), AIProvider::gemini);
    refresh(manager, AIProvider::gemini);

    const HttpTestServer::Request request = m_server.requests().value(0);
    EXPECT_EQ(request.path, QStringLiteral("/v1beta/models"));
    EXPECT_FALSE(request.query.contains(geminiKey));
    EXPECT_EQ(request.header("x-goog-api-key"), geminiKey.toUtf8());

    EXPECT_EQ(manager.models(AIProvider::gemini),
        (QList<AIModel>{{QStringLiteral("gemini-3-pro"), QStringLiteral("gemini-3-pro")},
            {QStringLiteral("gemini-2.5-pro"), QStringLiteral("Gemini 2.5 Pro")},
            {QStringLiteral("gemini-2.0-flash"), QStringLiteral("gemini-2.0-flash")}}));
    EXPECT_EQ(manager.model(), QStringLiteral("gemini-3-pro"));
}

struct FailedReply {
    const char *name;
    HttpTestServer::Reply reply;

    friend void PrintTo(const FailedReply &c, std::ostream *out) { *out << c.name; }
};

class ModelListFailureTest : public AIManagerTest, public ::testing::WithParamInterface<FailedReply>
{
};

TEST_P(ModelListFailureTest, KeepsTheListsAndClearsTheLoadingMark)
{
    storeKey(AIProvider::openai, openaiKey);
    m_server.enqueue(HttpTestServer::Reply::json(R"({"data":[{"id":"gpt-4o"}]})"));
    m_server.enqueue(GetParam().reply);
    AIManager manager;
    refresh(manager, AIProvider::openai);
    ASSERT_EQ(ids(manager.models(AIProvider::openai)), QStringList{QStringLiteral("gpt-4o")});
    ASSERT_EQ(manager.model(), QStringLiteral("gpt-4o"));

    QSignalSpy fetched(&manager, &AIManager::fetchedModelsChanged);
    refresh(manager, AIProvider::openai);
    EXPECT_GE(m_server.requestCount(), 2);
    EXPECT_EQ(fetched.count(), 0);
    EXPECT_EQ(ids(manager.models(AIProvider::openai)), QStringList{QStringLiteral("gpt-4o")});
    EXPECT_EQ(manager.model(), QStringLiteral("gpt-4o"));
    EXPECT_TRUE(manager.loadingModels().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Replies,
    ModelListFailureTest,
    ::testing::Values(FailedReply{"unauthorized",
                          HttpTestServer::Reply::json(
                              R"({"error":{"message":"Incorrect API key","type":"invalid_request_error"}})", 401)},
        FailedReply{"html", HttpTestServer::Reply::html("<html><body>Bad gateway</body></html>", 502)},
        FailedReply{"htmlOk", HttpTestServer::Reply::html("<!doctype html><p>{\"data\":[]}</p>")},
        FailedReply{"notUtf8",
            HttpTestServer::Reply::bytes("{\"data\":[{\"id\":\"gpt-\xff\xfe\"}]}", "application/json")},
        FailedReply{"array", HttpTestServer::Reply::json(R"([{"id":"gpt-4.1"}])")},
        FailedReply{"dataNotArray", HttpTestServer::Reply::json(R"({"data":{"id":"gpt-4.1"}})")},
        FailedReply{"emptyList", HttpTestServer::Reply::json(R"({"data":[]})")},
        FailedReply{"onlyFiltered", HttpTestServer::Reply::json(R"({"data":[{"id":"whisper-1"}]})")},
        FailedReply{"empty", HttpTestServer::Reply::json("")},
        FailedReply{"dropped", HttpTestServer::Reply::dropped()}),
    [](const ::testing::TestParamInfo<FailedReply> &info) { return std::string(info.param.name); });

TEST_F(AIManagerTest, RefreshNeedsAKeyAndRunsOnceAtATime)
{
    AIManager manager;
    QSignalSpy loading(&manager, &AIManager::loadingModelsChanged);
    manager.refreshModels(AIProvider::norvane);
    manager.refreshModels(AIProvider::anthropic); // no key
    storeKey(AIProvider::gemini, QStringLiteral("  "));
    manager.refreshModels(AIProvider::gemini); // blank key
    EXPECT_EQ(loading.count(), 0);
    EXPECT_TRUE(manager.loadingModels().isEmpty());

    storeKey(AIProvider::anthropic, anthropicKey);
    HttpTestServer::Reply slow = HttpTestServer::Reply::json(R"({"data":[{"id":"claude-x"}]})");
    slow.delay = std::chrono::milliseconds(300);
    m_server.enqueue(slow);
    manager.refreshModels(AIProvider::anthropic);
    EXPECT_EQ(manager.loadingModels(), QSet<QString>{QStringLiteral("anthropic")});
    manager.refreshModels(AIProvider::anthropic);
    ASSERT_TRUE(waitUntil([&] { return manager.loadingModels().isEmpty(); }));
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(ids(manager.models(AIProvider::anthropic)), QStringList{QStringLiteral("claude-x")});
    EXPECT_EQ(manager.model(), QStringLiteral("claude-sonnet-4-6")); // norvane still chosen
}

TEST_F(AIManagerTest, ListArrivingAfterAProviderSwitchLeavesTheModelAlone)
{
    storeKey(AIProvider::openai, openaiKey);
    HttpTestServer::Reply slow = HttpTestServer::Reply::json(R"({"data":[{"id":"gpt-9"}]})");
    slow.delay = std::chrono::milliseconds(200);
    m_server.enqueue(slow);
    AIManager manager;
    manager.refreshModels(AIProvider::openai);
    manager.setProvider(AIProvider::gemini);
    ASSERT_TRUE(waitUntil([&] { return manager.loadingModels().isEmpty(); }));
    EXPECT_EQ(ids(manager.models(AIProvider::openai)), QStringList{QStringLiteral("gpt-9")});
    EXPECT_EQ(manager.model(), QStringLiteral("gemini-2.5-flash"));
    EXPECT_FALSE(Defaults::shared().contains(QStringLiteral("aiModel_openai")));
}

TEST_F(AIManagerTest, ResultForADestroyedManagerIsDropped)
{
    storeKey(AIProvider::openai, openaiKey);
    HttpTestServer::Reply slow = HttpTestServer::Reply::json(R"({"data":[{"id":"gpt-9"}]})");
    slow.delay = std::chrono::milliseconds(200);
    m_server.enqueue(slow);
    bool delivered = false;
    {
        auto manager = std::make_unique<AIManager>();
        manager->refreshModels(AIProvider::openai);
        ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    }
    QTimer::singleShot(600, [&] { delivered = true; });
    ASSERT_TRUE(waitUntil([&] { return delivered; }));
    EXPECT_FALSE(Defaults::shared().contains(QStringLiteral("aiModel_openai")));
}

TEST(SortByPower, LargerModelsFirstThenDescendingIds)
{
    const auto sorted = [](const QStringList &input) {
        QList<AIModel> models;
        for (const QString &id : input)
            models.append({id, id});
        return ids(AIManager::sortByPower(models)).join(QLatin1Char(','));
    };
    EXPECT_EQ(
        sorted(
            {QStringLiteral("gpt-4.1"), QStringLiteral("gpt-4o-mini"), QStringLiteral("gpt-4o"), QStringLiteral("o3")}),
        QStringLiteral("o3,gpt-4o,gpt-4.1,gpt-4o-mini"));
    EXPECT_EQ(
        sorted(
            {QStringLiteral("claude-haiku-4-5"), QStringLiteral("claude-opus-4-8"), QStringLiteral("claude-sonnet-5")}),
        QStringLiteral("claude-sonnet-5,claude-opus-4-8,claude-haiku-4-5"));
    EXPECT_EQ(sorted({QStringLiteral("llama-8B"),
                  QStringLiteral("x-Tiny"),
                  QStringLiteral("gemini-Flash-Lite"),
                  QStringLiteral("big")}),
        QStringLiteral("big,x-Tiny,llama-8B,gemini-Flash-Lite"));
    // Equal lower-cased ids keep the provider's order.
    QList<AIModel> same{{QStringLiteral("GPT-4o"), QStringLiteral("first")},
        {QStringLiteral("gpt-4o"), QStringLiteral("second")}};
    EXPECT_EQ(AIManager::sortByPower(same), same);
}

TEST(AIEndpointsTest, FixedHostsUnlessALoopbackTestAddressIsSet)
{
    AIEndpoints::setBaseUrlForTests(std::nullopt);
    EXPECT_EQ(AIEndpoints::url(AIProvider::anthropic, QStringLiteral("/v1/models"), QStringLiteral("limit=100")),
        QUrl(QStringLiteral("https://api.anthropic.com/v1/models?limit=100")));
    EXPECT_EQ(AIEndpoints::baseUrl(AIProvider::openai), QUrl(QStringLiteral("https://api.openai.com")));
    EXPECT_EQ(AIEndpoints::baseUrl(AIProvider::gemini),
        QUrl(QStringLiteral("https://generativelanguage.googleapis.com")));
    const QUrl norvane = AIEndpoints::baseUrl(AIProvider::norvane);
    EXPECT_TRUE(norvane.isEmpty() || norvane.scheme() == u"https") << norvane.toString().toStdString();

    for (const char *refused :
        {"https://evil.example", "http://10.0.0.1:8080", "http://user:pw@127.0.0.1:1", "ftp://127.0.0.1", ""}) {
        EXPECT_FALSE(AIEndpoints::setBaseUrlForTests(QUrl(QString::fromLatin1(refused)))) << refused;
        EXPECT_EQ(AIEndpoints::baseUrl(AIProvider::openai), QUrl(QStringLiteral("https://api.openai.com"))) << refused;
    }
    // The environment moves nothing.
    qputenv("NORVANE_TEST_AI_BASE_URL", "http://127.0.0.1:4567/");
    EXPECT_EQ(AIEndpoints::baseUrl(AIProvider::openai), QUrl(QStringLiteral("https://api.openai.com")));
    qunsetenv("NORVANE_TEST_AI_BASE_URL");

    ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(QUrl(QStringLiteral("http://127.0.0.1:4567/"))));
    EXPECT_EQ(AIEndpoints::url(AIProvider::openai, QStringLiteral("/v1/models")),
        QUrl(QStringLiteral("http://127.0.0.1:4567/v1/models")));
    AIEndpoints::setBaseUrlForTests(std::nullopt);
    EXPECT_EQ(AIEndpoints::baseUrl(AIProvider::openai), QUrl(QStringLiteral("https://api.openai.com")));
}

} // namespace

// One entry per id, the first the reply lists, and the id where the label is blank.
TEST(ModelListReplies, RepeatedIdsOnceAndBlankLabelsAsTheId)
{
    const QByteArray anthropic = R"({"data":[
        {"id":"claude-opus-4-8","display_name":"Opus"},
        {"id":"claude-opus-4-8","display_name":"Opus di nuovo"},
        {"id":"claude-sonnet-5","display_name":"  "},
        {"id":"claude-haiku-4-5","display_name":""},
        {"id":"claude-x","display_name":"X \ud800"}]})";
    EXPECT_EQ(AIManager::readAnthropicModels(anthropic),
        (QList<AIModel>{{u"claude-x"_qs, u"X \uFFFD"_qs},
            {u"claude-sonnet-5"_qs, u"claude-sonnet-5"_qs},
            {u"claude-opus-4-8"_qs, u"Opus"_qs},
            {u"claude-haiku-4-5"_qs, u"claude-haiku-4-5"_qs}}));

    const QByteArray openai = R"({"data":[{"id":"gpt-4o"},{"id":"gpt-4o"},{"id":"o3"}]})";
    EXPECT_EQ(AIManager::readOpenAIModels(openai),
        (QList<AIModel>{{u"o3"_qs, u"o3"_qs}, {u"gpt-4o"_qs, u"gpt-4o"_qs}}));

    const QByteArray gemini = R"({"models":[
        {"name":"models/gemini-2.5-pro","displayName":"\t\n","supportedGenerationMethods":["generateContent"]},
        {"name":"models/gemini-2.5-pro","displayName":"Pro","supportedGenerationMethods":["generateContent"]}]})";
    EXPECT_EQ(AIManager::readGeminiModels(gemini), (QList<AIModel>{{u"gemini-2.5-pro"_qs, u"gemini-2.5-pro"_qs}}));
}
