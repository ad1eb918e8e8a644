#include "Core/audio/speech/WhisperSetup.h"

#include "Core/audio/speech/WhisperTranscriber.h"

std::optional<QString> WhisperSetup::fix(WhisperError::Kind kind)
{
    switch (kind) {
    case WhisperError::Kind::binaryMissing:
        return tr("Per installarlo, nella cartella del progetto: bash scripts/setup && bash scripts/build app");
    case WhisperError::Kind::modelMissing:
        return tr("Per scaricarlo, nella cartella del progetto: bash scripts/fetch-model");
    default:
        return std::nullopt;
    }
}

std::optional<WhisperError::Kind> WhisperSetup::missing(const WhisperTranscriber &whisper)
{
    if (whisper.executablePath().isEmpty())
        return WhisperError::Kind::binaryMissing;
    if (whisper.modelPath().isEmpty())
        return WhisperError::Kind::modelMissing;
    return std::nullopt;
}
