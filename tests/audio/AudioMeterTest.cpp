/*
 * Feeds hand-built sample buffers to AudioMeter::measure and compares the peak and level it
 * returns with known values. Two helpers wrap raw bytes as a PcmBuffer, so that extreme samples
 * and both byte orders can be laid down exactly, while the ready-made signals come from
 * AudioTestKit. No state passes from one test to the next.
 */
#include "Core/audio/AudioMeter.h"

#include "Core/audio/PcmBuffer.h"
#include "tests/audio/AudioTestKit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PcmBuffer raw(const PcmFormat &format, const QByteArray &bytes)
{
    PcmBuffer b;
    b.format = format;
    // Derived from the byte count, so the bytes must hold whole frames: 2 bytes of mono int16 give
    // one frame.
    b.frameLength = bytes.size() / format.bytesPerFrame();
    b.planes.push_back(bytes);
    return b;
}

QByteArray int24(const std::vector<qint32> &values, bool bigEndian)
{
    QByteArray out;
    for (const qint32 v : values) {
        const auto u = quint32(v);
        // Keeps the low 24 bits of the two's complement value: -0x200000 is 0xFFE00000 and becomes
        // 00 00 E0, lowest byte first.
        const char b[3] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF)};
        if (bigEndian) {
            out.append(b[2]).append(b[1]).append(b[0]);
        } else {
            out.append(b, 3);
        }
    }
    return out;
}

} // namespace

TEST(AudioMeter, MeasuresPeakAndLiftedLevel)
{
    using AudioTestKit::constant;
    using AudioTestKit::tone;
    struct Case {
        const char *name;
        PcmBuffer buffer;
        float peak;
        float level;
    };
    const PcmFormat f32 = PcmFormat::float32(48000, 2);
    const PcmFormat i16 = PcmFormat::int16(48000, 1);
    const Case cases[] = {
        {"silence", constant(f32, 0, 480), 0, 0},
        {"full-scale square", tone(f32, 100, 1.0, 4800, 0, true), 1, 1},
        {"constant 0.01 float", constant(PcmFormat::float32(48000, 1), 0.01, 1000), 0.01f, 0.3155f},
        {"int16 full scale", tone(i16, 100, 1.0, 4800, 0, true), 1, 1},
        {"empty", PcmBuffer{f32, 0, {}}, 0, 0},
    };
    for (const Case &c : cases) {
        const auto m = AudioMeter::measure(c.buffer);
        EXPECT_NEAR(m.peak, c.peak, 1e-4) << c.name;
        EXPECT_NEAR(m.level, c.level, 1e-3) << c.name;
    }
}

TEST(AudioMeter, Int16MinimumIsMinusOne)
{
    // The one int16 value with no positive twin. Its magnitude is exactly 1 over 32768, but over
    // 32767 it would exceed full scale.
    qint16 sample = -32768;
    QByteArray bytes(reinterpret_cast<const char *>(&sample), 2);
    const auto m = AudioMeter::measure(raw(PcmFormat::int16(16000, 1), bytes));
    EXPECT_FLOAT_EQ(m.peak, 1.0f);
    EXPECT_FLOAT_EQ(m.level, 1.0f);
}

TEST(AudioMeter, Int24ReadsBothByteOrdersAlike)
{
    const std::vector<qint32> values = {0x123456, -0x200000, 0x7FFFFF, -0x800000, 17, -1};
    PcmFormat le{48000, 1, false, 24, false, true};
    PcmFormat be = le;
    be.bigEndian = true;
    const auto a = AudioMeter::measure(raw(le, int24(values, false)));
    const auto b = AudioMeter::measure(raw(be, int24(values, true)));
    // Two equal results could both be wrong, so the peak is pinned too: read as unsigned, -1 would
    // be 0xFFFFFF / 2^23, nearly 2.
    EXPECT_EQ(a, b);
    EXPECT_FLOAT_EQ(a.peak, 1.0f); // -0x800000 / 2^23
}

TEST(AudioMeter, SkipsUnsupportedWidthsAndEmptyPlanes)
{
    // 64-bit float is not measured.
    const PcmFormat f64{48000, 1, true, 64, false, true};
    EXPECT_EQ(AudioMeter::measure(AudioTestKit::constant(f64, 0.5, 100)), AudioMeter::Measure{});

    // Planar: every plane counts, an empty one is skipped.
    PcmBuffer planar;
    planar.format = PcmFormat{48000, 2, true, 32, false, false};
    // Two frames need 8 bytes of 32-bit float in a plane, yet the second plane holds none, so the
    // frame count alone must not lead to a read there.
    planar.frameLength = 2;
    const float left[2] = {0.5f, -0.5f};
    planar.planes.emplace_back(reinterpret_cast<const char *>(left), 8);
    planar.planes.emplace_back();
    const auto m = AudioMeter::measure(planar);
    EXPECT_FLOAT_EQ(m.peak, 0.5f);
}
