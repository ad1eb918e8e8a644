#pragma once

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Json.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/ui/detail/PageFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

// Pages whose AI requests go to providers on a loopback server, with keys in files of the
// test's own, AI settings of their own and a recorder that has a key.
class AIPageTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        writeFile(tempPath(QStringLiteral("machine-id")), "0123456789abcdef0123456789abcdef\n");
        SecretStore::setBackend(std::make_unique<SecretFileStore>(tempPath(QStringLiteral("keys")),
            tempPath(QStringLiteral("machine-id"))));
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
        m_manager = std::make_unique<AIManager>();
        m_manager->setProvider(AIProvider::norvane);
        m_recorder = std::make_unique<FakeRecorder>(clock, timers, FakeRecorder::Options{.store = &store});
        m_recorder->model->setApiKeyConfigured(true);
        recorder = m_recorder->model.get();
    }
    void TearDown() override
    {
        recorder = nullptr;
        m_recorder.reset();
        m_manager.reset();
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        SecretStore::setBackend(nullptr);
        PageTest::TearDown();
    }

    class NoProfile final : public ProfileContext
    {
    public:
        QString aiContext(bool) const override { return {}; }
    };

    std::unique_ptr<MeetingDetailViewModel> openAI(const QString &id, const QList<CalEvent> &events = {})
    {
        std::unique_ptr<MeetingDetailViewModel> page = open(id);
        page->setAIManager(m_manager.get());
        page->setProfile(&m_profile);
        page->setEventsForTests(events);
        page->setAIOptions({.timeout = [](std::chrono::seconds) { return std::chrono::milliseconds(10000); }});
        return page;
    }

    static HttpTestServer::Reply norvane(const QString &text)
    {
        return HttpTestServer::Reply::json(
            Json::write(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("testo"), text}}));
    }
    static HttpTestServer::Reply norvaneError(const QString &code)
    {
        return HttpTestServer::Reply::json(
            Json::write(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("errore"), code}}));
    }
    static QJsonObject body(const HttpTestServer::Request &request)
    {
        return Json::parseObject(request.body).value_or(QJsonObject());
    }
    QString sentUser(int index) const
    {
        return body(m_server.requests().value(index))
            .value(QStringLiteral("messages"))
            .toArray()
            .last()
            .toObject()
            .value(QStringLiteral("content"))
            .toString();
    }
    QString sentSystem(int index) const
    {
        return body(m_server.requests().value(index)).value(QStringLiteral("system")).toString();
    }
    void storeKey(AIProvider provider, const QString &key) { ASSERT_TRUE(m_manager->saveKey(key, provider)); }

    HttpTestServer m_server;
    std::unique_ptr<AIManager> m_manager;
    std::unique_ptr<FakeRecorder> m_recorder;
    NoProfile m_profile;
};
