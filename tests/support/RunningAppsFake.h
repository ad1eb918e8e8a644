#pragma once

#include "Core/recorder/RunningApps.h"

// Running applications as the test lists them; counts how often it was asked.
class RunningAppsFake final : public RunningApps
{
public:
    QStringList identifiers() override
    {
        ++asked;
        return running;
    }

    QStringList running;
    int asked = 0;
};
