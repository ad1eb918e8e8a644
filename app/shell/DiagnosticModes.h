#pragma once

class LaunchOptions;

// The command-line diagnostic modes, started from the options of this launch.
class DiagnosticModes
{
public:
    virtual ~DiagnosticModes() = default;

    virtual void start(const LaunchOptions &options) = 0;
};
