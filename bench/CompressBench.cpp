// Compressing one hour of the 16 kHz mono mix to "audio.m4a", against the ffmpeg command line
// (`ffmpeg -i mixed_16k.wav -c:a aac -b:a 32k -ar 16000 -ac 1`) on the same file in the same
// run. Memory is the peak resident set of the compression alone, for 10 and for 60 minutes.
#include "Core/audio/AudioCompressor.h"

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

// Times one AAC encoding of a generated WAV file, in process through AudioCompressor and as an
// ffmpeg child process. Both benchmarks ask mix() for their input, which writes one file per
// length and hands the same path to later callers, so the 60-minute runs read identical audio.
// Inputs and outputs share one temporary folder that lasts until the process exits. Memory is
// measured differently on each side: growth of this process's resident set for the compressor, the
// child's whole peak for ffmpeg.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A speech-like 16-bit signal: two tones under a slow swell, with pauses, so the encoder has
// real work.
const QString &mix(int minutes)
{
    // Map nodes stay in place when other lengths are added, so the returned references remain
    // valid for the whole run.
    static std::map<int, QString> made;
    auto it = made.find(minutes);
    if (it != made.end())
        return it->second;
    const QString path = workDir().path() + QStringLiteral("/%1min_mixed_16k.wav").arg(minutes);
    const PcmFormat format = PcmFormat::int16(16000, 1);
    WavWriter writer;
    if (!writer.open(path, format))
        std::abort();
    const qint64 total = qint64(minutes) * 60 * 16000;
    const qint64 block = 16000;
    QByteArray data(block * 2, Qt::Uninitialized);
    for (qint64 at = 0; at < total; at += block) {
        const qint64 n = std::min(block, total - at);
        auto *out = reinterpret_cast<qint16 *>(data.data());
        for (qint64 i = 0; i < n; ++i) {
            // Time comes from the absolute sample index, so the tones run on without a jump from
            // one block to the next.
            const double t = double(at + i) / 16000.0;
            // Each 7-second cycle has 5.5 seconds of sound and 1.5 of silence: t = 6 gives 0, t =
            // 7 gives 1 again.
            const double talk = std::fmod(t, 7.0) < 5.5 ? 1.0 : 0.0;
            // The amplitude cannot pass 0.3 * 1.0 * 1.3 = 0.39, about 12,779 after scaling, so the
            // cast to qint16 never overflows.
            const double v = talk * 0.3 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t))
                * (std::sin(2 * std::numbers::pi * 220 * t) + 0.3 * std::sin(2 * std::numbers::pi * 681 * t));
            out[i] = qint16(std::lround(v * 32767));
        }
        if (!writer.writeInterleaved(data.constData(), n * 2))
            std::abort();
    }
    if (!writer.close())
        std::abort();
    return made.emplace(minutes, path).first->second;
}

// The kernel's high-water mark for this process, or 0 when the line can't be found. stol skips the
// padding after the six-character label and stops before the unit.
long peakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Writing 5 makes Linux lower the high-water mark to the current resident size; otherwise an
// earlier, larger peak would hide this run's.
void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_AudioCompressor(benchmark::State &state)
{
    const int minutes = int(state.range(0));
    const QString &source = mix(minutes);
    const QString output = workDir().path() + QStringLiteral("/audio.m4a");
    long before = 0;
    long peak = 0;
    for (auto _ : state) {
        resetPeakRss();
        // Read right after the reset, this is the starting size, so peak minus before leaves only
        // what the compression added.
        before = peakRssKiB();
        if (!AudioCompressor::compressNow(source, output)) {
            state.SkipWithError("compression failed");
            return;
        }
        peak = peakRssKiB();
    }
    state.counters["audio_s"] = minutes * 60.0;
    // Seconds of audio per second of wall time: 3,600 seconds compressed in 12 would give 300.
    state.counters["realtime_x"] = benchmark::Counter(minutes * 60.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_growth_MiB"] = double(peak - before) / 1024.0;
    state.counters["out_MiB"] = double(QFile(output).size()) / (1024.0 * 1024.0);
}

void BM_FfmpegCli(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const int minutes = int(state.range(0));
    const QString &source = mix(minutes);
    const QString output = workDir().path() + QStringLiteral("/ff_audio.m4a");
    for (auto _ : state) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"),
                QStringLiteral("-v"),
                QStringLiteral("error"),
                QStringLiteral("-y"),
                QStringLiteral("-i"),
                source,
                QStringLiteral("-c:a"),
                QStringLiteral("aac"),
                QStringLiteral("-b:a"),
                QStringLiteral("32k"),
                QStringLiteral("-ar"),
                QStringLiteral("16000"),
                QStringLiteral("-ac"),
                QStringLiteral("1"),
                output});
        // -1 removes the default 30-second limit, which a long encoding could exceed.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    rusage usage{};
    // Covers children already waited for, and reports the largest one's peak in KiB, not a sum.
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["audio_s"] = minutes * 60.0;
    state.counters["realtime_x"] = benchmark::Counter(minutes * 60.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["child_peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["out_MiB"] = double(QFile(output).size()) / (1024.0 * 1024.0);
}

} // namespace

// 10 and 60 minutes: the same memory for both shows it is flat in the length.
BENCHMARK(BM_AudioCompressor)->Arg(10)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegCli)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
