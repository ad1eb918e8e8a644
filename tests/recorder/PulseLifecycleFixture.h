#pragma once

#include "platform/audio/CapturePulse.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/recorder/LifecycleFixture.h"
#include "tests/support/TestNeeds.h"

#include <memory>
#include <optional>

// The lifecycle over the real capture on the test's PulseAudio server, with devices of the
// test's own, the real pipeline behind it. Without a server the test is skipped (failed in CI).
class PulseLifecycleFixture : public LifecycleFixture
{
protected:
    void SetUp() override
    {
        QString why;
        server = PulseTestServer::address(&why);
        if (!server) {
            NORVANE_SKIP_WITHOUT(why.toStdString());
        }
        devices = std::make_unique<PulseTestServer::Devices>();
        ASSERT_TRUE(devices->ok());
        LifecycleFixture::SetUp();
        attachPipeline();
    }
    void TearDown() override
    {
        LifecycleFixture::TearDown();
        devices.reset();
    }
    std::unique_ptr<CaptureBackend> makeBackend() override
    {
        CapturePulse::Options options;
        options.server = *server;
        options.systemSource = devices->monitor;
        options.micSource = devices->micSource;
        return std::make_unique<CapturePulse>(options);
    }

    std::optional<QString> server;
    std::unique_ptr<PulseTestServer::Devices> devices;
};
