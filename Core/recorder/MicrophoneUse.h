#pragma once

// Whether some other program is recording from the microphone now.
class MicrophoneUse
{
public:
    virtual ~MicrophoneUse() = default;

    // False on any failure to ask: a failure reads as no microphone in use.
    [[nodiscard]] virtual bool micInUse() = 0;
};
