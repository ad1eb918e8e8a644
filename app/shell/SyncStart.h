#pragma once

#include <functional>

// The sync engine as the start-up sequence calls it.
class SyncStart
{
public:
    virtual ~SyncStart() = default;

    // Replaces the function the engine asks whether the recorder is busy.
    virtual void setBusyProvider(std::function<bool()> provider) = 0;
    virtual void start() = 0;
};
