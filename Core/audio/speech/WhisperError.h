#pragma once

#include <QCoreApplication>
#include <QString>

// A failure of a whisper run, with its Italian message.
struct WhisperError {
    Q_DECLARE_TR_FUNCTIONS(WhisperError)

public:
    enum class Kind {
        failed, // the child exited with a non-zero status (or was killed by a signal)
        binaryMissing,
        modelMissing,
        noText,
        launch, // the child could not be started; `launchError` is the system's text
        cancelled, // stopped by the caller
        timedOut, // outlived the run's time limit
        modelInvalid, // the model file is there but whisper cannot load it (a broken download)
    };

    Kind kind = Kind::failed;
    int status = 0; // exit status of `failed`
    QString launchError;
    QString file; // modelInvalid: the model file whisper refused

    [[nodiscard]] static WhisperError make(Kind kind, int status = 0, QString launchError = {}, QString file = {})
    {
        return WhisperError{kind, status, std::move(launchError), std::move(file)};
    }

    [[nodiscard]] QString message() const;

    bool operator==(const WhisperError &) const = default;
};
