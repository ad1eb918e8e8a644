/*
 * Turns one PCM buffer into a peak and a display level. The bytes of each plane are read as packed
 * samples, scaled so that full scale is 1, and fed to a single accumulator, so the channels count
 * together. The root mean square of the whole buffer is then shaped into the level.
 */
#include "Core/audio/AudioMeter.h"

#include "Core/audio/PcmBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AudioMeter {

namespace {

struct Accumulator {
    double peak = 0;
    double sum = 0;
    qint64 count = 0;

    void add(double v)
    {
        peak = std::max(peak, std::abs(v));
        sum += v * v;
        ++count;
    }
};

template <typename T> T load(const char *p)
{
    // Copying the bytes allows a sample at any address; dereferencing a cast pointer would break
    // the alignment and aliasing rules.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

Measure measure(const PcmBuffer &buffer)
{
    if (buffer.frameLength == 0) {
        return {};
    }
    const PcmFormat &f = buffer.format;
    Accumulator acc;
    for (const QByteArray &plane : buffer.planes) {
        if (plane.isEmpty()) {
            continue;
        }
        const char *data = plane.constData();
        const qsizetype size = plane.size();
        if (f.isFloat) {
            if (f.bitsPerChannel != 32) {
                continue;
            }
            // The bound leaves an incomplete sample at the end of a plane unread.
            for (qsizetype i = 0; i + 4 <= size; i += 4) {
                acc.add(double(load<float>(data + i)));
            }
        } else if (f.bitsPerChannel == 32) {
            for (qsizetype i = 0; i + 4 <= size; i += 4) {
                acc.add(double(load<qint32>(data + i)) / 2147483648.0);
            }
        } else if (f.bitsPerChannel == 24) {
            for (qsizetype i = 0; i + 3 <= size; i += 3) {
                const auto *b = reinterpret_cast<const unsigned char *>(data + i);
                const quint32 raw = f.bigEndian ? (quint32(b[0]) << 16) | (quint32(b[1]) << 8) | b[2]
                                                : (quint32(b[2]) << 16) | (quint32(b[1]) << 8) | b[0];
                // For example 0xFFFFFF becomes 0xFFFFFF00, which is -256, and shifts back to -1.
                const qint32 value = qint32(raw << 8) >> 8; // sign-extend 24 bits
                acc.add(double(value) / 8388608.0);
            }
        } else if (f.bitsPerChannel == 16) {
            for (qsizetype i = 0; i + 2 <= size; i += 2) {
                acc.add(double(load<qint16>(data + i)) / 32768.0);
            }
        }
    }
    // Reached when no plane held a readable sample; the mean below would divide by zero.
    if (acc.count == 0) {
        return {};
    }
    const double rms = std::sqrt(acc.sum / double(acc.count));
    // An rms of 0.01 shows as about 0.32, and from about 0.07 upwards the level stays at 1.
    const double level = std::min(5.0 * std::pow(rms, 0.6), 1.0);
    return {float(acc.peak), float(level)};
}

} // namespace AudioMeter
