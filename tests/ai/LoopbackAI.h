/*
 * Provides the fixture for AI tests that talk to a local HTTP server instead of the real
 * providers. Setup redirects the process-wide endpoint address and the secret store to the test's
 * own server and files, then creates a manager; teardown undoes this in reverse. Static helpers
 * build replies in a provider's format and extract the system and user text from recorded
 * requests, so a test can compare what was sent.
 */
#pragma once

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/AIService.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Json.h"
#include "tests/ai/QtPrinters.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/HttpTestServer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <memory>

// A store over a fresh root, every provider on a loopback server speaking its protocol,
// keys in files of the test's own, and AI settings of the test's own.
class LoopbackAITest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        writeFile(tempPath(QStringLiteral("machine-id")), "0123456789abcdef0123456789abcdef\n");
        // The key store is replaced before the manager exists, so the manager never works with
        // another backend during the test.
        SecretStore::setBackend(std::make_unique<SecretFileStore>(tempPath(QStringLiteral("keys")),
            tempPath(QStringLiteral("machine-id"))));
        // The server has to run before its address can be handed to the endpoints.
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
        m_manager = std::make_unique<AIManager>();
        m_manager->setProvider(AIProvider::norvane);
    }
    void TearDown() override
    {
        // The manager goes first, while the server address and the key store it was created with
        // are still in place. Both overrides are static and would otherwise reach later tests.
        m_manager.reset();
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        SecretStore::setBackend(nullptr);
        StoreTest::TearDown();
    }

    static AIService::Options shortTimeouts()
    {
        // Ignores the timeout asked for and allows ten seconds for every request.
        return {.timeout = [](std::chrono::seconds) { return std::chrono::milliseconds(10000); }};
    }

    // The Norvane AI service's answer.
    static HttpTestServer::Reply norvane(const QString &text, bool truncated = false)
    {
        QJsonObject body{{QStringLiteral("ok"), true}, {QStringLiteral("testo"), text}};
        // The field is present only in a cut-off reply; a complete one does not carry it as false.
        if (truncated)
            body.insert(QStringLiteral("troncato"), true);
        return HttpTestServer::Reply::json(Json::write(body));
    }
    static HttpTestServer::Reply openai(const QString &text, bool truncated = false)
    {
        // In this format a cut-off reply is recognised by the finish reason "length", a complete
        // one by "stop".
        const QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), text}}},
            {QStringLiteral("finish_reason"), truncated ? QStringLiteral("length") : QStringLiteral("stop")}};
        return HttpTestServer::Reply::json(Json::write(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}));
    }

    static QJsonObject body(const HttpTestServer::Request &request)
    {
        // A body that is not a JSON object becomes an empty one, so the helpers below return empty
        // text for it.
        return Json::parseObject(request.body).value_or(QJsonObject());
    }
    // System and user text of a request in the Norvane, Anthropic or OpenAI form.
    static QString systemOf(const HttpTestServer::Request &request)
    {
        // A top-level "system" field is used if present; otherwise the system text is the first
        // entry of the messages, as in the OpenAI form.
        const QJsonObject object = body(request);
        if (object.contains(QStringLiteral("system")))
            return object.value(QStringLiteral("system")).toString();
        return object.value(QStringLiteral("messages")).toArray().first().toObject().value(u"content"_qs).toString();
    }
    static QString userOf(const HttpTestServer::Request &request)
    {
        // The user text is the last message in all these forms, whether or not a system message
        // comes before it.
        return body(request)
            .value(QStringLiteral("messages"))
            .toArray()
            .last()
            .toObject()
            .value(u"content"_qs)
            .toString();
    }
    // Indexes start at 0 in order of arrival. value() returns an empty request for an index out of
    // range, so the comparison fails without a crash.
    QString sentUser(int index) const { return userOf(m_server.requests().value(index)); }
    QString sentSystem(int index) const { return systemOf(m_server.requests().value(index)); }

    void storeKey(AIProvider provider, const QString &key) { ASSERT_TRUE(m_manager->saveKey(key, provider)); }

    HttpTestServer m_server;
    std::unique_ptr<AIManager> m_manager;
};
