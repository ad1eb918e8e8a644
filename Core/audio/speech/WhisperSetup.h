#pragma once

#include "Core/audio/speech/WhisperError.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

class WhisperTranscriber;

// What a user does when whisper's executable or model is missing: the one command of the
// project's README that puts it in place.
class WhisperSetup
{
    Q_DECLARE_TR_FUNCTIONS(WhisperSetup)

public:
    // The command for a missing executable or model; none for any other failure.
    [[nodiscard]] static std::optional<QString> fix(WhisperError::Kind kind);
    // Which of the two files `whisper` finds missing now (the executable first); none when both are there.
    [[nodiscard]] static std::optional<WhisperError::Kind> missing(const WhisperTranscriber &whisper);
};
