/*
 * Synthesises test signals, stores them as WAV files and measures what comes back. Signals are
 * built a frame at a time from a function of the frame index, then encoded into one interleaved
 * buffer that can be handed to the WAV writer. On the way back, a file is either decoded to 16 kHz
 * mono floats for frequency measurement or parsed directly from its header bytes, which checks the
 * file without going through the project's own reader. The functions share no state, so they can
 * be called in any order.
 */
#include "tests/audio/AudioTestKit.h"

#include "Core/audio/Mono16kReader.h"
#include "Core/audio/WavWriter.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace AudioTestKit {

namespace {

void putSample(char *out, const PcmFormat &f, double v)
{
    v = std::clamp(v, -1.0, 1.0);
    if (f.isFloat && f.bitsPerChannel == 32) {
        const float x = float(v);
        std::memcpy(out, &x, 4);
    } else if (f.isFloat && f.bitsPerChannel == 64) {
        std::memcpy(out, &v, 8);
    } else if (f.bitsPerChannel == 16) {
        // Scaling by 32768 makes -1.0 land exactly on -32768, while +1.0 would give 32768 and
        // overflow, so the clamp holds it at 32767.
        const auto x = qint16(std::lround(std::clamp(v * 32768.0, -32768.0, 32767.0)));
        std::memcpy(out, &x, 2);
    } else if (f.bitsPerChannel == 24) {
        const auto x = qint32(std::lround(std::clamp(v * 8388608.0, -8388608.0, 8388607.0)));
        const auto u = quint32(x);
        const char b0 = char(u & 0xFF), b1 = char((u >> 8) & 0xFF), b2 = char((u >> 16) & 0xFF);
        out[0] = f.bigEndian ? b2 : b0;
        out[1] = b1;
        out[2] = f.bigEndian ? b0 : b2;
    } else if (f.bitsPerChannel == 32) {
        const auto x = qint32(std::llround(std::clamp(v * 2147483648.0, -2147483648.0, 2147483647.0)));
        std::memcpy(out, &x, 4);
    }
}

// Calls `value` once per frame and copies the result to every channel. With 16-bit stereo, frame 3
// of channel 1 lands at byte (3 * 2 + 1) * 2 = 14.
PcmBuffer make(const PcmFormat &format, qint64 frames, const std::function<double(qint64)> &value)
{
    PcmBuffer buffer;
    buffer.format = format;
    buffer.frameLength = frames;
    const int width = format.bytesPerSample();
    QByteArray data(frames * format.bytesPerFrame(), Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i) {
        const double v = value(i);
        for (int c = 0; c < format.channels; ++c) {
            putSample(data.data() + (i * format.channels + c) * width, format, v);
        }
    }
    buffer.planes.push_back(data);
    return buffer;
}

} // namespace

PcmBuffer tone(
    const PcmFormat &format, double frequency, double amplitude, qint64 frames, qint64 startFrame, bool square)
{
    return make(format, frames, [&](qint64 i) {
        // The phase comes from the absolute frame, so consecutive blocks join without a jump when
        // each passes its own start.
        const double s = std::sin(2 * std::numbers::pi * frequency * double(startFrame + i) / format.sampleRate);
        return amplitude * (square ? (s >= 0 ? 1.0 : -1.0) : s);
    });
}

PcmBuffer constant(const PcmFormat &format, double value, qint64 frames)
{
    return make(format, frames, [&](qint64) { return value; });
}

// Returns void because the ASSERT macros need it; a fatal failure leaves only this function, and
// the calling test carries on unless it checks.
void writeToneWav(
    const QString &path, const PcmFormat &format, double seconds, double frequency, double amplitude, bool square)
{
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, format).has_value()) << path.toStdString();
    const auto total = qint64(std::llround(seconds * format.sampleRate));
    const qint64 block = 4096;
    // Half a second at 48 kHz is 24000 frames: five blocks of 4096, then one of 3520.
    for (qint64 at = 0; at < total; at += block) {
        const qint64 n = std::min(block, total - at);
        const PcmBuffer b = frequency > 0 ? tone(format, frequency, amplitude, n, at, square) : constant(format, 0, n);
        ASSERT_TRUE(writer.write(b).has_value());
    }
    ASSERT_TRUE(writer.close().has_value());
}

// A file that cannot be opened gives an empty vector, just like one without samples.
std::vector<float> readMono16k(const QString &path)
{
    std::vector<float> all;
    auto reader = AudioMixer::Mono16kReader::open(path);
    if (!reader) {
        return all;
    }
    for (auto chunk = reader->next(); !chunk.empty(); chunk = reader->next()) {
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

double toneAmplitude(const float *samples, std::size_t count, double sampleRate, double frequency)
{
    if (count == 0) {
        return 0;
    }
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double s0 = double(samples[i]) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of amplitude A over N samples yields a magnitude of A * N / 2, hence the factor 2 /
    // N. This is exact for whole cycles, such as 440 Hz over 1600 samples at 16 kHz (44 cycles).
    // Rounding can push a near-zero power below zero, which the max keeps out of the square root.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(count);
}

double toneAmplitude(const std::vector<float> &samples, double sampleRate, double frequency)
{
    return toneAmplitude(samples.data(), samples.size(), sampleRate, frequency);
}

std::optional<WavInfo> readWavInfo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The data chunk's header must begin within these bytes; its samples need not.
    const QByteArray head = file.read(4096);
    if (head.size() < 12 || head.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    WavInfo info;
    info.riff = head.left(4);
    quint64 ds64Data = 0;
    qint64 at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + at + 4);
        const char *body = head.constData() + at + 8;
        if (id == "ds64") {
            ds64Data = qFromLittleEndian<quint64>(body + 8);
        } else if (id == "fmt ") {
            info.formatTag = qFromLittleEndian<quint16>(body);
            info.channels = qFromLittleEndian<quint16>(body + 2);
            info.sampleRate = int(qFromLittleEndian<quint32>(body + 4));
            info.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            // An all-ones size defers to the 64-bit one, so ds64 has to precede data.
            info.dataBytes = size == 0xFFFFFFFFu ? ds64Data : size;
            info.dataOffset = at + 8;
            return info;
        }
        // Chunks are padded to even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::vector<qint16> readInt16Samples(const QString &path)
{
    const auto info = readWavInfo(path);
    std::vector<qint16> samples;
    if (!info || info->bits != 16) {
        return samples;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(info->dataOffset)) {
        return samples;
    }
    const QByteArray data = file.read(qint64(info->dataBytes));
    // Sized by the bytes actually read, so a truncated file gives fewer samples and an odd last
    // byte is dropped.
    samples.resize(std::size_t(data.size() / 2));
    std::memcpy(samples.data(), data.constData(), samples.size() * 2);
    return samples;
}

} // namespace AudioTestKit
