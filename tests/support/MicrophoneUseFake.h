#pragma once

#include "Core/recorder/MicrophoneUse.h"

// A microphone the test switches on and off; counts how often it was asked.
class MicrophoneUseFake final : public MicrophoneUse
{
public:
    bool micInUse() override
    {
        ++asked;
        return inUse;
    }

    bool inUse = false;
    int asked = 0;
};
