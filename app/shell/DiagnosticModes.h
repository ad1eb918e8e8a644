#pragma once

#include <memory>

class LaunchOptions;

// The command-line diagnostic modes, started from the options of this launch.
class DiagnosticModes
{
public:
    virtual ~DiagnosticModes() = default;

    virtual void start(const LaunchOptions &options) = 0;

    // Until the modes exist: logs one line (saying so when an option asked for a mode) and does nothing.
    [[nodiscard]] static std::unique_ptr<DiagnosticModes> inert();
};
