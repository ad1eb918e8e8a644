// The whisper step of the pipeline on 10 minutes of 16 kHz audio with the tiny generated model:
// WhisperTranscriber (process start, streamed output parsing, segment building) against the same
// whisper-cli command run by hand and read to its end, in the same run. The engine's own work is
// the same in both; the difference is what the transcriber adds.
#include "Core/audio/speech/WhisperTranscriber.h"

#include "Core/audio/WavWriter.h"
#include "tests/support/WhisperTinyModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// Both benchmarks measure the same 600 seconds of audio: 600 × 16,000 mono samples of 2 bytes,
// about 19 MB on disk.
constexpr int minutes = 10;

// Created on first call and shared by both benchmarks; the folder is deleted with its contents
// when statics are destroyed at exit.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString resources()
{
    return workDir().path() + QStringLiteral("/resources");
}

// The engine that scripts/setup built beside the tiny model, and ten minutes of a speech-like signal.
bool prepare()
{
    // Runs once per process and keeps its result, failure included. A second pass would fail
    // anyway, since QFile::copy refuses to overwrite an existing target.
    static const bool ready = [] {
        if (!QDir().mkpath(resources()) || !QFileInfo(QStringLiteral(NORVANE_WHISPER_CLI)).isExecutable())
            return false;
        if (!QFile::copy(QStringLiteral(NORVANE_WHISPER_CLI), resources() + QStringLiteral("/whisper-cli")))
            return false;
        if (!WhisperTinyModel::write(
                QString(resources() + u'/' + QLatin1String(WhisperTranscriber::modelName)).toStdString()))
            return false;
        WavWriter writer;
        if (!writer.open(workDir().path() + QStringLiteral("/mixed_16k.wav"), PcmFormat::int16(16000, 1)))
            return false;
        // One second of mono 16-bit samples, 32,000 bytes, reused for each block. It can start
        // uninitialized because the inner loop fills every sample before the write.
        QByteArray block(16000 * 2, Qt::Uninitialized);
        for (qint64 second = 0; second < minutes * 60; ++second) {
            auto *out = reinterpret_cast<qint16 *>(block.data());
            for (int i = 0; i < 16000; ++i) {
                // Time counts from the start of the file, not of the block, so the sine runs on
                // without a jump between seconds.
                const double t = double(second) + i / 16000.0;
                out[i] = qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * 220 * t)));
            }
            if (!writer.writeInterleaved(block.constData(), 16000 * 2))
                return false;
        }
        return writer.close().has_value();
    }();
    return ready;
}

QString audio()
{
    return workDir().path() + QStringLiteral("/mixed_16k.wav");
}

void BM_WhisperTranscriber(benchmark::State &state)
{
    if (!prepare()) {
        state.SkipWithError("no whisper-cli: run scripts/setup");
        return;
    }
    const WhisperTranscriber whisper({resources()});
    qsizetype segments = 0;
    for (auto _ : state) {
        // waitFor spins an event loop until the coroutine ends, so the callback's reference to
        // `segments` stays valid. Each callback replaces the count; the counter reports the last
        // one.
        const auto text = QCoro::waitFor(
            whisper.transcribe(audio(), QStringLiteral("it"), {}, [&](const QList<TranscriptSegment> &timed) {
                segments = timed.size();
            }));
        if (!text) {
            state.SkipWithError(text.error().message().toStdString().c_str());
            return;
        }
    }
    state.counters["audio_s"] = minutes * 60.0;
    state.counters["segments"] = double(segments);
}

void BM_WhisperCliByHand(benchmark::State &state)
{
    if (!prepare()) {
        state.SkipWithError("no whisper-cli: run scripts/setup");
        return;
    }
    // Built by the transcriber's own functions, outside the timed loop, so model, language and
    // thread count follow any change made there.
    const QStringList arguments
        = WhisperTranscriber::arguments(resources() + u'/' + QLatin1String(WhisperTranscriber::modelName),
            QStringLiteral("it"),
            WhisperTranscriber::threadCount(QThread::idealThreadCount()),
            audio());
    for (auto _ : state) {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(resources() + QStringLiteral("/whisper-cli"), arguments);
        // No time limit, as a run may be long; a process that never started also returns false
        // here.
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("whisper-cli failed");
            return;
        }
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    state.counters["audio_s"] = minutes * 60.0;
}

} // namespace

// Real time, because the engine works in a child process that this process's CPU time would miss.
BENCHMARK(BM_WhisperCliByHand)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WhisperTranscriber)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run: QProcess and the event loop under waitFor rely on it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
