/*
 * Writes WAV files with WavWriter and reads them back, partly field by field with readWavInfo and
 * partly as samples decoded by FFmpeg. The tests follow a file's life: a header that fits the
 * format, samples stored interleaved and little-endian whatever the buffer's layout, sizes
 * refreshed during writing, and the change to RF64 when a file outgrows RIFF. Formats and buffers
 * the writer cannot store must be refused.
 */
#include "Core/audio/WavWriter.h"

#include "Core/audio/PcmBuffer.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

using AudioTestKit::readWavInfo;

class WavWriterTest : public NorvaneTest
{
};

TEST_F(WavWriterTest, HeaderDescribesTheFormat)
{
    struct Case {
        PcmFormat format;
        // Tag 1 is integer PCM, 3 is float, and 0xFFFE the extensible form, expected here for
        // 24-bit samples and for six channels.
        int tag;
    };
    const Case cases[] = {
        {PcmFormat::int16(16000, 1), 1},
        {PcmFormat::float32(48000, 2), 3},
        {PcmFormat{44100, 1, false, 24, false, true}, 0xFFFE},
        {PcmFormat::float32(48000, 6), 0xFFFE},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = tempPath(QStringLiteral("f%1.wav").arg(n++));
        // Half a second of tone: at 16 kHz, 16-bit mono, that is 8000 frames of 2 bytes, or 16000
        // bytes of data. Read back at 16 kHz any of the formats gives about 8000 samples; the
        // margin of 2 allows for resampling.
        AudioTestKit::writeToneWav(path, c.format, 0.5, 440, 0.5);
        const auto info = readWavInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->riff, "RIFF");
        EXPECT_EQ(info->formatTag, c.tag);
        EXPECT_EQ(info->channels, c.format.channels);
        EXPECT_EQ(info->sampleRate, int(c.format.sampleRate));
        EXPECT_EQ(info->bits, c.format.bitsPerChannel);
        EXPECT_EQ(info->dataBytes, quint64(c.format.sampleRate / 2) * quint64(c.format.bytesPerFrame()));
        EXPECT_EQ(QFile(path).size() % 2, 0) << "chunks are padded to even sizes";
        // FFmpeg reads it back at the right length.
        EXPECT_NEAR(double(AudioTestKit::readMono16k(path).size()), 8000, 2);
    }
}

TEST_F(WavWriterTest, PlanarAndBigEndianBuffersAreStoredInterleavedLittleEndian)
{
    const QString path = tempPath(QStringLiteral("p.wav"));
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, PcmFormat::int16(8000, 2)));
    PcmBuffer planar;
    // The last two flags mark the samples as big-endian and not interleaved, so each channel has a
    // plane of its own: 2 frames of 2 bytes, hence 4 bytes.
    planar.format = PcmFormat{8000, 2, false, 16, true, false};
    planar.frameLength = 2;
    const unsigned char left[] = {0x01, 0x02, 0x03, 0x04}; // big-endian 0x0102, 0x0304
    const unsigned char right[] = {0x05, 0x06, 0x07, 0x08};
    planar.planes.emplace_back(reinterpret_cast<const char *>(left), 4);
    planar.planes.emplace_back(reinterpret_cast<const char *>(right), 4);
    ASSERT_TRUE(writer.write(planar));
    ASSERT_TRUE(writer.close());
    const auto samples = AudioTestKit::readInt16Samples(path);
    // Frame by frame, left before right, with the byte order turned: 0x0102 and 0x0506 are the
    // first frame, 0x0304 and 0x0708 the second.
    EXPECT_EQ(samples, (std::vector<qint16>{0x0102, 0x0506, 0x0304, 0x0708}));
}

TEST_F(WavWriterTest, OutgrowingTheRiffLimitFinalisesAsRF64)
{
    const QString path = tempPath(QStringLiteral("big.wav"));
    const PcmFormat format = PcmFormat::int16(16000, 1);
    WavWriter writer;
    // Lowers the limit to 10000 bytes, so 96000 bytes of samples are enough to pass it instead of
    // several gigabytes.
    writer.setRiffLimitForTests(10000);
    ASSERT_TRUE(writer.open(path, format));
    const PcmBuffer second = AudioTestKit::tone(format, 500, 0.5, 16000);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.write(second));
    }
    ASSERT_TRUE(writer.close());

    const auto info = readWavInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->riff, "RF64");
    // Three blocks of 16000 frames at 2 bytes each: 96000 bytes.
    EXPECT_EQ(info->dataBytes, 3u * 32000u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(48);
    // In RF64 the old 32-bit size is filled with ones and the real sizes move to a ds64 chunk
    // right after "WAVE". Its fields are 64 bits wide: the file size less 8 bytes at offset 20 and
    // the sample count at 36.
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 4), 0xFFFFFFFFu);
    EXPECT_EQ(head.mid(12, 4), "ds64");
    EXPECT_EQ(qFromLittleEndian<quint64>(head.constData() + 20), quint64(file.size() - 8));
    EXPECT_EQ(qFromLittleEndian<quint64>(head.constData() + 36), 48000u) << "sample count";
    // FFmpeg reads RF64 whole.
    EXPECT_EQ(AudioTestKit::readMono16k(path).size(), 48000u);
}

TEST_F(WavWriterTest, HeaderIsRefreshedWhileWriting)
{
    // A recording cut off before close still tells its length up to the last refresh.
    const QString path = tempPath(QStringLiteral("open.wav"));
    const PcmFormat format = PcmFormat::float32(48000, 2);
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, format));
    // 48000 frames of two 4-byte floats.
    const PcmBuffer block = AudioTestKit::tone(format, 440, 0.3, 48000); // 384 000 bytes
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(writer.write(block));
    }
    // Read while the writer is still open. Four blocks make 1536000 bytes, and the header must
    // already tell of at least 1048576 of them. The length has to be a multiple of 8, one whole
    // stereo frame, so that a reader does not stop in the middle of one.
    const auto info = readWavInfo(path);
    ASSERT_TRUE(info);
    EXPECT_GE(info->dataBytes, 1u << 20);
    EXPECT_EQ(info->dataBytes % 8, 0u);
    ASSERT_TRUE(writer.close());
    // Closing brings the header up to the full length, including what came after the last refresh.
    EXPECT_EQ(readWavInfo(path)->dataBytes, 4u * 384000u);
}

// The refused formats are a sample rate of 0 and 16-bit float; the third open fails because its
// directory does not exist.
TEST_F(WavWriterTest, RefusesFormatsItCannotStore)
{
    WavWriter writer;
    EXPECT_FALSE(writer.open(tempPath(QStringLiteral("a.wav")), PcmFormat{0, 1, false, 16, false, true}));
    EXPECT_FALSE(writer.open(tempPath(QStringLiteral("b.wav")), PcmFormat{48000, 1, true, 16, false, true}));
    EXPECT_FALSE(writer.open(tempPath(QStringLiteral("missing/c.wav")), PcmFormat::int16(16000, 1)));
    // The same writer opens a good file after three failures, so a refused open must leave it
    // usable.
    ASSERT_TRUE(writer.open(tempPath(QStringLiteral("d.wav")), PcmFormat::int16(16000, 1)));
    EXPECT_FALSE(writer.write(AudioTestKit::constant(PcmFormat::int16(8000, 1), 0, 10))) << "rate differs";
}
