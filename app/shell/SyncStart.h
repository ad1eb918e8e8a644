#pragma once

#include <functional>
#include <memory>

// The sync engine as the start-up sequence calls it.
class SyncStart
{
public:
    virtual ~SyncStart() = default;

    // Replaces the function the engine asks whether the recorder is busy.
    virtual void setBusyProvider(std::function<bool()> provider) = 0;
    virtual void start() = 0;

    // Until sync between computers exists: start() logs one line and does nothing.
    [[nodiscard]] static std::unique_ptr<SyncStart> inert();
};
