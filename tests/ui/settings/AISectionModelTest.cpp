/*
 * Drives AISectionModel through provider choice, key entry, model fetching and the note pickers,
 * and checks what each step leaves in the manager, the recorder, the secret store and the
 * defaults. In the fetch tests a route on the fixture's HTTP server comes first, then a saved key,
 * a page shown or a provider change starts the request, and fetchEnded() waits for it. The
 * server's request count then tells whether a step fetched, stayed quiet or joined a fetch already
 * running. The last test swaps in managers of its own, with and without the built-in service.
 */
#include "ui/settings/AISectionModel.h"

#include "Core/base/Defaults.h"
#include "tests/ui/settings/SectionFixture.h"

#include <QSignalSpy>

namespace {

// Two ids give {"data":[{"id":"gpt-5"},{"id":"gpt-4.1"}]}, and an empty list gives an empty array.
// The ids go in unescaped, so one holding a quote or a backslash would break the JSON.
HttpTestServer::Reply openaiModels(const QStringList &ids)
{
    QByteArray body = "{\"data\":[";
    for (qsizetype i = 0; i < ids.size(); ++i)
        body += (i ? ",{\"id\":\"" : "{\"id\":\"") + ids.at(i).toUtf8() + "\"}";
    return HttpTestServer::Reply::json(body + "]}");
}

// Here each name carries a "models/" prefix, while the tests expect the bare id back from the
// section, so the prefix must be gone by then.
HttpTestServer::Reply geminiModels(const QStringList &ids)
{
    QByteArray body = "{\"models\":[";
    // The comma is wrapped in a QByteArray because two string literals cannot be joined with +.
    for (qsizetype i = 0; i < ids.size(); ++i)
        body += QByteArray(i ? "," : "") + "{\"name\":\"models/" + ids.at(i).toUtf8()
            + "\",\"supportedGenerationMethods\":[\"generateContent\"]}";
    return HttpTestServer::Reply::json(body + "]}");
}

class AISectionModelTest : public SectionFixture
{
protected:
    // The base fixture is set up first, because the section is then given the addresses of its
    // manager and recorder. The opener only records each URL, so a test can compare what would
    // have been opened.
    void SetUp() override
    {
        SectionFixture::SetUp();
        section = std::make_unique<AISectionModel>();
        section->setManager(&manager());
        section->setRecorder(&recorder());
        section->setOpener([this](const QUrl &url) { opened.append(url); });
    }
    void TearDown() override
    {
        // The section goes while the manager and recorder it points to are still set up, and
        // before `opened`, which its opener appends to and which as the later member would
        // otherwise be destroyed first.
        section.reset();
        SectionFixture::TearDown();
    }

    // The index counts within the fixture manager's offered providers, and a provider missing from
    // them gives -1. A test that hands the section another manager has to set the index itself.
    void select(AIProvider provider) { section->setProviderIndex(int(manager().offeredProviders().indexOf(provider))); }
    // This also holds at once when no fetch was ever started, so it proves nothing alone; the
    // request counts beside it do.
    bool fetchEnded()
    {
        return waitUntil([&] { return manager().loadingModels().isEmpty(); });
    }

    std::unique_ptr<AISectionModel> section;
    QList<QUrl> opened;
};

TEST_F(AISectionModelTest, SavingStoresTheTrimmedKeyOnceAndFetchesOnce)
{
    m_server.route("GET", QStringLiteral("/v1/models"), openaiModels({u"gpt-5"_qs, u"gpt-4.1"_qs}));
    select(AIProvider::openai);
    section->setShown(true);
    EXPECT_EQ(m_server.requestCount(), 0) << "no key, no fetch";
    EXPECT_FALSE(section->hasKey());
    EXPECT_FALSE(recorder().apiKeyConfigured());

    section->setKeyInput(u"  sk-openai-typed \t"_qs);
    ASSERT_TRUE(section->canSaveKey());
    // Created after the typing, so that only signals from the save onwards are counted.
    QSignalSpy state(section.get(), &AISectionModel::stateChanged);
    section->saveKey();
    EXPECT_EQ(SecretStore::load(AIProviders::keyAccount(AIProvider::openai)), u"sk-openai-typed"_qs);
    EXPECT_TRUE(section->keyInput().isEmpty());
    EXPECT_FALSE(section->canSaveKey());
    EXPECT_TRUE(recorder().apiKeyConfigured());
    EXPECT_TRUE(section->hasKey());
    EXPECT_EQ(section->configuredText(), u"Chiave configurata per OpenAI"_qs);
    // Still loading here, as no event loop has run since the save to bring the reply in.
    EXPECT_TRUE(section->loadingModels());
    EXPECT_GT(state.count(), 0);

    // A second save while the list is on its way starts no second fetch.
    section->setKeyInput(u"sk-openai-typed"_qs);
    section->saveKey();
    // Showing the page again during the fetch starts none either.
    section->setShown(false);
    section->setShown(true);
    ASSERT_TRUE(fetchEnded());
    // Two saves and a second showing of the page add up to one request.
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_server.requests().value(0).header("Authorization"), QByteArray("Bearer sk-openai-typed"));
    EXPECT_FALSE(section->loadingModels());
    EXPECT_EQ(section->modelIDs(), (QStringList{u"gpt-5"_qs, u"gpt-4.1"_qs}));
    // The stored model is among them, so it stays.
    EXPECT_EQ(manager().model(), u"gpt-4.1"_qs);
    EXPECT_EQ(section->modelIndex(), 1);

    // Shown again with the key there, the list is fetched anew.
    section->setShown(false);
    section->setShown(true);
    ASSERT_TRUE(fetchEnded());
    EXPECT_EQ(m_server.requestCount(), 2);
}

TEST_F(AISectionModelTest, BlankKeysStoreNothing)
{
    select(AIProvider::anthropic);
    section->setShown(true);
    for (const QString &typed : {u"   "_qs, u"\t \t"_qs, QString()}) {
        section->setKeyInput(typed);
        EXPECT_FALSE(section->canSaveKey()) << typed.toStdString();
    }
    // Line breaks enable the button, and then the save stores nothing and clears the field.
    section->setKeyInput(u"\n\n"_qs);
    ASSERT_TRUE(section->canSaveKey());
    // Raised by hand, so that finding it lowered below shows that even a save that stores nothing
    // rewrites the flag.
    recorder().setApiKeyConfigured(true);
    section->saveKey();
    EXPECT_TRUE(section->keyInput().isEmpty());
    EXPECT_FALSE(section->hasKey());
    EXPECT_FALSE(SecretStore::load(AIProviders::keyAccount(AIProvider::anthropic)).has_value());
    EXPECT_FALSE(recorder().apiKeyConfigured());
    // Gives queued work a turn before the count, or a request merely waiting to go out would be
    // missed.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST_F(AISectionModelTest, AFetchedListWithoutTheStoredModelSelectsItsFirstAndRemovalDropsIt)
{
    // The server lists flash before pro, so the order expected below cannot simply be the order of
    // the reply.
    m_server.route("GET", QStringLiteral("/v1beta/models"), geminiModels({u"gemini-3-flash"_qs, u"gemini-3-pro"_qs}));
    select(AIProvider::gemini);
    EXPECT_EQ(manager().model(), u"gemini-2.5-flash"_qs);
    EXPECT_EQ(section->modelIndex(), 1) << "the built-in list holds the default";
    EXPECT_EQ(section->modelLabels().value(1), u"Gemini 2.5 Flash (consigliato)"_qs);
    // Shown while there is still no key, so the save that follows makes the only request.
    section->setShown(true);
    section->setKeyInput(u"AIza-typed"_qs);
    section->saveKey();
    ASSERT_TRUE(fetchEnded());
    // Larger models first: the pro one leads and becomes the model, stored at once.
    EXPECT_EQ(section->modelIDs(), (QStringList{u"gemini-3-pro"_qs, u"gemini-3-flash"_qs}));
    EXPECT_EQ(manager().model(), u"gemini-3-pro"_qs);
    EXPECT_EQ(Defaults::shared().string(u"aiModel_gemini"_qs), u"gemini-3-pro"_qs);
    EXPECT_EQ(section->modelIndex(), 0);

    section->removeKey();
    EXPECT_FALSE(section->hasKey());
    EXPECT_FALSE(recorder().apiKeyConfigured());
    EXPECT_FALSE(manager().fetchedModels().contains(u"gemini"_qs));
    // With the fetched list dropped, the built-in one is back. It does not hold gemini-3-pro,
    // which stays stored all the same.
    EXPECT_EQ(section->modelIDs(), (QStringList{u"gemini-2.5-pro"_qs, u"gemini-2.5-flash"_qs, u"gemini-2.0-flash"_qs}));
    // The model stays stored for the provider, and removing fetches nothing.
    EXPECT_EQ(Defaults::shared().string(u"aiModel_gemini"_qs), u"gemini-3-pro"_qs);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(), 1);
}

TEST_F(AISectionModelTest, ChangingProviderRewritesTheRecordersFlagAtOnceWhileShown)
{
    m_server.route("GET", QStringLiteral("/v1/models"), openaiModels({u"gpt-4.1"_qs}));
    // Saved through the manager, not the section, so the first fetch comes from showing the page
    // and not from a save.
    ASSERT_TRUE(manager().saveKey(u"sk-openai"_qs, AIProvider::openai));
    select(AIProvider::openai);
    section->setShown(true);
    recorder().setApiKeyConfigured(true);
    ASSERT_TRUE(fetchEnded());
    EXPECT_EQ(m_server.requestCount(), 1) << "coming into view fetches";

    select(AIProvider::gemini);
    EXPECT_FALSE(recorder().apiKeyConfigured());
    EXPECT_FALSE(section->hasKey());
    EXPECT_EQ(section->keyPlaceholder(), u"Chiave API di Google Gemini"_qs);

    // Typed text survives a switch and is saved for the provider selected then.
    section->setKeyInput(u"typed-for-anyone"_qs);
    select(AIProvider::norvane);
    // The hosted provider needs no key, so it counts as configured, while gemini just before,
    // without a key, did not.
    EXPECT_TRUE(recorder().apiKeyConfigured());
    EXPECT_FALSE(section->needsKey());
    EXPECT_TRUE(section->keyPage().isEmpty());
    EXPECT_EQ(section->keyInput(), u"typed-for-anyone"_qs);

    select(AIProvider::openai);
    EXPECT_TRUE(recorder().apiKeyConfigured());
    ASSERT_TRUE(fetchEnded());
    // One request from the first showing and one from the return to OpenAI; the stops at gemini
    // and norvane added none.
    EXPECT_EQ(m_server.requestCount(), 2) << "a change of provider fetches";

    // Off screen a change of provider touches neither.
    section->setShown(false);
    select(AIProvider::gemini);
    // Gemini has no key, so a section acting off screen would have lowered the flag as it did
    // above; still raised, it was left alone.
    EXPECT_TRUE(recorder().apiKeyConfigured());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(), 2);
}

TEST_F(AISectionModelTest, PickersWriteThroughTheManagerAndTheLinkOpensTheKeyPage)
{
    EXPECT_EQ(AISectionModel::providerLabels(),
        (QStringList{u"Norvane AI (incluso)"_qs, u"Claude (Anthropic)"_qs, u"OpenAI"_qs, u"Google Gemini"_qs}));
    EXPECT_EQ(section->offeredLabels(), AISectionModel::providerLabels()) << "a build with the service offers it";
    EXPECT_EQ(AISectionModel::templateNames(),
        (QStringList{u"Generale"_qs,
            u"Riunione interna"_qs,
            u"Lezione"_qs,
            u"Commerciale"_qs,
            u"Intervista"_qs,
            u"1:1"_qs}));
    EXPECT_EQ(section->templateIndex(), 0);
    // Index 3 is "Commerciale" in the list above, and what is stored is its identifier, not the
    // label.
    section->setTemplateIndex(3);
    EXPECT_EQ(Defaults::shared().string(u"noteTemplate"_qs), u"commerciale"_qs);
    EXPECT_EQ(section->templateIndex(), 3);
    EXPECT_EQ(section->detailIndex(), 1);
    section->setDetailIndex(2);
    EXPECT_EQ(Defaults::shared().string(u"summaryDetail"_qs), u"dettagliato"_qs);

    select(AIProvider::anthropic);
    EXPECT_EQ(Defaults::shared().string(u"aiProvider"_qs), u"anthropic"_qs);
    section->setModelIndex(0);
    EXPECT_EQ(Defaults::shared().string(u"aiModel_anthropic"_qs), u"claude-opus-4-8"_qs);
    section->setModelIndex(99); // out of range: nothing
    EXPECT_EQ(manager().model(), u"claude-opus-4-8"_qs);

    section->openKeyPage();
    select(AIProvider::norvane);
    section->openKeyPage(); // no page for the hosted provider
    // A single entry covers both calls: the first opened the page, the second nothing.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(u"https://console.anthropic.com/settings/keys"_qs)}));
}

} // namespace

// A build without the Norvane AI service does not offer it: no provider is chosen at first (nor
// from a "norvane" stored by a build that had it), the key field is in view and saves nothing
// until a provider is picked; a build with the service keeps it first.
TEST_F(AISectionModelTest, WithoutTheBuiltInServiceNoProviderIsChosenAndTheKeyFieldIsInView)
{
    // Stored before the manager is built, so that it starts out with a choice it cannot offer.
    Defaults::shared().set(u"aiProvider"_qs, u"norvane"_qs);
    AIManager without(AIManager::Options{.serviceAvailable = false});
    section->setManager(&without);
    EXPECT_EQ(section->offeredLabels(), (QStringList{u"Claude (Anthropic)"_qs, u"OpenAI"_qs, u"Google Gemini"_qs}));
    EXPECT_FALSE(section->providerChosen());
    EXPECT_EQ(section->providerIndex(), -1);
    EXPECT_TRUE(section->needsKey());
    EXPECT_FALSE(section->hasKey());
    EXPECT_FALSE(section->choiceNote().isEmpty());
    EXPECT_EQ(section->keyPlaceholder(), u"Scegli prima il provider qui sopra"_qs);
    section->setKeyInput(u"sk-for-nobody"_qs);
    EXPECT_FALSE(section->canSaveKey());
    section->saveKey();
    for (AIProvider provider : AIProviders::allCases())
        EXPECT_FALSE(without.hasKey(provider));

    // Index 1 is OpenAI here because the list starts at Claude; with the service offered, the same
    // index would be Claude.
    section->setProviderIndex(1);
    EXPECT_EQ(without.provider(), AIProvider::openai);
    EXPECT_TRUE(section->providerChosen());
    EXPECT_EQ(section->providerIndex(), 1);
    EXPECT_TRUE(section->choiceNote().isEmpty());
    // Nothing was typed anew: the refused save left the text in the field, and picking a provider
    // is enough to make it savable.
    EXPECT_TRUE(section->canSaveKey());

    AIManager with(AIManager::Options{.serviceAvailable = true});
    with.setProvider(AIProvider::norvane);
    section->setManager(&with);
    EXPECT_EQ(section->offeredLabels().first(), u"Norvane AI (incluso)"_qs);
    EXPECT_TRUE(section->providerChosen());
    EXPECT_EQ(section->providerIndex(), 0);
    EXPECT_FALSE(section->needsKey());
    // Both managers are locals that end with this test, before TearDown() destroys the section, so
    // it must point back at the fixture's own.
    section->setManager(&manager());
}
