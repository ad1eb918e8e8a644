#pragma once

#include "Core/audio/speech/WhisperError.h"
#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <stop_token>

class TimerSource;

// Transcribes one audio file with whisper.cpp's "whisper-cli" as a child process, reading its
// timed output lines as they come.
class WhisperTranscriber
{
public:
    static constexpr auto executableName = "whisper-cli";
    static constexpr auto modelName = "ggml-large-v3-turbo-q5_0.bin";

    struct Options {
        // Where the executable and the model are looked for first; empty: the application's.
        QString resourcesFolder;
        // A run still going after this long is killed; zero: no limit. With `perAudioSecond` the
        // limit grows with the audio's length, and this is its floor.
        std::chrono::milliseconds timeout{0};
        // The timers of the limit; null: Qt's.
        TimerSource *timers = nullptr;
        // Time allowed per second of audio, when the audio's length reads; zero: the fixed limit.
        std::chrono::milliseconds perAudioSecond{0};
    };

    using PartialHandler = std::function<void(const QString &textSoFar)>;
    using SegmentsHandler = std::function<void(const QList<TranscriptSegment> &segments)>;

    WhisperTranscriber();
    explicit WhisperTranscriber(Options options);

    // "<folder of the executable>/../share/norvane".
    [[nodiscard]] static QString applicationResourcesFolder();

    // The executable: in the resources folder, else in an absolute folder of PATH (never the
    // current folder). Empty when there is none.
    [[nodiscard]] QString executablePath() const;
    // The model: in the resources folder, else in "$XDG_DATA_HOME/Norvane/models". Empty when there is none.
    [[nodiscard]] QString modelPath() const;
    // Where a user puts the model: "$XDG_DATA_HOME/Norvane/models" (normally ~/.local/share/Norvane/models).
    [[nodiscard]] static QString modelsFolder();
    // What whisper writes on standard error when the model file is not a model it can load.
    [[nodiscard]] static bool saysModelInvalid(const QByteArray &standardError);
    [[nodiscard]] bool isAvailable() const;

    // 2 below four cores, half the cores up to eleven, 6 from twelve.
    [[nodiscard]] static int threadCount(int cores);
    // The whisper command line for one file.
    [[nodiscard]] static QStringList arguments(
        const QString &modelPath, const QString &language, int threads, const QString &audioPath);
    // The time limit of a run on `audioPath`; zero: none.
    [[nodiscard]] std::chrono::milliseconds timeLimit(const QString &audioPath) const;

    // Runs whisper on `audioPath`. `onPartial` gets the whole text so far after every output
    // line with text; `onSegments` gets the final timed segments once, just before the text is
    // returned. Both are called on the caller's thread. A stop requested through `stop` (on any
    // thread) kills the child; the call always returns only after the child has been reaped.
    [[nodiscard]] QCoro::Task<std::expected<QString, WhisperError>> transcribe(QString audioPath,
        QString language,
        PartialHandler onPartial = {},
        SegmentsHandler onSegments = {},
        std::stop_token stop = {}) const;

private:
    [[nodiscard]] QString resourcesFolder() const;

    Options m_options;
};
