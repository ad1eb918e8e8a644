// Mixing one hour of capture (48 kHz stereo system audio + 48 kHz mono microphone, float,
// as the capture writes them) to the 16 kHz mono file, against the ffmpeg command line on
// the same inputs in the same run. Memory is the peak resident set of the mix alone.
#include "Core/audio/AudioMixer.h"

#include "Core/audio/PcmBuffer.h"
#include "Core/audio/WavWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <string>

namespace {

struct Inputs {
    QString system;
    QString mic;
};

QTemporaryDir &workDir()
{
    // The folder lives until the process exits, when its destructor removes it with the tracks and
    // mixes inside.
    static QTemporaryDir dir;
    return dir;
}

// Speech-like test signal: two tones with a slow swell, so the resampler has real work.
void writeTrack(const QString &path, int channels, double minutes, double frequency)
{
    const PcmFormat format = PcmFormat::float32(48000, channels);
    WavWriter writer;
    if (!writer.open(path, format)) {
        std::abort();
    }
    const qint64 total = qint64(minutes * 60 * 48000);
    // One second of frames is generated and written at a time, so memory stays at one block
    // whatever the length: 60 minutes are 172,800,000 frames in 3,600 blocks.
    const qint64 block = 48000;
    QByteArray data(block * format.bytesPerFrame(), Qt::Uninitialized);
    for (qint64 at = 0; at < total; at += block) {
        const qint64 n = std::min(block, total - at);
        auto *out = reinterpret_cast<float *>(data.data());
        for (qint64 i = 0; i < n; ++i) {
            // Time comes from the frame's position in the whole track, not in the block, so the
            // tones run on without a jump at block edges.
            const double t = double(at + i) / 48000.0;
            // The swell peaks at 1.0 and the two tones at 1.3 together, so a track stays within
            // 0.3 * 1.3 = 0.39, and the sum of two tracks within 0.78, below full scale.
            const double v = 0.3 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t))
                * (std::sin(2 * std::numbers::pi * frequency * t)
                    + 0.3 * std::sin(2 * std::numbers::pi * 3.1 * frequency * t));
            for (int c = 0; c < channels; ++c) {
                out[i * channels + c] = float(v);
            }
        }
        if (!writer.writeInterleaved(data.constData(), n * format.bytesPerFrame())) {
            std::abort();
        }
    }
    if (!writer.close()) {
        std::abort();
    }
}

// Makes the pair of tracks for a length once and hands out the same files afterwards, so both
// benchmarks read identical inputs. The returned reference stays valid because a std::map does not
// move its entries when others are added.
const Inputs &inputs(int minutes)
{
    static std::map<int, Inputs> made;
    auto it = made.find(minutes);
    if (it == made.end()) {
        const QString stem = workDir().path() + QStringLiteral("/%1min_").arg(minutes);
        Inputs in{stem + QStringLiteral("system.wav"), stem + QStringLiteral("mic.wav")};
        writeTrack(in.system, 2, minutes, 220);
        writeTrack(in.mic, 1, minutes, 330);
        it = made.emplace(minutes, in).first;
    }
    return it->second;
}

// Reads the process's peak resident size from the VmHWM line. The number starts after the six
// characters of the label; stol skips the blanks before it and stops at the unit. Without such a
// line the result is 0.
long peakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Writing 5 to clear_refs sets the kernel's peak back to the current resident size. Without this,
// an earlier and larger peak would hide what the mix adds.
void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_AudioMixer(benchmark::State &state)
{
    const int minutes = int(state.range(0));
    // The tracks are made before the loop, so generating them is not timed.
    const Inputs &in = inputs(minutes);
    const QString output = workDir().path() + QStringLiteral("/mixed_16k.wav");
    long before = 0;
    long peak = 0;
    for (auto _ : state) {
        resetPeakRss();
        // Read right after the reset, this is the level the mix starts from; the growth reported
        // below is the peak minus this.
        before = peakRssKiB();
        if (!AudioMixer::mix(in.system, in.mic, output)) {
            state.SkipWithError("mix failed");
            return;
        }
        peak = peakRssKiB();
    }
    state.counters["audio_s"] = minutes * 60.0;
    // The counter is scaled by the iterations and divided by the elapsed time: 3,600 s of audio
    // mixed in 12 s gives 300.
    state.counters["realtime_x"] = benchmark::Counter(minutes * 60.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_growth_MiB"] = double(peak - before) / 1024.0;
    state.counters["out_MiB"] = double(QFile(output).size()) / (1024.0 * 1024.0);
}

// Runs ffmpeg to its end with no time limit and returns false if it cannot start or exits with an
// error. -nostdin keeps it from waiting on the terminal, and -y lets it overwrite an output left
// by an earlier run.
bool runFfmpeg(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
            + arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        return false;
    }
    return true;
}

// The plain conversion, once per track (what "-ar 16000 -ac 1" does), and the same mix
// done by ffmpeg's amix filter.
void BM_FfmpegCli(benchmark::State &state)
{
    // Checked before inputs(), so no tracks are generated when there is nothing to run.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const int minutes = int(state.range(0));
    const bool amix = state.range(1) != 0;
    const Inputs &in = inputs(minutes);
    const QString dir = workDir().path();
    const QString rate = QStringLiteral("16000");
    for (auto _ : state) {
        bool ok = true;
        if (amix) {
            // normalize=0 makes amix add the tracks at their own level instead of scaling them
            // down by the number of inputs.
            ok = runFfmpeg({QStringLiteral("-i"),
                in.system,
                QStringLiteral("-i"),
                in.mic,
                QStringLiteral("-filter_complex"),
                QStringLiteral("amix=inputs=2:normalize=0"),
                QStringLiteral("-ar"),
                rate,
                QStringLiteral("-ac"),
                QStringLiteral("1"),
                QStringLiteral("-c:a"),
                QStringLiteral("pcm_s16le"),
                dir + QStringLiteral("/ff_mix.wav")});
        } else {
            // Both conversions belong to one iteration, so the time covers the two tracks; the
            // second starts only if the first succeeded.
            ok = runFfmpeg({QStringLiteral("-i"),
                     in.system,
                     QStringLiteral("-ar"),
                     rate,
                     QStringLiteral("-ac"),
                     QStringLiteral("1"),
                     dir + QStringLiteral("/ff_system.wav")})
                && runFfmpeg({QStringLiteral("-i"),
                    in.mic,
                    QStringLiteral("-ar"),
                    rate,
                    QStringLiteral("-ac"),
                    QStringLiteral("1"),
                    dir + QStringLiteral("/ff_mic.wav")});
        }
        if (!ok) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    // For children, ru_maxrss is the largest single process waited for so far, not a sum, and
    // Linux gives it in KiB.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["audio_s"] = minutes * 60.0;
    state.counters["realtime_x"] = benchmark::Counter(minutes * 60.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["child_peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

// 10 minutes and 60 minutes: the same memory for both shows it is flat in the length.
BENCHMARK(BM_AudioMixer)->Arg(10)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// The second argument picks the work: 0 converts each track by itself, 1 mixes them with amix.
BENCHMARK(BM_FfmpegCli)->Args({60, 0})->Args({60, 1})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
