#pragma once

#include "Core/recorder/TranscriptionEngineChoice.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

// Why a meeting's recording could not be transcribed, kept in its folder as
// "transcription-failure.json" until a transcription succeeds: the page tells it again after a
// restart, and a folder that holds it is a failed transcription, never an interrupted recording.
// The reason is kept, not its text, so that it reads in the interface language of the day.
class TranscriptionFailure
{
    Q_DECLARE_TR_FUNCTIONS(TranscriptionFailure)

public:
    static constexpr auto fileName = "transcription-failure.json";

    // "failed", "binaryMissing", "modelMissing", "modelInvalid", "noText", "launch",
    // "cancelled", "timedOut", "speech" or "notSaved".
    QString kind;
    int status = 0; // failed: whisper's exit status
    QString file; // modelInvalid: the model file
    QString detail; // launch, speech: the system's text

    [[nodiscard]] static TranscriptionFailure from(const TranscriptionEngineChoice::Failure &failure);
    // "transcript.txt" could not be written.
    [[nodiscard]] static TranscriptionFailure notSaved();
    // The application quit before the transcription ran or ended: "cancelled".
    [[nodiscard]] static TranscriptionFailure interrupted();

    // What the failure panel says: what went wrong, what to put where, and how to try again.
    [[nodiscard]] QString message() const;

    [[nodiscard]] static bool write(const QString &folder, const TranscriptionFailure &failure);
    [[nodiscard]] static std::optional<TranscriptionFailure> read(const QString &folder);
    static void remove(const QString &folder);
    [[nodiscard]] static bool existsIn(const QString &folder);

    bool operator==(const TranscriptionFailure &) const = default;
};
