#pragma once

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Clock.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/TestEnv.h"

#include <memory>

// A settings page's world: keys in files of the test's own, every AI provider on a loopback
// server, AI settings and a recording controller of the test's own.
class SectionFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        writeFile(tempPath(QStringLiteral("machine-id")), "0123456789abcdef0123456789abcdef\n");
        SecretStore::setBackend(std::make_unique<SecretFileStore>(tempPath(QStringLiteral("keys")),
            tempPath(QStringLiteral("machine-id"))));
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC));
        m_timers = std::make_unique<ManualTimers>(*m_clock);
        m_recorder = std::make_unique<FakeRecorder>(*m_clock, *m_timers);
        m_manager = std::make_unique<AIManager>();
    }
    void TearDown() override
    {
        m_manager.reset();
        m_recorder.reset();
        m_timers.reset();
        m_clock.reset();
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        SecretStore::setBackend(nullptr);
        NorvaneTest::TearDown();
    }

    RecorderModel &recorder() { return *m_recorder->model; }
    AIManager &manager() { return *m_manager; }

    HttpTestServer m_server;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ManualTimers> m_timers;
    std::unique_ptr<FakeRecorder> m_recorder;
    std::unique_ptr<AIManager> m_manager;
};
