#pragma once

#include "Core/audio/speech/WhisperError.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

class WhisperTranscriber;

// What a user does when whisper's executable or model is missing or broken: where the file
// goes, in words a user of the package can act on.
class WhisperSetup
{
    Q_DECLARE_TR_FUNCTIONS(WhisperSetup)

public:
    // What to do about a missing executable, a missing model or a model file that is not one;
    // none for any other failure.
    [[nodiscard]] static std::optional<QString> fix(WhisperError::Kind kind);
    [[nodiscard]] static std::optional<QString> fix(const WhisperError &error);
    // Which of the two files `whisper` finds missing now (the executable first); none when both are there.
    [[nodiscard]] static std::optional<WhisperError::Kind> missing(const WhisperTranscriber &whisper);
};
